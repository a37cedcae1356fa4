/*
 * Lists items with their stock, minimum, maximum and production-unit quantities, either for all
 * storages or for the active one, and either split by storage or not. The rows can be narrowed to
 * one of four views. BitBtn3Click fetches from the server with the chosen command and storage.
 * applyView() only lays a client-side filter for the checked view, so switching views never
 * fetches again. The grid's menu opens related storage and sales reports through the window
 * registry. Typing in Edit1 moves to the first matching name.
 */
#include "client/trade/reports/itemrptform1.h"

#include "client/shell/clientstate.h"
#include "client/shell/dm1.h"
#include "client/shell/windowregistry.h"
#include "client/trade/reports/selitemrptform1.h"
#include "common/core/jalali.h"
#include "common/ui/tmb.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace korvalis {

namespace {

constexpr auto kCaption = u"گزارشات اجناس";

const QList<GridColumn> kColumns{
    {"ItemID", u"كد جنس", 60},
    {"Name", u"نام جنس", 240},
    {"StName", u"نام انبار", 120},
    {"Mojudi", u"موجودي", 90, ColumnFormat::Quantity},
    {"MinNum", u"حد اقل موجودي", 90, ColumnFormat::Quantity},
    {"MaxNum", u"حد اكثر موجودي", 90, ColumnFormat::Quantity},
    {"PNum1", u"موجودي واحد توليد", 100, ColumnFormat::Quantity},
    {"Barcode", u"باركد", 120},
};
const QList<report::SortPair> kSortPairs{{"Name", "ItemName"}, {"MidB", "MidBuy"}};

QRadioButton *radio(QWidget *parent, const char *name, const QString &text)
{
    auto *r = new QRadioButton(text, parent);
    r->setObjectName(QLatin1String(name));
    return r;
}

} // namespace

TItemRptForm1::TItemRptForm1(QWidget *parent) : TReportForm(QString::fromUtf16(kCaption), parent)
{
    setObjectName(QStringLiteral("ItemRptForm1"));
    m_items = new ClientDataSet(QStringLiteral("ItemRpt"), this);
    m_items->setRemoteServer(&DM1->DCom1);
    m_items->setProviderName(QStringLiteral("DSP1"));

    QGridLayout *top = topLayout();
    // Each group box keeps its radio buttons exclusive only among themselves, so the view and the
    // scope are chosen independently.
    auto *views = new QGroupBox(Panel1);
    auto *viewLayout = new QGridLayout(views);
    RadioButton1 = radio(views, "RadioButton1", QStringLiteral("موجودي انبار"));
    RadioButton2 = radio(views, "RadioButton2", QStringLiteral("ليست اجناس مورد نياز"));
    RadioButton3 = radio(views, "RadioButton3", QStringLiteral("ليست اجناس مازاد"));
    RadioButton4 = radio(views, "RadioButton4", QStringLiteral("موجودي واحد توليد"));
    RadioButton1->setChecked(true);
    viewLayout->addWidget(RadioButton1, 0, 0);
    viewLayout->addWidget(RadioButton2, 0, 1);
    viewLayout->addWidget(RadioButton3, 1, 0);
    viewLayout->addWidget(RadioButton4, 1, 1);
    top->addWidget(views, 0, 0, 2, 1);
    auto *scope = new QGroupBox(Panel1);
    auto *scopeLayout = new QVBoxLayout(scope);
    RadioButton5 = radio(scope, "RadioButton5", QStringLiteral("كليه انبارها"));
    RadioButton6 = radio(scope, "RadioButton6", QStringLiteral("انبار فعال"));
    RadioButton5->setChecked(true);
    scopeLayout->addWidget(RadioButton5);
    scopeLayout->addWidget(RadioButton6);
    top->addWidget(scope, 0, 1, 2, 1);
    CheckBox1 = new QCheckBox(QStringLiteral("به تفكيك نام انبار"), Panel1);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    CheckBox1->setChecked(true);
    top->addWidget(CheckBox1, 0, 2);
    BitBtn3 = new QPushButton(QStringLiteral("مشاهده"), Panel1);
    BitBtn3->setObjectName(QStringLiteral("BitBtn3"));
    top->addWidget(BitBtn3, 1, 2);
    Edit1 = new QLineEdit(Panel1);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    addLabelled(Edit1, QStringLiteral("نام جنس:"), 0, 3);
    top->setColumnStretch(5, 1);
    setEnterMovesFocus(RadioButton5);
    setEnterMovesFocus(RadioButton6);

    bindGrid(m_items, kColumns, kSortPairs);

    BitBtn6 = addButton("BitBtn6", QStringLiteral("استخراج"));
    BitBtn1 = addButton("BitBtn1", QStringLiteral("چاپ"));
    BitBtn2 = addButton("BitBtn2", QStringLiteral("خروج"));

    // Adds a drill-down with the given caption and menu name, gives it an object name, and runs
    // `run` when it is chosen.
    const auto item = [this](const char *name, const QString &caption, const char *menu,
                             std::function<void()> run) {
        addDrillDown({caption, {QLatin1String(menu)}}, std::move(run))->setObjectName(QLatin1String(name));
    };
    item("N1", QStringLiteral("گزارش انبار"), "N108",
         [this] { openModal(QStringLiteral("TStorageRptForm1")); });
    item("N2", QStringLiteral("گزارش خريد و فروش"), "N109",
         [this] { openModal(QStringLiteral("TBuySelRptForm1")); });
    // The item modify form is opened with its CheckBox1 cleared, when it has one.
    item("N4", QStringLiteral("تغيير مشخصات"), "N16", [this] {
        openModal(QStringLiteral("TItemModifyForm1"), [](QDialog &w) {
            if (auto *box = w.findChild<QAbstractButton *>(QStringLiteral("CheckBox1")))
                box->setChecked(false);
        });
    });
    // The same sale-quantity report serves both sales (mode false) and returns (mode true).
    item("N7", QStringLiteral("ميزان فروش اجناس"), "N71", [this] {
        openModal(QStringLiteral("TSelItemRptForm1"),
                  [](QDialog &w) { TSelItemRptForm1::setMode(w, false); });
    });
    item("N5", QStringLiteral("ميزان مرجوعي اجناس"), "N77", [this] {
        openModal(QStringLiteral("TSelItemRptForm1"), [](QDialog &w) { TSelItemRptForm1::setMode(w, true); });
    });

    connect(BitBtn3, &QPushButton::clicked, this, &TItemRptForm1::BitBtn3Click);
    connect(BitBtn1, &QPushButton::clicked, this, &TItemRptForm1::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    connect(BitBtn6, &QPushButton::clicked, this, &TReportForm::exportGrid);
    // toggled fires for both scope buttons on a switch; acting only on the one turning on means a
    // single fetch.
    for (QRadioButton *r : {RadioButton5, RadioButton6})
        connect(r, &QRadioButton::toggled, this, [this](bool on) {
            if (on)
                BitBtn3Click();
        });
    // The per-storage check fetches again both when it is checked and when it is cleared.
    connect(CheckBox1, &QCheckBox::toggled, this, &TItemRptForm1::BitBtn3Click);
    // The view buttons only refilter the rows already fetched.
    for (QRadioButton *r : {RadioButton1, RadioButton2, RadioButton3, RadioButton4})
        connect(r, &QRadioButton::toggled, this, [this](bool on) {
            if (on)
                applyView();
        });
    connect(Edit1, &QLineEdit::textChanged, this, &TItemRptForm1::Edit1Change);
    Edit1->installEventFilter(this);
}

TItemRptForm1::~TItemRptForm1() = default;

stockreports::ItemView TItemRptForm1::view() const
{
    using stockreports::ItemView;
    // The buttons are tested in order; with RadioButton1 or none checked, the view is Stock.
    if (RadioButton2->isChecked())
        return ItemView::Needed;
    if (RadioButton3->isChecked())
        return ItemView::Surplus;
    if (RadioButton4->isChecked())
        return ItemView::Production;
    return ItemView::Stock;
}

void TItemRptForm1::showEvent(QShowEvent *event)
{
    TReportForm::showEvent(event);
    Animate1->hide();
    RadioButton5->setFocus();
    // Showing the form lays the filter but fetches nothing, so the list stays empty until a scope
    // change, a check toggle or BitBtn3.
    applyView();
}

void TItemRptForm1::done(int result)
{
    m_items->Close();
    m_items->setFiltered(false);
    TReportForm::done(result);
}

void TItemRptForm1::BitBtn3Click()
{
    Busy busy(this);
    m_items->Close();
    // Picks the per-storage or all-storages command, with StorageNo 0 meaning all storages. The
    // view filter is then laid over the new rows.
    m_items->setCommandText(CheckBox1->isChecked() ? QStringLiteral("ItemRptPerStorage")
                                                   : QStringLiteral("ItemRptAllStorages"));
    m_items->ParamByName(QStringLiteral("StorageNo"))
        .setValue(RadioButton6->isChecked() ? State.ActiveStorageNo : 0);
    m_items->Open();
    clearSort();
    applyView();
}

void TItemRptForm1::applyView()
{
    const stockreports::ItemView v = view();
    // The filter is rebuilt from the checked view each time. itemViewAccepts decides each row from
    // its quantity, minimum, maximum and production-unit quantity.
    m_items->setFilter([v](ClientDataSet &d) {
        return stockreports::itemViewAccepts(v, d.FieldByName(QStringLiteral("Mojudi")).AsFloat(),
                                             d.FieldByName(QStringLiteral("MinNum")).AsFloat(),
                                             d.FieldByName(QStringLiteral("MaxNum")).AsFloat(),
                                             d.FieldByName(QStringLiteral("PNum1")).AsFloat());
    });
    // Filtering is switched on only once the data set is open; before the first fetch, the filter
    // is just stored.
    if (m_items->Active())
        m_items->setFiltered(true);
    // The production view cannot be printed.
    BitBtn1->setEnabled(v != stockreports::ItemView::Production);
}

void TItemRptForm1::Edit1Change()
{
    // Empty text leaves the position as it is.
    if (m_items->Active() && !Edit1->text().isEmpty())
        m_items->Locate(QStringLiteral("Name"), Edit1->text(),
                        LocateOption::PartialKey | LocateOption::CaseInsensitive);
}

bool TItemRptForm1::eventFilter(QObject *watched, QEvent *event)
{
    // Type-ahead over the names.
    if (watched == Edit1 && event->type() == QEvent::KeyRelease && m_items->Active()) {
        int key = static_cast<QKeyEvent *>(event)->key();
        // Completion runs only while the list is open, and the event always goes on to the base
        // class.
        TMB::EditComplete(Edit1, key, QStringLiteral("Name"), m_items, m_items->RecNo() - 1);
    }
    return TReportForm::eventFilter(watched, event);
}

void TItemRptForm1::BitBtn1Click()
{
    // A view with an empty title is not printed.
    const QString title = stockreports::itemViewTitle(view());
    if (title.isEmpty())
        return;
    QString name;
    DM1->GetName(name);
    // The working date is printed as the subtitle.
    printGrid({}, {}, name, title, DateToStr1(State.WorkingDate));
}

void TItemRptForm1::openModal(const QString &className, const std::function<void(QDialog &)> &prepare)
{
    // The caption is announced again only when show returns 0 or more.
    if (Windows().show(className, prepare) >= 0)
        announceCaption();
}

} // namespace korvalis

/*
 * Lists every party from this window's own list, which is fetched through the DSP1 provider each
 * time the window shows. One PartyListFilter narrows the rows, built from the chosen groups and
 * the two name boxes. SetFilter is the only place the filter reaches the list, and each show, each
 * keystroke in either box and each new group choice go through it. The groups stay in
 * m_filter.colls across shows, while the two texts are read from the boxes on every call. The
 * drill-downs open the party editor through the main window or the current party's turnover by its
 * ledger account.
 */
#include "client/ledger/parties/customerviewform1.h"

#include "client/ledger/reports/drilldowns.h"
#include "client/parts/report/totalsbar.h"
#include "client/shell/dm1.h"
#include "client/shell/mainform.h"
#include "client/shell/windowregistry.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableView>

namespace korvalis {

TCustomerViewForm1::TCustomerViewForm1(QWidget *parent)
    : TReportForm(QStringLiteral("اطلاعات طرف حسابها"), parent)
{
    setObjectName(QStringLiteral("CustomerViewForm1"));
    // A list of this window's own rather than a shared DM1 list, closed again in done.
    ClientDataSet1 = new ClientDataSet(QStringLiteral("CustomerViewList"), this);
    ClientDataSet1->setRemoteServer(&DM1->DCom1);
    ClientDataSet1->setProviderName(QStringLiteral("DSP1"));

    GroupBox1 = new QGroupBox(QStringLiteral("فيلتر"), Panel1);
    auto *box = new QGridLayout(GroupBox1);
    CheckBox1 = new QCheckBox(QStringLiteral("بر اساس گروه"), GroupBox1);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    Edit1 = new QLineEdit(GroupBox1);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setMaxLength(100);
    Edit2 = new QLineEdit(GroupBox1);
    Edit2->setObjectName(QStringLiteral("Edit2"));
    Edit2->setMaxLength(100);
    auto *name = new QLabel(QStringLiteral("نام طرف حساب:"), GroupBox1);
    name->setBuddy(Edit1);
    auto *introducer = new QLabel(QStringLiteral("نام معرف:"), GroupBox1);
    introducer->setBuddy(Edit2);
    box->addWidget(CheckBox1, 0, 0);
    box->addWidget(name, 0, 1);
    box->addWidget(Edit1, 0, 2);
    box->addWidget(introducer, 0, 3);
    box->addWidget(Edit2, 0, 4);
    topLayout()->addWidget(GroupBox1, 0, 0);
    topLayout()->setColumnStretch(1, 1);
    setEnterMovesFocus(true);

    bindGrid(ClientDataSet1, {{"Code", u"كد", 70},
                              {"CName", u"نام طرف حساب", 200},
                              {"Address", u"آدرس", 220},
                              {"TelNo", u"تلفن", 110},
                              {"MName", u"معرف", 140},
                              {"CGName", u"گروه", 120}});
    // This list has no totals bar.
    Panel2->hide();
    BitBtn6 = addButton("BitBtn6", QStringLiteral("استخراج"));
    BitBtn2 = addButton("BitBtn2", QStringLiteral("چاپ"));
    BitBtn1 = addButton("BitBtn1", QStringLiteral("خروج"));
    addDrillDown({QStringLiteral("تغيير اطلاعات طرف حسابها"), {QStringLiteral("N14")}}, [this] {
        N1Click();
    })->setObjectName(QStringLiteral("N1"));
    PopupMenu1->addSeparator();
    addDrillDown({QStringLiteral("وضعيت گردش حساب"), {QStringLiteral("N83")}}, [this] {
        N3Click();
    })->setObjectName(QStringLiteral("N3"));

    // toggled fires on unchecking as well; the empty condition then clears the groups.
    connect(CheckBox1, &QCheckBox::toggled, this, &TCustomerViewForm1::CheckBox1Click);
    connect(Edit1, &QLineEdit::textChanged, this, &TCustomerViewForm1::SetFilter);
    connect(Edit2, &QLineEdit::textChanged, this, &TCustomerViewForm1::SetFilter);
    connect(BitBtn2, &QPushButton::clicked, this, &TCustomerViewForm1::BitBtn2Click);
    connect(BitBtn6, &QPushButton::clicked, this, &TReportForm::exportGrid);
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::reject);
}

TCustomerViewForm1::~TCustomerViewForm1() = default;

void TCustomerViewForm1::showEvent(QShowEvent *event)
{
    TReportForm::showEvent(event);
    // Reopened on every show so parties changed elsewhere appear; SetFilter then puts back the
    // groups and texts kept from before.
    ClientDataSet1->Close();
    ClientDataSet1->setCommandText(QStringLiteral("CustomerViewList"));
    ClientDataSet1->Open();
    SetFilter();
    DBGrid1->setFocus();
}

void TCustomerViewForm1::done(int result)
{
    ClientDataSet1->Close();
    TReportForm::done(result);
}

void TCustomerViewForm1::setGroupCondition(const QString &condition)
{
    // Example: "Coll=11 OR Coll=12" gives {11, 12}, and an empty condition gives no groups, so
    // every party passes this test.
    m_filter.colls = collsOfCondition(condition);
    SetFilter();
}

void TCustomerViewForm1::CheckBox1Click()
{
    QString condition;
    // Only a checked box asks the group window for a condition; when the box is unchecked, or no
    // condition comes back, the condition stays empty.
    if (CheckBox1->isChecked())
        Windows().use(QStringLiteral("TCustomerGroupForm1"), [&condition](QDialog &w) {
            QMetaObject::invokeMethod(&w, "SelectColl", Q_RETURN_ARG(QString, condition));
        });
    setGroupCondition(condition);
}

void TCustomerViewForm1::SetFilter()
{
    // The texts are stored even while the list is closed, so the next show applies them.
    m_filter.name = Edit1->text();
    m_filter.introducer = Edit2->text();
    if (!ClientDataSet1->Active())
        return;
    // With nothing to filter, filtering is switched off instead of installing a predicate that
    // passes every row.
    if (m_filter.isEmpty()) {
        ClientDataSet1->setFiltered(false);
        return;
    }
    // The copy is captured by value, so later changes to m_filter reach the list only through
    // another SetFilter call.
    const PartyListFilter f = m_filter;
    ClientDataSet1->setFilter([f](ClientDataSet &d) {
        return f.accepts(d.FieldByName(QStringLiteral("COll")).AsInteger(),
                         d.FieldByName(QStringLiteral("CName")).AsString(),
                         d.FieldByName(QStringLiteral("MName")).AsString());
    });
    ClientDataSet1->setFiltered(true);
}

void TCustomerViewForm1::N1Click()
{
    // Without a main window, nothing happens.
    if (MainForm)
        MainForm->runHandler(QStringLiteral("N14Click"));
}

void TCustomerViewForm1::N3Click()
{
    // The turnover shown is the current row's ledger account; an empty or closed list does
    // nothing.
    if (ClientDataSet1->Active() && !ClientDataSet1->IsEmpty())
        showTurnoverOf(ClientDataSet1->FieldByName(QStringLiteral("MoienNo")).AsInteger());
}

void TCustomerViewForm1::BitBtn2Click()
{
    QString first, second;
    headerLines(first, second);
    // No column is summed; the first header line is passed last.
    printGrid({}, {}, QString(), windowTitle(), first);
}

} // namespace korvalis

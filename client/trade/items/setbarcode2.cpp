/*
 * Manages item barcodes. Two lookup frames pick an item by name and model, or by a typed code or
 * barcode number, and the grid lists that item's barcodes or all of them. Saving, making default,
 * deleting and repairing each go through saveGuarded and then relist via
 * showBarcodes(m_shownItem). The shown item changes only when the model frame is left or the form
 * is shown again. The count per scan in Edit2 is checked before every save that sends it.
 */
#include "client/trade/items/setbarcode2.h"

#include "client/parts/grid/gridbinding.h"
#include "client/shell/clientcatalogue.h"
#include "client/shell/dblookupframe1.h"
#include "client/shell/dm1.h"
#include "client/shell/windowregistry.h"
#include "client/trade/tradedata.h"
#include "common/core/numbers.h"
#include "common/ui/sharedmessages.h"
#include "common/ui/tmb.h"
#include "platform/core/dataset/clientdataset.h"
#include "platform/ui/code128.h"
#include "ui_setbarcode2.h"

#include <QAction>
#include <QColor>
#include <QHeaderView>

namespace korvalis {

namespace {

// The barcodes by item name and barcode; rows of default barcodes drawn
// light green.
class DefaultRows : public GridBinding
{
public:
    // Only the name and barcode columns are shown; BarDefault and ItemID1 are read from the row
    // without being displayed.
    DefaultRows(QTableView *grid, ClientDataSet *list, QObject *parent)
        : GridBinding(grid, list, {{"name1", u"نام جنس"}, {"BarCode", u"بارکد"}}, parent)
    {
    }
    QVariant data(const QModelIndex &index, int role) const override
    {
        // Any true BarDefault colours the whole row; other roles come from the base binding.
        if (role == Qt::BackgroundRole && value(index.row(), "BarDefault").toBool())
            return QColor(167, 242, 170);
        return GridBinding::data(index, role);
    }
};

} // namespace

TSetBarCode2::TSetBarCode2(QWidget *parent) : TBaseForm(parent), ui(std::make_unique<Ui::setbarcode2>())
{
    ui->setupUi(this);
    ui->Edit1->setLayoutDirection(Qt::LeftToRight);
    // Names list from ItemQuery1 keyed by the name itself; models from ItemQuery2 keyed by ItemID.
    TDBLookupComboBox *names = ui->DBLookupFrame12->DBLookupComboBox1;
    names->ListSource = DM1->ItemQuery1;
    names->KeyField = QStringLiteral("ItemName");
    names->ListField = QStringLiteral("ItemName");
    TDBLookupComboBox *models = ui->DBLookupFrame13->DBLookupComboBox1;
    models->ListSource = DM1->ItemQuery2;
    models->KeyField = QStringLiteral("ItemID");
    models->ListField = QStringLiteral("Model");
    ui->DBLookupFrame12->OnPanel1Exit = [this] {
        // The frame's own exit handling runs first.
        ui->DBLookupFrame12->Panel1Exit(ui->DBLookupFrame12);
        // A number typed where no name matches: the item of that code or
        // barcode.
        const QString typed = ui->DBLookupFrame12->Edit1->text();
        // toLongLong gives 0 for text that is no number, so neither "abc" nor "0" is looked up.
        if (DM1->ItemQuery1->IsEmpty() && typed.toLongLong() != 0) {
            QString name, model;
            int id = 0;
            // The data module's lookup answers the item's number only.
            if (DM1->GetCodeOrBarCodeInfo(typed, name, model, id) && itemNameAndModel(id, name, model)) {
                ui->DBLookupFrame12->Edit1->setText(name);
                ui->DBLookupFrame13->Edit1->setText(model);
                ui->DBLookupFrame13->Edit1->setFocus();
            }
        }
    };
    // Leaving the model frame requeries the item by both texts and lists the first match's
    // barcodes, or every barcode (id 0) when none matches.
    ui->DBLookupFrame13->OnPanel1Exit = [this] {
        ui->DBLookupFrame13->Panel1Exit(ui->DBLookupFrame13);
        DM1->ItemQuery2->Close();
        DM1->ItemQuery2->ParamByName(QStringLiteral("ItemName")).setValue(ui->DBLookupFrame12->Edit1->text());
        DM1->ItemQuery2->ParamByName(QStringLiteral("Model")).setValue(ui->DBLookupFrame13->Edit1->text());
        DM1->ItemQuery2->Open();
        showBarcodes(DM1->ItemQuery2->IsEmpty()
                         ? 0
                         : DM1->ItemQuery2->FieldByName(QStringLiteral("ItemID")).AsInteger());
    };
    // Redrawn from the raw text on each change; the saved code goes through typedCode.
    connect(ui->Edit1, &QLineEdit::textChanged, this, [this](const QString &text) {
        ui->Image1->setPixmap(QPixmap::fromImage(code128Image(text, 56, 1)));
    });
    connect(ui->Edit2, &QLineEdit::editingFinished, this, [this] {
        // A count of 0 becomes 1; text that is no figure is left for figureRead to refuse at save.
        if (ui->Edit2->figure() && ui->Edit2->value() == 0)
            ui->Edit2->setText(QStringLiteral("1"));
    });
    connect(ui->BitBtn2, &QPushButton::clicked, this, &TSetBarCode2::BitBtn2Click);
    connect(ui->BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui->SpeedButton1, &QToolButton::clicked, this, &TSetBarCode2::SpeedButton1Click);
    connect(ui->DBGrid1, &QAbstractItemView::doubleClicked, this, &TSetBarCode2::makeDefault);
    // Both actions act on the grid's current row; currentRowChanged enables them.
    DeleteAction = new QAction(QStringLiteral("حذف"), this);
    DefaultAction = new QAction(QStringLiteral("بارکد پيش فرض"), this);
    ui->DBGrid1->addAction(DeleteAction);
    ui->DBGrid1->addAction(DefaultAction);
    connect(DeleteAction, &QAction::triggered, this, &TSetBarCode2::deleteBarcode);
    connect(DefaultAction, &QAction::triggered, this, &TSetBarCode2::makeDefault);
    setEnterMovesFocus(true);
}

TSetBarCode2::~TSetBarCode2() = default;

void TSetBarCode2::showEvent(QShowEvent *event)
{
    TBaseForm::showEvent(event);
    // Each show resets the count to 1 and lists all barcodes; the name and model frames are not
    // cleared.
    ui->Edit2->setText(QStringLiteral("1"));
    showBarcodes(0);
}

void TSetBarCode2::showBarcodes(int itemId)
{
    m_shownItem = itemId;
    // The old model is detached before it is deleted, so the grid never holds a freed model.
    auto *old = ui->DBGrid1->model();
    ui->DBGrid1->setModel(nullptr);
    delete old;
    // A nonzero id lists one item's barcodes through ItemBarcodeList with its ItemID, and 0 lists
    // all through BarcodeList.
    m_list = statementDataSet(QStringLiteral("BarcodeList"),
                              itemId ? QStringLiteral("ItemBarcodeList") : QStringLiteral("BarcodeList"));
    if (itemId)
        m_list->ParamByName(QStringLiteral("ItemID")).setValue(itemId);
    m_list->Open();
    m_rows = new DefaultRows(ui->DBGrid1, m_list.get(), this);
    // The new binding's selection model is connected each time, and the actions are updated at
    // once for the fresh list.
    connect(ui->DBGrid1->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &TSetBarCode2::currentRowChanged);
    currentRowChanged();
}

QString TSetBarCode2::rowValue(const char *field) const
{
    const QModelIndex current = ui->DBGrid1->currentIndex();
    // Empty text when no row is current or no binding exists yet.
    if (!current.isValid() || !m_rows)
        return QString();
    return m_rows->value(current.row(), field).toString();
}

void TSetBarCode2::currentRowChanged()
{
    const bool row = ui->DBGrid1->currentIndex().isValid();
    const QString isDefault = rowValue("BarDefault");
    // A default barcode cannot be deleted; BarDefault is compared as text, "1" or "true".
    DeleteAction->setEnabled(row && !(isDefault == QLatin1String("1") || isDefault == QLatin1String("true")));
    DefaultAction->setEnabled(row);
}

void TSetBarCode2::BitBtn2Click()
{
    const QString name = ui->DBLookupFrame12->Edit1->text();
    const QString model = ui->DBLookupFrame13->Edit1->text();
    const QString barcode = typedCode(ui->Edit1->text());
    ClientDataSet *item = DM1->ItemQuery2;
    item->Close();
    item->ParamByName(QStringLiteral("ItemName")).setValue(name);
    item->ParamByName(QStringLiteral("Model")).setValue(model);
    item->Open();
    // An unknown item offers the new-goods form, prefilled with the typed name and model, and
    // stops here either way it opens.
    if (item->IsEmpty()) {
        if (ClientCreateError(ClientMessage::UnknownItemQuestion)) {
            Windows().show(QStringLiteral("Tnewitemform1"), [&](QDialog &w) {
                if (auto *e = w.findChild<QLineEdit *>(QStringLiteral("Edit1")))
                    e->setText(name);
                if (auto *e = w.findChild<QLineEdit *>(QStringLiteral("Edit8")))
                    e->setText(model);
            });
            return;
        }
    }
    // Declined unknown items and services (kind below 1) get no barcode.
    if (item->IsEmpty() || item->FieldByName(QStringLiteral("Kind")).AsInteger() < 1) {
        ui->DBLookupFrame12->Edit1->setFocus();
        MB->CreateError(SharedMessage::NoServicePurchase, QString());
        return;
    }
    if (DM1->call(u"BarCodeExist", {{u"BarCode", barcode}}).toBool()) {
        ClientCreateError(ClientMessage::BarcodeTaken);
        ui->Edit1->setFocus();
        return;
    }
    // Four characters or fewer are refused; "5" is passed to the message as the minimum.
    if (barcode.size() <= 4) {
        MB->CreateError(SharedMessage::TooShort, QStringLiteral("5"));
        ui->Edit1->setFocus();
        return;
    }
    // A count per scan that is no figure is refused where it stands.
    if (!ui->Edit2->figureRead())
        return;
    if (!ClientCreateError(ClientMessage::BarcodeQuestion, barcode + QStringLiteral(" به جنس ") + name))
        return;
    const int itemId = item->FieldByName(QStringLiteral("ItemID")).AsInteger();
    // After saving, the list shown before is relisted, not necessarily the item just given the
    // barcode.
    if (saveGuarded([&] {
            DM1->call(u"SetBarCode", {{u"BarCode", barcode},
                                      {u"ItemID", itemId},
                                      {u"ISDefault", ui->CheckBox1->isChecked()},
                                      {u"NumForBarCode", ui->Edit2->value()}});
        }))
        showBarcodes(m_shownItem);
}

void TSetBarCode2::makeDefault()
{
    // An empty barcode means no current row.
    const QString barcode = rowValue("BarCode");
    if (barcode.isEmpty())
        return;
    if (!ui->Edit2->figureRead())
        return;
    if (!ClientCreateError(ClientMessage::BarcodeQuestion,
                           barcode + QStringLiteral(" به عنوان بارکد پيش فرض به جنس ") + rowValue("name1")))
        return;
    // The row's own item, which may differ from the one in the lookup frames when all barcodes are
    // listed.
    const int itemId = rowValue("ItemID1").toInt();
    if (saveGuarded([&] {
            DM1->call(u"SetBarCode", {{u"BarCode", barcode},
                                      {u"ItemID", itemId},
                                      {u"ISDefault", true},
                                      {u"NumForBarCode", ui->Edit2->value()}});
        }))
        showBarcodes(m_shownItem);
}

void TSetBarCode2::deleteBarcode()
{
    // Returns when the current row is a default one or missing, whatever triggered the action.
    if (!DeleteAction->isEnabled())
        return;
    const QString barcode = rowValue("BarCode");
    // The item the list shows it with: the server deletes it only from that
    // item, and refuses when another operator moved or deleted it since.
    const int itemId = rowValue("ItemID1").toInt();
    // Deleted or refused, the list is read again.
    saveGuarded([&] { DM1->call(u"DelBarCode", {{u"BarCode", barcode}, {u"ItemID", itemId}}); });
    showBarcodes(m_shownItem);
}

void TSetBarCode2::SpeedButton1Click()
{
    // The confirmation and relisting follow only a successful repair.
    if (saveGuarded([] { statementExec(QStringLiteral("RepairDefaultBarcodes"), {}); })) {
        ClientCreateError(ClientMessage::ChangesSaved);
        showBarcodes(m_shownItem);
    }
}

} // namespace korvalis

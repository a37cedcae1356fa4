/*
 * Collects the serial numbers for one invoice row into the connection's pending serials of an
 * item. ReadSerial stores the mode, item and count and runs the dialog modally. showEvent loads
 * the pending rows and proposes a first serial from the item's history through historyPrefix. Each
 * add (BitBtn1) checks the serial with the sale or purchase lookup, inserts it with SerialAdd and
 * proposes the next one with SetLast; once the pending count reaches Count, the dialog confirms
 * itself. Delete in the grid removes the current pending serial after a question.
 */
#include "client/trade/stock/serialform1.h"

#include "client/parts/grid/gridbinding.h"
#include "client/shell/clientcatalogue.h"
#include "client/trade/stock/serials.h"
#include "client/trade/tradedata.h"
#include "common/core/errorlog.h"
#include "platform/core/dataset/clientdataset.h"
#include "ui_serialform1.h"

#include <QKeyEvent>

namespace korvalis {

namespace {

const QList<GridColumn> kColumns{
    {"Name", u"نام جنس", 200},
    {"Serial", u"شماره سريال", 160},
};

} // namespace

TSerialForm1::TSerialForm1(QWidget *parent) : TBaseForm(parent), ui(std::make_unique<Ui::SerialForm1>())
{
    ui->setupUi(this);
    // The pending data set is created once and reopened by refresh with the current ItemID.
    m_pending = statementDataSet(QStringLiteral("SerialPending"), QStringLiteral("SerialPending"));
    m_grid = new GridBinding(ui->DBGrid1, m_pending.get(), kColumns, this);
    ui->DBGrid1->installEventFilter(this);
    connect(ui->BitBtn1, &QPushButton::clicked, this, &TSerialForm1::BitBtn1Click);
    connect(ui->BitBtn2, &QPushButton::clicked, this, &TSerialForm1::BitBtn2Click);
    connect(ui->BitBtn3, &QPushButton::clicked, this, &TSerialForm1::BitBtn3Click);
}

TSerialForm1::~TSerialForm1()
{
    // Deleting the binding here removes it before the member m_pending releases the data set it is
    // bound to.
    delete m_grid;
}

bool TSerialForm1::ReadSerial(bool registering, int itemId, int count)
{
    Mode = registering;
    ItemID = itemId;
    Count = count;
    // True only when the dialog ends accepted, whether through BitBtn2 or the automatic confirm.
    return exec() == QDialog::Accepted;
}

void TSerialForm1::refresh()
{
    m_pending->Close();
    m_pending->ParamByName(QStringLiteral("ItemID")).setValue(ItemID);
    m_pending->Open();
}

int TSerialForm1::pendingCount() const
{
    // A closed data set counts as no pending serials.
    return m_pending->Active() ? m_pending->RecordCount() : 0;
}

void TSerialForm1::showEvent(QShowEvent *event)
{
    TBaseForm::showEvent(event);
    refresh();
    auto history = statementDataSet(QStringLiteral("SerialHistory"), QStringLiteral("SerialHistory"));
    history->ParamByName(QStringLiteral("ItemID")).setValue(ItemID);
    history->Open();
    QStringList serials;
    for (history->First(); !history->Eof(); history->Next())
        serials << history->FieldByName(QStringLiteral("Serial")).AsString();
    // Edit1 starts with the proposal, selected so the operator can overwrite it or extend it.
    SerialPrefix = historyPrefix(serials);
    ui->Edit1->setText(SerialPrefix);
    ui->Edit1->selectAll();
    ui->Edit1->setFocus();
}

bool TSerialForm1::addSerial(const QString &serial)
{
    // A sale is checked with the sale lookup and a purchase with the purchase lookup.
    const QString find = Mode ? QStringLiteral("SerialFindSale") : QStringLiteral("SerialFindBuy");
    auto found = statementDataSet(find, find);
    found->ParamByName(QStringLiteral("ItemID")).setValue(ItemID);
    found->ParamByName(QStringLiteral("Serial")).setValue(serial);
    found->Open();
    const bool known = !found->IsEmpty();
    const int buyFactNo = known ? found->FieldByName(QStringLiteral("BuyFactNo")).AsInteger() : 0;
    // A purchase refuses any serial found; a sale refuses only one whose SelFactNo is nonzero. A
    // sale of a known unsold serial carries its BuyFactNo into the pending row, and an unknown one
    // carries 0.
    if (known && (!Mode || found->FieldByName(QStringLiteral("SelFactNo")).AsInteger() != 0)) {
        // A purchase of a serial in stock or pending, or a sale of one sold.
        ClientCreateError(ClientMessage::RowExists);
        return false;
    }
    // Selling a serial that was not found needs the operator's yes.
    if (Mode && !known &&
        !ClientCreateError(ClientMessage::NotFoundGoOnQuestion, QStringLiteral("شماره سريال")))
        return false;
    try {
        // SerialAdd touching no row is turned into an exception, so it takes the same path as a
        // failure: it is logged and shown as RowExists.
        if (statementExec(QStringLiteral("SerialAdd"), {{QStringLiteral("ItemID"), ItemID},
                                                        {QStringLiteral("Serial"), serial},
                                                        {QStringLiteral("BuyFactNo"), buyFactNo}}) == 0)
            throw std::runtime_error("Serial " + serial.toStdString() + " is pending already");
    } catch (const std::exception &e) {
        AddException(QString::fromUtf8(e.what()));
        ClientCreateError(ClientMessage::RowExists);
        return false;
    }
    // With no opening proposal, the first serial added becomes the proposal: with the prefix empty
    // and nothing added yet, adding "AB1005" leaves "AB1005" in Edit1.
    if (SerialPrefix.isEmpty())
        SerialPrefix = serial;
    // SetLast needs the previous serial, so LastSerial is updated only afterwards: adding "AB1005"
    // then "AB1006" leaves "AB1007" in Edit1.
    ui->Edit1->setText(SetLast(LastSerial, serial, SerialPrefix));
    LastSerial = serial;
    return true;
}

void TSerialForm1::BitBtn1Click()
{
    const QString serial = ui->Edit1->text();
    // An empty Edit1 moves focus to confirm, but the list is still reloaded and the count still
    // checked.
    if (serial.isEmpty())
        ui->BitBtn2->setFocus();
    else
        addSerial(serial);
    refresh();
    ui->Edit1->setFocus();
    ui->Edit1->selectAll();
    // Pending serials entered for earlier rows of the item count too, so the dialog can confirm
    // after fewer adds.
    if (pendingCount() >= Count)
        BitBtn2Click();
}

void TSerialForm1::BitBtn2Click()
{
    // With fewer than Count pending, closing needs a yes to the incomplete question; a no returns
    // focus to the edit.
    if (pendingCount() >= Count || ClientCreateError(ClientMessage::SerialsIncompleteQuestion)) {
        accept();
        return;
    }
    ui->Edit1->setFocus();
}

void TSerialForm1::BitBtn3Click()
{
    reject();
}

void TSerialForm1::removeSerial()
{
    if (!m_pending->Active() || m_pending->IsEmpty() || !ClientCreateError(ClientMessage::DeleteRowQuestion))
        return;
    // Removes the serial by item and the current row's serial; only the reload that follows has
    // its exceptions caught and logged.
    statementExec(QStringLiteral("SerialRemove"),
                  {{QStringLiteral("ItemID"), ItemID},
                   {QStringLiteral("Serial"), m_pending->FieldByName(QStringLiteral("Serial")).AsString()}});
    try {
        refresh();
    } catch (const std::exception &e) {
        AddException(QString::fromUtf8(e.what()));
    }
}

bool TSerialForm1::eventFilter(QObject *watched, QEvent *event)
{
    // Delete acts on key press in the grid and is consumed.
    if (watched == ui->DBGrid1 && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent *>(event)->key() == Qt::Key_Delete) {
        removeSerial();
        return true;
    }
    return TBaseForm::eventFilter(watched, event);
}

} // namespace korvalis

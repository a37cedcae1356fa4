/*
 * Records a stock count for the active storage: counted quantities per item are added as rows of a
 * count that the server opens, and the whole count is then posted. Init runs on each show and
 * after posting: it prepares the item entry, gets the count id from StartSTG and reloads the rows
 * through ShowDetail, which also fetches the next row number. BitBtn1 adds a row with NewSTG,
 * first collecting serials through TSerialForm1 when menu item N150 is checked. Clicking a grid
 * row offers to delete it. BitBtn2 posts the count with NewMasterSTG against a ledger account
 * chosen through SelectMoien, starting from kDefaultCounterMoien.
 */
#include "client/trade/stock/stgardaniform1.h"

#include "client/parts/edits/dateedit.h"
#include "client/parts/grid/gridbinding.h"
#include "client/shell/application.h"
#include "client/shell/clientstate.h"
#include "client/shell/dm1.h"
#include "client/shell/mainform.h"
#include "client/shell/windowregistry.h"
#include "client/trade/stock/stockitementry.h"
#include "client/trade/stock/stockrules.h"
#include "client/trade/tradedata.h"
#include "common/core/errorlog.h"
#include "common/ui/tmb.h"
#include "platform/core/dataset/clientdataset.h"
#include "ui_stgardaniform1.h"

#include <QScopeGuard>

namespace korvalis {

namespace {

const GridColumn kGardaniColumns[] = {
    {"RowNum", u"رديف", 40},
    {"Name1", u"نام جنس", 200},
    {"ItemNum", u"مقدار جديد جنس", 90, ColumnFormat::Quantity},
    {"Num", u"موجودي", 70, ColumnFormat::Quantity},
    {"Unit1", u"واحد شمارش ", 80},
    {"Descr", u"توضيحات", 160},
};

// The ledger account the differences go against unless another is chosen.
constexpr int kDefaultCounterMoien = 1101;

} // namespace

TSTGardaniForm1::TSTGardaniForm1(QWidget *parent)
    : TBaseForm(parent), ui(std::make_unique<Ui::stgardaniform1>())
{
    ui->setupUi(this);
    Entry = new StockItemEntry(ui->DBLookupFrame12, ui->DBLookupFrame13, ui->ComboBox1, ui->Edit4,
                               ui->StaticText1, this);
    Entry->onNameLeftEmpty = [this] { ui->BitBtn2->setFocus(); };
    m_rows = statementDataSet(QStringLiteral("STGRows"), QStringLiteral("STGRows"));
    m_binding = new GridBinding(ui->DBGrid1, m_rows.get(),
                                {std::begin(kGardaniColumns), std::end(kGardaniColumns)}, this);
    // Upper-cases the text as it is typed and keeps the caret in place; textEdited fires only for
    // user edits, so setText does not trigger it again.
    connect(ui->Edit13, &QLineEdit::textEdited, this, [this](const QString &text) {
        const int caret = ui->Edit13->cursorPosition();
        ui->Edit13->setText(text.toUpper());
        ui->Edit13->setCursorPosition(caret);
    });
    connect(ui->BitBtn1, &QPushButton::clicked, this, &TSTGardaniForm1::BitBtn1Click);
    connect(ui->BitBtn2, &QPushButton::clicked, this, &TSTGardaniForm1::BitBtn2Click);
    connect(ui->BitBtn4, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->DBGrid1, &QAbstractItemView::clicked, this, &TSTGardaniForm1::DBGrid1CellClick);
    setEnterMovesFocus(true);
}

TSTGardaniForm1::~TSTGardaniForm1() = default;

void TSTGardaniForm1::showEvent(QShowEvent *event)
{
    TBaseForm::showEvent(event);
    Init();
}

void TSTGardaniForm1::Init()
{
    Entry->prepare();
    DM1->ItemQuery2->Close();
    DM1->ItemQuery2->Open();
    // The server chooses the count: this storage's open one, else a number
    // of its own, so a count of another storage open at the same time never
    // shares it.
    m_stgId = 0;
    // If StartSTG fails, the id stays 0, and BitBtn1 and BitBtn2 then do nothing.
    saveGuarded([&] { m_stgId = DM1->call(u"StartSTG", {{u"StorageNo", State.ActiveStorageNo}}).toInt(); });
    ShowDetail();
    ui->Edit1->setDate(State.WorkingDate);
    ui->Edit13->clear();
    ui->DBLookupFrame12->Edit1->setFocus();
}

void TSTGardaniForm1::ShowDetail()
{
    m_rows->Close();
    // The next row number is fetched with every reload, so each NewSTG gets the number the server
    // expects next.
    m_rowNum = statementValue(QStringLiteral("STGNextRow"), {{QStringLiteral("STGID"), m_stgId}}).toInt();
    m_rows->ParamByName(QStringLiteral("STGID")).setValue(m_stgId);
    m_rows->Open();
}

void TSTGardaniForm1::BitBtn1Click()
{
    // A count refused as typed ("11,25") adds no row, never one of 0.
    if (!DM1->ItemQuery2->Active() || m_stgId == 0 || !figuresRead())
        return;
    if (!Entry->findItem()) {
        // No item matched: nothing is registered, whatever the answer.
        Entry->askNewItem();
        return;
    }
    if (!ClientCreateError(ClientMessage::SaveQuestion))
        return;
    // The guard reloads the rows on every exit past the question, including a cancelled serial
    // entry and a failed save, so m_rowNum stays current.
    const auto reopen = qScopeGuard([this] { ShowDetail(); });
    const int itemId = Entry->itemId();
    if (MainForm && MainForm->itemChecked(QStringLiteral("N150"))) {
        // The serial numbers of the counted units; a window not there yet
        // counts as a cancelled entry.
        bool ok = false;
        // The serial count is the typed quantity rounded: 2.6 gives 3.
        const int count = qRound(ui->Edit4->value());
        const bool built = Windows().use(QStringLiteral("TSerialForm1"), [&](QDialog &d) {
            QMetaObject::invokeMethod(&d, "ReadSerial", Q_RETURN_ARG(bool, ok), Q_ARG(bool, true),
                                      Q_ARG(int, itemId), Q_ARG(int, count));
        });
        // A window that could not be built or a cancelled entry both stop the row from being
        // saved.
        if (!built || !ok)
            return;
    }
    const double quantity = Entry->quantity();
    const bool saved = saveGuarded([&] {
        DM1->call(u"NewSTG", {{u"STGID", m_stgId},
                              {u"ItemID", itemId},
                              {u"StorageNo", State.ActiveStorageNo},
                              {u"RowNum", m_rowNum},
                              {u"ItemNum", quantity},
                              {u"Descr", ui->Edit13->text()}});
    });
    if (!saved)
        return;
    // The description and the entry are cleared only after a successful save.
    ui->Edit13->clear();
    Entry->clear();
}

void TSTGardaniForm1::DBGrid1CellClick(const QModelIndex &index)
{
    if (!index.isValid() || !m_rows->Active() || m_rows->IsEmpty())
        return;
    // Grid rows count from 0 and RecNo counts from 1.
    m_rows->setRecNo(index.row() + 1);
    const auto value = [this](const char *field) {
        return m_rows->FieldByName(QString::fromLatin1(field)).Value();
    };
    // The row to delete is identified by the count, its row number, item, storage and description.
    const StatementParams key{
        {QStringLiteral("STGID"), m_stgId},
        {QStringLiteral("RowNum"), value("RowNum")},
        {QStringLiteral("ItemID"), value("ItemID")},
        {QStringLiteral("StorageNo"), value("StorageNo")},
        {QStringLiteral("Descr"), m_rows->FieldByName(QStringLiteral("Descr")).AsString()}};
    // The rows reload whatever the answer.
    if (ClientCreateError(ClientMessage::DeleteRowQuestion))
        saveGuarded([&] { statementExec(QStringLiteral("STGDeleteRow"), key); });
    ShowDetail();
}

void TSTGardaniForm1::BitBtn2Click()
{
    if (m_stgId == 0 || !figuresRead() || !datesReal(this))
        return;
    const int date = ui->Edit1->date();
    // A date of 0 means none was entered, and focus returns to the date.
    if (date == 0) {
        ui->Edit1->setFocus();
        return;
    }
    if (!ClientCreateError(ClientMessage::SaveQuestion))
        return;
    // The button stays disabled while posting, so the count cannot be posted twice; the guard
    // re-enables it and closes the wait box on every exit.
    ui->BitBtn2->setEnabled(false);
    MB->WaitMessage(QStringLiteral("لطفا چند لحظه صبر كنيد"));
    const auto finish = qScopeGuard([this] {
        MB->close();
        ui->BitBtn2->setEnabled(true);
    });
    try {
        // The account choice is inside the try, so a failure there also leaves the count open.
        const int moien = DM1->SelectMoien(kDefaultCounterMoien, 0, -1);
        DM1->call(u"NewMasterSTG", {{u"StorageNo", State.ActiveStorageNo},
                                    {u"STGID", m_stgId},
                                    {u"Date1", date},
                                    {u"Descr", ui->Edit13->text()},
                                    {u"MNO", moien}});
    } catch (const std::exception &e) {
        // The count stays open with its rows.
        AddException(QString::fromUtf8(e.what()));
        // The wait box closes before handleException shows its message; the guard closes it again
        // later.
        MB->close();
        KorvalisApplication::handleException(e);
        return;
    }
    // After a successful post, Init starts a new count.
    Init();
}

} // namespace korvalis

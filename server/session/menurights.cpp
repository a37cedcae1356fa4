#include "server/session/menurights.h"

#include "platform/core/menucodes.h"
#include "server/db/refusals/refusal.h"
#include "server/db/schema/fixedaccounts.h"
#include "server/db/sql/sqlrun.h"
#include "server/db/statementcache.h"
#include "server/session/tkorvalis.h"

#include <QHash>
#include <sqlite3.h>
#include <stdexcept>

namespace korvalis {

using namespace Qt::StringLiterals;

namespace {

constexpr int kAdministratorLevel = 1;

// The items, with the windows they open.
constexpr const char16_t *kChartWindow = u"N149";  // chart of accounts: delete and renumber
constexpr const char16_t *kPartiesWindow = u"N14"; // parties, whose ledger accounts it hides
constexpr const char16_t *kViewBackup = u"N135";   // enters and leaves backup mode
constexpr const char16_t *kOtherOptions = u"N9";   // settings the server keeps
constexpr const char16_t *kMakeBackup = u"N134";   // writes a backup of the period
constexpr const char16_t *kOperators = u"N26";     // the operator window: passwords
constexpr const char16_t *kVoucherEditor = u"N47"; // a new manual voucher
constexpr const char16_t *kVoucherViewer = u"N81"; // the vouchers, whose correction opens the editor
constexpr const char16_t *kNewLedger = u"N49";     // a new ledger account
constexpr const char16_t *kNewCashBox = u"N239";   // a new cash box: a ledger account of group 10
constexpr const char16_t *kNewDetail = u"N146";    // a new detail account
constexpr const char16_t *kNewParty = u"N12";      // new party, with its "new group" button
constexpr const char16_t *kPartyGroups = u"N161";  // party groups
constexpr const char16_t *kNewGoods = u"N15";      // new goods, with its "new group" button
constexpr const char16_t *kItemGroups = u"N171";   // item groups
constexpr const char16_t *kNewBank = u"N30";       // new bank account
constexpr const char16_t *kBanksWindow = u"N31";   // bank accounts: change, hide, delete
constexpr const char16_t *kItemModify = u"N16";    // items: change and hide
constexpr const char16_t *kItemPrices = u"N142";   // items: retail and wholesale prices
constexpr const char16_t *kSetBarcode = u"N201";   // barcodes of items
constexpr const char16_t *kIssueCheque = u"N32";   // a cheque drawn on a bank account
constexpr const char16_t *kReceiveCheque = u"N33"; // a cheque received from a party
// The cheque register ("وصول چک"); the pop-up entry "چک و بانک" (N219) and
// the toolbar's button open the same window and have no code of their own,
// so the register is guarded by this item alone.
constexpr const char16_t *kClearCheques = u"N243";
constexpr const char16_t *kEndorseCheque = u"N35";  // a received cheque sold on
constexpr const char16_t *kReturnEndorsed = u"N36"; // an endorsed cheque back
constexpr const char16_t *kReturnIssued = u"N51";   // an issued cheque back unpaid
constexpr const char16_t *kSendItems = u"N120";     // transfers between storages
constexpr const char16_t *kStockTaking = u"N211";   // stock-taking: rows and confirmation
constexpr const char16_t *kSale = u"N6";            // the sales invoice window
constexpr const char16_t *kSaleReturn = u"N8";      // the same window returning goods to a supplier
constexpr const char16_t *kQuickSale = u"N144";     // the quick sale window
constexpr const char16_t *kInvoicePrint = u"N80";   // the invoice print options and footer
constexpr const char16_t *kPurchase = u"N5";        // the purchase invoice window
constexpr const char16_t *kCustomerReturn = u"N7";  // the same window taking goods back from a customer
constexpr const char16_t *kPreInvoice = u"N53";     // the pre-invoice issue window
constexpr const char16_t *kTransferList = u"N69";   // the money transfers' list: correct, delete
constexpr const char16_t *kOtherReports = u"N174";  // the menu of the stored reports

// Whether the period's opening checklist is still under way: the client
// shows it to every operator at login until its Completed mark is set, so
// its steps are open to every level until then. A period without its Init
// row has no opening under way.
bool openingUnderWay(TKorvalis &s)
{
    const PeriodDb::UncountedReads rightsOnly(s.db());
    return queryValue(s.db(), uR"(SELECT COUNT(*) FROM "Init" WHERE NOT "Completed")"_s).toInt() > 0;
}

// Looked up on every call: the table indexed once by the names folded to
// one case, the first entry of a name kept, as a walk in order would find
// it.
const MenuRight *findRight(QStringView name)
{
    static const QHash<QString, const MenuRight *> byName = [] {
        QHash<QString, const MenuRight *> h;
        for (const MenuRight &r : menuRights()) {
            const QString key = QStringView(r.name).toString().toCaseFolded();
            if (!h.contains(key))
                h.insert(key, &r);
        }
        return h;
    }();
    return byName.value(name.toString().toCaseFolded(), nullptr);
}

using Standing = TKorvalis::OperatorStanding;

// One statement, kept prepared, read again only when the operators or their
// levels may have changed since (TKorvalis::LastStanding): it would run on
// every call, and on every fetch that binds the access level. The server's
// own changes to them move its count (PeriodDb::operatorsVersion); any other
// writer of the file, which that count never sees (the sqlite3 shell on the
// live file, a restore tool), moves the period's data version, as every
// commit does. Its reads tell nothing of the books,
// only whether a call runs and at which level (PeriodDb::UncountedReads).
Standing storedStanding(TKorvalis &s)
{
    PeriodDb &db = s.db();
    TKorvalis::StandingRead &last = s.LastStanding;
    // Read before the statement: a change made visible after them counts
    // again. The chain first: an own commit that changed an operator moved
    // the count before it was chained.
    const WriteQueue::CommitChain chain =
        db.writeQueue() ? db.writeQueue()->commitChain() : WriteQueue::CommitChain{};
    const quint64 stamp = PeriodVfs::indexStamp(db.handle());
    const quint64 version = db.operatorsVersion();
    const qint64 dataVersion = db.dataVersion();
    if (last.known && last.userId == s.UserID && last.connection == db.connectionName() &&
        last.version == version && dataVersion >= 0) {
        if (last.dataVersion == dataVersion)
            return last.standing;
        // Every commit since was one of the server's own connections' (the
        // index still at the chain's last, no commit of another found on
        // it), and none changed an operator: what was read holds, whichever
        // session committed.
        if (chain.last && stamp == chain.last && chain.unknown == last.unknownCommits) {
            last.dataVersion = dataVersion;
            return last.standing;
        }
        // Only this connection's own commit came since, and it changed no
        // operator (the count above would have moved): what was read holds.
        const PeriodDb::CommitSpan own = db.lastOwnCommit();
        if (own.before == last.dataVersion && own.after == dataVersion) {
            last.dataVersion = dataVersion;
            return last.standing;
        }
    }
    const PeriodDb::UncountedReads rightsOnly(db);
    StatementLease q(db.statements(), QStringLiteral(R"(SELECT o."AccessLevel", a."AccessLevel" IS NOT NULL,
        COALESCE(a."Access1", '') || COALESCE(a."Access2", '')
        FROM "Operators" o LEFT JOIN "AccessLevel" a ON a."AccessLevel" = o."AccessLevel"
        WHERE o."UserID" = ?1)"));
    if (!q.stmt())
        refuse(q.error());
    sqlite3_bind_int(q.stmt(), 1, s.UserID);
    Standing standing;
    const int rc = sqlite3_step(q.stmt());
    if (rc == SQLITE_ROW) {
        standing.operatorFound = true;
        standing.level = sqlite3_column_int(q.stmt(), 0);
        standing.levelFound = sqlite3_column_int(q.stmt(), 1) != 0;
        standing.forbiddenCodes =
            QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(q.stmt(), 2)));
    } else if (rc != SQLITE_DONE) {
        refuse(QString::fromUtf8(sqlite3_errmsg(db.handle())));
    }
    last = {true, s.UserID, db.connectionName(), version, dataVersion, chain.unknown, standing};
    return standing;
}

// The standing the rights go by: the stored one; the maintenance account
// (programmer mode) has no row of its own and counts as an administrator.
Standing standingOf(TKorvalis &s)
{
    if (s.ProgrammerMode)
        return {true, kAdministratorLevel, true, {}};
    return storedStanding(s);
}

// Refuses `what` when the session's operator is gone, or his level (other
// than the administrators', which is allowed everything) has no row: no
// menu right would refuse him anything then.
void refuseWithoutStanding(TKorvalis &s, const Standing &standing, QStringView what)
{
    if (!standing.operatorFound)
        refuse(SharedMessage::NoAccess,
               u"%1 refused: operator %2 no longer exists"_s.arg(what).arg(s.UserID));
    if (standing.level != kAdministratorLevel && !standing.levelFound)
        refuse(SharedMessage::NoAccess,
               u"%1 refused: the access level %2 of operator %3 does not exist"_s.arg(what)
                   .arg(standing.level)
                   .arg(s.UserID));
}

void check(TKorvalis &s, const Standing &standing, const MenuRight &right)
{
    refuseWithoutStanding(s, standing, QStringView(right.name));
    if (standing.level == kAdministratorLevel)
        return;
    const QList<int> forbidden = menuCodesIn(standing.forbiddenCodes);
    for (const char16_t *item : right.anyOf) {
        if (QStringView(item) == QStringView(kOpeningChecklist)
                ? openingUnderWay(s)
                : menuItemAllowed(forbidden, QStringView(item)))
            return;
    }
    refuse(SharedMessage::NoAccess,
           u"%1 refused: access level %2 lacks its menu item"_s.arg(QStringView(right.name))
               .arg(standing.level));
}

} // namespace

const QList<MenuRight> &menuRights()
{
    // The items of the windows that call each entry. An entry no window
    // calls names the item of the window that makes the same document where
    // there is one; with no items at all it is the administrators' alone.
    static const QList<MenuRight> table{
        {u"CollDel", {kChartWindow}},
        {u"MoienDel", {kChartWindow}},
        {u"TafziliDel", {kChartWindow}},
        {u"NewColl", {}},
        {u"apply:CollDSP1", {kChartWindow}},
        {u"apply:MoienDSP1", {kChartWindow, kPartiesWindow}},
        {u"apply:TafziliDSP1", {kChartWindow}},
        {u"SetOtherInfo", {kOtherOptions}},
        {u"SetVahed", {kOtherOptions}},
        {u"SetPaperA4", {kOtherOptions}},
        // Switching the server into or out of backup mode (a change of user
        // in the same mode needs no item).
        {u"GotoBackUp", {kViewBackup}, true},
        // A backup copy of the whole period, and a backup put back.
        {u"BackUpAcc", {kMakeBackup}},
        {u"RestoreAcc", {u"N221"}},
        {u"SetPassword", {kOperators}},
        // The voucher editor's scratch rows and its new voucher; deleting,
        // correcting and reversing a voucher with rows is the
        // administrators' alone (checked by the operations themselves).
        {u"SaveTrashSanad", {kVoucherEditor}},
        {u"AccTrashDelRecord", {kVoucherEditor, kVoucherViewer}},
        {u"AccTrashLoadSanad", {kVoucherEditor, kVoucherViewer}},
        {u"AccTrashRestore", {kVoucherEditor, kVoucherViewer}},
        {u"stmt:AccDetailCatchInsert", {kVoucherEditor, kVoucherViewer}},
        {u"SaveUpdateSanad", {kVoucherEditor, kVoucherViewer}},
        {u"SanadReverse", {kVoucherViewer}},
        {u"DeleteSanad", {kVoucherViewer, kTransferList}},
        // The rows a session collects (InitNewSanad, AccDetailCatchAddRecord)
        // reach the books only through these: a voucher of its own, and the
        // opening's balances and stock.
        {u"SaveCatchSanad", {kVoucherEditor}},
        {u"SaveSanadFor", {kOpeningChecklist}},
        {u"SaveItemSanad", {kOpeningChecklist}},
        {u"apply:InitDSP1", {kOpeningChecklist}},
        {u"NewMoien", {kNewLedger, kNewCashBox}},
        {u"stmt:NewTafzili", {kNewDetail}},
        // Master data of trade; the opening's party and item steps make
        // groups too. NewCustomer and NewItem stay open (see
        // openToEveryOperator()).
        {u"InsertUpdateStGroup", {kItemGroups, kNewGoods, kOpeningChecklist}},
        {u"InsertUpdateCustGroup", {kPartyGroups, kNewParty, kOpeningChecklist}},
        {u"SaveCustomer", {kPartiesWindow}},
        {u"UpdateCustomers", {kPartiesWindow}},
        // The phone book lists the parties beside its own entries.
        {u"stmt:TelAdd", {kNewParty, kPartiesWindow}},
        {u"stmt:TelDelete", {kNewParty, kPartiesWindow}},
        {u"apply:TelDSP1", {kNewParty, kPartiesWindow}},
        // Cheques: the entry windows, the register and its choosers. A free
        // cheque may be cleared as it is entered; the opening enters the
        // cheques it starts with.
        {u"AddCheckIn", {kReceiveCheque}},
        {u"AddCheckOut", {kIssueCheque}},
        {u"AddInitCheckIn", {kOpeningChecklist}},
        {u"AddInitCheckOut", {kOpeningChecklist}},
        {u"PassCheckIn", {kClearCheques, kReceiveCheque}},
        {u"PassCheckOut", {kClearCheques, kIssueCheque}},
        {u"UnpassCheckIn", {kClearCheques}},
        {u"UnpassCheckOut", {kClearCheques}},
        {u"bhesabcheck", {kClearCheques}},
        {u"unbhesabcheck", {kClearCheques}},
        {u"Deletecheck", {kClearCheques}},
        {u"UpdateCheckInInfo", {kClearCheques}},
        {u"ModifyCheckOut", {kClearCheques}},
        {u"SelCheck", {kEndorseCheque}},
        {u"RejectCheck", {kReturnEndorsed, kClearCheques}},
        {u"DirectRejectCheckOut", {kReturnIssued, kClearCheques}},
        {u"InsertToCheckCtrl",
         {kIssueCheque, kReceiveCheque, kEndorseCheque, kReturnEndorsed, kReturnIssued, kClearCheques}},
        // A party's deposit detail account, made when a cheque, transfer,
        // invoice or opening balance first takes a party's deposit.
        {u"NaghdiOrAmaniCustomer",
         {kPurchase, kSale, kCustomerReturn, kSaleReturn, kQuickSale, kIssueCheque, kReceiveCheque,
          kEndorseCheque, kReturnEndorsed, kReturnIssued, kClearCheques, u"N39", u"N40", kTransferList,
          u"N54", kOpeningChecklist}},
        {u"DeleteCustomer", {kPartiesWindow}},
        {u"apply:CustomersDSP1", {kPartiesWindow, kOpeningChecklist}},
        // A bank account is added by the new-account window and by the
        // opening's bank step; the banks window alone changes the rows.
        {u"NewBank", {kNewBank, kOpeningChecklist}},
        {u"UpdateBank", {kBanksWindow}},
        {u"stmt:SetBankVisible", {kBanksWindow}},
        {u"DeleteBank", {kBanksWindow}},
        {u"apply:BankDSP1", {kBanksWindow}},
        // Items and barcodes; the opening sets the items' opening stock.
        {u"apply:StorageDSP1", {kItemModify, kItemPrices, kOpeningChecklist}},
        {u"SetBarCode", {kSetBarcode}},
        {u"DelBarCode", {kSetBarcode}},
        {u"stmt:RepairDefaultBarcodes", {kSetBarcode}},
        // The serial numbers of the invoice windows and of stock-taking.
        {u"stmt:SerialAdd", {kPurchase, kSale, kCustomerReturn, kSaleReturn, kQuickSale, kStockTaking}},
        {u"stmt:SerialRemove", {kPurchase, kSale, kCustomerReturn, kSaleReturn, kQuickSale, kStockTaking}},
        // Stock documents of the storage windows.
        {u"SendItemTo", {kSendItems}},
        {u"StartSTG", {kStockTaking}},
        {u"NewSTG", {kStockTaking}},
        {u"NewMasterSTG", {kStockTaking}},
        {u"stmt:STGDeleteRow", {kStockTaking}},
        {u"apply:StorageAccessDSP1", {u"N115"}},
        // The sales window's temporary rows, its cancel and its postings.
        {u"NewSelDetTrash", {kSale, kSaleReturn, kQuickSale}},
        {u"DelSelTrashRow", {kSale, kSaleReturn, kQuickSale}},
        {u"ClearSeltrashFactor", {kSale, kSaleReturn, kQuickSale}},
        {u"stmt:seltrashCancel", {kSale, kSaleReturn}},
        {u"SaveFactCname", {kPurchase, kCustomerReturn, kSale, kSaleReturn}},
        {u"NewSelFactor", {kSale, kSaleReturn, kQuickSale}},
        {u"UpdateSelFactor1", {kSale, kSaleReturn}},
        // The printed invoice's options and footer, also the opening's
        // last step.
        {u"SetFactorProperties", {kInvoicePrint, kOpeningChecklist}},
        {u"SaveFactMessage", {kInvoicePrint, kOpeningChecklist}},
        {u"SetFactLeftPos", {kInvoicePrint}},
        // The purchase window's temporary rows and its postings.
        {u"NewBuyDetTrash", {kPurchase, kCustomerReturn}},
        {u"DelBuyTrashRow", {kPurchase, kCustomerReturn}},
        {u"ClearBuytrashFactor", {kPurchase, kCustomerReturn}},
        {u"stmt:BuytrashCancel", {kPurchase, kCustomerReturn}},
        {u"NewBuyFactor", {kPurchase, kCustomerReturn}},
        {u"UpdateBuyFactor", {kPurchase, kCustomerReturn}},
        {u"DeleteBuyFactor", {kPurchase, kCustomerReturn}},
        {u"DelBuyFactor", {kPurchase, kCustomerReturn}},
        {u"ClearBuyFactor", {kPurchase, kCustomerReturn}},
        // Its deletions and instalment sales; borrowing rows serves the
        // purchase window and its returns (N5, N7) as well.
        {u"DeleteFactor", {kSale, kSaleReturn}},
        {u"NewAghsatiSelFactor", {kSale, kSaleReturn}},
        {u"UpdateAghsatiSelFactor", {kSale, kSaleReturn}},
        {u"borrowFactor", {kPurchase, kSale, kCustomerReturn, kSaleReturn}},
        // Returns posted from a return's buffers: goods back from a
        // customer, goods back to a supplier.
        {u"ClearSelRejFactor", {kCustomerReturn}},
        {u"NewSelRejFactor", {kCustomerReturn}},
        {u"NewBuyRejFactor", {kSaleReturn}},
        // The open-invoice buffer's rows (a pre-invoice's, a transfer
        // list's) and the saved pre-invoice.
        {u"ClearSelFactor", {kPreInvoice, kSendItems}},
        {u"NewSelDet", {kPreInvoice, kSendItems}},
        {u"DelSelRow", {kPreInvoice, kSendItems}},
        {u"NewPreSelFactor", {kPreInvoice}},
        // Payments, receipts and the transfer window's faces; the free
        // transfer; the money transfers out and in, corrected and deleted
        // from their list.
        {u"PayPool",
         {u"N45",  u"N44",  u"N110",    u"N178", u"N179", u"N183", u"N184", u"N186", u"N42",  u"N180",
          u"N181", u"N187", u"Payment", u"N229", u"N191", u"N192", u"N193", u"N194", u"N197", u"N198"}},
        {u"PayPool2", {u"N139"}},
        {u"CreateNewHavalehIn", {u"N40"}},
        {u"CreateNewHavalehOut", {u"N39"}},
        {u"UpdateHavaleh", {kTransferList}},
        {u"DelHavale", {kTransferList}},
        // The pre-invoice registration window: its rows opened and the sale
        // registered.
        {u"SetSelSaveTables", {u"N54"}},
        {u"SavePreSelFactor", {u"N54"}},
        // The fiscal periods: the default period, a new period with its
        // title and dates, the year-end transfers, the period's title and
        // dates, the deletion of its data (the administrators' alone besides,
        // checked by the operations themselves).
        {u"SetDefaultAcc", {u"N207"}},
        {u"NewAcc", {u"N224"}},
        {u"stmt:SetNextAcc", {u"N224"}},
        {u"MovePrimaryData", {u"N215"}},
        {u"MoveAccToNext", {u"N216"}},
        {u"MoveStoToNext", {u"N256"}},
        {u"stmt:YearEndSetMidP", {u"N256"}},
        {u"stmt:SetBankInfo", {u"N203"}},
        {u"stmt:SetStartDateEndDate", {u"N240", u"N241"}},
        {u"DeleteMaliInfo", {u"N205"}},
        // Stored reports run from the other-reports menu; a window that
        // runs a report of its own by number or title reaches that report
        // alone (checkReportRight()): the cheque register's report buttons,
        // the sales and purchase windows' and lists' warehouse notes.
        {u"fetch:RunReport", {kOtherReports}},
        {u"fetch:ReportLookup", {kOtherReports}},
        {u"report:ChequeRegister", {kClearCheques}},
        {u"report:SalesWarehouseNote", {kSale, kSaleReturn, u"N67"}},
        {u"report:PurchaseWarehouseNote", {kPurchase, kCustomerReturn, u"N66"}},
        // Stored reports in and out (programmer mode or the administrators).
        {u"ImportReports", {u"N247"}},
        {u"ExportReports", {u"N248"}},
        // No window of the program calls these and no menu item leads to
        // their documents: payroll and attendance, production and its
        // formulas, loans and guarantees, fixed assets, instalments
        // collected, stock added, removed or converted outside a document,
        // messages between operators. The administrators' alone.
        {u"NewPersonel", {}},
        {u"PersPay", {}},
        {u"DeletePersPay", {}},
        {u"NewPersFree", {}},
        {u"NewPrePay", {}},
        {u"DelPrePay", {}},
        {u"NewIO", {}},
        {u"CompleteIO", {}},
        {u"apply:PersonelDSP1", {}},
        {u"apply:PersPayDSP1", {}},
        {u"apply:PersFreeDSP1", {}},
        {u"NewProduceItem", {}},
        {u"SendToProduce", {}},
        {u"GetFromProduce", {}},
        {u"RejectFromProduce", {}},
        {u"InsertFormule", {}},
        {u"UpdateFormule", {}},
        {u"DeleteFormule", {}},
        {u"apply:FormuleDSP1", {}},
        {u"AddNewLoanGhestDet", {}},
        {u"InsLoanGhestDet", {}},
        {u"AddNewLoan", {}},
        {u"UpdateLoanGhest", {}},
        {u"DeleteLoan", {}},
        {u"AddNewZemanat", {}},
        {u"AddProperty", {}},
        {u"AddDestroy", {}},
        {u"DelProperty", {}},
        {u"Deletedest", {}},
        {u"GetGhest", {}},
        {u"AddFreeItem", {}},
        {u"AddItemMojudi", {}},
        {u"AddSubMojudi", {}},
        {u"DeleteStoDetailAndUndo", {}},
        {u"OkConvert", {}},
        {u"apply:StNameDSP1", {}},
        {u"NewMessage", {}},
    };
    return table;
}

// What the session-scoped operations keep until a guarded posting saves it.
constexpr const char16_t *kVoucherRows =
    u"the session's own collected voucher rows: only guarded postings save them";
constexpr const char16_t *kInvoiceBuffer =
    u"the session's open-invoice buffer: only guarded postings save it";
constexpr const char16_t *kInvoiceCheque =
    u"a cheque in the session's open-invoice buffer: only guarded postings save it";
constexpr const char16_t *kReturnBuffers = u"the session's return buffers: only guarded postings save them";
constexpr const char16_t *kInstalmentPlan =
    u"the session's pending instalment plan: only guarded postings save it";

const QList<OpenName> &openToEveryOperator()
{
    static const QList<OpenName> list{
        {u"Login", u"the login itself"},
        {u"Revalidate", u"presence: the operator's own row in Operators"},
        {u"SetMyState", u"presence: the window the operator works in, in his own row"},
        {u"SetHesabNo", u"the operator's own active cash box, kept in his own row"},
        {u"SetDate", u"the working day the login sends"},
        {u"SetActiveAcc", u"the period this session works in: the login and the period chooser"},
        {u"ExportAll", u"the session's own data-set list"},
        {u"CloseDataSets", u"closes the session's own data sets"},
        {u"CloseDB", u"ends the session's own connection to the period"},
        {u"InitNewSanad", kVoucherRows},
        {u"AccDetailCatchAddRecord", kVoucherRows},
        {u"AccDetailCatchDelRecord", kVoucherRows},
        {u"NewBuyDet", kInvoiceBuffer},
        {u"DelBuyRow", kInvoiceBuffer},
        {u"CloseSelFactor", kInvoiceBuffer},
        {u"CloseBuyFactor", kInvoiceBuffer},
        {u"AddDependentCheckIn", kInvoiceCheque},
        {u"AddDependentCheckOut", kInvoiceCheque},
        {u"CancelCheckInUpdates", kInvoiceBuffer},
        {u"CancelCheckOutUpdates", kInvoiceBuffer},
        {u"SetCheckInFilter", kInvoiceBuffer},
        {u"SetCheckOutFilter", kInvoiceBuffer},
        {u"SetBuyRejTables", kReturnBuffers},
        {u"RejectBuyDet", kReturnBuffers},
        {u"RejectCheckOut", kReturnBuffers},
        {u"SetSelRejTables", kReturnBuffers},
        {u"RejectSelDet", kReturnBuffers},
        {u"RejectCheckIn", kReturnBuffers},
        {u"NewAghsatDet", kInstalmentPlan},
        {u"ClearAghsat", kInstalmentPlan},
        {u"DelGhest", kInstalmentPlan},
        {u"NewCustomer",
         u"a party with its detail account, no voucher: the invoice, cheque, voucher and pre-invoice "
         u"windows and the opening add one on the spot"},
        {u"NewItem",
         u"an item with its detail account, no stock and no voucher: the item pickers of the invoice, "
         u"stock and barcode windows and the opening add one on the spot"},
    };
    return list;
}

QString menuRightRefusal()
{
    return sharedMessageText(SharedMessage::NoAccess);
}

void requireAdministrator(TKorvalis &s, const QString &operation)
{
    if (!s.loggedIn() || operatorAccessLevel(s) != AdministratorLevel)
        refuse(SharedMessage::NoAccess, QStringLiteral("Administrator rights required: %1").arg(operation));
}

void checkMenuRight(TKorvalis &s, QStringView name)
{
    if (const MenuRight *right = findRight(name))
        check(s, standingOf(s), *right);
}

void checkReportRight(TKorvalis &s, QStringView provider, qint64 reportId)
{
    const QString name = u"fetch:"_s + provider.toString();
    const MenuRight *menu = findRight(name);
    if (!menu)
        return;
    const Standing standing = standingOf(s);
    // The report a window runs of its own: the cheque register's buttons
    // run the reports 1 to 6, the warehouse notes the reports of their
    // titles.
    QString window;
    if (reportId >= 1 && reportId <= 6) {
        window = u"report:ChequeRegister"_s;
    } else {
        const PeriodDb::UncountedReads rightsOnly(s.db());
        const QString title =
            queryValue(s.db(), uR"(SELECT "RportTitle" FROM "Reports" WHERE "ReportID" = ?1)"_s, {reportId})
                .toString();
        if (title == u"حواله انبار"_s)
            window = u"report:SalesWarehouseNote"_s;
        else if (title == u"رسيد انبار"_s)
            window = u"report:PurchaseWarehouseNote"_s;
    }
    if (!window.isEmpty()) {
        try {
            check(s, standing, *findRight(window));
            return;
        } catch (const Refusal &) {
        }
    }
    check(s, standing, *menu);
}

bool openToEveryOperator(QStringView name)
{
    for (const OpenName &n : openToEveryOperator()) {
        if (name.compare(QStringView(n.name), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

void checkWriterListed(QStringView operation)
{
    if (!findRight(operation) && !openToEveryOperator(operation))
        refuse(SharedMessage::NoAccess,
               u"%1 writes to the period but is neither in the menu-rights table nor open to every operator"_s
                   .arg(operation));
}

void checkCallAccess(TKorvalis &s, const OperationInfo &operation)
{
    // Before a login the gate has let only the calls of the login through;
    // a login logs the session out first.
    if (!s.loggedIn() || operation.name == QLatin1String("Login"))
        return;
    const Standing standing = standingOf(s);
    refuseWithoutStanding(s, standing, operation.name);
    const MenuRight *right = findRight(operation.name);
    if (right && !right->byHandler)
        check(s, standing, *right);
}

void checkOperatorStanding(TKorvalis &s, QStringView request)
{
    if (s.loggedIn())
        refuseWithoutStanding(s, standingOf(s), request);
}

int operatorAccessLevel(TKorvalis &s)
{
    return s.loggedIn() ? storedStanding(s).level : 0;
}

} // namespace korvalis

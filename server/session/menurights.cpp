#include "server/session/menurights.h"

#include "platform/core/menucodes.h"
#include "server/db/refusal.h"
#include "server/db/sqlrun.h"
#include "server/providers/providerservice.h"
#include "server/session/tkorvalis.h"

#include <stdexcept>

namespace korvalis {

using namespace Qt::StringLiterals;

namespace {

constexpr int kAdministratorLevel = 1;

// The items, with the windows they open.
constexpr const char16_t *kChartWindow = u"N149";   // chart of accounts: delete and renumber
constexpr const char16_t *kPartiesWindow = u"N14";  // parties, whose ledger accounts it hides
constexpr const char16_t *kViewBackup = u"N135";    // enters and leaves backup mode
constexpr const char16_t *kOtherOptions = u"N9";    // settings the server keeps
constexpr const char16_t *kMakeBackup = u"N134";    // writes a backup of the period
constexpr const char16_t *kOperators = u"N26";      // the operator window: passwords
constexpr const char16_t *kVoucherEditor = u"N47";  // a new manual voucher
constexpr const char16_t *kVoucherViewer = u"N81";  // the vouchers, whose correction opens the editor
constexpr const char16_t *kNewLedger = u"N49";      // a new ledger account
constexpr const char16_t *kNewCashBox = u"N239";    // a new cash box: a ledger account of group 10
constexpr const char16_t *kNewDetail = u"N146";     // a new detail account
constexpr const char16_t *kNewParty = u"N12";       // new party, with its "new group" button
constexpr const char16_t *kPartyGroups = u"N161";   // party groups
constexpr const char16_t *kNewGoods = u"N15";       // new goods, with its "new group" button
constexpr const char16_t *kItemGroups = u"N171";    // item groups
constexpr const char16_t *kNewBank = u"N30";        // new bank account
constexpr const char16_t *kBanksWindow = u"N31";    // bank accounts: change, hide, delete
constexpr const char16_t *kItemModify = u"N16";     // items: change and hide
constexpr const char16_t *kItemPrices = u"N142";    // items: retail and wholesale prices
constexpr const char16_t *kSetBarcode = u"N201";    // barcodes of items
constexpr const char16_t *kIssueCheque = u"N32";    // a cheque drawn on a bank account
constexpr const char16_t *kReceiveCheque = u"N33";  // a cheque received from a party
constexpr const char16_t *kChequesBanks = u"N219";  // the cheque register ("چک و بانک")
constexpr const char16_t *kClearCheques = u"N243";  // the cheque register ("وصول چک")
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

const MenuRight *findRight(QStringView name)
{
    for (const MenuRight &r : menuRights()) {
        if (name.compare(QStringView(r.name), Qt::CaseInsensitive) == 0)
            return &r;
    }
    return nullptr;
}

void check(TKorvalis &s, const MenuRight &right)
{
    const int level = operatorAccessLevel(s);
    if (level == kAdministratorLevel)
        return;
    const QVariant codes = queryValue(
        s.db(),
        uR"(SELECT COALESCE("Access1", '') || COALESCE("Access2", '') FROM "AccessLevel" WHERE "AccessLevel" = ?)"_s,
        {level});
    const QList<int> forbidden = menuCodesIn(codes.toString());
    for (const char16_t *item : right.anyOf) {
        if (menuItemAllowed(forbidden, QStringView(item)))
            return;
    }
    refuse(SharedMessage::AccessDenied,
           u"%1 refused: access level %2 lacks its menu item"_s.arg(QStringView(right.name)).arg(level));
}

} // namespace

const QList<MenuRight> &menuRights()
{
    static const QList<MenuRight> table{
        {u"CollDel", {kChartWindow}},
        {u"MoienDel", {kChartWindow}},
        {u"TafziliDel", {kChartWindow}},
        {u"apply:CollDSP1", {kChartWindow}},
        {u"apply:MoienDSP1", {kChartWindow, kPartiesWindow}},
        {u"apply:TafziliDSP1", {kChartWindow}},
        {u"SetOtherInfo", {kOtherOptions}},
        {u"SetVahed", {kOtherOptions}},
        {u"SetPaperA4", {kOtherOptions}},
        // Switching the server into or out of backup mode (a change of user
        // in the same mode needs no item).
        {u"GotoBackUp", {kViewBackup}, true},
        // A backup copy of the whole period.
        {u"BackUpAcc", {kMakeBackup}},
        {u"SetPassword", {kOperators}},
        // The voucher editor's scratch rows and its new voucher; deleting,
        // correcting and reversing a voucher with rows is the
        // administrators' alone (checked by the operations themselves).
        {u"SaveTrashSanad", {kVoucherEditor}},
        {u"AccTrashDelRecord", {kVoucherEditor, kVoucherViewer}},
        {u"AccTrashLoadSanad", {kVoucherEditor, kVoucherViewer}},
        {u"AccTrashRestore", {kVoucherEditor, kVoucherViewer}},
        {u"stmt:AccDetailCatchAddRecord", {kVoucherEditor, kVoucherViewer}},
        {u"NewMoien", {kNewLedger, kNewCashBox}},
        {u"stmt:NewTafzili", {kNewDetail}},
        // Master data of trade. NewCustomer stays open to every level: many
        // windows add a party on the spot.
        {u"InsertUpdateStGroup", {kItemGroups, kNewGoods}},
        {u"InsertUpdateCustGroup", {kPartyGroups, kNewParty}},
        {u"SaveCustomer", {kPartiesWindow}},
        // Cheques: the entry windows, the register and its choosers. A free
        // cheque may be cleared as it is entered.
        {u"AddCheckIn", {kReceiveCheque}},
        {u"AddCheckOut", {kIssueCheque}},
        {u"PassCheckIn", {kChequesBanks, kClearCheques, kReceiveCheque}},
        {u"PassCheckOut", {kChequesBanks, kClearCheques, kIssueCheque}},
        {u"UnpassCheckIn", {kChequesBanks, kClearCheques}},
        {u"UnpassCheckOut", {kChequesBanks, kClearCheques}},
        {u"bhesabcheck", {kChequesBanks, kClearCheques}},
        {u"unbhesabcheck", {kChequesBanks, kClearCheques}},
        {u"Deletecheck", {kChequesBanks, kClearCheques}},
        {u"UpdateCheckInInfo", {kChequesBanks, kClearCheques}},
        {u"ModifyCheckOut", {kChequesBanks, kClearCheques}},
        {u"SelCheck", {kEndorseCheque}},
        {u"RejectCheck", {kReturnEndorsed}},
        {u"DirectRejectCheckOut", {kReturnIssued}},
        {u"DeleteCustomer", {kPartiesWindow}},
        {u"apply:CustomersDSP1", {kPartiesWindow}},
        {u"NewBank", {kNewBank}},
        {u"UpdateBank", {kBanksWindow}},
        {u"stmt:SetBankVisible", {kBanksWindow}},
        {u"DeleteBank", {kBanksWindow}},
        // The bank rows belong to the new-account and bank windows; neither
        // writes through the provider, so only those items may.
        {u"apply:BankDSP1", {kNewBank, kBanksWindow}},
        // Items and barcodes; NewItem stays open to every level (many
        // windows add an item on the spot).
        {u"apply:StorageDSP1", {kItemModify, kItemPrices}},
        {u"SetBarCode", {kSetBarcode}},
        {u"DelBarCode", {kSetBarcode}},
        {u"stmt:RepairDefaultBarcodes", {kSetBarcode}},
        // Stock documents of the storage windows.
        {u"SendItemTo", {kSendItems}},
        {u"NewSTG", {kStockTaking}},
        {u"NewMasterSTG", {kStockTaking}},
        {u"stmt:STGDeleteRow", {kStockTaking}},
        // The sales window's temporary rows, its cancel and its postings.
        {u"NewSelDetTrash", {kSale, kSaleReturn, kQuickSale}},
        {u"DelSelTrashRow", {kSale, kSaleReturn, kQuickSale}},
        {u"stmt:seltrashCancel", {kSale, kSaleReturn}},
        {u"NewSelFactor", {kSale, kSaleReturn, kQuickSale}},
        {u"UpdateSelFactor1", {kSale, kSaleReturn}},
        // The printed invoice's options and footer.
        {u"SetFactorProperties", {kInvoicePrint}},
        {u"SaveFactMessage", {kInvoicePrint}},
        // The purchase window's temporary rows and its postings.
        {u"NewBuyDetTrash", {kPurchase, kCustomerReturn}},
        {u"DelBuyTrashRow", {kPurchase, kCustomerReturn}},
        {u"NewBuyFactor", {kPurchase, kCustomerReturn}},
        {u"UpdateBuyFactor", {kPurchase, kCustomerReturn}},
        {u"DeleteBuyFactor", {kPurchase, kCustomerReturn}},
        // Its deletions and instalment sales; borrowing rows serves the
        // purchase window and its returns (N5, N7) as well.
        {u"DeleteFactor", {kSale, kSaleReturn}},
        {u"NewAghsatiSelFactor", {kSale, kSaleReturn}},
        {u"UpdateAghsatiSelFactor", {kSale, kSaleReturn}},
        {u"borrowFactor", {kPurchase, kSale, kCustomerReturn, kSaleReturn}},
        // The open-invoice buffer's rows (a pre-invoice's, a transfer
        // list's) and the saved pre-invoice.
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
        {u"UpdateHavaleh", {u"N69"}},
        {u"DelHavale", {u"N69"}},
        // The pre-invoice registration window: its rows opened and the sale
        // registered.
        {u"SetSelSaveTables", {u"N54"}},
        {u"SavePreSelFactor", {u"N54"}},
    };
    return table;
}

QString menuRightRefusal()
{
    return sharedMessageText(SharedMessage::AccessDenied);
}

void checkMenuRight(TKorvalis &s, QStringView name)
{
    if (const MenuRight *right = findRight(name))
        check(s, *right);
}

void checkCallMenuRight(TKorvalis &s, QStringView operation)
{
    const MenuRight *right = findRight(operation);
    if (right && !right->byHandler)
        check(s, *right);
}

} // namespace korvalis

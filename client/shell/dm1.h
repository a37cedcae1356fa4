#pragma once

#include "client/shell/dm1args.h"
#include "client/shell/namedcall.h"
#include "platform/core/dataset/clientdataset.h"
#include "platform/core/dataset/socketconnection.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariant>
#include <functional>
#include <initializer_list>

class QWidget;

namespace korvalis {

struct ItemStockValue;

// The client's data module: its one connection to the application server,
// DCom1, through which every server operation is called by name, and the 65
// datasets bound by provider name to the server's data providers. The windows
// bind their grids to these datasets and call the module's wrappers of server
// operations.
//
// The module is made at start-up unconnected (all datasets closed); the main
// window connects it once with OpenConnection(), and the connection lasts
// until the module is destroyed.
class TDM1 : public QObject
{
    Q_OBJECT
public:
    explicit TDM1(QObject *parent = nullptr);
    ~TDM1() override;

    // ---- the connection ----------------------------------------------------------
    SocketConnection DCom1;
    // The declared size of the voucher row's description in the period
    // database (AccDetail.Descr), read right after connecting.
    int DescrSize = 0;

    // The server's port when it is not the ServerPort setting (--port).
    quint16 ServerPort = 0;

    // Connects DCom1 to 127.0.0.1 on ServerPort (else the ServerPort
    // setting) with the installation's server key; the handshake
    // (DCom1AfterConnect) follows.
    // Throws ServerError when the key is missing or the server cannot be
    // reached or refuses.
    void OpenConnection();
    // ExportAll with the handshake value, then the size of AccDetail.Descr.
    void DCom1AfterConnect();
    // A server operation by name with its arguments in the index's order
    // (the out values written back into `args`); the windows use the form
    // below.
    QVariant call(const QString &operation, QVariantList &args) { return DCom1.call(operation, args); }
    // A server operation with its arguments by the parameters' names, ordered
    // by the operation index (what windows call where no wrapper exists):
    //   DM1->call(u"NewSelFactor", {{u"CID", cid}, {u"TotalPrice", total}, ...});
    // A missing, unknown or doubled name is refused before anything is sent;
    // out values are read by name from the result (callNamed).
    CallResult call(QStringView operation, std::initializer_list<NamedArg> args)
    {
        return callNamed(operation, {args.begin(), args.size()},
                         [this](const QString &op, QVariantList &list) { return DCom1.call(op, list); });
    }
    // The same with a list built in steps, where sibling operations share
    // their first parameters.
    CallResult call(QStringView operation, const QList<NamedArg> &args)
    {
        return callNamed(operation, {args.constData(), size_t(args.size())},
                         [this](const QString &op, QVariantList &list) { return DCom1.call(op, list); });
    }

    // ---- what later windows plug in ------------------------------------------------
    // The logged-in operator's access level and the active storage (main window).
    std::function<int()> UserAccessLevel = [] { return 0; };
    std::function<int()> ActiveStorageNo = [] { return 0; };
    // Whether the main menu offers an item ("N152") to the operator's access
    // level; windows with a button that opens the same window follow it.
    std::function<bool(const QString &)> MenuItemEnabled = [](const QString &) { return true; };
    // The voucher viewer recomputes its debit and credit totals (run after the
    // voucher rows open; the hook decides whether the viewer is visible).
    std::function<void()> SanadViewPanel2Click;
    // The item-edit window refreshes its panel (run when the current item of
    // StorageT changes; the hook decides whether that window exists and is
    // the active one).
    std::function<void()> ItemModifyPanel1Enter;

    // ---- the datasets ----------------------------------------------------------------
    ClientDataSet *CustomerQuery1, *BankQuery1, *SelCheckList, *Hesabha1, *AccountQuery1,
        *AccountDetailQuery1, *SelledCheck, *PassCheck, *CollQuery1, *MoienQuery1, *ItemQuery1, *ItemQuery2,
        *BuyDetail, *SelDetail, *BuyFactorQuery1, *CheckOut, *SelFactorQuery1, *CheckIn, *RejectCheckList,
        *AccDetail, *Customers, *Bank, *Personel, *PersPay, *BuyDetailQuery1, *SelDetailQuery1,
        *HavalehQuery1, *SelItemQuery1, *AccRoundRpt, *AccRoundAllRpt1, *AccCollRoundRpt1, *CollMoienQuery1,
        *CollRoundQuery1, *BedBesQuery1, *Init, *OP, *AL, *PersFree, *Formule, *StorageQuery1, *BuySelQuery1,
        *Tel, *SearchItem, *StName, *StorageMojudi1, *StorageAccess, *UserStorage, *StorageT, *PrePersPay,
        *Storage, *IOQuery1, *GhestDet, *GetGhest1, *MoienQuery2, *Taraz4, *ClientDataSet1, *ClientDataSet3,
        *Coll, *Moien, *Tafzili, *info, *ClientDataSet2, *LoanQuery1, *MoienQuery3, *ZemanatQuery1;

    // Every dataset, in the order above.
    const QList<ClientDataSet *> &dataSets() const { return m_dataSets; }
    // The dataset under a data source ("CustomerQueryDS1"), null for an
    // unknown name. Four datasets have none.
    ClientDataSet *dataSource(const QString &name) const { return m_dataSources.value(name.toLower()); }
    // The dataset of that name, null for an unknown name.
    ClientDataSet *dataSet(const QString &name) const;

    // ---- dataset handlers ------------------------------------------------------------
    void MoienQuery1BeforeOpen(ClientDataSet &dataSet);
    void CustomerQuery1AfterClose(ClientDataSet &dataSet);
    void AccRoundRptAfterClose(ClientDataSet &dataSet);
    void SelItemQuery1AfterClose(ClientDataSet &dataSet);
    void PersonelAfterOpen(ClientDataSet &dataSet);
    void AccountQuery1BeforeClose(ClientDataSet &dataSet);
    void AccountQuery1AfterScroll(ClientDataSet &dataSet);
    void AccountDetailQuery1AfterOpen(ClientDataSet &dataSet);
    void StorageAfterScroll(ClientDataSet &dataSet);
    void StorageTDS1DataChange(ClientDataSet &dataSet, Field *field);
    void BuyDetailQueryDS1DataChange(ClientDataSet &dataSet, Field *field);
    void SelDetailQueryDS1DataChange(ClientDataSet &dataSet, Field *field);
    void CollAfterInsert(ClientDataSet &dataSet);
    void MoienAfterInsert(ClientDataSet &dataSet);
    void AccDetailBeforeOpen(ClientDataSet &dataSet);
    void ClientDataSet3BeforeOpen(ClientDataSet &dataSet);

    // ---- wrappers of server operations (amounts travel as decimal text) ---------------
    // Those that write, and the checks before them, take their arguments as
    // one struct of named fields (client/shell/dm1args.h).
    void NewItem(const NewItemArgs &a);
    bool ItemNameExist(const ItemNameExistArgs &a);
    int NextCId();
    bool CustomerNameExist(const QString &Name1);
    bool CollExist(const QString &Name1);
    int NewCustomer(const NewCustomerArgs &a);
    void NewBank(const NewBankArgs &a);
    bool BankExist(const BankExistArgs &a);
    // The party's permanent save: its row and its ledger account's name.
    void SaveCustomer(const SaveCustomerArgs &a);
    // Deletes a bank account without voucher rows or issued cheques; the
    // server refuses any other with its reason, and one that no longer reads
    // as AsRead (joinAsRead, platform/core/asread.h) says.
    void DeleteBank(int BankNo, const QString &AsRead);
    bool CheckInExist(const CheckInExistArgs &a);
    int AddCheckIn(const AddCheckInArgs &a);
    void AddDependentCheckIn(const CheckInArgs &a);
    void AddInitCheckIn(const CheckInArgs &a);
    bool CheckOutExist(int BankNo, const QString &CheckNum);
    int AddCheckOut(const AddCheckOutArgs &a);
    void AddDependentCheckOut(const AddDependentCheckOutArgs &a);
    void AddInitCheckOut(const AddInitCheckOutArgs &a);
    void SelCheck(const SelCheckArgs &a);
    void RejectCheck(int CheckID);
    void CreateNewHavalehin(const HavalehInArgs &a);
    void CreateNewHavalehOut(const HavalehOutArgs &a);
    qint64 GetBankMojudi(int BankNo);
    qint64 GetMandeh(int MoienNum, int Tafzili);
    // The document the voucher belongs to (platform/core/voucherorigin.h),
    // 0 for a manual voucher.
    int VoucherOrigin(int SanadNum);
    // The voucher's rows become the operator's scratch rows, for the
    // voucher editor to correct (one transaction on the server).
    void AccTrashLoadSanad(int SanadNum);
    qint64 CustomerCharge(int CID);
    bool MoienIsBank(int MoienNo);
    void PassCheckIn(const PassCheckInArgs &a);
    void PassCheckOut(int CheckID, const QString &Desr);
    int PayPool(const PayPoolArgs &a);
    int NewPrePay(const NewPrePayArgs &a);
    void GetItemName(int ItemID, QString &Name);
    // The business name printed at the head of documents; empty (and the
    // failure logged) when the call fails.
    void GetName(QString &Name);
    // The two header lines of printed documents; on a failed call they stay
    // as passed in and the failure is logged.
    void Get12Row(QString &FirstRow, QString &SecondRow);

    // ---- lookups of one value through the statement catalogue (dm1_helpers.cpp) ----
    // Each runs one statement on a scratch dataset and closes it again; a
    // failure raises with the server's message.
    // The largest voucher number of the period plus one (1 when none).
    int GetNextSanadNum();
    // The title of the open fiscal period.
    void GetBankInfo(QString &Info);
    // The file of the next fiscal period; empty when none was made.
    void GetNextAcc(QString &Name);
    // The first and last day of the open fiscal period.
    void getdateRange(int &StartDate, int &EndDate);
    void GetTafziliName(int MoienNo, int TafziliNo, QString &Name);
    // Whether the period's opening checklist is finished (Init.Completed).
    bool InitComplete();

    // ---- cheque printing (print/dm1_printcheck.cpp) -----------------------------------
    // Prints issued cheque CheckID on its bank account's form after shared
    // question 30; true when the bank account has a layout (Length and Width
    // both set), whether or not the operator then prints.
    bool PrintCheck(int CheckID);
    // Prints the first issued cheque booked by voucher SanadNum, if any.
    void PrintCheckBySanad(int SanadNum);
    // Prints a cheque being issued, from the values given, on the layout of
    // bank account BankNo.
    void PrintCheckByDetail(int BankNo, int Date, qint64 Amount, const QString &Payee,
                            const QString &CheckNum);
    // ---- the data module's small questions (dm1_helpers.cpp) ------------------------
    // Names and numbers of accounts, parties and items; empty or 0 when none.
    void GetMoienName(int MoienNum, QString &Name);
    void GetCollName(int CollNum, QString &Name);
    // The name of the group that holds the ledger account.
    void GetMoienCollName(int MoienNum, QString &Name);
    int GetMoienNo(int CollNum, const QString &MoienCode);
    int GetCollNo(const QString &CollCode);
    int GetTafziliNo(int MoienNo, const QString &TafziliCode);
    int GetCollOfMoien(int MoienNum);
    // 1 for goods, 0 for services.
    int ItemKind(int ItemID);
    // The name of the party whose code was typed (quotes included as typed).
    void GetCustomerName(const QString &Code, QString &Name);
    void GetCustomerTelAddr(int CID, QString &Address, QString &TelNo);
    // The salutation of the party's gender; Title stays as passed for an
    // unknown code.
    void GetCustGender(int CID, QString &Title);
    // The sales invoice's RMoien; a failure is logged and gives 0.
    int GetRMoien(int FactNum);
    // The cheque of a voucher in "CheckIn" or "CheckOut" (any other table
    // name throws), and that cheque's clearing voucher.
    int GetCheckId(int SanadNum, const QString &TableName);
    int GetPSanadNum(int SanadNum, const QString &TableName);
    void getStartDateEndDate(int &StartDate, int &EndDate);

    bool CustomerCodeExist(const QString &Code);
    bool MoienIsCustomer(int MoienNum);
    bool MoienNameExist(int CollNum, const QString &Name);
    bool SelRejExist(int FactNum);
    bool BuyRejExist(int FactNum);
    // The voucher holds a cheque, issued or received, no longer in state 0.
    bool SanadHasUnavailibleCheck(int SanadNum);

    // Administrator only (the server refuses others).
    void SetNextAcc(const QString &Name);
    void SetStartDateEndDate(int StartDate, int EndDate);
    // A scratch row of the voucher editor; the server stamps the operator.
    // Nothing is written when Cost is 0.
    void AccDetailCatchAddRecord(const CatchRowArgs &a);

    // Checks on open datasets: SelDetail holds the item (the cursor moves
    // there); Formule has a formula for the item / uses it as a component
    // (the filter stays on).
    bool SelItemExist(int ItemID);
    bool IsProducable1(int ItemID);
    bool UseInProduce1(int ItemID);

    // An invoice's header for correction, copy and print: false (empty
    // texts, date 0, next row 1) when there is no such invoice.
    bool GetSelFactCNameAndDate(int FactNum, QString &CName, QString &Descr, int &Date1, int &NextRow);
    bool GetBuyFactCNameAndDate(int FactNum, QString &CName, QString &BFactNum, int &Date1, int &NextRow);
    // The cheque a voucher booked or cleared as text of several lines;
    // empty when none.
    void GetCheckInInfoByPassSanad(int SanadNum, QString &Text);
    void GetCheckOutInfoByPassSanad(int SanadNum, QString &Text);
    // The visible item of a typed or scanned code: its exact barcode first,
    // else (all digits, fitting an item number) the item of that number,
    // with barcode rows or without. ItemID 0 when none. False when the lookup
    // failed (the caller raises). Name1 and Model1 are set empty.
    bool GetCodeOrBarCodeInfo(const QString &Code, QString &Name1, QString &Model1, int &ItemID);
    // "اماني" when the party's row in the voucher is on its deposit
    // account (detail 1); Text stays as passed otherwise.
    void SayAmaniOrNo(int SanadNum, int CID, QString &Text);
    // Days of leave of a person within a month (Month is yyyymm00).
    int GetFreeOf(int PID, int Month);
    // The detail-account picker over the visible detail accounts of a
    // ledger account; 0 without a picker when there is none, or when the
    // picker is not closed with OK.
    int SelectTafzili(int MoienNo);
    // The ledger-account picker limited to groups of kind Kind1 or Kind2;
    // Default unless closed with OK on an account.
    int SelectMoien(int Default, int Kind1, int Kind2);
    // Code entry in a lookup frame: when the frame holding Panel listed no
    // name for its text, the text is read as a code (a ledger's under group
    // CollNum): the account is chosen as if picked from the list (its name
    // shown, the frame's key and the list's row on it). An unknown code the
    // user typed is said so (client message 69) and stays as typed; a text
    // the program wrote that names nothing is emptied.
    void SetMoienCode(QWidget *Panel, int CollNum);
    void SetCollCode(QWidget *Panel);

    // ---- stock valuation and profit (dm1_valuation.cpp) -------------------------------
    // While one of the long walks runs a modal box counts the items, so the
    // window takes no other command.
    double GetItemMojudiInsanad(int ItemID, int SanadNum);
    double GetItemMojudiIn(int ItemID, int Date);
    qint64 GetMidBuy(int ItemID);
    qint64 GetItemPriceIn(int ItemID, int SanadNum, double Price);
    qint64 GetItemPriceMojudiIn(int ItemID, int Date, double Quantity);
    qint64 GetStoragePriceMojudiIn(int Date);
    void GetFactorsood(int FactNum, qint64 &Cost, qint64 &Sale);
    void Getcustomersood(int CID, int FromDate, int ToDate, qint64 &Cost, qint64 &Sale);
    double GetSood(int FromDate, int ToDate, double &GrossProfit);
    // The net and the gross profit of each month (yyyymm, ascending) as
    // GetSood gives them, all months in one pass
    // (StockValuation::GetSoodMonths): month -> {net, gross}.
    QHash<int, std::pair<double, double>> GetSoodMonths(const QList<int> &Months);
    // Every item's stock and value at Date in one pass (StockValuation::StockValues).
    QHash<int, ItemStockValue> StockValues(int Date);
    // Cost and sales of the sales invoices numbered First to Last that exist.
    void GetFactorsoodRange(int First, int Last, qint64 &Cost, qint64 &Sale);

    // ---- display fields (dm1_display.cpp) ----------------------------------------------
    // The month of a yyyymmdd date: its Persian name followed at once by the
    // year; empty for a month outside 1..12.
    QString GetMonth(int Date);
    // Declares the calculated fields of the datasets and their handlers.
    void installDisplayFields();

    // ---- the warehouse notes (client/shell/storedreports.cpp) ----------------
    // The stored report "حواله انبار" (a sale) or "رسيد انبار" (a purchase) for
    // the voucher of invoice FactNum, run at once with its date and number;
    // nothing when no report has that title. Errors raise to the caller.
    void PrintSelHavaleh(int FactNum);
    void PrintBuyResid(int FactNum);

private:
    ClientDataSet *make(const char *name, const char *provider, const char *dataSource);

    QList<ClientDataSet *> m_dataSets;
    QHash<QString, ClientDataSet *> m_dataSources;
};

// The one data module of the client.
extern TDM1 *DM1;

} // namespace korvalis

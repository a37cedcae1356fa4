#pragma once

#include "server/posting/cheques/payrollcheques.h"
#include "server/posting/trade/invoicebuffer.h"

#include <QString>
#include <QtGlobal>

namespace korvalis {

class PeriodDb;
class Posting;

// Received cheques (CheckIn) and issued cheques (CheckOut) registered on
// their own, and every movement of a stored cheque with its voucher.
//
// Every movement reads the cheque inside the posting's transaction and goes
// on only from the states it starts from; otherwise it throws with the reason
// before any voucher number is drawn, and nothing changes. Because the
// transaction holds the database's write lock from its start, two sessions
// moving the same cheque run one after the other and the second finds the
// state the first left. Cancelling a clearing or a deposit is left to the
// operator who wrote that voucher.
//
// None of these touch the connection's pending cheques of a document being
// prepared (OpenInvoiceBuffer): a registration writes its own cheque only.

// Ledger accounts of the cheques.
inline constexpr int kChequesInHand = 1401;       // received cheques in hand
inline constexpr int kChequesInCollection = 1402; // deposited with a bank for collection
inline constexpr int kOpeningCheques = 1701;      // cheques of the opening balance
inline constexpr int kChequesPayable = 1801;      // issued cheques outstanding

// States of a cheque.
namespace ChequeState {
inline constexpr int InCollection = -1; // received: deposited for collection
inline constexpr int InHand = 0;        // received: in hand; issued: outstanding
inline constexpr int Cleared = 1;
inline constexpr int Endorsed = 2; // received: sold on to another party
inline constexpr int Returned = 3;
inline constexpr int Bounced = 4;
} // namespace ChequeState

// The name the cheque register shows for a state; empty for any other value.
QString chequeStateName(int state);

// Queries.
// Received cheques with exactly that bank, branch and number, whatever their state.
int CheckInExist(PeriodDb &db, const QString &bankName, const QString &shobehName, const QString &checkNum);
// Issued cheques with that bank account and number.
int CheckOutExist(PeriodDb &db, int bankNo, const QString &checkNum);
// The registration voucher of a received cheque; 0 when there is none.
int SelectCC(PeriodDb &db, int checkId);
// The next row number of the cheque control log (1 on an empty log).
int GetRowCCtrl(PeriodDb &db);
// True when a received or issued cheque in state 0 falls due on `date`.
bool PCheckExist(PeriodDb &db, int date);
// The sum of the issued cheques of a bank account still outstanding and due
// on or before `date`.
qint64 GetCheckSumTo(PeriodDb &db, int bankNo, int date);
// " . " + bank name + " " + account number for every bank account (in order)
// whose balance, rounded, is below its outstanding cheques due within `days`
// days of `workingDate`; empty when no account is short.
QString BankWarning(PeriodDb &db, int workingDate, int days);

// Whether voucher SanadNum is a cheque's own: exactly its two rows, no
// sales or purchase invoice and no second cheque on it, and for an issued
// cheque (Issued 1) no fixed asset, write-off, loan instalment or transfer
// either. One value, 1 or 0, from parameters :SanadNum and :Issued in that
// order. The cheque windows read the same statement ("ChequeOwnVoucher")
// to offer deletion and corrections of amount and party, so the window and
// the server cannot disagree.
extern const char *const kChequeOwnVoucherSql;
bool chequeOwnsVoucher(PeriodDb &db, int sanadNum, bool issued);

// A cheque as a correction window read it: every column of its row, each
// as SQL quotes it, in the table's order, separated by commas; one value,
// from parameter :CheckID (no row: none). The correction windows read it
// beside the cheque ("CheckInForCorrection", "CheckOutForCorrection",
// column AsRead) and send it back with the save; the save is refused when
// the row reads otherwise inside its transaction: another operator corrected
// the cheque, moved it on or deleted it, and its document, in between.
//     A reads cheque 12: 12,4,'ملت','مركزي','12-3','77',1000,...
//     B corrects its amount to 900
//     A saves: refused ("اين چك پس از باز شدن ... تغيير كرده است"), nothing written
extern const char *const kCheckInAsReadSql;
extern const char *const kCheckOutAsReadSql;
// The same for every row of a list that reads the cheques under alias
// `alias`: a subquery on the list row's CheckID, for its column AsRead (the
// cheque register "CheckPassDSP1", whose deletion carries it back).
QString chequeAsReadOfRowSql(bool issued, const QString &alias);

// The issued cheque of a voucher, as an outgoing transfer shows it.
struct IssuedChequeInfo
{
    bool found = false;
    int PassDate = 0;
    QString CheckNum;
    int BankNo = 0;
};
// The first issued cheque of voucher sanadNum. `table` must name the issued
// cheques ("CheckOut"); anything else is refused.
IssuedChequeInfo TelCheckInfo(PeriodDb &db, int sanadNum, const QString &table);

class ChequeWriter
{
public:
    explicit ChequeWriter(Posting &posting);

    // --- received cheques ---

    // Registers a received cheque in state 0 with its voucher: the party's
    // ledger account (detail tafziliNo) credited, 1401 debited; `opening`
    // credits 1701 (detail 0) instead. Answers the voucher's number. The
    // amount must be above 0.
    int AddCheckIn(const ReceivedCheque &cheque, int tafziliNo, bool opening);
    // 0 -> -1: deposits the cheque with the bank of ledger account bhesabNo.
    void bhesabcheck(int checkId, int bhesabNo);
    // -1 -> 0: undoes the deposit voucher. Only its operator.
    void unbhesabcheck(int checkId);
    // 0 or -1 -> 1: the money reaches ledger account bankMoien; 1401 is
    // credited from hand, 1402 from collection (the cheque then keeps the
    // collecting bank in BHesabNo).
    void PassCheckIn(int checkId, int bankMoien, const QString &desr);
    // 1 -> 0, or -1 when it was cleared from collection (the deposit voucher
    // and bank come back with it). Only the operator of the clearing.
    void UnpassCheckIn(int checkId);
    // 0 -> 2: endorsed to party cid.
    void SelCheck(int cid, int checkId);
    // 2 -> 0: the endorsed cheque comes back from its endorsee.
    void RejectCheck(int checkId);
    // Corrects a received cheque's details; with `rebuild` its registration
    // voucher sanadNum (which must be the cheque's own) is written again.
    // asRead is the cheque as the window read it (kCheckInAsReadSql): a
    // cheque that reads otherwise now is refused in Persian, and a cheque
    // that is gone with server message 11, writing nothing.
    void UpdateCheckInInfo(int checkId, const ReceivedCheque &cheque, bool rebuild, int sanadNum,
                           const QString &asRead);

    // --- issued cheques ---

    // Registers an issued cheque in state 0 with its voucher: the payee's
    // ledger account (party cid, detail tafziliNo) debited, 1801 credited;
    // `opening` debits 1701 instead. The cheque keeps detail tafziliNo.
    // Answers the voucher's number.
    int AddCheckOut(const IssuedCheque &cheque, int cid, int tafziliNo, bool opening);
    // 0 -> 1: the bank paid the cheque.
    void PassCheckOut(int checkId, const QString &desr);
    // 1 -> 0: undoes the clearing voucher. Only its operator.
    void UnpassCheckOut(int checkId);
    // 0 -> 4: the cheque came back unpaid; the payee is credited again.
    void DirectRejectCheckOut(int checkId);
    // Corrects an issued cheque; with `rebuild` its voucher sanadNum (which
    // must be the cheque's own) is written again, an opening cheque's on 1701
    // with detail 0. asRead as for UpdateCheckInInfo (kCheckOutAsReadSql).
    void ModifyCheckOut(int checkId, const IssuedCheque &cheque, bool rebuild, int sanadNum,
                        const QString &asRead);

    // --- both ---

    // Deletes a cheque in state 0 of table "CheckIn" or "CheckOut" together
    // with the rows of its own voucher sanadNum (to the trash as replaced).
    // asRead is the cheque as the register listed it (column AsRead of
    // "CheckPassDSP1"): a cheque corrected since is refused in Persian, one
    // that is gone with server message 11, writing nothing.
    void Deletecheck(int checkId, const QString &table, int sanadNum, const QString &asRead);
    // Appends a row to the cheque control log.
    void InsertToCheckCtrl(int checkId, int sanadNum, const QString &descr, bool checkIO, int date);

private:
    Posting &m_posting;
};

} // namespace korvalis

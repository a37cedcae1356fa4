#pragma once

#include <QString>
#include <QtGlobal>

namespace korvalis {

class Posting;

// A bank transfer as the transfer window enters it (table Havaleh).
struct Transfer
{
    int CID = 0;     // the party
    qint64 Cost = 0; // the amount
    int Date1 = 0;   // the transfer's own date (the voucher carries the working date)
    QString Descr;
    QString BankName;
    QString ShobehName;
    int MoienNo = 0;    // the business's side: a cash box or a bank's ledger account
    int TafziliNo = 0;  // its detail account
    QString CheckNum;   // outgoing from a bank account: the issued cheque
    int CheckDate = 0;  // its due date
    int CTafziliNO = 0; // the party's detail account
};

// A payment between any two accounts, optionally by issued cheque and with a
// discount (Takhfif: above 0 granted to the paying side, below 0 received).
struct PoolPayment
{
    int SenderMoien = 0;
    int SenderTafzili = 0;
    int RecieverMoien = 0;
    int RecieverTafzili = 0;
    qint64 Cost = 0;
    qint64 Takhfif = 0;
    QString CheckNum;
    int CheckDate = 0;
    QString Descr;
    bool CheckEnable = false;
    int SanadNum = 0; // 0 or below: a new voucher; otherwise the voucher re-posted
};

// Transfers (Havaleh) and pooled payments, inside one Posting under the
// voucher lock:
//
//     Posting p(s, c.operation());
//     const int hno = TransferWriter(p).CreateNewHavalehIn(t);
//     p.commit();
//
// Every transfer row is described "بابت حواله به شرح *" + Descr + "*"; the
// party's side is its ledger account (Customers.MoienNo) with detail
// CTafziliNO. A payment from a bank's ledger account (a Bank row names it) is
// made by an issued cheque on that bank: the voucher credits 1801 instead of
// the bank, and the cheque (state 0) is written under the voucher.
//
// Changing or deleting a transfer or a payment removes the open issued
// cheques of its voucher; when one of them has been cleared, returned or
// bounced the whole posting is refused (PaymentCheques::PassedMessage) and
// nothing changes. Each method throws std::runtime_error with the reason; the
// posting then rolls back.
class TransferWriter
{
public:
    explicit TransferWriter(Posting &posting);

    // The description of a transfer's rows: "بابت حواله به شرح *" + descr + "*".
    static QString transferText(const QString &descr);

    // Money in from party t.CID: a new voucher with row 1 MoienNo/TafziliNo +Cost
    // and row 2 party/CTafziliNO -Cost, and the transfer (Kind true) under the
    // next HNO. Answers the HNO.
    int CreateNewHavalehIn(const Transfer &t);

    // Money out to party t.CID: row 1 MoienNo/TafziliNo -Cost, or, from a bank's
    // ledger account, 1801/0 -Cost and an issued cheque CheckNum due CheckDate
    // to the party; row 2 party/CTafziliNO +Cost; the transfer (Kind false).
    // Answers the HNO.
    int CreateNewHavalehOut(const Transfer &t);

    // Rewrites transfer hno under a new voucher: the rows of its current
    // voucher sanadNum1 (which must be the transfer's own) go to the trash as
    // replaced and are deleted, so is its open issued cheque, and the rows are
    // written again in the new voucher as an incoming (incoming true) or an
    // outgoing transfer. Answers the new voucher's number. Refused when the
    // old voucher's cheque has left state 0.
    int UpdateHavaleh(int hno, const Transfer &t, bool incoming, int sanadNum1);

    // Deletes transfer hno with its open issued cheque and its voucher's rows
    // (to the trash as replaced; the header stays). Answers the voucher's
    // number. Refused when its cheque has left state 0, and, as a correction
    // is, when sanadNum (the voucher the list showed) is no longer its own.
    int DelHavale(int hno, int sanadNum);

    // Pays Cost from the sender to the receiver: row 1 sender -Cost (1801 and
    // an issued cheque when CheckEnable and the sender is a bank's ledger
    // account), row 2 receiver +Cost, and for a discount K rows 3 and 4
    // (K > 0: 5402 +K, sender -K; K < 0: 5302 +K, receiver -K). A SanadNum
    // above 0 names an existing voucher whose rows (and open issued cheques)
    // are replaced. Answers the voucher's number.
    // Example: Cost 1000, Takhfif 50 from 1001 to 1101 -> rows 1001 -1000,
    // 1101 +1000, 5402 +50, 1001 -50.
    int PayPool(const PoolPayment &pay);

    // PayPool without cheque and without discount. Answers the voucher's
    // number (the operation does not pass it on).
    int PayPool2(const PoolPayment &pay);

private:
    // The rows of a transfer in voucher sanad; the issued cheque of an
    // outgoing one from a bank.
    void writeTransferRows(int sanad, const Transfer &t, bool incoming);
    int partyMoien(int cid);
    // The voucher a payment writes into: a new one, or sanadNum emptied.
    int paymentVoucher(int sanadNum);
    // Removes the voucher's open issued cheques (refused when one has moved
    // on), sends its rows to the trash as replaced and deletes them.
    void clearVoucher(int sanadNum);

    Posting &m_posting;
};

} // namespace korvalis

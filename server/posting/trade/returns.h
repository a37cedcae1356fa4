#pragma once

#include <QString>
#include <QtGlobal>

namespace korvalis {

class Posting;
class TKorvalis;

// Returns of goods: to the supplier of a purchase invoice (BuyRej, one per
// purchase invoice, keyed by its number) and from the customer of a sales
// invoice (SelRej with its rows SelRejDet, one per sales invoice, keyed by
// the sales invoice's number too). The returned quantity of each invoice row
// is its RejNum in BuyDet / SelDet; a new return of the same invoice replaces
// the quantities, the voucher's rows and the stock movements of the earlier
// one, under the same voucher.
//
// A return is prepared in the connection's buffers (ReturnBuffers: the
// invoice's rows, the cheques) and posted by one operation (ReturnWriter).

// Preparing a return: only the connection's buffers change. Each method does
// nothing when its buffer is closed; a row or cheque that the buffer does not
// show changes nothing.
class ReturnBuffers
{
public:
    explicit ReturnBuffers(TKorvalis &session);

    // Shows the rows of purchase invoice factNum in BuyDetail, the issued
    // cheques of its voucher sanadNum in the issued-cheque buffer, and in
    // the received-cheque buffer the cheques waiting for the return and those
    // of an earlier return of the invoice. Anything pending is dropped.
    void SetBuyRejTables(int factNum, int sanadNum);
    // The mirror for sales invoice factNum: SelDetail, the received cheques of
    // its voucher, the issued cheques waiting and those of an earlier return.
    void SetSelRejTables(int factNum, int sanadNum);

    // Marks rejNum of row rowNum of the invoice as returned. Throws when
    // rejNum is below 0 or above the row's quantity.
    void RejectBuyDet(int factNum, int rowNum, double rejNum);
    void RejectSelDet(int factNum, int rowNum, double rejNum);

    // Marks an issued (received) cheque of the invoice as given back: State
    // 3. Throws when the cheque has left state 0 (a cheque marked already
    // stays marked).
    void RejectCheckOut(int checkId);
    void RejectCheckIn(int checkId);

    // The value of the goods marked: UnitPrice x RejNum of each row rounded
    // (halves to even), summed; less the cheques marked as given back.
    // Example: 2 of 300 and 0.5 of 25 returned, a cheque of 100 given back:
    // 600 + 12 - 100 = 512.
    qint64 GetBuyRejectSum();
    qint64 GetSelRejectSum();

private:
    TKorvalis &m_session;
};

// A purchase return as NewBuyRejFactor passes it.
struct BuyReturn
{
    int CID = 0;     // the supplier
    int FactNum = 0; // the purchase invoice
    int Date1 = 0;
    qint64 TotalPrice = 0;
    qint64 NaghdPrice = 0; // cash refunded by the supplier
    qint64 CheckPrice = 0;
    qint64 Nesie = 0;
    qint64 Kasri = 0; // deduction, debited to purchase discounts
    qint64 OtherPrices = 0;
    QString FactNum1; // the invoice number as the descriptions show it
};

// A sales return as NewSelRejFactor passes it.
struct SelReturn
{
    int CID = 0; // the customer
    QString CName;
    QString BFactNum; // the invoice number as the descriptions show it
    int Date1 = 0;
    qint64 TotalPrice = 0;
    qint64 NaghdPrice = 0; // cash refunded to the customer
    qint64 CheckPrice = 0;
    qint64 Nesieh = 0;
    qint64 Takhfif = 0; // deduction kept from the refund
    qint64 OtherPrices = 0;
};

// Posting a prepared return, inside one Posting under the voucher lock:
//
//     Posting p(s, Posting::Lock::Voucher);
//     ReturnWriter(p).NewBuyRejFactor(r);
//     p.commit();
//
// The buffers are written inside the posting; they forget what they wrote
// and close once it commits, and keep their marks when it rolls back. Each
// method throws std::runtime_error with the reason; the posting then rolls
// back.
class ReturnWriter
{
public:
    explicit ReturnWriter(Posting &posting);

    // Posts the purchase return of invoice r.FactNum, which BuyDetail must
    // show (SetBuyRejTables). Writes or rewrites the BuyRej row under its
    // voucher S (new on the first return, the same one afterwards, its rows
    // rebuilt); writes the waiting received cheques under S; stores the
    // issued cheques marked as given back; undoes the stock movements of S
    // and takes the returned quantities out of stock; stores RejNum; writes
    // the voucher (F: FactNum1; P: the supplier's ledger account; Cin: the
    // received cheques of S in hand; Cout: the issued cheques marked):
    //   1 P -Cin, 2 1401 +Cin, 3 P -Cout, 4 1801 +Cout,
    //   5 P +(OtherPrices + goods - Kasri), 6 5302 +Kasri, 7 1604 -OtherPrices,
    //   8 cash box +NaghdPrice, 9 P -NaghdPrice, 10.. 5201 -goods per item group.
    // Posted twice with the same quantities, stock and rows are as after
    // the first. Answers S.
    int NewBuyRejFactor(const BuyReturn &r);

    // Opens a sales return for editing: the waiting issued cheques are
    // dropped, the operator's working copies in BuyTrash (rows with a
    // positive number; with deleteDetails all the operator's rows) deleted
    // and the session's serial numbers emptied. A factNum below 0 answers the
    // next free return number; otherwise the rows of return factNum are
    // copied into the operator's BuyTrash and factNum is answered.
    int ClearSelRejFactor(int factNum, bool deleteDetails);

    // Posts the sales return of the invoice SelDetail shows (SetSelRejTables):
    // the mirror of NewBuyRejFactor with the signs reversed. Writes or
    // rewrites the SelRej row (keyed by the sales invoice) and its SelRejDet
    // rows (the invoice rows with a quantity returned); writes the waiting
    // issued refund cheques under the voucher S; stores the received cheques
    // marked as given back; undoes the stock movements of S and brings the
    // returned quantities back into stock at each row's cost (SelDet.MidPrice);
    // stores RejNum; writes the voucher (F: BFactNum; Cout: the issued cheques
    // of S outstanding; Cin: the received cheques marked):
    //   1 P +Cout, 2 1801 -Cout, 3 P +Cin, 4 1401 -Cin,
    //   5 P -(OtherPrices + goods - Takhfif), 6 5402 -Takhfif, 7 1605 +OtherPrices,
    //   8 cash box -NaghdPrice, 9 P +NaghdPrice, 10.. 5401 +goods per item group.
    // Answers S.
    int NewSelRejFactor(const SelReturn &r);

private:
    Posting &m_posting;
};

} // namespace korvalis

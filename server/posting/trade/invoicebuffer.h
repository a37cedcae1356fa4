#pragma once

#include "server/posting/cheques/payrollcheques.h"
#include "server/posting/trade/tempinvoices.h"

#include <QString>
#include <QtGlobal>

namespace korvalis {

class PendingBuffer;
class Posting;
class TKorvalis;

// A received cheque as the cheque window enters it.
struct ReceivedCheque
{
    int CID = 0; // the party that gave it
    QString BankName;
    QString CheckNum;
    QString ShobehName;
    QString AccNum;
    qint64 Cost = 0;
    int PDate = 0;
    int PassDate = 0;
    QString Descr;
};

// What a connection holds in memory, and nowhere else, for the document it
// prepares (the session's buffers, server/providers/pendingbuffer.h):
// - the open invoice: SelDetail (over SelDet) and BuyDetail (over BuyDet),
//   each showing one invoice number, with the rows added, changed or deleted
//   here and not yet written;
// - the pending cheques: CheckIn and CheckOut, where a cheque entered for a
//   document not yet saved waits with SanadNum -1 until the document's
//   posting writes it under its voucher (PendingChequeWriter). No stored
//   cheque is ever taken for a pending one.
// Another connection never sees these rows; they go with the connection.
class OpenInvoiceBuffer
{
public:
    explicit OpenInvoiceBuffer(TKorvalis &session);

    // The sales buffer shows invoice factNum (anything pending in it is
    // dropped) and the pending received cheques start empty.
    void SetSelSaveTables(int factNum);
    // The same for the purchase buffer and the pending issued cheques.
    void SetBuyTables(int factNum);

    // Adds a row to the sales buffer. The first row it shows with the same
    // item, storage, unit price and description (exact text) takes the
    // quantity on top of its own; otherwise the row is added (RejNum 0).
    void NewSelDet(const InvoiceRow &row);
    // Adds a row to the purchase buffer; rows are never merged.
    void NewBuyDet(const InvoiceRow &row);
    // Deletes the first row the buffer shows with that row number; nothing
    // when the buffer is closed or has no such row.
    void DelSelRow(int rowNum);
    void DelBuyRow(int rowNum);
    // Closes the sales buffer and the received cheques (the purchase buffer
    // and the issued cheques), dropping what is pending in them.
    void CloseSelFactor();
    void CloseBuyFactor();

    // Empties the pending received (issued) cheques and shows them alone:
    // filter SanadNum -1, on.
    void ResetCheckIn();
    void ResetCheckOut();

    // Adds a received cheque to the buffer, State 0 and SanadNum sanadNum (-1:
    // it waits for the document being prepared); nothing is written. Answers
    // the row's number in the buffer (negative: a row not stored yet).
    qint64 CheckInAddRecord(const ReceivedCheque &cheque, int sanadNum);
    // The same for an issued cheque, under its SanadNum.
    qint64 AddDependentCheckOut(const IssuedCheque &cheque);

    // The sum of the Cost of the received (issued) cheques the buffer shows,
    // with the filter switched on; 0 when the buffer is closed. After
    // ResetCheckIn: the pending cheques, whatever their State.
    qint64 CheckInSum();
    qint64 CheckOutSum();
    // Drops every change held in the received (issued) cheques' buffer when
    // it is open.
    void CancelCheckInUpdates();
    void CancelCheckOutUpdates();
    // Shows the cheques of voucher sanadNum (-1: the pending ones), dropping
    // anything pending.
    void SetCheckInFilter(int sanadNum);
    void SetCheckOutFilter(int sanadNum);

private:
    TKorvalis &m_session;
};

// The pending cheques of a document, written by the document's posting. Used
// by the sales postings (received cheques) and the purchase postings (issued
// cheques) inside their own Posting, after they have drawn their voucher:
//
//     const qint64 cheques = PendingChequeWriter(p).SetCheckInValues(sanad);
//     ... the voucher rows, among them 1401 for `cheques` ...
//     p.commit();
//
// Each pending cheque (SanadNum -1) of the connection is written under the
// voucher, and any other change held in the same buffer (such as a cheque's
// State marked by a return) is written as it stands. Stored cheques are never
// moved to the voucher. When the posting commits, the buffer forgets what was
// written; when it rolls back, the pending cheques stay pending, unchanged,
// for another try or for CancelCheckInUpdates.
class PendingChequeWriter
{
public:
    explicit PendingChequeWriter(Posting &posting);

    // Writes the pending received cheques under voucher sanadNum; answers the
    // sum of the Cost of those with State 0 or below (the ones in hand). 0
    // and nothing written when the buffer is closed. Pending cheques of 500
    // (State 0) and 300 (State 3): both written under the voucher, answer 500.
    qint64 SetCheckInValues(int sanadNum);
    // The same for the pending issued cheques.
    qint64 SetCheckOutValues(int sanadNum);

private:
    qint64 write(PendingBuffer &buffer, int sanadNum);

    Posting &m_posting;
};

} // namespace korvalis

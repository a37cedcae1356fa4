#pragma once

#include <QString>
#include <QtGlobal>

namespace korvalis {

class PeriodDb;
class Posting;
class TKorvalis;

// What a connection opened a saved invoice for; a correction, deletion,
// return or registration is saved only over the invoice as it was opened.
enum class OpenedFor
{
    SaleCorrection,     // the sales window (ClearSeltrashFactor): correction or deletion
    PurchaseCorrection, // the purchase window (ClearBuytrashFactor): correction or deletion
    SaleReturn,
    PurchaseReturn,
    PreInvoiceRegistration, // the registration window (SetSelSaveTables)
};

// The version of a saved invoice each connection opened: when an operator
// opens invoice 12 for a correction, what the invoice looks like (its header,
// its rows with their returned quantities, its return and how many times its
// voucher was replaced) is remembered on the connection; saving the
// correction compares it with the invoice as it is now, inside the posting.
// Deleted, corrected or returned by another operator in between, the
// invoice differs and the save is refused, so that no acknowledged change
// is silently undone:
//
//     A: ClearSeltrashFactor(12, True)      remembers invoice 12
//     B: DeleteFactor(12, 7)                deletes it
//     A: UpdateSelFactor1(12, ...)          refused: "... was deleted after it was opened ..."
//
// A save forgets the opening: the working copy went into the invoice, and
// saving again without opening it anew would empty the invoice.
class InvoiceVersions
{
public:
    InvoiceVersions(TKorvalis &session, PeriodDb &db);

    // Remembers invoice factNum as it is now (forgets it when there is no
    // such invoice).
    void remember(OpenedFor purpose, int factNum);
    // The same once the posting commits.
    static void rememberAfterCommit(Posting &p, OpenedFor purpose, int factNum);
    // Forgets the opening once the posting commits.
    static void forgetAfterCommit(Posting &p, OpenedFor purpose, int factNum);
    // Refuses (std::runtime_error) when the connection did not open invoice
    // factNum for `purpose`, or the invoice has changed or been deleted since.
    void check(OpenedFor purpose, int factNum);
    // The same for a deletion from the sales or purchase window, told with
    // window message 121 and a Persian reason: refused when the connection
    // did not open the invoice, when it has a return (named by its voucher,
    // whenever it was recorded), when it is deleted (since the opening or
    // before it), or when it changed since the opening.
    //
    //     A: ClearSeltrashFactor(1, True)       remembers sale 1, no return yet
    //     B: NewSelRejFactor(...)               returns 2 of its 3 units
    //     A: DeleteFactor(1, 7)                 refused: "... has a return (voucher 9) ..."
    void checkDeletion(OpenedFor purpose, int factNum);

private:
    QString version(bool purchase, int factNum);
    bool deleted(bool purchase, int factNum);

    TKorvalis &m_session;
    PeriodDb &m_db;
};

// Undoing a saved invoice inside the caller's Posting, for its correction
// (posted again afterwards into the same voucher) or its deletion:
//
//     Posting p(s, c.operation());
//     const int sanad = CorrectionWriter(p).DeleteSelFactor(factNum);
//     ... SetCheckInValues(sanad), UpdateSelFactor, OkSelTrash, CreateSelFactorSanad ...
//     p.commit();
//
// Undoing reverses the invoice's stock movements, copies its voucher rows to
// the voucher trash as replaced (kind 1) and deletes them, and deletes the
// cheques of its voucher; the invoice header and the voucher header stay. An
// invoice whose cheque has moved on (State other than 0), or whose instalment
// plan has a collected instalment, is refused with std::runtime_error before
// anything is written back, and the posting rolls back.
class CorrectionWriter
{
public:
    explicit CorrectionWriter(Posting &posting);

    // The voucher number of a sale / a purchase; throws when there is no
    // such invoice.
    int GetSelSanadNum(int factNum);
    int GetBuySanadNum(int factNum);
    // The return flag stored with a purchase; throws when there is none.
    bool GetBuyRej(int factNum);

    // Undoes sale factNum for its correction: each SelDet row comes back into
    // stock under the voucher ("اصلاح ف ف ش12"), the voucher's rows go to the
    // trash and are deleted, its received cheques are deleted and its
    // instalment plan with its instalments. The SelDet rows stay (the
    // re-posting replaces them). Answers the voucher number.
    int DeleteSelFactor(int factNum);

    // Deletes sale factNum of voucher sanadNum: stock back in ("حذف ف ف ش12"),
    // the voucher's rows to the trash and deleted, the SelDet rows deleted,
    // the header's six amounts set to 0, the received cheques deleted and the
    // instalments of its plan set to 0 (the plan stays). A pre-invoice took
    // nothing out of stock and puts nothing back. Throws when sanadNum is not
    // the invoice's voucher, and when an instalment of its plan has been
    // collected (the collection's voucher would stay behind a plan of 0).
    void DeleteFactor(int factNum, int sanadNum);

    // Undoes purchase factNum: each BuyDet row leaves stock again under the
    // voucher ("اصلاح ف خ/م ش12"), the voucher's rows go to the trash and are
    // deleted, its issued cheques and the BuyDet rows are deleted and the
    // header's six amounts set to 0. The invoice's stored return flag decides
    // the kind. Answers the voucher number.
    int DeleteBuyFactor(int factNum);

private:
    // Refuses when an instalment of the plan of voucher sanadNum has been
    // collected; answers the plan (0 for none). `deletion` chooses the
    // reason told.
    int planWithoutCollection(int factNum, int sanadNum, bool deletion);
    void deleteCheques(bool received, int sanadNum, int factNum);
    void reverseSaleStock(int factNum, int sanadNum, const QString &descr);

    Posting &m_posting;
};

} // namespace korvalis

#pragma once

#include <QString>

namespace korvalis {

class PeriodDb;
class Posting;
class TKorvalis;

// The document a voucher belongs to (platform/core/voucherorigin.h): the
// code of the first document table that names the voucher, probed in this
// order: purchase, sale, purchase return, sale return (their SanadNum),
// received and issued cheques (SanadNum), transfers, the clearing of
// received and issued cheques (PSanadNum), the sale of received cheques
// (SelSanadNum), the opening checklist (a step of Init holds the number
// plus one), salary payments and salary prepayments. 0 when none names it.
// Example: a voucher of a purchase that also booked an issued cheque is
// 1000, the first probe that finds it.
int VoucherOrigin(PeriodDb &db, int sanadNum);

// The check before a voucher is deleted, corrected or reversed by hand
// (DeleteSanad, SaveUpdateSanad, SanadReverse). Throws std::runtime_error
// with the text of shared message 34 when the voucher has rows and the
// session's operator is not of the administrators' level, and with shared
// message 16 naming the document when it has an origin. A voucher without
// rows and without origin passes for every operator (deleting it changes
// nothing).
void checkManualVoucherChange(TKorvalis &session, int sanadNum);

// Replaces the session operator's scratch rows (AccTrash) by the rows of a
// saved voucher, with their own row numbers, amounts and descriptions and
// the voucher's number, inside the posting's transaction: the voucher
// editor then corrects them. The voucher as loaded is remembered on the
// connection once the posting commits (checkLoadedVoucher). Nothing else of the voucher changes; a number
// without rows leaves the operator without scratch rows. The rows the
// operator had are kept aside, under the operator's id negated (no operator
// has a negative id), replacing what an earlier load kept, so that
// RestoreKeptTrash gives them back when the correction ends.
// Operator 2 with rows 1 and 9 loads voucher 7 (rows 1 and 2): operator 2
// has rows 1 and 2 of voucher 7, and "-2" rows 1 and 9.
void LoadSanadIntoTrash(Posting &posting, int sanadNum);

// The voucher a correction is saved over must be as the connection loaded
// it: LoadSanadIntoTrash remembers the voucher's header, its rows and how
// many times its rows were replaced or deleted (the kept rows in
// AccDetailTrash); checkLoadedVoucher, inside the saving posting, compares
// them with the voucher as it is now and refuses with window message 121
// and a Persian reason (open the voucher again) when the connection never
// loaded it, or another operator corrected or deleted it in between:
//
//     A: AccTrashLoadSanad(125)      remembers voucher 125
//     B: DeleteSanad(125)            deletes its rows
//     A: SaveUpdateSanad(125)        refused: "... حذف شده است ..."
//
// forgetLoadedVoucherAfterCommit drops what was remembered once the saving
// posting commits: saved again, the correction would need a new load.
void checkLoadedVoucher(Posting &posting, int sanadNum);
void forgetLoadedVoucherAfterCommit(Posting &posting, int sanadNum);

// The voucher viewer's deletion and reversal (DeleteSanad, SanadReverse), and
// the payment windows' correction of a transfer voucher (PayPool, PayPool2
// with a voucher number), act only on the voucher as the window showed it:
// each read of the viewer's rows of a voucher (the provider
// AccountDetailQueryDSP1), or of a payment voucher's debit row (the
// statement PayVoucherDebitRow), remembers on the connection the voucher as
// it is just before its rows are read, replacing an earlier showing. checkShownVoucher, inside the deleting
// or reversing posting, refuses with window message 121 and a Persian reason (open it again) when the voucher
// has rows and the connection never showed it, or another operator corrected, deleted or reversed it since;
// once the posting commits the showing is forgotten (the viewer reads the rows again). A voucher without rows
// that was never shown passes: there is nothing to delete or reverse.
//
//     A: fetch AccountDetailQueryDSP1(SanadNum 125)   remembers voucher 125
//     B: SaveUpdateSanad(125)                         corrects it
//     A: DeleteSanad(125)                             refused: "... تغيير كرده است ..."
void rememberShownVoucher(TKorvalis &session, int sanadNum);
// `action` names what is refused, for the log ("a deletion or reversal").
void checkShownVoucher(Posting &posting, int sanadNum, const QString &action);

// Ends a correction, once after each LoadSanadIntoTrash: the session
// operator's scratch rows (the voucher's, corrected or not) are replaced by
// those the load kept aside, inside the posting's transaction. An operator
// who had no rows before the load has none afterwards.
void RestoreKeptTrash(Posting &posting);

} // namespace korvalis

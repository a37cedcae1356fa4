#pragma once

#include <QChar>
#include <QString>
#include <QStringList>

namespace korvalis {

// A record as a window read it, carried with the window's save.
//
// A window that reads a record when it opens and saves over it later sends
// with the save the fields it read, joined here; the server reads the same
// fields inside the save's transaction, joins them the same way and refuses
// the save when the two differ: another operator changed the record in
// between, and the save would silently undo that change. A text is given as
// it stands (none as ""), a whole number as its decimal text.
inline QString joinAsRead(const QStringList &values)
{
    return values.join(QChar(0x1f));
}

// The bank account's fields its window shows and saves (UpdateBank), in the
// order they are joined: the texts, then the whole numbers.
inline constexpr const char *kBankAsReadTexts[] = {"BankName", "ShobehName", "ShobehNo", "AccNum",
                                                   "BankAddress"};
inline constexpr const char *kBankAsReadNumbers[] = {
    "Moien",     "Length",      "Width",     "Date1Top",    "Date1Right", "Date2Top",   "Date2Right",
    "Price1Top", "Price1Right", "Price2Top", "Price2Right", "CName1Top",  "CName1Right"};

// The records of the writes no window of this client calls yet, as a
// caller reads them from their providers and carries them back: each field
// in this order as its text (a NULL as "", a number as its shortest
// decimal text, a truth value as 0 or 1, as the period holds them), the
// rows of a list one after another.
//
// A fixed asset (ConstProperty by PropNO): its correction (AddProperty with
// Update_Mode) and its removal (DelProperty).
inline constexpr const char *kAssetAsRead[] = {"PropName", "MoienNO",  "SanadNum", "Date1",
                                               "year1",    "PropCost", "Descr"};
// A loan's instalments (LoanGhest by LoanID, in AghsatID order): the loan's
// replacement (AddNewLoan with LoanId1) and removal (DeleteLoan); one
// instalment (by LoanID and AghsatID) for its payment (UpdateLoanGhest).
inline constexpr const char *kLoanInstalmentAsRead[] = {"AghsatID", "Payed", "SanadNum", "PayDate",
                                                        "Completed"};
// A guarantee (Zemanat by ZemanatNo): its rewrite and deletion (AddNewZemanat
// with DUI 2 or 1).
inline constexpr const char *kGuaranteeAsRead[] = {"ZemanatName", "Kind",  "CtrlIO",      "CheckNum",
                                                   "Cost",        "Date1", "ReturnDate1", "ReturnDate2",
                                                   "Descr",       "CID",   "Cname"};
// A month's pay of an employee (PersPay by PID and DatePay, in SanadNum
// order): its deletion (DeletePersPay).
inline constexpr const char *kPayAsRead[] = {"SanadNum", "Base", "Att", "PrePay", "Descr"};
// A line of a product's formula (Formule by ItemID and SItemID): its change
// and deletion (UpdateFormule, DeleteFormule).
inline constexpr const char *kFormulaAsRead[] = {"Num"};

} // namespace korvalis

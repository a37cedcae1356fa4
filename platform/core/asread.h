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

} // namespace korvalis

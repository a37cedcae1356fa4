#pragma once

// Widget-free rules of the quick sale window (TSelForm2): its settings
// table kept under "Korvalis\Info", the command code that saves a sale
// from the scanner, and the order of the checks that register a row.

#include "common/core/numbers.h"

#include <QList>
#include <QString>

namespace korvalis {

class Registry;

// The operator's quick sale lives under this temporary invoice number,
// apart from the sales window's -1, -2, ...
constexpr int kQuickSaleFactNum = -100;

// Scanned (or typed) and followed by Enter, this code saves the sale.
inline const QString kQuickSaleCommandCode = QStringLiteral("6706806754");

// One item of the settings pop-up: a Boolean value under "Korvalis\Info".
struct QuickSaleSetting
{
    const char *item;        // menu item or check box: "PN1", "checkBox3", ...
    const char16_t *caption; // as the pop-up shows it
    const char16_t *value;   // the value read
    const char16_t *written; // the value written (the same but for "ASKOK")
    bool checkedWhenUnread;  // checked when the value cannot be read
    bool menuItem;           // a menu item: read at every activation, written on its click
};
const QList<QuickSaleSetting> &quickSaleSettings();
const QuickSaleSetting *quickSaleSetting(const char *item);

QString quickSaleSettingsKey(); // "Korvalis\Info"

// The stored state of `s`; `current` when the value is missing or cannot
// be read, or the item's default (checkedWhenUnread) when `useDefault`.
// A value that is stored but cannot be read is logged; a missing one is not.
bool readQuickSaleSetting(const Registry &r, const QuickSaleSetting &s, bool current,
                          bool useDefault = false);
// Writes the state; false (logged) on a write error.
bool writeQuickSaleSetting(Registry &r, const QuickSaleSetting &s, bool on);

// The price raised or lowered by a percentage, the change divided
// truncating: 1,005 + 10 % is 1,105, - 10 % is 905; 1,005 + 2.5 % is 1,030.
qint64 percentPrice(qint64 price, Percent percent, bool raise);

// What Enter does in the code field.
enum class CodeEnter
{
    MoveOn,      // the focus moves on (nothing typed, or a field is editable)
    Save,        // the command code: the field is emptied and the sale confirmed
    RegisterRow, // the code is resolved on leaving and registered at once
};
CodeEnter codeEnterAction(const QString &code, bool quantityEditable, bool priceEditable);

// The line as the window reads it when a row is registered.
struct QuickSaleLine
{
    int ItemID = 0;          // 0 or less: no item resolved
    double Quantity = 0;     // Edit4
    qint64 UnitPrice = 0;    // Edit5
    bool CheckStock = false; // the option SelFrom2ItemNumCheck
    bool KeepsStock = true;  // the item's Kind is not 0 (services are never short)
    double Stock = 0;        // the item's stock in the active storage
};

enum class RowStop
{
    None,
    NoItem,     // client message 84
    NoQuantity, // client message 3
    ShortStock, // client message 12 naming the item
    NoPrice,    // client message 3
};
// The first check that stops registering the line, in the window's order.
RowStop firstFailingRowCheck(const QuickSaleLine &l);

} // namespace korvalis

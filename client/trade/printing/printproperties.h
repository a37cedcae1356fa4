#pragma once

// The print properties of the operator ("Korvalis\PrintProperty" in the
// registry): printer, paper kind, paper width, top margin and copies, and the
// credit line of the custom-width invoice. Widget-free: the dialog
// TPrintPropertyForm1 and the invoice printing read them through here.

#include <QString>

namespace korvalis {

struct PrintProperties
{
    enum Kind
    {
        A4Roll = 0,
        A5 = 1,
        Custom = 2
    };
    int Index = -1; // printer position; -1 the default printer
    int PaperKind = Custom;
    int PaperSize = 210; // mm, 40..210
    int Top = 10;        // mm, 10..100
    int Copy = 1;        // 1..10
};

// The registry key and its value names ("Papersize" written, "PaperSize"
// read: names match without regard to case).
extern const QString kPrintPropertyKey;

// Reads each value on its own into `p`, never creating the key: a missing
// key leaves `p` as it is; a value that cannot be read keeps its field, but
// the width becomes 91. Returns false when the key is missing.
bool readPrintProperties(PrintProperties &p);
// Writes the five values (creating the key); false on a write error.
bool writePrintProperties(const PrintProperties &p);

// The credit line printed at the foot of the custom-width invoice: the value
// "Ads" of the same key, empty when missing.
QString invoiceCreditLine();

} // namespace korvalis

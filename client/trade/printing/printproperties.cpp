/*
 * Keeps the print properties under one registry key, reading and writing them value by value,
 * along with the credit line stored beside them.
 */
#include "client/trade/printing/printproperties.h"

#include "platform/core/registry.h"

namespace korvalis {

using namespace Qt::StringLiterals;

const QString kPrintPropertyKey = u"Korvalis\\PrintProperty"_s;

bool readPrintProperties(PrintProperties &p)
{
    const Registry reg;
    if (!reg.keyExists(kPrintPropertyKey))
        return false;
    bool ok = false;
    const auto read = [&](const QString &name, int &field) {
        // The field's current value is passed as the default and replaced only on a successful
        // read, so a value that cannot be read leaves the caller's setting; ok is shared, so the
        // last read decides the width fallback.
        const int value = reg.readInteger(kPrintPropertyKey, name, field, &ok);
        if (ok)
            field = value;
        return ok;
    };
    read(u"Index"_s, p.Index);
    read(u"PaperKind"_s, p.PaperKind);
    read(u"Top"_s, p.Top);
    read(u"Copy"_s, p.Copy);
    if (!read(u"PaperSize"_s, p.PaperSize))
        p.PaperSize = 91;
    return true;
}

bool writePrintProperties(const PrintProperties &p)
{
    Registry reg;
    // The && chain stops at the first failed write, leaving the later values as they were.
    return reg.writeInteger(kPrintPropertyKey, u"Index"_s, p.Index) &&
           reg.writeInteger(kPrintPropertyKey, u"PaperKind"_s, p.PaperKind) &&
           reg.writeInteger(kPrintPropertyKey, u"Papersize"_s, p.PaperSize) &&
           reg.writeInteger(kPrintPropertyKey, u"Top"_s, p.Top) &&
           reg.writeInteger(kPrintPropertyKey, u"Copy"_s, p.Copy);
}

QString invoiceCreditLine()
{
    const Registry reg;
    if (!reg.keyExists(kPrintPropertyKey))
        return QString();
    return reg.readString(kPrintPropertyKey, u"Ads"_s);
}

} // namespace korvalis

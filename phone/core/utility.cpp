/*
 * Reads typed numbers by keeping only their digits and a leading minus, and passes dates to the
 * shared korvalis readers, StrToDate through the month-checked one.
 */
#include "phone/core/utility.h"

namespace teldrum {

QString DeCodeNum(const QString &text)
{
    QString digits;
    for (const QChar c : text) {
        if (c >= u'0' && c <= u'9')
            digits += c;
    }
    // A minus counts only as the very first character: "-a7" gives "-7", "-x" gives "0", and "7-"
    // gives "7".
    if (text.startsWith(u'-'))
        return digits.isEmpty() ? QStringLiteral("0") : u'-' + digits;
    return digits;
}

qint64 StrToInt1(const QString &text)
{
    bool ok = false;
    const qint64 value = DeCodeNum(text).toLongLong(&ok);
    return ok ? value : 0;
}

int ReadDate()
{
    return korvalis::ReadDate();
}

QString DateToStr1(int date)
{
    return korvalis::DateToStr(date);
}

korvalis::DateText StrToDate(const QString &text)
{
    return korvalis::StrToDateMonthChecked(text);
}

} // namespace teldrum

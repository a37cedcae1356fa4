/*
 * Pure text-to-value rules of the stored-report runner: reading a runner's preset "name=value"
 * list, turning a typed field into the value sent for its parameter kind, testing cell characters,
 * and reducing cells to column totals and showing them. No function here touches widgets or the
 * server, so each result depends only on its arguments.
 */
#include "client/admin/reports/reportvalues.h"

#include "common/core/jalali.h"
#include "common/core/numbers.h"

#include <cmath>

namespace korvalis {

QList<std::pair<QString, QString>> parseParamValues(const QString &text)
{
    QList<std::pair<QString, QString>> values;
    for (const QString &part : text.split(u';')) {
        const qsizetype eq = part.indexOf(u'=');
        if (eq < 0)
            continue;
        // Only the name is trimmed: "a = 1;b" gives the single pair ("a", " 1"), since "b" has no
        // "="; a value may itself hold "=" because only the first one splits.
        values.append({part.left(eq).trimmed(), part.mid(eq + 1)});
    }
    return values;
}

QVariant paramValue(ReportParamType type, const QString &text)
{
    if (type == ReportParamType::Text)
        return text;
    // Lookup and Integer reach the default branch below and send this text, "0" when the field was
    // empty.
    const QString t = text.isEmpty() ? QStringLiteral("0") : text;
    switch (type) {
    case ReportParamType::Date:
        return t == QLatin1String("0") ? 0 : StringToDate(t).date;
    case ReportParamType::Price:
        return QString::number(StrToInt1(t));
    default:
        return t;
    }
}

bool onlyDigitsAnd(const QString &text, QStringView others)
{
    if (text.isEmpty())
        return false;
    for (const QChar c : text) {
        if (!(c >= u'0' && c <= u'9') && !others.contains(c))
            return false;
    }
    return true;
}

double totalValue(const QString &text, bool *ok)
{
    QString kept;
    // Grouping marks and letters are dropped: "-1,250.5" keeps "-1250.5"; "1.2.3" still fails to
    // parse, so *ok becomes false and 0 is returned.
    for (const QChar c : text) {
        if ((c >= u'0' && c <= u'9') || c == u'.' || c == u'-')
            kept += c;
    }
    bool good = false;
    const double v = kept.toDouble(&good);
    if (ok)
        *ok = good;
    return good ? v : 0;
}

QString totalText(double total)
{
    // The magnitude bound keeps the qint64 cast in range; larger whole values take the decimal
    // form.
    if (std::floor(total) == total && std::fabs(total) < 9.2e18)
        return IntToStr1(qint64(total));
    return FloatToStr1(total);
}

QList<int> totalledColumns(const QString &calcFields)
{
    QList<int> columns;
    for (const QChar c : calcFields) {
        // One column per digit: "12" means columns 1 and 2, not 12, and a repeated digit is listed
        // twice.
        if (c >= u'0' && c <= u'9')
            columns.append(c.unicode() - u'0');
    }
    return columns;
}

} // namespace korvalis

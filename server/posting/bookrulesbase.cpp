/*
 * Shared helpers for posting rules: a refusal telling the window nothing is written, text forms of
 * amounts, quantities and days, and a check that a day number is a real calendar day.
 */
#include "server/posting/bookrulesbase.h"

#include "common/core/jalali.h"
#include "common/core/numbers.h"
#include "server/db/refusal.h"

#include <QLocale>

namespace korvalis::bookrules {

using namespace Qt::StringLiterals;

void broken(const QString &reason, const QString &detail)
{
    refuseAsWindowWith(WindowMessage::CannotSaveBecause, reason, detail + u": nothing is written"_s);
}

QString amountText(qint64 amount)
{
    return IntToStr1(amount);
}

QString quantityText(double quantity)
{
    return QLocale::c().toString(quantity, 'g', 15);
}

QString dayText(qint64 date)
{
    return DateToStr1(int(date));
}

bool realDay(qint64 date)
{
    // Zero and any number of nine or more digits fail before the calendar check runs.
    return date > 0 && date < 100000000 && isJalaliDay(int(date));
}

bool dayOrNone(qint64 date)
{
    return date == 0 || realDay(date);
}

} // namespace korvalis::bookrules

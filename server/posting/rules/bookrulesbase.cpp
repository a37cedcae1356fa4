/*
 * Holds what the book rules share: `broken` refuses the transaction, and the text helpers write
 * amounts, quantities and days into messages. `realDay` and `dayOrNone` test dates, and the
 * require helpers refuse figures outside the books' bounds or not above zero. `checkTypeFault`
 * turns a value rejected for its column's type into a refusal.
 */
#include "server/posting/rules/bookrulesbase.h"

#include "common/core/jalali.h"
#include "common/core/numbers.h"
#include "server/db/refusals/refusal.h"

#include <QLocale>

namespace korvalis::bookrules {

using namespace Qt::StringLiterals;

void broken(const QString &reason, const QString &detail)
{
    // Every detail gets the same ending, so the error log always states that the transaction wrote
    // nothing.
    refuseAsWindowWith(WindowMessage::CannotSaveBecause, reason, detail + u": nothing is written"_s);
}

QString amountText(qint64 amount)
{
    return IntToStr1(amount);
}

QString quantityText(double quantity)
{
    // The C locale keeps the decimal point a dot whatever the system locale is. With 15
    // significant digits, 2.5 gives "2.5".
    return QLocale::c().toString(quantity, 'g', 15);
}

QString dayText(qint64 date)
{
    return DateToStr1(int(date));
}

bool realDay(qint64 date)
{
    // The range test keeps the value inside eight digits before it is narrowed to int for the
    // calendar test; for example 0 and negative dates fail here.
    return date > 0 && date < 100000000 && isJalaliDay(int(date));
}

bool dayOrNone(qint64 date)
{
    return date == 0 || realDay(date);
}

void requireAmount(qint64 amount, const QString &what, qint64 bound)
{
    // The bound is symmetric and applies to debits and credits alike; callers pass a wider bound,
    // such as `kVoucherBound`, for sums.
    if (amount > bound || amount < -bound)
        broken(u"%1 (%2) از حد دفتر (%3 ريال) بيرون است،"_s.arg(what, amountText(amount), amountText(bound)),
               u"%1 is %2, beyond the bound of the books"_s.arg(what).arg(amount));
}

void requireQuantity(double quantity, const QString &what)
{
    // Written as a negated conjunction so that NaN fails both comparisons and is refused.
    if (!(quantity <= kQuantityBound && quantity >= -kQuantityBound))
        broken(u"%1 (%2) از حد دفتر (%3 واحد) بيرون است،"_s.arg(what, quantityText(quantity),
                                                                amountText(qint64(kQuantityBound))),
               u"%1 is %2, beyond the bound of the books"_s.arg(what, quantityText(quantity)));
}

void requireAboveZero(qint64 amount, const QString &what)
{
    // The sign is tested before the bound, so an amount of 0 gets the "must be above zero"
    // message.
    if (amount <= 0)
        broken(u"%1 (%2) بايد بيشتر از صفر باشد،"_s.arg(what, amountText(amount)),
               u"%1 is %2"_s.arg(what).arg(amount));
    requireAmount(amount, what);
}

void checkTypeFault(const BookWrites::TypeFault &f)
{
    // Whole-number columns get their own message; `broken` does not return, so the general message
    // below covers only other faults.
    if (f.whole)
        broken(u"ستون %1 از %2 عدد صحيح مي گيرد و «%3» عدد صحيح نيست،"_s.arg(f.column, f.table, f.value),
               u"%1.%2 takes whole numbers: %3 is not written"_s.arg(f.table, f.column, f.value));
    broken(u"ستون %1 از %2 عدد مي گيرد و «%3» عدد نيست،"_s.arg(f.column, f.table, f.value),
           u"%1.%2 takes numbers: %3 is not written"_s.arg(f.table, f.column, f.value));
}

} // namespace korvalis::bookrules

/*
 * Checks vouchers, money transfers and payments as they stand after a posting. checkVoucher reads
 * a voucher's rows once, testing each row's accounts against the chart inside the SQL and summing
 * the amounts exactly. It then tests the debit total, the balance and the header date.
 * checkTransfer reads one Havaleh row together with a count of matching first and second voucher
 * rows, and checkPayment tests a noted payment in memory against Places. Faults go to broken with
 * a Persian and an English text.
 */
#include "server/posting/rules/bookrulesbase.h"

#include <limits>

namespace korvalis::bookrules {

using namespace Qt::StringLiterals;

void checkVoucher(PeriodDb &db, qint64 sanad)
{
    const QString document = u"سند شماره %1"_s.arg(sanad);
    // The totals are __int128 so that adding many qint64 amounts cannot overflow before they are
    // compared.
    __int128 sum = 0;
    __int128 debits = 0;
    {
        // Column 4 is 1 when the row's MoienNo exists in Moien. Column 5 comes from
        // KORVALIS_DETAIL_IN_CHART for the row's ledger and detail numbers. A 0 in either column
        // reports the row.
        CachedStatement q(db,
                          "SELECT \"RowNum\", \"MoienNo\", \"TafziliNo\", \"Cost\", EXISTS (SELECT 1 FROM "
                          "\"Moien\" M WHERE M.\"Moien\" = D.\"MoienNo\"), " KORVALIS_DETAIL_IN_CHART(
                              "D.\"MoienNo\"", "D.\"TafziliNo\"") " FROM \"AccDetail\" D WHERE "
                                                                  "D.\"SanadNum\" = ? ORDER BY \"RowNum\"");
        q.bind(1, sanad);
        while (q.next()) {
            const qint64 row = q.int64(0), moien = q.int64(1), tafzili = q.int64(2);
            if (q.int64(4) == 0)
                broken(u"رديف %1 %2 بر حساب معين %3 است كه در دفتر حسابها نيست،"_s.arg(row).arg(document).arg(
                           moien),
                       u"Row %1 of voucher %2 is on ledger account %3, which is not in the chart"_s.arg(row)
                           .arg(sanad)
                           .arg(moien));
            if (q.int64(5) == 0)
                broken(u"رديف %1 %2 بر حساب تفصيلي %3 از معين %4 است كه در دفتر حسابها نيست،"_s.arg(row)
                           .arg(document)
                           .arg(tafzili)
                           .arg(moien),
                       u"Row %1 of voucher %2 is on detail account %3 of %4, which is not in the chart"_s
                           .arg(row)
                           .arg(sanad)
                           .arg(tafzili)
                           .arg(moien));
            const qint64 cost = q.int64(3);
            requireAmount(cost, u"مبلغ رديف %1 %2"_s.arg(row).arg(document));
            // sum takes every amount with its sign, while debits takes only the positive ones.
            // Example: rows 500, -300 and -200 give sum 0 and debits 500.
            sum += cost;
            if (cost > 0)
                debits += cost;
        }
    }
    // Only a debit total above kVoucherBound goes to requireAmount. The total is clamped to the
    // largest qint64 first, so the narrowing cast cannot wrap.
    if (debits > kVoucherBound)
        requireAmount(debits > std::numeric_limits<qint64>::max() ? std::numeric_limits<qint64>::max()
                                                                  : qint64(debits),
                      u"جمع بدهكار %1"_s.arg(document), kVoucherBound);
    // A balanced voucher sums to zero; any other total is reported with its value.
    if (sum != 0)
        broken(u"%1 تراز نيست: جمع بدهكار و بستانكار آن %2 است،"_s.arg(document, amountText(qint64(sum))),
               u"Voucher %1 sums to %2"_s.arg(sanad).arg(qint64(sum)));
    CachedStatement h(db, R"(SELECT A."Date1", (SELECT "StartDate" FROM "info" LIMIT 1) FROM "Account" A
        WHERE A."SanadNum" = ?)");
    h.bind(1, sanad);
    // A voucher with no Account header has its rows checked but not its date.
    if (!h.next())
        return;
    const qint64 date = h.int64(0);
    // A date that is not a real day still passes when one more than it equals the period's
    // StartDate and StartDate is a real day. Any other unreal date is reported.
    if (!realDay(date) && !(date + 1 == h.int64(1) && realDay(date + 1)))
        broken(u"تاريخ %1 (%2) روزي از تقويم نيست،"_s.arg(document, dayText(date)),
               u"Voucher %1 is dated %2, no day of the calendar"_s.arg(sanad).arg(date));
}

void checkTransfer(PeriodDb &db, qint64 hno)
{
    // The subquery counts pairs of row 1 and row 2 of the transfer's voucher that share MoienNo
    // and TafziliNo. A nonzero count means both sides are the same account.
    CachedStatement q(db, R"(SELECT H."Cost", H."Date1",
        (SELECT COUNT(*) FROM "AccDetail" A JOIN "AccDetail" B ON B."SanadNum" = A."SanadNum"
           AND B."RowNum" = 2 AND B."MoienNo" = A."MoienNo" AND B."TafziliNo" = A."TafziliNo"
         WHERE A."SanadNum" = H."SanadNum" AND A."RowNum" = 1)
        FROM "Havaleh" H WHERE H."HNO" = ?)");
    q.bind(1, hno);
    // A transfer number with no Havaleh row is not checked.
    if (!q.next())
        return;
    const QString document = u"حواله شماره %1"_s.arg(hno);
    const qint64 cost = q.int64(0), date = q.int64(1);
    if (cost <= 0)
        broken(u"مبلغ %1 (%2) بايد بيشتر از صفر باشد،"_s.arg(document, amountText(cost)),
               u"Transfer %1 is of %2"_s.arg(hno).arg(cost));
    requireAmount(cost, u"مبلغ "_s + document);
    if (!realDay(date))
        broken(u"تاريخ %1 (%2) روزي از تقويم نيست،"_s.arg(document, dayText(date)),
               u"Transfer %1 is dated %2, no day of the calendar"_s.arg(hno).arg(date));
    if (q.int64(2) != 0)
        broken(u"%1 از يك حساب به همان حساب است،"_s.arg(document),
               u"Transfer %1 moves money from an account to the same account"_s.arg(hno));
}

void checkPayment(Places &places, const BookWrites::PaymentNote &p)
{
    const QString document = u"پرداخت (سند شماره %1)"_s.arg(p.sanadNum);
    if (p.cost <= 0)
        broken(u"مبلغ %1 (%2) بايد بيشتر از صفر باشد،"_s.arg(document, amountText(p.cost)),
               u"The payment of voucher %1 is of %2"_s.arg(p.sanadNum).arg(p.cost));
    requireAmount(p.cost, u"مبلغ "_s + document);
    // The discount may have either sign but may not be larger in size than the amount. Example: a
    // cost of 100 allows -100 to 100, while 120 or -101 is reported.
    if (p.discount > p.cost || p.discount < -p.cost)
        broken(u"تخفيف %1 (%2) از مبلغ آن (%3) بيشتر است،"_s.arg(document, amountText(p.discount),
                                                                 amountText(p.cost)),
               u"The payment of voucher %1 of %2 carries the discount %3"_s.arg(p.sanadNum)
                   .arg(p.cost)
                   .arg(p.discount));
    if (p.senderMoien == p.receiverMoien && p.senderTafzili == p.receiverTafzili)
        broken(u"در %1 حساب پرداخت كننده و دريافت كننده يكي است (معين %2، تفصيلي %3)،"_s.arg(document)
                   .arg(p.senderMoien)
                   .arg(p.senderTafzili),
               u"The payment of voucher %1 pays account %2/%3 to itself"_s.arg(p.sanadNum)
                   .arg(p.senderMoien)
                   .arg(p.senderTafzili));
    // Sender and receiver are checked alike: first the ledger account, then its detail account
    // under that ledger.
    for (const auto &[moien, tafzili] :
         {std::pair(p.senderMoien, p.senderTafzili), std::pair(p.receiverMoien, p.receiverTafzili)}) {
        if (!places.ledger(moien))
            broken(u"حساب معين %1 %2 در دفتر حسابها نيست،"_s.arg(moien).arg(document),
                   u"The payment of voucher %1 names ledger account %2, which is not in the chart"_s
                       .arg(p.sanadNum)
                       .arg(moien));
        if (!places.detail(moien, tafzili))
            broken(
                u"حساب تفصيلي %1 از معين %2 %3 در دفتر حسابها نيست،"_s.arg(tafzili).arg(moien).arg(document),
                u"The payment of voucher %1 names detail account %2 of %3, which is not in the chart"_s
                    .arg(p.sanadNum)
                    .arg(tafzili)
                    .arg(moien));
    }
}

} // namespace korvalis::bookrules

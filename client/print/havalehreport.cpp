/*
 * Builds the AccountListReport for a HavalehPrint: job title, six weighted columns, two title
 * lines, the rows as given and one summary line of the total.
 */
#include "client/print/havalehreport.h"

namespace korvalis {

AccountListReport havalehPrintForm1(const HavalehPrint &p)
{
    constexpr Qt::Alignment centre = Qt::AlignHCenter;
    AccountListReport r;
    r.jobTitle = p.title;
    r.columns = {{QStringLiteral("نام طرف حساب"), 2.2},  {QStringLiteral("مبلغ"), 1.5, centre},
                 {QStringLiteral("تاريخ"), 1.1, centre}, {QStringLiteral("نام بانك"), 1.4},
                 {QStringLiteral("نام شعبه"), 1.4},      {QStringLiteral("شرح"), 2.4}};
    r.titles = {{p.title, 13, true},
                {QStringLiteral("از تاريخ: ") + p.from + QStringLiteral("    تا تاريخ: ") + p.to, 10}};
    r.rows = p.rows;
    // The summary caption goes in column 0 and p.total under column 1, the amount.
    r.captionColumn = 0;
    r.summaryColumns = {1};
    r.summary = {{QStringLiteral("مجموع:"), {p.total}}};
    return r;
}

} // namespace korvalis

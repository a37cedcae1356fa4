#include "client/print/ledgerreports.h"

#include "client/print/tablelayout.h"
#include "platform/ui/fonts.h"

#include <algorithm>

namespace korvalis {

namespace {

constexpr double kLedgerMarginMm = 10;
constexpr double kLine = 22;   // one line of text, in report units
constexpr double kFooter = 30; // the page number's band
constexpr double kLineGap = 5; // a table line's room beyond its text

QFont font(qreal size, bool bold = false)
{
    QFont f = mappedFont(QStringLiteral("Tahoma"), size);
    f.setBold(bold);
    return f;
}

// Where a report's pages are laid out: the paper the printer has less the
// margins (none on a roll), inside what the printer prints.
QRectF pageArea(const PageCanvas &canvas)
{
    return canvas.layoutArea(tableMargins(canvas.pageSize(), kLedgerMarginMm));
}

// "page n of m" at the foot of a page.
void ledgerFooter(PageCanvas &canvas, const QRectF &area, int page, int pages, double top)
{
    canvas.text(QRectF(area.left(), top + 6, area.width(), kLine), pageOfText(page, pages), font(8),
                Qt::AlignHCenter | Qt::AlignVCenter, Qt::RightToLeft, false);
}

// A text wrapped across the area from `top`; its height.
double wrappedLine(PageCanvas &canvas, const QRectF &area, double top, const QString &t, const QFont &f)
{
    const double h = std::max(kLine, reportTextSize(f, t, area.width()).height() + 4);
    canvas.text(QRectF(area.left(), top, area.width(), h), t, f, Qt::AlignHCenter | Qt::AlignVCenter,
                Qt::RightToLeft, true);
    return h;
}

} // namespace

VoucherReport::VoucherReport(QString header, QList<VoucherPrint> vouchers)
    : m_header(std::move(header)), m_vouchers(std::move(vouchers))
{
}

PageSetup VoucherReport::pageSetup() const
{
    PageSetup s;
    s.title = QStringLiteral("سند حسابداري");
    return s;
}

namespace {

const QStringList &voucherTitles()
{
    static const QStringList titles{QStringLiteral("عنوان حساب"), QStringLiteral("شرح"),
                                    QStringLiteral("بدهكار"), QStringLiteral("بستانكار")};
    return titles;
}

// A voucher's number, date and operator.
QStringList headOf(const VoucherPrint &v)
{
    return {QStringLiteral("شماره سند ") + QString::number(v.sanadNum), QStringLiteral("تاريخ ") + v.date,
            QStringLiteral("نام اپراتور ") + v.userName};
}

QStringList totalsOf(const VoucherPrint &v)
{
    return {QString(), QStringLiteral("مبلغ کل:"), v.debitTotal, v.creditTotal};
}

} // namespace

TableLayout VoucherReport::table() const
{
    // Columns from the right: title, description, debit, credit; every text
    // measured by what it prints: amounts, numbers and dates whole on one
    // line, titles and descriptions wrapped between their words; on narrow
    // paper every text prints smaller, down to the least size, then the
    // amounts stand under the texts.
    TableLayout t(
        {{0.32, Qt::AlignRight}, {0.36, Qt::AlignRight}, {0.16, Qt::AlignHCenter}, {0.16, Qt::AlignHCenter}},
        font(9), kLineGap);
    t.measure(voucherTitles(), true);
    for (const VoucherPrint &v : m_vouchers) {
        t.measure(totalsOf(v), true);
        for (const VoucherPrintRow &r : v.rows)
            t.measure({r.moienName, r.descr, r.bed, r.bes});
    }
    return t;
}

TableLayout VoucherReport::heads() const
{
    TableLayout t({{1, Qt::AlignRight}, {1, Qt::AlignHCenter}, {1, Qt::AlignLeft}}, font(9), kLineGap);
    for (const VoucherPrint &v : m_vouchers)
        t.measure(headOf(v), true);
    return t;
}

QString VoucherReport::doesNotFit(const QSizeF &paper, const QRectF &printable) const
{
    const QRectF area = QRectF(QPointF(0, 0), paper)
                            .marginsRemoved(tableMargins(paper, kLedgerMarginMm))
                            .intersected(printable.adjusted(1, 1, -1, -1));
    return table().fit(area.width()) && heads().fit(area.width()) ? QString() : tableDoesNotFitText();
}

int VoucherReport::render(PageCanvas &canvas)
{
    const QRectF area = pageArea(canvas);
    TableLayout table = this->table();
    TableLayout heads = this->heads();
    const QStringList &titles = voucherTitles();
    table.fit(area.width());
    heads.fit(area.width());
    // The voucher whose rows run on: a page it goes on to starts with its
    // number, date and column titles again.
    const VoucherPrint *current = nullptr;
    const auto voucherHeadHeight = [&](const VoucherPrint &v) {
        return heads.rowHeight(headOf(v), true) + table.rowHeight(titles, true) + 4;
    };
    const auto voucherHead = [&](const VoucherPrint &v, double top) {
        heads.drawAt(canvas, area.left(), top, headOf(v), true);
        top += heads.rowHeight(headOf(v), true);
        table.drawAt(canvas, area.left(), top, titles, true);
        top += table.rowHeight(titles, true);
        canvas.line(QPointF(area.left(), top + 2), QPointF(area.right(), top + 2));
    };
    TablePages pages(
        canvas, area, kFooter, pageCountOn(*this, canvas),
        [&](double top) {
            top += wrappedLine(canvas, area, top, m_header, font(10, true));
            top += wrappedLine(canvas, area, top, QStringLiteral("سند حسابداري"), font(12, true)) + 8;
            if (current) {
                voucherHead(*current, top);
                top += voucherHeadHeight(*current);
            }
            return top;
        },
        [&](int page, int of, double top) { ledgerFooter(canvas, area, page, of, top); });
    const QString signature = QStringLiteral("محل امضاء مديران:");
    const QFont plain = table.font();
    const double signatureHeight =
        std::max(kLine, reportTextSize(plain, signature, area.width()).height() + 4);
    for (const VoucherPrint &v : m_vouchers) {
        current = nullptr;
        voucherHead(v, pages.take(voucherHeadHeight(v)));
        current = &v;
        for (const VoucherPrintRow &r : v.rows)
            table.drawRow(canvas, pages, area.left(), {r.moienName, r.descr, r.bed, r.bes});
        // The totals and the signature line together, under a rule.
        const double foot = 4 + table.rowHeight(totalsOf(v), true) + signatureHeight;
        if (foot > pages.left() && foot <= pages.pageRoom())
            pages.newPage();
        const double rule = pages.take(4);
        canvas.line(QPointF(area.left(), rule + 2), QPointF(area.right(), rule + 2));
        table.drawRow(canvas, pages, area.left(), totalsOf(v), true);
        canvas.text(QRectF(area.left(), pages.take(signatureHeight), area.width(), signatureHeight),
                    signature, plain, Qt::AlignRight | Qt::AlignVCenter, Qt::RightToLeft, true);
    }
    current = nullptr;
    return pages.finish();
}

ChartReport::ChartReport(QString businessName, QList<ChartPrintGroup> groups)
    : m_name(std::move(businessName)), m_groups(std::move(groups))
{
}

PageSetup ChartReport::pageSetup() const
{
    PageSetup s;
    s.title = QStringLiteral("سرفصل حسابها");
    return s;
}

namespace {

// How far a ledger account's and a detail account's titles stand in from
// their group's, in ems.
constexpr double kLedgerIndent = 1.5;
constexpr double kDetailIndent = 3;

QStringList chartTitles()
{
    return {QStringLiteral("عنوان حساب"), QStringLiteral("شماره حساب")};
}

} // namespace

TableLayout ChartReport::table() const
{
    // The titles at the right, wrapped between their words, the codes at
    // the left, whole: every text measured by what it prints.
    TableLayout t({{0.72, Qt::AlignRight}, {0.28, Qt::AlignLeft}}, font(9), kLineGap);
    t.measure(chartTitles(), true);
    for (const ChartPrintGroup &g : m_groups) {
        t.measure({g.title, g.code}, true);
        for (const ChartPrintLedger &l : g.ledgers) {
            t.measure({l.title, l.code}, true, kLedgerIndent);
            for (const ChartPrintDetail &d : l.details)
                t.measure({d.title, d.code}, false, kDetailIndent);
        }
    }
    return t;
}

QString ChartReport::doesNotFit(const QSizeF &paper, const QRectF &printable) const
{
    const QRectF area = QRectF(QPointF(0, 0), paper)
                            .marginsRemoved(tableMargins(paper, kLedgerMarginMm))
                            .intersected(printable.adjusted(1, 1, -1, -1));
    return table().fit(area.width()) ? QString() : tableDoesNotFitText();
}

int ChartReport::render(PageCanvas &canvas)
{
    const QRectF area = pageArea(canvas);
    TableLayout t = table();
    t.fit(area.width());
    const QStringList titles = chartTitles();
    TablePages pages(
        canvas, area, kFooter, pageCountOn(*this, canvas),
        [&](double top) {
            top += wrappedLine(canvas, area, top, m_name, font(11, true));
            t.drawAt(canvas, area.left(), top, titles, true);
            top += t.rowHeight(titles, true);
            canvas.line(QPointF(area.left(), top + 2), QPointF(area.right(), top + 2));
            return top + 6;
        },
        [&](int page, int of, double top) { ledgerFooter(canvas, area, page, of, top); });
    for (const ChartPrintGroup &g : m_groups) {
        t.drawRow(canvas, pages, area.left(), {g.title, g.code}, true);
        for (const ChartPrintLedger &l : g.ledgers) {
            t.drawRow(canvas, pages, area.left(), {l.title, l.code}, true, kLedgerIndent);
            for (const ChartPrintDetail &d : l.details)
                t.drawRow(canvas, pages, area.left(), {d.title, d.code}, false, kDetailIndent);
        }
    }
    return pages.finish();
}

} // namespace korvalis

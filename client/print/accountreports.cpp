/*
 * Lays out and draws account list reports as paged tables. An AccountListReport holds columns with
 * width shares, title lines, body rows and summary rows, and the factory functions at the end fill
 * one for each report kind. table measures every head, row and summary with a TableLayout.
 * doesNotFit checks that layout against the paper width. render fits it to the page and draws
 * titles on the first page, column heads and a footer on each page, then the rows, then the
 * summary kept together under a rule.
 */
#include "client/print/accountreports.h"

#include "client/print/tablelayout.h"
#include "platform/ui/fonts.h"

namespace korvalis {

namespace {

// Passed to tableMargins by both doesNotFit and render, so the fit check and the drawing measure
// the same area.
constexpr double kMarginMm = 10;

QFont reportFont(double size, bool bold = false, bool italic = false)
{
    QFont f = mappedFont(QStringLiteral("Lotus"), size);
    f.setBold(bold);
    f.setItalic(italic);
    return f;
}

double lineHeight(const QFont &f)
{
    // The height of a fixed sample string in the font plus 6 of padding, so every line in one font
    // gets the same height whatever its text.
    return reportTextSize(f, QStringLiteral("گج1")).height() + 6;
}

} // namespace

PageSetup AccountListReport::pageSetup() const
{
    PageSetup s;
    s.title = jobTitle;
    return s;
}

TableLayout AccountListReport::table() const
{
    QList<TableLayout::Column> layout;
    for (const AccountReportColumn &c : columns)
        layout.append({c.share, c.alignment});
    TableLayout t(layout, reportFont(9), 6);
    QStringList heads;
    for (const AccountReportColumn &c : columns)
        heads << c.title;
    // Heads, every row and every summary row are measured, so the layout's widths hold all
    // content. Heads and summaries are measured bold, as they are drawn.
    t.measure(heads, true);
    for (const QStringList &row : rows)
        t.measure(row);
    for (const AccountReportSummary &s : summary)
        t.measure(summaryRow(s), true);
    return t;
}

QStringList AccountListReport::summaryRow(const AccountReportSummary &s) const
{
    // Starts with one empty cell per column, then places the caption and the texts. Example for
    // accRptForm21 (caption column 1, summary columns {2, 3}): {"", caption, debit, credit, "",
    // ""}. Indexes out of range are skipped, and texts beyond summaryColumns are dropped.
    QStringList cells(columns.size());
    if (captionColumn >= 0 && captionColumn < cells.size())
        cells[captionColumn] = s.caption;
    for (int i = 0; i < s.texts.size() && i < summaryColumns.size(); ++i)
        if (summaryColumns.at(i) >= 0 && summaryColumns.at(i) < cells.size())
            cells[summaryColumns.at(i)] = s.texts.at(i);
    return cells;
}

QString AccountListReport::doesNotFit(const QSizeF &paper, const QRectF &printable) const
{
    // The usable width is the paper less the table margins, also clipped to the printable area
    // shrunk by 1 on each side.
    const QRectF area = QRectF(QPointF(0, 0), paper)
                            .marginsRemoved(tableMargins(paper, kMarginMm))
                            .intersected(printable.adjusted(1, 1, -1, -1));
    TableLayout t = table();
    // An empty string means the table fits; otherwise the shared does-not-fit text is returned.
    return t.fit(area.width()) ? QString() : tableDoesNotFitText();
}

int AccountListReport::render(PageCanvas &canvas)
{
    // Laid out on the paper the printer has, inside what it prints; a roll
    // keeps only the printer's margins.
    const QRectF area = canvas.layoutArea(tableMargins(canvas.pageSize(), kMarginMm));
    const double left = area.left(), right = area.right();
    TableLayout t = table();
    t.fit(area.width());
    QStringList titleRow;
    for (const AccountReportColumn &c : columns)
        titleRow << c.title;
    // The footer band is one 8-point line plus 6, reserved at the foot of every page.
    const double footerHeight = lineHeight(reportFont(8)) + 6;
    // first is captured by reference, so the titles are drawn only in the header call for page
    // one.
    bool first = true;
    TablePages pages(
        canvas, area, footerHeight, pageCountOn(*this, canvas),
        [&](double top) {
            // The report's titles on its first page, wrapped across it.
            if (first) {
                for (const AccountReportTitle &title : titles) {
                    const QFont f = reportFont(title.size, title.bold, title.italic);
                    // Each title gets at least one line's height, and more when its text wraps
                    // across the area width.
                    const double h =
                        std::max(lineHeight(f), reportTextSize(f, title.text, area.width()).height());
                    canvas.text(QRectF(left, top, area.width(), h), title.text, f,
                                Qt::AlignHCenter | Qt::AlignVCenter, Qt::RightToLeft, true);
                    top += h;
                }
                top += 6;
                first = false;
            }
            // Every page's header is a rule, the column heads drawn bold and another rule; the
            // returned y is where the rows start.
            canvas.line(QPointF(left, top), QPointF(right, top));
            top += 2;
            const double h = t.rowHeight(titleRow, true);
            t.drawAt(canvas, left, top, titleRow, true);
            top += h;
            canvas.line(QPointF(left, top), QPointF(right, top));
            return top + 2;
        },
        [&](int page, int of, double top) {
            // The page number is centred in the footer band, 6 below its top.
            canvas.text(QRectF(left, top + 6, right - left, footerHeight - 6), pageOfText(page, of),
                        reportFont(8), Qt::AlignHCenter | Qt::AlignVCenter, Qt::RightToLeft, false);
        });
    // drawRow goes through pages, which moves to a new page when a row does not fit.
    for (const QStringList &row : std::as_const(rows))
        t.drawRow(canvas, pages, left, row);
    if (!summary.isEmpty()) {
        // The starting 6 matches pages.take(6) below, the gap that holds the summary's rule.
        double height = 6;
        for (const AccountReportSummary &s : summary)
            height += t.rowHeight(summaryRow(s), true);
        // The summary stays together under a rule, on the next page when
        // what is left of this one cannot hold it.
        if (height > pages.left() && height <= pages.pageRoom())
            pages.newPage();
        // A summary taller than a whole page is not moved to a fresh page and runs on across page
        // breaks; its rule is drawn 2 into the 6 taken.
        const double top = pages.take(6);
        canvas.line(QPointF(left, top + 2), QPointF(right, top + 2));
        for (const AccountReportSummary &s : summary)
            t.drawRow(canvas, pages, left, summaryRow(s), true);
    }
    // Returns what pages.finish() gives once every row is drawn.
    return pages.finish();
}

namespace {

// Shared start for the factories below: it sets the print job title and the columns, and leaves
// everything else at its defaults.
AccountListReport withColumns(QString job, QList<AccountReportColumn> columns)
{
    AccountListReport r;
    r.jobTitle = std::move(job);
    r.columns = std::move(columns);
    return r;
}

constexpr auto kCentre = Qt::AlignHCenter;

} // namespace

// Turnover of one account: six columns and four title lines. Its summary rows hold the amounts
// before the range, the total and the balance, with the caption in column 1 and the amounts in
// columns 2 and 3.
AccountListReport accRptForm21(const TurnoverPrint &p)
{
    AccountListReport r =
        withColumns(QStringLiteral("وضعيت گردش يك حساب"), {{QStringLiteral("تاريخ"), 1.1, kCentre},
                                                           {QStringLiteral("شرح"), 3.2},
                                                           {QStringLiteral("بدهكار"), 1.6, kCentre},
                                                           {QStringLiteral("بستانكار"), 1.6, kCentre},
                                                           {QStringLiteral("      مانده"), 2.3, kCentre},
                                                           {QStringLiteral("سند"), 0.7, kCentre}});
    // header1 and header2 lead the titles in decreasing sizes, followed by the account and the
    // date range.
    r.titles = {{p.header1, 12, true},
                {p.header2, 10, true, true},
                {QStringLiteral("وضعيت گردش حساب ") + p.account, 11, true},
                {QStringLiteral("از تاريخ ") + p.from + QStringLiteral("    تا تاريخ ") + p.to, 10}};
    r.rows = p.rows;
    r.captionColumn = 1;
    r.summaryColumns = {2, 3};
    r.summary = {{QStringLiteral("گردش از قبل "), {p.beforeDebit, p.beforeCredit}},
                 {QStringLiteral("جمع "), {p.debit, p.credit}},
                 {QStringLiteral("مانده "), {p.balanceDebit, p.balanceCredit}}};
    return r;
}

// Turnover of an account group: an account title column is added and the balance column dropped,
// so the caption moves to column 2 and the amounts to columns 3 and 4.
AccountListReport accRptForm51(const GroupTurnoverPrint &p)
{
    AccountListReport r =
        withColumns(QStringLiteral("وضعيت گردش يك حساب"), {{QStringLiteral("تاريخ"), 1.1, kCentre},
                                                           {QStringLiteral("عنوان حساب"), 2.2},
                                                           {QStringLiteral("شرح"), 2.6},
                                                           {QStringLiteral("بدهكار"), 1.6, kCentre},
                                                           {QStringLiteral("بستانكار"), 1.6, kCentre},
                                                           {QStringLiteral("سند"), 0.7, kCentre}});
    r.titles = {{p.header1, 13, true},
                {QStringLiteral("وضعيت گردش حساب ") + p.group, 11, true},
                {QStringLiteral("از تاريخ ") + p.from + QStringLiteral("    تا تاريخ ") + p.to, 10}};
    r.rows = p.rows;
    r.captionColumn = 2;
    r.summaryColumns = {3, 4};
    r.summary = {{QStringLiteral("گردش از قبل "), {p.beforeDebit, p.beforeCredit}},
                 {QStringLiteral("جمع "), {p.debit, p.credit}},
                 {QStringLiteral("مانده "), {p.balanceDebit, p.balanceCredit}}};
    return r;
}

// Journal of all accounts: the voucher number column comes first, the range line is built from the
// captions passed in, and there are only total and balance summary rows.
AccountListReport accRptForm31(const JournalPrint &p)
{
    AccountListReport r =
        withColumns(QStringLiteral("وضعيت گردش كليه حسابها"), {{QStringLiteral("شماره سند"), 0.8, kCentre},
                                                               {QStringLiteral("تاريخ"), 1.1, kCentre},
                                                               {QStringLiteral("عنوان حساب"), 2.4},
                                                               {QStringLiteral("شرح"), 2.4},
                                                               {QStringLiteral("بدهكار"), 1.6, kCentre},
                                                               {QStringLiteral("بستانكار"), 1.6, kCentre}});
    r.titles = {{p.header1, 13, true},
                {QStringLiteral("وضعيت گردش كليه حسابها "), 11, true},
                {p.fromCaption + QLatin1Char(' ') + p.from + QStringLiteral("    ") + p.toCaption +
                     QLatin1Char(' ') + p.to,
                 10}};
    r.rows = p.rows;
    r.captionColumn = 3;
    r.summaryColumns = {4, 5};
    r.summary = {{QStringLiteral("جمع "), {p.debit, p.credit}},
                 {QStringLiteral("مانده "), {p.balanceDebit, p.balanceCredit}}};
    return r;
}

// Account list of three columns with a single total in the amount column.
AccountListReport bedBesForm11(const AccountListPrint &p)
{
    AccountListReport r =
        withColumns(QStringLiteral("گزارش"), {{QStringLiteral("    شماره حساب"), 1.2, kCentre},
                                              {QStringLiteral("عنوان حساب"), 3.4},
                                              {QStringLiteral("مبلغ"), 2.0, kCentre}});
    r.titles = {{p.title, 13, true}, {p.from + QStringLiteral("  تا  ") + p.to, 10}};
    r.rows = p.rows;
    r.captionColumn = 1;
    r.summaryColumns = {2};
    r.summary = {{QStringLiteral("مجموع "), {p.total}}};
    return r;
}

} // namespace korvalis

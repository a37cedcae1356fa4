#include "client/print/accountreports.h"

#include "platform/ui/fonts.h"

namespace korvalis {

namespace {

constexpr double kMarginMm = 10;
constexpr double kFooter = 30;

QFont reportFont(double size, bool bold = false, bool italic = false)
{
    QFont f = mappedFont(QStringLiteral("Lotus"), size);
    f.setBold(bold);
    f.setItalic(italic);
    return f;
}

double lineHeight(const QFont &f)
{
    return reportTextSize(f, QStringLiteral("گج1")).height() + 6;
}

} // namespace

PageSetup AccountListReport::pageSetup() const
{
    PageSetup s;
    s.title = jobTitle;
    return s;
}

QList<QRectF> AccountListReport::columnBoxes(const PageSetup &setup) const
{
    const double margin = mmToReport(kMarginMm);
    return columnBoxes(margin, setup.paperSize().width() - 2 * margin);
}

QList<QRectF> AccountListReport::columnBoxes(double left, double width) const
{
    double shares = 0;
    for (const AccountReportColumn &c : columns)
        shares += c.share;
    QList<QRectF> boxes;
    double right = left + width;
    for (const AccountReportColumn &c : columns) {
        const double w = shares > 0 ? width * c.share / shares : 0;
        boxes << QRectF(right - w, 0, w, 0);
        right -= w;
    }
    return boxes;
}

int AccountListReport::render(PageCanvas &canvas)
{
    // Laid out on the paper the printer has, inside what it prints.
    const double margin = mmToReport(kMarginMm);
    const QRectF area = canvas.layoutArea(QMarginsF(margin, margin, margin, margin));
    const double left = area.left(), right = area.right(), bottom = area.bottom() - kFooter;
    const QList<QRectF> boxes = columnBoxes(area.left(), area.width());
    const QFont plain = reportFont(9), bold = reportFont(9, true);
    const double line = lineHeight(plain);
    int page = 1;
    const int pages = pageCountOn(*this, canvas);
    double top = area.top();

    const auto cell = [&](int column, double y, const QString &text, const QFont &font, bool fit) {
        const QRectF box = boxes.at(column).adjusted(3, 0, -3, 0);
        const QString shown = fit ? reportTextFitting(font, text, box.width()) : text;
        canvas.text(QRectF(box.left(), y, box.width(), line), shown, font,
                    columns.at(column).alignment | Qt::AlignVCenter, Qt::RightToLeft, false);
    };
    const auto footer = [&] {
        canvas.text(QRectF(left, bottom + 6, right - left, line), pageOfText(page, pages), reportFont(8),
                    Qt::AlignHCenter | Qt::AlignVCenter, Qt::RightToLeft, false);
    };
    const auto columnHeader = [&] {
        canvas.line(QPointF(left, top), QPointF(right, top));
        top += 2;
        for (int c = 0; c < columns.size(); ++c)
            cell(c, top, columns.at(c).title, bold, true);
        top += line;
        canvas.line(QPointF(left, top), QPointF(right, top));
        top += 2;
    };
    const auto take = [&](double height) {
        if (top + height <= bottom)
            return;
        footer();
        canvas.newPage();
        ++page;
        top = area.top();
        columnHeader();
    };

    for (const AccountReportTitle &t : titles) {
        const QFont f = reportFont(t.size, t.bold, t.italic);
        const double h = lineHeight(f);
        canvas.text(QRectF(left, top, right - left, h), t.text, f, Qt::AlignHCenter | Qt::AlignVCenter,
                    Qt::RightToLeft, false);
        top += h;
    }
    top += 6;
    columnHeader();
    for (const QStringList &row : std::as_const(rows)) {
        take(line);
        for (int c = 0; c < columns.size(); ++c)
            cell(c, top, row.value(c), plain, columns.at(c).alignment != Qt::AlignHCenter);
        top += line;
    }
    if (!summary.isEmpty()) {
        take(line * summary.size() + 6);
        canvas.line(QPointF(left, top + 2), QPointF(right, top + 2));
        top += 6;
        for (const AccountReportSummary &s : summary) {
            cell(captionColumn, top, s.caption, bold, false);
            for (int i = 0; i < s.texts.size() && i < summaryColumns.size(); ++i)
                cell(summaryColumns.at(i), top, s.texts.at(i), bold, false);
            top += line;
        }
    }
    footer();
    return page;
}

namespace {

AccountListReport withColumns(QString job, QList<AccountReportColumn> columns)
{
    AccountListReport r;
    r.jobTitle = std::move(job);
    r.columns = std::move(columns);
    return r;
}

constexpr auto kCentre = Qt::AlignHCenter;

} // namespace

AccountListReport accRptForm21(const TurnoverPrint &p)
{
    AccountListReport r =
        withColumns(QStringLiteral("وضعيت گردش يك حساب"), {{QStringLiteral("تاريخ"), 1.1, kCentre},
                                                           {QStringLiteral("شرح"), 3.2},
                                                           {QStringLiteral("بدهكار"), 1.6, kCentre},
                                                           {QStringLiteral("بستانكار"), 1.6, kCentre},
                                                           {QStringLiteral("      مانده"), 2.3, kCentre},
                                                           {QStringLiteral("سند"), 0.7, kCentre}});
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

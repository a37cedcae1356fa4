#include "client/print/ledgerreports.h"

#include "platform/ui/fonts.h"

#include <functional>

namespace korvalis {

namespace {

constexpr double kLedgerMarginMm = 10;
constexpr double kLine = 22;   // one line of text, in report units
constexpr double kFooter = 30; // the page number's band

QFont font(qreal size, bool bold = false)
{
    QFont f = mappedFont(QStringLiteral("Tahoma"), size);
    f.setBold(bold);
    return f;
}

// Where a report's pages are laid out: the paper the printer has less the
// margins, inside what the printer prints.
QRectF pageArea(const PageCanvas &canvas)
{
    const double margin = mmToReport(kLedgerMarginMm);
    return canvas.layoutArea(QMarginsF(margin, margin, margin, margin));
}

// The pages of one report: a running top, a header drawn on each page,
// "page n of m" at each page's foot (`pages` of them, pageCountOn), and a
// new page when a band would pass the foot.
class Pages
{
public:
    Pages(PageCanvas &canvas, int pages, std::function<double(double)> header)
        : m_canvas(canvas), m_header(std::move(header)), m_pages(pages)
    {
        const QRectF area = pageArea(canvas);
        m_left = area.left();
        m_right = area.right();
        m_bottom = area.bottom() - kFooter;
        m_pageTop = area.top();
        m_top = m_header(m_pageTop);
    }
    double left() const { return m_left; }
    double right() const { return m_right; }
    double width() const { return m_right - m_left; }
    // Room for a band of `height`: a new page when it does not fit.
    double take(double height)
    {
        if (m_top + height > m_bottom) {
            footer();
            m_canvas.newPage();
            ++m_page;
            m_top = m_header(m_pageTop);
        }
        const double top = m_top;
        m_top += height;
        return top;
    }
    int finish()
    {
        footer();
        return m_page;
    }
    // A right-to-left text in a box measured from the right edge.
    void text(double fromRight, double width, double top, const QString &t, const QFont &f,
              Qt::Alignment a = Qt::AlignRight)
    {
        m_canvas.text(QRectF(m_right - fromRight - width, top, width, kLine), t, f, a | Qt::AlignVCenter,
                      Qt::RightToLeft, false);
    }
    void rule(double top) { m_canvas.line(QPointF(m_left, top), QPointF(m_right, top)); }

private:
    void footer()
    {
        m_canvas.text(QRectF(m_left, m_bottom + 6, width(), kLine), pageOfText(m_page, m_pages), font(8),
                      Qt::AlignHCenter | Qt::AlignVCenter, Qt::RightToLeft, false);
    }

    PageCanvas &m_canvas;
    std::function<double(double)> m_header;
    double m_left = 0, m_right = 0, m_bottom = 0, m_pageTop = 0, m_top = 0;
    int m_page = 1;
    int m_pages;
};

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

int VoucherReport::render(PageCanvas &canvas)
{
    const QRectF area = pageArea(canvas);
    // Columns from the right: title, description, debit, credit.
    const double w = area.width();
    const double titleW = w * 0.32, descrW = w * 0.36, amountW = w * 0.16;
    // Amounts, numbers and dates print whole: on narrow paper every text
    // prints smaller until the widest fits its column.
    qreal size = 9;
    const auto fits = [&](qreal at) {
        const QFont b = font(at, true);
        const auto within = [&](const QString &text, double width) {
            return reportTextSize(b, text).width() <= width - 4;
        };
        for (const VoucherPrint &v : m_vouchers) {
            if (!within(QStringLiteral("شماره سند ") + QString::number(v.sanadNum), w / 3) ||
                !within(QStringLiteral("تاريخ ") + v.date, w / 3) || !within(v.debitTotal, amountW) ||
                !within(v.creditTotal, amountW) || !within(QStringLiteral("بستانكار"), amountW))
                return false;
            for (const VoucherPrintRow &r : v.rows)
                if (!within(r.bed, amountW) || !within(r.bes, amountW))
                    return false;
        }
        return true;
    };
    while (size > 4 && !fits(size))
        size -= 0.5;
    const QFont plain = font(size), bold = font(size, true);
    // The voucher whose rows run on: a page it goes on to starts with its
    // number, date and column titles again.
    const VoucherPrint *current = nullptr;
    Pages *pagesOf = nullptr;
    const auto voucherHead = [&](const VoucherPrint &v, double top) {
        Pages &pages = *pagesOf;
        pages.text(0, w / 3, top, QStringLiteral("شماره سند ") + QString::number(v.sanadNum), bold);
        pages.text(w / 3, w / 3, top, QStringLiteral("تاريخ ") + v.date, bold, Qt::AlignHCenter);
        pages.text(2 * w / 3, w / 3, top, QStringLiteral("نام اپراتور ") + v.userName, bold, Qt::AlignLeft);
        top += kLine;
        pages.text(0, titleW, top, QStringLiteral("عنوان حساب"), bold);
        pages.text(titleW, descrW, top, QStringLiteral("شرح"), bold);
        pages.text(titleW + descrW, amountW, top, QStringLiteral("بدهكار"), bold, Qt::AlignHCenter);
        pages.text(titleW + descrW + amountW, amountW, top, QStringLiteral("بستانكار"), bold,
                   Qt::AlignHCenter);
        pages.rule(top + kLine + 2);
    };
    constexpr double kVoucherHead = 2 * kLine + 4;
    Pages pages(canvas, pageCountOn(*this, canvas), [&](double top) {
        canvas.text(QRectF(area.left(), top, area.width(), kLine), m_header, font(10, true),
                    Qt::AlignHCenter | Qt::AlignVCenter, Qt::RightToLeft, false);
        canvas.text(QRectF(area.left(), top + kLine, area.width(), kLine), QStringLiteral("سند حسابداري"),
                    font(12, true), Qt::AlignHCenter | Qt::AlignVCenter, Qt::RightToLeft, false);
        top += 2 * kLine + 8;
        if (current) {
            voucherHead(*current, top);
            top += kVoucherHead;
        }
        return top;
    });
    pagesOf = &pages;
    for (const VoucherPrint &v : m_vouchers) {
        current = nullptr;
        voucherHead(v, pages.take(kVoucherHead));
        current = &v;
        for (const VoucherPrintRow &r : v.rows) {
            const double y = pages.take(kLine);
            pages.text(0, titleW, y, reportTextFitting(plain, r.moienName, titleW), plain);
            pages.text(titleW, descrW, y, reportTextFitting(plain, r.descr, descrW), plain);
            pages.text(titleW + descrW, amountW, y, r.bed, plain, Qt::AlignHCenter);
            pages.text(titleW + descrW + amountW, amountW, y, r.bes, plain, Qt::AlignHCenter);
        }
        const double foot = pages.take(2 * kLine + 10);
        pages.rule(foot + 2);
        pages.text(titleW, descrW, foot + 4, QStringLiteral("مبلغ کل:"), bold, Qt::AlignLeft);
        pages.text(titleW + descrW, amountW, foot + 4, v.debitTotal, bold, Qt::AlignHCenter);
        pages.text(titleW + descrW + amountW, amountW, foot + 4, v.creditTotal, bold, Qt::AlignHCenter);
        pages.text(0, w / 2, foot + 4 + kLine, QStringLiteral("محل امضاء مديران:"), plain);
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

int ChartReport::render(PageCanvas &canvas)
{
    const QRectF area = pageArea(canvas);
    const double w = area.width();
    const double left = area.left();
    const double right = area.right();
    const double codeW = w * 0.25;
    Pages pages(canvas, pageCountOn(*this, canvas), [&](double top) {
        canvas.text(QRectF(left, top, w, kLine), m_name, font(11, true), Qt::AlignHCenter | Qt::AlignVCenter,
                    Qt::RightToLeft, false);
        canvas.text(QRectF(right - w + codeW, top + kLine, w - codeW, kLine), QStringLiteral("عنوان حساب "),
                    font(9, true), Qt::AlignRight | Qt::AlignVCenter, Qt::RightToLeft, false);
        canvas.text(QRectF(left, top + kLine, codeW, kLine), QStringLiteral("شماره حساب "), font(9, true),
                    Qt::AlignLeft | Qt::AlignVCenter, Qt::RightToLeft, false);
        canvas.line(QPointF(left, top + 2 * kLine + 2), QPointF(right, top + 2 * kLine + 2));
        return top + 2 * kLine + 6;
    });
    const QFont groupFont = font(10, true), ledgerFont = font(9, true), detailFont = font(9);
    for (const ChartPrintGroup &g : m_groups) {
        const double top = pages.take(kLine);
        pages.text(0, w - codeW, top, g.title, groupFont);
        pages.text(w - codeW, codeW, top, g.code, groupFont, Qt::AlignLeft);
        for (const ChartPrintLedger &l : g.ledgers) {
            const double y = pages.take(kLine);
            pages.text(20, w - codeW - 20, y, l.title, ledgerFont);
            pages.text(w - codeW, codeW, y, l.code, ledgerFont, Qt::AlignLeft);
            for (const ChartPrintDetail &d : l.details) {
                const double z = pages.take(kLine);
                pages.text(40, w - codeW - 40, z, d.title, detailFont);
                pages.text(w - codeW, codeW - 20, z, d.code, detailFont, Qt::AlignLeft);
            }
        }
    }
    return pages.finish();
}

} // namespace korvalis

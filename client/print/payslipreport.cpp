/*
 * Draws one payment, cheque or purchase slip on A5 portrait paper: two header rows and an optional
 * logo, the title, the number and date, the wrapped body lines, the two signature captions, and a
 * footer under the band. layBody picks the body's font and gives the band's height. render and
 * draw each call it with the band's width less 12, so both get the same lines and the same height.
 * render either scales the whole slip down into the printable area or keeps it at its designed
 * place moved inside that area, and it reports one page either way. The free functions build the
 * slips' titles and bodies, with a flag choosing the paying or receiving wording.
 */
#include "client/print/payslipreport.h"

#include "platform/ui/fonts.h"

#include <algorithm>

namespace korvalis {

namespace {

constexpr double kPayslipMarginMm = 10;
constexpr double kBandWidth = 387;
constexpr double kBandHeight = 223;
// The body begins under the number and date; the signature captions stand
// on the band's last line, under the body.
constexpr double kBodyTop = 104;
constexpr double kSignLineHeight = 22;
constexpr double kBodyGap = 2;
// The body starts at 14 points and goes no smaller than 10; past that the band grows taller
// instead.
constexpr int kBodyPointSize = 14;
constexpr int kSmallestBodyPointSize = 10;

QFont boldFont(const char *name, int size)
{
    QFont f = mappedFont(QString::fromLatin1(name), size);
    f.setBold(true);
    return f;
}

// The flag picks the wording for paying a party or for receiving from one; the cheque slips pass
// their issued flag here too.
QString partyPhrase(bool outgoing)
{
    return outgoing ? QStringLiteral("به آقاي/خانم/شرکت") : QStringLiteral("از آقاي/خانم/شرکت");
}

QString closing(bool outgoing)
{
    return outgoing ? QStringLiteral("پرداخت گرديد.") : QStringLiteral("دريافت گرديد.");
}

} // namespace

PaySlipReport::BodyLayout PaySlipReport::layBody(const QStringList &body, double width)
{
    // The body keeps the line above the signatures free: its font steps down
    // until the lines fit there; a body too long even then pushes the
    // signature line (and the band's frame) down below it.
    BodyLayout layout;
    // The room left for the body is 223 - 22 - 2 - 104 = 95 units, between the number row and the
    // signature line.
    const double room = kBandHeight - kSignLineHeight - kBodyGap - kBodyTop;
    double height = 0;
    // Each pass measures every line again at a size one point smaller. If the lines are still
    // taller than the room at 10 points, the loop ends keeping the 10-point font and its measured
    // height.
    for (int size = kBodyPointSize; size >= kSmallestBodyPointSize; --size) {
        layout.font = mappedFont(QStringLiteral("Lotus"), size);
        layout.heights.clear();
        height = 0;
        for (const QString &line : body) {
            layout.heights.append(reportTextSize(layout.font, line, width).height());
            height += layout.heights.last();
        }
        if (height <= room)
            break;
    }
    // The band never shrinks below 223. A body measuring 120 units at 10 points gives 104 + 120 +
    // 2 + 22 = 248.
    layout.bandHeight = std::max(kBandHeight, kBodyTop + height + kBodyGap + kSignLineHeight);
    return layout;
}

PageSetup PaySlipReport::pageSetup() const
{
    PageSetup setup;
    setup.paperMm = QSizeF(148, 210);
    setup.title = m_slip.title.trimmed();
    return setup;
}

QRectF PaySlipReport::titleBand()
{
    const double margin = mmToReport(kPayslipMarginMm);
    const double printable = mmToReport(148 - 2 * kPayslipMarginMm);
    // Centred across the A5 width between the 10 mm margins, with its top at the top margin.
    return QRectF(margin + (printable - kBandWidth) / 2, margin, kBandWidth, kBandHeight);
}

int PaySlipReport::render(PageCanvas &canvas)
{
    const double margin = mmToReport(kPayslipMarginMm);
    const QRectF area = canvas.layoutArea(QMarginsF(margin, margin, margin, margin));
    // The slip's full height is the band plus 18 for the footer, which draw places 4 below the
    // band and 14 high.
    const double height = layBody(m_slip.body, kBandWidth - 12).bandHeight + 18;
    // The scale stays 1 while the slip fits. An area 300 units wide gives 300 / 387, about 0.78,
    // unless the height needs an even smaller scale.
    const double scale = std::min({1.0, area.width() / kBandWidth, area.height() / height});
    if (scale < 1) {
        ScaledCanvas smaller(canvas, scale);
        draw(smaller, QRectF(area.topLeft() / scale, QSizeF(kBandWidth, kBandHeight)));
        return 1;
    }
    const QRectF designed = titleBand();
    // Here the scale is 1, so the area is at least 387 wide and the clamp's lower bound never
    // exceeds its upper one. The band keeps its designed left edge unless the printer's area cuts
    // into it.
    const double left = std::clamp(designed.left(), area.left(), area.right() - kBandWidth);
    draw(canvas, QRectF(QPointF(left, std::max(designed.top(), area.top())), designed.size()));
    return 1;
}

void PaySlipReport::draw(PageCanvas &canvas, const QRectF &band) const
{
    const double x = band.left();
    const double y = band.top();
    const double w = band.width();
    // The frame takes the band height from layBody, so a long body stretches the frame down to the
    // signature line below it.
    if (m_slip.framed)
        canvas.frame(QRectF(x, y, w, layBody(m_slip.body, w - 12).bandHeight));
    const auto rtl = Qt::RightToLeft;
    const QFont titr = boldFont("Titr", 14);
    const QFont lotus = boldFont("Lotus", 14);
    canvas.text(QRectF(x + 60, y + 4, w - 120, 26), m_slip.firstRow, titr, Qt::AlignCenter, rtl, false);
    canvas.text(QRectF(x + 60, y + 30, w - 120, 26), m_slip.secondRow, lotus, Qt::AlignCenter, rtl, false);
    if (!m_slip.logo.isNull())
        canvas.image(QRectF(x + 4, y + 4, 53, 49), m_slip.logo);
    canvas.text(QRectF(x + 60, y + 56, w - 120, 26), m_slip.title, titr, Qt::AlignCenter, rtl, false);
    const QFont small = mappedFont(QStringLiteral("Tahoma"), 9);
    canvas.text(QRectF(x + w - 58, y + 84, 52, 18), QStringLiteral("شماره:"), small,
                Qt::AlignRight | Qt::AlignVCenter, rtl, false);
    canvas.text(QRectF(x + w - 178, y + 84, 118, 18), m_slip.number, small, Qt::AlignRight | Qt::AlignVCenter,
                rtl, false);
    canvas.text(QRectF(x + 120, y + 84, 52, 18), QStringLiteral("تاريخ:"), small,
                Qt::AlignRight | Qt::AlignVCenter, rtl, false);
    // The date is the only text laid out left to right.
    canvas.text(QRectF(x + 6, y + 84, 112, 18), m_slip.date, small, Qt::AlignRight | Qt::AlignVCenter,
                Qt::LeftToRight, false);
    const BodyLayout body = layBody(m_slip.body, w - 12);
    // The lines stack one under another at their measured heights, and each is wrapped at the same
    // width layBody measured it at.
    double top = y + kBodyTop;
    for (int i = 0; i < m_slip.body.size(); ++i) {
        const double h = body.heights.value(i);
        canvas.text(QRectF(x + 6, top, w - 12, h), m_slip.body[i], body.font, Qt::AlignRight | Qt::AlignTop,
                    rtl, true);
        top += h;
    }
    // The signature captions sit on the band's last 22 units, wherever a grown band ends.
    const double signTop = y + body.bandHeight - kSignLineHeight;
    canvas.text(QRectF(x + w - 126, signTop, 120, 18), QStringLiteral("امضاي مشتري"), small,
                Qt::AlignRight | Qt::AlignVCenter, rtl, false);
    canvas.text(QRectF(x + 6, signTop, 120, 18), QStringLiteral("امضاي صندوقدار"), small,
                Qt::AlignLeft | Qt::AlignVCenter, rtl, false);
    canvas.text(QRectF(x, y + body.bandHeight + 4, w, 14), m_slip.footer,
                mappedFont(QStringLiteral("Tahoma"), 8), Qt::AlignCenter, rtl, false);
}

QString paymentSlipTitle(bool isPayment)
{
    return isPayment ? QStringLiteral(" پرداخت وجه") : QStringLiteral("دريافت وجه");
}

QString paymentSlipBody(const QString &amountText, const QString &forText, const QString &partyName,
                        const QString &chequeNum, const QString &chequeDateText, bool isPayment,
                        const QString &currency)
{
    const QString blank = QStringLiteral(" ");
    QString line = QStringLiteral(" مبلغ ") + amountText + blank + currency;
    line += blank + partyPhrase(isPayment) + blank + partyName + blank;
    // The cheque clause is added only when a cheque number is given.
    if (!chequeNum.isEmpty())
        line += blank + QStringLiteral("طي چک شماره") + blank + chequeNum + blank +
                QStringLiteral("به تاريخ") + blank + chequeDateText + blank;
    line += QStringLiteral(" بابت  ") + forText + blank;
    line += closing(isPayment);
    return line;
}

QString chequeSlipTitle(bool isIssued)
{
    return isIssued ? QStringLiteral(" پرداخت چک") : QStringLiteral(" دريافت چک");
}

QString chequeSlipBody(const QString &checkNum, const QString &costText, const QString &bank,
                       const QString &branch, const QString &accNum, const QString &partyName,
                       const QString &dueDate, const QString &payDate, const QString &descr, bool isIssued,
                       const QString &currency)
{
    const QString blank = QStringLiteral(" ");
    QString line = QStringLiteral(" چک به شماره ") + checkNum + blank;
    line += blank + QStringLiteral(" بانک ") + bank;
    line += QStringLiteral(" شعبه ") + branch;
    line += QStringLiteral(" شماره حساب ") + accNum;
    line += blank + QStringLiteral(" مبلغ ") + costText + blank + blank + currency + QStringLiteral("  ");
    line += blank + partyPhrase(isIssued) + blank + partyName + blank;
    line += QStringLiteral(" بابت  ") + descr + blank;
    line += QStringLiteral(" تاريخ سررسيد  ") + dueDate + blank;
    line +=
        (isIssued ? QStringLiteral(" تاريخ پرداخت  ") : QStringLiteral(" تاريخ دريافت  ")) + payDate + blank;
    line += closing(isIssued);
    return line;
}

QString purchaseSlipTitle()
{
    return QStringLiteral("ثبت فاکتور خريد");
}

QStringList purchaseSlipBody(const QString &amountText, const QString &operatorName, const QString &timeText,
                             const QString &descr, const QString &currency)
{
    const QString blank = QStringLiteral(" ");
    // Three lines: the amount with its currency, the operator's name with the time, and the
    // description as given.
    return {QStringLiteral(" مبلغ فاکتور ") + amountText + blank + blank + currency + QStringLiteral("  "),
            QStringLiteral("نام اپراتور :  ") + operatorName + QStringLiteral("     ") +
                QStringLiteral("ساعت: ") + timeText,
            descr};
}

} // namespace korvalis

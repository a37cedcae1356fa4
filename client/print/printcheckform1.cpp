/*
 * Prints a cheque onto the bank's form, with the form itself as the page. Each of five texts is
 * placed by its distances in millimetres from the form's right and top edges and sized to its
 * measured text. The constructor turns each anchor into a box in millimetres once, and doesNotFit
 * and render convert that box to report units. PrintCheck has the operator confirm the payee,
 * builds the labels, keeps a copy of them and hands the report to printReport.
 */
#include "client/print/printcheckform1.h"

#include "client/print/reportprinting.h"
#include "common/ui/tmb.h"
#include "platform/ui/fonts.h"

namespace korvalis {

namespace {

QFont tahoma(int size, bool bold)
{
    QFont font = mappedFont(QStringLiteral("Tahoma"), size);
    font.setBold(bold);
    return font;
}

} // namespace

ChequeReport::ChequeReport(int pageWidth, int pageLength, QList<ChequeLabel> labels)
    : m_labels(std::move(labels))
{
    m_setup.paperMm = QSizeF(pageWidth, pageLength);
    m_setup.title = QStringLiteral("چاپ چک");
    for (ChequeLabel &label : m_labels) {
        const QSizeF size = reportTextSize(label.font, label.text);
        const double width = reportToMm(size.width());
        const double height = reportToMm(size.height());
        // The text ends `right` from the right edge and its bottom lies at `top`. A 180 mm form
        // with right 20, a text 30 × 5 mm and top 40 gives the box (130, 35, 30, 5).
        label.box = QRectF(pageWidth - label.right - width, label.top - height, width, height);
    }
}

PageSetup ChequeReport::pageSetup() const
{
    return m_setup;
}

QString ChequeReport::doesNotFit(const QSizeF &paper, const QRectF &printable) const
{
    // The printable area is widened by half a unit on every side so that rounding alone does not
    // refuse a label.
    const QRectF area = printable.adjusted(-0.5, -0.5, 0.5, 0.5);
    const QRectF sheet(QPointF(0, 0), paper);
    // Only the first label that falls outside is reported; the ones after it are not checked.
    for (const ChequeLabel &label : m_labels) {
        // What a text's layout puts beyond the cheque's edge is cut there
        // on any printer; what stands on the cheque must be printed.
        const QRectF box = QRectF(mmToReport(label.box.x()), mmToReport(label.box.y()),
                                  mmToReport(label.box.width()), mmToReport(label.box.height()))
                               .intersected(sheet);
        // An empty text, or a box lying wholly off the sheet, needs nothing printed and passes.
        if (label.text.isEmpty() || box.isEmpty() || area.contains(box))
            continue;
        return QStringLiteral(
                   "«%1» در %2 ميليمتري از راست و %3 ميليمتري از بالاي چک، جايي كه چاپگر چاپ "
                   "نمي كند، قرار مي گيرد.\nلطفا جاي آن را در تنظيم چک يا حاشيه هاي چاپگر تغيير دهيد.")
            .arg(label.text)
            .arg(label.right)
            .arg(label.top);
    }
    return {};
}

int ChequeReport::render(PageCanvas &canvas)
{
    for (const ChequeLabel &label : std::as_const(m_labels)) {
        const QRectF box(mmToReport(label.box.x()), mmToReport(label.box.y()),
                         mmToReport(label.box.width()) + 1, mmToReport(label.box.height()));
        canvas.text(box, label.text, label.font, Qt::AlignLeft | Qt::AlignTop, Qt::RightToLeft, false);
    }
    return 1;
}

bool TPrintCheckForm1::PrintCheck(int PageWidth, int PageLength, int Date1Right, int Date1Top, int Date2Right,
                                  int Date2Top, int Price1Right, int Price1Top, int Price2Right,
                                  int Price2Top, int CName1Right, int CName1Top, const QString &DateDigits,
                                  const QString &DateWords, const QString &AmountWords,
                                  const QString &AmountDigits, const QString &Payee)
{
    // The generic payee is offered as the bearer before the operator confirms. Declining returns
    // false before anything is laid out or shown.
    QString payee = Payee == QStringLiteral("متفرقه") ? QStringLiteral("حامل") : Payee;
    if (!MB->ReadCompleteInfo(payee, QStringLiteral("گيرنده چک"), QStringLiteral("اطلاعات دقيق"),
                              QStringLiteral("STRING")))
        return false;
    // The amounts in words and in digits are fenced with "###" on both sides.
    const QString hashes = QStringLiteral("###");
    ChequeReport report(PageWidth, PageLength,
                        {
                            {QStringLiteral("Date1"), DateDigits, tahoma(8, true), Date1Right, Date1Top, {}},
                            {QStringLiteral("Date2"), DateWords, tahoma(8, false), Date2Right, Date2Top, {}},
                            {QStringLiteral("Price1"),
                             hashes + AmountWords + hashes,
                             tahoma(9, true),
                             Price1Right,
                             Price1Top,
                             {}},
                            {QStringLiteral("CName1"), payee, tahoma(9, false), CName1Right, CName1Top, {}},
                            {QStringLiteral("Price2"),
                             hashes + AmountDigits + hashes,
                             tahoma(8, true),
                             Price2Right,
                             Price2Top,
                             {}},
                        });
    // This keeps the laid-out boxes so that labels() can return them after the call.
    m_labels = report.labels();
    printReport(report, true, false, m_parent);
    return true;
}

} // namespace korvalis

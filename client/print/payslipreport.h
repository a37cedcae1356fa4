#pragma once

#include "platform/ui/reportpage.h"

#include <QFont>
#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>

namespace korvalis {

// The printed slip of a payment or receipt, a cheque or a purchase: one
// framed title band (387 x 223 units) on A5 paper, portrait, 10 mm margins,
// and a summary band with one centred footer line.
struct PaySlip
{
    QString firstRow;  // QRLabel1: the first header row ("Titr" bold 14)
    QString secondRow; // QRLabel2: the second header row ("Lotus" bold 14)
    QString title;     // QRLabel3 ("Titr" bold 14)
    QString number;    // QRLabel5, after "شماره:"
    QString date;      // QRLabel7, after "تاريخ:": the working date as date text
    QStringList body;  // QRMemo1: its lines, each word-wrapped ("Lotus" 14)
    QImage logo;       // QRImage1, stretched into 53 x 49 at the top left
    bool framed = true;
    QString footer; // QRLabel8 (size 8); empty: nothing printed
};

// The slip as a report.
class PaySlipReport : public ReportDocument
{
public:
    explicit PaySlipReport(PaySlip slip) : m_slip(std::move(slip)) {}
    PageSetup pageSetup() const override;
    int render(PageCanvas &canvas) override;
    const PaySlip &slip() const { return m_slip; }

    // The title band in report units, on the paper as designed (a body too
    // long for it makes it taller). A printer whose margins reach into it
    // gets it moved inside what it prints, smaller where it is too narrow.
    static QRectF titleBand();

    // The body's font and its lines' heights, and the band's height, for
    // lines wrapped at `width`.
    struct BodyLayout
    {
        QFont font;
        QList<double> heights;
        double bandHeight = 0;
    };
    static BodyLayout layBody(const QStringList &body, double width);

private:
    // Draws the slip with its band at `band` (report units).
    void draw(PageCanvas &canvas, const QRectF &band) const;

    PaySlip m_slip;
};

// The bodies of the slips (one line each, the purchase three), built from
// the values as the windows pass them; currency is the currency unit's name.
QString paymentSlipTitle(bool isPayment);
QString paymentSlipBody(const QString &amountText, const QString &forText, const QString &partyName,
                        const QString &chequeNum, const QString &chequeDateText, bool isPayment,
                        const QString &currency);
QString chequeSlipTitle(bool isIssued);
QString chequeSlipBody(const QString &checkNum, const QString &costText, const QString &bank,
                       const QString &branch, const QString &accNum, const QString &partyName,
                       const QString &dueDate, const QString &payDate, const QString &descr, bool isIssued,
                       const QString &currency);
QString purchaseSlipTitle();
QStringList purchaseSlipBody(const QString &amountText, const QString &operatorName, const QString &timeText,
                             const QString &descr, const QString &currency);

} // namespace korvalis

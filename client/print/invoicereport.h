#pragma once

// The printed invoice over plain data, on one of the three band models of
// invoicebands.h: the A4/roll invoice, the A5 invoice and the custom-width
// strip. The elements keep their names on the page (PageCanvas element
// names), and an element whose option is off prints in white.

#include "client/print/invoicebands.h"
#include "platform/ui/reportpage.h"

#include <QHash>
#include <QImage>
#include <QList>
#include <QString>

namespace korvalis {

// The invoice print options the server keeps (GetFactorProperties).
struct InvoiceOptions
{
    QString FirstRow, SecondRow, Eghtesadi, Hazineh;
    bool UnitPrice = false, TotalPrice = false, Takhfif = false, Check = false, Pardakhti = false,
         Mandeh = false, MandehTo = false, Full = false, Other = false;
};

struct InvoicePrint
{
    InvoiceOptions options;
    QString kind; // "فروش", "خريد", "برگشت از فروش"
    // Header fields by name: FactNum, Date11, CName, Address, TelNo,
    // Takhfif1, Naghd1, Check1, Nesieh1, Descr.
    QHash<QString, QString> header;
    qint64 totalPrice = 0, takhfif = 0, otherPrices = 0;
    QString salutation;
    qint64 balance = 0;       // the party's balance now (debit positive)
    qint64 balanceBefore = 0; // A4/roll: before the invoice
    qint64 balanceAfter = 0;  // A4/roll: after it
    int balanceDate = 0;      // yyyymmdd
    QString footer;
    QString ads; // the custom strip's credit line
    QImage logo; // null: no logo
    // Row fields by name: RowNo, BarCode, Name1, Num, Num1, Div1,
    // UnitPrice1, UnitPrice2, TotalPrice, Descr.
    QList<QHash<QString, QString>> rows;
    double topMm = 10;
    bool paperIsA4 = false;
    int copies = 1;
    QString printerName;
};

// Texts every layout shares.
namespace invoicetext {
// "اضافه وجه:" for a negative discount, else "تخفيف:".
QString discountCaption(qint64 takhfif);
// TotalPrice plus Takhfif.
qint64 total(const InvoicePrint &invoice);
// "نام فروشنده:" for a purchase ("خريد"), else "نام خريدار:".
QString namePrefix(const QString &kind);
} // namespace invoicetext

class InvoiceReport : public ReportDocument
{
public:
    // `elements`: the layout's band model as it stands (a custom strip
    // already scaled by `scale`).
    InvoiceReport(InvoiceLayoutKind kind, QList<BandElement> elements, InvoicePrint invoice,
                  double scale = 1);

    PageSetup pageSetup() const override;
    int render(PageCanvas &canvas) override;

    // The elements after the report's preparation: texts, flags and the
    // vertical arrangement applied.
    const QList<BandElement> &elements() const { return m_elements; }
    // Band heights in report units; a row's height as measured.
    double bandHeight(InvoiceBand band) const;
    double rowHeight(int row) const { return m_rowHeights.value(row); }
    double descriptionHeight(int row) const { return m_descrHeights.value(row); }
    double pageLengthMm() const { return m_pageLengthMm; }

private:
    void prepareA4();
    void prepareA5();
    void prepareCustom();
    void arrangeCustom();
    void measureRows();
    double paperWidthMm() const;
    double bandWidth() const;
    double leftMarginMm() const;
    double bottomMarginMm() const;
    void whiten(std::initializer_list<const char *> names);
    void hide(std::initializer_list<const char *> names);
    void setText(const char *name, const QString &text);
    QString valueOf(const BandElement &e, int row) const;
    double drawBand(PageCanvas &canvas, InvoiceBand band, double top, int row);

    InvoiceLayoutKind m_kind;
    QList<BandElement> m_elements;
    InvoicePrint m_invoice;
    double m_scale;
    double m_left = 0; // the bands' left edge on the page being drawn
    QHash<int, double> m_bandHeights;
    QList<double> m_rowHeights, m_descrHeights;
    double m_pageLengthMm = 297;
    // How much the A5 summary's total line grew for its amount in words.
    double m_totalWordsExtra = 0;
    // The frames each option governs: band frames and element frames.
    bool m_fullFrames = true;
    QStringList m_whiteFrames;
};

// The settings window's live sample: a sale of two rows on the custom strip
// at its design width with `options`, its first line in Titr 14 pt bold and
// its second in Tahoma 8 pt, without logo, drawn at screen resolution.
QImage invoiceSampleImage(const InvoiceOptions &options);

} // namespace korvalis

/*
 * Builds the three fixed invoice layouts as lists of BandElement, each placed by band, a rectangle
 * in report units, a font and an alignment, and looks elements up by name. Design appends elements
 * in design order with a default family and size; font and framed change an element in place and
 * return it, so their calls nest around label and data. invoiceDesign picks a layout by kind, and
 * findElement reaches a placed element by its name. invoicescale turns a strip's paper width in
 * millimetres into a scale and applies it to the left edges, widths, font sizes and logo of a
 * layout.
 */
#include "client/print/invoicebands.h"

#include "common/core/numbers.h"
#include "platform/ui/fonts.h"

#include <algorithm>
#include <cmath>

namespace korvalis {

using namespace Qt::StringLiterals;

namespace {

using B = InvoiceBand;
// Short alignment names for the tables below; R is the default alignment of every label and data
// element.
constexpr Qt::Alignment R = Qt::AlignRight;
constexpr Qt::Alignment L = Qt::AlignLeft;
constexpr Qt::Alignment C = Qt::AlignHCenter;

// Collects a layout's elements in design order.
class Design
{
public:
    // Every element takes this family and size unless font() later overrides them.
    Design(QString family, int size) : m_family(std::move(family)), m_size(size) {}

    // Returns a reference to the copy held in the list, not to the local e, so callers can set
    // more fields on it. The reference is good only until the next append, since QList may
    // reallocate; every caller here finishes with it before adding another element.
    BandElement &label(B band, const char *name, const QString &text, int x, int y, int w, int h,
                       Qt::Alignment alignment = R)
    {
        BandElement e;
        e.name = QString::fromLatin1(name);
        e.band = band;
        e.text = text;
        e.rect = QRect(x, y, w, h);
        e.family = m_family;
        e.pointSize = m_size;
        e.alignment = alignment;
        m_elements.append(e);
        return m_elements.last();
    }
    // A data element is a label with empty text that names the record field it prints.
    BandElement &data(B band, const char *name, const char *field, int x, int y, int w, int h,
                      Qt::Alignment alignment = R)
    {
        BandElement &e = label(band, name, QString(), x, y, w, h, alignment);
        e.dataField = QString::fromLatin1(field);
        return e;
    }
    // The logo always lands in the Title band, flagged as an image, with empty text.
    void logo(const char *name, int x, int y, int w, int h)
    {
        BandElement &e = label(B::Title, name, QString(), x, y, w, h);
        e.image = true;
    }
    // Moves the list out, so a Design yields its elements once; a second call gets the moved-from
    // list.
    QList<BandElement> take() { return std::move(m_elements); }

private:
    QString m_family;
    int m_size;
    QList<BandElement> m_elements;
};

// Overrides the family, size and boldness set by Design and returns the same element, so it can
// wrap label() and be wrapped by framed().
BandElement &font(BandElement &e, const char *family, int size, bool bold)
{
    e.family = QString::fromLatin1(family);
    e.pointSize = size;
    e.bold = bold;
    return e;
}

BandElement &framed(BandElement &e)
{
    e.framed = true;
    return e;
}

// The A4/roll invoice: 718 units between margins of 10 mm.
QList<BandElement> a4Design()
{
    // Coordinates run from the left edge of the 718-unit band: QRLabel4 spans 658 to 718, the
    // right end, and its FactNum field fills 518 to 658 beside it. Labels made with empty text
    // print nothing unless their text is set later; findElement reaches them by name.
    Design d(u"Lotus"_s, 11);
    font(d.label(B::Title, "QRLabel1", {}, 90, 0, 538, 30, C), "Titr", 12, true);
    d.logo("QRImage1", 0, 0, 80, 60);
    font(d.label(B::Title, "QRLabel3", u"فاكتور فروش"_s, 90, 30, 538, 30, C), "Titr", 12, true);
    d.label(B::Title, "QRLabel4", u"شماره:"_s, 658, 64, 60, 24);
    d.data(B::Title, "QRDBText1", "FactNum", 518, 64, 140, 24);
    d.label(B::Title, "QRLabel5", u"تاريخ:"_s, 140, 64, 60, 24);
    d.data(B::Title, "QRDBText2", "Date11", 0, 64, 140, 24);
    d.label(B::Title, "QRLabel6", u"فروشنده:"_s, 638, 88, 80, 24);
    d.label(B::Title, "QRLabel7", {}, 379, 88, 259, 24);
    d.label(B::Title, "QRLabel9", u"نام خريدار:"_s, 239, 88, 120, 24);
    d.data(B::Title, "QRDBText3", "CName", 0, 88, 239, 24);
    d.label(B::Title, "QRLabel8", u"نشاني:"_s, 658, 112, 60, 24);
    d.label(B::Title, "QRLabel2", {}, 379, 112, 279, 24);
    d.label(B::Title, "QRLabel64", u"نشاني:"_s, 299, 112, 60, 24);
    d.label(B::Title, "QRLabel65", {}, 0, 112, 299, 24);
    d.label(B::Title, "QRLabel60", u"تلفن:"_s, 658, 136, 60, 24);
    d.label(B::Title, "QRLabel61", {}, 379, 136, 279, 24);
    d.label(B::Title, "QRLabel63", u"تلفن:"_s, 299, 136, 60, 24);
    d.label(B::Title, "QRLabel62", {}, 0, 136, 299, 24);

    // One table column: its title text, the names of its title label and row cell, the field the
    // cell prints, and the x and width both share.
    struct Column
    {
        const char *title, *titleName, *cell, *field;
        int x, w;
        Qt::Alignment alignment;
    };
    // The columns tile the band from right to left with no gap: 678 + 40 = 718, 574 + 104 = 678,
    // and so on down to the last at 0, 80 wide.
    const Column columns[] = {{"رديف", "QRLabel10", "QRDBText4", "RowNo", 678, 40, C},
                              {"كد كالا", "QRLabel11", "QRDBText5", "BarCode", 574, 104, C},
                              {"شرح ", "QRLabel12", "QRDBText6", "Name1", 380, 194, R},
                              {"محتوي", "QRLabel13", "QRDBText7", "Div1", 320, 60, C},
                              {"مقدار", "QRLabel14", "QRDBText8", "Num", 240, 80, C},
                              {"قيمت جزء", "QRLabel15", "QRDBText9", "UnitPrice1", 160, 80, L},
                              {"قيمت واحد", "QRLabel66", "QRDBText10", "UnitPrice2", 80, 80, L},
                              {"قيمت كل", "QRLabel67", "QRDBText11", "TotalPrice", 0, 80, L}};
    // Each column yields a framed bold title, 26 high, in ColumnTitles and a framed cell, 24 high,
    // in Row, at the same x and width, so the titles line up over the cells.
    for (const Column &c : columns) {
        framed(font(d.label(B::ColumnTitles, c.titleName, QString::fromUtf8(c.title), c.x, 0, c.w, 26, C),
                    "Lotus", 12, true));
        BandElement &cell = framed(d.data(B::Row, c.cell, c.field, c.x, 0, c.w, 24, c.alignment));
        // Only the Name1 cell wraps; the other cells keep one line.
        cell.wrap = QLatin1String(c.field) == "Name1"_L1;
    }

    // Summary: the total at the top; the amounts one per line at the left;
    // the description and the balance to date at the right; the footer and
    // the two signatures last.
    d.label(B::Summary, "QRLabel68", u"كل مبلغ به حروف:"_s, 608, 2, 110, 24);
    d.label(B::Summary, "QRLabel69", {}, 250, 2, 358, 24);
    d.label(B::Summary, "QRLabel70", u"مبلغ كل:"_s, 130, 2, 70, 24);
    framed(d.label(B::Summary, "QRLabel71", {}, 0, 2, 130, 24, L));
    const struct
    {
        const char *name, *text, *amountName, *field;
    } amounts[] = {{"QRLabel72", "تخفيف:", "QRDBText12", "Takhfif1"},
                   {"QRLabel73", "پرداختي:", "QRDBText13", "Naghd1"},
                   {"QRLabel74", "چك:", "QRDBText14", "Check1"},
                   {"QRLabel75", "مانده:", "QRDBText15", "Nesieh1"}};
    // The amounts stack in 24-unit steps below the total line, which spans 2 to 26: Takhfif1 at
    // 28, Naghd1 at 52, Check1 at 76, Nesieh1 at 100, leaving y at 124.
    int y = 28;
    for (const auto &a : amounts) {
        d.label(B::Summary, a.name, QString::fromUtf8(a.text), 130, y, 80, 24);
        d.data(B::Summary, a.amountName, a.field, 0, y, 130, 24, L);
        y += 24;
    }
    // These two lines follow at y 124 and 148, so y reaches 148 before the balance label.
    d.label(B::Summary, "QRLabel76", u"حساب قبل:"_s, 130, y, 80, 24);
    d.label(B::Summary, "QRLabel77", {}, 0, y, 130, 24, L);
    y += 24;
    d.label(B::Summary, "QRLabel78", u"حساب کل:"_s, 130, y, 80, 24);
    d.label(B::Summary, "QRLabel79", {}, 0, y, 130, 24, L);
    // The description has a fixed top of 52 and a height of 72, so it spans 52 to 124 at the
    // right, beside the last three amounts, which sit at 0 to 210.
    d.data(B::Summary, "QRDBText16", "Descr", 300, 52, 418, 72).wrap = true;
    // Shares the line at y 148 with the "حساب کل:" pair, on the right side.
    d.label(B::Summary, "QRLabel80", u"مانده حساب تا تاريخ "_s, 468, y, 250, 24);
    d.label(B::Summary, "QRLabel81", {}, 300, y, 168, 24);
    // Steps of 28 rather than 24 leave 4 units between lines: the footer at 176 and the signatures
    // at 204.
    y += 28;
    d.label(B::Summary, "QRLabel82", {}, 0, y, 718, 24, C).wrap = true;
    y += 28;
    d.label(B::Summary, "QRLabel83", u"امضاء فروشنده"_s, 468, y, 250, 24);
    d.label(B::Summary, "QRLabel84", u"امضاء خريدار"_s, 0, y, 250, 24, L);
    return d.take();
}

// The A5 invoice: 499 units between margins of 8 mm.
QList<BandElement> a5Design()
{
    // This band is 499 units wide: the number caption spans 449 to 499, and the columns again tile
    // right to left, 464 + 35 = 499 down to 0 + 82.
    Design d(u"Lotus"_s, 10);
    font(d.label(B::Title, "QRLabel16", {}, 80, 0, 339, 26, C), "Titr", 10, true);
    d.label(B::Title, "QRLabel18", u"شماره:"_s, 449, 2, 50, 22);
    d.data(B::Title, "QRDBText20", "FactNum", 389, 2, 60, 22);
    d.logo("QRImage2", 0, 0, 60, 45);
    font(d.label(B::Title, "QRLabel17", {}, 80, 26, 339, 22, C), "Lotus", 10, true);
    font(d.label(B::Title, "QRLabel37", u"فاكتور فروش"_s, 150, 48, 199, 26, C), "Titr", 10, true);
    d.label(B::Title, "QRLabel34", u"تلفن:"_s, 100, 52, 40, 22);
    d.label(B::Title, "QRLabel35", {}, 0, 52, 100, 22);
    d.label(B::Title, "QRLabel38", u"تاريخ:"_s, 100, 76, 40, 22);
    d.data(B::Title, "QRDBText21", "Date11", 0, 76, 100, 22);
    d.label(B::Title, "QRLabel36", u"نام خريدار:"_s, 379, 76, 120, 22);
    d.data(B::Title, "QRDBText22", "CName", 160, 76, 219, 22);

    const struct
    {
        const char *title, *titleName, *cell, *field;
        int x, w;
        Qt::Alignment alignment;
    } columns[] = {{"رديف", "QRLabel19", "QRDBText23", "RowNo", 464, 35, C},
                   {"نام جنس", "QRLabel20", "QRDBText24", "Name1", 249, 215, R},
                   {"تعداد/مقدار", "QRLabel21", "QRDBText25", "Num1", 164, 85, C},
                   {"قيمت واحد", "QRLabel22", "QRDBText26", "UnitPrice1", 82, 82, L},
                   {"قيمت كل", "QRLabel23", "QRDBText27", "TotalPrice", 0, 82, L}};
    for (const auto &c : columns) {
        framed(font(d.label(B::ColumnTitles, c.titleName, QString::fromUtf8(c.title), c.x, 0, c.w, 22, C),
                    "Lotus", 10, true));
        BandElement &cell = framed(d.data(B::Row, c.cell, c.field, c.x, 0, c.w, 20, c.alignment));
        cell.wrap = QLatin1String(c.field) == "Name1"_L1;
    }

    // Summary lines (tops set by the layout: one line of 6.2 mm each).
    d.label(B::Summary, "QRLabel45", {}, 200, 0, 297, 22);
    framed(d.label(B::Summary, "QRLabel44", {}, 2, 0, 150, 22, L));
    d.label(B::Summary, "QRLabel24", u"كل مبلغ به حروف:"_s, 409, 0, 88, 22);
    d.label(B::Summary, "QRLabel25", {}, 170, 0, 239, 22);
    d.label(B::Summary, "QRLabel26", u"مبلغ كل:"_s, 100, 0, 70, 22);
    framed(d.label(B::Summary, "QRLabel27", {}, 2, 0, 98, 22, L));
    d.label(B::Summary, "QRLabel28", u"تخفيف:"_s, 437, 0, 60, 22);
    d.data(B::Summary, "QRDBText28", "Takhfif1", 372, 0, 65, 22);
    d.label(B::Summary, "QRLabel29", u"پرداختي:"_s, 312, 0, 60, 22);
    d.data(B::Summary, "QRDBText29", "Naghd1", 247, 0, 65, 22);
    d.label(B::Summary, "QRLabel30", u"چك:"_s, 207, 0, 40, 22);
    d.data(B::Summary, "QRDBText30", "Check1", 132, 0, 75, 22);
    d.label(B::Summary, "QRLabel31", u"مانده:"_s, 82, 0, 50, 22);
    d.data(B::Summary, "QRDBText31", "Nesieh1", 2, 0, 80, 22);
    d.label(B::Summary, "QRLabel39", u"مانده حساب تا تاريخ "_s, 320, 0, 177, 22);
    d.label(B::Summary, "QRLabel40", {}, 200, 0, 120, 22);
    d.label(B::Summary, "QRLabel41", {}, 2, 0, 198, 22, L);
    d.label(B::Summary, "QRLabel42", u"امضاء خريدار"_s, 300, 0, 197, 22);
    d.label(B::Summary, "QRLabel43", u"امضاء فروشنده"_s, 2, 0, 197, 22, L);
    d.label(B::Summary, "QRLabel46", {}, 0, 0, 499, 17, C);
    return d.take();
}

// The custom strip at scale 1: 284 units wide. The vertical arrangement is
// made when the report starts (InvoiceReport), from the fonts as they are
// then; the tops here only give the design order.
QList<BandElement> customDesign()
{
    // The strip is 284 units wide: the number caption ends at 254 + 30 = 284, and the columns tile
    // from 258 + 26 down to 0 + 54.
    Design d(u"Lotus"_s, 8);
    font(d.label(B::Title, "QRLabel16", {}, 44, 0, 178, 20, C), "Titr", 10, true);
    d.label(B::Title, "QRLabel18", u"شماره:"_s, 254, 0, 30, 14);
    font(d.data(B::Title, "QRDBText1", "FactNum", 222, 0, 32, 14), "Arial", 7, false);
    d.logo("QRImage2", 2, 0, 24, 24);
    font(d.label(B::Title, "QRLabel17", {}, 44, 20, 196, 16, C), "Lotus", 10, true);
    font(d.label(B::Title, "QRLabel37", u"فاکتور "_s, 60, 36, 164, 20, C), "Titr", 10, true);
    d.label(B::Title, "QRLabel33", u"تلفن:"_s, 44, 36, 26, 14);
    d.label(B::Title, "QRLabel35", {}, 0, 36, 44, 14);
    font(d.label(B::Title, "QRLabel36", {}, 90, 56, 194, 14), "Lotus", 8, true);
    d.label(B::Title, "QRLabel38", u"تاريخ:"_s, 60, 56, 30, 14);
    d.data(B::Title, "QRDBText2", "Date11", 0, 56, 60, 14);
    font(d.label(B::Title, "QRLabel2", u"آدرس: "_s, 0, 70, 284, 14), "Lotus", 8, true).wrap = true;

    const struct
    {
        const char *title, *titleName, *cell, *field;
        int x, w;
        Qt::Alignment alignment;
    } columns[] = {{"رديف", "QRLabel19", "QRDBText3", "RowNo", 258, 26, C},
                   {"   نام جنس   ", "QRLabel20", "QRDBText4", "Name1", 154, 104, R},
                   {"مقدار", "QRLabel21", "QRDBText5", "Num1", 104, 50, C},
                   {"قيمت واحد", "QRLabel22", "QRDBText6", "UnitPrice1", 54, 50, L},
                   {"قيمت كل", "QRLabel23", "QRDBText7", "TotalPrice", 0, 54, L}};
    for (const auto &c : columns) {
        framed(font(d.label(B::ColumnTitles, c.titleName, QString::fromUtf8(c.title), c.x, 0, c.w, 14, C),
                    "Lotus", 8, true));
        BandElement &cell = framed(d.data(B::Row, c.cell, c.field, c.x, 0, c.w, 14, c.alignment));
        cell.wrap = QLatin1String(c.field) == "Name1"_L1;
    }
    // The row description has its own RowDescription band across the whole 284 units and wraps.
    d.data(B::RowDescription, "QRDBText8", "Descr", 0, 0, 284, 14).wrap = true;

    framed(d.label(B::Summary, "QRLabel45", {}, 57, 0, 227, 14));
    framed(d.label(B::Summary, "QRLabel44", {}, 1, 0, 56, 14, L));
    d.label(B::Summary, "QRLabel47", u"مبلغ كل:  "_s, 57, 14, 40, 14);
    framed(d.label(B::Summary, "QRLabel46", {}, 1, 14, 56, 14, L));
    d.label(B::Summary, "QRLabel49", u" كل مبلغ به حروف:"_s, 97, 14, 187, 14).wrap = true;
    d.label(B::Summary, "QRLabel50", u"تخفيف:"_s, 232, 28, 52, 14);
    d.data(B::Summary, "QRDBText9", "Takhfif1", 142, 28, 90, 14);
    d.label(B::Summary, "QRLabel51", u"پرداختي:"_s, 90, 28, 52, 14);
    d.data(B::Summary, "QRDBText10", "Naghd1", 0, 28, 90, 14);
    d.label(B::Summary, "QRLabel52", u"چك:"_s, 232, 42, 52, 14);
    d.data(B::Summary, "QRDBText11", "Check1", 142, 42, 90, 14);
    d.label(B::Summary, "QRLabel53", u"مانده:"_s, 90, 42, 52, 14);
    d.data(B::Summary, "QRDBText12", "Nesieh1", 0, 42, 90, 14);
    d.label(B::Summary, "QRLabel54", u"مانده حساب تا تاريخ : "_s, 154, 56, 130, 14);
    d.label(B::Summary, "QRLabel55", {}, 84, 56, 70, 14);
    d.label(B::Summary, "QRLabel43", {}, 0, 56, 84, 14, L).wrap = true;
    d.label(B::Summary, "QRLabel57", u"امضاء فروشنده"_s, 142, 70, 142, 14);
    d.label(B::Summary, "QRLabel58", u"امضاء خريدار"_s, 0, 70, 142, 14, L);
    d.label(B::Summary, "QRLabel59", {}, 0, 84, 284, 14, C).wrap = true;
    // The "ads" line, Tahoma 5 and 8 high, is skipped by scaleElements, so it keeps these values
    // at every scale.
    font(d.label(B::Summary, "ads", {}, 0, 98, 284, 8, C), "Tahoma", 5, false);
    return d.take();
}

} // namespace

QFont BandElement::font() const
{
    // Clamping the size to at least 1 keeps scaled sizes usable: scaledFontSize(5, 0.3) gives 5 −
    // trunc(6.67) = −1, printed at 1.
    QFont f = mappedFont(family, std::max(1, pointSize));
    f.setBold(bold);
    f.setItalic(italic);
    return f;
}

QList<BandElement> invoiceDesign(InvoiceLayoutKind kind)
{
    // A4Roll and A5 return their own layouts; Custom, and any value outside these cases, falls
    // through to the custom strip.
    switch (kind) {
    case InvoiceLayoutKind::A4Roll:
        return a4Design();
    case InvoiceLayoutKind::A5:
        return a5Design();
    case InvoiceLayoutKind::Custom:
        break;
    }
    return customDesign();
}

BandElement *findElement(QList<BandElement> &elements, const QString &name)
{
    // Linear search that returns the first element with the name, or nullptr when none matches.
    // The pointer stays valid only while the list is not resized.
    for (BandElement &e : elements)
        if (e.name == name)
            return &e;
    return nullptr;
}

const BandElement *findElement(const QList<BandElement> &elements, const QString &name)
{
    for (const BandElement &e : elements)
        if (e.name == name)
            return &e;
    return nullptr;
}

namespace invoicescale {

double scaleForWidth(int widthMm)
{
    // The scale is the width less 16 mm over 75, kept to thousandths by roundAmount: 91 mm gives
    // 75 × 1000 / 75 = 1000, so 1.0, and 58 mm gives 560, so 0.56.
    return double(roundAmount((widthMm - 16) * 1000.0 / 75)) / 1000;
}

int scaledLength(int length, double scale)
{
    // Truncation rounds positive lengths down: 284 at scale 0.56 is 159.04, so 159.
    return int(std::trunc(scale * length));
}

int scaledFontSize(int size, double scale)
{
    // Below 1 the size drops by trunc(2 / scale): 8 at 0.56 loses trunc(3.57) = 3, giving 5. Above
    // 1 it grows by trunc(1.5 × scale): 8 at 1.2 gains 1. Exactly 1 keeps it.
    if (scale < 1)
        return size - int(std::trunc(2 / scale));
    if (scale > 1)
        return size + int(std::trunc(1.5 * scale));
    return size;
}

QSize scaledLogoSize(QSize size, double scale)
{
    // The logo changes only above 1.5 or below 1: 24×24 at 0.56 uses factor 0.84, giving 20×20,
    // and at 2 uses 1.33, giving 32×32; scales from 1 to 1.5 keep it as designed.
    double factor = 0;
    if (scale > 1.5)
        factor = scale * 2 / 3;
    else if (scale < 1)
        factor = scale * 3 / 2;
    else
        return size;
    return QSize(int(std::trunc(factor * size.width())), int(std::trunc(factor * size.height())));
}

double rightMarginMm(double scale)
{
    // kStripWidth is converted from units at 96 per inch to millimetres, and the margin grows by
    // the part of that width the scale takes away. At scale 1 it is just kRightMarginMm.
    const double w = kStripWidth * 25.4 / 96;
    return kRightMarginMm + w - scale * w;
}

void scaleElements(QList<BandElement> &elements, double scale)
{
    // At exactly 1 the design stands as it is, fonts included.
    if (scale == 1)
        return;
    for (BandElement &e : elements) {
        if (e.name == "ads"_L1)
            continue;
        if (e.image) {
            // An image keeps its top, moves its left edge by the scale and resizes by
            // scaledLogoSize, not by the scale itself.
            e.rect.moveLeft(scaledLength(e.rect.left(), scale));
            e.rect.setSize(scaledLogoSize(e.rect.size(), scale));
            continue;
        }
        // Only horizontal values scale: the left edge and width change, while the top and height
        // stay as designed.
        e.rect = QRect(scaledLength(e.rect.left(), scale), e.rect.top(), scaledLength(e.rect.width(), scale),
                       e.rect.height());
        e.pointSize = scaledFontSize(e.pointSize, scale);
    }
}

} // namespace invoicescale

} // namespace korvalis

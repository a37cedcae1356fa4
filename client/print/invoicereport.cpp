#include "client/print/invoicereport.h"

#include "common/core/jalali.h"
#include "common/core/numbers.h"
#include "platform/ui/fonts.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

namespace korvalis {

using namespace Qt::StringLiterals;

namespace {

constexpr double kA5LineMm = 6.2;     // one line of the A5 summary
constexpr double kA5SummaryMm = 36.0; // with the other-costs line
constexpr double kCustomBottomMm = 5;

// Room between a text and its element's sides: a framed element's text keeps
// off its frame, any other off the band's frame and the lines beside it.
constexpr double kFramedPad = 4;
constexpr double kTextPad = 3;
// The smallest size a text of one line is printed at to fit its box.
constexpr double kSmallestFitPointSize = 5;
// The least size an amount in words prints at on one line; a longer one wraps.
constexpr double kLeastWordsPointSize = 6;

double textPad(const BandElement &e)
{
    return e.framed ? kFramedPad : kTextPad;
}

// The height a text takes in its element: one line, or the lines it wraps
// into at the element's width inside its padding.
double textHeight(const BandElement &e, const QString &text)
{
    const QFont font = e.font();
    const double line = std::ceil(reportTextSize(font, u"ي"_s).height());
    if (!e.wrap || text.isEmpty())
        return line;
    const double width = std::max(1.0, e.rect.width() - 2 * textPad(e));
    return std::max(line, std::ceil(reportTextSize(font, text, width).height()));
}

// `font`, or a smaller size of it at which `text` fits `width`.
QFont fittingFont(QFont font, const QString &text, double width)
{
    double size = font.pointSizeF();
    while (size > kSmallestFitPointSize && reportTextSize(font, text).width() > width) {
        size = std::max(kSmallestFitPointSize, size - 0.5);
        font.setPointSizeF(size);
    }
    return font;
}

double unitsToMm(double units)
{
    return reportToMm(units);
}

// The height of an amount in words wrapped in its element, measured a
// little narrower than it is, so that a printer that draws it a shade
// wider still has room for every line.
double wordsHeight(const BandElement &e)
{
    const double width = std::max(1.0, e.rect.width() - 2 * textPad(e));
    const double line = std::ceil(reportTextSize(e.font(), u"ي"_s).height());
    return std::max(line, std::ceil(reportTextSize(e.font(), e.text, width * 0.95).height()));
}

// An amount in words printed whole: on one line where it fits its element
// at kLeastWordsPointSize or larger, else wrapped between its words at its
// own size, the element as tall as its lines. The units it grew by.
double wordsWhole(BandElement &e)
{
    if (e.text.isEmpty())
        return 0;
    const double width = std::max(1.0, e.rect.width() - 2 * textPad(e));
    const QFont fitting = fittingFont(e.font(), e.text, width);
    if (fitting.pointSizeF() >= kLeastWordsPointSize && reportTextSize(fitting, e.text).width() <= width)
        return 0;
    e.wrap = true;
    const double height = wordsHeight(e) + 2;
    const double grown = std::max(0.0, height - e.rect.height());
    e.rect.setHeight(int(std::ceil(height)));
    return std::ceil(grown);
}

} // namespace

namespace invoicetext {

QString discountCaption(qint64 takhfif)
{
    return takhfif < 0 ? u"اضافه وجه:"_s : u"تخفيف:"_s;
}

qint64 total(const InvoicePrint &invoice)
{
    return invoice.totalPrice + invoice.takhfif;
}

QString namePrefix(const QString &kind)
{
    return kind == u"خريد"_s ? u"نام فروشنده:"_s : u"نام خريدار:"_s;
}

} // namespace invoicetext

InvoiceReport::InvoiceReport(InvoiceLayoutKind kind, QList<BandElement> elements, InvoicePrint invoice,
                             double scale)
    : m_kind(kind), m_elements(std::move(elements)), m_invoice(std::move(invoice)), m_scale(scale)
{
    switch (m_kind) {
    case InvoiceLayoutKind::A4Roll:
        prepareA4();
        break;
    case InvoiceLayoutKind::A5:
        prepareA5();
        break;
    case InvoiceLayoutKind::Custom:
        prepareCustom();
        break;
    }
    if (!m_invoice.options.Full || m_invoice.logo.isNull())
        for (BandElement &e : m_elements)
            if (e.image)
                e.visible = false;

    // Band heights: the custom strip's come from its arrangement, the fixed
    // layouts' from their design.
    for (InvoiceBand band : {InvoiceBand::Title, InvoiceBand::ColumnTitles, InvoiceBand::Row}) {
        if (m_bandHeights.contains(int(band)))
            continue;
        int bottom = 0;
        for (const BandElement &e : std::as_const(m_elements))
            if (e.band == band && !e.image)
                bottom = std::max(bottom, e.rect.bottom() + 1);
        m_bandHeights.insert(int(band), bottom + (band == InvoiceBand::Title ? 4 : 0));
    }
    if (!m_bandHeights.contains(int(InvoiceBand::Summary))) {
        int bottom = 0;
        for (const BandElement &e : std::as_const(m_elements))
            if (e.band == InvoiceBand::Summary)
                bottom = std::max(bottom, e.rect.bottom() + 1);
        m_bandHeights.insert(int(InvoiceBand::Summary), bottom + 4);
    }
    measureRows();

    const double top = m_invoice.topMm;
    const int rows = int(m_invoice.rows.size());
    if (m_invoice.paperIsA4) {
        m_pageLengthMm = 297;
    } else if (m_kind == InvoiceLayoutKind::A4Roll) {
        // One row band more than the rows, each row as high as its name
        // makes it.
        double rowsMm = unitsToMm(bandHeight(InvoiceBand::Row));
        for (double h : std::as_const(m_rowHeights))
            rowsMm += unitsToMm(h);
        m_pageLengthMm = top + bottomMarginMm() + unitsToMm(bandHeight(InvoiceBand::Title)) +
                         unitsToMm(bandHeight(InvoiceBand::ColumnTitles)) + rowsMm +
                         unitsToMm(bandHeight(InvoiceBand::Summary)) + 2;
    } else if (m_kind == InvoiceLayoutKind::Custom) {
        double length = top + bottomMarginMm() + unitsToMm(bandHeight(InvoiceBand::Title)) +
                        unitsToMm(bandHeight(InvoiceBand::ColumnTitles)) +
                        unitsToMm(bandHeight(InvoiceBand::Summary)) + 15 +
                        rows * (unitsToMm(bandHeight(InvoiceBand::Row)) + 1);
        // Each row and each description line lengthens the paper as it prints.
        for (int r = 0; r < rows; ++r)
            length += unitsToMm(m_rowHeights.at(r)) + 12 + unitsToMm(m_descrHeights.at(r));
        m_pageLengthMm = length;
    }
    if (m_kind == InvoiceLayoutKind::A5)
        m_pageLengthMm = 210;
}

double InvoiceReport::bandHeight(InvoiceBand band) const
{
    return m_bandHeights.value(int(band));
}

double InvoiceReport::paperWidthMm() const
{
    switch (m_kind) {
    case InvoiceLayoutKind::A4Roll:
        return 210;
    case InvoiceLayoutKind::A5:
        return 148;
    case InvoiceLayoutKind::Custom:
        break;
    }
    // The width the strip was scaled for: scale = (width - 16) / 75.
    return std::round(m_scale * 75 + 2 * invoicescale::kLeftMarginMm);
}

double InvoiceReport::leftMarginMm() const
{
    return m_kind == InvoiceLayoutKind::A4Roll ? 10 : 8;
}

double InvoiceReport::bottomMarginMm() const
{
    return m_kind == InvoiceLayoutKind::A4Roll ? 10 : kCustomBottomMm;
}

PageSetup InvoiceReport::pageSetup() const
{
    PageSetup setup;
    setup.paperMm = QSizeF(paperWidthMm(), m_pageLengthMm);
    // Paper as long as the invoice goes to a roll printer; any other prints
    // it on A4 sheets.
    setup.continuous = m_kind != InvoiceLayoutKind::A5 && !m_invoice.paperIsA4;
    setup.sheetMm = QSizeF(210, 297);
    setup.title = u"فاكتور "_s + m_invoice.header.value(u"FactNum"_s);
    setup.copies = m_invoice.copies;
    setup.printerName = m_invoice.printerName;
    return setup;
}

void InvoiceReport::whiten(std::initializer_list<const char *> names)
{
    for (const char *name : names)
        if (BandElement *e = findElement(m_elements, QLatin1String(name)))
            e->white = true;
}

void InvoiceReport::hide(std::initializer_list<const char *> names)
{
    for (const char *name : names)
        if (BandElement *e = findElement(m_elements, QLatin1String(name)))
            e->visible = false;
}

void InvoiceReport::setText(const char *name, const QString &text)
{
    if (BandElement *e = findElement(m_elements, QLatin1String(name)))
        e->text = text;
}

void InvoiceReport::prepareA4()
{
    const InvoiceOptions &o = m_invoice.options;
    const qint64 total = invoicetext::total(m_invoice);
    setText("QRLabel1", o.FirstRow);
    setText("QRLabel7", o.FirstRow);
    setText("QRLabel9", u"نام خريدار:"_s + m_invoice.salutation);
    setText("QRLabel2", o.SecondRow);
    setText("QRLabel65", m_invoice.header.value(u"Address"_s));
    setText("QRLabel61", o.Eghtesadi);
    setText("QRLabel62", m_invoice.header.value(u"TelNo"_s));
    setText("QRLabel69", GetNum(total));
    setText("QRLabel71", IntToStr1(total));
    setText("QRLabel72", invoicetext::discountCaption(m_invoice.takhfif));
    setText("QRLabel77", balanceText(m_invoice.balanceBefore));
    setText("QRLabel79", balanceText(m_invoice.balanceAfter));
    setText("QRLabel80", u"مانده حساب تا تاريخ "_s + DateToStr1(m_invoice.balanceDate));
    setText("QRLabel81", balanceText(m_invoice.balance));
    setText("QRLabel82", m_invoice.footer);
    // The amount in words whole: where it wraps, what stands below its
    // line in the summary moves down by what it grew.
    if (BandElement *words = findElement(m_elements, u"QRLabel69"_s)) {
        const int below = words->rect.bottom();
        if (const double grown = wordsWhole(*words); grown > 0)
            for (BandElement &e : m_elements)
                if (e.band == InvoiceBand::Summary && e.rect.top() > below)
                    e.rect.moveTop(e.rect.top() + int(grown));
    }
    if (!o.UnitPrice)
        whiten({"QRDBText9"});
    if (!o.TotalPrice)
        whiten({"QRDBText11"});
    if (!o.Takhfif)
        whiten({"QRLabel72", "QRDBText12"});
    if (!o.Pardakhti)
        whiten({"QRLabel73", "QRDBText13"});
    if (!o.Check)
        whiten({"QRLabel74", "QRDBText14"});
    if (!o.Mandeh)
        whiten({"QRLabel75", "QRDBText15"});
    if (!o.MandehTo)
        whiten({"QRLabel80", "QRLabel81"});
    if (!o.Full) {
        whiten({"QRLabel1", "QRLabel2", "QRLabel3", "QRLabel4", "QRLabel5", "QRLabel9", "QRLabel10",
                "QRLabel12", "QRLabel14", "QRLabel15", "QRLabel67"});
        m_fullFrames = false;
        m_whiteFrames = {u"QRLabel10"_s, u"QRLabel12"_s, u"QRLabel14"_s, u"QRLabel15"_s,
                         u"QRLabel67"_s, u"QRLabel71"_s, u"QRDBText4"_s, u"QRDBText6"_s,
                         u"QRDBText8"_s, u"QRDBText9"_s, u"QRDBText11"_s};
    }
}

void InvoiceReport::prepareA5()
{
    const InvoiceOptions &o = m_invoice.options;
    const qint64 total = invoicetext::total(m_invoice);
    setText("QRLabel16", o.FirstRow);
    setText("QRLabel17", o.SecondRow);
    setText("QRLabel35", o.Eghtesadi);
    setText("QRLabel36", u"نام خريدار:"_s + m_invoice.salutation);
    setText("QRLabel45", o.Hazineh);
    setText("QRLabel44", IntToStr1(m_invoice.otherPrices));
    setText("QRLabel25", GetNum(total));
    setText("QRLabel27", IntToStr1(total));
    setText("QRLabel28", invoicetext::discountCaption(m_invoice.takhfif));
    setText("QRLabel39", u"مانده حساب تا تاريخ "_s + DateToStr1(m_invoice.balanceDate) + u':');
    setText("QRLabel40", balanceText(m_invoice.balance));
    setText("QRLabel41", GetNum(std::abs(m_invoice.balance)));
    setText("QRLabel46", m_invoice.footer);
    if (!o.UnitPrice)
        whiten({"QRDBText26"});
    if (!o.TotalPrice)
        whiten({"QRDBText27"});
    if (!o.Takhfif)
        whiten({"QRLabel28", "QRDBText28"});
    if (!o.Pardakhti)
        whiten({"QRLabel29", "QRDBText29"});
    if (!o.Check)
        whiten({"QRLabel30", "QRDBText30"});
    if (!o.Mandeh)
        whiten({"QRLabel31", "QRDBText31"});
    if (!o.Other)
        whiten({"QRLabel44", "QRLabel45"});
    if (!o.MandehTo)
        whiten({"QRLabel39", "QRLabel40", "QRLabel41"});
    if (!o.Full) {
        whiten({"QRLabel16", "QRLabel17", "QRLabel37", "QRLabel18", "QRLabel34", "QRLabel38", "QRLabel35",
                "QRLabel36", "QRLabel19", "QRLabel20", "QRLabel21", "QRLabel22", "QRLabel23"});
        m_fullFrames = false;
        m_whiteFrames = {u"QRLabel19"_s,  u"QRLabel20"_s,  u"QRLabel21"_s,  u"QRLabel22"_s,
                         u"QRLabel23"_s,  u"QRLabel44"_s,  u"QRLabel27"_s,  u"QRDBText23"_s,
                         u"QRDBText24"_s, u"QRDBText25"_s, u"QRDBText26"_s, u"QRDBText27"_s};
    }

    // The summary's lines, 6.2 mm each; without the other-costs line every
    // later line moves up by one.
    const double pitch = mmToReport(kA5LineMm);
    const double first = mmToReport(0.4);
    const struct
    {
        int line;
        std::initializer_list<const char *> names;
    } lines[] = {{0, {"QRLabel45", "QRLabel44"}},
                 {1, {"QRLabel24", "QRLabel25", "QRLabel26", "QRLabel27"}},
                 {2,
                  {"QRLabel28", "QRDBText28", "QRLabel29", "QRDBText29", "QRLabel30", "QRDBText30",
                   "QRLabel31", "QRDBText31"}},
                 {3, {"QRLabel39", "QRLabel40", "QRLabel41"}},
                 {4, {"QRLabel42", "QRLabel43"}},
                 {5, {"QRLabel46"}}};
    // An amount in words too long for its line even at the least size
    // wraps, whole: its line grows and the lines after it move down.
    double extra[6] = {0, 0, 0, 0, 0, 0};
    for (const auto &[name, line] : {std::pair{"QRLabel25", 1}, std::pair{"QRLabel41", 3}}) {
        BandElement *e = findElement(m_elements, QLatin1String(name));
        if (!e || wordsWhole(*e) <= 0)
            continue;
        extra[line] = std::max(0.0, std::ceil(e->rect.height() - (pitch - 2)));
    }
    m_totalWordsExtra = extra[1];
    for (const auto &l : lines) {
        const int line = (o.Other || l.line == 0) ? l.line : l.line - 1;
        double below = 0;
        for (int k = 0; k < l.line; ++k)
            below += extra[k];
        for (const char *name : l.names)
            if (BandElement *e = findElement(m_elements, QLatin1String(name)))
                e->rect.moveTop(int(std::lround(first + line * pitch + below)));
    }
    double grown = 0;
    for (const double e : extra)
        grown += e;
    m_bandHeights.insert(int(InvoiceBand::Summary),
                         mmToReport(o.Other ? kA5SummaryMm : kA5SummaryMm - kA5LineMm) + grown);
}

void InvoiceReport::prepareCustom()
{
    const InvoiceOptions &o = m_invoice.options;
    const qint64 total = invoicetext::total(m_invoice);
    setText("QRLabel16", o.FirstRow);
    setText("QRLabel17", o.SecondRow);
    setText("QRLabel37", u"فاکتور "_s + m_invoice.kind);
    setText("QRLabel35", o.Eghtesadi);
    setText("QRLabel36", invoicetext::namePrefix(m_invoice.kind) + u' ' + m_invoice.salutation + u' ' +
                             m_invoice.header.value(u"CName"_s));
    setText("QRLabel2", u"آدرس: "_s + m_invoice.header.value(u"Address"_s));
    setText("QRLabel45", u"  "_s + o.Hazineh);
    setText("QRLabel44", IntToStr1(m_invoice.otherPrices));
    setText("QRLabel46", IntToStr1(total));
    setText("QRLabel49", u" كل مبلغ به حروف:"_s + GetNum(total));
    setText("QRLabel50", invoicetext::discountCaption(m_invoice.takhfif));
    setText("QRLabel54", u"مانده حساب تا تاريخ : "_s + DateToStr1(m_invoice.balanceDate) + u' ');
    setText("QRLabel55", balanceText(m_invoice.balance));
    setText("QRLabel43", GetNum(std::abs(m_invoice.balance)));
    setText("QRLabel59", m_invoice.footer);
    setText("ads", m_invoice.ads);
    if (o.Eghtesadi.isEmpty())
        hide({"QRLabel33"});
    if (!o.UnitPrice)
        whiten({"QRDBText6"});
    if (!o.TotalPrice)
        whiten({"QRDBText7"});
    if (!o.Takhfif)
        whiten({"QRLabel50", "QRDBText9"});
    if (!o.Pardakhti)
        whiten({"QRLabel51", "QRDBText10"});
    if (!o.Check)
        whiten({"QRLabel52", "QRDBText11"});
    if (!o.Mandeh)
        whiten({"QRLabel53", "QRDBText12"});
    if (!o.Other)
        hide({"QRLabel44", "QRLabel45"});
    if (!o.MandehTo)
        whiten({"QRLabel54", "QRLabel55", "QRLabel43"});
    if (!o.Full) {
        whiten({"QRLabel16", "QRLabel17", "QRLabel37", "QRLabel18", "QRLabel33", "QRLabel38", "QRLabel35",
                "QRLabel36", "QRLabel21", "QRLabel19", "QRLabel20", "QRLabel22"});
        m_fullFrames = false;
        m_whiteFrames = {u"QRLabel44"_s, u"QRLabel45"_s, u"QRLabel46"_s, u"QRLabel19"_s,
                         u"QRLabel20"_s, u"QRLabel21"_s, u"QRLabel22"_s, u"QRDBText3"_s,
                         u"QRDBText4"_s, u"QRDBText5"_s, u"QRDBText6"_s, u"QRDBText7"_s};
    }
    arrangeCustom();
}

void InvoiceReport::arrangeCustom()
{
    QList<BandElement> &els = m_elements;
    auto el = [&els](const char *name) -> BandElement & {
        BandElement *e = findElement(els, QLatin1String(name));
        Q_ASSERT(e);
        return *e;
    };
    // Every text takes the height of its font (its wrapped lines).
    for (BandElement &e : els)
        if (!e.image)
            e.rect.setHeight(int(textHeight(e, e.text)));
    auto below = [](BandElement &e, const BandElement &above) {
        e.rect.moveTop(above.rect.top() + above.rect.height());
    };
    auto level = [](BandElement &e, const BandElement &with) { e.rect.moveTop(with.rect.top()); };

    // 1. the title band
    el("QRLabel16").rect.moveTop(0);
    level(el("QRLabel18"), el("QRLabel16"));
    level(el("QRDBText1"), el("QRLabel16"));
    below(el("QRLabel17"), el("QRLabel16"));
    below(el("QRLabel37"), el("QRLabel17"));
    level(el("QRLabel35"), el("QRLabel37"));
    level(el("QRLabel33"), el("QRLabel37"));
    below(el("QRLabel36"), el("QRLabel33"));
    below(el("QRLabel2"), el("QRLabel36"));
    level(el("QRDBText2"), el("QRLabel36"));
    level(el("QRLabel38"), el("QRLabel36"));
    m_bandHeights.insert(int(InvoiceBand::Title), el("QRLabel2").rect.bottom() + 1 + 1);

    // 2. the column titles
    m_bandHeights.insert(int(InvoiceBand::ColumnTitles), el("QRLabel19").rect.height());
    for (BandElement &e : els)
        if (e.band == InvoiceBand::ColumnTitles)
            e.rect.setHeight(el("QRLabel19").rect.height());

    // 3. the summary, across: the amounts under the row totals
    const int right = invoicescale::scaledLength(invoicescale::kStripWidth, m_scale);
    // The amounts as wide as the unit prices' column, or as the total and
    // the other costs need at their size (at most half the strip): a long
    // total prints whole, its words beside it wrapping in less room.
    int amountWidth = el("QRDBText6").rect.left() + 2;
    for (const char *name : {"QRLabel44", "QRLabel46"}) {
        const BandElement &e = el(name);
        if (e.visible && !e.text.isEmpty())
            amountWidth = std::max(
                amountWidth,
                std::min(right / 2,
                         int(std::ceil(reportTextSize(e.font(), e.text).width() + 2 * textPad(e))) + 2));
    }
    for (const char *name : {"QRLabel44", "QRLabel46"}) {
        BandElement &e = el(name);
        e.rect.setLeft(1);
        e.rect.setWidth(amountWidth);
    }
    BandElement &l45 = el("QRLabel45");
    l45.rect.setLeft(el("QRLabel44").rect.right() + 1);
    l45.rect.setRight(right - 1);
    BandElement &l47 = el("QRLabel47");
    l47.rect.moveLeft(l45.rect.left());
    BandElement &l49 = el("QRLabel49");
    l49.rect.setLeft(l47.rect.right() + 1);
    l49.rect.setRight(right - 1);
    l49.rect.setHeight(int(wordsHeight(l49)));
    el("QRLabel43").rect.setHeight(int(wordsHeight(el("QRLabel43"))));

    // 4. the summary, down
    int top = 0;
    if (el("QRLabel44").visible) {
        el("QRLabel44").rect.moveTop(0);
        el("QRLabel45").rect.moveTop(0);
        top = el("QRLabel44").rect.bottom() + 1;
    }
    for (const char *name : {"QRLabel46", "QRLabel47", "QRLabel49"})
        el(name).rect.moveTop(top);
    top = std::max(el("QRLabel46").rect.bottom(), el("QRLabel49").rect.bottom()) + 1;
    for (const auto &line :
         {std::initializer_list<const char *>{"QRLabel50", "QRDBText9", "QRLabel51", "QRDBText10"},
          std::initializer_list<const char *>{"QRLabel52", "QRDBText11", "QRLabel53", "QRDBText12"}}) {
        int bottom = top;
        for (const char *name : line) {
            el(name).rect.moveTop(top);
            bottom = std::max(bottom, el(name).rect.bottom() + 1);
        }
        top = bottom;
    }
    int bottom = top;
    for (const char *name : {"QRLabel43", "QRLabel55", "QRLabel54"}) {
        el(name).rect.moveTop(top);
        bottom = std::max(bottom, el(name).rect.bottom() + 1);
    }
    el("QRLabel57").rect.moveTop(bottom);
    level(el("QRLabel58"), el("QRLabel57"));
    below(el("QRLabel59"), el("QRLabel57"));
    BandElement &ads = el("ads");
    ads.pointSize = 5;
    ads.rect.setLeft(0);
    ads.rect.setWidth(right);
    ads.rect.setHeight(int(textHeight(ads, ads.text)));
    below(ads, el("QRLabel59"));
    m_bandHeights.insert(int(InvoiceBand::Summary), ads.rect.bottom() + 1);
    m_bandHeights.insert(int(InvoiceBand::Row), el("QRDBText3").rect.height() + 2);
}

void InvoiceReport::measureRows()
{
    const double designRow = bandHeight(InvoiceBand::Row);
    const BandElement *name = nullptr;
    const BandElement *descr = nullptr;
    for (const BandElement &e : std::as_const(m_elements)) {
        if (e.band == InvoiceBand::Row && e.dataField == "Name1"_L1)
            name = &e;
        if (e.band == InvoiceBand::RowDescription)
            descr = &e;
    }
    for (const auto &row : std::as_const(m_invoice.rows)) {
        double height = designRow;
        if (name) {
            const QString text = row.value(u"Name1"_s);
            const QFont font = name->font();
            const QSizeF size = reportTextSize(font, text);
            // The lines the name takes at its cell's width: by its width, or
            // by its word breaks where those need more.
            const double width = std::max(1, name->rect.width());
            const double lineHeight = std::ceil(reportTextSize(font, u"ي"_s).height());
            const int byWidth = int(std::ceil((size.width() + 1) / width));
            const int byWords =
                text.isEmpty() ? 1
                               : int(std::lround(reportTextSize(font, text, width).height() / lineHeight));
            const int lines = std::max({1, byWidth, byWords});
            if (m_kind == InvoiceLayoutKind::Custom)
                height = (lineHeight + 2) * lines;
            else
                height = std::max(designRow, lineHeight * lines + 4);
        }
        m_rowHeights.append(height);
        const QString text = row.value(u"Descr"_s);
        if (descr && text.size() > 4)
            m_descrHeights.append(textHeight(*descr, text) + 2);
        else
            m_descrHeights.append(0);
    }
}

QString InvoiceReport::valueOf(const BandElement &e, int row) const
{
    if (!e.isData())
        return e.text;
    if (e.band == InvoiceBand::Row || e.band == InvoiceBand::RowDescription)
        return m_invoice.rows.value(row).value(e.dataField);
    return m_invoice.header.value(e.dataField);
}

double InvoiceReport::bandWidth() const
{
    switch (m_kind) {
    case InvoiceLayoutKind::A4Roll:
        return 718;
    case InvoiceLayoutKind::A5:
        return 499;
    case InvoiceLayoutKind::Custom:
        break;
    }
    return invoicescale::scaledLength(invoicescale::kStripWidth, m_scale);
}

double InvoiceReport::drawBand(PageCanvas &canvas, InvoiceBand band, double top, int row)
{
    const double left = m_left;
    double height = bandHeight(band);
    if (band == InvoiceBand::Row)
        height = m_rowHeights.at(row);
    else if (band == InvoiceBand::RowDescription)
        height = m_descrHeights.at(row);
    if (height <= 0)
        return 0;
    const double width = bandWidth();
    const QRectF bandBox(left, top, width, height);

    if (band == InvoiceBand::ColumnTitles && m_kind == InvoiceLayoutKind::Custom) {
        canvas.setElementName(u"ColumnTitles"_s);
        canvas.setColor(QColor(0xc0, 0xc0, 0xc0));
        canvas.fillRect(bandBox);
    }
    if (band == InvoiceBand::Summary && m_kind == InvoiceLayoutKind::A5 && m_invoice.options.Full) {
        // The two rectangles of the summary's first lines; without the
        // other-costs line the second lies on the first.
        const double pitch = mmToReport(kA5LineMm);
        const double first = mmToReport(0.4);
        canvas.setColor(Qt::black);
        canvas.setElementName(u"QRShape1"_s);
        canvas.frame(QRectF(left, top + first - 1, width, pitch - 1));
        canvas.setElementName(u"QRShape2"_s);
        canvas.frame(QRectF(left, top + first - 1 + (m_invoice.options.Other ? pitch : 0), width,
                            pitch - 1 + m_totalWordsExtra));
    }
    for (const BandElement &e : std::as_const(m_elements)) {
        if (e.band != band || !e.visible)
            continue;
        QRectF box(left + e.rect.x(), top + e.rect.y(), e.rect.width(), e.rect.height());
        if (band == InvoiceBand::Row || band == InvoiceBand::RowDescription)
            box.setHeight(height);
        canvas.setElementName(e.name);
        if (e.image) {
            canvas.setColor(Qt::black);
            canvas.image(box, m_invoice.logo);
            continue;
        }
        canvas.setColor(e.white ? Qt::white : Qt::black);
        const QString text = valueOf(e, row);
        // Texts keep off the frames and lines beside them, and a text of one
        // line too wide for its box is printed smaller, never cut.
        const double pad = textPad(e);
        const QRectF inside = box.adjusted(pad, 0, -pad, 0);
        canvas.text(inside, text, e.wrap ? e.font() : fittingFont(e.font(), text, inside.width()),
                    e.alignment | (e.wrap ? Qt::AlignTop : Qt::AlignVCenter), Qt::RightToLeft, e.wrap);
        if (e.framed) {
            canvas.setColor(m_whiteFrames.contains(e.name) ? Qt::white : Qt::black);
            canvas.frame(box);
        }
    }
    if (band == InvoiceBand::ColumnTitles || band == InvoiceBand::Row || band == InvoiceBand::Summary) {
        canvas.setElementName(QString());
        canvas.setColor(m_fullFrames ? Qt::black : Qt::white);
        canvas.frame(bandBox);
    }
    if (band == InvoiceBand::Title && m_kind == InvoiceLayoutKind::A5) {
        canvas.setElementName(QString());
        canvas.setColor(Qt::black);
        canvas.line(QPointF(left, top + height - 1), QPointF(left + width, top + height - 1));
    }
    canvas.setColor(Qt::black);
    canvas.setElementName(QString());
    return height;
}

int InvoiceReport::render(PageCanvas &target)
{
    // The bands are as wide as the layout makes them: a printer that prints
    // a narrower area gets the whole invoice smaller (the frame lines a unit
    // inside the area).
    const double width = bandWidth();
    const double printableWidth = target.printableArea().width() - 2;
    const double fit = printableWidth > 0 && printableWidth < width ? printableWidth / width : 1;
    ScaledCanvas smaller(target, fit);
    PageCanvas &canvas = fit < 1 ? static_cast<PageCanvas &>(smaller) : target;
    // The pages are laid out on the paper the canvas draws on, whatever
    // paper the layout asked for, within the area its printer prints: the
    // layout's margins, or the printer's where those are wider; the bands
    // stand at their left margin, moved in as far as the printer needs.
    const QRectF area =
        canvas.layoutArea(QMarginsF(0, mmToReport(m_invoice.topMm), 0, mmToReport(bottomMarginMm())));
    m_left = std::clamp(mmToReport(leftMarginMm()), area.left(), std::max(area.left(), area.right() - width));
    // A print of more than one page says "page n of m" at each page's foot:
    // in the bottom margin where the printer prints it, else in a band the
    // rows leave free.
    const int count = pageCountOn(*this, target);
    const QFont footerFont = mappedFont(u"Tahoma"_s, 7);
    const double footerHeight = reportTextSize(footerFont, pageOfText(count, count)).height() + 2;
    const double printableBottom = canvas.printableArea().bottom() - 1;
    const bool inMargin = printableBottom - area.bottom() >= footerHeight;
    const double pageBottom = inMargin ? area.bottom() : area.bottom() - footerHeight;
    const double pageTop = area.top();
    int pages = 1;
    double y = pageTop;
    const auto footer = [&] {
        if (count > 1)
            canvas.text(QRectF(m_left, inMargin ? area.bottom() : pageBottom, width, footerHeight),
                        pageOfText(pages, count), footerFont, Qt::AlignHCenter | Qt::AlignVCenter,
                        Qt::RightToLeft, false);
    };
    // Each further page: the A5 layout's first band is a page header, the
    // other layouts' a title printed once; the column titles head every page.
    const auto nextPage = [&](bool columnTitles) {
        footer();
        canvas.newPage();
        ++pages;
        y = pageTop;
        if (m_kind == InvoiceLayoutKind::A5)
            y += drawBand(canvas, InvoiceBand::Title, y, 0);
        if (columnTitles)
            y += drawBand(canvas, InvoiceBand::ColumnTitles, y, 0);
    };
    y += drawBand(canvas, InvoiceBand::Title, y, 0);
    y += drawBand(canvas, InvoiceBand::ColumnTitles, y, 0);
    double pageFirstRow = y;
    const int rows = int(m_invoice.rows.size());
    for (int r = 0; r < rows; ++r) {
        const double needed = m_rowHeights.at(r) + m_descrHeights.at(r);
        // A row taller than a whole page stays where it is.
        if (y + needed > pageBottom && y > pageFirstRow + 1) {
            nextPage(true);
            pageFirstRow = y;
        }
        y += drawBand(canvas, InvoiceBand::Row, y, r);
        y += drawBand(canvas, InvoiceBand::RowDescription, y, r);
    }
    if (y + bandHeight(InvoiceBand::Summary) > pageBottom && y > pageTop + 1)
        nextPage(false);
    drawBand(canvas, InvoiceBand::Summary, y, 0);
    footer();
    return pages;
}

namespace {

// Draws one page on a picture (the sample shows no more).
class ImageCanvas : public PageCanvas
{
public:
    explicit ImageCanvas(QPainter &painter) : m_painter(painter) {}
    void newPage() override {}
    // One page as long as the sample: it never breaks.
    QSizeF pageSize() const override { return QSizeF(m_painter.device()->width(), kEndless); }
    void text(const QRectF &box, const QString &text, const QFont &font, Qt::Alignment alignment,
              Qt::LayoutDirection direction, bool wrap) override
    {
        m_painter.setPen(color());
        m_painter.setFont(font);
        m_painter.setLayoutDirection(direction);
        int flags = int(alignment) | Qt::AlignAbsolute;
        if (wrap)
            flags |= Qt::TextWordWrap;
        m_painter.drawText(box, flags, text);
    }
    void line(const QPointF &from, const QPointF &to) override
    {
        m_painter.setPen(color());
        m_painter.drawLine(from, to);
    }
    void fillRect(const QRectF &box) override { m_painter.fillRect(box, color()); }

private:
    static constexpr double kEndless = 1e7;
    QPainter &m_painter;
};

} // namespace

QImage invoiceSampleImage(const InvoiceOptions &options)
{
    QList<BandElement> elements = invoiceDesign(InvoiceLayoutKind::Custom);
    if (BandElement *first = findElement(elements, u"QRLabel16"_s)) {
        first->family = u"Titr"_s;
        first->pointSize = 14;
        first->bold = true;
        first->rect = QRect(0, 0, invoicescale::kStripWidth, first->rect.height());
    }
    if (BandElement *second = findElement(elements, u"QRLabel17"_s)) {
        second->family = u"Tahoma"_s;
        second->pointSize = 8;
        second->bold = false;
    }
    InvoicePrint p;
    p.options = options;
    p.kind = u"فروش"_s;
    p.header = {{u"FactNum"_s, u"1"_s},      {u"Date11"_s, u"1405/01/01"_s}, {u"CName"_s, u"نام خريدار"_s},
                {u"Takhfif1"_s, u"1,000"_s}, {u"Naghd1"_s, u"20,000"_s},     {u"Check1"_s, u"0"_s},
                {u"Nesieh1"_s, u"4,000"_s}};
    p.totalPrice = 25000;
    p.otherPrices = 500;
    p.rows = {{{u"RowNo"_s, u"1"_s},
               {u"Name1"_s, u"نام كالا"_s},
               {u"Num1"_s, u"2 عدد"_s},
               {u"UnitPrice1"_s, u"10,000"_s},
               {u"TotalPrice"_s, u"20,000"_s}},
              {{u"RowNo"_s, u"2"_s},
               {u"Name1"_s, u"نام كالا"_s},
               {u"Num1"_s, u"1 عدد"_s},
               {u"UnitPrice1"_s, u"5,000"_s},
               {u"TotalPrice"_s, u"5,000"_s}}};
    p.balanceDate = 14050101;
    p.topMm = 2;
    p.paperIsA4 = false;
    InvoiceReport report(InvoiceLayoutKind::Custom, elements, p);
    const double left = mmToReport(invoicescale::kLeftMarginMm);
    const double height = mmToReport(p.topMm) + report.bandHeight(InvoiceBand::Title) +
                          report.bandHeight(InvoiceBand::ColumnTitles) + report.rowHeight(0) +
                          report.rowHeight(1) + report.bandHeight(InvoiceBand::Summary) + 4;
    QImage image(QSize(int(invoicescale::kStripWidth + 2 * left), int(height)), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    ImageCanvas canvas(painter);
    report.render(canvas);
    return image;
}

} // namespace korvalis

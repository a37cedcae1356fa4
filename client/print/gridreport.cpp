#include "client/print/gridreport.h"

#include "client/print/tablelayout.h"
#include "common/core/numbers.h"
#include "common/ui/tmb.h"
#include "platform/ui/fonts.h"

#include <QAbstractItemModel>
#include <QHeaderView>
#include <QStyle>
#include <QTableView>
#include <algorithm>
#include <cmath>

namespace korvalis {

namespace {

constexpr double kGridMarginMm = 10;
constexpr double kTitleWidth = 702;
const QString kProbeText = QStringLiteral("تست");
const QString kSignature = QStringLiteral("امضاء");
// The least room between the signature caption and a total beside it.
constexpr double kCaptionGap = 8;
// How far inside the frame the outer columns and the signature caption
// start (4.5 points): text closer to the frame looks as if it touched it.
constexpr double kFrameInset = 6;
// Room between a column title and its column's sides (2.25 points), and
// the smallest size a title is printed at to fit it (it wraps at that size).
constexpr double kTitlePad = 3;
constexpr double kSmallestTitleSize = 6;
// Room between a cell's or a total's text and its column's sides (1.5
// points): with the gap between columns, two figures side by side never
// run together.
constexpr double kCellPad = 2;
// The steps by which the cells' font is made smaller for the figures to fit
// their columns (down to kLeastCellSize).
constexpr double kSizeStep = 0.5;
// A column of text gives up room for the figures down to this part of its
// share (its text then takes more lines).
constexpr double kTextColumnFloor = 0.35;
// In bands one under another, a column of text keeps this part of the band.
constexpr double kBandTextFloor = 0.3;
// A size whose rows take up to this many more lines than the size that
// takes fewest is printed in preference to smaller ones.
constexpr double kSpareHeight = 1.15;

QFont reportFont(const char *name, int size, bool bold = false)
{
    QFont font = mappedFont(QString::fromLatin1(name), size);
    font.setBold(bold);
    return font;
}

double textHeight(const QFont &font)
{
    return reportTextSize(font, kProbeText).height();
}

Qt::Alignment absoluteAlignment(const QVariant &value, Qt::LayoutDirection direction, Qt::Alignment fallback)
{
    Qt::Alignment a = value.isValid() ? Qt::Alignment(value.toInt()) : fallback;
    a = QStyle::visualAlignment(direction, a);
    return (a & Qt::AlignHorizontal_Mask) & ~Qt::AlignAbsolute;
}

} // namespace

GridPicture takeGrid(const QTableView *grid)
{
    GridPicture picture;
    const QAbstractItemModel *model = grid ? grid->model() : nullptr;
    if (!model)
        return picture;
    picture.direction = grid->window() ? grid->window()->layoutDirection() : grid->layoutDirection();
    // In the order the grid shows its columns (a grid may move them).
    const QHeaderView *header = grid->horizontalHeader();
    picture.lastColumn = header && model->columnCount() > 0 ? header->logicalIndex(model->columnCount() - 1)
                                                            : model->columnCount() - 1;
    const int rowCount = model->rowCount();
    for (int v = 0; v < model->columnCount(); ++v) {
        const int c = header ? header->logicalIndex(v) : v;
        if (c < 0 || grid->isColumnHidden(c))
            continue;
        PrintColumn column;
        column.index = c;
        column.title = model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
        column.width = grid->columnWidth(c);
        const QVariant align =
            rowCount > 0 ? model->data(model->index(0, c), Qt::TextAlignmentRole) : QVariant();
        column.alignment = absoluteAlignment(align, picture.direction, Qt::AlignLeft);
        column.titleAlignment = absoluteAlignment(model->headerData(c, Qt::Horizontal, Qt::TextAlignmentRole),
                                                  picture.direction, Qt::AlignLeft);
        picture.columns.append(column);
    }
    for (int r = 0; r < rowCount; ++r) {
        QStringList row;
        for (const PrintColumn &column : std::as_const(picture.columns))
            row.append(model->data(model->index(r, column.index), Qt::DisplayRole).toString());
        picture.rows.append(row);
    }
    return picture;
}

// ---- GridReport ---------------------------------------------------------------------

GridReport::GridReport(GridPicture picture, GridPrintOptions options)
    : m_picture(std::move(picture)), m_options(std::move(options))
{
    const int size = m_options.fontSize;
    m_setup.title = m_options.title2;
    m_setup.landscape = m_options.landscapeOverTen && m_picture.columns.size() > 10;

    m_titleFonts[0] = reportFont("B Titr", 16, true);
    m_titleFonts[1] = reportFont("B Zar", 12, true);
    m_titleFonts[2] = reportFont("B Zar", 12);
    m_cellFont = reportFont("B Zar", size);
    m_titleFont = reportFont("B Zar", size + 1, true);
    m_sumFont = reportFont("B ZAR", size);
    m_footerFont = reportFont("B Zar", 10);
    m_signatureFont = reportFont("B Zar", 11, true);

    m_cellHeight = textHeight(m_cellFont);
    m_footerHeight = textHeight(m_footerFont) + 4;
    findWidest();
    // Columns too wide for an upright page at the size asked for turn it,
    // when they are printed larger across (or side by side) there.
    const QSizeF paper = m_setup.paperSize();
    const auto widthOf = [](const QSizeF &sheet) {
        return QRectF(QPointF(0, 0), sheet).marginsRemoved(tableMargins(sheet, kGridMarginMm)).width();
    };
    if (!m_setup.landscape) {
        const Fit upright = fitOn(widthOf(paper));
        if (upright.size < size || upright.bands.size() > 1) {
            const Fit across = fitOn(widthOf(paper.transposed()));
            if (across.ok && (!upright.ok || across.bands.size() < upright.bands.size() ||
                              (across.bands.size() == upright.bands.size() && across.size > upright.size)))
                m_setup.landscape = true;
        }
    }
    layOut(QRectF(QPointF(0, 0), m_setup.paperSize())
               .marginsRemoved(tableMargins(m_setup.paperSize(), kGridMarginMm)));
}

void GridReport::findWidest()
{
    const QStringList sumTexts = m_options.sumTexts.split(QLatin1Char(';'));
    const int count = int(m_picture.columns.size());
    m_widestCell = QStringList(count, QString());
    m_widestTitle = QStringList(count, QString());
    m_sumText = QStringList(count, QString());
    for (int c = 0; c < count; ++c) {
        QStringList texts;
        texts.reserve(m_picture.rows.size());
        for (const QStringList &row : std::as_const(m_picture.rows))
            texts << row.value(c);
        m_widestCell[c] = widestNeed(m_cellFont, texts);
        m_widestTitle[c] = widestNeed(m_titleFont, {m_picture.columns[c].title});
        const int position = m_options.sumColumns.indexOf(QChar(u'0' + m_picture.columns[c].index));
        if (position >= 0)
            m_sumText[c] = sumTexts.value(position);
    }
}

void GridReport::setCellSize(double size)
{
    m_cellFont.setPointSizeF(size);
    m_sumFont.setPointSizeF(size);
    m_titleFont.setPointSizeF(size + 1);
    m_cellHeight = textHeight(m_cellFont);
}

QList<double> GridReport::needsAt(double size) const
{
    // In the printed order: the grid's last column first. A column's room
    // holds its cell, the gap after it and the truncation of its share: its
    // widest figure or word, its total and its title's widest word fit it
    // with their pads.
    const int count = int(m_picture.columns.size());
    QFont cellFont = m_cellFont, sumFont = m_sumFont, titleFont = m_titleFont;
    cellFont.setPointSizeF(size);
    sumFont.setPointSizeF(size);
    // A title prints smaller, down to the least size, then wraps: its
    // widest word at that size fits its column.
    titleFont.setPointSizeF(kSmallestTitleSize);
    QList<double> needs;
    for (int i = 0; i < count; ++i) {
        const int c = count - 1 - i;
        double widest = cellNeed(cellFont, m_widestCell[c]);
        if (!m_sumText[c].isEmpty())
            widest = std::max(widest, reportTextSize(sumFont, m_sumText[c]).width());
        if (!m_widestTitle[c].isEmpty())
            widest = std::max(widest, reportTextSize(titleFont, m_widestTitle[c]).width() +
                                          2 * (kTitlePad - kCellPad));
        needs << (widest > 0 ? std::ceil(widest) + 2 * kCellPad + 3 + 1 : 2 * kCellPad + 4);
    }
    return needs;
}

QList<double> GridReport::shareOut(const QList<int> &band, double width, double size, Squeeze squeeze) const
{
    const int count = int(m_picture.columns.size());
    const QList<double> all = needsAt(size);
    QList<double> shares, needs, floors;
    for (const int i : band) {
        const int c = count - 1 - i;
        shares << std::max(1, m_picture.columns[c].width);
        needs << all[i];
    }
    double total = 0;
    for (const double s : shares)
        total += s;
    // A column of text gives up room down to a part of its share (its text
    // then takes more lines), or, where the paper is narrow, to its widest
    // word; in a band of its own, never below a part of the band.
    for (qsizetype k = 0; k < shares.size(); ++k) {
        const int c = count - 1 - band[k];
        const bool text =
            !m_widestCell[c].isEmpty() && !isFigureText(m_widestCell[c]) && m_sumText[c].isEmpty();
        floors << (squeeze == Squeeze::ToWord ? needs[k]
                   : squeeze == Squeeze::InBands
                       ? (text ? std::max(needs[k], width * kBandTextFloor) : needs[k])
                       : shares[k] * width / total * kTextColumnFloor);
    }
    return shareRoom(shares, needs, floors, width);
}

GridReport::Fit GridReport::fitOn(double contentWidth) const
{
    // A report is laid out on a few widths only (its paper either way, the
    // printer's), each more than once (counting its pages, drawing them).
    const auto known = m_fits.constFind(contentWidth);
    if (known != m_fits.cend())
        return *known;
    const Fit fit = findFit(contentWidth);
    m_fits.insert(contentWidth, fit);
    return fit;
}

GridReport::Fit GridReport::findFit(double contentWidth) const
{
    const double width = contentWidth - 2 * (kFrameInset - 1);
    const int count = int(m_picture.columns.size());
    QList<int> every;
    for (int i = 0; i < count; ++i)
        every << i;
    Fit fit;
    // Side by side, the columns of text keeping a part of their share or
    // else their widest word: of the sizes at which the figures fit, the
    // largest whose rows take not many more lines than the fewest (a column
    // of text squeezed to a few words a line takes more paper than smaller
    // type).
    double leastHeight = 0;
    QList<Fit> sideBySide;
    QList<double> heights;
    for (double size = m_options.fontSize; size >= kLeastCellSize - 1e-9; size -= kSizeStep) {
        for (const Squeeze squeeze : {Squeeze::ToShare, Squeeze::ToWord}) {
            const QList<double> room = shareOut(every, width, size, squeeze);
            if (room.isEmpty())
                continue;
            Fit candidate;
            candidate.ok = true;
            candidate.size = size;
            candidate.bands = {every};
            candidate.room = room;
            const double height = rowsLines(candidate);
            sideBySide << candidate;
            heights << height;
            leastHeight = heights.size() == 1 ? height : std::min(leastHeight, height);
            break;
        }
    }
    for (qsizetype k = 0; k < sideBySide.size(); ++k)
        if (heights[k] <= leastHeight * kSpareHeight)
            return sideBySide[k];
    // Too many for the paper side by side: in bands one under another, the
    // grid's first columns in the first, each holding as many columns as
    // keep their figures whole and their texts a part of the band, as few as the least size allows, at the
    // largest size that keeps them so few.
    QList<int> firstFirst;
    for (int i = count - 1; i >= 0; --i)
        firstFirst << i;
    const auto bandsAt = [&](double size) {
        QList<QList<int>> bands = columnBands(firstFirst, [&](const QList<int> &band) {
            return !shareOut(band, width, size, Squeeze::InBands).isEmpty();
        });
        for (QList<int> &band : bands)
            std::sort(band.begin(), band.end());
        return bands;
    };
    const qsizetype least = bandsAt(kLeastCellSize).size();
    if (least == 0)
        return fit;
    for (double size = m_options.fontSize; size >= kLeastCellSize - 1e-9; size -= kSizeStep) {
        const QList<QList<int>> bands = bandsAt(size);
        if (bands.isEmpty() || bands.size() > least)
            continue;
        QList<double> room(count, 0.0);
        for (const QList<int> &band : bands) {
            const QList<double> r = shareOut(band, width, size, Squeeze::InBands);
            for (qsizetype k = 0; k < band.size(); ++k)
                room[band[k]] = r[k];
        }
        fit.ok = true;
        fit.size = size;
        fit.bands = bands;
        fit.room = room;
        return fit;
    }
    return fit;
}

double GridReport::rowsLines(const Fit &fit) const
{
    // The lines the rows take at the fit's size: each as many as its
    // tallest text wrapped in its column's room.
    QFont font = m_cellFont;
    font.setPointSizeF(fit.size);
    const double line = textHeight(font);
    double height = 0;
    for (const QStringList &row : std::as_const(m_picture.rows)) {
        for (const QList<int> &band : fit.bands) {
            double tallest = line;
            for (const int i : band) {
                const QString &text = cellText(row, i);
                if (text.isEmpty() || isFigureText(text))
                    continue;
                // Only a text wider than its column takes more lines.
                const double width = std::trunc(fit.room[i]) - 2 - 2 * kCellPad;
                if (width > 0 && reportTextSize(font, text).width() > width)
                    tallest = std::max(tallest, reportTextSize(font, text, width).height());
            }
            height += std::round(tallest / line);
        }
    }
    return height;
}

QString GridReport::doesNotFit(const QSizeF &paper, const QRectF &printable) const
{
    const QRectF content = QRectF(QPointF(0, 0), paper)
                               .marginsRemoved(tableMargins(paper, kGridMarginMm))
                               .intersected(printable.adjusted(1, 1, -1, -1));
    return fitOn(content.width()).ok ? QString() : tableDoesNotFitText();
}

void GridReport::layOut(const QRectF &content)
{
    m_content = content;
    m_cells.clear();
    // The columns share the band's width within the frame's inset in
    // proportion to their screen widths, from the grid's last column at the
    // left to its first; a column too narrow for its widest figure, total
    // or word takes room from the columns of text (which then wrap), and
    // when that is not enough every cell prints smaller, then the columns
    // stand in bands one under another. Each takes its room less a unit on
    // either side.
    const double shared = m_content.width() - 2 * (kFrameInset - 1);
    Fit fit = fitOn(m_content.width());
    const int count = int(m_picture.columns.size());
    if (!fit.ok) {
        // Refused before drawing (doesNotFit); laid out for the count only.
        fit.size = kLeastCellSize;
        fit.bands.clear();
        fit.bands.append(QList<int>());
        for (int i = 0; i < count; ++i) {
            fit.bands[0] << i;
            fit.room << shared / std::max(1, count);
        }
    }
    setCellSize(fit.size);
    m_bands = int(fit.bands.size());
    QList<Cell> cells(count);
    for (int b = 0; b < m_bands; ++b) {
        double x = kFrameInset;
        for (const int i : std::as_const(fit.bands[b])) {
            const PrintColumn &column = m_picture.columns[count - 1 - i];
            Cell &cell = cells[i];
            cell.column = column.index;
            cell.band = b;
            cell.left = x;
            cell.width = std::trunc(fit.room[i]) - 2;
            x += cell.width + 2;
            cell.alignment = column.alignment;
            cell.titleAlignment = column.titleAlignment;
            cell.title = column.title;
            if (m_options.sumColumns.contains(QChar(u'0' + column.index))) {
                cell.sum = true;
                cell.sumText = m_sumText[count - 1 - i];
                cell.sumWidth = std::trunc(fit.room[i]) + 1;
            }
        }
    }
    m_cells = cells;
    m_sumBands.clear();
    for (int b = 0; b < m_bands; ++b)
        for (const Cell &cell : std::as_const(m_cells))
            if (cell.band == b && cell.sum) {
                m_sumBands << b;
                break;
            }
    // The column titles wrap within their columns, each band as tall as its
    // tallest title.
    m_headerHeight = 0;
    for (int b = 0; b < m_bands; ++b)
        m_headerHeight += headerBandHeight(b);
    // The titles over the band wrap across it.
    m_titleHeight = 0;
    const QString *titles[3] = {&m_options.title1, &m_options.title2, &m_options.title3};
    for (int i = 0; i < 3; ++i)
        if (!titles[i]->isEmpty())
            m_titleHeight += titleLineHeight(i) + 1;
}

double GridReport::headerBandHeight(int band) const
{
    double tallest = m_cellHeight;
    for (const Cell &cell : m_cells)
        if (cell.band == band && !cell.title.isEmpty())
            tallest = std::max(tallest, reportTextSize(titleFontOf(cell), cell.title,
                                                       std::max(1.0, cell.width - 2 * kTitlePad))
                                            .height());
    return tallest + 1;
}

QFont GridReport::titleFontOf(const Cell &cell) const
{
    // A title too wide for its column prints smaller, down to the least
    // size, and wraps at that size when it must.
    QFont font = m_titleFont;
    const double inside = cell.width - 2 * kTitlePad;
    while (font.pointSizeF() > kSmallestTitleSize && reportTextSize(font, cell.title).width() > inside)
        font.setPointSizeF(std::max(kSmallestTitleSize, font.pointSizeF() - 0.5));
    return font;
}

double GridReport::titleLineHeight(int i) const
{
    const QString *titles[3] = {&m_options.title1, &m_options.title2, &m_options.title3};
    const double width = std::min(kTitleWidth, m_content.width());
    return std::max(textHeight(m_titleFonts[i]), reportTextSize(m_titleFonts[i], *titles[i], width).height());
}

PageSetup GridReport::pageSetup() const
{
    return m_setup;
}

bool GridReport::ruleOnLeft(const Cell &cell) const
{
    return m_options.columnLines && m_picture.direction == Qt::RightToLeft &&
           cell.column != m_picture.lastColumn && cell.left > kFrameInset;
}

bool GridReport::ruleOnRight(const Cell &cell) const
{
    return m_options.columnLines && m_picture.direction != Qt::RightToLeft && cell.column != 0;
}

const QString &GridReport::cellText(const QStringList &row, int i) const
{
    static const QString none;
    const int c = int(m_picture.columns.size()) - 1 - i;
    return c >= 0 && c < row.size() ? row.at(c) : none;
}

double GridReport::bandHeight(const QStringList &row, int band) const
{
    // Every cell of a band takes its tallest cell's height: a text wraps
    // within its column, a figure keeps one line.
    double tallest = m_cellHeight;
    for (int i = 0; i < m_cells.size(); ++i) {
        if (m_cells[i].band != band)
            continue;
        const QString &text = cellText(row, i);
        const double width = m_cells[i].width - 2 * kCellPad;
        if (!text.isEmpty() && width > 0 && !isFigureText(text))
            tallest = std::max(tallest, reportTextSize(m_cellFont, text, width).height());
    }
    return tallest + 1;
}

double GridReport::rowHeight(const QStringList &row) const
{
    double height = 0;
    for (int b = 0; b < m_bands; ++b)
        height += bandHeight(row, b);
    return height;
}

void GridReport::drawTitleBand(PageCanvas &canvas, double top) const
{
    const QString *titles[3] = {&m_options.title1, &m_options.title2, &m_options.title3};
    const double width = std::min(kTitleWidth, m_content.width());
    const double left = m_content.left() + (m_content.width() - width) / 2;
    double y = top;
    for (int i = 0; i < 3; ++i) {
        if (titles[i]->isEmpty())
            continue;
        const double h = titleLineHeight(i);
        canvas.text(QRectF(left, y, width, h), *titles[i], m_titleFonts[i], Qt::AlignHCenter | Qt::AlignTop,
                    m_picture.direction, true);
        y += h + 1;
    }
}

void GridReport::drawSides(PageCanvas &canvas, double top, double bottom) const
{
    if (m_options.rowLines || m_options.columnLines) {
        canvas.line({m_content.left(), top}, {m_content.left(), bottom});
        canvas.line({m_content.right(), top}, {m_content.right(), bottom});
    }
}

void GridReport::drawRules(PageCanvas &canvas, int band, double top, double bottom) const
{
    const double left = m_content.left();
    for (const Cell &cell : m_cells) {
        if (cell.band != band)
            continue;
        if (ruleOnLeft(cell))
            canvas.line({left + cell.left, top}, {left + cell.left, bottom});
        if (ruleOnRight(cell))
            canvas.line({left + cell.left + cell.width, top}, {left + cell.left + cell.width, bottom});
    }
}

void GridReport::drawColumnHeader(PageCanvas &canvas, double top) const
{
    const double left = m_content.left();
    canvas.line({left, top}, {m_content.right(), top});
    drawSides(canvas, top, top + m_headerHeight);
    double y = top;
    for (int b = 0; b < m_bands; ++b) {
        const double h = headerBandHeight(b);
        for (const Cell &cell : m_cells) {
            if (cell.band != b)
                continue;
            // A title keeps room on either side, so that the titles of two
            // columns never run together; one too wide for it prints
            // smaller, then wraps between its words.
            const QRectF box(left + cell.left + kTitlePad, y, cell.width - 2 * kTitlePad, h - 1);
            canvas.text(box, cell.title, titleFontOf(cell), cell.titleAlignment | Qt::AlignTop,
                        m_picture.direction, true);
        }
        drawRules(canvas, b, y, y + h);
        y += h;
    }
}

void GridReport::drawRow(PageCanvas &canvas, const QStringList &row, double top) const
{
    const double left = m_content.left();
    double y = top;
    for (int b = 0; b < m_bands; ++b) {
        const double h = bandHeight(row, b);
        for (int i = 0; i < m_cells.size(); ++i) {
            const Cell &cell = m_cells[i];
            if (cell.band != b)
                continue;
            // A figure on one line, whole (its column was sized for it); text
            // wraps within the column.
            const QString &text = cellText(row, i);
            const bool figure = isFigureText(text);
            const QRectF box(left + cell.left + kCellPad, y, cell.width - 2 * kCellPad, h - 1);
            canvas.text(box, figure ? text.trimmed() : text, m_cellFont, cell.alignment | Qt::AlignTop,
                        m_picture.direction, !figure);
        }
        drawRules(canvas, b, y, y + h);
        y += h;
    }
    drawSides(canvas, top, y);
    if (m_options.rowLines)
        canvas.line({left, y}, {m_content.right(), y});
}

void GridReport::drawTallRow(PageCanvas &canvas, const QStringList &row, TablePages &pages) const
{
    // Taller than a page: its lines run on over the pages, each line of
    // every cell of a band side by side.
    const double left = m_content.left();
    const double lineHeight = m_cellHeight + 1;
    for (int b = 0; b < m_bands; ++b) {
        QList<QStringList> lines(m_cells.size());
        qsizetype count = 1;
        for (int i = 0; i < m_cells.size(); ++i) {
            if (m_cells[i].band != b)
                continue;
            lines[i] = cellLines(m_cellFont, cellText(row, i), m_cells[i].width - 2 * kCellPad);
            count = std::max(count, lines[i].size());
        }
        for (qsizetype n = 0; n < count; ++n) {
            const double y = pages.take(lineHeight);
            for (int i = 0; i < m_cells.size(); ++i) {
                const Cell &cell = m_cells[i];
                if (cell.band != b || n >= lines[i].size())
                    continue;
                canvas.text(QRectF(left + cell.left + kCellPad, y, cell.width - 2 * kCellPad, m_cellHeight),
                            lines[i][n], m_cellFont, cell.alignment | Qt::AlignTop, m_picture.direction,
                            false);
            }
            drawRules(canvas, b, y, y + lineHeight);
            drawSides(canvas, y, y + lineHeight);
        }
    }
    if (m_options.rowLines)
        canvas.line({left, pages.top()}, {m_content.right(), pages.top()});
}

double GridReport::totalsLineHeight() const
{
    return textHeight(m_sumFont) + 2;
}

double GridReport::totalsHeight() const
{
    return m_sumBands.size() * totalsLineHeight();
}

QRectF GridReport::sumBox(const Cell &cell, double top) const
{
    // A total is a little wider than its column, but stays inside the inset.
    const double left = m_content.left() + cell.left;
    const double right = std::min(left + cell.sumWidth, m_content.right() - kFrameInset);
    const double y = top + std::max<qsizetype>(0, m_sumBands.indexOf(cell.band)) * totalsLineHeight();
    return QRectF(left, y, right - left, totalsLineHeight());
}

QRectF GridReport::signatureBox(double top) const
{
    // The caption stands at the band's left, beside the totals when the
    // leftmost totals leave it room, else on its own line below them: it
    // never covers a figure.
    const QSizeF size = reportTextSize(m_signatureFont, kSignature);
    QRectF box(m_content.left() + kFrameInset + kCellPad, top + 1, size.width() + 2, size.height());
    const QRectF clear = box.adjusted(0, 0, kCaptionGap, 0);
    for (const Cell &cell : m_cells) {
        if (cell.sum && sumBox(cell, top).intersects(clear)) {
            box.moveTop(top + totalsHeight() + 1);
            break;
        }
    }
    return box;
}

double GridReport::summaryHeight() const
{
    return std::max(totalsHeight(), signatureBox(0).bottom()) + 2;
}

void GridReport::drawSummary(PageCanvas &canvas, double top) const
{
    const double left = m_content.left();
    canvas.line({left, top}, {m_content.right(), top});
    const bool framed = m_options.rowLines || m_options.columnLines;
    for (const Cell &cell : m_cells) {
        if (!cell.sum)
            continue;
        const QRectF box = sumBox(cell, top);
        canvas.text(box.adjusted(kCellPad, 0, -kCellPad, 0), cell.sumText, m_sumFont,
                    cell.alignment | Qt::AlignTop, m_picture.direction, false);
        if (framed) {
            canvas.line(box.topLeft(), box.bottomLeft());
            canvas.line(box.topRight(), box.bottomRight());
            canvas.line(box.bottomLeft(), box.bottomRight());
        }
    }
    canvas.text(signatureBox(top), kSignature, m_signatureFont, Qt::AlignLeft | Qt::AlignTop,
                m_picture.direction, false);
}

void GridReport::drawFooter(PageCanvas &canvas, int page, int pages, double top) const
{
    const QRectF box(m_content.left(), top, m_content.width(), m_footerHeight);
    canvas.frame(box);
    canvas.text(box, pageOfText(page, pages), m_footerFont, Qt::AlignHCenter | Qt::AlignVCenter,
                m_picture.direction, false);
}

int GridReport::render(PageCanvas &canvas)
{
    const int count = pageCountOn(*this, canvas);
    // The frame stands on the paper the printer has, inside what it prints;
    // a roll keeps no margins but the printer's own.
    layOut(canvas.layoutArea(tableMargins(canvas.pageSize(), kGridMarginMm)));
    TablePages pages(
        canvas, m_content, m_footerHeight, count,
        [&](double top) {
            canvas.frame(m_content);
            drawTitleBand(canvas, top);
            drawColumnHeader(canvas, top + m_titleHeight);
            return top + m_titleHeight + m_headerHeight;
        },
        [&](int page, int of, double top) { drawFooter(canvas, page, of, top); });
    for (const QStringList &row : std::as_const(m_picture.rows)) {
        const double h = rowHeight(row);
        if (h <= pages.pageRoom())
            drawRow(canvas, row, pages.take(h));
        else
            drawTallRow(canvas, row, pages);
    }
    drawSummary(canvas, pages.take(summaryHeight()));
    return pages.finish();
}

// ---- TGeneralPrintForm1 -----------------------------------------------------------------

} // namespace korvalis

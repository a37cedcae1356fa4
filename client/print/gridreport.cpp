#include "client/print/gridreport.h"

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
// the smallest size a title is printed at to fit it.
constexpr double kTitlePad = 3;
constexpr double kSmallestTitleSize = 6;
// Room between a cell's or a total's text and its column's sides (1.5
// points): with the gap between columns, two figures side by side never
// run together.
constexpr double kCellPad = 2;
// The steps by which the cells' font is made smaller for the figures to fit
// their columns, and the smallest it gets (a figure is printed whole, if
// need be very small, never cut).
constexpr double kSizeStep = 0.5;
constexpr double kSmallestCellSize = 2;
// A column of text gives up room for the figures down to this part of its
// share (its text then takes more lines).
constexpr double kTextColumnFloor = 0.35;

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

// A figure (an amount, a code, a date): digits with their separators and
// signs. It is printed whole on one line: a figure that loses a digit, or is
// broken over two lines, is a wrong figure.
bool isFigure(const QString &text)
{
    bool digit = false;
    for (const QChar c : text) {
        if (c.isDigit())
            digit = true;
        else if (!c.isSpace() && !QStringView(u",.-+/()%\u066B\u066C").contains(c))
            return false;
    }
    return digit;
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
    m_headerHeight = m_cellHeight + 1;
    m_footerHeight = textHeight(m_footerFont) + 4;
    const QString *titles[3] = {&m_options.title1, &m_options.title2, &m_options.title3};
    for (int i = 0; i < 3; ++i)
        if (!titles[i]->isEmpty())
            m_titleHeight += textHeight(m_titleFonts[i]) + 1;
    findWidestFigures();
    // Figures too wide for an upright page at the size asked for turn it,
    // when they are printed larger across.
    const QSizeF paper = m_setup.paperSize();
    const auto contentOf = [](const QSizeF &sheet) {
        return QRectF(QPointF(0, 0), sheet).marginsRemoved(margins());
    };
    if (!m_setup.landscape) {
        const double upright = fittingSize(contentOf(paper).width());
        if (upright < size && fittingSize(contentOf(paper.transposed()).width()) > upright)
            m_setup.landscape = true;
    }
    layOut(contentOf(m_setup.paperSize()));
}

void GridReport::findWidestFigures()
{
    const QStringList sumTexts = m_options.sumTexts.split(QLatin1Char(';'));
    const int count = int(m_picture.columns.size());
    m_widestFigure = QStringList(count, QString());
    m_sumText = QStringList(count, QString());
    // Figures differ little in width but by their length: only the longest
    // of a column are measured.
    QList<qsizetype> longest(count, 0);
    for (const QStringList &row : std::as_const(m_picture.rows))
        for (int c = 0; c < count; ++c)
            if (const QString text = row.value(c).trimmed(); text.size() > longest[c] && isFigure(text))
                longest[c] = text.size();
    QList<double> widest(count, 0.0);
    for (const QStringList &row : std::as_const(m_picture.rows)) {
        for (int c = 0; c < count; ++c) {
            const QString text = row.value(c).trimmed();
            if (text.isEmpty() || text.size() + 2 < longest[c] || !isFigure(text))
                continue;
            const double width = reportTextSize(m_cellFont, text).width();
            if (width > widest[c]) {
                widest[c] = width;
                m_widestFigure[c] = text;
            }
        }
    }
    for (int c = 0; c < count; ++c) {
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
    m_headerHeight = m_cellHeight + 1;
}

QList<double> GridReport::shareOut(double width, double size) const
{
    // In the printed order: the grid's last column first.
    const int count = int(m_picture.columns.size());
    QFont cellFont = m_cellFont, sumFont = m_sumFont;
    cellFont.setPointSizeF(size);
    sumFont.setPointSizeF(size);
    double screenWidth = 0;
    for (const PrintColumn &c : std::as_const(m_picture.columns))
        screenWidth += c.width;
    QList<double> share, need, floor;
    double deficit = 0, slack = 0;
    for (int i = 0; i < count; ++i) {
        const int c = count - 1 - i;
        const double s = screenWidth > 0 ? m_picture.columns[c].width * width / screenWidth : width / count;
        // A column's room holds its cell, the gap after it and the
        // truncation of its share: the figure and its pads fit the cell.
        double figure = 0;
        if (!m_widestFigure[c].isEmpty())
            figure = reportTextSize(cellFont, m_widestFigure[c]).width();
        if (!m_sumText[c].isEmpty())
            figure = std::max(figure, reportTextSize(sumFont, m_sumText[c]).width());
        const double n = figure > 0 ? std::ceil(figure) + 2 * kCellPad + 3 + 1 : 0;
        const double f = std::max(n, s * kTextColumnFloor);
        share << s;
        need << n;
        floor << f;
        deficit += std::max(0.0, n - s);
        slack += std::max(0.0, s - f);
    }
    if (deficit > slack + 1e-9)
        return {};
    // The columns short of room for their figures take it from the others'
    // room beyond their floor, in proportion to it.
    QList<double> room;
    for (int i = 0; i < count; ++i) {
        if (need[i] >= share[i])
            room << need[i];
        else
            room << share[i] - (slack > 0 ? (share[i] - std::min(share[i], floor[i])) * deficit / slack : 0);
    }
    return room;
}

double GridReport::fittingSize(double contentWidth) const
{
    const double width = contentWidth - 2 * (kFrameInset - 1);
    double size = m_options.fontSize;
    while (size > kSmallestCellSize && shareOut(width, size).isEmpty())
        size -= kSizeStep;
    return size;
}

QMarginsF GridReport::margins()
{
    const double margin = mmToReport(kGridMarginMm);
    return QMarginsF(margin, margin, margin, margin);
}

void GridReport::layOut(const QRectF &content)
{
    m_content = content;
    m_cells.clear();
    // The columns share the band's width within the frame's inset in
    // proportion to their screen widths, from the grid's last column at the
    // left to its first; a column too narrow for its widest figure or its
    // total takes room from the columns of text (which then wrap), and
    // when that is not enough every cell prints smaller. Each takes its
    // room less a unit on either side.
    const double shared = m_content.width() - 2 * (kFrameInset - 1);
    const double size = fittingSize(m_content.width());
    setCellSize(size);
    QList<double> room = shareOut(shared, size);
    const int count = int(m_picture.columns.size());
    if (room.size() != count) {
        // Not even the smallest print fits: the figures still print whole,
        // past their share.
        room.clear();
        for (int i = 0; i < count; ++i)
            room << shared / std::max(1, count);
    }
    double x = kFrameInset;
    for (int i = 0; i < count; ++i) {
        const PrintColumn &column = m_picture.columns[count - 1 - i];
        Cell cell;
        cell.column = column.index;
        cell.left = x;
        cell.width = std::trunc(room[i]) - 2;
        x += cell.width + 2;
        cell.alignment = column.alignment;
        cell.titleAlignment = column.titleAlignment;
        cell.title = column.title;
        if (m_options.sumColumns.contains(QChar(u'0' + column.index))) {
            cell.sum = true;
            cell.sumText = m_sumText[count - 1 - i];
            cell.sumWidth = std::trunc(room[i]) + 1;
        }
        m_cells.append(cell);
    }
}

PageSetup GridReport::pageSetup() const
{
    return m_setup;
}

bool GridReport::ruleOnLeft(const Cell &cell) const
{
    return m_options.columnLines && m_picture.direction == Qt::RightToLeft &&
           cell.column != m_picture.lastColumn;
}

bool GridReport::ruleOnRight(const Cell &cell) const
{
    return m_options.columnLines && m_picture.direction != Qt::RightToLeft && cell.column != 0;
}

double GridReport::rowHeight(const QStringList &row) const
{
    // Cells stretch to their text only without column rules; every cell of
    // the row then takes the tallest one's height.
    double tallest = m_cellHeight;
    if (!m_options.columnLines) {
        for (int i = 0; i < m_cells.size(); ++i) {
            const QString &text = row.value(m_picture.columns.size() - 1 - i);
            const double width = m_cells[i].width - 2 * kCellPad;
            if (!text.isEmpty() && width > 0 && !isFigure(text))
                tallest = std::max(tallest, reportTextSize(m_cellFont, text, width).height());
        }
    }
    return tallest + 1;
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
        const double h = textHeight(m_titleFonts[i]);
        canvas.text(QRectF(left, y, width, h), *titles[i], m_titleFonts[i], Qt::AlignHCenter | Qt::AlignTop,
                    m_picture.direction, false);
        y += h + 1;
    }
}

void GridReport::drawColumnHeader(PageCanvas &canvas, double top) const
{
    const double left = m_content.left();
    const double right = m_content.right();
    const double bottom = top + m_headerHeight;
    canvas.line({left, top}, {right, top});
    if (m_options.rowLines || m_options.columnLines) {
        canvas.line({left, top}, {left, bottom});
        canvas.line({right, top}, {right, bottom});
    }
    for (const Cell &cell : m_cells) {
        const QRectF box(left + cell.left, top, cell.width, m_cellHeight);
        // A title keeps room on either side, so that the titles of two
        // columns never run together; one too wide for it prints smaller.
        const QRectF inside = box.adjusted(kTitlePad, 0, -kTitlePad, 0);
        QFont font = m_titleFont;
        while (font.pointSizeF() > kSmallestTitleSize &&
               reportTextSize(font, cell.title).width() > inside.width())
            font.setPointSizeF(std::max(kSmallestTitleSize, font.pointSizeF() - 0.5));
        canvas.text(inside, cell.title, font, cell.titleAlignment | Qt::AlignTop, m_picture.direction, false);
        if (ruleOnLeft(cell))
            canvas.line({box.left(), top}, {box.left(), bottom});
        if (ruleOnRight(cell))
            canvas.line({box.right(), top}, {box.right(), bottom});
    }
}

void GridReport::drawRow(PageCanvas &canvas, const QStringList &row, double top, double height) const
{
    const double left = m_content.left();
    const double right = m_content.right();
    const double bottom = top + height;
    if (m_options.rowLines || m_options.columnLines) {
        canvas.line({left, top}, {left, bottom});
        canvas.line({right, top}, {right, bottom});
    }
    if (m_options.rowLines)
        canvas.line({left, bottom}, {right, bottom});
    for (int i = 0; i < m_cells.size(); ++i) {
        const Cell &cell = m_cells[i];
        const QRectF box(left + cell.left, top, cell.width, height - 1);
        // A figure on one line, whole (its column was sized for it); text
        // wraps within the column.
        const QString text = row.value(m_picture.columns.size() - 1 - i);
        const bool figure = isFigure(text);
        canvas.text(box.adjusted(kCellPad, 0, -kCellPad, 0), figure ? text.trimmed() : text, m_cellFont,
                    cell.alignment | Qt::AlignTop, m_picture.direction, !figure);
        if (ruleOnLeft(cell))
            canvas.line({box.left(), top}, {box.left(), bottom});
        if (ruleOnRight(cell))
            canvas.line({box.right(), top}, {box.right(), bottom});
    }
}

double GridReport::totalsHeight() const
{
    for (const Cell &cell : m_cells)
        if (cell.sum)
            return textHeight(m_sumFont) + 2;
    return 0;
}

QRectF GridReport::sumBox(const Cell &cell, double top) const
{
    // A total is a little wider than its column, but stays inside the inset.
    const double left = m_content.left() + cell.left;
    const double right = std::min(left + cell.sumWidth, m_content.right() - kFrameInset);
    return QRectF(left, top, right - left, totalsHeight());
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

void GridReport::drawFooter(PageCanvas &canvas, int page, int pages) const
{
    const QRectF box(m_content.left(), m_content.bottom() - m_footerHeight, m_content.width(),
                     m_footerHeight);
    canvas.frame(box);
    canvas.text(box, pageOfText(page, pages), m_footerFont, Qt::AlignHCenter | Qt::AlignVCenter,
                m_picture.direction, false);
}

int GridReport::render(PageCanvas &canvas)
{
    const int pages = pageCountOn(*this, canvas);
    // The frame stands on the paper the printer has, inside what it prints.
    layOut(canvas.layoutArea(margins()));
    int page = 1;
    const double footerTop = m_content.bottom() - m_footerHeight;
    double y = 0;
    auto startPage = [&] {
        canvas.frame(m_content);
        drawTitleBand(canvas, m_content.top());
        drawColumnHeader(canvas, m_content.top() + m_titleHeight);
        y = m_content.top() + m_titleHeight + m_headerHeight;
    };
    auto nextPage = [&] {
        drawFooter(canvas, page, pages);
        canvas.newPage();
        ++page;
        startPage();
    };
    startPage();
    bool rowOnPage = false;
    for (const QStringList &row : std::as_const(m_picture.rows)) {
        const double h = rowHeight(row);
        if (rowOnPage && y + h > footerTop) {
            nextPage();
            rowOnPage = false;
        }
        drawRow(canvas, row, y, h);
        y += h;
        rowOnPage = true;
    }
    if (y + summaryHeight() > footerTop)
        nextPage();
    drawSummary(canvas, y);
    drawFooter(canvas, page, pages);
    return page;
}

// ---- TGeneralPrintForm1 -----------------------------------------------------------------

} // namespace korvalis

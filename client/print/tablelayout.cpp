/*
 * Measures and lays out the right-to-left tables of the printed reports. Free functions decide
 * whether a cell's text must stay on one line as a figure or may wrap, turn texts into widths, and
 * split a width among columns (shareRoom) or group columns into stacked bands (columnBands).
 * TableLayout takes every cell through measure and keeps, per column, the plain and bold text
 * needing most room. fit then tries sizes from the one asked down to kLeastCellSize, first side by
 * side and then in bands, and sets the size, bands and boxes that the drawing methods rely on.
 * TablePages keeps the running top and moves rows onto new pages between headers and footers.
 */
#include "client/print/tablelayout.h"

#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <utility>

namespace korvalis {

namespace {

// A token of digits with their separators and signs ("1,200", "-5", "1405/02/01").
bool isNumberToken(QStringView token)
{
    bool digit = false;
    for (const QChar c : token) {
        // Any character other than a digit or one of the listed separators, which include the
        // Arabic decimal and thousands separators, makes the token plain text.
        if (c.isDigit())
            digit = true;
        else if (!QStringView(u",.-+/()%\u066B\u066C").contains(c))
            return false;
    }
    // A token made only of separators, such as "-" or "/", is not a number: at least one digit is
    // required.
    return digit;
}

bool hasDigit(QStringView token)
{
    return std::any_of(token.begin(), token.end(), [](QChar c) { return c.isDigit(); });
}

} // namespace

bool isFigureText(const QString &text)
{
    // simplified collapses whitespace runs, so splitting on single spaces gives the tokens; a
    // blank text is never a figure.
    const QStringList tokens = text.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (tokens.isEmpty())
        return false;
    // A code of letters and digits is one token.
    if (tokens.size() == 1)
        return hasDigit(tokens.first());
    // With several tokens, one that mixes digits with other characters makes the whole text wrap.
    // For example, "1,200 units" counts one number and one word and is a figure, "A12 units"
    // returns false at its first token, and "5 red units" has two words and is not a figure.
    int numbers = 0, words = 0;
    for (const QString &t : tokens) {
        if (isNumberToken(t))
            ++numbers;
        else if (!hasDigit(t))
            ++words;
        else
            return false;
    }
    // Figures apart, or a figure with its one word ("… بدهكار").
    return numbers > 0 && words <= 1;
}

QMarginsF tableMargins(const QSizeF &paper, double mm)
{
    // A paper whose shorter side is at most the roll width plus half a millimetre counts as a roll
    // and gets no margins, whichever way it lies.
    if (reportToMm(std::min(paper.width(), paper.height())) <= kRollWidthMm + 0.5)
        return QMarginsF();
    const double m = mmToReport(mm);
    return QMarginsF(m, m, m, m);
}

double cellNeed(const QFont &font, const QString &text)
{
    if (text.trimmed().isEmpty())
        return 0;
    if (isFigureText(text))
        return reportTextSize(font, text.trimmed()).width();
    // Wrapping text needs only its widest word, split on any whitespace, because lines break
    // between words.
    double widest = 0;
    for (const QString &word : text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts))
        widest = std::max(widest, reportTextSize(font, word).width());
    return widest;
}

QString widestNeed(const QFont &font, const QStringList &texts)
{
    // Returns the text rather than its width, so a caller can re-measure it at another size. Only
    // a strictly wider text replaces the current one, so the first of equal widths is kept; if
    // every text is blank, the result is empty.
    QString widestText;
    double widest = 0;
    for (const QString &text : texts) {
        if (text.trimmed().isEmpty())
            continue;
        if (isFigureText(text)) {
            const QString t = text.trimmed();
            if (const double w = reportTextSize(font, t).width(); w > widest) {
                widest = w;
                widestText = t;
            }
            continue;
        }
        for (const QString &word : text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts))
            if (const double w = reportTextSize(font, word).width(); w > widest) {
                widest = w;
                widestText = word;
            }
    }
    return widestText;
}

QStringList cellLines(const QFont &font, const QString &text, double width)
{
    // Only an empty text gives no lines; a blank one is passed on to the wrapping.
    if (text.isEmpty())
        return {};
    // A figure is returned as one trimmed line whatever the width.
    if (isFigureText(text))
        return {text.trimmed()};
    return reportTextLines(font, text, width);
}

QList<double> shareRoom(const QList<double> &shares, const QList<double> &needs, const QList<double> &floors,
                        double width)
{
    // needs must have at least as many entries as shares because it is indexed directly, while a
    // missing floor counts as 0 through value().
    const qsizetype count = shares.size();
    double total = 0;
    for (const double s : shares)
        total += s;
    QList<double> share, floor;
    double deficit = 0, slack = 0;
    for (qsizetype i = 0; i < count; ++i) {
        // Each column's proportional part of the width; when the shares sum to zero or less, the
        // width is split evenly.
        const double s = total > 0 ? shares[i] * width / total : width / double(count);
        const double f = std::max(needs[i], floors.value(i));
        share << s;
        floor << f;
        // deficit is the room the short columns lack, and slack is what the others hold above
        // their floors; a short column adds nothing to slack because its floor is at least its
        // need.
        deficit += std::max(0.0, needs[i] - s);
        slack += std::max(0.0, s - f);
    }
    if (deficit > slack + 1e-9)
        return {};
    // The columns short of room take it from the others' room beyond their
    // floor, in proportion to it.
    QList<double> room;
    // Worked example: shares 1 and 1, width 200, needs 150 and 20, no floors. The shares come to
    // 100 each, deficit is 50 and slack is 80. The first column gets its need, 150, and the second
    // gets 100 - 80*50/80 = 50, so the total is still 200.
    for (qsizetype i = 0; i < count; ++i) {
        if (needs[i] >= share[i])
            room << needs[i];
        else
            room << share[i] - (slack > 0 ? (share[i] - std::min(share[i], floor[i])) * deficit / slack : 0);
    }
    return room;
}

QList<QList<int>> columnBands(const QList<int> &order, const std::function<bool(const QList<int> &)> &fits)
{
    QList<QList<int>> bands;
    // Greedy and in the given order: each column joins the last band if fits accepts the widened
    // band, else it starts a new band and earlier bands are never reopened. For example, if fits
    // accepts {0,1} but not {0,1,2}, the bands are {0,1} and {2}.
    for (const int column : order) {
        if (!bands.isEmpty()) {
            QList<int> wider = bands.last();
            wider << column;
            if (fits(wider)) {
                bands.last() = wider;
                continue;
            }
        }
        if (!fits(QList<int>{column}))
            return {};
        bands.append(QList<int>{column});
    }
    return bands;
}

// ---- TablePages ---------------------------------------------------------------------

TablePages::TablePages(PageCanvas &canvas, const QRectF &area, double footerHeight, int pages,
                       std::function<double(double)> header, std::function<void(int, int, double)> footer)
    : m_canvas(canvas), m_area(area), m_footerHeight(footerHeight), m_pages(pages),
      m_header(std::move(header)), m_footer(std::move(footer))
{
    // The footer band is kept free at the area's foot; the header is drawn at once, so
    // constructing the object starts the first page.
    m_bottom = m_area.bottom() - m_footerHeight;
    // m_rowsTop marks where rows begin on the page; pageEmpty and pageRoom compare against it.
    m_top = m_rowsTop = m_header(m_area.top());
}

double TablePages::take(double height)
{
    // On a page holding no rows yet, a band is placed even if it runs past m_bottom; drawRow
    // avoids this for rows taller than pageRoom by going line by line.
    if (!pageEmpty() && m_top + height > m_bottom)
        newPage();
    const double top = m_top;
    m_top += height;
    return top;
}

void TablePages::newPage()
{
    // The footer of the page being left is drawn before the canvas turns, with the page count
    // given at construction; the header then sets the new tops.
    m_footer(m_page, m_pages, m_bottom);
    m_canvas.newPage();
    ++m_page;
    m_top = m_rowsTop = m_header(m_area.top());
}

int TablePages::finish()
{
    // Must be called once after the last row, or the last page gets no footer; the count returned
    // is the pages actually drawn, which can differ from the count passed in.
    m_footer(m_page, m_pages, m_bottom);
    return m_page;
}

// ---- TableLayout --------------------------------------------------------------------

namespace {

// Room between a cell's text and its column's sides.
constexpr double kTableCellPad = 3;
// Columns of text keep this part of their share while the cells print
// larger; past it they give up room down to their widest word.
constexpr double kTableTextFloor = 0.35;
// In bands one under another, a column of text keeps this part of the band.
constexpr double kTableBandFloor = 0.3;
// On a roll, a size whose rows take up to this many more lines than the
// size that takes fewest is printed in preference to smaller ones.
constexpr double kTableSpareLines = 1.15;

// An em of `font` in report units: its size.
double emOf(const QFont &font)
{
    return font.pointSizeF() * kReportDpi / 72;
}

} // namespace

TableLayout::TableLayout(QList<Column> columns, const QFont &font, double lineGap)
    : m_columns(std::move(columns)), m_font(font), m_asked(font.pointSizeF()), m_lineGap(lineGap),
      m_size(font.pointSizeF())
{
    // Plain and bold slots start with an empty text and a zero indent for every column, so measure
    // and needsAt can index any column; every column is in band 0 until fit runs.
    for (QList<QString> &w : m_widest)
        w = QList<QString>(m_columns.size());
    for (QList<double> &i : m_indent)
        i = QList<double>(m_columns.size(), 0.0);
    for (int c = 0; c < m_columns.size(); ++c)
        m_bandOf << 0;
}

void TableLayout::measure(int column, const QString &text, bool bold, double indent)
{
    // Columns out of range and blank texts are ignored.
    if (column < 0 || column >= m_columns.size() || text.trimmed().isEmpty())
        return;
    const QFont f = font(bold);
    QString &widest = m_widest[bold ? 1 : 0][column];
    double &widestIndent = m_indent[bold ? 1 : 0][column];
    const QString candidate = widestNeed(f, {text});
    const double em = emOf(f);
    // Per column and weight, only the single text with the largest need plus indent is kept, so
    // needsAt re-measures one text per column at each size tried instead of every cell.
    if (cellNeed(f, candidate) + indent * em > cellNeed(f, widest) + widestIndent * em) {
        widest = candidate;
        widestIndent = indent;
    }
}

void TableLayout::measure(const QStringList &cells, bool bold, double indent)
{
    // Only the first cell carries the row's indent; the whole row is also kept for linesAt.
    for (int c = 0; c < cells.size(); ++c)
        measure(c, cells.at(c), bold, c == 0 ? indent : 0);
    m_rows.append({cells, bold, indent});
}

double TableLayout::linesAt(double size, const QList<double> &room) const
{
    QFont fonts[2] = {m_font, m_font};
    fonts[1].setBold(true);
    double lines = 0;
    for (QFont &f : fonts)
        f.setPointSizeF(size);
    // One line's height comes from a fixed sample in the plain font; each row counts its tallest
    // wrapped cell in these lines, and a row with no wrapping cell counts as one.
    const double line = reportTextSize(fonts[0], QStringLiteral("گج1")).height();
    for (const Measured &row : m_rows) {
        const QFont &f = fonts[row.bold ? 1 : 0];
        double most = 1;
        for (int c = 0; c < row.cells.size() && c < room.size(); ++c) {
            const QString &text = row.cells.at(c);
            if (text.isEmpty() || isFigureText(text))
                continue;
            // The first column's text loses its indent, as textBox takes it off when drawing.
            double width = room.at(c) - 2 * kTableCellPad;
            if (c == 0)
                width -= row.indent * emOf(f);
            // Texts that fit on one line skip the wrapped measure; rounding turns a height into a
            // whole line count.
            if (reportTextSize(f, text).width() > width)
                most = std::max(most, std::round(reportTextSize(f, text, width).height() / line));
        }
        lines += most;
    }
    return lines;
}

QFont TableLayout::font(bool bold) const
{
    QFont f = m_font;
    f.setPointSizeF(m_size);
    f.setBold(bold);
    return f;
}

double TableLayout::lineHeight() const
{
    return reportTextSize(font(), QStringLiteral("گج1")).height() + m_lineGap;
}

QList<double> TableLayout::needsAt(double size) const
{
    QFont plain = m_font, bold = m_font;
    plain.setPointSizeF(size);
    bold.setPointSizeF(size);
    bold.setBold(true);
    QList<double> needs;
    // Each column needs the larger of its plain and bold widest texts with their indents, rounded
    // up, plus padding on both sides and one unit. A column with no measured text needs 2*3 + 1 =
    // 7.
    for (int c = 0; c < m_columns.size(); ++c)
        needs << std::ceil(std::max(cellNeed(plain, m_widest[0][c]) + m_indent[0][c] * emOf(plain),
                                    cellNeed(bold, m_widest[1][c]) + m_indent[1][c] * emOf(bold))) +
                     2 * kTableCellPad + 1;
    return needs;
}

bool TableLayout::fit(double width)
{
    const int count = int(m_columns.size());
    QList<int> every;
    for (int c = 0; c < count; ++c)
        every << c;
    // Splits the full width among one band's columns. Whether a column counts as text is judged by
    // its plain widest text only. In bands, a text column keeps at least 0.3 of the width. Side by
    // side, the tight pass floors each column at its need and the loose pass at 0.35 of its
    // proportional part: share 2 of 4 on width 400 gives 70, which shareRoom raises to the need if
    // larger.
    const auto shareBand = [&](const QList<int> &band, const QList<double> &needs, bool tight,
                               bool banded = false) {
        QList<double> shares, bandNeeds, floors;
        double total = 0;
        for (const int c : band)
            total += m_columns[c].share;
        for (const int c : band) {
            shares << m_columns[c].share;
            bandNeeds << needs[c];
            // In bands a column of text keeps a part of the band.
            const bool text = !m_widest[0][c].isEmpty() && !isFigureText(m_widest[0][c]);
            floors << (banded  ? (text ? std::max(needs[c], width * kTableBandFloor) : needs[c])
                       : tight ? needs[c]
                               : m_columns[c].share * width / std::max(1e-9, total) * kTableTextFloor);
        }
        return shareRoom(shares, bandNeeds, floors, width);
    };
    QList<QList<int>> bands;
    QList<double> room(count, 0.0);
    bool ok = false;
    // On a roll every size that fits is weighed by the lines its rows take.
    const bool roll = width <= mmToReport(kRollWidthMm) && !m_rows.isEmpty();
    // The first pass keeps each column at least 0.35 of its part; only if no size fits that way
    // may columns give room down to their needs.
    for (const bool tight : {false, true}) {
        QList<std::pair<double, QList<double>>> fitting;
        // Steps of half a point: asked size 9 tries 9, 8.5, …, 6, seven sizes; the tolerance keeps
        // the least size in.
        for (double size = m_asked; size >= kLeastCellSize - 1e-9; size -= 0.5) {
            const QList<double> r = shareBand(every, needsAt(size), tight);
            if (r.isEmpty())
                continue;
            fitting.append({size, r});
            if (!roll)
                break;
        }
        if (fitting.isEmpty())
            continue;
        qsizetype chosen = 0;
        if (fitting.size() > 1) {
            QList<double> lines;
            for (const auto &[size, r] : std::as_const(fitting))
                lines << linesAt(size, r);
            const double fewest = *std::min_element(lines.cbegin(), lines.cend());
            while (lines.at(chosen) > kTableSpareLines * fewest)
                ++chosen;
        }
        ok = true;
        m_size = fitting.at(chosen).first;
        bands = {every};
        room = fitting.at(chosen).second;
        break;
    }
    if (!ok) {
        // In bands one under another, each holding as many columns as keep
        // their figures whole and their texts a part of the band, as few as the least size allows, at the
        // largest size that keeps them so few.
        const auto bandsAt = [&](const QList<double> &needs) {
            return columnBands(every, [&](const QList<int> &band) {
                return !shareBand(band, needs, false, true).isEmpty();
            });
        };
        // least is the band count reached at the least size, and a larger size is taken only if it
        // needs no more bands than that. least is 0 when a column cannot stand alone even at the
        // least size, which skips the loop.
        const qsizetype least = bandsAt(needsAt(kLeastCellSize)).size();
        for (double size = m_asked; !ok && least > 0 && size >= kLeastCellSize - 1e-9; size -= 0.5) {
            const QList<double> needs = needsAt(size);
            const QList<QList<int>> b = bandsAt(needs);
            if (b.isEmpty() || b.size() > least)
                continue;
            // Each band is shared across the full width on its own; a column's room depends only
            // on its own band.
            for (const QList<int> &band : b) {
                const QList<double> r = shareBand(band, needs, false, true);
                for (qsizetype k = 0; k < band.size(); ++k)
                    room[band[k]] = r[k];
            }
            ok = true;
            m_size = size;
            bands = b;
        }
    }
    if (!ok) {
        // Laid out for a count only: the print is refused before it draws.
        m_size = kLeastCellSize;
        bands = {every};
        // Equal parts so that every column still gets a box, for example 100 each for 4 columns on
        // 400.
        for (int c = 0; c < count; ++c)
            room[c] = width / std::max(1, count);
    }
    m_bands = bands;
    m_boxes = QList<QRectF>(count);
    // Within each band the first column's box ends at the width and each next one lies to its
    // left; the boxes' tops and heights stay 0.
    for (int b = 0; b < m_bands.size(); ++b) {
        double right = width;
        for (const int c : std::as_const(m_bands[b])) {
            m_boxes[c] = QRectF(right - room[c], 0, room[c], 0);
            m_bandOf[c] = b;
            right -= room[c];
        }
    }
    return ok;
}

QRectF TableLayout::textBox(int column, double indent) const
{
    QRectF box = m_boxes.value(column).adjusted(kTableCellPad, 0, -kTableCellPad, 0);
    // The indent is taken off the right, where right-to-left text starts, in ems of the plain font
    // at the fitted size even for bold rows.
    if (column == 0 && indent > 0)
        box.setRight(box.right() - indent * emOf(font()));
    return box;
}

double TableLayout::bandHeight(const QStringList &cells, int band, const QFont &font, double indent) const
{
    const double line = reportTextSize(font, QStringLiteral("گج1")).height();
    // At least one line tall; figures never wrap, so only texts can raise the height, and the line
    // gap is added once per band.
    double tallest = line;
    for (const int c : m_bands.value(band)) {
        const QString text = cells.value(c);
        if (text.isEmpty() || isFigureText(text))
            continue;
        tallest = std::max(tallest, reportTextSize(font, text, textBox(c, indent).width()).height());
    }
    return tallest + m_lineGap;
}

double TableLayout::rowHeight(const QStringList &cells, bool bold, double indent) const
{
    const QFont f = font(bold);
    double height = 0;
    for (int b = 0; b < m_bands.size(); ++b) {
        if (bandUsed(cells, b))
            height += bandHeight(cells, b, f, indent);
    }
    return height;
}

bool TableLayout::bandUsed(const QStringList &cells, int band) const
{
    // The first band always prints, so an empty row still takes a line; later bands print only if
    // one of their cells is non-empty.
    if (band == 0)
        return true;
    for (const int c : m_bands.value(band))
        if (!cells.value(c).isEmpty())
            return true;
    return false;
}

void TableLayout::drawAt(PageCanvas &canvas, double left, double top, const QStringList &cells, bool bold,
                         double indent) const
{
    const QFont f = font(bold);
    double y = top;
    for (int b = 0; b < m_bands.size(); ++b) {
        if (!bandUsed(cells, b))
            continue;
        const double h = bandHeight(cells, b, f, indent);
        for (const int c : m_bands[b]) {
            const QString text = cells.value(c);
            const bool figure = isFigureText(text);
            const QRectF box = textBox(c, indent);
            // Each text is centred vertically in its band less the line gap, with half the gap
            // above; figures are drawn trimmed and with the last argument false.
            canvas.text(QRectF(left + box.left(), y + m_lineGap / 2, box.width(), h - m_lineGap),
                        figure ? text.trimmed() : text, f, m_columns[c].alignment | Qt::AlignVCenter,
                        Qt::RightToLeft, !figure);
        }
        y += h;
    }
}

void TableLayout::drawRow(PageCanvas &canvas, TablePages &pages, double left, const QStringList &cells,
                          bool bold, double indent) const
{
    const QFont f = font(bold);
    const double height = rowHeight(cells, bold, indent);
    // Compared with pageRoom rather than left: a row that fits an empty page is drawn whole, and
    // take turns the page first if needed.
    if (height <= pages.pageRoom()) {
        drawAt(canvas, left, pages.take(height), cells, bold, indent);
        return;
    }
    // Taller than a page: line by line, each line of a band's cells side by side.
    const double line = reportTextSize(f, QStringLiteral("گج1")).height();
    // Each band's cells are wrapped to their boxes, and the band takes as many line slots as its
    // longest cell; every slot goes through take on its own, so a page may break between any two
    // lines.
    for (int b = 0; b < m_bands.size(); ++b) {
        if (!bandUsed(cells, b))
            continue;
        QList<QStringList> lines;
        qsizetype count = 1;
        for (const int c : m_bands[b]) {
            lines << cellLines(f, cells.value(c), textBox(c, indent).width());
            count = std::max(count, lines.last().size());
        }
        for (qsizetype n = 0; n < count; ++n) {
            const double y = pages.take(line + m_lineGap);
            for (qsizetype k = 0; k < m_bands[b].size(); ++k) {
                const int c = m_bands[b][k];
                // Shorter cells leave their later slots blank.
                if (n >= lines[k].size())
                    continue;
                const QRectF box = textBox(c, indent);
                canvas.text(QRectF(left + box.left(), y + m_lineGap / 2, box.width(), line), lines[k][n], f,
                            m_columns[c].alignment | Qt::AlignVCenter, Qt::RightToLeft, false);
            }
        }
    }
}

QString tableDoesNotFitText()
{
    return QStringLiteral("ستونهاي گزارش حتي با كوچكترين قلم و يك زير ديگري در عرض كاغذ چاپگر جا نمي شوند");
}

} // namespace korvalis

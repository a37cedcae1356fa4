/*
 * Paints a table view's model onto a paged device from right to left. The column rectangles are
 * computed once from the header's visible sections, and every row then reuses them shifted down to
 * the current y. Painting order is the non-blank titles, the bold column header, the data rows
 * with a page break and repeated header when space runs out, and then a bold totals row.
 */
#include "client/shell/reports/gridprint.h"

#include "platform/ui/fonts.h"

#include <QAbstractItemModel>
#include <QHeaderView>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QTableView>

namespace korvalis {

bool PrintGridPages(QPagedPaintDevice &device, QTableView *grid, const GridPrintJob &job)
{
    // A null grid or model returns false before the painter touches the device.
    QAbstractItemModel *model = grid ? grid->model() : nullptr;
    if (!model)
        return false;
    QPainter p;
    if (!p.begin(&device))
        return false;
    QFont font = mappedFont(QStringLiteral("Tahoma"), job.FontSize);
    p.setFont(font);
    const QFontMetrics metrics(font, &device);
    const int pageWidth = device.width();
    const int pageHeight = device.height();
    // Row height is 1.4 times the font height, so at a height of 20 px each row is 28 px.
    const int rowHeight = metrics.height() * 14 / 10;

    // The visible columns in the grid's order, the first at the right edge.
    const QHeaderView *header = grid->horizontalHeader();
    QList<int> columns;
    // The loop walks the header's visual order but keeps logical indexes, because model indexes
    // and the totals use logical columns.
    for (int v = 0; v < header->count(); ++v) {
        const int logical = header->logicalIndex(v);
        if (!header->isSectionHidden(logical))
            columns << logical;
    }
    // Converts screen pixels to device pixels; for example, a 600 dpi printer and a 96 dpi grid
    // give 6.25.
    const double dpiScale = device.logicalDpiX() / double(grid->logicalDpiX());
    int total = 0;
    for (int c : std::as_const(columns))
        total += header->sectionSize(c);
    // With a scale of 6.25, 1000 px of columns and a page 4800 px wide, the scale becomes 4.8 so
    // that every column fits.
    const double scale = total > 0 ? std::min(dpiScale, pageWidth / double(total)) : dpiScale;
    QHash<int, QRect> across; // column -> x and width on the page
    // Columns are laid out leftwards from the right page edge. The int truncation may leave a few
    // pixels unused at the left.
    int right = pageWidth;
    for (int c : std::as_const(columns)) {
        const int w = int(header->sectionSize(c) * scale);
        across.insert(c, QRect(right - w, 0, w, rowHeight));
        right -= w;
    }
    const auto cell = [&](int column, int y) { return across.value(column).translated(0, y); };
    const auto drawRow = [&](int y, const std::function<QString(int)> &text, bool lines) {
        for (int c : std::as_const(columns)) {
            const QRect r = cell(c, y);
            if (lines)
                p.drawRect(r);
            p.drawText(r.adjusted(3, 0, -3, 0), Qt::AlignVCenter | Qt::AlignRight, text(c));
        }
    };

    int y = 0;
    for (const QString &title : job.Titles) {
        if (title.trimmed().isEmpty())
            continue;
        p.drawText(QRect(0, y, pageWidth, rowHeight), Qt::AlignCenter, title);
        y += rowHeight;
    }
    const auto titles = [&] {
        QFont bold = font;
        bold.setBold(true);
        p.setFont(bold);
        drawRow(
            y, [&](int c) { return model->headerData(c, Qt::Horizontal).toString(); }, true);
        p.setFont(font);
        y += rowHeight;
    };
    titles();
    for (int r = 0; r < model->rowCount(); ++r) {
        // The check leaves room for this row plus one more, which is why the totals row after the
        // last row always fits on the page.
        if (y + 2 * rowHeight > pageHeight) {
            device.newPage();
            y = 0;
            titles();
        }
        drawRow(
            y, [&](int c) { return model->index(r, c).data(Qt::DisplayRole).toString(); }, true);
        y += rowHeight;
    }
    // The totals, each under the column its digit names.
    QFont bold = font;
    bold.setBold(true);
    p.setFont(bold);
    // Columns and texts are paired by position, and any surplus in either list is ignored.
    for (qsizetype k = 0; k < job.SumColumns.size() && k < job.SumTexts.size(); ++k) {
        // For example, '3' gives column 3. A non-digit character gives -1, and hidden or
        // out-of-range columns are skipped because they are not in `across`.
        const int column = job.SumColumns.at(k).digitValue();
        if (column < 0 || !across.contains(column))
            continue;
        const QRect r = cell(column, y);
        p.drawRect(r);
        p.drawText(r.adjusted(3, 0, -3, 0), Qt::AlignVCenter | Qt::AlignRight, job.SumTexts.at(k));
    }
    p.end();
    return true;
}

} // namespace korvalis

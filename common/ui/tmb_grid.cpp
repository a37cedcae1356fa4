// Grid, export and print helpers. Grids are QTableViews over any
// QAbstractItemModel; a model tells the field behind a column through the
// header roles kFieldNameRole and kFieldCalculatedRole (else the title is the
// field name), takes column title fonts through setHeaderData(Qt::FontRole),
// and is sorted through its "IndexFieldNames" property when it declares one
// (else through QAbstractItemModel::sort on the first index field).

#include "common/core/home.h"
#include "common/ui/sharedmessages.h"
#include "common/ui/tmb.h"
#include "platform/ui/fonts.h"
#include "platform/ui/xlsxexport.h"

#include <QAbstractItemModel>
#include <QFileInfo>
#include <QHash>
#include <QHeaderView>
#include <QLabel>
#include <QMetaProperty>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QSettings>
#include <QStyledItemDelegate>
#include <QTableView>

namespace korvalis {

namespace {

// Failure text of the export; the cause follows on its own line.
const char16_t *const kExportFailed = u"امکان استخراج اطلاعات وجود ندارد.";

// Gives the column's header text for Qt::DisplayRole as a string; columnField falls back to it
// when the model sets no field name.
QString columnTitle(const QAbstractItemModel *model, int column)
{
    return model->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
}

QString columnField(const QAbstractItemModel *model, int column)
{
    // An invalid variant means the model has no kFieldNameRole for this column, so the title
    // stands in as the field name.
    const QVariant name = model->headerData(column, Qt::Horizontal, kFieldNameRole);
    return name.isValid() ? name.toString() : columnTitle(model, column);
}

// Paints the even records (the 2nd, 4th, ...) on the stripe colour; a
// selected cell keeps the view's own look, and a cell with its own
// background keeps it.
class StripeDelegate : public QStyledItemDelegate
{
public:
    StripeDelegate(const QColor &colour, QObject *parent) : QStyledItemDelegate(parent), m_colour(colour) {}
    void setColour(const QColor &colour) { m_colour = colour; }

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        // Rows count from zero and records from one, so row 1 is record 2 and is striped while row
        // 0 is not.
        const int record = index.row() + 1;
        // The stripe is applied only when the style option has no brush of its own yet, so a
        // colour set by the model or the selection highlight wins over it.
        if (record % 2 == 0 && !(option->state & QStyle::State_Selected) &&
            option->backgroundBrush.style() == Qt::NoBrush)
            option->backgroundBrush = m_colour;
    }

private:
    QColor m_colour;
};

// A value read from the layout file as text (an unquoted value with commas
// reads as a list).
QString iniText(const QVariant &value)
{
    // QSettings returns an unquoted value such as "a,b" as a QStringList; joining it with commas
    // gives back the text as it was written in the file.
    if (value.typeId() == QMetaType::QStringList)
        return value.toStringList().join(QLatin1Char(','));
    return value.toString();
}

bool iniFlag(const QVariant &value, bool current)
{
    if (!value.isValid())
        return current;
    bool ok = false;
    // Reads the value as an integer: "1" gives true, "0" gives false, and text that is not a
    // number, such as "yes", keeps the current state.
    const int n = iniText(value).trimmed().toInt(&ok);
    return ok ? n != 0 : current;
}

} // namespace

int TMB::fieldColumn(const QAbstractItemModel *model, const QString &fieldName)
{
    if (!model)
        return -1;
    // The match ignores case and the first matching column wins; -1 means no column shows the
    // field.
    for (int c = 0; c < model->columnCount(); ++c) {
        if (columnField(model, c).compare(fieldName, Qt::CaseInsensitive) == 0)
            return c;
    }
    return -1;
}

bool TMB::HasField(const QAbstractItemModel *dataset, const QString &fieldName)
{
    return fieldColumn(dataset, fieldName) >= 0;
}

void TMB::SetGridColumnWidths(QTableView *grid)
{
    QAbstractItemModel *model = grid ? grid->model() : nullptr;
    if (!model || model->columnCount() == 0)
        return;
    // Widths are measured in the grid's own font. Each text gets 10 pixels of padding after its
    // surrounding spaces are removed.
    const QFontMetrics metrics(grid->font());
    auto textWidth = [&metrics](const QString &text) {
        return metrics.horizontalAdvance(text.trimmed()) + 10;
    };

    const int columns = model->columnCount();
    QList<int> widths(columns);
    QList<int> titleWidths(columns);
    for (int c = 0; c < columns; ++c) {
        widths[c] = textWidth(columnField(model, c));
        titleWidths[c] = textWidth(columnTitle(model, c));
    }
    for (int r = 0; r < model->rowCount(); ++r) {
        for (int c = 0; c < columns; ++c) {
            const QString text = model->data(model->index(r, c), Qt::DisplayRole).toString();
            // Each cell widens its column to the largest of the field width, the title width and
            // its own text, kept between 50 and 180. For example, widths of 30, 60 and 200 give
            // 180.
            widths[c] = std::clamp(std::max({widths[c], textWidth(text), titleWidths[c]}), 50, 180);
        }
    }
    for (int c = 0; c < columns; ++c) {
        // Hidden columns keep whatever width they already have.
        if (widths[c] > 0 && !grid->isColumnHidden(c))
            grid->setColumnWidth(c, widths[c]);
    }
}

void TMB::artgrid(QTableView *grid, const QColor &colour)
{
    if (!grid)
        return;
    // When the grid already has a StripeDelegate, only its colour changes, so calling this again
    // does not stack delegates. The new delegate is owned by the grid.
    if (auto *stripes = dynamic_cast<StripeDelegate *>(grid->itemDelegate()))
        stripes->setColour(colour);
    else
        grid->setItemDelegate(new StripeDelegate(colour, grid));
    // The view is repainted so the new stripe colour shows at once.
    grid->viewport()->update();
}

void TMB::ClearColumnsFont(QTableView *grid)
{
    QAbstractItemModel *model = grid ? grid->model() : nullptr;
    if (!model)
        return;
    // An empty QVariant removes the font that SetIndexFor set on a column header, so the model's
    // default header font applies again.
    for (int c = 0; c < model->columnCount(); ++c)
        model->setHeaderData(c, Qt::Horizontal, QVariant(), Qt::FontRole);
}

void TMB::SetIndexFor(QTableView *grid, int column, const QString &fieldName, const QString &indexFieldNames)
{
    QAbstractItemModel *model = grid ? grid->model() : nullptr;
    if (!model || column < 0 || column >= model->columnCount())
        return;
    const QString columnName = columnField(model, column);
    const bool calculated = model->headerData(column, Qt::Horizontal, kFieldCalculatedRole).toBool();
    const bool sameField = columnName.compare(fieldName, Qt::CaseInsensitive) == 0;
    // A calculated column can be sorted only when it is the named field, in which case
    // indexFieldNames is used; otherwise the call changes nothing.
    if (calculated && !sameField)
        return;
    // The named field sorts by the given index list; any other column sorts by its own field.
    const QString index = sameField ? indexFieldNames : columnName;

    const int property = model->metaObject()->indexOfProperty("IndexFieldNames");
    if (property >= 0) {
        // Models that declare IndexFieldNames receive the whole list, for example "Name;Code".
        model->metaObject()->property(property).write(model, index);
    } else {
        // Other models are sorted in ascending order on the first name of the list, so "Name;Code"
        // sorts by the Name column. A name that no column shows leaves the order as it was.
        const int sortColumn = fieldColumn(model, index.section(QLatin1Char(';'), 0, 0).trimmed());
        if (sortColumn >= 0)
            model->sort(sortColumn, Qt::AscendingOrder);
    }
    QFont bold = grid->horizontalHeader()->font();
    bold.setBold(true);
    // The sorted column's title becomes bold. Earlier bold titles stay bold unless
    // ClearColumnsFont runs first.
    model->setHeaderData(column, Qt::Horizontal, bold, Qt::FontRole);
}

int TMB::LeftOf(QTableView *grid, int column)
{
    int before = 0;
    // Adds up the widths of all columns before this one, in model order.
    for (int c = 0; c < column; ++c)
        before += grid->columnWidth(c);
    if (grid->isRightToLeft())
        return grid->width() - before - grid->columnWidth(column) - 40;
    return before - 40;
}

bool TMB::ExportToExcel(QTableView *grid, const QString &fileName)
{
    QString name = fileName;
    // "report.xls" becomes "report.xlsx" and "report" becomes "report.xlsx"; a name already ending
    // in .xlsx is used unchanged.
    if (name.endsWith(QLatin1String(".xls"), Qt::CaseInsensitive))
        name += QLatin1Char('x');
    else if (!name.endsWith(QLatin1String(".xlsx"), Qt::CaseInsensitive))
        name += QLatin1String(".xlsx");
    // When the file exists, a false answer from CreateError stops the export before anything is
    // written.
    if (QFileInfo::exists(name) && !CreateError(SharedMessage::ReplaceFileQuestion, QString()))
        return false;

    QAbstractItemModel *model = grid ? grid->model() : nullptr;
    QString error;
    if (!model) {
        error = QStringLiteral("the grid shows no data");
    } else {
        // Rows the model has not loaded yet are fetched first; otherwise only the rows loaded so
        // far would be exported.
        while (model->canFetchMore(QModelIndex()))
            model->fetchMore(QModelIndex());
        // The visible columns, in the order the grid shows them.
        const QHeaderView *header = grid->horizontalHeader();
        QList<int> columns;
        for (int v = 0; v < header->count(); ++v) {
            const int logical = header->logicalIndex(v);
            if (!header->isSectionHidden(logical))
                columns << logical;
        }
        XlsxSheet sheet;
        for (int c : columns)
            sheet.headers << columnTitle(model, c);
        sheet.rowCount = model->rowCount();
        sheet.rightToLeft = grid->isRightToLeft();
        // The lambda holds columns by reference, so sheet may only be used while this block is
        // running. Sheet column n maps to the n-th visible grid column.
        sheet.cell = [model, &columns](int row, int column) {
            const QModelIndex index = model->index(row, columns.at(column));
            const QVariant value = model->data(index, Qt::EditRole);
            // The edit value is preferred so that raw numbers and dates reach the sheet; cells
            // without one fall back to their display text.
            return value.isValid() ? value : model->data(index, Qt::DisplayRole);
        };
        if (writeXlsx(name, sheet, &error))
            return true;
    }
    // Both a missing model and a writeXlsx failure end here, with the cause shown on a line below
    // the failure text.
    ShowMessage(QString::fromUtf16(kExportFailed) + QStringLiteral("\r\r\n") + error);
    return false;
}

bool TMB::PrintText(const QString &text, const QString &fontName, int fontSize, int left, int top,
                    QPrinter *printer)
{
    std::unique_ptr<QPrinter> defaultPrinter;
    if (!printer) {
        // With no printer given, a high-resolution default printer is created; the unique_ptr
        // keeps it alive until painter.end() has run.
        defaultPrinter = std::make_unique<QPrinter>(QPrinter::HighResolution);
        printer = defaultPrinter.get();
    }
    QPainter painter;
    if (!painter.begin(printer))
        return false;
    TPrintUtil().TextOutLines(&painter, text, fontName, fontSize, left, top);
    // The result is the outcome of painter.end(), which finishes the print job.
    return painter.end();
}

void TMB::LoadPrintFormInfo(QWidget *printWindow)
{
    if (!printWindow)
        return;
    // The file is located through Home::file and read in INI format.
    QSettings ini(Home::file(QStringLiteral("PrintSetting.INI")), QSettings::IniFormat);
    // Section and key names are compared without regard to case, as the
    // file's writers have always treated them.
    const QString section = printWindow->objectName();
    for (const QString &group : ini.childGroups()) {
        if (group.compare(section, Qt::CaseInsensitive) == 0) {
            // Only the first group whose name matches the window's objectName, ignoring case, is
            // opened.
            ini.beginGroup(group);
            break;
        }
    }
    // group() stays empty when no section matched, so the window keeps its fonts and texts.
    if (ini.group().isEmpty())
        return;
    QHash<QString, QVariant> keys;
    for (const QString &key : ini.childKeys())
        keys.insert(key.toLower(), ini.value(key));
    const auto value = [&keys](const QString &name, const char *suffix) {
        return keys.value((name + QLatin1String(suffix)).toLower());
    };
    const auto labels = printWindow->findChildren<QLabel *>();
    for (QLabel *label : labels) {
        const QString name = label->objectName();
        if (name.isEmpty())
            continue;
        // A data-bound text (property "dataField") takes only the font keys.
        if (!label->property("dataField").isValid()) {
            const QVariant caption = value(name, "Caption");
            if (caption.isValid())
                label->setText(iniText(caption));
        }
        QFont font = label->font();
        const QVariant family = value(name, "Fontname");
        if (family.isValid() && !iniText(family).isEmpty())
            font.setFamily(iniText(family));
        bool ok = false;
        const int size = iniText(value(name, "Fontsize")).toInt(&ok);
        if (ok && size > 0)
            font.setPointSize(size);
        // A true FontStyle makes the font bold and clears italic, underline and strike-out. A
        // missing key keeps the current boldness, so a label that is already bold also takes this
        // branch.
        if (iniFlag(value(name, "FontStyle"), font.bold())) {
            font.setBold(true);
            font.setItalic(false);
            font.setUnderline(false);
            font.setStrikeOut(false);
        }
        // FontStyleI runs after FontStyle, so it can set italic back on after FontStyle cleared
        // it.
        if (iniFlag(value(name, "FontStyleI"), font.italic()))
            font.setItalic(true);
        label->setFont(font);
    }
}

QString TMB::GetPrinterName(int index)
{
    const QStringList names = QPrinterInfo::availablePrinterNames();
    // An index outside the list of available printers gives a null string.
    return index >= 0 && index < names.size() ? names.at(index) : QString();
}

void TMB::DrawPicAt(QPainter *canvas, const QImage &picture, int left, int top)
{
    // Pixel (1, 1) must exist, so pictures narrower or shorter than two pixels are not drawn.
    if (!canvas || picture.width() < 2 || picture.height() < 2)
        return;
    // The colour of pixel (1, 1) is the picture's transparent colour.
    const QRgb transparent = picture.pixel(1, 1);
    QImage masked = picture.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < masked.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(masked.scanLine(y));
        for (int x = 0; x < masked.width(); ++x) {
            // Setting the alpha byte on both sides makes the test compare colour only. Every
            // matching pixel becomes fully transparent.
            if ((line[x] | 0xff000000u) == (transparent | 0xff000000u))
                line[x] = 0;
        }
    }
    canvas->drawImage(left, top, masked);
}

// ---- TPrintUtil -----------------------------------------------------------------------

int TPrintUtil::TextOutLines(QPainter *canvas, const QString &text, const QString &fontName, int fontSize,
                             int left, int top)
{
    QFont font(fontFamily(fontName));
    font.setPointSize(fontSize);
    canvas->setFont(font);
    // Metrics are taken for the painter's device, so line heights match the printer's resolution
    // and not the screen's.
    const QFontMetrics metrics(canvas->font(), canvas->device());
    auto writeLine = [&](const QString &line) {
        QString shown = line;
        // With CRLF text, "A\r\nB" splits into "A" and "\nB", and the second line prints as "B".
        shown.remove(QLatin1Char('\n')); // an LF belongs to its line but shows nothing
        canvas->drawText(left, top + metrics.ascent(), shown);
        top += metrics.height();
    };
    QString line;
    for (const QChar c : text) {
        if (c == QLatin1Char('\r')) {
            writeLine(line);
            line.clear();
        } else {
            line += c;
        }
    }
    // A closing "\r" adds no empty line, while "\r\r" prints an empty line in between.
    if (!line.isEmpty())
        writeLine(line);
    // Returns the y just below the last line drawn; empty text returns top unchanged.
    return top;
}

void TPrintUtil::PixelsPerMm(QPaintDevice *canvas, double &across, double &down)
{
    // Each ratio is zero when the device reports no physical size.
    across = canvas->widthMM() > 0 ? double(canvas->width()) / canvas->widthMM() : 0;
    down = canvas->heightMM() > 0 ? double(canvas->height()) / canvas->heightMM() : 0;
}

int TPrintUtil::MmToPixels(double length, QPaintDevice *printer)
{
    std::unique_ptr<QPrinter> defaultPrinter;
    if (!printer) {
        defaultPrinter = std::make_unique<QPrinter>(QPrinter::HighResolution);
        printer = defaultPrinter.get();
    }
    double across = 0;
    double down = 0;
    PixelsPerMm(printer, across, down);
    return qRound(length * across / 2);
}

void TPrintUtil::TextOutAligned(QPainter *canvas, QString text, const QString &fontName, int fontSize,
                                int areaWidth, int alignment, int &left, int &top, int maxWidth)
{
    QFont font = canvas->font();
    font.setPointSize(fontSize);
    font.setFamily(fontFamily(fontName));
    canvas->setFont(font);
    const QFontMetrics metrics(canvas->font(), canvas->device());
    // When maxWidth is above 10, characters are chopped from the end until the text fits.
    while (maxWidth > 10 && !text.isEmpty() && metrics.horizontalAdvance(text) > maxWidth)
        text.chop(1);
    const int width = metrics.horizontalAdvance(text);
    int x = left;
    switch (alignment) {
    case 0:
        // Centring within areaWidth: an area of 500 and a text of 100 give x = 200. Case 1 aligns
        // the text to the right edge, -1 places it at x = 1, and any other value keeps left.
        x = (areaWidth - width) / 2;
        break;
    case 1:
        x = areaWidth - width;
        break;
    case -1:
        x = 1;
        break;
    default:
        break;
    }
    canvas->drawText(x, top + metrics.ascent(), text);
    // left moves to the end of the drawn text and top moves down one line plus 4, so the next call
    // can continue on the same line or on the next one.
    left = x + width;
    top += metrics.height() + 4;
}

void TPrintUtil::DrawRule(QPainter *canvas, int &left, int &top, int right)
{
    canvas->drawLine(left, top, right, top);
    // top moves down 5 pixels past the rule so that the next output clears it.
    top += 5;
}

} // namespace korvalis

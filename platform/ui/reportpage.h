#pragma once

#include "platform/ui/pdftextlayer.h"

#include <QColor>
#include <QFont>
#include <QList>
#include <QMarginsF>
#include <QPageLayout>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <functional>
#include <stdexcept>

class QImage;
class QPagedPaintDevice;
class QPainter;
class QPrinter;
class QWidget;

namespace korvalis {

// The page layer: reports, printed slips and cheques are laid out in report
// units and drawn on a canvas, one page after another; where the pages go
// (a PDF file, the printer, a preview, a recording for tests) is the output's
// business.
//
// Report units are pixels of 96 to the inch, measured from the top-left
// corner of the paper. Text is measured by reportTextSize() exactly as every
// output draws it.
constexpr double kReportDpi = 96.0;
// A paper this narrow or narrower (millimetres) is a roll's: a printer whose
// paper it is feeds strips of it, upright, and a table on it keeps no
// margins of its own, only what the printer cannot print.
constexpr double kRollWidthMm = 110;
double mmToReport(double mm);
double reportToMm(double units);

// The size a text takes in `font`, in report units. With wrapWidth > 0 the
// text is broken into lines of at most that width (at word boundaries).
QSizeF reportTextSize(const QFont &font, const QString &text, double wrapWidth = 0);
// The lines `text` is broken into at `wrapWidth` (at word boundaries), as
// reportTextSize and every output break it.
QStringList reportTextLines(const QFont &font, const QString &text, double wrapWidth);
// The text itself when it fits `width`, else its first words that fit
// (cut at a space, never inside a word); a first word wider than `width`
// is cut to what fits.
QString reportTextFitting(const QFont &font, const QString &text, double width);

// What a report draws on. The first page is begun by the output; newPage()
// begins each further one.
class PageCanvas
{
public:
    virtual ~PageCanvas() = default;
    virtual void newPage() = 0;
    // The paper the pages are drawn on as it lies, in report units: what
    // the printer took (after whatever the operator chose in the print
    // dialog), which may differ from the report's own paper. A report lays
    // its pages out on it.
    virtual QSizeF pageSize() const = 0;
    // The part of that paper the pages are printed on: the paper less the
    // margins the printer cannot print, in report units from the paper's
    // top-left corner (the whole paper for a PDF file). A report lays its
    // pages out inside it and breaks them on it; nothing drawn outside it
    // reaches the paper.
    virtual QRectF printableArea() const { return QRectF(QPointF(0, 0), pageSize()); }
    // The rectangle a report lays out on: the paper less the report's own
    // margins (report units), within the printable area (a unit inside it,
    // so that a frame drawn on its edge prints whole).
    QRectF layoutArea(const QMarginsF &margins) const;
    // Draws text in a box. `alignment` is absolute (left stays left);
    // `direction` is the reading direction of the text; `wrap` breaks it into
    // lines at the box's width. Nothing is drawn outside the box.
    virtual void text(const QRectF &box, const QString &text, const QFont &font, Qt::Alignment alignment,
                      Qt::LayoutDirection direction, bool wrap) = 0;
    virtual void line(const QPointF &from, const QPointF &to) = 0;
    // Fills a box in black (the bars of a barcode).
    virtual void fillRect(const QRectF &box) = 0;
    // Draws a picture stretched into a box (a logo); canvases that keep no
    // pictures ignore it.
    virtual void image(const QRectF &box, const QImage &picture);
    void frame(const QRectF &box);

    // The colour of the texts, lines and fills drawn from now on (black
    // until changed): a layout prints an element it switches off in white,
    // so that it keeps its place.
    void setColor(const QColor &color) { m_color = color; }
    QColor color() const { return m_color; }
    // The name of the layout element drawn from now on ("QRLabel16"), kept
    // by recordings; empty for none.
    void setElementName(const QString &name) { m_elementName = name; }
    QString elementName() const { return m_elementName; }

private:
    QColor m_color = Qt::black;
    QString m_elementName;
};

// Paper of a report: its size in millimetres (portrait measures), the
// orientation and the title the print job carries.
struct PageSetup
{
    QSizeF paperMm{210, 297};
    bool landscape = false;
    // A paper whose length follows the report (a roll): a printer that
    // feeds paper of that length gets it as one strip; any other printer
    // gets `sheetMm`, and the report breaks its pages on that.
    bool continuous = false;
    QSizeF sheetMm{210, 297};
    // A report laid out on whatever paper the printer has (a receipt): a
    // printer without its paper prints it on its own without a word.
    bool anyPaper = false;
    // A continuous report laid out on whatever width the printer prints
    // (a receipt): a roll feeds a strip of its own width, as long as the
    // report laid out on it (stripLengthMm); an empty
    // `sheetMm` is the printer's own paper.
    bool anyWidth = false;
    QString title;
    // Copies the printer makes of the one job, and the printer's name
    // (empty: the default printer).
    int copies = 1;
    QString printerName;
    // The paper as it lies, in report units.
    QSizeF paperSize() const;
};

class ReportDocument
{
public:
    virtual ~ReportDocument() = default;
    virtual PageSetup pageSetup() const = 0;
    // Draws every page; returns the number of pages drawn.
    virtual int render(PageCanvas &canvas) = 0;
    // Why the report cannot be printed on a paper (`paper` as it lies and its
    // `printable` area, in report units), in the operator's words; empty
    // when it can. A report that moves its rows onto further pages always
    // can; one whose places are fixed on the paper (labels on a sheet of
    // labels) cannot where they fall outside the printable area. Outputs ask
    // before they draw anything and throw ReportDoesNotFit with the text.
    virtual QString doesNotFit(const QSizeF &paper, const QRectF &printable) const;
    // The length in millimetres of a continuous report laid out on a strip
    // `paper` wide (report units, the length as the strip has it now) of
    // which the printer prints `printable`: the report's own length unless
    // it lays out on any width (PageSetup::anyWidth).
    virtual double stripLengthMm(const QSizeF &paper, const QRectF &printable) const;
};

// How many pages `document` takes on the paper `canvas` draws on (its
// paper and printable area), drawing nothing: a report calls it from its
// render() to number its pages "page n of m". Within that count it returns
// 0 (the count itself draws nowhere).
int pageCountOn(ReportDocument &document, const PageCanvas &canvas);
// The footer of page `page` of `pages`: "صفحه 2 از 5" ("صفحه 2" while the
// pages are being counted, `pages` 0).
QString pageOfText(int page, int pages);

// A report that cannot be laid out on the paper it was to be printed on;
// what() is the report's text for the operator (UTF-8), printerName() the
// printer it was to be printed on (empty: none named, a file) and paperMm()
// that printer's paper as it lies (millimetres; empty: not known). Nothing
// was printed.
class ReportDoesNotFit : public std::runtime_error
{
public:
    explicit ReportDoesNotFit(const QString &text, const QString &printerName = QString(),
                              const QSizeF &paperMm = QSizeF())
        : std::runtime_error(text.toStdString()), m_printerName(printerName), m_paperMm(paperMm)
    {
    }
    QString text() const { return QString::fromStdString(what()); }
    QString printerName() const { return m_printerName; }
    QSizeF paperMm() const { return m_paperMm; }

private:
    QString m_printerName;
    QSizeF m_paperMm;
};

// A printer that would not start the document: no usable default printer
// (none is set, so Qt falls back to a PDF file without a name) or a queue
// that refuses. what() is for the log; printerName() is the printer's name,
// empty when none was set. Nothing was printed.
class PrinterCannotStart : public std::runtime_error
{
public:
    explicit PrinterCannotStart(const QString &printerName)
        : std::runtime_error(
              QStringLiteral("The printer cannot start a document: \"%1\"").arg(printerName).toStdString()),
          m_printerName(printerName)
    {
    }
    QString printerName() const { return m_printerName; }

private:
    QString m_printerName;
};

// The pages chosen in the print dialog are none of the report's (a range
// past its end): nothing was printed. pages() is how many the report has
// on the printer's paper.
class NoPageChosen : public std::runtime_error
{
public:
    explicit NoPageChosen(int pages)
        : std::runtime_error(
              QStringLiteral("No page of the report was chosen: it has %1").arg(pages).toStdString()),
          m_pages(pages)
    {
    }
    int pages() const { return m_pages; }

private:
    int m_pages;
};

// Draws on another canvas, every measure multiplied by `scale`: a layout of
// a fixed width wider than the printable area prints smaller rather than
// off the paper. Its paper and printable area are the other canvas's
// divided by the scale, so that what it is laid out on lands on the other's.
class ScaledCanvas : public PageCanvas
{
public:
    ScaledCanvas(PageCanvas &target, double scale) : m_target(target), m_scale(scale) {}
    void newPage() override { m_target.newPage(); }
    QSizeF pageSize() const override { return m_target.pageSize() / m_scale; }
    QRectF printableArea() const override;
    void text(const QRectF &box, const QString &text, const QFont &font, Qt::Alignment alignment,
              Qt::LayoutDirection direction, bool wrap) override;
    void line(const QPointF &from, const QPointF &to) override;
    void fillRect(const QRectF &box) override;
    void image(const QRectF &box, const QImage &picture) override;

private:
    QRectF scaled(const QRectF &box) const;
    void passState();

    PageCanvas &m_target;
    double m_scale;
};

// Where a finished report goes. print() returns false when nothing was
// printed (the operator cancelled) and throws std::runtime_error when the
// output cannot be written (a PDF file that cannot be created).
class ReportOutput
{
public:
    virtual ~ReportOutput() = default;
    virtual bool print(ReportDocument &document) = 0;
};

// The printable area of a page layout: its paper less its least margins
// (what the printer cannot print), in report units from the paper's corner.
QRectF printableAreaOf(const QPageLayout &layout);

// Draws a report on any paged device (PDF writer, printer) with a painter,
// from the paper's corner and inside the device's printable area;
// `texts`, when given, receives the characters drawn on each page where
// they stand (for a PDF's text layer, platform/ui/pdftextlayer.h).
// `wanted`, when given, chooses the report's pages (numbered from 1 in the
// whole report) that reach the device: the report is laid out whole, so
// each page keeps its place and number, and only those are drawn.
int renderOnDevice(ReportDocument &document, QPagedPaintDevice &device, QPainter &painter,
                   QList<PdfPageText> *texts = nullptr, const std::function<bool(int)> &wanted = {});

// Writes the report into a PDF file.
class PdfOutput : public ReportOutput
{
public:
    explicit PdfOutput(const QString &fileName) : m_fileName(fileName) {}
    bool print(ReportDocument &document) override;

private:
    QString m_fileName;
};

// Gives `printer` the report's paper before any dialog shows it: the
// report's own paper, or for a continuous report on a printer that feeds no
// such strip, its sheet (the printer's own paper where it names none); for
// a report laid out on any width, a roll's strip as wide as the roll (a
// printer whose own paper is kRollWidthMm wide or narrower) and as long as
// the report laid out on it. Never the printer's or the locale's
// default otherwise. A printer that takes no such paper keeps its own.
void givePaper(QPrinter &printer, const ReportDocument &document, const PageSetup &setup);

// The printer: a preview first (the operator prints from there), or the
// printer dialog when asked for, else straight to the default printer. The
// printer is given the report's paper first (givePaper), and the report is
// laid out on the paper the printer has when it draws (whatever the
// operator chose in the dialog), inside the area that printer prints. A
// printer of the print system that takes PDF gets the job with its text
// layer, as a PDF file does. A report that does not fit the printer's paper
// throws ReportDoesNotFit before anything is printed.
class PrinterOutput : public ReportOutput
{
public:
    // `printer`: a printer the caller set up (its output file, its default
    // paper), used in place of a new one for the report's printer.
    PrinterOutput(bool preview, bool askPrinter, QWidget *parent = nullptr, QPrinter *printer = nullptr)
        : m_preview(preview), m_askPrinter(askPrinter), m_parent(parent), m_printer(printer)
    {
    }
    bool print(ReportDocument &document) override;

private:
    bool m_preview;
    bool m_askPrinter;
    QWidget *m_parent;
    QPrinter *m_printer;
};

// Keeps what a report draws, page by page, for tests and for look-ups.
// Without a printer's page it draws on the report's own paper; with one,
// on that paper inside its margins, as a printer that has it would.
class RecordingOutput : public ReportOutput, public PageCanvas
{
public:
    struct Item
    {
        enum Kind
        {
            Text,
            Line,
            Fill,
            Image
        } kind = Text;
        QRectF box; // a line: from box.topLeft() to box.bottomRight()
        QString text;
        QFont font;
        Qt::Alignment alignment;
        Qt::LayoutDirection direction = Qt::LeftToRight;
        bool wrap = false;
        QString name; // the layout element's name, when the report gave one
        QColor color = Qt::black;
    };
    PageSetup setup;
    QList<QList<Item>> pages;
    // The paper of the printer it stands for, whose least margins are what
    // that printer cannot print (invalid: none).
    QPageLayout printerPage;
    // The name of that printer (empty: the one the report names).
    QString printerName;

    // Throws ReportDoesNotFit as a printer's output does.
    bool print(ReportDocument &document) override;
    void newPage() override;
    QSizeF pageSize() const override;
    QRectF printableArea() const override;
    void text(const QRectF &box, const QString &text, const QFont &font, Qt::Alignment alignment,
              Qt::LayoutDirection direction, bool wrap) override;
    void line(const QPointF &from, const QPointF &to) override;
    void fillRect(const QRectF &box) override;
    void image(const QRectF &box, const QImage &picture) override;

    // The texts of a page equal to `text`, in drawing order.
    QList<Item> texts(int page, const QString &text) const;
    QList<Item> lines(int page) const;
    QList<Item> fills(int page) const;
    // The items of a page drawn for the layout element `name`.
    QList<Item> named(int page, const QString &name) const;
};

} // namespace korvalis

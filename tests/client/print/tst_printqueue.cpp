// Reports printed to a real print queue: a CUPS scheduler of the test's own
// with a default queue that takes paper of any length (as a PDF printer
// does), one that prints the whole paper, one whose papers have margins
// (Letter "18 36 594 756", as the generic PDF printers of cups-filters), a
// PostScript laser of a PPD that Debian ships (A4 its default, margins of
// about 12 pt) and an 80 mm receipt roll with 4 mm margins. Each report goes
// through the real print dialog, where a queue is chosen; the test reads the
// job the scheduler spooled: the paper the printer gave, every row once and
// the summary, nothing drawn or written outside the printable area, text
// every reader reads, and only the pages asked for.

#include "client/print/accountreports.h"
#include "client/print/gridreport.h"
#include "client/print/invoicereport.h"
#include "client/print/ledgerreports.h"
#include "client/print/printbarcodeform1.h"
#include "client/print/reportprinting.h"
#include "client/print/salesreceipt.h"
#include "common/core/numbers.h"
#include "platform/ui/fonts.h"
#include "platform/ui/persiankeymap.h"
#include "tests/support/cupsscheduler.h"
#include "tests/support/dialogdriver.h"
#include "tests/support/pdfreading.h"
#include "tests/support/printsamples.h"
#include "tests/support/screenshots.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <functional>
#include <memory>

using namespace korvalis;
using namespace testing;
using namespace Qt::StringLiterals;

namespace {

const QString kStrip = u"strip"_s;
const QString kPlain = u"plain"_s;
const QString kMargins = u"margins"_s;
const QString kLaser = u"laser"_s;
const QString kRoll = u"roll"_s;
const QString kRoll58 = u"roll58"_s;
const QString kRoll76 = u"roll76"_s;
const QString kA5Laser = u"a5laser"_s;
const QString kClosed = u"closed"_s;
// The print dialog's own printer that writes a PDF file.
const QString kFilePrinter = u"Print to File (PDF)"_s;
// The paper and least margins of the rolls, in millimetres.
constexpr double kRoll58Margin = 5; // 48 mm printed
constexpr double kRoll76Margin = 3; // 70 mm printed
constexpr double kMmPt = 72 / 25.4;
// The PostScript laser's PPD, from the Debian package hp-ppd.
const QString kLaserPpd = u"/usr/share/ppd/hp-ppd/HP/HP_LaserJet_5.ppd"_s;

// A PPD of A4, A5 and Letter, `defaultPaper` first; with `margins`, each
// paper's printable area leaves 18 points at the sides and 36 at the top
// and bottom. The queue takes the PDF it is sent as it is.
QString ppd(const QString &name, const QString &defaultPaper, bool margins, bool anyLength = false,
            QSizeF sideAndEnd = QSizeF())
{
    struct Paper
    {
        const char *name;
        int width, height;
    };
    const Paper papers[] = {{"A4", 595, 842}, {"A5", 420, 595}, {"Letter", 612, 792}};
    QString text = u"*PPD-Adobe: \"4.3\"\n*FormatVersion: \"4.3\"\n*FileVersion: \"1.0\"\n"
                   "*LanguageVersion: English\n*LanguageEncoding: ISOLatin1\n*PCFileName: \"%1.PPD\"\n"
                   "*Manufacturer: \"Korvalis\"\n*Product: \"(%1)\"\n*ModelName: \"%1\"\n"
                   "*ShortNickName: \"%1\"\n*NickName: \"%1\"\n*PSVersion: \"(3010.000) 0\"\n"
                   "*LanguageLevel: \"3\"\n*ColorDevice: False\n*DefaultColorSpace: Gray\n"
                   "*FileSystem: False\n*cupsVersion: 2.4\n"
                   "*cupsFilter2: \"application/pdf application/pdf 0 -\"\n"_s.arg(name);
    for (const char *key : {"PageSize", "PageRegion"}) {
        text += u"*OpenUI *%1: PickOne\n*OrderDependency: 10 AnySetup *%1\n*Default%1: %2\n"_s.arg(
            QLatin1String(key), defaultPaper);
        for (const Paper &p : papers)
            text += u"*%1 %2/%2: \"<</PageSize[%3 %4]>>setpagedevice\"\n"_s.arg(QLatin1String(key))
                        .arg(QLatin1String(p.name))
                        .arg(p.width)
                        .arg(p.height);
        text += u"*CloseUI: *%1\n"_s.arg(QLatin1String(key));
    }
    text += u"*DefaultImageableArea: %1\n*DefaultPaperDimension: %1\n"_s.arg(defaultPaper);
    for (const Paper &p : papers) {
        const double side = sideAndEnd.isValid() ? sideAndEnd.width() : margins ? 18 : 0;
        const double end = sideAndEnd.isValid() ? sideAndEnd.height() : margins ? 36 : 0;
        text += u"*ImageableArea %1/%1: \"%2 %3 %4 %5\"\n"_s.arg(QLatin1String(p.name))
                    .arg(side)
                    .arg(end)
                    .arg(p.width - side)
                    .arg(p.height - end);
        text += u"*PaperDimension %1/%1: \"%2 %3\"\n"_s.arg(QLatin1String(p.name)).arg(p.width).arg(p.height);
    }
    if (anyLength)
        text += u"*VariablePaperSize: True\n*MaxMediaWidth: \"2834\"\n*MaxMediaHeight: \"14400\"\n"
                "*HWMargins: 0 0 0 0\n*CustomPageSize True: \"pop pop pop pop pop\"\n"
                "*ParamCustomPageSize Width: 1 points 72 2834\n"
                "*ParamCustomPageSize Height: 2 points 72 14400\n"
                "*ParamCustomPageSize WidthOffset: 3 points 0 0\n"
                "*ParamCustomPageSize HeightOffset: 4 points 0 0\n"
                "*ParamCustomPageSize Orientation: 5 int 0 0\n"_s;
    return text;
}

// A receipt roll `widthMm` wide that cuts paper of any length up to five
// metres, `marginMm` at each edge left blank; its own paper 297 mm long.
QString rollPpd(const QString &name, double widthMm, double marginMm)
{
    const QString w = QString::number(widthMm * kMmPt, 'f', 2), m = QString::number(marginMm * kMmPt, 'f', 2);
    const QString right = QString::number((widthMm - marginMm) * kMmPt, 'f', 2);
    const QString top = QString::number((297 - marginMm) * kMmPt, 'f', 2);
    const QString paper = u"X%1MMY297MM"_s.arg(widthMm);
    QString text = uR"ppd(*PPD-Adobe: "4.3"
*FormatVersion: "4.3"
*FileVersion: "1.0"
*LanguageVersion: English
*LanguageEncoding: ISOLatin1
*PCFileName: "ROLL.PPD"
*Manufacturer: "Korvalis"
*Product: "(NAME)"
*ModelName: "NAME"
*ShortNickName: "NAME"
*NickName: "NAME"
*PSVersion: "(3010.000) 0"
*LanguageLevel: "3"
*ColorDevice: False
*DefaultColorSpace: Gray
*FileSystem: False
*cupsVersion: 2.4
*cupsFilter2: "application/pdf application/pdf 0 -"
*OpenUI *PageSize: PickOne
*OrderDependency: 10 AnySetup *PageSize
*DefaultPageSize: PAPER
*PageSize PAPER/WIDE x 297 mm: "<</PageSize[W 841.89]>>setpagedevice"
*CloseUI: *PageSize
*OpenUI *PageRegion: PickOne
*OrderDependency: 10 AnySetup *PageRegion
*DefaultPageRegion: PAPER
*PageRegion PAPER/WIDE x 297 mm: "<</PageSize[W 841.89]>>setpagedevice"
*CloseUI: *PageRegion
*DefaultImageableArea: PAPER
*ImageableArea PAPER/WIDE x 297 mm: "M M RIGHT TOP"
*DefaultPaperDimension: PAPER
*PaperDimension PAPER/WIDE x 297 mm: "W 841.89"
*VariablePaperSize: True
*MaxMediaWidth: "W"
*MaxMediaHeight: "14400"
*HWMargins: M M M M
*CustomPageSize True: "pop pop pop pop pop"
*ParamCustomPageSize Width: 1 points 144 W
*ParamCustomPageSize Height: 2 points 144 14400
*ParamCustomPageSize WidthOffset: 3 points 0 0
*ParamCustomPageSize HeightOffset: 4 points 0 0
*ParamCustomPageSize Orientation: 5 int 0 0
)ppd"_s;
    text.replace(u"NAME"_s, name).replace(u"PAPER"_s, paper).replace(u"WIDE"_s, QString::number(widthMm));
    text.replace(u"RIGHT"_s, right).replace(u"TOP"_s, top);
    text.replace(u" W "_s, u" "_s + w + u" "_s).replace(u"[W "_s, u"["_s + w + u" "_s);
    text.replace(u"\"W\""_s, u"\""_s + w + u"\""_s).replace(u"\"W "_s, u"\""_s + w + u" "_s);
    text.replace(u" W\n"_s, u" "_s + w + u"\n"_s);
    text.replace(u" M"_s, u" "_s + m).replace(u"\"M "_s, u"\""_s + m + u" "_s);
    return text;
}

// The laser's PPD as Debian ships it, A4 its default paper; empty when the
// package is not installed.
QString laserPpd()
{
    QFile f(kLaserPpd);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QString text = QString::fromLatin1(f.readAll());
    for (const char *key : {"PageSize", "PageRegion", "ImageableArea", "PaperDimension"})
        text.replace(u"*Default%1: Letter"_s.arg(QLatin1String(key)),
                     u"*Default%1: A4"_s.arg(QLatin1String(key)));
    return text;
}

// What the queue prints of a page of `size` points as it lies, from the top
// left: a landscape page is the upright paper turned a quarter to the left.
QRectF printableOf(const QString &queue, const QSizeF &size)
{
    QMarginsF upright; // left, top, right, bottom of the upright paper
    if (queue == kMargins)
        upright = QMarginsF(18, 36, 18, 36);
    else if (queue == kRoll)
        upright = QMarginsF(11.34, 11.34, 11.34, 11.34);
    else if (queue == kRoll58)
        upright = QMarginsF(1, 1, 1, 1) * kRoll58Margin * kMmPt;
    else if (queue == kRoll76)
        upright = QMarginsF(1, 1, 1, 1) * kRoll76Margin * kMmPt;
    else if (queue == kA5Laser)
        upright = QMarginsF(10, 15, 10, 15) * kMmPt;
    else if (queue == kLaser) // its A4
        upright = QMarginsF(13.44, 842 - 829.74, 595 - 581.76, 12.06);
    const QMarginsF m = size.width() > size.height()
                            ? QMarginsF(upright.bottom(), upright.left(), upright.top(), upright.right())
                            : upright;
    return QRectF(QPointF(0, 0), size).marginsRemoved(m);
}

// A sale of `count` rows, each of two pieces: row r costs (r + 1) × 1,000 +
// 7 a piece, and each amount is a word of its own; invoice 98765, paid
// 2,222,222.
InvoicePrint longSale(int count)
{
    InvoicePrint p;
    p.options.FirstRow = u"فروشگاه نمونه"_s;
    p.options.SecondRow = u"تهران، خيابان آزادي"_s;
    p.options.UnitPrice = p.options.TotalPrice = p.options.Takhfif = p.options.Check = p.options.Pardakhti =
        p.options.Mandeh = p.options.MandehTo = p.options.Full = p.options.Other = true;
    p.kind = u"فروش"_s;
    p.header = {{u"FactNum"_s, u"98765"_s}, {u"Date11"_s, u"1405/02/10"_s}, {u"CName"_s, u"علي رضايي"_s},
                {u"Takhfif1"_s, u"0"_s},    {u"Naghd1"_s, u"2,222,222"_s},  {u"Check1"_s, u"0"_s},
                {u"Nesieh1"_s, u"0"_s}};
    p.salutation = u"آقاي"_s;
    p.balanceDate = 14050210;
    p.footer = u"از خريد شما سپاسگزاريم"_s;
    qint64 total = 0;
    for (int r = 0; r < count; ++r) {
        const qint64 unit = (r + 1) * 1000 + 7;
        total += 2 * unit;
        p.rows.append({{u"RowNo"_s, QString::number(r + 1)},
                       {u"Name1"_s, u"كالاي نمونه"_s},
                       {u"Num1"_s, u"2 عدد"_s},
                       {u"UnitPrice1"_s, IntToStr1(unit)},
                       {u"TotalPrice"_s, IntToStr1(2 * unit)}});
    }
    p.totalPrice = total;
    return p;
}

// A receipt of `count` rows whose amounts add up to `total`, each amount
// a figure of its own; the rows' names run from short to long, the longest
// wider than the receipt.
SalesReceipt receiptOf(int count, qint64 total)
{
    SalesReceipt r;
    r.factNum = 5317;
    r.firstRow = u"فروشگاه لوازم يدكي نمونه"_s;
    r.secondRow = u"تهران خيابان آزادي"_s;
    r.date = 14050924;
    r.buyer = u"علي رضايي"_s;
    r.currencyUnit = u"ريال"_s;
    r.closing = u"از خريد شما سپاسگزاريم"_s;
    const QStringList names = {u"قطعه ترمز"_s,  u"لنت ترمز جلو"_s,
                               u"روغن موتور"_s, u"فيلتر هواي موتور سواري"_s,
                               u"شمع"_s,        u"تسمه تايم موتور با بلبرينگ و واشر و پيچهاي اتصال آن"_s};
    const qint64 step = 7;
    qint64 base = total / count - step * (count - 1) / 2, sum = 0;
    for (int i = 0; i < count; ++i) {
        const qint64 amount = i + 1 < count ? base + step * i : total - sum;
        sum += amount;
        r.rows.append({names.at(i % names.size()), double(i % 3 + 1), double(amount)});
    }
    return r;
}

// What the operator does in the print dialog besides choosing the
// queue: the printer's properties (landscape), then the options below
// the printer (pages, copies), shown first.
struct Choices
{
    // Printed from the preview, whose Print opens the dialog.
    bool preview = false;
    bool landscape = false;
    // A paper chosen by its name in the printer's properties.
    QString paper;
    // Margins chosen in the printer's properties, in millimetres, all four
    // (0: none chosen).
    double marginsMm = 0;
    // The PDF file the dialog's file printer writes.
    QString file;
    std::function<void(QPrintDialog *)> options;
    // Printed as the client prints (printReport): its messages are
    // answered Yes (and kept), and a print dialog it offers again chooses
    // the next of these queues.
    bool client = false;
    QStringList then;
    // The window's question about a paper the printer has not is answered
    // Yes: the report is printed on the printer's own paper.
    bool takePaper = false;
};

// A report and what of it must read back whole from the job: figures
// (each a word of its own), texts each of whose words the job says as
// often as they do, and the words every page says (a column title).
struct WholeReport
{
    std::unique_ptr<ReportDocument> document;
    QStringList figures, texts, everyPage;
    int rows = 0; // of the table
};

// The third title line of the grids.
const QString kOnTheDay = u"در تاريخ 1405/12/29"_s;

// The words of 777,777,777,777,777 and 197,902,691,375,696 rials.
const qint64 kLongWords = Q_INT64_C(777777777777777);
const qint64 kOtherWords = Q_INT64_C(197902691375696);

WholeReport wholeReport(const QString &name)
{
    WholeReport out;
    if (name == u"chart"_s) {
        // Groups, their ledger accounts and 12-digit detail accounts of
        // long titles.
        out.document = chartOf(3, 4, 6, &out.figures);
        out.rows = 3 + 3 * 4 + 3 * 4 * 6;
        for (int i = 0; i < 3 * 4 * 6; ++i)
            out.texts << longDetailTitle();
        out.everyPage << u"شماره حساب"_s << u"عنوان حساب"_s;
    } else if (name == u"debtors"_s) {
        QList<QStringList> rows;
        out.rows = 60;
        for (int i = 0; i < 60; ++i) {
            const QString amount = IntToStr1(Q_INT64_C(12345678901) + 1013 * i);
            rows.append({QString::number(310001 + i), u"فروشگاه لوازم خانگي شعبه شمال"_s, amount, QString()});
            out.figures << QString::number(310001 + i) << amount;
        }
        out.everyPage << u"شماره حساب"_s << u"مبلغ"_s;
        out.document = gridOf({u"شماره حساب"_s, u"عنوان حساب"_s, u"مبلغ"_s, u"انتخاب"_s}, {100, 260, 160, 50},
                              rows, u"2"_s, {IntToStr1(Q_INT64_C(1259259306813))}, kOnTheDay);
    } else if (name == u"trial balance"_s) {
        const qint64 big = Q_INT64_C(987654321098765);
        QList<QStringList> rows;
        out.rows = 60;
        for (int i = 0; i < 60; ++i) {
            rows.append({QString::number(1101 + i), u"حسابهاي دريافتني تجاري شعبه %1"_s.arg(i + 1),
                         IntToStr1(1000000 + 7 * i) + u" بدهكار"_s, IntToStr1(big - i), IntToStr1(4500 + i),
                         IntToStr1(big - 2 * i), u"0"_s});
            out.figures << QString::number(1101 + i) << IntToStr1(big - i);
        }
        out.everyPage << u"گردش از قبل"_s << u"مانده بستانكار"_s;
        out.document = gridOf({u"شماره حساب"_s, u"عنوان حساب"_s, u"گردش از قبل"_s, u"بدهكار"_s, u"بستانكار"_s,
                               u"مانده بدهكار"_s, u"مانده بستانكار"_s},
                              {110, 220, 160, 130, 130, 130, 130}, rows, u"3"_s, {IntToStr1(big)}, kOnTheDay);
    } else if (name == u"stock value"_s) {
        QList<QStringList> rows;
        out.rows = 60;
        for (int i = 0; i < 60; ++i) {
            rows.append({u"لامپ كم مصرف ۲۰ وات مهتابي"_s, QString::number(10 + i),
                         IntToStr1(Q_INT64_C(4500000000) + i), IntToStr1(52000 + i),
                         IntToStr1(Q_INT64_C(5200000000) + i), u"روشنايي"_s, u"P%1"_s.arg(3001 + i)});
            out.figures << u"P%1"_s.arg(3001 + i) << IntToStr1(Q_INT64_C(4500000000) + i);
        }
        out.everyPage << u"مجموع قيمت خريد"_s << u"قيمت فروش"_s << u"باركد"_s;
        out.document = gridOf({u"نام جنس"_s, u"موجودي"_s, u"مجموع قيمت خريد"_s, u"قيمت فروش"_s, u"مجموع"_s,
                               u"گروه"_s, u"باركد"_s},
                              {240, 80, 94, 90, 110, 110, 110}, rows, u"2"_s,
                              {IntToStr1(Q_INT64_C(540000007140))}, kOnTheDay);
    } else {
        // An invoice of each layout whose total and balance are long in
        // words.
        InvoicePrint sale = longSale(12);
        sale.totalPrice = name.endsWith(u"A5"_s) ? kOtherWords : kLongWords;
        sale.balance = -(name.endsWith(u"A5"_s) ? kLongWords : kOtherWords);
        const InvoiceLayoutKind kind = name.endsWith(u"A4"_s)   ? InvoiceLayoutKind::A4Roll
                                       : name.endsWith(u"A5"_s) ? InvoiceLayoutKind::A5
                                                                : InvoiceLayoutKind::Custom;
        const double scale = kind == InvoiceLayoutKind::Custom ? invoicescale::scaleForWidth(80) : 1;
        QList<BandElement> elements = invoiceDesign(kind);
        invoicescale::scaleElements(elements, scale);
        out.texts << GetNum(sale.totalPrice);
        if (kind != InvoiceLayoutKind::A4Roll)
            out.texts << GetNum(-sale.balance);
        out.figures << IntToStr1(sale.totalPrice);
        out.document = std::make_unique<InvoiceReport>(kind, elements, sale, scale);
    }
    return out;
}

} // namespace

class TstPrintQueue : public QObject
{
    Q_OBJECT

    CupsScheduler m_cups;

    // The question the window asked before printing, about a paper the
    // printer does not have (empty: none).
    QString m_paperQuestion;
    // What the client told the operator (its messages, the word that the
    // report was laid out again), in order.
    QStringList m_told;
    // The pages the preview showed when it opened, and when its print
    // dialog printed (after a printer chosen there).
    int m_previewPages = 0;
    int m_previewPagesPrinted = 0;

    // Clicks a button of a dialog once the driver's turn has ended.
    static void clickLater(QAbstractButton *button)
    {
        QTimer::singleShot(0, button, [button] {
            QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(6, button->height() / 2));
        });
    }

    // Replaces what a field of the dialog holds by typing `text` into it.
    static void typeInto(QWidget *field, const QString &text)
    {
        QTest::mouseClick(field, Qt::LeftButton, {}, QPoint(field->width() / 2, field->height() / 2));
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(field, Qt::Key_Backspace);
        QTest::keyClicks(field, text);
    }

    // Prints `document` through the real print dialog, choosing `queue` in
    // its list of printers by the keyboard (or, without the dialog, to the
    // printer the report names); the file the scheduler spooled (or the
    // dialog's file printer wrote), empty when none came.
    QString print(ReportDocument &document, const QString &queue, bool askPrinter = true,
                  const Choices &choices = Choices())
    {
        const QStringList before = m_cups.jobFiles();
        m_paperQuestion.clear();
        m_told.clear();
        m_previewPages = m_previewPagesPrinted = 0;
        QStringList queues = QStringList{queue} + choices.then;
        // -1: the preview comes, its Print is clicked; 0: the dialog comes,
        // its printer is chosen (4: while it is); 1: the printer's
        // properties (landscape, a paper); 2: the options, then Print; 3:
        // done.
        int step = choices.preview ? -1 : 0;
        bool said = false;
        QTimer driver;
        driver.setInterval(20);
        QObject::connect(&driver, &QTimer::timeout, [&] {
            QWidget *modal = QApplication::activeModalWidget();
            // The client's message is answered Yes; a print dialog it
            // offers chooses the next queue.
            if (auto *box = answerableBox()) {
                m_told << label(box);
                step = 0;
                queues.removeFirst();
                if (QPushButton *yes = button(box, "Yes"))
                    yes->click();
                else
                    button(box, "OK")->click();
                return;
            }
            // The window's question about the paper is answered No, its
            // word that the report was laid out again is kept; any other
            // message of the dialog (a file name asked for, conflicting
            // options) goes to the test's output and the dialog is
            // cancelled.
            if (auto *box = qobject_cast<QMessageBox *>(modal)) {
                if (box->objectName() == u"paperNotOffered"_s) {
                    m_paperQuestion = box->text();
                    box->done(choices.takePaper ? QMessageBox::Yes : QMessageBox::No);
                    return;
                }
                if (box->objectName() == u"laidOutAgain"_s) {
                    // The preview shows the new layout; Print is clicked
                    // again and the pages chosen again on it.
                    m_told << box->text();
                    box->done(QMessageBox::Ok);
                    step = -1;
                    return;
                }
                qWarning().noquote() << "the print dialog said:" << box->text();
                box->reject();
                said = true;
                return;
            }
            if (!modal || !modal->isVisible())
                return;
            if (auto *preview = qobject_cast<QPrintPreviewDialog *>(modal)) {
                if (step == -1) {
                    if (auto *widget = preview->findChild<QPrintPreviewWidget *>())
                        m_previewPages = widget->pageCount();
                    for (QToolButton *button : preview->findChildren<QToolButton *>())
                        if (button->defaultAction() && button->defaultAction()->text() == u"Print"_s) {
                            step = 0;
                            clickLater(button);
                        }
                }
                return;
            }
            auto *dialog = qobject_cast<QPrintDialog *>(modal);
            if (dialog && said) {
                dialog->reject();
                return;
            }
            if (step == 0 && dialog) {
                // The printer is chosen key by key on a turn of its own: a
                // printer chosen may ask about its paper at once, and this
                // driver answers.
                step = 4;
                QTimer::singleShot(0, dialog, [&, dialog] {
                    if (auto *printers = dialog->findChild<QComboBox *>(u"printers"_s)) {
                        const int wanted = printers->findText(queues.value(0));
                        while (wanted >= 0 && printers->currentIndex() != wanted)
                            QTest::keyClick(printers,
                                            printers->currentIndex() < wanted ? Qt::Key_Down : Qt::Key_Up);
                    }
                    if (!choices.file.isEmpty())
                        typeInto(dialog->findChild<QLineEdit *>(u"filename"_s), choices.file);
                    step = 2;
                    if (choices.landscape || !choices.paper.isEmpty() || choices.marginsMm > 0) {
                        step = 1;
                        if (auto *properties = dialog->findChild<QAbstractButton *>(u"properties"_s))
                            clickLater(properties);
                    }
                });
                return;
            }
            if (step == 1 && !dialog) {
                auto *landscape = modal->findChild<QRadioButton *>(u"landscape"_s);
                auto *paper = modal->findChild<QComboBox *>(u"pageSizeCombo"_s);
                if (!landscape || !paper || !landscape->isVisible())
                    return;
                if (choices.landscape)
                    QTest::mouseClick(landscape, Qt::LeftButton, {}, QPoint(6, landscape->height() / 2));
                if (!choices.paper.isEmpty()) {
                    // The paper by its name ("Letter", or Qt's own "Letter / ANSI A").
                    int wanted = paper->findText(choices.paper);
                    if (wanted < 0)
                        wanted = paper->findText(choices.paper + u" /"_s, Qt::MatchStartsWith);
                    if (wanted < 0) {
                        qWarning().noquote() << choices.paper << "is not offered";
                        static_cast<QDialog *>(modal)->reject();
                        said = true;
                        step = 2;
                        return;
                    }
                    paper->setFocus();
                    while (paper->currentIndex() != wanted)
                        QTest::keyClick(paper, paper->currentIndex() < wanted ? Qt::Key_Down : Qt::Key_Up);
                }
                if (choices.marginsMm > 0) {
                    // In millimetres, each margin typed in.
                    if (auto *units = modal->findChild<QComboBox *>(u"unitCombo"_s)) {
                        const int mm = units->findText(u"Millimet"_s, Qt::MatchStartsWith);
                        units->setFocus();
                        while (mm >= 0 && units->currentIndex() != mm)
                            QTest::keyClick(units, units->currentIndex() < mm ? Qt::Key_Down : Qt::Key_Up);
                    }
                    for (const char *name : {"topMargin", "bottomMargin", "leftMargin", "rightMargin"}) {
                        auto *margin = modal->findChild<QDoubleSpinBox *>(QString::fromLatin1(name));
                        if (!margin) {
                            qWarning() << "no margin field" << name;
                            continue;
                        }
                        typeInto(margin, QString::number(choices.marginsMm));
                        QTest::keyClick(margin, Qt::Key_Tab);
                    }
                }
                const auto boxes = modal->findChildren<QDialogButtonBox *>();
                for (QDialogButtonBox *buttons : boxes)
                    if (QPushButton *ok = buttons->button(QDialogButtonBox::Ok))
                        clickLater(ok);
                step = 2;
                return;
            }
            if (step == 2 && dialog) {
                step = 3;
                if (auto *preview = qobject_cast<QPrintPreviewDialog *>(dialog->parentWidget()))
                    if (auto *widget = preview->findChild<QPrintPreviewWidget *>())
                        m_previewPagesPrinted = widget->pageCount();
                auto *buttonBox = dialog->findChild<QDialogButtonBox *>();
                if (choices.options) {
                    // The options are shown by the dialog's button of the
                    // reset role ("Options >>").
                    const auto buttons = buttonBox->buttons();
                    for (QAbstractButton *b : buttons)
                        if (buttonBox->buttonRole(b) == QDialogButtonBox::ResetRole)
                            QTest::mouseClick(b, Qt::LeftButton);
                    choices.options(dialog);
                }
                // The Print button by its role: its caption follows the
                // language.
                clickLater(buttonBox->button(QDialogButtonBox::Ok));
            }
        });
        driver.start();
        bool printed = false;
        try {
            if (choices.client)
                printed = printReport(document, choices.preview, askPrinter && !choices.preview);
            else
                printed = PrinterOutput(choices.preview, askPrinter && !choices.preview).print(document);
        } catch (...) {
            driver.stop();
            throw;
        }
        driver.stop();
        if (!printed)
            return {};
        if (!choices.file.isEmpty())
            return QFileInfo::exists(choices.file) ? choices.file : QString();
        const QDeadlineTimer deadline(30000);
        while (!deadline.hasExpired()) {
            const QStringList now = m_cups.jobFiles();
            if (now.size() > before.size())
                return now.last();
            QTest::qWait(50);
        }
        return {};
    }

    // A spooled job as its readers see it: its pages, how often each word
    // stands in it, and what stands outside the printable area of `queue`
    // (words, and pages with ink there).
    struct Job
    {
        QList<PdfPage> pages;
        QHash<QString, int> words;
        QStringList outside;
    };
    static Job read(const QString &file, const QString &queue)
    {
        Job job;
        job.pages = pdfPages(file);
        for (int i = 0; i < job.pages.size(); ++i) {
            const PdfPage &page = job.pages.at(i);
            const QRectF area = printableOf(queue, page.size);
            for (const auto &[box, text] : page.words) {
                if (!area.adjusted(-0.5, -0.5, 0.5, 0.5).contains(box))
                    job.outside
                        << u"page %1: %2 at %3,%4"_s.arg(i + 1).arg(text).arg(box.left()).arg(box.top());
                ++job.words[text];
            }
            if (const int ink = inkOutside(pdfPageImage(file, i + 1, 36), area, 36); ink > 0)
                job.outside << u"page %1: %2 dots of ink"_s.arg(i + 1).arg(ink);
        }
        return job;
    }

    // An integer attribute of a spooled job ("copies"), read from the
    // scheduler's control file beside the job's file (an IPP attribute: its
    // name, then a length of 4 and the value, big-endian); -1 when absent.
    static int jobInteger(const QString &jobFile, const QByteArray &name)
    {
        // ".../d00007-001" -> ".../c00007"
        const QFileInfo data(jobFile);
        QFile f(data.path() + u"/c"_s + data.fileName().mid(1).section(u'-', 0, 0));
        if (!f.open(QIODevice::ReadOnly))
            return -1;
        const QByteArray ipp = f.readAll();
        const QByteArray key = QByteArray(1, char(0)) + char(name.size()) + name + QByteArray("\0\4", 2);
        const qsizetype at = ipp.indexOf(key);
        if (at < 0 || at + key.size() + 4 > ipp.size())
            return -1;
        const auto *v = reinterpret_cast<const uchar *>(ipp.constData() + at + key.size());
        return (v[0] << 24) | (v[1] << 16) | (v[2] << 8) | v[3];
    }

    // What is wrong with the number of page `p` (from 0) of `pages`: its
    // text says "صفحه" and its last line the page's number and the count;
    // empty when it does.
    static QString pageNumberFault(const QList<PdfPage> &pages, int p)
    {
        const PdfPage &page = pages.at(p);
        double last = 0;
        for (const auto &[box, text] : page.words)
            last = std::max(last, box.center().y());
        QStringList footer;
        for (const auto &[box, text] : page.words)
            if (std::abs(box.center().y() - last) < 2)
                footer << text;
        if (page.text.contains(comparable(u"صفحه"_s)) && footer.contains(QString::number(p + 1)) &&
            footer.contains(QString::number(pages.size())))
            return {};
        return u"page %1's foot: %2"_s.arg(p + 1).arg(footer.join(u' '));
    }

    static void keepForALook(const QString &job, const QString &name)
    {
        QFile::remove(screenshotPath(name));
        QFile::copy(job, screenshotPath(name));
    }

private slots:
    void initTestCase()
    {
        installFonts();
        createMB();
        if (!havePdfReaders())
            QSKIP("pdftotext, pdftoppm, mutool or pdf2txt is missing: scripts/setup installs poppler-utils, "
                  "mupdf-tools and python3-pdfminer");
        const QString laser = laserPpd();
        if (laser.isEmpty())
            QSKIP(qPrintable(kLaserPpd + u" is missing: scripts/setup installs the package hp-ppd"_s));
        // The operator types with the program's Persian key map on.
        PersianKeyMap::instance()->setPersian();
        QString why;
        if (!m_cups.start({{kStrip, ppd(kStrip, u"A4"_s, false, true)},
                           {kPlain, ppd(kPlain, u"A4"_s, false)},
                           {kMargins, ppd(kMargins, u"Letter"_s, true)},
                           {kLaser, laser},
                           {kRoll, rollPpd(kRoll, 80, 4)},
                           {kRoll58, rollPpd(kRoll58, 58, kRoll58Margin)},
                           {kRoll76, rollPpd(kRoll76, 76, kRoll76Margin)},
                           {kA5Laser, ppd(kA5Laser, u"A5"_s, true, false, QSizeF(10, 15) * kMmPt)},
                           {kClosed, ppd(kClosed, u"A4"_s, false), false}},
                          &why))
            QSKIP(qPrintable(u"No CUPS scheduler of the test's own: "_s + why));
    }
    void cleanupTestCase()
    {
        m_cups.stop();
        destroyMB();
    }

    // The 120-row sale on each layout, on a queue of sheets chosen in the
    // dialog, which opens on the queue that takes paper of any length (the
    // A4/roll invoice is a strip there): the layout's paper, A4 pages for
    // the strip; or on the queue the sale names; or from the preview, whose
    // print dialog chooses the queue (the pages are laid out again for it).
    // Every row once (its piece price and its total), the total, the paid
    // amount and the signatures; the A5 header (number and party) on every
    // page.
    void invoiceOnEachLayout_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("queue");
        QTest::addColumn<bool>("dialog");
        QTest::addColumn<bool>("preview");
        QTest::newRow("a4roll, plain queue")
            << int(InvoiceLayoutKind::A4Roll) << 0 << kPlain << true << false;
        QTest::newRow("a4roll") << int(InvoiceLayoutKind::A4Roll) << 0 << kMargins << true << false;
        QTest::newRow("a4roll, laser") << int(InvoiceLayoutKind::A4Roll) << 0 << kLaser << true << false;
        QTest::newRow("a5, laser") << int(InvoiceLayoutKind::A5) << 0 << kLaser << true << false;
        QTest::newRow("a5") << int(InvoiceLayoutKind::A5) << 0 << kMargins << true << false;
        QTest::newRow("custom210") << int(InvoiceLayoutKind::Custom) << 210 << kMargins << true << false;
        QTest::newRow("a5, printer named") << int(InvoiceLayoutKind::A5) << 0 << kMargins << false << false;
        QTest::newRow("a5, from the preview") << int(InvoiceLayoutKind::A5) << 0 << kMargins << true << true;
        QTest::newRow("a4roll, from the preview")
            << int(InvoiceLayoutKind::A4Roll) << 0 << kLaser << true << true;
    }
    void invoiceOnEachLayout()
    {
        QFETCH(int, kind);
        QFETCH(int, width);
        QFETCH(QString, queue);
        QFETCH(bool, dialog);
        QFETCH(bool, preview);
        InvoicePrint sale = longSale(120);
        if (!dialog)
            sale.printerName = queue;
        const double scale = width ? invoicescale::scaleForWidth(width) : 1;
        QList<BandElement> elements = invoiceDesign(InvoiceLayoutKind(kind));
        invoicescale::scaleElements(elements, scale);
        InvoiceReport report(InvoiceLayoutKind(kind), elements, sale, scale);

        Choices choices;
        choices.preview = preview;
        const QString job = print(report, queue, dialog, choices);
        QVERIFY2(!job.isEmpty(), qPrintable(m_cups.log(u"error_log"_s)));
        keepForALook(job, u"printqueue_%1.pdf"_s.arg(
                              QString::fromLatin1(QTest::currentDataTag()).remove(u' ').replace(u',', u'_')));
        const Job printed = read(job, queue);
        const QList<PdfPage> &pages = printed.pages;
        const QHash<QString, int> &words = printed.words;
        QVERIFY(pages.size() > 1);
        qInfo().noquote() << "paper" << pages.first().size.width() << "x" << pages.first().size.height()
                          << "pt";
        // The layout's own paper on every printer that has it, whichever
        // printer the dialog opened on; the strip as A4 sheets.
        const QSizeF expected =
            InvoiceLayoutKind(kind) == InvoiceLayoutKind::A5 ? QSizeF(420, 595) : QSizeF(595, 842);
        for (const PdfPage &page : std::as_const(pages))
            QVERIFY2(qAbs(page.size.width() - expected.width()) < 1.5 &&
                         qAbs(page.size.height() - expected.height()) < 1.5,
                     qPrintable(u"a page of %1 x %2 pt"_s.arg(page.size.width()).arg(page.size.height())));
        QVERIFY2(printed.outside.isEmpty(), qPrintable(printed.outside.join(u"; "_s)));
        for (const auto &row : sale.rows) {
            QCOMPARE(words.value(row.value(u"UnitPrice1"_s)), 1);
            QCOMPARE(words.value(row.value(u"TotalPrice"_s)), 1);
        }
        QVERIFY(words.contains(IntToStr1(sale.totalPrice)));
        QVERIFY(words.contains(u"2,222,222"_s));
        QVERIFY2(pages.last().text.contains(comparable(u"امضاء فروشنده"_s)), qPrintable(pages.last().text));
        QVERIFY2(pages.last().text.contains(comparable(u"امضاء خريدار"_s)), qPrintable(pages.last().text));
        if (InvoiceLayoutKind(kind) == InvoiceLayoutKind::A5)
            for (const PdfPage &page : std::as_const(pages)) {
                QVERIFY2(page.text.contains(u"98765"_s), qPrintable(page.text));
                QVERIFY2(page.text.contains(comparable(u"علي رضايي"_s)), qPrintable(page.text));
            }
    }

    // The party statement, the trial balance (the grid printer), the
    // vouchers and the label sheet on the queue with margins: every row
    // once, each report's closing words on its last page; the statement,
    // whose every row has an isolated lam-alef, reads without a U+FFFD in
    // MuPDF and without an unmapped glyph in pdfminer.
    // With landscape chosen in the printer's properties the pages lie wide
    // and keep inside that printer's margins turned with them.
    void reports_data()
    {
        QTest::addColumn<QString>("report");
        QTest::addColumn<bool>("landscape");
        QTest::newRow("statement") << u"statement"_s << false;
        QTest::newRow("trial balance") << u"trial balance"_s << false;
        QTest::newRow("vouchers") << u"vouchers"_s << false;
        QTest::newRow("labels") << u"labels"_s << false;
        QTest::newRow("statement, landscape") << u"statement"_s << true;
        QTest::newRow("trial balance, landscape") << u"trial balance"_s << true;
    }
    void reports()
    {
        QFETCH(QString, report);
        QFETCH(bool, landscape);
        QStringList rowWords; // each printed once
        QString lastWords;    // on the last page
        std::unique_ptr<ReportDocument> document;
        QStandardItemModel model;
        QTableView view;
        if (report == u"statement"_s) {
            TurnoverPrint t;
            t.header1 = u"فروشگاه نمونه"_s;
            t.account = u"علي طولاني"_s;
            t.from = u"1405/01/01"_s;
            t.to = u"1405/12/29"_s;
            for (int i = 0; i < 120; ++i) {
                const QString balance = IntToStr1(500000 + 1013 * i);
                t.rows.append({u"1405/02/%1"_s.arg(i % 28 + 1, 2, 10, QChar(u'0')),
                               u"فروش كالا طي فاكتور %1 به مشتري طولاني"_s.arg(i + 1), IntToStr1(1013),
                               u"0"_s, balance, QString::number(i + 1)});
                rowWords << balance;
            }
            t.debit = IntToStr1(1013 * 120);
            t.balanceDebit = IntToStr1(621560);
            document = std::make_unique<AccountListReport>(accRptForm21(t));
            lastWords = comparable(u"مانده"_s);
        } else if (report == u"trial balance"_s) {
            model.setHorizontalHeaderLabels({u"كد"_s, u"عنوان حساب"_s, u"بدهكار"_s, u"بستانكار"_s});
            for (int i = 0; i < 100; ++i) {
                const QString code = QString::number(31001 + i);
                model.appendRow({new QStandardItem(code),
                                 new QStandardItem(u"فروش كالا شعبه %1"_s.arg(i + 1)),
                                 new QStandardItem(IntToStr1(700000 + 17 * i)), new QStandardItem(u"0"_s)});
                rowWords << code;
            }
            view.setModel(&model);
            view.setLayoutDirection(Qt::RightToLeft);
            GridPrintOptions options;
            options.title1 = u"فروشگاه نمونه"_s;
            options.title2 = u"تراز آزمايشي"_s;
            options.sumColumns = u"2"_s;
            options.sumTexts = u"70,084,150"_s;
            document = std::make_unique<GridReport>(takeGrid(&view), options);
            lastWords = u"70,084,150"_s;
        } else if (report == u"vouchers"_s) {
            QList<VoucherPrint> vouchers;
            for (int n = 1; n <= 3; ++n) {
                VoucherPrint v{n, u"1405/03/0%1"_s.arg(n), u"مدير سيستم"_s, {}, QString(), QString()};
                for (int r = 0; r < 40; ++r) {
                    const QString amount = IntToStr1(n * 100000 + 31 * r);
                    v.rows.append({u"صندوق"_s, u"دريافت بابت فروش كالا"_s, amount, QString()});
                    rowWords << amount;
                }
                v.debitTotal = v.creditTotal = IntToStr1(n * 1000000 + 7);
                vouchers.append(v);
            }
            document = std::make_unique<VoucherReport>(u"فروشگاه نمونه"_s, vouchers);
            lastWords = IntToStr1(3000007);
        } else {
            // Rows of 36 mm from 40 mm down to 2 mm above the bottom: the
            // seventh would end at 289 mm, below what the queue prints of
            // A4 (284.3 mm).
            LabelSheetSettings s;
            s.heightMm = 33;
            s.rowSpaceMm = 3;
            s.leftMm = 8;
            s.rightMm = 10;
            s.topMm = 40;
            s.bottomMm = 2;
            s.font = mappedFont(u"Tahoma"_s, 8);
            s.itemName = true;
            QList<LabelData> labels;
            for (int i = 0; i < 30; ++i) {
                const QString code = QString::number(616010000 + i);
                labels.append({code, QString(), u"خودكار آبي"_s, QString()});
                rowWords << code;
            }
            document = std::make_unique<LabelSheet>(s, labels);
        }

        Choices choices;
        choices.landscape = landscape;
        const QString job = print(*document, kMargins, true, choices);
        QVERIFY2(!job.isEmpty(), qPrintable(m_cups.log(u"error_log"_s)));
        keepForALook(job, u"printqueue_%1%2.pdf"_s.arg(QString(report).remove(u' '),
                                                       landscape ? u"_landscape"_s : QString()));
        const Job printed = read(job, kMargins);
        const QList<PdfPage> &pages = printed.pages;
        const QHash<QString, int> &words = printed.words;
        QVERIFY(pages.size() > 1);
        QCOMPARE(pages.first().size.width() > pages.first().size.height(), landscape);
        QVERIFY2(printed.outside.isEmpty(), qPrintable(printed.outside.join(u"; "_s)));
        for (const QString &word : std::as_const(rowWords))
            QVERIFY2(words.value(word) == 1,
                     qPrintable(word + u" printed "_s + QString::number(words.value(word))));
        QVERIFY2(pages.last().text.contains(lastWords), qPrintable(pages.last().text));

        if (report == u"statement"_s) {
            const QString mupdf = outputOf(u"mutool"_s, {u"draw"_s, u"-q"_s, u"-F"_s, u"txt"_s, job});
            const QString pdfminer = outputOf(u"pdf2txt"_s, {job});
            QVERIFY(mupdf.contains(u"طولاني"_s));
            QCOMPARE(mupdf.count(QChar(0xFFFD)), 0);
            QVERIFY(pdfminer.contains(u"طولاني"_s));
            QCOMPARE(pdfminer.count(u"(cid:"_s) + pdfminer.count(QChar(0xFFFD)), 0);
        }
    }

    // Labels whose left and top margins (3 mm) lie where the queue with
    // margins prints nothing are refused before anything is printed.
    void labelsOutsideThePrintableAreaAreRefused()
    {
        LabelSheetSettings s;
        s.font = mappedFont(u"Tahoma"_s, 8);
        LabelSheet sheet(s, {{u"616010000"_s, QString(), QString(), QString()}});
        const int jobs = int(m_cups.jobFiles().size());
        QString refusal;
        try {
            print(sheet, kMargins);
        } catch (const ReportDoesNotFit &e) {
            refusal = e.text();
        }
        QVERIFY2(refusal.startsWith(u"برچسبها در عرض كاغذ چاپگر جا نمي شوند"_s), qPrintable(refusal));
        QVERIFY2(refusal.contains(u"از 3 تا 200 ميليمتري"_s), qPrintable(refusal));
        QCOMPARE(m_cups.jobFiles().size(), jobs);
    }

    // The quick-sale receipt on the roll and on the laser: the invoice
    // number, the date, the shop's lines, the buyer, every row's name,
    // quantity and amount and the total read whole from the job, and no ink
    // where the printer does not print.
    void receiptWhole_data()
    {
        QTest::addColumn<QString>("queue");
        QTest::newRow("roll") << kRoll;
        QTest::newRow("laser") << kLaser;
    }
    void receiptWhole()
    {
        QFETCH(QString, queue);
        SalesReceipt r;
        r.factNum = 5317;
        r.firstRow = u"فروشگاه نمونه"_s;
        r.secondRow = u"تهران خيابان آزادي"_s;
        r.date = 14050924;
        r.buyer = u"علي رضايي"_s;
        r.currencyUnit = u"ريال"_s;
        r.closing = u"از خريد شما سپاسگزاريم"_s;
        const QStringList names = {u"قطعه ترمز"_s, u"قطعه كلاچ"_s, u"قطعه موتور"_s, u"قطعه چراغ"_s};
        for (int i = 0; i < names.size(); ++i)
            r.rows.append({names.at(i), double(i + 2), double(10000 * (i + 1) + 31)});
        SalesReceiptReport receipt(r);

        const QString job = print(receipt, queue);
        QVERIFY2(!job.isEmpty(), qPrintable(m_cups.log(u"error_log"_s)));
        keepForALook(job, u"printqueue_receipt_%1.pdf"_s.arg(queue));
        const Job printed = read(job, queue);
        QCOMPARE(printed.pages.size(), 1);
        QVERIFY2(printed.outside.isEmpty(), qPrintable(printed.outside.join(u"; "_s)));
        const QString &text = printed.pages.first().text;
        QCOMPARE(printed.words.value(u"5317"_s), 1);
        QCOMPARE(printed.words.value(u"1405/09/24"_s), 1);
        for (const QString &words : {u"فروشگاه نمونه"_s, u"تهران خيابان آزادي"_s, u"نام خريدار:"_s,
                                     u"علي رضايي"_s, u"از خريد شما سپاسگزاريم"_s})
            QVERIFY2(text.contains(comparable(words)), qPrintable(words + u" not in: "_s + text));
        for (int i = 0; i < names.size(); ++i) {
            QVERIFY2(text.contains(comparable(names.at(i))), qPrintable(names.at(i) + u" not in: "_s + text));
            QCOMPARE(printed.words.value(QString::number(10000 * (i + 1) + 31)), 1);
            QCOMPARE(printed.words.value(QString::number(i + 2)), 1);
        }
        QCOMPARE(printed.words.value(IntToStr1(receipt.total())), 1);
    }

    // Receipts of 8, 30 and 60 rows, totalling 1,000,000 and 18,640,000
    // rials, on a 58 mm roll (48 mm printed), a 76 mm roll, an A5 laser
    // with margins and a queue of plain A4: the roll cuts one strip as wide
    // as it and as long as the receipt; the sheets take as many pages as
    // the receipt needs, numbered, the total on the last. Every row's amount and
    // quantity, every digit of the total, the header and the closing words
    // read back from the job; no word overlaps another, and none stands
    // (nor ink) outside the printable area.
    void receiptOnEveryPrinter_data()
    {
        QTest::addColumn<QString>("queue");
        QTest::addColumn<int>("rows");
        QTest::addColumn<qint64>("total");
        for (const QString &queue : {kRoll58, kRoll76, kA5Laser, kPlain})
            for (int rows : {8, 30, 60})
                for (qint64 total : {qint64(1000000), qint64(18640000)})
                    QTest::addRow("%s, %d rows, %lld", qPrintable(queue), rows, total)
                        << queue << rows << total;
    }
    void receiptOnEveryPrinter()
    {
        QFETCH(QString, queue);
        QFETCH(int, rows);
        QFETCH(qint64, total);
        const SalesReceipt r = receiptOf(rows, total);
        SalesReceiptReport receipt(r);
        QCOMPARE(receipt.total(), total);
        const QString job = print(receipt, queue);
        QVERIFY2(!job.isEmpty(), qPrintable(m_cups.log(u"error_log"_s)));
        const QString name = u"printqueue_receipt_%1_%2_%3.pdf"_s.arg(queue).arg(rows).arg(total);
        keepForALook(job, name);
        const Job printed = read(job, queue);
        QVERIFY2(printed.outside.isEmpty(), qPrintable(printed.outside.join(u"; "_s)));
        const QList<PdfPage> &pages = printed.pages;
        if (queue == kRoll58 || queue == kRoll76) {
            QCOMPARE(pages.size(), 1);
            const double width = (queue == kRoll58 ? 58 : 76) * kMmPt;
            QVERIFY2(qAbs(pages.first().size.width() - width) < 1.5,
                     qPrintable(QString::number(pages.first().size.width())));
        } else {
            const QSizeF sheet = queue == kA5Laser ? QSizeF(420, 595) : QSizeF(595, 842);
            for (const PdfPage &page : pages)
                QVERIFY(qAbs(page.size.width() - sheet.width()) < 1.5 &&
                        qAbs(page.size.height() - sheet.height()) < 1.5);
        }
        if (queue == kA5Laser && rows == 60)
            QVERIFY(pages.size() > 1);
        // Over more than one sheet, each page's last line says "page n of
        // m"; its figures are no quantities.
        QHash<QString, int> quantityWords = printed.words;
        if (pages.size() > 1)
            for (int p = 0; p < pages.size(); ++p) {
                const QString fault = pageNumberFault(pages, p);
                QVERIFY2(fault.isEmpty(), qPrintable(fault));
                for (const QString &word : {QString::number(p + 1), QString::number(pages.size())})
                    --quantityWords[word];
            }
        for (const SalesReceiptRow &row : r.rows)
            QVERIFY2(printed.words.value(QString::number(qint64(row.price))) == 1,
                     qPrintable(QString::number(qint64(row.price)) + u" printed "_s +
                                QString::number(printed.words.value(QString::number(qint64(row.price))))));
        for (const QString &quantity : {u"1"_s, u"2"_s, u"3"_s}) {
            const qsizetype expected =
                std::count_if(r.rows.begin(), r.rows.end(), [&](const SalesReceiptRow &row) {
                    return QString::number(row.quantity) == quantity;
                });
            QCOMPARE(quantityWords.value(quantity), expected);
        }
        QCOMPARE(printed.words.value(IntToStr1(total)), 1);
        QVERIFY2(pages.last().text.contains(IntToStr1(total)), qPrintable(pages.last().text));
        QCOMPARE(printed.words.value(u"5317"_s), 1);
        QCOMPARE(printed.words.value(u"1405/09/24"_s), 1);
        QString all;
        for (const PdfPage &page : pages)
            all += page.text + u' ';
        for (const QString &words : {u"تهران خيابان آزادي"_s, u"علي رضايي"_s, u"مقدار"_s, u"مبلغ"_s, u"شرح"_s,
                                     u"سپاسگزاريم"_s, u"قطعه ترمز"_s, u"روغن موتور"_s})
            QVERIFY2(all.contains(comparable(words)), qPrintable(words + u" not in: "_s + all));
        // Nothing overlaps: no two words share ink.
        for (int p = 0; p < pages.size(); ++p) {
            const auto &words = pages.at(p).words;
            for (qsizetype i = 0; i < words.size(); ++i)
                for (qsizetype j = i + 1; j < words.size(); ++j) {
                    const QRectF both = words.at(i).first.intersected(words.at(j).first);
                    QVERIFY2(both.width() < 0.6 || both.height() < 0.6,
                             qPrintable(u"page %1: \"%2\" and \"%3\" overlap"_s.arg(p + 1).arg(
                                 words.at(i).second, words.at(j).second)));
                }
        }
    }

    // A queue that takes no jobs: the client tells the printer's name and
    // why, in Persian, offers the print dialog again, and prints on the
    // queue chosen there. The receipt's own print (straight to the
    // printer) is offered the dialog as well.
    void refusedJobIsToldAndTheDialogOffered_data()
    {
        QTest::addColumn<bool>("dialog");
        QTest::newRow("from the print dialog") << true;
        QTest::newRow("the receipt, straight to the printer") << false;
    }
    void refusedJobIsToldAndTheDialogOffered()
    {
        QFETCH(bool, dialog);
        SalesReceiptReport receipt(receiptOf(8, 1000000));
        // Straight to the printer: the queue the report names.
        struct Named : SalesReceiptReport
        {
            using SalesReceiptReport::SalesReceiptReport;
            PageSetup pageSetup() const override
            {
                PageSetup setup = SalesReceiptReport::pageSetup();
                setup.printerName = kClosed;
                return setup;
            }
        } named(receiptOf(8, 1000000));
        Choices choices;
        choices.client = true;
        choices.then = {kPlain};
        const QString job =
            dialog ? print(receipt, kClosed, true, choices) : print(named, kClosed, false, choices);
        QCOMPARE(m_told.size(), 1);
        QVERIFY2(m_told.first().startsWith(
                     u"چاپ انجام نشد: چاپگر «closed» كار چاپ را نپذيرفت: صف چاپ آن كار نمي پذيرد."_s),
                 qPrintable(m_told.first()));
        QVERIFY2(!job.isEmpty(), qPrintable(m_cups.log(u"error_log"_s)));
        QVERIFY(read(job, kPlain).words.contains(IntToStr1(1000000)));
    }

    // The 120-row A5 invoice printed from its preview: on the printer the
    // preview was drawn for, the pages it showed, A5, page for page (with
    // "2 to 3": the rows it showed on those pages); on another printer
    // chosen in the dialog, whose margins lay it out otherwise, "2 to 3"
    // prints nothing at first: the operator is told the report was laid
    // out again for that printer, the preview shows it, and "2 to 3"
    // chosen again prints that layout's pages 2 and 3.
    void previewPrintsWhatItShows_data()
    {
        QTest::addColumn<QString>("queue");
        QTest::addColumn<bool>("range");
        QTest::newRow("same printer") << kStrip << false;
        QTest::newRow("same printer, 2 to 3") << kStrip << true;
        QTest::newRow("another printer, 2 to 3") << kA5Laser << true;
    }
    void previewPrintsWhatItShows()
    {
        QFETCH(QString, queue);
        QFETCH(bool, range);
        InvoicePrint sale = longSale(120);
        InvoiceReport report(InvoiceLayoutKind::A5, invoiceDesign(InvoiceLayoutKind::A5), sale, 1);
        Choices choices;
        choices.preview = true;
        if (range)
            choices.options = [](QPrintDialog *dialog) {
                auto *from = dialog->findChild<QRadioButton *>(u"printRange"_s);
                QTest::mouseClick(from, Qt::LeftButton, {}, QPoint(6, from->height() / 2));
                typeInto(dialog->findChild<QSpinBox *>(u"to"_s), u"3"_s);
                typeInto(dialog->findChild<QSpinBox *>(u"from"_s), u"2"_s);
            };
        const QString job = print(report, queue, true, choices);
        QVERIFY2(!job.isEmpty(), qPrintable(m_cups.log(u"error_log"_s)));
        const int shown = m_previewPages;
        const int shownAtPrint = m_previewPagesPrinted;
        // Pages chosen on another printer's layout are not printed before
        // the operator was told and the preview showed that layout.
        if (queue == kStrip) {
            QVERIFY2(m_told.isEmpty(), qPrintable(m_told.join(u"; "_s)));
        } else {
            QCOMPARE(m_told.size(), 1);
            QVERIFY2(m_told.first().startsWith(u"گزارش براي چاپگر «%1» دوباره صفحه بندي شد"_s.arg(queue)),
                     qPrintable(m_told.first()));
        }
        keepForALook(job, u"printqueue_preview_%1%2.pdf"_s.arg(queue, range ? u"_range"_s : QString()));
        const QList<PdfPage> pages = pdfPages(job);
        for (const PdfPage &page : pages)
            QVERIFY(qAbs(page.size.width() - 420) < 1.5 && qAbs(page.size.height() - 595) < 1.5);
        if (queue == kStrip)
            QCOMPARE(shownAtPrint, shown);
        if (!range) {
            QCOMPARE(shown, 6);
            QCOMPARE(int(pages.size()), shown);
            return;
        }
        // The whole report on that printer: what its preview showed.
        const QString whole = print(report, queue);
        const QList<PdfPage> all = pdfPages(whole);
        QCOMPARE(int(all.size()), shownAtPrint);
        QCOMPARE(pages.size(), 2);
        QCOMPARE(pages.at(0).text, all.at(1).text);
        QCOMPARE(pages.at(1).text, all.at(2).text);
    }

    // "2 to 3" of a one-page invoice, from the print dialog or the preview
    // (drawn for another printer: laid out again and told first): nothing
    // is printed, and the operator is told the report has one page.
    void rangePastTheEndPrintsNothing_data()
    {
        QTest::addColumn<bool>("preview");
        QTest::newRow("dialog") << false;
        QTest::newRow("preview") << true;
    }
    void rangePastTheEndPrintsNothing()
    {
        QFETCH(bool, preview);
        InvoicePrint sale = longSale(3);
        InvoiceReport report(InvoiceLayoutKind::A5, invoiceDesign(InvoiceLayoutKind::A5), sale, 1);
        Choices choices;
        choices.preview = preview;
        choices.client = true;
        choices.options = [](QPrintDialog *dialog) {
            auto *from = dialog->findChild<QRadioButton *>(u"printRange"_s);
            QTest::mouseClick(from, Qt::LeftButton, {}, QPoint(6, from->height() / 2));
            typeInto(dialog->findChild<QSpinBox *>(u"to"_s), u"3"_s);
            typeInto(dialog->findChild<QSpinBox *>(u"from"_s), u"2"_s);
        };
        const int jobs = int(m_cups.jobFiles().size());
        QVERIFY(print(report, kMargins, true, choices).isEmpty());
        // From the preview, drawn for another printer, the report is first
        // laid out again for this one and shown.
        QCOMPARE(m_told.size(), preview ? 2 : 1);
        if (preview)
            QVERIFY2(m_told.first().contains(u"دوباره صفحه بندي شد"_s), qPrintable(m_told.first()));
        QVERIFY2(m_told.last().startsWith(u"صفحات انتخاب شده در گزارش نيست و چيزي چاپ نشد."_s),
                 qPrintable(m_told.last()));
        QVERIFY2(m_told.last().contains(u"گزارش 1 صفحه دارد."_s), qPrintable(m_told.last()));
        QTest::qWait(200);
        QCOMPARE(int(m_cups.jobFiles().size()), jobs);
    }

    // Letter chosen under the dialog's properties, from the preview and
    // from the dialog, for the file printer and for a queue: the file or
    // the job is on Letter, the statement laid out again on it, every row
    // once.
    void paperChosenInTheDialogIsPrintedOn_data()
    {
        QTest::addColumn<QString>("queue");
        QTest::addColumn<bool>("preview");
        QTest::newRow("file, from the preview") << kFilePrinter << true;
        QTest::newRow("queue, from the preview") << kPlain << true;
        QTest::newRow("queue, from the dialog") << kPlain << false;
    }
    void paperChosenInTheDialogIsPrintedOn()
    {
        QFETCH(QString, queue);
        QFETCH(bool, preview);
        TurnoverPrint t;
        t.header1 = u"فروشگاه نمونه"_s;
        t.account = u"علي طولاني"_s;
        t.from = u"1405/01/01"_s;
        t.to = u"1405/12/29"_s;
        QStringList balances;
        for (int i = 0; i < 90; ++i) {
            balances << IntToStr1(500000 + 1013 * i);
            t.rows.append({u"1405/02/%1"_s.arg(i % 28 + 1, 2, 10, QChar(u'0')), u"فروش كالا"_s,
                           IntToStr1(1013), u"0"_s, balances.last(), QString::number(i + 1)});
        }
        AccountListReport statement = accRptForm21(t);
        Choices choices;
        choices.preview = preview;
        choices.paper = u"Letter"_s;
        if (queue == kFilePrinter) {
            QDir().mkpath(QStringLiteral(TEST_OUTPUT));
            choices.file = QDir(QStringLiteral(TEST_OUTPUT)).filePath(u"printqueue_letter.pdf"_s);
            QFile::remove(choices.file);
        }
        const QString job = print(statement, queue, true, choices);
        QVERIFY2(!job.isEmpty(), qPrintable(m_cups.log(u"error_log"_s)));
        const Job printed = read(job, queue == kFilePrinter ? kStrip : queue);
        QVERIFY(!printed.pages.isEmpty());
        for (const PdfPage &page : printed.pages)
            QVERIFY2(qAbs(page.size.width() - 612) < 1.5 && qAbs(page.size.height() - 792) < 1.5,
                     qPrintable(u"a page of %1 x %2 pt"_s.arg(page.size.width()).arg(page.size.height())));
        QVERIFY2(printed.outside.isEmpty(), qPrintable(printed.outside.join(u"; "_s)));
        for (const QString &balance : std::as_const(balances))
            QCOMPARE(printed.words.value(balance), 1);
    }

    // Margins of 30 mm chosen in the printer's properties: the A5 invoice
    // from its preview into the dialog's PDF file and on the laser, and
    // the trial balance from the dialog on a queue of plain paper, leave
    // those margins empty, and every row is printed once.
    void marginsChosenInTheDialogStayEmpty_data()
    {
        QTest::addColumn<QString>("report");
        QTest::addColumn<QString>("queue");
        QTest::addColumn<bool>("preview");
        QTest::newRow("a5 invoice, file, from the preview") << u"invoice"_s << kFilePrinter << true;
        QTest::newRow("a5 invoice, laser, from the preview") << u"invoice"_s << kLaser << true;
        QTest::newRow("trial balance, plain, from the dialog") << u"trial balance"_s << kPlain << false;
    }
    void marginsChosenInTheDialogStayEmpty()
    {
        QFETCH(QString, report);
        QFETCH(QString, queue);
        QFETCH(bool, preview);
        constexpr double kChosenMm = 30;
        QStringList rowWords;
        std::unique_ptr<ReportDocument> document;
        QStandardItemModel model;
        QTableView view;
        if (report == u"invoice"_s) {
            const InvoicePrint sale = longSale(40);
            for (const auto &row : sale.rows)
                rowWords << row.value(u"TotalPrice"_s);
            document = std::make_unique<InvoiceReport>(InvoiceLayoutKind::A5,
                                                       invoiceDesign(InvoiceLayoutKind::A5), sale, 1);
        } else {
            model.setHorizontalHeaderLabels({u"كد"_s, u"عنوان حساب"_s, u"بدهكار"_s, u"بستانكار"_s});
            for (int i = 0; i < 60; ++i) {
                model.appendRow({new QStandardItem(QString::number(31001 + i)),
                                 new QStandardItem(u"فروش كالا شعبه %1"_s.arg(i + 1)),
                                 new QStandardItem(IntToStr1(98765432100 + 17 * i)),
                                 new QStandardItem(u"0"_s)});
                rowWords << IntToStr1(98765432100 + 17 * i);
            }
            view.setModel(&model);
            view.setLayoutDirection(Qt::RightToLeft);
            GridPrintOptions options;
            options.title1 = u"فروشگاه نمونه"_s;
            document = std::make_unique<GridReport>(takeGrid(&view), options);
        }
        Choices choices;
        choices.preview = preview;
        choices.marginsMm = kChosenMm;
        if (queue == kFilePrinter) {
            QDir().mkpath(QStringLiteral(TEST_OUTPUT));
            choices.file = QDir(QStringLiteral(TEST_OUTPUT)).filePath(u"printqueue_margins30.pdf"_s);
            QFile::remove(choices.file);
        }
        const QString job = print(*document, queue, true, choices);
        QVERIFY2(!job.isEmpty(), qPrintable(m_cups.log(u"error_log"_s)));
        keepForALook(job, u"printqueue_margins30_%1.pdf"_s.arg(QString(queue).remove(u' ')));
        const QList<PdfPage> pages = pdfPages(job);
        QVERIFY(!pages.isEmpty());
        const double margin = kChosenMm * kMmPt - 0.5;
        QHash<QString, int> words;
        for (int i = 0; i < pages.size(); ++i) {
            const PdfPage &page = pages.at(i);
            const QRectF inside =
                QRectF(QPointF(0, 0), page.size).marginsRemoved(QMarginsF(margin, margin, margin, margin));
            for (const auto &[box, text] : page.words) {
                ++words[text];
                QVERIFY2(inside.contains(box),
                         qPrintable(
                             u"page %1: %2 at %3,%4"_s.arg(i + 1).arg(text).arg(box.left()).arg(box.top())));
            }
            const int ink = inkOutside(pdfPageImage(job, i + 1, 36), inside, 36);
            QVERIFY2(ink == 0, qPrintable(u"page %1: %2 dots of ink in the margins"_s.arg(i + 1).arg(ink)));
        }
        for (const QString &word : std::as_const(rowWords))
            QVERIFY2(words.value(word) == 1,
                     qPrintable(word + u" printed "_s + QString::number(words.value(word))));
    }

    // From page 2 to 3, and "2-3" typed in the pages field (with two
    // copies collated), print those two pages of the statement exactly as
    // they stand in the whole statement.
    void pageRange_data()
    {
        QTest::addColumn<bool>("pagesField");
        QTest::newRow("from 2 to 3") << false;
        QTest::newRow("pages 2-3, two copies") << true;
    }
    void pageRange()
    {
        QFETCH(bool, pagesField);
        TurnoverPrint t;
        t.header1 = u"فروشگاه نمونه"_s;
        t.account = u"علي طولاني"_s;
        t.from = u"1405/01/01"_s;
        t.to = u"1405/12/29"_s;
        for (int i = 0; i < 150; ++i)
            t.rows.append({u"1405/02/%1"_s.arg(i % 28 + 1, 2, 10, QChar(u'0')), u"فروش كالا طي فاكتور"_s,
                           IntToStr1(1013), u"0"_s, IntToStr1(500000 + 1013 * i), QString::number(i + 1)});
        AccountListReport statement = accRptForm21(t);
        const QString whole = print(statement, kPlain);
        QVERIFY2(!whole.isEmpty(), qPrintable(m_cups.log(u"error_log"_s)));
        const QList<PdfPage> all = pdfPages(whole);
        QVERIFY2(all.size() >= 4, qPrintable(QString::number(all.size())));

        Choices choices;
        choices.options = [pagesField](QPrintDialog *dialog) {
            if (pagesField) {
                auto *pages = dialog->findChild<QRadioButton *>(u"pagesRadioButton"_s);
                QVERIFY(pages && pages->isEnabled());
                QTest::mouseClick(pages, Qt::LeftButton, {}, QPoint(6, pages->height() / 2));
                typeInto(dialog->findChild<QLineEdit *>(u"pagesLineEdit"_s), u"2-3"_s);
                typeInto(dialog->findChild<QSpinBox *>(u"copies"_s), u"2"_s);
                if (auto *collate = dialog->findChild<QAbstractButton *>(u"collate"_s);
                    collate && !collate->isChecked())
                    QTest::mouseClick(collate, Qt::LeftButton, {}, QPoint(6, collate->height() / 2));
            } else {
                auto *range = dialog->findChild<QRadioButton *>(u"printRange"_s);
                QVERIFY(range && range->isEnabled());
                QTest::mouseClick(range, Qt::LeftButton, {}, QPoint(6, range->height() / 2));
                typeInto(dialog->findChild<QSpinBox *>(u"to"_s), u"3"_s);
                typeInto(dialog->findChild<QSpinBox *>(u"from"_s), u"2"_s);
            }
        };
        const QString job = print(statement, kPlain, true, choices);
        QVERIFY2(!job.isEmpty(), qPrintable(m_cups.log(u"error_log"_s)));
        keepForALook(job, u"printqueue_pages%1.pdf"_s.arg(pagesField ? u"_field"_s : QString()));
        const QList<PdfPage> pages = pdfPages(job);
        QCOMPARE(pages.size(), 2);
        // The scheduler writes the control file a moment after the job's.
        if (pagesField)
            QTRY_COMPARE_WITH_TIMEOUT(jobInteger(job, "copies"), 2, 30000);
        QCOMPARE(pages.at(0).text, all.at(1).text);
        QCOMPARE(pages.at(1).text, all.at(2).text);
    }

    // Each report kind through the print dialog on each paper: A4 (plain),
    // A5 and Letter (chosen in the printer's properties) on queues with
    // margins, Letter with the laser's 10 and 15 mm, the
    // 80 mm and the 58 mm rolls, the operator taking the roll's own paper
    // when asked. Every figure (a
    // 12-digit code, an amount) is a word of its own, whole; every word of
    // the long titles and of the amounts in words is said as often as
    // printed; the column titles stand on every page; nothing stands
    // outside what the queue prints; a report of more pages numbers each.
    // On a roll the pages are upright, as wide as the roll, and hold many
    // rows each.
    void wholeOnEveryQueue_data()
    {
        QTest::addColumn<QString>("report");
        QTest::addColumn<QString>("queue");
        QTest::addColumn<QString>("paper");
        QTest::newRow("chart, plain") << u"chart"_s << kPlain << QString();
        QTest::newRow("chart, margins, A5") << u"chart"_s << kMargins << u"A5"_s;
        QTest::newRow("chart, a5laser, Letter") << u"chart"_s << kA5Laser << u"Letter"_s;
        QTest::newRow("chart, roll") << u"chart"_s << kRoll << QString();
        QTest::newRow("chart, roll58") << u"chart"_s << kRoll58 << QString();
        QTest::newRow("debtors, roll58") << u"debtors"_s << kRoll58 << QString();
        QTest::newRow("trial balance, roll58") << u"trial balance"_s << kRoll58 << QString();
        QTest::newRow("stock value, roll") << u"stock value"_s << kRoll << QString();
        QTest::newRow("invoice A4, laser") << u"invoice A4"_s << kLaser << QString();
        QTest::newRow("invoice A5, a5laser") << u"invoice A5"_s << kA5Laser << QString();
        QTest::newRow("invoice custom, roll") << u"invoice custom"_s << kRoll << QString();
    }
    void wholeOnEveryQueue()
    {
        QFETCH(QString, report);
        QFETCH(QString, queue);
        QFETCH(QString, paper);
        WholeReport whole = wholeReport(report);
        Choices choices;
        choices.takePaper = true;
        choices.paper = paper;
        const QString job = print(*whole.document, queue, true, choices);
        QVERIFY2(!job.isEmpty(), qPrintable(m_cups.log(u"error_log"_s)));
        keepForALook(job, u"printqueue_whole_%1_%2%3.pdf"_s.arg(QString(report).remove(u' '), queue, paper));
        const Job printed = read(job, queue);
        const QList<PdfPage> &pages = printed.pages;
        QVERIFY(!pages.isEmpty());
        QVERIFY2(printed.outside.isEmpty(), qPrintable(printed.outside.join(u"; "_s)));
        for (const QString &figure : std::as_const(whole.figures))
            QVERIFY2(printed.words.value(figure) >= 1, qPrintable(figure + u" not whole"_s));
        // Every word of the texts, as often as they say it.
        const auto wordsOf = [](const QString &text) {
            QHash<QString, int> count;
            for (const QString &word :
                 comparable(text).remove(QChar(0x200C)).replace(u':', u' ').split(u' ', Qt::SkipEmptyParts))
                ++count[word];
            return count;
        };
        QString all;
        for (const PdfPage &page : pages)
            all += page.text + u' ';
        const QHash<QString, int> said = wordsOf(all);
        const QHash<QString, int> expected = wordsOf(whole.texts.join(u' '));
        for (auto it = expected.cbegin(); it != expected.cend(); ++it)
            QVERIFY2(
                said.value(it.key()) >= it.value(),
                qPrintable(
                    u"\"%1\" said %2 times of %3"_s.arg(it.key()).arg(said.value(it.key())).arg(it.value())));
        for (int p = 0; p < pages.size(); ++p) {
            const QHash<QString, int> onPage = wordsOf(pages.at(p).text);
            for (const QString &title : std::as_const(whole.everyPage))
                for (const QString &word : wordsOf(title).keys())
                    QVERIFY2(onPage.contains(word),
                             qPrintable(u"page %1 without %2"_s.arg(p + 1).arg(title)));
            if (pages.size() > 1) {
                const QString fault = pageNumberFault(pages, p);
                QVERIFY2(fault.isEmpty(), qPrintable(fault));
            }
        }
        if (queue == kRoll || queue == kRoll58) {
            const double width = (queue == kRoll ? 80 : 58) * kMmPt;
            for (const PdfPage &page : pages)
                QVERIFY2(
                    qAbs(page.size.width() - width) < 1.5 && page.size.height() > page.size.width(),
                    qPrintable(u"a page of %1 x %2 pt"_s.arg(page.size.width()).arg(page.size.height())));
            // Many rows a page: at least five.
            QVERIFY2(pages.size() * 5 <= whole.rows || report.startsWith(u"invoice"_s),
                     qPrintable(u"%1 pages for %2 rows"_s.arg(pages.size()).arg(whole.rows)));
        }
        if (!paper.isEmpty()) {
            const QSizeF size = paper == u"A5"_s ? QSizeF(420, 595) : QSizeF(612, 792);
            QVERIFY(qAbs(pages.first().size.width() - size.width()) < 1.5 &&
                    qAbs(pages.first().size.height() - size.height()) < 1.5);
        }
        qInfo().noquote() << report << "on" << queue << ":" << pages.size() << "pages of"
                          << pages.first().size.width() << "x" << pages.first().size.height() << "pt";
    }

    // A receipt to a queue of sheets that allows custom paper metres wide
    // and long (a PDF printer's own driver) is laid out on its sheet, one
    // receipt wide (70 mm), never on the widest paper the queue allows.
    void receiptOnAPdfQueue()
    {
        SalesReceiptReport receipt(receiptOf(8, 1000000));
        const QString job = print(receipt, kStrip);
        QVERIFY2(!job.isEmpty(), qPrintable(m_cups.log(u"error_log"_s)));
        keepForALook(job, u"printqueue_receipt_pdfqueue.pdf"_s);
        const Job printed = read(job, kStrip);
        QCOMPARE(printed.pages.size(), 1);
        const PdfPage &page = printed.pages.first();
        QVERIFY2(qAbs(page.size.width() - 595) < 1.5 && qAbs(page.size.height() - 842) < 1.5,
                 qPrintable(u"a page of %1 x %2 pt"_s.arg(page.size.width()).arg(page.size.height())));
        double right = 0;
        for (const auto &[box, text] : page.words)
            right = std::max(right, box.right());
        QVERIFY2(right <= 70 * kMmPt + 1, qPrintable(QString::number(right)));
        QCOMPARE(printed.words.value(IntToStr1(receipt.total())), 1);
    }

    // The labels on the 58 mm roll, which cannot reach their columns, and
    // the trial balance of a 70-digit code there: refused before anything
    // prints, the operator told the printer chosen and its paper.
    void refusalNamesThePrinter_data()
    {
        QTest::addColumn<QString>("report");
        QTest::addColumn<QString>("reason");
        QTest::newRow("labels") << u"labels"_s << u"برچسبها در عرض كاغذ چاپگر جا نمي شوند"_s;
        QTest::newRow("trial balance") << u"trial balance"_s << u"ستونهاي گزارش"_s;
    }
    void refusalNamesThePrinter()
    {
        QFETCH(QString, report);
        QFETCH(QString, reason);
        std::unique_ptr<ReportDocument> document;
        if (report == u"labels"_s) {
            LabelSheetSettings s;
            s.font = mappedFont(u"Tahoma"_s, 8);
            document = std::make_unique<LabelSheet>(
                s, QList<LabelData>{{u"616010000"_s, QString(), QString(), QString()}});
        } else {
            document =
                gridOf({u"شماره حساب"_s, u"عنوان حساب"_s}, {100, 200}, {{QString(70, u'9'), u"فروش"_s}});
        }
        const int jobs = int(m_cups.jobFiles().size());
        Choices choices;
        choices.client = true;
        choices.takePaper = true;
        QVERIFY(print(*document, kRoll58, true, choices).isEmpty());
        QCOMPARE(m_told.size(), 1);
        QVERIFY2(m_told.first().contains(u"چاپگر «%1»"_s.arg(kRoll58)), qPrintable(m_told.first()));
        QVERIFY2(m_told.first().contains(u"58 × 297"_s), qPrintable(m_told.first()));
        QVERIFY2(m_told.first().contains(reason), qPrintable(m_told.first()));
        QTest::qWait(200);
        QCOMPARE(int(m_cups.jobFiles().size()), jobs);
    }

    // The A5 invoice on the roll, which has no A5: the window says which
    // paper it would come out on before printing, and nothing is printed
    // when the operator declines.
    void paperThePrinterHasNotIsToldFirst()
    {
        InvoicePrint sale = longSale(5);
        QList<BandElement> elements = invoiceDesign(InvoiceLayoutKind::A5);
        InvoiceReport report(InvoiceLayoutKind::A5, elements, sale, 1);
        const int jobs = int(m_cups.jobFiles().size());
        QVERIFY(print(report, kRoll).isEmpty());
        QVERIFY2(m_paperQuestion.contains(u"148 × 210"_s), qPrintable(m_paperQuestion));
        QVERIFY2(m_paperQuestion.contains(kRoll), qPrintable(m_paperQuestion));
        QCOMPARE(m_cups.jobFiles().size(), jobs);
    }
};

QTEST_MAIN(TstPrintQueue)
#include "tst_printqueue.moc"

#include "platform/ui/printjob.h"

#include <QByteArray>
#include <QList>
#include <QPageLayout>
#include <QPair>
#include <QPrintEngine>
#include <QPrinter>
#include <QStringList>
#include <cups/cups.h>

namespace korvalis {

namespace {

// The engine property under which Qt's print dialog keeps the printer's
// options the operator chose (name, value, name, value...).
constexpr auto kCupsOptions = QPrintEngine::PrintEnginePropertyKey(0xfe00);

// Why the print system refused a job, in the operator's words.
QString refusalReason(ipp_status_t status)
{
    switch (status) {
    case IPP_STATUS_ERROR_NOT_ACCEPTING_JOBS:
    case IPP_STATUS_ERROR_PRINTER_IS_DEACTIVATED:
        return QStringLiteral("صف چاپ آن كار نمي پذيرد");
    case IPP_STATUS_ERROR_NOT_FOUND:
    case IPP_STATUS_ERROR_GONE:
        return QStringLiteral("سيستم چاپ چنين چاپگري نمي شناسد");
    case IPP_STATUS_ERROR_FORBIDDEN:
    case IPP_STATUS_ERROR_NOT_AUTHORIZED:
    case IPP_STATUS_ERROR_NOT_AUTHENTICATED:
        return QStringLiteral("سيستم چاپ اجازه چاپ روي آن را نمي دهد");
    case IPP_STATUS_ERROR_SERVICE_UNAVAILABLE:
    case IPP_STATUS_ERROR_BUSY:
    case IPP_STATUS_ERROR_TEMPORARY:
    case IPP_STATUS_ERROR_INTERNAL:
        return QStringLiteral("سيستم چاپ پاسخ نمي دهد");
    case IPP_STATUS_ERROR_REQUEST_ENTITY:
    case IPP_STATUS_ERROR_TOO_MANY_JOBS:
        return QStringLiteral("صف چاپ آن پر است");
    default:
        return QStringLiteral("سيستم چاپ كار را نپذيرفت");
    }
}

} // namespace

void sendPdfJob(const QPrinter &printer, const QString &fileName)
{
    const QPageLayout layout = printer.pageLayout();
    QList<QPair<QByteArray, QByteArray>> options;
    const auto add = [&options](const QByteArray &name, const QByteArray &value) {
        options.append(qMakePair(name, value));
    };
    add("media", layout.pageSize().key().toUtf8());
    const int copies = printer.copyCount();
    if (copies > 1) {
        add("copies", QByteArray::number(copies));
        if (printer.collateCopies())
            add("Collate", "True");
    }
    switch (printer.duplex()) {
    case QPrinter::DuplexNone:
        add("sides", "one-sided");
        break;
    case QPrinter::DuplexAuto:
        add("sides",
            layout.orientation() == QPageLayout::Portrait ? "two-sided-long-edge" : "two-sided-short-edge");
        break;
    case QPrinter::DuplexLongSide:
        add("sides", "two-sided-long-edge");
        break;
    case QPrinter::DuplexShortSide:
        add("sides", "two-sided-short-edge");
        break;
    }
    // A landscape report's pages are wider than high in the file: the print
    // system turns them onto the paper by their shape. No orientation is
    // sent (an empty "landscape" reaches the printer as "nolandscape").
    if (const QPrintEngine *engine = printer.printEngine()) {
        const QStringList chosen = engine->property(kCupsOptions).toStringList();
        for (qsizetype i = 0; i + 1 < chosen.size(); i += 2) {
            // The file holds only the pages chosen in the dialog already: a
            // range sent too would choose again among those.
            if (chosen.at(i) == QLatin1String("page-ranges"))
                continue;
            add(chosen.at(i).toUtf8(), chosen.at(i + 1).toUtf8());
        }
    }
    QList<cups_option_t> list;
    list.reserve(options.size());
    for (auto &[name, value] : options)
        list.append(cups_option_t{name.data(), value.data()});

    // The queue's own name: an instance ("queue/instance") only chooses the
    // options, which are in the list already.
    const QString queue = printer.printerName().section(QLatin1Char('/'), 0, 0);
    const int id = cupsPrintFile(queue.toUtf8().constData(), fileName.toUtf8().constData(),
                                 printer.docName().toUtf8().constData(), int(list.size()),
                                 list.isEmpty() ? nullptr : list.data());
    if (id == 0)
        throw PrintJobRefused(queue, refusalReason(cupsLastError()),
                              QString::fromUtf8(cupsLastErrorString()));
}

} // namespace korvalis

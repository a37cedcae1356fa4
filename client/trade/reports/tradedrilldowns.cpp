/*
 * Opens other windows by class name through Windows().use and calls their slots by name with
 * QMetaObject::invokeMethod. It covers the invoice viewers, the voucher-to-invoice lookup, and the
 * group chooser, whose filter text is parsed into group numbers.
 */
#include "client/trade/reports/tradedrilldowns.h"

#include "client/shell/dm1.h"
#include "client/shell/windowregistry.h"
#include "common/ui/sharedmessages.h"
#include "common/ui/tmb.h"

#include <QDialog>

namespace korvalis {

void openWindowWith(const char *className, const char *method, int number)
{
    Windows().use(QLatin1String(className),
                  [&](QDialog &w) { QMetaObject::invokeMethod(&w, method, Q_ARG(int, number)); });
}

void showInvoice(bool sale, int factNum)
{
    openWindowWith(sale ? "TSelFactorRptForm1" : "TBuyFactorRptForm1", "ShowFactor", factNum);
}

void showInvoiceOfVoucher(int sanad)
{
    // A sales invoice is looked for first and wins. The purchase lookup runs only when no sales
    // invoice is found, and nothing opens when neither is found.
    if (const int sale = DM1->call(u"GetSelFactNum", {{u"SanadNum", sanad}}).toInt(); sale >= 1) {
        showInvoice(true, sale);
        return;
    }
    if (const int purchase = DM1->call(u"GetBuyFactNum", {{u"SanadNum", sanad}}).toInt(); purchase > 0)
        showInvoice(false, purchase);
}

QList<int> chooseItemGroups()
{
    QString filter;
    Windows().use(QStringLiteral("TStGroupForm1"), [&](QDialog &w) {
        QMetaObject::invokeMethod(&w, "SelectTafziliStr", Q_RETURN_ARG(QString, filter));
    });
    // "TafziliNo=3 OR TafziliNo=9"
    QList<int> groups;
    // Each term keeps the number after its first '=', so the sample gives 3 and 9. Terms that do
    // not parse are dropped, and an empty filter gives an empty list.
    for (const QString &term : filter.split(QStringLiteral(" OR "), Qt::SkipEmptyParts)) {
        bool ok = false;
        const int n = term.section(QLatin1Char('='), 1).trimmed().toInt(&ok);
        if (ok)
            groups << n;
    }
    return groups;
}

} // namespace korvalis

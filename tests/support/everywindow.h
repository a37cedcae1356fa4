#pragma once

// The tests that go over every window of the client: the windows registered
// as the program registers them, and one data row a window that such a test
// opens (every class but the start-up windows, which run the login and the
// program's end).

#include "client/admin/windows.h"
#include "client/ledger/windows.h"
#include "client/parts/windows.h"
#include "client/shell/windowregistry.h"
#include "client/shell/windows.h"
#include "client/trade/windows.h"

#include <QTest>

namespace testing {

inline void registerEveryWindow()
{
    korvalis::registerShellWindows();
    korvalis::registerPartsWindows();
    korvalis::registerAdminWindows();
    korvalis::registerLedgerWindows();
    korvalis::registerTradeWindows();
}

// Adds the column "window" and a row, tagged with the class name, for each
// window a walk opens.
inline void addWindowRows()
{
    QTest::addColumn<QString>("window");
    for (const QString &name : korvalis::Windows().classNames()) {
        if (name == QLatin1String("TLogin") || name == QLatin1String("TSplash") ||
            name == QLatin1String("TFindServerForm1"))
            continue;
        QTest::newRow(qPrintable(name)) << name;
    }
}

} // namespace testing

#pragma once

// What the trade window tests share, over the client fixture of
// tests/support/: the period of 1405, the server program on it, the data
// module logged in as the administrator, and the test's own reads of the
// period file.

#include "tests/support/clientfixture.h"
#include "tests/support/dialogdriver.h"

namespace testing {

class TradeFixture
{
public:
    bool start(QString *error)
    {
        if (!m_client.preparePeriod(QStringLiteral("سال مالي 1405"), 14050101, 14051229, error) ||
            !m_client.startServer(error))
            return false;
        dm = &m_client.dm();
        return m_client.login(QStringLiteral("ADMIN"), QString()) == 1;
    }

    void stop()
    {
        dm = nullptr;
        m_client.stop();
    }

    // Every row of a statement on the test's own connection, each a list of
    // its columns; the database's message as the only row on failure.
    QList<QVariantList> rows(const QString &statement, const QVariantList &binds = {})
    {
        return m_client.records(statement, binds);
    }
    QVariant value(const QString &statement, const QVariantList &binds = {})
    {
        return m_client.value(statement, binds);
    }

    ClientFixture &client() { return m_client; }

    korvalis::TDM1 *dm = nullptr;

private:
    ClientFixture m_client;
};

} // namespace testing

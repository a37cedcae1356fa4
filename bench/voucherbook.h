#pragma once

// The vouchers the posting benchmarks make: a voucher of 4 balanced rows
// posted through the protocol as a voucher window sends it (the pending
// rows, then the save), and the same voucher written bare, one SQLite
// transaction on a connection set up like the server's, with the server's
// durability. Every failure ends the program with the reason.

#include "bench/salebook.h"
#include "platform/core/wire/client.h"
#include "server/db/perioddb.h"

#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>
#include <cstdio>
#include <cstdlib>

namespace bench::vouchers {

using namespace korvalis;

constexpr int kRows = 4;
constexpr int kMoiens[kRows] = {1001, 1101, 1401, 1701};

[[noreturn]] inline void die(const QString &text)
{
    std::fprintf(stderr, "vouchers: %s\n", qPrintable(text));
    std::exit(1);
}

// The amounts of voucher k: two pairs that balance.
inline qint64 costOf(int k, int r)
{
    const qint64 a = 1000 + k;
    const qint64 costs[kRows] = {a, -a, 2 * a, -2 * a};
    return costs[r];
}

inline QString descrOf(int k)
{
    return QStringLiteral("سند آزمايشي %1").arg(k);
}

// Voucher k through the protocol: the new voucher and its rows in one batch
// when `pipelined` (one round trip), else one call at a time; then, when they
// all went through, the save.
inline void postVoucher(WireClient &c, int k, bool pipelined = true)
{
    QList<WireClient::Call> calls{{QStringLiteral("InitNewSanad"), {}, {}}};
    for (int r = 0; r < kRows; ++r) {
        calls.append({QStringLiteral("AccDetailCatchAddRecord"),
                      {r + 1, -1, QString::number(costOf(k, r)), kMoiens[r], 0, descrOf(k)},
                      {}});
    }
    if (pipelined) {
        c.callBatch(calls);
    } else {
        for (WireClient::Call &call : calls)
            c.call(call.op, call.args);
    }
    QVariantList none;
    c.call(QStringLiteral("SaveCatchSanad"), none);
}

// The voucher written bare on one connection set up like the server's: the
// number drawn inside the transaction, the header and its rows, committed
// with synchronous=FULL.
class BareVouchers
{
public:
    explicit BareVouchers(const QString &path)
    {
        QString error;
        if (!m_db.open(path, &error))
            die(error);
        m_next = prepare(QStringLiteral("SELECT COALESCE(MAX(\"SanadNum\"), 0) + 1 FROM \"Account\""));
        m_header = prepare(
            QStringLiteral("INSERT INTO \"Account\" (\"SanadNum\", \"Date1\", \"UserID\") VALUES (?, ?, ?)"));
        m_row = prepare(
            QStringLiteral("INSERT INTO \"AccDetail\" (\"SanadNum\", \"RowNum\", \"MoienNo\", \"TafziliNo\", "
                           "\"Cost\", \"Descr\") VALUES (?, ?, ?, ?, ?, ?)"));
    }

    // Seconds for `total` vouchers.
    double seconds(int total)
    {
        QString error;
        QElapsedTimer t;
        t.start();
        for (int k = 0; k < total; ++k) {
            WriteTransaction tx(m_db);
            if (!tx.isActive())
                die(tx.error());
            if (!m_next.exec() || !m_next.next())
                die(m_next.lastError().text());
            const int sanad = m_next.value(0).toInt();
            m_next.finish();
            m_header.bindValue(0, sanad);
            m_header.bindValue(1, 14050315);
            m_header.bindValue(2, 2);
            if (!m_header.exec())
                die(m_header.lastError().text());
            for (int r = 0; r < kRows; ++r) {
                m_row.bindValue(0, sanad);
                m_row.bindValue(1, r + 1);
                m_row.bindValue(2, kMoiens[r]);
                m_row.bindValue(3, 0);
                m_row.bindValue(4, costOf(k, r));
                m_row.bindValue(5, descrOf(k));
                if (!m_row.exec())
                    die(m_row.lastError().text());
            }
            if (!tx.commit(&error))
                die(error);
        }
        return double(t.nsecsElapsed()) / 1e9;
    }

private:
    QSqlQuery prepare(const QString &sql) { return sales::preparedQuery(m_db, sql); }

    PeriodDb m_db;
    QSqlQuery m_next, m_header, m_row;
};

} // namespace bench::vouchers

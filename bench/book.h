#pragma once

// The book the balance and report benchmarks run on: 7 groups of 3 ledger
// accounts of 10 detail accounts each, and vouchers of 4 rows (two pairs
// that balance) spread over days 1 to 348 of the year 1405, each row on an
// account drawn at random; with a busy share, that share of the rows goes to
// the first detail account of the first ledger account (the busiest ledger
// account of a real book). Written straight into a period file, with the
// same book as a ledger journal.

#include "server/db/perioddb.h"

#include <QFile>
#include <QString>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <sqlite3.h>
#include <vector>

namespace bench {

constexpr int kGroups = 7;
constexpr int kMoiensPerGroup = 3;
constexpr int kTafzilisPerMoien = 10;

[[noreturn]] inline void fail(const QString &text)
{
    std::fprintf(stderr, "book: %s\n", qPrintable(text));
    std::exit(1);
}

struct Account
{
    int coll;
    int moien;
    int tafzili;
};

inline std::vector<Account> chart()
{
    std::vector<Account> accounts;
    for (int g = 0; g < kGroups; ++g)
        for (int m = 1; m <= kMoiensPerGroup; ++m)
            for (int t = 1; t <= kTafzilisPerMoien; ++t)
                accounts.push_back({91 + g, (91 + g) * 100 + m, t});
    return accounts;
}

inline void exec(sqlite3 *db, const char *sql)
{
    char *message = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &message) != SQLITE_OK)
        fail(QString::fromUtf8(message));
}

inline sqlite3_stmt *prepare(sqlite3 *db, const char *sql)
{
    sqlite3_stmt *s = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &s, nullptr) != SQLITE_OK)
        fail(QString::fromUtf8(sqlite3_errmsg(db)));
    return s;
}

inline void stepDone(sqlite3 *db, sqlite3_stmt *s)
{
    if (sqlite3_step(s) != SQLITE_DONE)
        fail(QString::fromUtf8(sqlite3_errmsg(db)));
    sqlite3_reset(s);
}

// Writes the chart, `rows` voucher rows, and the same book as a ledger
// journal (Jalali days stand in as days of a Gregorian year: ledger only
// orders by them); no journal when `journalPath` is empty.
inline void generate(const QString &path, int rows, const QString &journalPath, double busyShare = 0)
{
    korvalis::PeriodDb period;
    QString error;
    if (!period.open(path, &error))
        fail(error);
    sqlite3 *db = period.handle();
    const std::vector<Account> accounts = chart();
    const bool withJournal = !journalPath.isEmpty();
    QFile journal(journalPath);
    if (withJournal && !journal.open(QIODevice::WriteOnly))
        fail(QStringLiteral("cannot write %1").arg(journalPath));
    exec(db, "BEGIN IMMEDIATE");
    sqlite3_stmt *coll =
        prepare(db, R"(INSERT INTO "Coll" ("Coll", "CollName", "cvisible") VALUES (?, ?, 1))");
    sqlite3_stmt *moien =
        prepare(db, R"(INSERT INTO "Moien" ("Moien", "Coll", "MoienName", "mvisible") VALUES (?, ?, ?, 1))");
    sqlite3_stmt *tafzili = prepare(
        db,
        R"(INSERT INTO "Tafzili" ("MoienNo", "TafziliNo", "TafziliName", "Tvisible") VALUES (?, ?, ?, 1))");
    for (const Account &a : accounts) {
        if (a.tafzili == 1 && a.moien % 100 == 1) {
            sqlite3_bind_int(coll, 1, a.coll);
            sqlite3_bind_text(coll, 2, "group", -1, SQLITE_STATIC);
            stepDone(db, coll);
        }
        if (a.tafzili == 1) {
            sqlite3_bind_int(moien, 1, a.moien);
            sqlite3_bind_int(moien, 2, a.coll);
            sqlite3_bind_text(moien, 3, "ledger account", -1, SQLITE_STATIC);
            stepDone(db, moien);
        }
        sqlite3_bind_int(tafzili, 1, a.moien);
        sqlite3_bind_int(tafzili, 2, a.tafzili);
        sqlite3_bind_text(tafzili, 3, "detail account", -1, SQLITE_STATIC);
        stepDone(db, tafzili);
    }
    sqlite3_stmt *header =
        prepare(db, R"(INSERT INTO "Account" ("SanadNum", "Date1", "UserID") VALUES (?, ?, 2))");
    sqlite3_stmt *row =
        prepare(db, R"(INSERT INTO "AccDetail" ("SanadNum", "RowNum", "MoienNo", "TafziliNo", )"
                    R"("Cost", "Descr") VALUES (?, ?, ?, ?, ?, ?))");
    std::mt19937 random(12345);
    std::uniform_int_distribution<int> pick(0, int(accounts.size()) - 1);
    std::uniform_int_distribution<int> amount(1, 5000000);
    std::uniform_real_distribution<double> share(0, 1);
    QByteArray text;
    const int vouchers = rows / 4;
    for (int v = 1; v <= vouchers; ++v) {
        const int day = 1 + (v - 1) * 348 / vouchers; // days 1..348 of the year
        const int month = 1 + (day - 1) / 29;
        const int dom = 1 + (day - 1) % 29;
        const int date = 14050000 + month * 100 + dom;
        sqlite3_bind_int(header, 1, v);
        sqlite3_bind_int(header, 2, date);
        stepDone(db, header);
        const qint64 x = amount(random);
        const qint64 y = amount(random);
        const qint64 costs[4] = {x, -x, y, -y};
        text += QByteArray("2026/") + QByteArray::number(month).rightJustified(2, '0') + '/' +
                QByteArray::number(qMin(dom, 28)).rightJustified(2, '0') + " Voucher " +
                QByteArray::number(v) + '\n';
        for (int r = 0; r < 4; ++r) {
            const Account &a = busyShare > 0 && share(random) < busyShare ? accounts.front()
                                                                          : accounts[size_t(pick(random))];
            sqlite3_bind_int(row, 1, v);
            sqlite3_bind_int(row, 2, r + 1);
            sqlite3_bind_int(row, 3, a.moien);
            sqlite3_bind_int(row, 4, a.tafzili);
            sqlite3_bind_int64(row, 5, costs[r]);
            sqlite3_bind_text(row, 6, "voucher row", -1, SQLITE_STATIC);
            stepDone(db, row);
            text += "    G" + QByteArray::number(a.coll) + ":M" + QByteArray::number(a.moien) + ":T" +
                    QByteArray::number(a.tafzili) + "    " + QByteArray::number(costs[r]) + '\n';
        }
        text += '\n';
        if (text.size() > (1 << 20)) {
            if (withJournal)
                journal.write(text);
            text.clear();
        }
    }
    if (withJournal)
        journal.write(text);
    for (sqlite3_stmt *s : {coll, moien, tafzili, header, row})
        sqlite3_finalize(s);
    exec(db, "COMMIT");
}

} // namespace bench

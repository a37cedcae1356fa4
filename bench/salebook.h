#pragma once

// The sales the posting benchmarks make: a period with operators 2, 3, ...
// ("OP<id>", password "PW") and 10 goods in two item groups with stock in
// storage 1; a cash sale of 10 rows posted through the protocol as the sales
// window sends it; and the same sale written bare, one SQLite transaction of
// the rows the server's posting leaves, on a connection set up like the
// server's. Every failure ends the program with the reason.

#include "common/core/jalali.h"
#include "common/core/password.h"
#include "platform/core/wire/client.h"
#include "server/db/perioddb.h"
#include "server/posting/rules/bookrules.h"

#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>
#include <cstdio>
#include <cstdlib>
#include <map>

namespace bench::sales {

using namespace korvalis;

constexpr int kRows = 10;
constexpr int kDate = 14050315;
constexpr int kCustomer = 1;
constexpr int kCashMoien = 1001; // a session's cash account
constexpr int kSalesMoien = 5101;
inline const QString kParty = QStringLiteral("متفرقه");

[[noreturn]] inline void die(const QString &text)
{
    std::fprintf(stderr, "sales: %s\n", qPrintable(text));
    std::exit(1);
}

// `sql` prepared on the connection of `db`.
inline QSqlQuery preparedQuery(PeriodDb &db, const QString &sql)
{
    QSqlQuery q(db.database());
    if (!q.prepare(sql))
        die(q.lastError().text());
    return q;
}

// Row r of sale k: item r + 1 (goods, stock in storage 1), one or two units.
inline int itemOf(int r)
{
    return r + 1;
}
inline double quantityOf(int k, int r)
{
    return double(1 + (k + r) % 2);
}
inline qint64 priceOf(int r)
{
    return 1000 + 10 * r;
}
// The items' groups (detail accounts under the sales account): two, so the
// voucher has two revenue rows.
inline int tafziliOf(int item)
{
    return 1 + item % 2;
}
inline qint64 totalOf(int k)
{
    qint64 total = 0;
    for (int r = 0; r < kRows; ++r)
        total += qint64(quantityOf(k, r)) * priceOf(r);
    return total;
}

// Adds to the period at `path` operators 2 .. operators + 1, the two item
// groups and the 10 goods with ample stock in storage 1.
inline void setUpBook(const QString &path, int operators)
{
    PeriodDb db;
    QString error;
    if (!db.open(path, &error))
        die(error);
    QSqlQuery q(db.database());
    const auto exec = [&] {
        if (!q.exec())
            die(q.lastError().text());
    };
    for (int id = 2; id < 2 + operators; ++id) {
        q.prepare(QStringLiteral(
            "INSERT INTO Operators (UserID, NicName, Password, AccessLevel) VALUES (?, ?, ?, 1)"));
        q.addBindValue(id);
        q.addBindValue(QStringLiteral("OP%1").arg(id));
        q.addBindValue(GetPassword1(QStringLiteral("OP%1").arg(id), QStringLiteral("PW")));
        exec();
    }
    for (int group = 1; group <= 2; ++group) {
        q.prepare(QStringLiteral("INSERT INTO StGroups (TafziliNo, GroupName) VALUES (?, ?)"));
        q.addBindValue(group);
        q.addBindValue(QStringLiteral("گروه %1").arg(group));
        exec();
    }
    for (int r = 0; r < kRows; ++r) {
        const int item = itemOf(r);
        q.prepare(
            QStringLiteral("INSERT INTO Storage (ItemID, ItemName, Model, Unit1, Kind, MidBuy, MoienNo, "
                           "TafziliNo, SVisible) VALUES (?, ?, '', 'عدد', 1, 500, 1502, ?, 1)"));
        q.addBindValue(item);
        q.addBindValue(QStringLiteral("كالا %1").arg(item));
        q.addBindValue(tafziliOf(item));
        exec();
        q.prepare(QStringLiteral("INSERT INTO StorageMojudi (ItemID, StorageNo, Num) VALUES (?, 1, 1e9)"));
        q.addBindValue(item);
        exec();
    }
    q.finish();
    db.exec("PRAGMA wal_checkpoint(TRUNCATE)");
}

// One cash sale of 10 rows through the protocol: ClearSeltrashFactor and the
// 10 NewSelDetTrash calls in one batch when `pipelined` (one round trip; each
// call is still its own transaction on the server), else one call at a time;
// then NewSelFactor. With `confirmSeconds`, the seconds the NewSelFactor
// call took (its round trip) are stored there.
inline void postSale(WireClient &c, int k, bool pipelined = true, double *confirmSeconds = nullptr)
{
    QList<WireClient::Call> calls{{QStringLiteral("ClearSeltrashFactor"), {-1, false}, {}}};
    for (int r = 0; r < kRows; ++r) {
        calls.append({QStringLiteral("NewSelDetTrash"),
                      {-1, itemOf(r), 1, 0, quantityOf(k, r), QString::number(priceOf(r)),
                       QStringLiteral("0"), QString()},
                      {}});
    }
    if (pipelined) {
        c.callBatch(calls);
    } else {
        for (WireClient::Call &call : calls)
            c.call(call.op, call.args);
    }
    const QString total = QString::number(totalOf(k));
    QVariantList sale{-1,
                      kCustomer,
                      kParty,
                      kDate,
                      total,
                      QStringLiteral("0"),
                      total,
                      QStringLiteral("0"),
                      QStringLiteral("0"),
                      QStringLiteral("0"),
                      0,
                      QStringLiteral("0"),
                      false,
                      0,
                      QString(),
                      0};
    QElapsedTimer t;
    t.start();
    c.call(QStringLiteral("NewSelFactor"), sale);
    if (confirmSeconds)
        *confirmSeconds = double(t.nsecsElapsed()) / 1e9;
}

// The sale written bare on one connection set up like the server's, with
// the server's durability: the numbers drawn inside the transaction, then
// the rows the server's posting leaves (prices, costs and accounts known to
// the caller, as a client holding them would have them). With `checked`,
// the connection gathers what each sale writes and the books' check runs
// over it before the commit, as on the server.
class BareSales
{
public:
    BareSales(const QString &path, bool checked)
    {
        QString error;
        if (!m_db.open(path, &error) || (checked && !m_db.guardBooks(&error)))
            die(error);
        m_checked = checked;
        m_nextSanad = prepare(QStringLiteral("SELECT COALESCE(MAX(\"SanadNum\"), 0) + 1 FROM \"Account\""));
        m_nextFact = prepare(QStringLiteral("SELECT COALESCE(MAX(\"FactNum\"), 0) + 1 FROM \"SelFactor\""));
        m_account = prepare(
            QStringLiteral("INSERT INTO \"Account\" (\"SanadNum\", \"Date1\", \"UserID\") VALUES (?, ?, ?)"));
        m_header = prepare(QStringLiteral(
            "INSERT INTO \"SelFactor\" (\"CID\", \"Date1\", \"CName\", \"TotalPrice\", "
            "\"OtherPrices\", \"NaghdPrice\", \"CheckPrice\", \"Nesieh\", \"Takhfif\", \"SanadNum\", "
            "\"Pre1\", \"FactNum\", \"RMoien\", \"SoodAghsatMoien\", \"HesabNo\", \"HesabTafzili\", "
            "\"ResellerCost\", \"Rej\", \"Descr\") "
            "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
        m_selDet = prepare(QStringLiteral(
            "INSERT INTO \"SelDet\" (\"FactNum\", \"RowNum\", \"ItemID\", \"StorageNo\", \"ItemNum\", "
            "\"UnitPrice\", \"MidPrice\", \"RejNum\", \"Descr\") VALUES (?, ?, ?, ?, ?, ?, ?, 0, '')"));
        m_stock = prepare(QStringLiteral("UPDATE \"StorageMojudi\" SET \"Num\" = \"Num\" - ? "
                                         "WHERE \"ItemID\" = ? AND \"StorageNo\" = ?"));
        m_stoDet = prepare(
            QStringLiteral("INSERT INTO \"StoDet\" (\"SanadNum\", \"RowNum\", \"ItemID\", \"StorageNo\", "
                           "\"ItemNum\", \"Descr\") VALUES (?, ?, ?, ?, ?, ?)"));
        m_accDetail =
            prepare(QStringLiteral("INSERT INTO \"AccDetail\" (\"SanadNum\", \"RowNum\", \"MoienNo\", "
                                   "\"TafziliNo\", \"Cost\", \"Descr\") VALUES (?, ?, ?, ?, ?, ?)"));
        m_trashRow = prepare(
            QStringLiteral("INSERT INTO \"SelTrash\" (\"UserID\", \"RowNum\", \"ItemID\", \"StorageNo\", "
                           "\"ItemNum\", \"UnitPrice\", \"MidPrice\", \"RejNum\", \"Descr\", \"FactNum\") "
                           "VALUES (2, ?, ?, 1, ?, ?, 0, 0, '', -1)"));
        m_dropTrash =
            prepare(QStringLiteral("DELETE FROM \"SelTrash\" WHERE \"UserID\" = 2 AND \"FactNum\" = -1"));
        QSqlQuery party = prepare(QStringLiteral("SELECT \"MoienNo\" FROM \"Customers\" WHERE \"CID\" = ?"));
        run(party, {kCustomer});
        if (!party.next())
            die(QStringLiteral("customer %1 is missing").arg(kCustomer));
        m_party = party.value(0).toInt();
    }

    // Seconds for `total` sales. With `scratch`, each sale is preceded by ten
    // one-row commits of its temporary rows, which the sale's transaction
    // deletes.
    double seconds(int total, bool scratch)
    {
        QString error;
        const QString date = DateToStr1(kDate);
        QElapsedTimer t;
        t.start();
        for (int k = 0; k < total; ++k) {
            for (int r = 0; scratch && r < kRows; ++r) {
                WriteTransaction row(m_db, Durability::Scratch);
                if (!row.isActive())
                    die(row.error());
                run(m_trashRow, {r, itemOf(r), quantityOf(k, r), priceOf(r)});
                if (!row.commit(&error))
                    die(error);
            }
            WriteTransaction tx(m_db);
            if (!tx.isActive())
                die(tx.error());
            if (scratch)
                run(m_dropTrash, {});
            const int sanad = nextNumber(m_nextSanad);
            const int fact = nextNumber(m_nextFact);
            const qint64 sum = totalOf(k);
            run(m_account, {sanad, kDate, 2});
            run(m_header, {kCustomer, kDate, kParty, sum, 0, sum, 0, 0, 0, sanad, false, fact, 0, 1601,
                           kCashMoien, 0, 0, false, QStringLiteral("")});
            const QString movement = QStringLiteral("ف فروش %1 ت %2").arg(fact).arg(date);
            std::map<int, qint64> revenue; // per detail account
            for (int r = 0; r < kRows; ++r) {
                const int item = itemOf(r);
                const double n = quantityOf(k, r);
                run(m_selDet, {fact, r, item, 1, n, priceOf(r), 500});
                run(m_stock, {n, item, 1});
                run(m_stoDet, {sanad, r + 1, item, 1, -n, movement});
                revenue[tafziliOf(item)] += qint64(n) * priceOf(r);
            }
            const QString ref = QStringLiteral("ف فروش ش %1 ت %2").arg(fact).arg(date);
            const QString toParty = QStringLiteral(" به ") + kParty;
            run(m_accDetail, {sanad, 3, m_party, 0, sum, QStringLiteral(" ") + ref + toParty});
            run(m_accDetail, {sanad, 4, kCashMoien, 0, sum, QStringLiteral("دريافت نقدي ") + ref});
            run(m_accDetail, {sanad, 5, m_party, 0, -sum, QStringLiteral(" پرداخت نقدي ") + ref + toParty});
            int row = 11;
            for (const auto &[tafzili, amount] : revenue) {
                run(m_accDetail,
                    {sanad, row, kSalesMoien, tafzili, -amount, QStringLiteral(" ف فروش ش %1").arg(fact)});
                row += 2;
            }
            if (m_checked) {
                try {
                    checkWrittenBooks(m_db);
                } catch (const std::exception &e) {
                    die(QString::fromUtf8(e.what()));
                }
            }
            if (!tx.commit(&error))
                die(error);
        }
        return double(t.nsecsElapsed()) / 1e9;
    }

private:
    QSqlQuery prepare(const QString &sql) { return preparedQuery(m_db, sql); }
    static void run(QSqlQuery &q, const QVariantList &binds)
    {
        for (int i = 0; i < binds.size(); ++i)
            q.bindValue(i, binds.at(i));
        if (!q.exec())
            die(q.lastError().text());
    }
    static int nextNumber(QSqlQuery &q)
    {
        if (!q.exec() || !q.next())
            die(q.lastError().text());
        const int n = q.value(0).toInt();
        q.finish();
        return n;
    }

    PeriodDb m_db;
    bool m_checked = false;
    int m_party = 0;
    QSqlQuery m_nextSanad, m_nextFact, m_account, m_header, m_selDet, m_stock, m_stoDet, m_accDetail,
        m_trashRow, m_dropTrash;
};

} // namespace bench::sales

#pragma once

// The books' rules checked from outside the server: plain SQL over the
// whole period file, written from the rules of double entry, stock and
// documents, never calling the server's writers or its own check. The
// operation-index test (tst_bookfuzz) runs it after every call it sends.
//
//     BookCheck check(db);                 // a connection of the test's own
//     for (const BookCheck::Broken &b : check.broken())
//         qWarning() << b.rule << b.detail;
//     const QByteArray before = check.digest();   // a refused call changes nothing

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

namespace korvalis::test {

class BookCheck
{
public:
    // One broken rule: its short name and what breaks it (the first rows).
    struct Broken
    {
        QString rule;
        QString detail;
    };

    explicit BookCheck(QSqlDatabase db) : m_db(db) {}

    // Every broken rule of period file `path`, read on a connection of its
    // own, one line each: "rule: detail".
    static QStringList brokenIn(const QString &path);

    // Every rule over the whole book, in a fixed order.
    QList<Broken> broken();
    // The named rule alone (a name of ruleNames()).
    QList<Broken> broken(const QString &rule);
    // The names of the rules, in the order broken() runs them.
    static QStringList ruleNames();

    // A digest of every table of the period file (the operators' presence
    // left out: a login or a heartbeat writes it).
    QByteArray digest();
    // The same, table by table: where two digests differ.
    QStringList tableDigests();

    // Whether yyyymmdd is a day of the Solar Hijri calendar (leap years by
    // the 33-year arithmetic rule).
    static bool isRealDay(qint64 date);

    // The masters followed between two periods by what they are.
    enum class Masters
    {
        Ledgers,
        Items,
        Storages,
    };
    static constexpr Masters kMasters[] = {Masters::Ledgers, Masters::Items, Masters::Storages};
    // What a harness saw of a closing period and its next one, for the rules
    // between the two files (brokenAcross).
    struct PeriodPair
    {
        QString old, next;
        // The ledger accounts, items and storages the next period made itself
        // (not carried into it), with their names as they stood before the
        // last carry-over ran (masters()).
        QHash<qint64, QString> nextLedgers, nextItems, nextStorages;
        QHash<qint64, QString> &made(Masters m)
        {
            return m == Masters::Ledgers ? nextLedgers : m == Masters::Items ? nextItems : nextStorages;
        }
        // The carried cheques as the closing period had them when the last
        // carry-over was taken (chequesAsCarried()).
        QHash<QString, QString> carriedCheques;
    };
    // The names of the rules between two periods.
    static QStringList acrossRuleNames();
    // Every rule between the two periods that is broken, each file read on a
    // connection of its own. `justCarried`: a carry-over was taken a moment
    // ago, so every carried balance and stock is the closing one.
    static QList<Broken> brokenAcross(const PeriodPair &pair, bool justCarried);
    // The cheques the next period holds as carried, as the closing period
    // has them now: by table, number, amount and due date.
    static QHash<QString, QString> chequesAsCarried(const PeriodPair &pair);
    // The ledger accounts, items or storages of period file `path`: number
    // and name (an item's name and model).
    static QHash<qint64, QString> masters(const QString &path, Masters which);

    // The condition (SQL over the columns named moien and tafzili) under
    // which a detail account is in the chart: 0, a row of Tafzili under its
    // ledger account, or an item group on the ledger accounts whose detail
    // accounts are the item groups.
    static QString detailInChart(const QString &moien, const QString &tafzili);

private:
    QList<Broken> run(int rule);
    // The rows of a statement, each as one line of its columns.
    QStringList lines(const QString &sql, int limit = 5);
    QList<QVariantList> rows(const QString &sql);

    QSqlDatabase m_db;
};

} // namespace korvalis::test

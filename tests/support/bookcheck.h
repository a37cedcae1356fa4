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

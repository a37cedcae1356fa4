// The year-end transfer over the socket: a small book carried into the next
// period as the client drives it (new period, its name in info.NextAcc,
// master data, balances and stock, cost prices), repeated steps, refusals and
// failures that leave the next period as it was, a carry-over that waits for
// the disk, emptying a period, and the cost spread's search.

#include "common/core/password.h"
#include "platform/core/datasources.h"
#include "server/db/writepath/writequeue.h"
#include "server/posting/cheques/cheques.h"
#include "server/posting/yearend/yearend.h"
#include "server/session/menurights.h"
#include "server/session/tkorvalis.h"
#include "tests/support/bookcheck.h"
#include "tests/support/serverfixture.h"
#include "tests/support/servermessage.h"
#include "tests/support/syncdouble.h"

#include <QCborArray>
#include <QCborMap>
#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <algorithm>
#include <atomic>
#include <optional>
#include <thread>
#include <tuple>

using namespace korvalis;
using namespace korvalis::test;
using namespace Qt::StringLiterals;

namespace {

const QString kOpening = QStringLiteral("انتقال از دوره قبل در تاريخ");
const QString kCannotSave = QStringLiteral(" امکان ثبت وجود ندارد.");

// The tables the transfer writes in the next period.
const QStringList kCarried = {
    QStringLiteral("Coll"),       QStringLiteral("Moien"),         QStringLiteral("StName"),
    QStringLiteral("Storage"),    QStringLiteral("Customers"),     QStringLiteral("BarCode"),
    QStringLiteral("Personel"),   QStringLiteral("Bank"),          QStringLiteral("CustGroup"),
    QStringLiteral("StGroups"),   QStringLiteral("Account"),       QStringLiteral("AccDetail"),
    QStringLiteral("StoDet"),     QStringLiteral("StorageMojudi"), QStringLiteral("CheckIn"),
    QStringLiteral("CheckOut"),   QStringLiteral("Init"),          QStringLiteral("info"),
    QStringLiteral("Operators"),  QStringLiteral("AccessLevel"),   QStringLiteral("StorageAccess"),
    QStringLiteral("MoienAccess")};

} // namespace

class TstYearEnd : public QObject
{
    Q_OBJECT

    VoucherFixture m_f;

    static QList<QVariantList> rowsOf(const QString &file, const QString &sql, const QVariantList &binds = {})
    {
        PeriodDb db;
        QString error;
        if (!db.open(file, &error))
            qFatal("open: %s", qPrintable(error));
        QSqlQuery q(db.database());
        q.prepare(sql);
        for (const QVariant &b : binds)
            q.addBindValue(b);
        if (!q.exec())
            qFatal("%s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
        QList<QVariantList> result;
        while (q.next()) {
            QVariantList row;
            for (int i = 0; i < q.record().count(); ++i)
                row.append(q.value(i));
            result.append(row);
        }
        return result;
    }

    // Every row of the carried tables, in a fixed order.
    static QStringList dump(const QString &file)
    {
        QStringList all;
        for (const QString &table : kCarried) {
            QStringList lines;
            for (const QVariantList &row : rowsOf(file, QStringLiteral("SELECT * FROM \"%1\"").arg(table))) {
                QStringList cells;
                for (const QVariant &v : row)
                    cells.append(v.isNull() ? QStringLiteral("NULL") : v.toString());
                lines.append(table + QLatin1Char('|') + cells.join(QLatin1Char('|')));
            }
            std::sort(lines.begin(), lines.end());
            all += lines;
        }
        return all;
    }

    // The small book of the closing period.
    void writeBook()
    {
        const QStringList sql = {
            QStringLiteral("UPDATE Coll SET CollName = 'صندوقها' WHERE Coll = 10"),
            QStringLiteral("INSERT INTO Coll VALUES (20, 'وامهاي بلندمدت', 0, 0, '20', 1)"),
            QStringLiteral(
                "INSERT INTO Moien VALUES (1005, 10, 'صندوق دوم', '1005', 1), (2001, 20, 'وام', '2001', 1), "
                "(4001, 40, 'بانك ملت', '4001', 1)"),
            QStringLiteral("INSERT INTO Tafzili VALUES (1101, 5, 'احمد', '5', 1)"),
            QStringLiteral("INSERT INTO StName VALUES (2, 'انبار دوم')"),
            QStringLiteral(
                "INSERT INTO Storage (ItemID, ItemName, Model, Unit1, Kind, MidP, MidBuy, SelPrice, "
                "StorageNo, SVisible) VALUES (1, 'پيچ', 'M4', 'عدد', 1, 100, 98.5, 150, 1, 1), "
                "(2, 'مهره', '', 'عدد', 1, 40, 39, 60, 1, 1), (3, 'نصب', '', '', 0, 0, 0, 500, 1, 1), "
                "(4, 'واشر', '', 'عدد', 1, 30, 30, 45, 1, 1)"),
            QStringLiteral(
                "INSERT INTO StorageMojudi VALUES (1, 1, 2.6), (1, 2, 1.2345), (2, 1, 5), (2, 2, 0), "
                "(4, 1, 2)"),
            QStringLiteral("INSERT INTO CustGroup VALUES (2, 'عمده', 11, 5)"),
            QStringLiteral("INSERT INTO Customers (CID, CName, MoienNo, Code, CGID, Cvisible) "
                           "VALUES (5, 'احمد', 1101, '5', 2, 1)"),
            QStringLiteral("INSERT INTO BarCode VALUES ('111', 1, 1, 2), ('222', 2, 0, 1)"),
            QStringLiteral("INSERT INTO Personel (PID, First_name, LastName, MoienNo, Pvisible) "
                           "VALUES (1, 'علي', 'رضايي', 1301, 1)"),
            QStringLiteral("INSERT INTO Bank (BankNo, BankName, Moien, Bvisible) VALUES (1, 'ملت', 4001, 1)"),
            QStringLiteral("INSERT INTO StGroups VALUES (1, 'ابزار')"),
            QStringLiteral("INSERT INTO Account VALUES (1, 14041229, 1), (2, 14050201, 2), (3, 14050202, 2), "
                           "(4, 14050203, 2), (5, 14050204, 2), (6, 14050205, 2)"),
            // Permanent balances: 1001 800, 1005 1000, 1101/5 -900, 1101/6 0,
            // 1401 300, 1801 -250, 2001 -1000; 1604 and 5201 are not carried.
            QStringLiteral(
                "INSERT INTO AccDetail (SanadNum, RowNum, MoienNo, TafziliNo, Cost, Descr) VALUES "
                "(2, 1, 1001, 0, 1000, 'a'), (2, 2, 1101, 5, -600, 'a'), (2, 3, 1604, 0, -400, 'a'), "
                "(3, 1, 1401, 0, 300, 'b'), (3, 2, 1101, 5, -300, 'b'), "
                "(4, 1, 1001, 0, -200, 'c'), (4, 2, 1801, 0, -250, 'c'), (4, 3, 5201, 0, 450, 'c'), "
                "(5, 1, 1101, 6, 50, 'd'), (5, 2, 1101, 6, -50, 'd'), "
                "(6, 1, 2001, 0, -1000, 'e'), (6, 2, 1005, 0, 1000, 'e')"),
            QStringLiteral("INSERT INTO StoDet VALUES (2, 1, 1, 1, 2.6, 'x')"),
            // In hand, cleared, in collection at bank account 4001.
            QStringLiteral(
                "INSERT INTO CheckIn (CheckID, CID, BankName, CheckNum, Cost, PDate, PassDate, Date1, State, "
                "Descr, SanadNum, BHesabNo) VALUES "
                "(2, 5, 'ملت', 'C1', 300, 14051010, 14051010, 14050202, 0, 'چك', 3, 0), "
                "(3, 5, 'ملت', 'C2', 70, 14050301, 14050301, 14050202, 1, 'چك', 3, 0), "
                "(4, 5, 'صادرات', 'C3', 90, 14051020, 14051020, 14050202, -1, 'چك', 3, 4001)"),
            // Outstanding, bounced.
            QStringLiteral(
                "INSERT INTO CheckOut (CheckID, BankNo, CheckNum, Cost, PDate, PassDate, Date1, CMoien, "
                "CTafzili, Descr, State, SanadNum) VALUES "
                "(2, 1, 'D1', 250, 14051120, 14051120, 14050203, 1101, 5, 'پرداخت', 0, 4), "
                "(3, 1, 'D2', 40, 14050310, 14050310, 14050203, 1101, 5, 'پرداخت', 4, 4)"),
            QStringLiteral(
                "INSERT INTO SelFactor (FactNum, CID, Date1, SanadNum) VALUES (1, 5, 14050201, 2)"),
            QStringLiteral("INSERT INTO Messages VALUES (2, 1, 14050201, 1, 'سلام')"),
        };
        for (const QString &s : sql)
            m_f.rows(s);
    }

    // The administrator's new period, named in info.NextAcc as the client
    // names it.
    QString nextPeriod(WireClient &c)
    {
        const QString path = makeNextPeriod(c);
        if (path.isEmpty())
            qFatal("NewAcc failed");
        return path;
    }

    static void carry(WireClient &c, double stockValue, const QString &next)
    {
        call(c, QStringLiteral("MovePrimaryData"));
        call(c, QStringLiteral("MoveAccToNext"), {stockValue, next});
        call(c, QStringLiteral("MoveStoToNext"));
    }

    // A session logged in as `user` (password `typed`) in period `file`, as
    // the switch to the next period leaves it; sessions that start later
    // work in the closing period again.
    std::unique_ptr<WireClient> loginIn(const QString &file, const QString &user = QStringLiteral("ADMIN"),
                                        const QString &typed = QStringLiteral("secret"))
    {
        DataSources().setDbq(DataSources::Main, file);
        auto n = m_f.connect();
        QVariantList a{user, typed};
        const int id = n->call(QStringLiteral("Login"), a).toInt();
        DataSources().setDbq(DataSources::Main, m_f.dbPath());
        if (id <= 0)
            return nullptr;
        // The working date the client settles at login: a day of the period
        // (its 15th), set when no session set one there yet.
        const QVariantList days =
            rowsOf(file, QStringLiteral("SELECT StartDate, EndDate FROM info")).value(0);
        const int date = call(*n, QStringLiteral("GetDate")).toInt();
        if (date < days.value(0).toInt() || date > days.value(1).toInt())
            call(*n, QStringLiteral("SetDate"), {days.value(0).toInt() + 14});
        return n;
    }

    // The dates of the vouchers of period `file` after voucher `after`.
    static QList<QVariantList> voucherDates(const QString &file, int after)
    {
        return rowsOf(file,
                      QStringLiteral("SELECT SanadNum, Date1 FROM Account WHERE SanadNum > ? ORDER BY 1"),
                      {after});
    }

    // The independent checker's verdict on a whole period file: empty when
    // every voucher sums to 0, every row is on the file's own chart and
    // every cheque's state agrees with its vouchers.
    static QStringList broken(const QString &file)
    {
        QStringList found = BookCheck::brokenIn(file);
        // The cheques' accounts hold what the cheques in those states add up to.
        const QList<std::pair<int, QString>> ledgers = {
            {1401, QStringLiteral("SELECT SUM(Cost) FROM CheckIn WHERE CheckID > 1 AND State = 0")},
            {1402, QStringLiteral("SELECT SUM(Cost) FROM CheckIn WHERE CheckID > 1 AND State = -1")},
            {1801, QStringLiteral("SELECT -SUM(Cost) FROM CheckOut WHERE CheckID > 1 AND State = 0")}};
        for (const auto &[moien, cheques] : ledgers) {
            const qint64 held =
                rowsOf(file, QStringLiteral("SELECT SUM(Cost) FROM AccDetail WHERE MoienNo = ?"), {moien})
                    .value(0)
                    .value(0)
                    .toLongLong();
            const qint64 named = rowsOf(file, cheques).value(0).value(0).toLongLong();
            if (held != named)
                found.append(QStringLiteral("cheques agree with %1: %2 on the account, %3 in the cheques")
                                 .arg(moien)
                                 .arg(held)
                                 .arg(named));
        }
        return found;
    }

    // A cheque's number in a period file, by its cheque number.
    static int chequeId(const QString &file, const QString &table, const QString &number)
    {
        return rowsOf(file, QStringLiteral("SELECT CheckID FROM %1 WHERE CheckNum = ?").arg(table), {number})
            .value(0)
            .value(0)
            .toInt();
    }

    // The masters the cheques and the till of the next tests name: party 5
    // on 1101/5, bank account 1 on ledger 4001, the till 1001/1 and
    // operator 2 keeping it as cash box.
    void treasury()
    {
        m_f.inTheBooks({}, {{1101, 5}, {1001, 1}}, {}, {{4001, 40}});
        m_f.rows(QStringLiteral("UPDATE Tafzili SET TafziliName = 'صندوق فروشگاه' WHERE MoienNo = 1001"));
        m_f.rows(QStringLiteral("INSERT INTO Customers (CID, CName, MoienNo, Code, CGID, Cvisible) "
                                "VALUES (5, 'احمد', 1101, '5', 1, 1)"));
        m_f.rows(QStringLiteral(
            "INSERT INTO Bank (BankNo, BankName, Moien, Bvisible) VALUES (1, 'ملت', 4001, 1)"));
        m_f.rows(QStringLiteral("UPDATE Operators SET LastHesab = 1001, LastTafzili = 1 WHERE UserID = 2"));
    }

    // A cheque of party 5 received on its detail account `detail` of 1101.
    static void receive(WireClient &c, const QString &number, qint64 cost, int detail = 5)
    {
        call(c, QStringLiteral("AddCheckIn"),
             {5, QStringLiteral("ملت"), number, QStringLiteral("مركزي"), QStringLiteral("77"), cost, 14051001,
              14060115, QStringLiteral("چك"), detail});
    }

    // A detail account renamed as the chart window sends its row back
    // (TafziliDSP1).
    static void renameDetail(WireClient &c, int moien, int tafzili, const QString &name)
    {
        QCborMap old;
        for (const QCborMap &values : providerRows(c, u"TafziliDSP1"_s)) {
            if (values.value(u"MoienNo"_s).toInteger() == moien &&
                values.value(u"TafziliNo"_s).toInteger() == tafzili)
                old = values;
        }
        if (old.isEmpty())
            qFatal("no detail account %d/%d", moien, tafzili);
        applyRow(c, u"TafziliDSP1"_s,
                 {{u"op"_s, u"upd"_s}, {u"old"_s, old}, {u"new"_s, QCborMap{{u"TafziliName"_s, name}}}});
    }

    // One row sent back through a table provider, as a window's save sends it.
    static void applyRow(WireClient &c, const QString &provider, const QCborMap &row)
    {
        c.request(QCborMap{
            {u"t"_s, u"apply"_s}, {u"prov"_s, provider}, {u"maxErrors"_s, 0}, {u"delta"_s, QCborArray{row}}});
    }

    // A period's title as the server names it: its title, else its file's name.
    static QString periodTitleOf(const QString &file)
    {
        const QString title = rowsOf(file, u"SELECT info FROM info"_s).value(0).value(0).toString().trimmed();
        return title.isEmpty() ? QFileInfo(file).fileName() : title;
    }

    // Masters as their windows add them; each answers its number.
    static int newParty(WireClient &c, const QString &name, const QString &code)
    {
        return call(c, u"NewCustomer"_s, {name, 1, QString(), QString(), QString(), u"0"_s, code, 1}).toInt();
    }
    static int newItem(WireClient &c, const QString &name)
    {
        return call(c, u"NewItem"_s,
                    {name, u"M1"_s, u"عدد"_s, QString(), 1.0, 0.0, 0.0, u"10"_s, u"10"_s, 0.0, QString(), 1,
                     5101, 0, 1.0})
            .toInt();
    }
    static int newBank(WireClient &c, const QString &account)
    {
        return call(c, u"NewBank"_s, {u"ملي"_s, u"مركزي"_s, 1, account, QString()}).toInt();
    }
    static int newStorage(WireClient &c, const QString &file, const QString &name)
    {
        const int number = rowsOf(file, u"SELECT MAX(StorageNo) + 1 FROM StName"_s).value(0).value(0).toInt();
        applyRow(c, u"StNameDSP1"_s,
                 {{u"op"_s, u"ins"_s}, {u"new"_s, QCborMap{{u"StorageNo"_s, number}, {u"StName"_s, name}}}});
        return number;
    }

    // The sum of a file's rows on a ledger (and detail) account outside the
    // opening voucher, and in it.
    static qint64 posted(const QString &file, int moien, bool opening)
    {
        return rowsOf(file,
                      QStringLiteral("SELECT COALESCE(SUM(Cost), 0) FROM AccDetail WHERE MoienNo = ? AND %1")
                          .arg(opening ? u"SanadNum = 1"_s : u"SanadNum > 1"_s),
                      {moien})
            .value(0)
            .value(0)
            .toLongLong();
    }

private slots:
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_f.start(3, &error), qPrintable(error));
    }
    void cleanupTestCase() { m_f.stop(); }

    void init()
    {
        QVERIFY(m_f.freshDb());
        m_f.rows(
            QStringLiteral("INSERT INTO AccessLevel (AccessLevel, Access1, Access2) VALUES (2, '', '')"));
        m_f.rows(QStringLiteral("UPDATE Operators SET AccessLevel = 2 WHERE UserID = 3"));
    }
    void cleanup()
    {
        QVERIFY(m_f.waitForSessions());
        for (const char *file : {"/KORVALIS2.db", "/KORVALIS3.db"})
            for (const char *suffix : {"", "-wal", "-shm", "BK"})
                QFile::remove(Home::dir(QStringLiteral("DB")) + QLatin1String(file) + QLatin1String(suffix));
    }

    void fullYearEnd()
    {
        writeBook();
        auto c = m_f.login(1);
        const QString next = nextPeriod(*c);
        // 650.4 in stock: the stock row carries 650.
        carry(*c, 650.4, next);

        QCOMPARE(rowsOf(next, QStringLiteral("SELECT SanadNum, Date1, UserID FROM Account")),
                 (QList<QVariantList>{{1, 14060100, 1}}));
        const QList<QVariantList> opening =
            rowsOf(next, QStringLiteral("SELECT RowNum, MoienNo, TafziliNo, Cost FROM AccDetail "
                                        "WHERE SanadNum = 1 ORDER BY RowNum"));
        QCOMPARE(opening, (QList<QVariantList>{{1, 1001, 0, 800},
                                               {2, 1005, 0, 1000},
                                               {3, 1101, 5, -900},
                                               {4, 1401, 0, 300},
                                               {5, 1801, 0, -250},
                                               {6, 2001, 0, -1000},
                                               {7, 1501, 0, 650},
                                               {8, 1702, 0, -600}}));
        QCOMPARE(rowsOf(next, QStringLiteral("SELECT SUM(Cost), COUNT(*) FROM AccDetail")),
                 (QList<QVariantList>{{0, 8}}));
        const QString descr = rowsOf(next, QStringLiteral("SELECT Descr FROM AccDetail WHERE RowNum = 1"))
                                  .value(0)
                                  .value(0)
                                  .toString();
        QVERIFY2(descr.startsWith(kOpening) && descr.size() == kOpening.size() + 10, qPrintable(descr));

        // Stock to thousandths, figures of 0 too, rebuilt figures.
        QCOMPARE(rowsOf(next, QStringLiteral("SELECT RowNum, ItemID, StorageNo, ItemNum, Descr FROM StoDet "
                                             "ORDER BY RowNum")),
                 (QList<QVariantList>{{1, 1, 1, 2.6, descr.left(30)},
                                      {2, 1, 2, 1.234, descr.left(30)},
                                      {3, 2, 1, 5.0, descr.left(30)},
                                      {4, 2, 2, 0.0, descr.left(30)},
                                      {5, 4, 1, 2.0, descr.left(30)}}));
        QCOMPARE(rowsOf(next, QStringLiteral("SELECT ItemID, StorageNo, Num FROM StorageMojudi "
                                             "ORDER BY ItemID, StorageNo")),
                 (QList<QVariantList>{{1, 1, 2.6}, {1, 2, 1.234}, {2, 1, 5.0}, {2, 2, 0.0}, {4, 1, 2.0}}));

        // Open cheques under voucher 1, with the bank account of the one in
        // collection; the template's cheques numbered 1 stay.
        QCOMPARE(rowsOf(next, QStringLiteral("SELECT CheckID, CID, CheckNum, Cost, PDate, State, SanadNum, "
                                             "BHesabNo FROM CheckIn ORDER BY CheckID")),
                 (QList<QVariantList>{{1, 1, QString(""), 0, 0, 1, 0, 0},
                                      {2, 5, QStringLiteral("C1"), 300, 14051010, 0, 1, 0},
                                      {3, 5, QStringLiteral("C3"), 90, 14051020, -1, 1, 4001}}));
        QCOMPARE(
            rowsOf(next, QStringLiteral("SELECT CheckID, BankNo, CheckNum, Cost, CMoien, CTafzili, State, "
                                        "SanadNum FROM CheckOut ORDER BY CheckID")),
            (QList<QVariantList>{{1, 0, QString(""), 0, 0, 0, 1, 0},
                                 {2, 1, QStringLiteral("D1"), 250, 1101, 5, 0, 1}}));

        // Master data: renamed and new groups and ledger accounts, items,
        // parties, barcodes without the quantity per scan, the rest.
        QCOMPARE(rowsOf(next, QStringLiteral("SELECT Coll, CollName, Kind FROM Coll WHERE Coll IN (10, 20) "
                                             "ORDER BY Coll")),
                 (QList<QVariantList>{{10, QStringLiteral("صندوقها"), 0},
                                      {20, QStringLiteral("وامهاي بلندمدت"), 0}}));
        QCOMPARE(rowsOf(next, QStringLiteral("SELECT Moien, Coll FROM Moien WHERE Moien IN (1005, 2001)")),
                 (QList<QVariantList>{{1005, 10}, {2001, 20}}));
        QCOMPARE(rowsOf(next, QStringLiteral("SELECT CID, CName, CGID FROM Customers ORDER BY CID")),
                 (QList<QVariantList>{{1, QStringLiteral("متفرقه"), 1}, {5, QStringLiteral("احمد"), 2}}));
        QCOMPARE(
            rowsOf(next, QStringLiteral("SELECT BarCode, ItemID, BarDefault, NumForBarCode FROM BarCode "
                                        "ORDER BY BarCode")),
            (QList<QVariantList>{{QStringLiteral("111"), 1, 1, 0.0}, {QStringLiteral("222"), 2, 0, 0.0}}));
        for (const char *table : {"StName", "Personel", "Bank", "CustGroup", "StGroups"})
            QCOMPARE(rowsOf(next, QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(table))),
                     m_f.rows(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(table))));
        // The detail accounts the carried rows and cheques name, and only those.
        QCOMPARE(rowsOf(next, QStringLiteral("SELECT MoienNo, TafziliNo, TafziliName FROM Tafzili")),
                 (QList<QVariantList>{{1101, 5, QStringLiteral("احمد")}}));
        QCOMPARE(rowsOf(next, QStringLiteral("SELECT Completed FROM Init")), (QList<QVariantList>{{1}}));

        // Cost prices: the closing mean cost; the opening stock at the
        // rounded prices (383 + 200 + 60) was 7 short of 650, so the items
        // of 5 and 2 go up by one each.
        QCOMPARE(rowsOf(next, QStringLiteral("SELECT ItemID, MidP, MidBuy FROM Storage ORDER BY ItemID")),
                 (QList<QVariantList>{{1, 100.0, 100.0}, {2, 40.0, 41.0}, {3, 0.0, 0.0}, {4, 30.0, 31.0}}));

        // Every step again: nothing changes.
        const QStringList before = dump(next);
        carry(*c, 650.4, next);
        QCOMPARE(dump(next), before);
        // The closing period is only read.
        QCOMPARE(m_f.value(QStringLiteral("SELECT COUNT(*) FROM AccDetail")).toInt(), 12);
    }

    // The master data step adds the operators and levels (with their
    // rights) that the next period lacks, such as those made after it was
    // created, and leaves the ones it has as they are there; an
    // administrator there without a password (a next period made by an
    // earlier version) takes the closing period's. Repeated, it adds nothing.
    void masterDataAddsMissingOperators()
    {
        auto c = m_f.login(1);
        const QString next = nextPeriod(*c);
        m_f.rows(QStringLiteral("INSERT INTO AccessLevel VALUES (5, 'انبار', '0101', '')"));
        m_f.rows(QStringLiteral("INSERT INTO StorageAccess (AccessLevel, StorageNo) VALUES (5, 2)"));
        m_f.rows(QStringLiteral("INSERT INTO Operators (UserID, NicName, Password, FirstName, LastName, "
                                "AccessLevel, Connected) VALUES (9, 'OP9', ?, 'سارا', 'نيك', 5, 1)"),
                 {GetPassword1(QString(), QStringLiteral("PW9"))});
        // An operator of the closing period whose name the next period gave
        // to another of its own: not carried.
        m_f.rows(
            QStringLiteral("INSERT INTO Operators (UserID, NicName, AccessLevel) VALUES (10, 'KAVEH', 2)"));
        const auto inNext = [&](const QString &sql, const QVariantList &binds = {}) {
            return rowsOf(next, sql, binds);
        };
        inNext(QStringLiteral("UPDATE Operators SET Password = ? WHERE UserID = 1"),
               {GetPassword1(QString(), QString())});
        inNext(QStringLiteral("UPDATE Operators SET Password = ?, AccessLevel = 1 WHERE UserID = 3"),
               {GetPassword1(QString(), QStringLiteral("NEW3"))});
        inNext(QStringLiteral("UPDATE AccessLevel SET AccessName = 'فروش' WHERE AccessLevel = 2"));
        inNext(
            QStringLiteral("INSERT INTO Operators (UserID, NicName, AccessLevel) VALUES (11, 'kaveh', 2)"));
        const QVariant ownThree =
            inNext(QStringLiteral("SELECT Password FROM Operators WHERE UserID = 3")).value(0).value(0);

        call(*c, QStringLiteral("MovePrimaryData"));
        QCOMPARE(inNext(QStringLiteral("SELECT UserID, NicName, AccessLevel, Connected FROM Operators "
                                       "ORDER BY UserID")),
                 (QList<QVariantList>{{1, QStringLiteral("ADMIN"), 1, 0},
                                      {2, QStringLiteral("OP2"), 1, 0},
                                      {3, QStringLiteral("OP3"), 1, 0},
                                      {4, QStringLiteral("OP4"), 1, 0},
                                      {9, QStringLiteral("OP9"), 5, 0},
                                      {11, QStringLiteral("kaveh"), 2, 0}}));
        QCOMPARE(
            inNext(QStringLiteral("SELECT Password FROM Operators WHERE UserID IN (1, 9) ORDER BY UserID")),
            m_f.rows(
                QStringLiteral("SELECT Password FROM Operators WHERE UserID IN (1, 9) ORDER BY UserID")));
        QCOMPARE(inNext(QStringLiteral("SELECT Password FROM Operators WHERE UserID = 3")).value(0).value(0),
                 ownThree);
        QCOMPARE(inNext(QStringLiteral("SELECT AccessLevel, AccessName FROM AccessLevel ORDER BY 1")),
                 (QList<QVariantList>{{1, QStringLiteral("مدير")},
                                      {2, QStringLiteral("فروش")},
                                      {5, QStringLiteral("انبار")}}));
        QCOMPARE(inNext(QStringLiteral("SELECT AccessLevel, StorageNo FROM StorageAccess")),
                 (QList<QVariantList>{{5, 2}}));

        const QStringList before = dump(next);
        call(*c, QStringLiteral("MovePrimaryData"));
        QCOMPARE(dump(next), before);
    }

    void emptyBookOpensAtZero()
    {
        auto c = m_f.login(1);
        const QString next = nextPeriod(*c);
        carry(*c, 0, next);
        QCOMPARE(rowsOf(next, QStringLiteral("SELECT RowNum, MoienNo, Cost FROM AccDetail ORDER BY RowNum")),
                 (QList<QVariantList>{{1, 1501, 0}, {2, 1702, 0}}));
        QCOMPARE(rowsOf(next, QStringLiteral("SELECT COUNT(*) FROM StoDet")), (QList<QVariantList>{{0}}));
    }

    void refusedForOtherOperators()
    {
        writeBook();
        auto admin = m_f.login(1);
        const QString next = nextPeriod(*admin);
        const QStringList before = dump(next);
        const int rows = m_f.value(QStringLiteral("SELECT COUNT(*) FROM AccDetail")).toInt();
        auto c = m_f.login(3);
        const QList<std::pair<QString, QVariantList>> ops = {{QStringLiteral("MovePrimaryData"), {}},
                                                             {QStringLiteral("MoveAccToNext"), {100.0, next}},
                                                             {QStringLiteral("MoveStoToNext"), {}},
                                                             {QStringLiteral("DeleteMaliInfo"), {}}};
        for (const auto &[op, args] : ops)
            QCOMPARE(serverDetail([&] { call(*c, op, args); }), menuRightRefusal());
        QCOMPARE(dump(next), before);
        QCOMPARE(m_f.value(QStringLiteral("SELECT COUNT(*) FROM AccDetail")).toInt(), rows);
    }

    void failuresLeaveNextPeriod_data()
    {
        QTest::addColumn<QString>("op");
        QTest::addColumn<QString>("nextAcc"); // %db: the period folder, %active: the closing period
        QTest::addColumn<QString>("message"); // the end of the server's message
        QTest::newRow("no next period") << "MovePrimaryData"
                                        << ""
                                        << "names no next period (info.NextAcc is empty)";
        QTest::newRow("next outside DB") << "MovePrimaryData"
                                         << "%home/KORVALIS2.db"
                                         << "it lies in another folder";
        QTest::newRow("next is the closing period") << "MoveStoToNext"
                                                    << "%active"
                                                    << "is the period being closed";
        QTest::newRow("argument outside DB") << "MoveAccToNext"
                                             << "/tmp/KORVALIS2.db"
                                             << "it lies in another folder";
        QTest::newRow("ordinary voucher 1") << "MovePrimaryData"
                                            << "%db/KORVALIS2.db"
                                            << "the opening voucher needs that number";
        QTest::newRow("ordinary voucher 1, balances") << "MoveAccToNext"
                                                      << "%db/KORVALIS2.db"
                                                      << "the opening voucher needs that number";
    }
    void failuresLeaveNextPeriod()
    {
        QFETCH(QString, op);
        QFETCH(QString, nextAcc);
        QFETCH(QString, message);
        writeBook();
        auto c = m_f.login(1);
        const QString next = nextPeriod(*c);
        // Someone already works in the next period, made before voucher 1
        // was kept for the opening: its voucher 1 is theirs.
        rowsOf(next, QStringLiteral("INSERT OR REPLACE INTO Account VALUES (1, 14060105, 1)"));
        rowsOf(next, QStringLiteral(
                         "INSERT INTO AccDetail (SanadNum, RowNum, MoienNo, Cost) VALUES (1, 1, 1001, 5)"));
        const QStringList before = dump(next);

        nextAcc.replace(QStringLiteral("%db"), Home::dir(QStringLiteral("DB")))
            .replace(QStringLiteral("%home"), Home::path())
            .replace(QStringLiteral("%active"), m_f.dbPath());
        m_f.rows(QStringLiteral("UPDATE info SET NextAcc = ?"), {nextAcc});
        QVariantList args;
        if (op == QLatin1String("MoveAccToNext"))
            args = {650.0, nextAcc};
        // The operator reads client message 119; the log says why.
        const QString got = serverLogged([&] { call(*c, op, args); });
        QVERIFY2(got.endsWith(message), qPrintable(got));
        QCOMPARE(dump(next), before);
    }

    void deleteFinancialData()
    {
        writeBook();
        auto c = m_f.login(1);
        call(*c, QStringLiteral("DeleteMaliInfo"));
        for (const char *table : {"AccDetail", "StoDet", "StorageMojudi", "SelFactor", "Messages"})
            QCOMPARE(m_f.value(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(table))).toInt(),
                     0);
        QCOMPARE(m_f.rows(QStringLiteral("SELECT SanadNum FROM Account")), (QList<QVariantList>{{1}}));
        QCOMPARE(
            m_f.rows(QStringLiteral("SELECT CheckID FROM CheckIn UNION ALL SELECT CheckID FROM CheckOut")),
            (QList<QVariantList>{{1}, {1}}));
        QCOMPARE(m_f.value(QStringLiteral("SELECT COUNT(*) FROM Storage")).toInt(), 4);
        QCOMPARE(m_f.value(QStringLiteral("SELECT COUNT(*) FROM Customers")).toInt(), 2);
        // The next voucher is numbered 2.
        m_f.scratchRow(1, 1, 1001, 0, 5, QStringLiteral("x"));
        m_f.scratchRow(1, 2, 1101, 0, -5, QStringLiteral("x"));
        call(*c, QStringLiteral("SaveTrashSanad"));
        QCOMPARE(m_f.value(QStringLiteral("SELECT MAX(SanadNum) FROM Account")).toInt(), 2);
    }

    // After the year end operators work in both periods at once: each
    // period keeps the working date set in it, a session entering a period
    // takes that period's, and every voucher (of a document, a cheque, a
    // rerun's operator going back to the closing period) is dated inside
    // its own period.
    void eachPeriodKeepsItsWorkingDate()
    {
        treasury();
        auto a = m_f.login(1);
        const QString old = m_f.dbPath();
        const QString next = nextPeriod(*a);
        carry(*a, 0, next);
        const int oldFirst = rowsOf(old, u"SELECT MAX(SanadNum) FROM Account"_s).value(0).value(0).toInt();
        call(*a, QStringLiteral("SetDate"), {14051220});
        auto n = loginIn(next);
        QVERIFY(n);
        QCOMPARE(call(*n, QStringLiteral("GetDate")).toInt(), 14060115);
        const int nextFirst = rowsOf(next, u"SELECT MAX(SanadNum) FROM Account"_s).value(0).value(0).toInt();
        // Operator 2 entering the closing period takes its date.
        auto b = m_f.login(2);
        QCOMPARE(call(*b, QStringLiteral("GetDate")).toInt(), 14051220);
        const QList<Row> till = {{1, 1001, 1, QStringLiteral("1000"), QStringLiteral("دير")},
                                 {2, 1101, 5, QStringLiteral("-1000"), QStringLiteral("دير")}};
        const QList<Row> sale = {{1, 1001, 0, QStringLiteral("3000"), QStringLiteral("فروش")},
                                 {2, 5101, 0, QStringLiteral("-3000"), QStringLiteral("فروش")}};
        saveCatch(*a, till);
        saveCatch(*n, sale);
        receive(*b, QStringLiteral("RF-1"), 5000);
        receive(*n, QStringLiteral("RF-2"), 6000, 0);
        call(*n, QStringLiteral("SetDate"), {14060120});
        QCOMPARE(call(*a, QStringLiteral("GetDate")).toInt(), 14051220);
        saveCatch(*b, till);
        // Back in the closing period to run the carry-over again, on
        // another day there.
        call(*a, QStringLiteral("SetDate"), {14051225});
        saveCatch(*n, sale);
        carry(*a, 0, next);
        saveCatch(*n, sale);
        saveCatch(*a, till);
        QCOMPARE(call(*n, QStringLiteral("GetDate")).toInt(), 14060120);
        QCOMPARE(call(*b, QStringLiteral("GetDate")).toInt(), 14051225);

        QCOMPARE(voucherDates(old, oldFirst), (QList<QVariantList>{{oldFirst + 1, 14051220},
                                                                   {oldFirst + 2, 14051220},
                                                                   {oldFirst + 3, 14051220},
                                                                   {oldFirst + 4, 14051225}}));
        QCOMPARE(voucherDates(next, nextFirst), (QList<QVariantList>{{nextFirst + 1, 14060115},
                                                                     {nextFirst + 2, 14060115},
                                                                     {nextFirst + 3, 14060120},
                                                                     {nextFirst + 4, 14060120}}));
        QCOMPARE(broken(old), QStringList());
        QCOMPARE(broken(next), QStringList());
    }

    // A document is dated inside its period: with a working date outside the
    // period's days a voucher or a cheque is refused, naming the date and
    // the period's first and last days, and nothing is written; in either
    // period.
    void documentOutsideItsPeriodRefused_data()
    {
        QTest::addColumn<bool>("inNext");
        QTest::addColumn<bool>("cheque");
        QTest::addColumn<int>("date");
        QTest::newRow("closing period, voucher, a day of the next") << false << false << 14060110;
        QTest::newRow("closing period, cheque, a day before it") << false << true << 14041229;
        QTest::newRow("next period, voucher, a day of the closing") << true << false << 14051225;
        QTest::newRow("next period, cheque, a day after it") << true << true << 14070101;
    }
    void documentOutsideItsPeriodRefused()
    {
        QFETCH(bool, inNext);
        QFETCH(bool, cheque);
        QFETCH(int, date);
        treasury();
        auto a = m_f.login(1);
        QString file = m_f.dbPath();
        std::unique_ptr<WireClient> n;
        if (inNext) {
            file = nextPeriod(*a);
            carry(*a, 0, file);
            n = loginIn(file);
            QVERIFY(n);
        }
        WireClient &c = inNext ? *n : *a;
        call(c, QStringLiteral("SetDate"), {date});
        const QStringList before = dump(file);
        const QString said = serverMessage([&] {
            if (cheque)
                receive(c, QStringLiteral("RF-9"), 5000, inNext ? 0 : 5);
            else
                saveCatch(c, {{1, 1001, 0, QStringLiteral("1000"), QStringLiteral("x")},
                              {2, 5101, 0, QStringLiteral("-1000"), QStringLiteral("x")}});
        });
        const QString day = u"%1/%2/%3"_s.arg(date / 10000)
                                .arg(date / 100 % 100, 2, 10, QChar(u'0'))
                                .arg(date % 100, 2, 10, QChar(u'0'));
        QCOMPARE(said, u"تاريخ كاري %1 در اين دوره مالي (از %2 تا %3) نيست؛ سندي از اين دوره با تاريخ ديگري "
                       u"ثبت نمي شود. تاريخ كاري را روزي از دوره قرار دهيد."_s.arg(
                           day, inNext ? u"1406/01/01"_s : u"1405/01/01"_s,
                           inNext ? u"1406/12/29"_s : u"1405/12/29"_s));
        QCOMPARE(dump(file), before);
        // A day of the period again: the document is taken.
        call(c, QStringLiteral("SetDate"), {inNext ? 14060201 : 14050201});
        receive(c, QStringLiteral("RF-9"), 5000, inNext ? 0 : 5);
    }

    void costSpread_data()
    {
        QTest::addColumn<qint64>("difference");
        QTest::addColumn<QList<QVariantList>>("candidates"); // item, quantity
        QTest::addColumn<QList<qint64>>("chosen");
        const QList<QVariantList> three{{10, 5.0}, {11, 2.0}, {12, 1.0}};
        QTest::newRow("7 from 5, 2, 1") << qint64(7) << three << QList<qint64>{10, 11};
        QTest::newRow("-7 from 5, 2, 1") << qint64(-7) << three << QList<qint64>{10, 11};
        QTest::newRow("no difference") << qint64(0) << three << QList<qint64>{};
        QTest::newRow("no candidate") << qint64(3) << QList<QVariantList>{} << QList<qint64>{};
        QTest::newRow("within a tolerance")
            << qint64(9) << QList<QVariantList>{{20, 4.0}, {21, 3.6}} << QList<qint64>{20, 21};
    }
    void costSpread()
    {
        QFETCH(qint64, difference);
        QFETCH(QList<QVariantList>, candidates);
        QFETCH(QList<qint64>, chosen);
        QList<SpreadCandidate> list;
        for (const QVariantList &c : candidates)
            list.append({c.at(0).toLongLong(), c.at(1).toDouble()});
        QList<qint64> got = findSpreadItems(list, difference);
        std::sort(got.begin(), got.end());
        QCOMPARE(got, chosen);
    }

    // A posting of the closing period is visible before its sync ends. The
    // carry-over of the balances waits for that sync before it commits into
    // the next period: when the sync is lost (a power cut takes the posting)
    // the step is refused and the next period has no opening rows; when it
    // ends well the posting is carried.
    void carryOverWaitsForTheDisk_data()
    {
        QTest::addColumn<bool>("lost");
        QTest::newRow("sync lost") << true;
        QTest::newRow("sync done") << false;
    }
    void carryOverWaitsForTheDisk()
    {
        QFETCH(bool, lost);
        writeBook();
        std::optional<HeldSyncs> held;
        std::thread writer;
        std::thread carrier;
        const auto finish = qScopeGuard([&] {
            if (held)
                held->release(lost);
            for (std::thread *t : {&writer, &carrier}) {
                if (t->joinable())
                    t->join();
            }
        });
        std::atomic<int> ready{0};
        std::atomic<bool> post{false};
        std::atomic<bool> carry{false};
        QString next;
        QString message;
        writer = std::thread([&] {
            auto c = m_f.login(2);
            ++ready;
            while (!post)
                std::this_thread::yield();
            serverDetail([&] {
                saveCatch(*c, {{1, 1001, 0, QStringLiteral("700"), QStringLiteral("f")},
                               {2, 1101, 5, QStringLiteral("-700"), QStringLiteral("f")}});
            });
        });
        carrier = std::thread([&] {
            auto c = m_f.login(1);
            next = nextPeriod(*c);
            call(*c, QStringLiteral("MovePrimaryData"));
            ++ready;
            while (!carry)
                std::this_thread::yield();
            message = serverDetail([&] { call(*c, QStringLiteral("MoveAccToNext"), {650.4, next}); });
        });
        QTRY_COMPARE_WITH_TIMEOUT(ready.load(), 2, 20000);
        const std::shared_ptr<WriteQueue> queue =
            WriteQueue::find(QFileInfo(m_f.dbPath()).canonicalFilePath());
        QVERIFY(queue);
        held.emplace();
        post = true;
        QTRY_COMPARE_WITH_TIMEOUT(held->holding.load(), 1, 20000);
        carry = true;
        // The carry-over waits for the posting's sync with the writer.
        QTRY_COMPARE_WITH_TIMEOUT(queue->waitingForDisk(), 2, 20000);
        held->release(lost);
        writer.join();
        carrier.join();

        const QList<QVariantList> cash =
            rowsOf(next, QStringLiteral("SELECT Cost FROM AccDetail WHERE SanadNum = 1 AND MoienNo = 1001"));
        if (lost) {
            QVERIFY2(message.contains(QStringLiteral("روي ديسك نوشته نشد")), qPrintable(message));
            QCOMPARE(rowsOf(next, QStringLiteral("SELECT COUNT(*) FROM AccDetail")),
                     (QList<QVariantList>{{0}}));
        } else {
            QCOMPARE(message, QString());
            QCOMPARE(cash, (QList<QVariantList>{{1500}}));
        }
    }

    // Cheques in every open state and a till on a detail account carried;
    // in the next period cheques are cleared, paid, taken back from
    // collection and bounced; then a late entry of the closing period (a
    // voucher on the till, a cheque cleared late, a cheque received late)
    // and the carry-over again. What moved in the next period stays as it
    // is there, the rest follows the closing period, and both files keep
    // the books' rules throughout.
    void rerunKeepsWhatMovedInTheNextPeriod()
    {
        treasury();
        auto a = m_f.login(1);
        saveCatch(*a, {{1, 1001, 1, QStringLiteral("225000"), QStringLiteral("تنخواه")},
                       {2, 1101, 5, QStringLiteral("-225000"), QStringLiteral("تنخواه")}});
        receive(*a, QStringLiteral("RF-100"), 120000);
        call(*a, QStringLiteral("AddCheckOut"),
             {1, 80000, QStringLiteral("PO-200"), 14051001, 14060120, QStringLiteral("چك"), 5, 5});
        for (const char *number : {"RF-300", "RF-600"}) {
            receive(*a, QString::fromLatin1(number), 300000);
            call(*a, QStringLiteral("bhesabcheck"),
                 {chequeId(m_f.dbPath(), u"CheckIn"_s, QString::fromLatin1(number)), 4001});
        }
        receive(*a, QStringLiteral("RF-400"), 50000);
        const QString old = m_f.dbPath();
        QCOMPARE(broken(old), QStringList());

        const QString next = nextPeriod(*a);
        carry(*a, 0, next);
        QCOMPARE(broken(next), QStringList());
        // The till comes over with its number and name, and operator 2 keeps it.
        QCOMPARE(rowsOf(next, QStringLiteral(
                                  "SELECT TafziliName FROM Tafzili WHERE MoienNo = 1001 AND TafziliNo = 1")),
                 (QList<QVariantList>{{QStringLiteral("صندوق فروشگاه")}}));
        QCOMPARE(
            rowsOf(next, QStringLiteral("SELECT LastHesab, LastTafzili FROM Operators WHERE UserID = 2")),
            (QList<QVariantList>{{1001, 1}}));
        // The carried cheques name the opening voucher, none of the closing period.
        QCOMPARE(
            rowsOf(next, QStringLiteral("SELECT CheckNum, State, SanadNum, PSanadNum, SelSanadNum, BHesabNo "
                                        "FROM CheckIn WHERE CheckID > 1 ORDER BY CheckNum")),
            (QList<QVariantList>{{QStringLiteral("RF-100"), 0, 1, 1, 0, 0},
                                 {QStringLiteral("RF-300"), -1, 1, 1, 0, 4001},
                                 {QStringLiteral("RF-400"), 0, 1, 1, 0, 0},
                                 {QStringLiteral("RF-600"), -1, 1, 1, 0, 4001}}));
        QCOMPARE(rowsOf(next, QStringLiteral("SELECT CheckNum, State, SanadNum, PSanadNum FROM CheckOut "
                                             "WHERE CheckID > 1")),
                 (QList<QVariantList>{{QStringLiteral("PO-200"), 0, 1, 1}}));

        // The next period's business: a sale voucher or two, RF-100 cleared,
        // PO-200 paid, RF-300 taken back from collection, RF-600 cleared from
        // collection and bounced.
        auto n = loginIn(next);
        QVERIFY(n);
        for (int i = 0; i < 3; ++i)
            saveCatch(*n, {{1, 1001, 0, QStringLiteral("380000"), QStringLiteral("فروش")},
                           {2, 5101, 0, QStringLiteral("-380000"), QStringLiteral("فروش")}});
        const auto inNext = [&](const QString &number) { return chequeId(next, u"CheckIn"_s, number); };
        const QString others =
            QStringLiteral("SELECT SanadNum, RowNum, MoienNo, TafziliNo, Cost FROM AccDetail "
                           "ORDER BY 1, 2");
        const QList<QVariantList> before = rowsOf(next, others);
        call(*n, QStringLiteral("unbhesabcheck"), {inNext(u"RF-300"_s)});
        const int takenBack =
            rowsOf(next, QStringLiteral("SELECT PSanadNum FROM CheckIn WHERE CheckNum = 'RF-300'"))
                .value(0)
                .value(0)
                .toInt();
        QVERIFY(takenBack > 4);
        QCOMPARE(
            rowsOf(next,
                   QStringLiteral("SELECT MoienNo, Cost FROM AccDetail WHERE SanadNum = ? ORDER BY RowNum"),
                   {takenBack}),
            (QList<QVariantList>{{1401, 300000}, {1402, -300000}}));
        QCOMPARE(
            rowsOf(next, QString(others).replace(u"ORDER"_s, u"WHERE SanadNum <> %1 ORDER"_s.arg(takenBack))),
            before);
        call(*n, QStringLiteral("PassCheckIn"), {inNext(u"RF-100"_s), 4001, QStringLiteral("وصول")});
        call(*n, QStringLiteral("PassCheckOut"),
             {chequeId(next, u"CheckOut"_s, u"PO-200"_s), QStringLiteral("پرداخت")});
        call(*n, QStringLiteral("PassCheckIn"), {inNext(u"RF-600"_s), 4001, QStringLiteral("وصول")});
        call(*n, QStringLiteral("UnpassCheckIn"), {inNext(u"RF-600"_s)});
        QCOMPARE(
            rowsOf(next, QStringLiteral("SELECT State, PSanadNum FROM CheckIn WHERE CheckNum = 'RF-600'")),
            (QList<QVariantList>{{-1, 1}}));
        QCOMPARE(broken(next), QStringList());
        const QString moved =
            QStringLiteral("SELECT CheckNum, State, PSanadNum FROM CheckIn WHERE CheckNum IN "
                           "('RF-100', 'RF-300') UNION ALL SELECT CheckNum, State, PSanadNum "
                           "FROM CheckOut WHERE CheckID > 1 ORDER BY 1");
        const QList<QVariantList> movedBefore = rowsOf(next, moved);

        // The late entry of the closing period, and the carry-over again.
        saveCatch(*a, {{1, 1001, 1, QStringLiteral("10000"), QStringLiteral("دير")},
                       {2, 1101, 5, QStringLiteral("-10000"), QStringLiteral("دير")}});
        call(*a, QStringLiteral("PassCheckIn"),
             {chequeId(old, u"CheckIn"_s, u"RF-400"_s), 4001, QStringLiteral("وصول")});
        receive(*a, QStringLiteral("RF-500"), 70000);
        carry(*a, 0, next);

        QCOMPARE(rowsOf(next, moved), movedBefore);
        QCOMPARE(
            rowsOf(next, QStringLiteral("SELECT CheckNum, State, PSanadNum FROM CheckIn WHERE CheckID > 1 "
                                        "AND CheckNum NOT IN ('RF-100', 'RF-300') ORDER BY CheckNum")),
            (QList<QVariantList>{{QStringLiteral("RF-500"), 0, 1}, {QStringLiteral("RF-600"), -1, 1}}));
        QCOMPARE(
            rowsOf(next, QStringLiteral("SELECT Cost FROM AccDetail WHERE SanadNum = 1 AND MoienNo = 1001 "
                                        "AND TafziliNo = 1")),
            (QList<QVariantList>{{235000}}));
        // A cheque cleared in the next period is not cleared again.
        QVERIFY(
            serverMessage([&] {
                call(*n, QStringLiteral("PassCheckIn"), {inNext(u"RF-100"_s), 4001, QStringLiteral("وصول")});
            }).contains(QStringLiteral("RF-100")));
        QCOMPARE(broken(old), QStringList());
        QCOMPARE(broken(next), QStringList());
    }

    // A cheque that moved in the next period and in the closing one too (as
    // a server before the periods' link let it) cannot be carried either
    // way: the carry-over is refused naming it, and the next period stays as
    // it was.
    void rerunRefusesAChequeMovedInBoth()
    {
        treasury();
        auto a = m_f.login(1);
        receive(*a, QStringLiteral("RF-100"), 120000);
        const QString next = nextPeriod(*a);
        carry(*a, 0, next);
        auto n = loginIn(next);
        QVERIFY(n);
        call(*n, QStringLiteral("PassCheckIn"),
             {chequeId(next, u"CheckIn"_s, u"RF-100"_s), 4001, QStringLiteral("وصول")});
        m_f.rows(QStringLiteral("UPDATE CheckIn SET State = 1 WHERE CheckNum = 'RF-100'"));
        const QStringList before = dump(next);
        const QString said = serverMessage([&] { call(*a, QStringLiteral("MoveAccToNext"), {0.0, next}); });
        QVERIFY2(said.contains(QStringLiteral("RF-100")) && said.endsWith(kCannotSave), qPrintable(said));
        QCOMPARE(dump(next), before);
    }

    // After the year end both periods add a party and an item of their own
    // and take the same numbers for them (party, its ledger account, item);
    // each sells to its own. The carry-over, run again and again, brings the
    // closing period's under free numbers with their balances and stock, and
    // leaves the next period's with their own names, balances and stock.
    void lateMastersKeepWhoTheyAre()
    {
        auto a = m_f.login(1);
        const QString old = m_f.dbPath();
        const QString next = nextPeriod(*a);
        carry(*a, 0, next);
        auto n = loginIn(next);
        QVERIFY(n);
        const int mine = newParty(*n, u"مشتري سال نو"_s, u"N1"_s);
        const int late = newParty(*a, u"مشتري سال قبل"_s, u"O1"_s);
        QCOMPARE(late, mine);
        const auto ledgerOf = [](const QString &file, int cid) {
            return rowsOf(file, u"SELECT MoienNo FROM Customers WHERE CID = ?"_s, {cid})
                .value(0)
                .value(0)
                .toInt();
        };
        const int ledger = ledgerOf(next, mine);
        QCOMPARE(ledgerOf(old, late), ledger);
        const int item = newItem(*n, u"كالاي سال نو"_s);
        QCOMPARE(newItem(*a, u"كالاي سال قبل"_s), item);
        // A cash box each, as the chart window adds one.
        const auto newBox = [](WireClient &c, const QString &name) {
            c.request(
                QCborMap{{u"t"_s, u"exec"_s},
                         {u"prov"_s, u"DSP3"_s},
                         {u"stmt"_s, u"NewTafzili"_s},
                         {u"params"_s, QCborArray{QCborMap{{u"n"_s, u"MoienNo"_s}, {u"v"_s, 1001}},
                                                  QCborMap{{u"n"_s, u"TafziliName"_s}, {u"v"_s, name}}}}});
        };
        newBox(*n, u"صندوق سال نو"_s);
        newBox(*a, u"صندوق سال قبل"_s);
        const auto boxOf = [](const QString &file, const QString &name) {
            return rowsOf(file, u"SELECT TafziliNo FROM Tafzili WHERE MoienNo = 1001 AND TafziliName = ?"_s,
                          {name})
                .value(0)
                .value(0)
                .toInt();
        };
        const int box = boxOf(next, u"صندوق سال نو"_s);
        QVERIFY(box > 0);
        QCOMPARE(boxOf(old, u"صندوق سال قبل"_s), box);

        // A credit sale to each, and each item's stock.
        saveCatch(*n, {{1, ledger, 0, u"100000"_s, u"فروش"_s}, {2, 5101, 0, u"-100000"_s, u"فروش"_s}});
        saveCatch(*a, {{1, ledger, 0, u"250000"_s, u"فروش"_s}, {2, 5101, 0, u"-250000"_s, u"فروش"_s}});
        saveCatch(*n, {{1, 1001, box, u"40000"_s, u"تنخواه"_s}, {2, 5101, 0, u"-40000"_s, u"تنخواه"_s}});
        saveCatch(*a, {{1, 1001, box, u"70000"_s, u"تنخواه"_s}, {2, 5101, 0, u"-70000"_s, u"تنخواه"_s}});
        m_f.rows(u"INSERT OR REPLACE INTO StorageMojudi VALUES (?, 1, 30)"_s, {item});
        rowsOf(next,
               u"INSERT INTO StoDet (SanadNum, RowNum, ItemID, StorageNo, ItemNum, Descr) "
               "VALUES (2, 1, ?, 1, 5, 'x')"_s,
               {item});

        for (int run = 0; run < 2; ++run) {
            carry(*a, 0, next);
            QCOMPARE(broken(next), QStringList());
            // The next period's own party, ledger account and item as they were.
            QCOMPARE(rowsOf(next,
                            u"SELECT C.CName, M.MoienName FROM Customers C JOIN Moien M ON M.Moien = "
                            "C.MoienNo WHERE C.CID = ?"_s,
                            {mine}),
                     (QList<QVariantList>{{u"مشتري سال نو"_s, u"مشتري سال نو"_s}}));
            QCOMPARE(posted(next, ledger, true), 0);
            QCOMPARE(posted(next, ledger, false), 100000);
            QCOMPARE(rowsOf(next, u"SELECT ItemName FROM Storage WHERE ItemID = ?"_s, {item}),
                     (QList<QVariantList>{{u"كالاي سال نو"_s}}));
            QCOMPARE(rowsOf(next, u"SELECT Num FROM StorageMojudi WHERE ItemID = ?"_s, {item}),
                     (QList<QVariantList>{{5.0}}));
            // The closing period's, once, under numbers of their own.
            const QList<QVariantList> party = rowsOf(
                next,
                u"SELECT C.CID, C.MoienNo, M.MoienName FROM Customers C JOIN Moien M ON M.Moien = C.MoienNo "
                "WHERE C.CName = ?"_s,
                {u"مشتري سال قبل"_s});
            QCOMPARE(party.size(), 1);
            QVERIFY(party.first().at(0).toInt() != mine);
            const int carriedLedger = party.first().at(1).toInt();
            QVERIFY(carriedLedger != ledger);
            QCOMPARE(party.first().at(2).toString(), u"مشتري سال قبل"_s);
            QCOMPARE(posted(next, carriedLedger, true), 250000);
            QCOMPARE(posted(next, carriedLedger, false), 0);
            const QList<QVariantList> carriedItem =
                rowsOf(next,
                       u"SELECT S.ItemID, M.Num FROM Storage S JOIN StorageMojudi M ON M.ItemID = S.ItemID "
                       "WHERE S.ItemName = ?"_s,
                       {u"كالاي سال قبل"_s});
            QCOMPARE(carriedItem.size(), 1);
            QVERIFY(carriedItem.first().at(0).toInt() != item);
            QCOMPARE(carriedItem.first().at(1).toDouble(), 30.0);
            // The cash boxes the same: the next period's keeps its name and
            // its own rows, the closing period's opens under another number.
            QCOMPARE(boxOf(next, u"صندوق سال نو"_s), box);
            const auto onBox = [&](int detail, bool opening) {
                return rowsOf(next,
                              u"SELECT COALESCE(SUM(Cost), 0) FROM AccDetail WHERE MoienNo = 1001 AND "
                              "TafziliNo = ? AND %1"_s.arg(opening ? u"SanadNum = 1"_s : u"SanadNum > 1"_s),
                              {detail})
                    .value(0)
                    .value(0)
                    .toLongLong();
            };
            QCOMPARE(onBox(box, true), 0);
            QCOMPARE(onBox(box, false), 40000);
            const int carriedBox = boxOf(next, u"صندوق سال قبل"_s);
            QVERIFY(carriedBox > 0 && carriedBox != box);
            QCOMPARE(onBox(carriedBox, true), 70000);
        }
    }

    // The same for storages and bank accounts: each period adds one under
    // the same number; the closing period's stock in its storage and its
    // cheque on its bank account come over under numbers of their own,
    // never onto the next period's. A next period linked before storages
    // and bank accounts were followed takes the ones both hold at its next
    // carry-over as the same, and follows them from then on.
    void lateStoragesAndBanksKeepWhoTheyAre_data()
    {
        QTest::addColumn<bool>("linkedBefore");
        QTest::newRow("linked now") << false;
        QTest::newRow("linked before they were followed") << true;
    }
    void lateStoragesAndBanksKeepWhoTheyAre()
    {
        QFETCH(bool, linkedBefore);
        treasury();
        auto a = m_f.login(1);
        const QString closing = m_f.dbPath();
        const QString next = nextPeriod(*a);
        carry(*a, 0, next);
        if (linkedBefore) {
            // As a server that followed neither left it; this one carries
            // over again before either period adds one.
            rowsOf(next, u"DELETE FROM YearEndCarried WHERE What IN ('Master:StName', 'Master:Bank') OR What "
                         "LIKE 'Noted:%'"_s);
            carry(*a, 0, next);
        }
        auto n = loginIn(next);
        QVERIFY(n);
        const int store = newStorage(*n, next, u"انبار سال نو"_s);
        QCOMPARE(newStorage(*a, closing, u"انبار سال قبل"_s), store);
        const int bank = newBank(*n, u"AC-NEW"_s);
        QCOMPARE(newBank(*a, u"AC-OLD"_s), bank);
        const int item = newItem(*a, u"كالاي انبار"_s);
        m_f.rows(u"INSERT OR REPLACE INTO StorageMojudi VALUES (?, ?, 12)"_s, {item, store});
        call(*a, u"AddCheckOut"_s, {bank, 80000, u"PO-700"_s, 14051001, 14060120, u"چك"_s, 5, 5});

        for (int run = 0; run < 2; ++run) {
            carry(*a, 0, next);
            QCOMPARE(broken(next), QStringList());
            QCOMPARE(rowsOf(next, u"SELECT StName FROM StName WHERE StorageNo = ?"_s, {store}),
                     (QList<QVariantList>{{u"انبار سال نو"_s}}));
            QCOMPARE(
                rowsOf(next, u"SELECT COUNT(*) FROM StoDet WHERE SanadNum = 1 AND StorageNo = ?"_s, {store}),
                (QList<QVariantList>{{0}}));
            const QList<QVariantList> carriedStore =
                rowsOf(next, u"SELECT StorageNo FROM StName WHERE StName = ?"_s, {u"انبار سال قبل"_s});
            QCOMPARE(carriedStore.size(), 1);
            QVERIFY(carriedStore.first().at(0).toInt() != store);
            QCOMPARE(rowsOf(next, u"SELECT SUM(ItemNum) FROM StoDet WHERE SanadNum = 1 AND StorageNo = ?"_s,
                            {carriedStore.first().at(0)}),
                     (QList<QVariantList>{{12.0}}));
            QCOMPARE(rowsOf(next, u"SELECT AccNum FROM Bank WHERE BankNo = ?"_s, {bank}),
                     (QList<QVariantList>{{u"AC-NEW"_s}}));
            QCOMPARE(rowsOf(next, u"SELECT B.AccNum FROM CheckOut C JOIN Bank B ON B.BankNo = C.BankNo "
                                  "WHERE C.CheckNum = 'PO-700'"_s),
                     (QList<QVariantList>{{u"AC-OLD"_s}}));
            // The storages and bank accounts both had at the year end, once.
            QCOMPARE(rowsOf(next, u"SELECT COUNT(*), COUNT(DISTINCT StName) FROM StName"_s),
                     rowsOf(closing, u"SELECT COUNT(*) + 1, COUNT(DISTINCT StName) + 1 FROM StName"_s));
            QCOMPARE(rowsOf(next, u"SELECT COUNT(*) FROM Bank"_s),
                     rowsOf(closing, u"SELECT COUNT(*) + 1 FROM Bank"_s));
        }
    }

    // A carried party keeps its number in the closing period: the party
    // window's delete or new number is refused there, naming the next
    // period (its number given to a new party there would carry onto the
    // old one, or the rerun bring it twice); in the next period either is
    // taken, and after it the closing period may delete it too. The
    // carry-over, run again, keeps the one party.
    void carriedMasterKeepsItsNumber_data()
    {
        QTest::addColumn<bool>("deleted");
        QTest::newRow("renumbered") << false;
        QTest::newRow("deleted") << true;
    }
    void carriedMasterKeepsItsNumber()
    {
        QFETCH(bool, deleted);
        treasury();
        auto a = m_f.login(1);
        const QString closing = m_f.dbPath();
        const QString next = nextPeriod(*a);
        carry(*a, 0, next);
        auto n = loginIn(next);
        QVERIFY(n);
        const auto change = [deleted](WireClient &c, int from, int to) {
            QCborMap old;
            for (const QCborMap &values : providerRows(c, u"CustomersDSP1"_s)) {
                if (values.value(u"CID"_s).toInteger() == from)
                    old = values;
            }
            QVERIFY(!old.isEmpty());
            QCborMap row{{u"op"_s, deleted ? u"del"_s : u"upd"_s}, {u"old"_s, old}};
            if (!deleted)
                row.insert(u"new"_s, QCborMap{{u"CID"_s, to}});
            applyRow(c, u"CustomersDSP1"_s, row);
        };
        const auto parties = [](const QString &file) {
            return rowsOf(file, u"SELECT CID FROM Customers WHERE CName = 'احمد'"_s);
        };
        const QString said = serverMessage([&] { change(*a, 5, 905); });
        QVERIFY2(said.contains(u"منتقل شده"_s) && said.contains(u"سال 1406"_s), qPrintable(said));
        QCOMPARE(parties(closing), (QList<QVariantList>{{5}}));
        change(*n, 5, 705);
        QCOMPARE(parties(next), deleted ? QList<QVariantList>() : QList<QVariantList>{{705}});
        if (deleted) {
            change(*a, 5, 0);
            QCOMPARE(parties(closing), QList<QVariantList>());
        }
        for (int run = 0; run < 2; ++run) {
            carry(*a, 0, next);
            QCOMPARE(parties(next), deleted ? QList<QVariantList>() : QList<QVariantList>{{705}});
        }
    }

    // A carried party deleted in the next period, and its number taken by
    // a new party there: the carry-over brings the closing period's party
    // back under a free number, on its own ledger account, and leaves the
    // new one as it is.
    void carriedPartyDeletedInTheNextPeriod()
    {
        auto a = m_f.login(1);
        const int party = call(*a, u"NewCustomer"_s,
                               {u"مشتري قديم"_s, 1, QString(), QString(), QString(), u"0"_s, u"O1"_s, 1})
                              .toInt();
        const int ledger = m_f.value(u"SELECT MoienNo FROM Customers WHERE CID = ?"_s, {party}).toInt();
        saveCatch(*a, {{1, ledger, 0, u"70000"_s, u"فروش"_s}, {2, 5101, 0, u"-70000"_s, u"فروش"_s}});
        const QString next = nextPeriod(*a);
        carry(*a, 0, next);
        rowsOf(next, u"DELETE FROM Customers WHERE CID = ?"_s, {party});
        auto n = loginIn(next);
        QVERIFY(n);
        QCOMPARE(call(*n, u"NewCustomer"_s,
                      {u"مشتري جديد"_s, 1, QString(), QString(), QString(), u"0"_s, u"N1"_s, 1})
                     .toInt(),
                 party);
        carry(*a, 0, next);
        QCOMPARE(rowsOf(next, u"SELECT CName FROM Customers WHERE CID = ?"_s, {party}),
                 (QList<QVariantList>{{u"مشتري جديد"_s}}));
        const QList<QVariantList> back =
            rowsOf(next, u"SELECT CID, MoienNo FROM Customers WHERE CName = ?"_s, {u"مشتري قديم"_s});
        QCOMPARE(back.size(), 1);
        QVERIFY(back.first().at(0).toInt() != party);
        QCOMPARE(back.first().at(1).toInt(), ledger);
        QCOMPARE(posted(next, ledger, true), 70000);
        QCOMPARE(broken(next), QStringList());
    }

    // A carried cheque moved in one period is refused in the other, naming
    // the cheque and the period that moved it, in either order: the money
    // moves once over both books.
    void carriedChequeMovesInOnePeriod_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<bool>("nextFirst"); // moved first in the next period
        QTest::addColumn<QString>("moved");  // the description of the move's rows
        for (const bool nextFirst : {true, false}) {
            const char *order = nextFirst ? "next, then closing" : "closing, then next";
            QTest::addRow("PassCheckIn, %s", order) << u"PassCheckIn"_s << nextFirst << u"بابت وصول چك"_s;
            QTest::addRow("PassCheckOut, %s", order) << u"PassCheckOut"_s << nextFirst << u"بابت وصول چك"_s;
            QTest::addRow("SelCheck, %s", order) << u"SelCheck"_s << nextFirst << u"بابت فروش چك"_s;
        }
    }
    void carriedChequeMovesInOnePeriod()
    {
        QFETCH(QString, operation);
        QFETCH(bool, nextFirst);
        QFETCH(QString, moved);
        treasury();
        auto a = m_f.login(1);
        const QString old = m_f.dbPath();
        const bool issued = operation == u"PassCheckOut"_s;
        const QString number = issued ? u"PO-200"_s : u"RF-100"_s;
        if (issued)
            call(*a, u"AddCheckOut"_s, {1, 80000, number, 14051001, 14060120, u"چك"_s, 5, 5});
        else
            receive(*a, number, 120000);
        const QString next = nextPeriod(*a);
        carry(*a, 0, next);
        auto n = loginIn(next);
        QVERIFY(n);
        const QString table = issued ? u"CheckOut"_s : u"CheckIn"_s;
        const auto move = [&](WireClient &c, const QString &file) {
            const int id = chequeId(file, table, number);
            if (operation == u"PassCheckIn"_s)
                call(c, operation, {id, 4001, u"وصول"_s});
            else if (operation == u"PassCheckOut"_s)
                call(c, operation, {id, u"پرداخت"_s});
            else
                call(c, operation, {5, id});
        };
        WireClient &first = nextFirst ? *n : *a;
        WireClient &second = nextFirst ? *a : *n;
        move(first, nextFirst ? next : old);
        const QString said = serverMessage([&] { move(second, nextFirst ? old : next); });
        QVERIFY2(said.contains(number) && said.contains(nextFirst ? u"سال 1406"_s : u"test"_s),
                 qPrintable(said));
        qint64 rows = 0;
        for (const QString &file : {old, next})
            rows += rowsOf(file, u"SELECT COUNT(*) FROM AccDetail WHERE Descr LIKE ?"_s,
                           {u"%"_s + moved + u"%"_s})
                        .value(0)
                        .value(0)
                        .toLongLong();
        QCOMPARE(rows, 2);
        QCOMPARE(broken(old), QStringList());
        QCOMPARE(broken(next), QStringList());
        // The carry-over still runs, and keeps what moved where it moved.
        carry(*a, 0, next);
        QCOMPARE(broken(next), QStringList());
    }

    // A cheque carried into the next period is not deleted there: the
    // operator is told, in Persian, which cheque and which period it came
    // from.
    void carriedChequeIsNotDeletedInTheNextPeriod()
    {
        treasury();
        auto a = m_f.login(1);
        receive(*a, u"RF-100"_s, 120000);
        call(*a, u"AddCheckOut"_s, {1, 80000, u"PO-200"_s, 14051001, 14060120, u"چك"_s, 5, 5});
        const QString next = nextPeriod(*a);
        carry(*a, 0, next);
        auto n = loginIn(next);
        QVERIFY(n);
        for (const auto &[table, number] :
             {std::pair{u"CheckIn"_s, u"RF-100"_s}, std::pair{u"CheckOut"_s, u"PO-200"_s}}) {
            const int id = chequeId(next, table, number);
            const QString asRead =
                rowsOf(next,
                       QString::fromLatin1(table == u"CheckIn"_s ? kCheckInAsReadSql : kCheckOutAsReadSql)
                           .replace(u":CheckID"_s, QString::number(id)))
                    .value(0)
                    .value(0)
                    .toString();
            const QString said = serverMessage([&] { call(*n, u"Deletecheck"_s, {id, table, 1, asRead}); });
            QVERIFY2(said.contains(number) && said.contains(u"test"_s) && said.contains(u"حذف"_s),
                     qPrintable(said));
            QCOMPARE(chequeId(next, table, number), id);
        }
    }

    // A carried cash box renamed in the closing period, in the next one or
    // in both keeps its number and carries again: the next period's own name
    // stands, else the closing period's.
    void renamedCarriedAccountCarriesAgain_data()
    {
        QTest::addColumn<bool>("inClosing");
        QTest::addColumn<bool>("inNext");
        QTest::addColumn<QString>("name");
        QTest::newRow("closing period") << true << false << u"صندوق قديم"_s;
        QTest::newRow("next period") << false << true << u"صندوق جديد"_s;
        QTest::newRow("both") << true << true << u"صندوق جديد"_s;
    }
    void renamedCarriedAccountCarriesAgain()
    {
        QFETCH(bool, inClosing);
        QFETCH(bool, inNext);
        QFETCH(QString, name);
        treasury();
        auto a = m_f.login(1);
        saveCatch(*a, {{1, 1001, 1, u"225000"_s, u"تنخواه"_s}, {2, 1101, 5, u"-225000"_s, u"تنخواه"_s}});
        const QString next = nextPeriod(*a);
        carry(*a, 0, next);
        auto n = loginIn(next);
        QVERIFY(n);
        if (inClosing)
            renameDetail(*a, 1001, 1, u"صندوق قديم"_s);
        if (inNext)
            renameDetail(*n, 1001, 1, u"صندوق جديد"_s);
        saveCatch(*a, {{1, 1001, 1, u"5000"_s, u"دير"_s}, {2, 1101, 5, u"-5000"_s, u"دير"_s}});
        for (int run = 0; run < 2; ++run) {
            carry(*a, 0, next);
            QCOMPARE(
                rowsOf(next, u"SELECT TafziliName FROM Tafzili WHERE MoienNo = 1001 AND TafziliNo = 1"_s),
                (QList<QVariantList>{{name}}));
            QCOMPARE(
                rowsOf(
                    next,
                    u"SELECT Cost FROM AccDetail WHERE SanadNum = 1 AND MoienNo = 1001 AND TafziliNo = 1"_s),
                (QList<QVariantList>{{230000}}));
        }
    }

    // The opening voucher is refused, not written, when its rows would sum
    // past the largest amount.
    void carryOverRefusedOutsideTheRules_data()
    {
        QTest::addColumn<QStringList>("rows"); // ledger account, amount of voucher 2's rows
        QTest::addColumn<QString>("said");     // a part of what the operator reads
        QTest::newRow("balances past the largest amount")
            << QStringList{u"1001:5000000000000000000"_s, u"1401:5000000000000000000"_s,
                           u"5201:-5000000000000000000"_s, u"5201:-5000000000000000000"_s}
            << u"بزرگترين مبلغ مجاز"_s;
        QTest::newRow("one balance past the largest amount")
            << QStringList{u"1001:5000000000000000000"_s, u"5201:-5000000000000000000"_s,
                           u"1001:5000000000000000000"_s, u"5201:-5000000000000000000"_s}
            << u"بزرگترين مبلغ مجاز"_s;
    }
    void carryOverRefusedOutsideTheRules()
    {
        QFETCH(QStringList, rows);
        QFETCH(QString, said);
        m_f.rows(QStringLiteral("INSERT INTO Account VALUES (2, 14050201, 1)"));
        for (int i = 0; i < rows.size(); ++i)
            m_f.rows(
                QStringLiteral("INSERT INTO AccDetail (SanadNum, RowNum, MoienNo, TafziliNo, Cost, Descr) "
                               "VALUES (2, ?, ?, 0, ?, 'x')"),
                {i + 1, rows.at(i).section(u':', 0, 0).toInt(), rows.at(i).section(u':', 1).toLongLong()});
        auto a = m_f.login(1);
        const QString next = nextPeriod(*a);
        call(*a, QStringLiteral("MovePrimaryData"));
        const QStringList before = dump(next);
        const QString got = serverMessage([&] { call(*a, QStringLiteral("MoveAccToNext"), {0.0, next}); });
        QVERIFY2(got.contains(said) && got.endsWith(kCannotSave), qPrintable(got));
        QCOMPARE(dump(next), before);
    }

    // A ledger account deleted in the next period after the masters' step
    // is carried again by the balances' step, which carries the masters
    // first: the opening row never names an account the chart lacks.
    void balancesStepCarriesTheirLedgers()
    {
        m_f.rows(QStringLiteral("INSERT INTO Moien VALUES (1005, 10, 'صندوق دوم', '1005', 1)"));
        m_f.rows(QStringLiteral("INSERT INTO Account VALUES (2, 14050201, 1)"));
        m_f.rows(QStringLiteral("INSERT INTO AccDetail (SanadNum, RowNum, MoienNo, TafziliNo, Cost, Descr) "
                                "VALUES (2, 1, 1005, 0, 700, 'x'), (2, 2, 5201, 0, -700, 'x')"));
        auto a = m_f.login(1);
        const QString next = nextPeriod(*a);
        call(*a, QStringLiteral("MovePrimaryData"));
        rowsOf(next, QStringLiteral("DELETE FROM Moien WHERE Moien = 1005"));
        call(*a, QStringLiteral("MoveAccToNext"), {0.0, next});
        QCOMPARE(rowsOf(next, u"SELECT MoienName FROM Moien WHERE Moien = 1005"_s),
                 (QList<QVariantList>{{u"صندوق دوم"_s}}));
        QCOMPARE(posted(next, 1005, true), 700);
        QCOMPARE(broken(next), QStringList());
    }

    // The final steps bring the passwords and levels the closing period has
    // now to the operators carried, except where the next period changed
    // them itself.
    void finalStepsBringThePasswordsInForce()
    {
        auto a = m_f.login(1);
        const QString next = nextPeriod(*a);
        auto n = loginIn(next);
        QVERIFY(n);
        // Operator 2's password is changed in the next period, operator 3's
        // (and 2's) in the closing one.
        call(*n, QStringLiteral("SetPassword"), {2, QStringLiteral("MINE")});
        call(*a, QStringLiteral("SetPassword"), {3, QStringLiteral("PASS2")});
        call(*a, QStringLiteral("SetPassword"), {2, QStringLiteral("OLD2")});
        m_f.rows(QStringLiteral("UPDATE Operators SET AccessLevel = 1 WHERE UserID = 4"));
        carry(*a, 0, next);
        QVERIFY(!loginIn(next, QStringLiteral("OP3"), QStringLiteral("PW3")));
        QVERIFY(loginIn(next, QStringLiteral("OP3"), QStringLiteral("PASS2")));
        QVERIFY(loginIn(next, QStringLiteral("OP2"), QStringLiteral("MINE")));
        QVERIFY(!loginIn(next, QStringLiteral("OP2"), QStringLiteral("OLD2")));
        QCOMPARE(rowsOf(next, QStringLiteral("SELECT AccessLevel FROM Operators WHERE UserID = 4")),
                 (QList<QVariantList>{{1}}));
    }

    // Two administrators' NewAcc, one after the other and at once, leave one
    // next period, named by the period as NewAcc made it (no SetNextAcc).
    void newAccFromTwoAdministrators()
    {
        const QDir folder(Home::dir(QStringLiteral("DB")));
        const QStringList files = folder.entryList({u"*.db"_s});
        auto a = m_f.login(1);
        auto k = m_f.login(2);
        QVariantList args{u"سال 1406"_s, QString(), 14060101, 14061229};
        QVERIFY(a->call(u"NewAcc"_s, args).toBool());
        const QString made = args.at(1).toString();
        QCOMPARE(m_f.value(u"SELECT NextAcc FROM info"_s).toString(), made);
        QVariantList again{u"سال 1406"_s, QString(), 14060101, 14061229};
        const QString said = serverMessage([&] { k->call(u"NewAcc"_s, again); });
        QVERIFY2(said.contains(u"سال 1406"_s) && said.endsWith(kCannotSave), qPrintable(said));
        QCOMPARE(folder.entryList({u"*.db"_s}).size(), files.size() + 1);
        QCOMPARE(m_f.value(u"SELECT NextAcc FROM info"_s).toString(), made);

        // At once, on a period without a next one.
        a.reset();
        k.reset();
        QVERIFY(m_f.waitForSessions());
        for (const char *suffix : {"", "-wal", "-shm"})
            QFile::remove(made + QLatin1String(suffix));
        m_f.rows(u"UPDATE info SET NextAcc = ''"_s);
        std::atomic<int> makes{0}, refused{0}, ready{0};
        std::atomic<bool> go{false};
        const auto admin = [&](int id) {
            auto c = m_f.login(id);
            ++ready;
            while (!go)
                std::this_thread::yield();
            QVariantList mine{u"سال 1406"_s, QString(), 14060101, 14061229};
            if (serverMessage([&] {
                    if (c->call(u"NewAcc"_s, mine).toBool())
                        ++makes;
                }).endsWith(kCannotSave))
                ++refused;
        };
        std::thread one(admin, 1), two(admin, 2);
        QTRY_COMPARE_WITH_TIMEOUT(ready.load(), 2, 20000);
        go = true;
        one.join();
        two.join();
        QCOMPARE(makes.load(), 1);
        QCOMPARE(refused.load(), 1);
        QCOMPARE(folder.entryList({u"*.db"_s}).size(), files.size() + 1);
        QVERIFY(QFileInfo::exists(m_f.value(u"SELECT NextAcc FROM info"_s).toString()));
    }

    // One next period: while the period names one the home holds, no other
    // is made.
    void oneNextPeriod()
    {
        auto a = m_f.login(1);
        nextPeriod(*a);
        const QStringList files = QDir(Home::dir(QStringLiteral("DB"))).entryList({u"*.db"_s});
        QVariantList args{QStringLiteral("سال 1406"), QString(), 14060101, 14061229};
        const QString said = serverMessage([&] { a->call(QStringLiteral("NewAcc"), args); });
        QVERIFY2(said.contains(QStringLiteral("سال 1406")) && said.endsWith(kCannotSave), qPrintable(said));
        QCOMPARE(QDir(Home::dir(QStringLiteral("DB"))).entryList({u"*.db"_s}), files);
    }

    // Each step of the carry-over, in any order the menu allows, carries the
    // masters first: a late party, item, storage and bank account of the
    // closing period, each under the number the next period gave one of its
    // own, never lend that one its balance, stock, cheque or cost, neither
    // by the first steps nor after the whole carry-over runs again.
    void stepsInAnyOrderKeepWhoTheyAre_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::newRow("balances, masters, costs")
            << QStringList{u"MoveAccToNext"_s, u"MovePrimaryData"_s, u"MoveStoToNext"_s};
        QTest::newRow("costs, balances, masters")
            << QStringList{u"MoveStoToNext"_s, u"MoveAccToNext"_s, u"MovePrimaryData"_s};
        QTest::newRow("balances alone") << QStringList{u"MoveAccToNext"_s};
        QTest::newRow("costs alone") << QStringList{u"MoveStoToNext"_s};
    }
    void stepsInAnyOrderKeepWhoTheyAre()
    {
        QFETCH(QStringList, steps);
        treasury();
        auto a = m_f.login(1);
        const QString closing = m_f.dbPath();
        const QString next = nextPeriod(*a);
        carry(*a, 0, next);
        auto n = loginIn(next);
        QVERIFY(n);
        const int party = newParty(*n, u"مشتري سال نو"_s, u"N1"_s);
        QCOMPARE(newParty(*a, u"مشتري دير"_s, u"O1"_s), party);
        const int item = newItem(*n, u"كالاي سال نو"_s);
        QCOMPARE(newItem(*a, u"كالاي دير"_s), item);
        const int store = newStorage(*n, next, u"انبار سال نو"_s);
        QCOMPARE(newStorage(*a, closing, u"انبار دير"_s), store);
        const int bank = newBank(*n, u"AC-NEW"_s);
        QCOMPARE(newBank(*a, u"AC-OLD"_s), bank);
        const QString ledgerOf = u"SELECT MoienNo FROM Customers WHERE CName = ?"_s;
        const int ledger = rowsOf(next, ledgerOf, {u"مشتري سال نو"_s}).value(0).value(0).toInt();
        QCOMPARE(rowsOf(closing, ledgerOf, {u"مشتري دير"_s}).value(0).value(0).toInt(), ledger);
        // The late ones' balance, stock, issued cheque and cost.
        saveCatch(*a, {{1, ledger, 0, u"205000"_s, u"فروش"_s}, {2, 5101, 0, u"-205000"_s, u"فروش"_s}});
        m_f.rows(u"INSERT OR REPLACE INTO StorageMojudi VALUES (?, 1, 30), (?, ?, 5)"_s, {item, item, store});
        m_f.rows(u"UPDATE Storage SET MidP = 1000 WHERE ItemID = ?"_s, {item});
        call(*a, u"AddCheckOut"_s, {bank, 80000, u"PO-700"_s, 14051001, 14060120, u"چك"_s, 5, 5});
        rowsOf(next, u"UPDATE Storage SET MidP = 0, MidBuy = 3000 WHERE ItemID = ?"_s, {item});
        const QString costOf = u"SELECT MidP, MidBuy FROM Storage WHERE ItemID = ?"_s;
        const QList<QVariantList> cost = rowsOf(next, costOf, {item});

        for (const QString &step : steps)
            call(*a, step, step == u"MoveAccToNext"_s ? QVariantList{0.0, next} : QVariantList{});
        for (int run = 0; run < 2; ++run) {
            QCOMPARE(broken(next), QStringList());
            // The next period's own as they were.
            QCOMPARE(posted(next, ledger, true), 0);
            QCOMPARE(
                rowsOf(next,
                       u"SELECT COUNT(*) FROM StoDet WHERE SanadNum = 1 AND (ItemID = ? OR StorageNo = ?)"_s,
                       {item, store}),
                (QList<QVariantList>{{0}}));
            QCOMPARE(rowsOf(next, u"SELECT COUNT(*) FROM CheckOut WHERE BankNo = ?"_s, {bank}),
                     (QList<QVariantList>{{0}}));
            QCOMPARE(rowsOf(next, costOf, {item}), cost);
            carry(*a, 0, next);
        }
        // The late ones under numbers of their own, with what is theirs.
        const int lateLedger = rowsOf(next, ledgerOf, {u"مشتري دير"_s}).value(0).value(0).toInt();
        QVERIFY(lateLedger > 0 && lateLedger != ledger);
        QCOMPARE(posted(next, lateLedger, true), 205000);
        QCOMPARE(
            rowsOf(next,
                   u"SELECT SUM(D.ItemNum), MIN(S.MidP) FROM StoDet D JOIN Storage S ON S.ItemID = D.ItemID "
                   "WHERE D.SanadNum = 1 AND S.ItemName = ?"_s,
                   {u"كالاي دير"_s}),
            (QList<QVariantList>{{35.0, 1000.0}}));
        QCOMPARE(rowsOf(next, u"SELECT B.AccNum FROM CheckOut C JOIN Bank B ON B.BankNo = C.BankNo "
                              "WHERE C.CheckNum = 'PO-700'"_s),
                 (QList<QVariantList>{{u"AC-OLD"_s}}));
    }

    // The next period keeps voucher 1 for the opening from the start: a
    // voucher posted there before any step of the carry-over takes another
    // number, and the balances' step, run first, is taken.
    void nextPeriodPostsBeforeTheCarryOver()
    {
        treasury();
        auto a = m_f.login(1);
        const QString next = nextPeriod(*a);
        auto n = loginIn(next);
        QVERIFY(n);
        saveCatch(*n, {{1, 1001, 0, u"1000"_s, u"فروش"_s}, {2, 5101, 0, u"-1000"_s, u"فروش"_s}});
        QCOMPARE(voucherDates(next, 1).size(), 1);
        call(*a, u"MoveAccToNext"_s, {0.0, next});
        QCOMPARE(posted(next, 1001, false), 1000);
        QCOMPARE(broken(next), QStringList());
    }

    // The carry-over goes into the period the closing one names as its next
    // only: another one named (a period two years on, or the one before) is
    // refused in Persian naming both, and nothing of it changes.
    void carryGoesIntoTheNextPeriodOnly()
    {
        treasury();
        auto a = m_f.login(1);
        const QString closing = m_f.dbPath();
        const QString next = nextPeriod(*a);
        carry(*a, 0, next);
        auto n = loginIn(next);
        QVERIFY(n);
        QVariantList args{u"سال 1407"_s, QString(), 14070101, 14071229};
        QVERIFY(n->call(u"NewAcc"_s, args).toBool());
        const QString third = args.at(1).toString();
        const QString told =
            u"دوره «%1» دوره مالي بعد اين دوره نيست؛ انتقال به دوره بعد تنها به دوره «%2» انجام "
            u"مي شود كه اين دوره آن را دوره بعد خود نام برده است. چيزي منتقل نشد."_s;
        for (const auto &[c, into, named] :
             {std::tuple{a.get(), third, u"سال 1406"_s}, std::tuple{n.get(), closing, u"سال 1407"_s}}) {
            const QStringList before = dump(into);
            QCOMPARE(serverMessage([&] {
                         call(*c, u"MoveAccToNext"_s, {0.0, into});
                     }),
                     told.arg(periodTitleOf(into), named));
            QCOMPARE(dump(into), before);
        }
    }

    // A cheque carried along a chain of periods (1405 -> 1406 -> 1407) moves
    // in one of them only: moved two periods away, it is refused here,
    // naming the period that moved it, and the money moves once.
    void chequeMovesInOnePeriodAlongTheChain_data()
    {
        QTest::addColumn<bool>("laterFirst");
        QTest::newRow("two periods on, then here") << true;
        QTest::newRow("here, then two periods on") << false;
    }
    void chequeMovesInOnePeriodAlongTheChain()
    {
        QFETCH(bool, laterFirst);
        treasury();
        auto a = m_f.login(1);
        const QString first = m_f.dbPath();
        receive(*a, u"RF-300"_s, 27000);
        const QString second = nextPeriod(*a);
        carry(*a, 0, second);
        auto n = loginIn(second);
        QVERIFY(n);
        QVariantList args{u"سال 1407"_s, QString(), 14070101, 14071229};
        QVERIFY(n->call(u"NewAcc"_s, args).toBool());
        const QString third = args.at(1).toString();
        carry(*n, 0, third);
        auto t = loginIn(third);
        QVERIFY(t);
        const auto clear = [](WireClient &c, const QString &file) {
            call(c, u"PassCheckIn"_s, {chequeId(file, u"CheckIn"_s, u"RF-300"_s), 4001, u"وصول"_s});
        };
        clear(laterFirst ? *t : *a, laterFirst ? third : first);
        const QString said = serverMessage([&] { clear(laterFirst ? *a : *t, laterFirst ? first : third); });
        QVERIFY2(said.contains(u"RF-300"_s) && said.contains(laterFirst ? u"سال 1407"_s : u"test"_s),
                 qPrintable(said));
        qint64 rows = 0;
        for (const QString &file : {first, second, third}) {
            rows +=
                rowsOf(file, u"SELECT COUNT(*) FROM AccDetail WHERE Descr LIKE ?"_s, {u"%بابت وصول چك%"_s})
                    .value(0)
                    .value(0)
                    .toLongLong();
            QCOMPARE(broken(file), QStringList());
        }
        QCOMPARE(rows, 2);
        // Both carry-overs still run.
        carry(*a, 0, second);
        carry(*n, 0, third);
        QCOMPARE(broken(third), QStringList());
    }

    // A restore of the closing period from its backup taken at the year end
    // takes away a late party, item and cheque carried since: the next
    // period keeps them as its own, and the new party, item and cheque that
    // take the freed numbers are carried as new, never onto them.
    void restoreFreesNumbersForNewMasters()
    {
        treasury();
        QTemporaryDir folder;
        auto a = m_f.login(1);
        const QString closing = m_f.dbPath();
        const QString next = nextPeriod(*a);
        const QString backup = call(*a, u"BackUpAcc"_s, {folder.path()}).toString();
        const QString ledgerOf = u"SELECT MoienNo FROM Customers WHERE CID = ?"_s;
        const int party = newParty(*a, u"مشتري دير"_s, u"O1"_s);
        const int item = newItem(*a, u"كالاي دير"_s);
        const int ledger = rowsOf(closing, ledgerOf, {party}).value(0).value(0).toInt();
        saveCatch(*a, {{1, ledger, 0, u"205000"_s, u"فروش"_s}, {2, 5101, 0, u"-205000"_s, u"فروش"_s}});
        m_f.rows(u"INSERT OR REPLACE INTO StorageMojudi VALUES (?, 1, 30)"_s, {item});
        receive(*a, u"RF-400"_s, 50000);
        const int freed = chequeId(closing, u"CheckIn"_s, u"RF-400"_s);
        carry(*a, 0, next);

        QVariantList args{backup, QString(), QString(), false, false};
        QVERIFY(!a->call(u"RestoreAcc"_s, args).toString().isEmpty());
        QCOMPARE(newParty(*a, u"مشتري ديگر"_s, u"O2"_s), party);
        QCOMPARE(newItem(*a, u"كالاي ديگر"_s), item);
        QCOMPARE(rowsOf(closing, ledgerOf, {party}).value(0).value(0).toInt(), ledger);
        saveCatch(*a, {{1, ledger, 0, u"180000"_s, u"فروش"_s}, {2, 5101, 0, u"-180000"_s, u"فروش"_s}});
        m_f.rows(u"INSERT OR REPLACE INTO StorageMojudi VALUES (?, 1, 7)"_s, {item});
        receive(*a, u"RF-500"_s, 60000);
        QCOMPARE(chequeId(closing, u"CheckIn"_s, u"RF-500"_s), freed);
        for (int run = 0; run < 2; ++run) {
            carry(*a, 0, next);
            QCOMPARE(broken(next), QStringList());
            // The ones carried before stay, named as they were, with nothing on them.
            QCOMPARE(rowsOf(next, u"SELECT MoienName FROM Moien WHERE Moien = ?"_s, {ledger}),
                     (QList<QVariantList>{{u"مشتري دير"_s}}));
            QCOMPARE(posted(next, ledger, true), 0);
            QCOMPARE(rowsOf(next, u"SELECT COUNT(*) FROM StoDet WHERE SanadNum = 1 AND ItemID = ?"_s, {item}),
                     (QList<QVariantList>{{0}}));
            // The new ones, as new.
            const QList<QVariantList> carried =
                rowsOf(next, u"SELECT CID, MoienNo FROM Customers WHERE CName = ?"_s, {u"مشتري ديگر"_s});
            QCOMPARE(carried.size(), 1);
            QVERIFY(carried.first().at(0).toInt() != party && carried.first().at(1).toInt() != ledger);
            QCOMPARE(posted(next, carried.first().at(1).toInt(), true), 180000);
            QCOMPARE(rowsOf(next,
                            u"SELECT SUM(D.ItemNum) FROM StoDet D JOIN Storage S ON S.ItemID = D.ItemID "
                            "WHERE D.SanadNum = 1 AND S.ItemName = ?"_s,
                            {u"كالاي ديگر"_s}),
                     (QList<QVariantList>{{7.0}}));
            QCOMPARE(rowsOf(next, u"SELECT CheckNum FROM CheckIn WHERE SanadNum = 1 AND CheckID > 1"_s),
                     (QList<QVariantList>{{u"RF-500"_s}}));
        }
        // The new cheque is the closing period's to clear.
        call(*a, u"PassCheckIn"_s, {freed, 4001, u"وصول"_s});
        QCOMPARE(rowsOf(closing, u"SELECT State FROM CheckIn WHERE CheckID = ?"_s, {freed}),
                 (QList<QVariantList>{{1}}));
    }

    // What stayed in the period before is told so in the next period: an
    // instalment of a plan and a fixed asset the year end does not carry.
    void whatStayedBeforeIsToldSo()
    {
        treasury();
        m_f.rows(
            u"INSERT INTO Aghsat (AghsatID, CID, SanadNum, Cost, AghsatNum) VALUES (1, 5, 0, 2800, 1)"_s);
        m_f.rows(
            u"INSERT INTO AghsatDetail (AghsatID, GhestNo, Cost, Date1) VALUES (1, 1, 2800, 14050410)"_s);
        m_f.rows(u"INSERT INTO ConstProperty (PropNO, PropName, MoienNO, Date1, PropCost) "
                 "VALUES (1, 'ماشين', 2001, 14050101, 900000)"_s);
        auto a = m_f.login(1);
        const QString closingTitle = periodTitleOf(m_f.dbPath());
        const QString next = nextPeriod(*a);
        carry(*a, 0, next);
        auto n = loginIn(next);
        QVERIFY(n);
        const QStringList before = dump(next);
        QCOMPARE(
            serverMessage([&] {
                call(*n, u"GetGhest"_s, {1, 1, 0, 2800.0, 1101, 1001, 0, u"وصول"_s, 0, u"0"_s, 1607});
            }),
            u"قسط 1 از اقساطي است كه در دوره «%1» مانده است و به اين دوره منتقل نمي شود؛ قسط را در همان دوره "
            u"وصول كنيد."_s.arg(closingTitle));
        QCOMPARE(
            serverMessage([&] {
                call(*n, u"AddDestroy"_s,
                     {2001, 100.0, 1, 1406, u"تغيير"_s, 1610, false, u"9911"_s, 14060501});
            }),
            u"دارائي ثابت 1 در دوره «%1» مانده است و به اين دوره منتقل نمي شود؛ استهلاك يا تغيير آن را در "
            u"همان دوره ثبت كنيد."_s.arg(closingTitle));
        QCOMPARE(dump(next), before);
    }

    // A backup of the closing period from before the year end, restored
    // after it, still names the next period the home holds: the carry-over
    // finds it and no second next period is made.
    void restoreKeepsTheNextPeriod()
    {
        QTemporaryDir folder;
        auto a = m_f.login(1);
        const QString backup = call(*a, QStringLiteral("BackUpAcc"), {folder.path()}).toString();
        const QString next = nextPeriod(*a);
        QVariantList args{backup, QString(), QString(), false, false};
        QVERIFY(!a->call(QStringLiteral("RestoreAcc"), args).toString().isEmpty());
        QCOMPARE(m_f.value(QStringLiteral("SELECT NextAcc FROM info")).toString(), next);
        call(*a, QStringLiteral("MovePrimaryData"));
        QVariantList again{QStringLiteral("سال 1406"), QString(), 14060101, 14061229};
        QVERIFY(serverMessage([&] { a->call(QStringLiteral("NewAcc"), again); }).endsWith(kCannotSave));
    }
};

QTEST_GUILESS_MAIN(TstYearEnd)
#include "tst_yearend.moc"

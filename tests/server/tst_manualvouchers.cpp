// Manual vouchers over the socket: the document a voucher belongs to, the
// correction load into the operator's scratch rows, the guards on deleting,
// correcting and reversing a voucher and on deleting a used ledger account,
// the menu rights of the voucher and chart windows, and the scratch
// description widened in an older period file.

#include "platform/core/voucherorigin.h"
#include "server/session/menurights.h"
#include "tests/support/serverfixture.h"
#include "tests/support/servermessage.h"

#include <QCborArray>
#include <QCborMap>

using namespace korvalis;
using namespace korvalis::test;

// Vouchers are written straight into the database as operator 1. Statements go through the same
// CBOR request a client sends, and snapshot compares every table a voucher change can touch,
// before and after.
class TstManualVouchers : public QObject
{
    Q_OBJECT

    VoucherFixture m_f;

    // A voucher of operator 1 with rows (MoienNo, Cost) numbered from 1.
    void voucher(int sanad, const QList<QPair<int, qint64>> &rows)
    {
        // The header carries UserID 1 and kWorkingDate. The rows are numbered from 1 in the order
        // given, with TafziliNo 0 and Descr 'r'. An empty list, as for voucher 8, leaves only the
        // header.
        m_f.rows(QStringLiteral("INSERT INTO Account (SanadNum, Date1, UserID) VALUES (?, ?, 1)"),
                 {sanad, kWorkingDate});
        int rowNum = 0;
        for (const auto &[moien, cost] : rows)
            m_f.rows(
                QStringLiteral("INSERT INTO AccDetail (SanadNum, RowNum, MoienNo, TafziliNo, Cost, Descr) "
                               "VALUES (?, ?, ?, 0, ?, 'r')"),
                {sanad, ++rowNum, moien, cost});
    }

    // Everything a voucher change could touch, to compare before and after.
    QList<QVariantList> snapshot()
    {
        // Each source is tagged with a letter, so the union sorts by source and then by number.
        // Scratch rows are keyed by UserID in place of SanadNum, and Moien rows show their group.
        return m_f.rows(
            QStringLiteral("SELECT 'd', SanadNum, RowNum, MoienNo, Cost FROM AccDetail UNION ALL "
                           "SELECT 't', SanadNum, RowNum, MoienNo, Cost FROM AccDetailTrash UNION ALL "
                           "SELECT 's', UserID, RowNum, MoienNo, Cost FROM AccTrash UNION ALL "
                           "SELECT 'm', Moien, Coll, 0, 0 FROM Moien ORDER BY 1, 2, 3"));
    }

    // A catalogue statement through the command-text provider: its rows
    // (a read), or the number of rows it changed (a write).
    static QCborMap request(const char *t, const QString &stmt, const QVariantMap &params)
    {
        // A request holds its kind in "t" (fetch or exec), the provider, the statement name and a
        // list of name/value pairs. QVariantMap iterates in key order, so the parameters go sorted
        // by name.
        QCborMap r;
        r.insert(QLatin1String("t"), QLatin1String(t));
        r.insert(QLatin1String("prov"), QLatin1String("DSP3"));
        r.insert(QLatin1String("stmt"), stmt);
        QCborArray list;
        for (auto it = params.cbegin(); it != params.cend(); ++it) {
            QCborMap p;
            p.insert(QLatin1String("n"), it.key());
            p.insert(QLatin1String("v"), QCborValue::fromVariant(it.value()));
            list.append(p);
        }
        r.insert(QLatin1String("params"), list);
        return r;
    }
    static QList<QVariantList> fetch(WireClient &c, const QString &stmt, const QVariantMap &params = {})
    {
        QList<QVariantList> rows;
        // The reply's "rows" is an array of arrays.
        for (const QCborValue &row :
             c.request(request("fetch", stmt, params)).value(QLatin1String("rows")).toArray()) {
            QVariantList values;
            // A CBOR null becomes an invalid QVariant. That is how an empty maximum compares equal
            // to QVariant() in scratchGrid.
            for (const QCborValue &v : row.toArray())
                values.append(v.isNull() ? QVariant() : v.toVariant());
            rows.append(values);
        }
        return rows;
    }
    static void exec(WireClient &c, const QString &stmt, const QVariantMap &params)
    {
        // The reply is dropped; callers see a refusal through serverDetail.
        c.request(request("exec", stmt, params));
    }

    // Puts an operator at a level; a level the test has not set up forbids
    // nothing (a level without its row is refused everything).
    void setLevel(int user, int level)
    {
        // INSERT OR IGNORE keeps a row the test already made for the level, as menuRights does
        // with its forbidden codes. Only a new level gets the empty Access1 and Access2.
        m_f.rows(QStringLiteral(
                     "INSERT OR IGNORE INTO AccessLevel (AccessLevel, Access1, Access2) VALUES (?, '', '')"),
                 {level});
        m_f.rows(QStringLiteral("UPDATE Operators SET AccessLevel = ? WHERE UserID = ?"), {level, user});
    }

private slots:
    void initTestCase()
    {
        QString error;
        // The server starts once for the class; a failed start reports the fixture's error text.
        QVERIFY2(m_f.start(3, &error), qPrintable(error));
    }
    void cleanupTestCase() { m_f.stop(); }
    // Every test starts from a fresh database.
    void init() { QVERIFY(m_f.freshDb()); }
    void cleanup() { QVERIFY(m_f.waitForSessions()); }

    // Each document table names voucher 5 in its own column; the salary
    // tables and the opening checklist (the number plus one) too.
    void origin_data()
    {
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<int>("code");
        QTest::newRow("manual") << QStringList() << 0;
        // Each document row names voucher 5, whose header origin inserts; the code is what
        // VoucherOrigin returns for it.
        QTest::newRow("purchase") << QStringList{"INSERT INTO BuyFactor (FactNum, SanadNum) VALUES (3, 5)"}
                                  << 1000;
        QTest::newRow("sale") << QStringList{"INSERT INTO SelFactor (FactNum, SanadNum) VALUES (3, 5)"}
                              << 1001;
        QTest::newRow("purchase return")
            << QStringList{"INSERT INTO BuyRej (FactNum, SanadNum) VALUES (3, 5)"} << 1002;
        QTest::newRow("sale return") << QStringList{"INSERT INTO SelRej (FactNum, SanadNum) VALUES (3, 5)"}
                                     << 1003;
        QTest::newRow("received cheque")
            << QStringList{"INSERT INTO CheckIn (CheckID, SanadNum) VALUES (50, 5)"} << 2000;
        QTest::newRow("issued cheque")
            << QStringList{"INSERT INTO CheckOut (CheckID, SanadNum) VALUES (50, 5)"} << 2001;
        QTest::newRow("transfer") << QStringList{"INSERT INTO Havaleh (HNO, SanadNum) VALUES (4, 5)"} << 2002;
        // The cleared and sold cheque kinds are found through PSanadNum and SelSanadNum; their own
        // SanadNum of 2 is not the voucher asked about.
        QTest::newRow("received cleared")
            << QStringList{"INSERT INTO CheckIn (CheckID, SanadNum, PSanadNum) VALUES (50, 2, 5)"} << 2003;
        QTest::newRow("issued cleared")
            << QStringList{"INSERT INTO CheckOut (CheckID, SanadNum, PSanadNum) VALUES (50, 2, 5)"} << 2004;
        QTest::newRow("received sold")
            << QStringList{"INSERT INTO CheckIn (CheckID, SanadNum, SelSanadNum) VALUES (50, 2, 5)"} << 2005;
        // L7 = 6 names voucher 5, one less than the value held.
        QTest::newRow("opening") << QStringList{"UPDATE Init SET L7 = 6"} << 3000;
        QTest::newRow("salary") << QStringList{"INSERT INTO PersPay (PID, SanadNum) VALUES (1, 5)"} << 4000;
        QTest::newRow("salary prepayment")
            << QStringList{"INSERT INTO PrePersPay (PID, SanadNum) VALUES (1, 5)"} << 4001;
        // The first probe that finds the voucher wins.
        QTest::newRow("purchase and issued cheque")
            << QStringList{"INSERT INTO CheckOut (CheckID, SanadNum) VALUES (50, 5)",
                           "INSERT INTO BuyFactor (FactNum, SanadNum) VALUES (3, 5)"}
            << 1000;
        // Both documents name voucher 4 (L7 = 5 gives 5 − 1), so voucher 5 counts as manual with
        // code 0.
        QTest::newRow("another voucher's documents")
            << QStringList{"INSERT INTO SelFactor (FactNum, SanadNum) VALUES (3, 4)",
                           "UPDATE Init SET L7 = 5"}
            << 0;
    }
    void origin()
    {
        QFETCH(QStringList, rows);
        QFETCH(int, code);
        // Only voucher 5 has a header; the rows of each case point at it or at voucher 4.
        m_f.rows(QStringLiteral("INSERT INTO Account (SanadNum, Date1, UserID) VALUES (5, 14050301, 1)"));
        for (const QString &r : rows)
            m_f.rows(r);
        auto c = m_f.login(1);
        QCOMPARE(call(*c, QStringLiteral("VoucherOrigin"), {5}).toInt(), code);
    }

    // The correction load replaces the operator's own scratch rows by the
    // voucher's, in the voucher's row numbers, keeping the earlier ones
    // aside; another operator's stay. The end of the correction gives the
    // earlier rows back, whatever the operator did to the voucher's.
    void correctionLoad()
    {
        // Eighty characters of description, kept in full through the load.
        const QString longText = QString(80, QChar(u'ش'));
        voucher(7, {{1001, 300}, {1101, -300}});
        m_f.rows(QStringLiteral("UPDATE AccDetail SET Descr = ? WHERE SanadNum = 7 AND RowNum = 2"),
                 {longText});
        // Operator 2's own rows 1 and 9, which the load sets aside.
        m_f.scratchRow(2, 1, 1605, 0, 10, QStringLiteral("old"));
        m_f.scratchRow(2, 9, 1605, 0, -10, QStringLiteral("old"));
        // Operator 3's row, which neither the load nor the restore may touch.
        m_f.scratchRow(3, 1, 1001, 0, 55, QStringLiteral("other"));
        auto c = m_f.login(2);
        // Operator 2's rows reappear under UserID -2. The voucher's rows come in under 2, with the
        // voucher's row numbers and sanadNum 7.
        call(*c, QStringLiteral("AccTrashLoadSanad"), {7});
        const QString scratch = QStringLiteral("SELECT UserID, RowNum, MoienNo, TafziliNo, Cost, Descr, "
                                               "sanadNum FROM AccTrash ORDER BY UserID, RowNum");
        const QList<QVariantList> kept{{-2, 1, 1605, 0, 10, QStringLiteral("old"), 0},
                                       {-2, 9, 1605, 0, -10, QStringLiteral("old"), 0}};
        const QList<QVariantList> other{{3, 1, 1001, 0, 55, QStringLiteral("other"), 0}};
        const QList<QVariantList> loaded{{2, 1, 1001, 0, 300, QStringLiteral("r"), 7},
                                         {2, 2, 1101, 0, -300, longText, 7}};
        QCOMPARE(m_f.rows(scratch), kept + loaded + other);
        // Removes one of the loaded rows, to show that what the operator did to them does not
        // matter to the restore.
        call(*c, QStringLiteral("AccTrashDelRecord"), {7, 1});
        // The rows under -2 return under 2 with sanadNum 0, and the loaded rows are gone.
        call(*c, QStringLiteral("AccTrashRestore"), {});
        const QList<QVariantList> back{{2, 1, 1605, 0, 10, QStringLiteral("old"), 0},
                                       {2, 9, 1605, 0, -10, QStringLiteral("old"), 0}};
        QCOMPARE(m_f.rows(scratch), back + other);
        // A number without a voucher is refused and the scratch rows stay.
        QVERIFY(serverDetail([&] {
                    call(*c, QStringLiteral("AccTrashLoadSanad"), {99});
                }).contains(QStringLiteral("Voucher 99 does not exist")));
        QCOMPARE(m_f.rows(scratch), back + other);
        // Without rows before a correction, none after it.
        call(*c, QStringLiteral("AccTrashDelRecord"), {0, 1});
        // With rows 1 and 9 removed too, operator 2 has no rows. The load and restore that follow
        // leave none, so the loaded rows do not stay behind.
        call(*c, QStringLiteral("AccTrashDelRecord"), {0, 9});
        call(*c, QStringLiteral("AccTrashLoadSanad"), {7});
        call(*c, QStringLiteral("AccTrashRestore"), {});
        QCOMPARE(m_f.rows(scratch), other);
    }

    // Deleting, correcting and reversing: a voucher with rows only for an
    // administrator, a document's voucher for nobody; nothing changes.
    void changesRefused_data()
    {
        QTest::addColumn<int>("level");
        QTest::addColumn<QString>("document");
        QTest::addColumn<QString>("op");
        QTest::addColumn<QString>("message");
        // The exact texts each refusal must give: the menu-rights text for a non-administrator,
        // and the document's origin text for an administrator.
        const QString rights = menuRightRefusal();
        const QString sale = voucherOriginRefusal(VoucherOriginCode::Sale);
        const QString purchase = voucherOriginRefusal(VoucherOriginCode::Purchase);
        const QString buy = QStringLiteral("INSERT INTO BuyFactor (FactNum, SanadNum) VALUES (3, 7)");
        const QString sell = QStringLiteral("INSERT INTO SelFactor (FactNum, SanadNum) VALUES (3, 7)");
        // Three operations times three cases give nine rows. Every operation gets the same single
        // argument, voucher 7.
        for (const char *op : {"DeleteSanad", "SaveUpdateSanad", "SanadReverse"}) {
            QTest::addRow("%s manual, level 2", op) << 2 << QString() << op << rights;
            QTest::addRow("%s sale, administrator", op) << 1 << sell << op << sale;
            QTest::addRow("%s purchase, administrator", op) << 1 << buy << op << purchase;
        }
    }
    void changesRefused()
    {
        QFETCH(int, level);
        QFETCH(QString, document);
        QFETCH(QString, op);
        QFETCH(QString, message);
        voucher(7, {{1001, 300}, {1101, -300}});
        // An empty document string leaves voucher 7 manual.
        if (!document.isEmpty())
            m_f.rows(document);
        setLevel(2, level);
        // Scratch rows for operator 2, of the kind a correction would write, so the snapshot would
        // show any move of them.
        m_f.scratchRow(2, 1, 1001, 0, 90, QStringLiteral("c"));
        m_f.scratchRow(2, 2, 1101, 0, -90, QStringLiteral("c"));
        const QList<QVariantList> before = snapshot();
        auto c = m_f.login(2);
        // serverMessage returns the refusal text, compared exactly, and the snapshot must not
        // change.
        QCOMPARE(serverMessage([&] { call(*c, op, {7}); }), message);
        QCOMPARE(snapshot(), before);
    }

    // What stays allowed: the administrator changes a manual voucher, and
    // any operator deletes an empty voucher without a document, which
    // changes nothing.
    void changesAllowed()
    {
        voucher(7, {{1001, 300}, {1101, -300}});
        voucher(8, {});
        setLevel(3, 2);
        auto low = m_f.login(3);
        // Operator 3 at level 2 deletes voucher 8, which has no rows and no document, without any
        // refusal text.
        QCOMPARE(serverDetail([&] { call(*low, QStringLiteral("DeleteSanad"), {8}); }), QString());

        auto admin = m_f.login(2);
        showVoucher(*admin, 7);
        // The reversal adds an opposite row for each row: two become four and the voucher sums to
        // 0.
        call(*admin, QStringLiteral("SanadReverse"), {7});
        QCOMPARE(m_f.voucherSum(7), 0);
        QCOMPARE(m_f.value(QStringLiteral("SELECT COUNT(*) FROM AccDetail WHERE SanadNum = 7")).toInt(), 4);
        // The viewer shows the reversed voucher again before deleting it.
        showVoucher(*admin, 7);
        // All four detail rows go, while the Account header of voucher 7 stays.
        call(*admin, QStringLiteral("DeleteSanad"), {7});
        QCOMPARE(m_f.value(QStringLiteral("SELECT COUNT(*) FROM AccDetail WHERE SanadNum = 7")).toInt(), 0);
        QCOMPARE(m_f.value(QStringLiteral("SELECT COUNT(*) FROM Account WHERE SanadNum = 7")).toInt(), 1);
    }

    // A ledger account is deleted only while no row of a voucher, of the
    // kept rows of changed vouchers or of the scratch rows names it; the
    // refusal names the row.
    void usedLedgerKept_data()
    {
        QTest::addColumn<QString>("use");
        QTest::addColumn<QString>("named");
        QTest::newRow("unused") << QString() << QString();
        // Two rows that net to zero still count as a use of the account.
        QTest::newRow("postings netting to zero")
            << "INSERT INTO AccDetail (SanadNum, RowNum, MoienNo, Cost) VALUES (1, 1, 1609, 50), "
               "(1, 2, 1609, -50)"
            << "سند شماره 1";
        // A kept row of a changed voucher is named as that voucher's history.
        QTest::newRow("kept row") << "INSERT INTO AccDetailTrash (SanadNum, RowNum, MoienNo, Cost) "
                                     "VALUES (1, 1, 1609, 50)"
                                  << "سابقه سند شماره 1";
        // A scratch row is named by its operator as it appears in the text, OP3 for user 3.
        QTest::newRow("scratch row")
            << "INSERT INTO AccTrash (UserID, RowNum, MoienNo, Cost) VALUES (3, 1, 1609, 5)"
            << "سند در دست ثبت كاربر OP3";
    }
    void usedLedgerKept()
    {
        QFETCH(QString, use);
        QFETCH(QString, named);
        // A ledger account of the shop's own (the fixed ones stay).
        m_f.rows(QStringLiteral("INSERT INTO Moien (Moien, Coll, MoienName, MoienCode, mvisible) "
                                "VALUES (1609, 16, 'حمل', '1609', 1)"));
        if (!use.isEmpty())
            m_f.rows(use);
        auto c = m_f.login(1);
        // An unused account gives no message and is deleted; a used one is kept, and the text
        // names where it is used.
        const QString message = serverMessage([&] { call(*c, QStringLiteral("MoienDel"), {1609}); });
        if (named.isEmpty())
            QCOMPARE(message, QString());
        else
            QCOMPARE(message,
                     QStringLiteral("اين حساب معين در %1 آمده است و حذف نمي شود، امکان ثبت وجود ندارد.")
                         .arg(named));
        QCOMPARE(m_f.value(QStringLiteral("SELECT COUNT(*) FROM Moien WHERE Moien = 1609")).toInt(),
                 named.isEmpty() ? 0 : 1);
    }

    // A level whose access codes forbid the voucher editor, the new ledger
    // and new detail account items is refused what only they lead to.
    void menuRights_data()
    {
        QTest::addColumn<QString>("forbidden"); // access codes of the items
        QTest::addColumn<QString>("op");
        QTest::addColumn<QVariantList>("args");
        // The forbidden string is stored as Access1 of level 2. Each row names the menu items
        // whose codes it holds.
        QTest::newRow("new voucher without N47") << "0079"
                                                 << "SaveTrashSanad" << QVariantList{};
        QTest::newRow("scratch row back without N47 and N81") << "00790098"
                                                              << "AccTrashDelRecord" << QVariantList{0, 1};
        QTest::newRow("correction load without N47 and N81") << "00790098"
                                                             << "AccTrashLoadSanad" << QVariantList{7};
        QTest::newRow("correction end without N47 and N81") << "00790098"
                                                            << "AccTrashRestore" << QVariantList{};
        QTest::newRow("new ledger without N49 and N239")
            << "00820085"
            << "NewMoien" << QVariantList{12, QStringLiteral("x")};
        // A "stmt:" prefix marks a catalogue statement sent through exec rather than a call.
        QTest::newRow("new detail account without N146") << "0084"
                                                         << "stmt:NewTafzili" << QVariantList{};
        QTest::newRow("scratch row without N47 and N81") << "00790098"
                                                         << "stmt:AccDetailCatchInsert" << QVariantList{};
    }
    void menuRights()
    {
        QFETCH(QString, forbidden);
        QFETCH(QString, op);
        QFETCH(QVariantList, args);
        voucher(7, {{1001, 300}, {1101, -300}});
        // The row is inserted before setLevel, whose INSERT OR IGNORE then keeps these codes.
        m_f.rows(QStringLiteral("INSERT INTO AccessLevel (AccessLevel, Access1, Access2) VALUES (2, ?, '')"),
                 {forbidden});
        setLevel(2, 2);
        m_f.scratchRow(2, 1, 1001, 0, 90, QStringLiteral("c"));
        m_f.scratchRow(2, 2, 1101, 0, -90, QStringLiteral("c"));
        const QList<QVariantList> before = snapshot();
        auto c = m_f.login(2);
        // Every operation, call or statement, must give exactly the menu-rights refusal text.
        QCOMPARE(serverDetail([&] {
                     if (op == QLatin1String("stmt:NewTafzili"))
                         exec(*c, QStringLiteral("NewTafzili"),
                              {{QStringLiteral("MoienNo"), 1605},
                               {QStringLiteral("TafziliName"), QStringLiteral("t")}});
                     else if (op == QLatin1String("stmt:AccDetailCatchInsert"))
                         exec(*c, QStringLiteral("AccDetailCatchInsert"),
                              {{QStringLiteral("RowNum"), 5},
                               {QStringLiteral("MoienNo"), 1001},
                               {QStringLiteral("TafziliNo"), 0},
                               {QStringLiteral("Cost"), 5},
                               {QStringLiteral("Descr"), QStringLiteral("d")},
                               {QStringLiteral("sanadNum"), 0}});
                     else
                         call(*c, op, args);
                 }),
                 menuRightRefusal());
        // Nothing in vouchers, kept rows, scratch rows or Moien changed.
        QCOMPARE(snapshot(), before);
    }

    // The voucher editor's grid: the operator's own rows in entry order,
    // each amount on its side, a detail account's title after a hyphen.
    void scratchGrid()
    {
        // Detail account 2 under 1101 titled T2. Row 4 names detail 7, which has no row, so only
        // the ledger name is shown.
        m_f.rows(
            QStringLiteral("INSERT INTO Tafzili (MoienNo, TafziliNo, TafziliName) VALUES (1101, 2, 'T2')"));
        // The rows are inserted out of order; the grid returns them by RowNum as 1, 3, 4.
        m_f.scratchRow(2, 3, 1101, 2, -1234567, QStringLiteral("b"), 9);
        m_f.scratchRow(2, 1, 1001, 0, 1234567, QStringLiteral("a"), 9);
        m_f.scratchRow(2, 4, 1101, 7, 5, QStringLiteral("gone"), 9);
        // Operator 3's row must not appear in operator 2's grid.
        m_f.scratchRow(3, 1, 1001, 0, 8, QStringLiteral("other"));
        auto c = m_f.login(2);
        const QString m1001 =
            m_f.value(QStringLiteral("SELECT MoienName FROM Moien WHERE Moien = 1001")).toString();
        const QString m1101 =
            m_f.value(QStringLiteral("SELECT MoienName FROM Moien WHERE Moien = 1101")).toString();
        // The client's value of UserID is never taken.
        QCOMPARE(fetch(*c, QStringLiteral("AccTrashRows"), {{QStringLiteral("UserID"), 3}}),
                 (QList<QVariantList>{
                     {9, 1, 1001, 0, QStringLiteral("1,234,567"), QString(""), QStringLiteral("a"), m1001},
                     {9, 3, 1101, 2, QString(""), QStringLiteral("1,234,567"), QStringLiteral("b"),
                      m1101 + QStringLiteral("-T2")},
                     {9, 4, 1101, 7, QStringLiteral("5"), QString(""), QStringLiteral("gone"), m1101}}));
        // Operator 2's highest row number is 4. Operator 4 has no rows and gets one row holding a
        // null.
        QCOMPARE(fetch(*c, QStringLiteral("AccTrashMaxRowNum")), (QList<QVariantList>{{4}}));
        auto d = m_f.login(4);
        QCOMPARE(fetch(*d, QStringLiteral("AccTrashMaxRowNum")), (QList<QVariantList>{{QVariant()}}));
    }

    // A new detail account takes the ledger account's highest number plus
    // one (1 for the first) and that number as its code.
    void newDetailAccount()
    {
        auto c = m_f.login(1);
        // A title with single quotes, which must come back intact.
        const QString title = QStringLiteral("حساب 'جاري'");
        exec(*c, QStringLiteral("NewTafzili"),
             {{QStringLiteral("MoienNo"), 1605}, {QStringLiteral("TafziliName"), title}});
        exec(*c, QStringLiteral("NewTafzili"),
             {{QStringLiteral("MoienNo"), 1605}, {QStringLiteral("TafziliName"), QStringLiteral("دوم")}});
        exec(*c, QStringLiteral("NewTafzili"),
             {{QStringLiteral("MoienNo"), 1604}, {QStringLiteral("TafziliName"), QStringLiteral("x")}});
        // Numbers count per ledger account: 1 and 2 under 1605, codes "1" and "2".
        QCOMPARE(fetch(*c, QStringLiteral("TafziliOfMoien"), {{QStringLiteral("MoienNo"), 1605}}),
                 (QList<QVariantList>{{1605, 1, title, QStringLiteral("1"), 1},
                                      {1605, 2, QStringLiteral("دوم"), QStringLiteral("2"), 1}}));
        // The first detail account under 1604 also gets number 1, not 3.
        QCOMPARE(fetch(*c, QStringLiteral("TafziliOfMoien"), {{QStringLiteral("MoienNo"), 1604}})
                     .value(0)
                     .value(1),
                 1);
    }

    // The chart window's guards: a row found means "in use".
    void chartGuards_data()
    {
        QTest::addColumn<QString>("stmt");
        QTest::addColumn<QVariantMap>("params");
        QTest::addColumn<QString>("use");
        const QVariantMap detail{{QStringLiteral("MoienNo"), 1605}, {QStringLiteral("TafziliNo"), 3}};
        const QVariantMap ledger{{QStringLiteral("Moien"), 1605}};
        // The empty-use row checks that group 16 already has a ledger account and that group 12
        // has none.
        QTest::newRow("group with a ledger account")
            << "CollHasMoien" << QVariantMap{{QStringLiteral("Coll"), 16}} << "";
        QTest::newRow("ledger of a party")
            << "MoienInUse" << ledger << "INSERT INTO Customers (CID, MoienNo) VALUES (9, 1605)";
        QTest::newRow("ledger of a loan")
            << "MoienInUse" << ledger << "INSERT INTO Loan (MoienNo) VALUES (1605)";
        QTest::newRow("ledger of an employee")
            << "MoienInUse" << ledger << "INSERT INTO Personel (PID, MoienNo) VALUES (9, 1605)";
        QTest::newRow("ledger of a fixed asset")
            << "MoienInUse" << ledger << "INSERT INTO ConstProperty (MoienNO) VALUES (1605)";
        QTest::newRow("ledger of a bank")
            << "MoienInUse" << ledger << "INSERT INTO Bank (BankNo, Moien) VALUES (9, 1605)";
        QTest::newRow("ledger with detail accounts")
            << "MoienInUse" << ledger << "INSERT INTO Tafzili (MoienNo, TafziliNo) VALUES (1605, 1)";
        QTest::newRow("detail in a voucher")
            << "TafziliInUse" << detail
            << "INSERT INTO AccDetail (SanadNum, RowNum, MoienNo, TafziliNo) VALUES (1, 1, 1605, 3)";
        QTest::newRow("detail in a kept row")
            << "TafziliInUse" << detail << "INSERT INTO AccDetailTrash (MoienNo, TafziliNo) VALUES (1605, 3)";
        QTest::newRow("detail of an issued cheque")
            << "TafziliInUse" << detail
            << "INSERT INTO CheckOut (CheckID, CMoien, CTafzili) VALUES (9, 1605, 3)";
        QTest::newRow("detail of an item")
            << "TafziliInUse" << detail
            << "INSERT INTO Storage (ItemID, MoienNo, TafziliNo) VALUES (9, 1605, 3)";
    }
    void chartGuards()
    {
        QFETCH(QString, stmt);
        QFETCH(QVariantMap, params);
        QFETCH(QString, use);
        auto c = m_f.login(1);
        if (use.isEmpty()) {
            // An empty use string marks the group case, which sends a parameter of its own and
            // ends here.
            QCOMPARE(fetch(*c, stmt, params).size(), 1);
            QCOMPARE(fetch(*c, stmt, {{QStringLiteral("Coll"), 12}}).size(), 0);
            return;
        }
        // No row before the use is inserted and one row after it, for each kind of use.
        QCOMPARE(fetch(*c, stmt, params).size(), 0);
        m_f.rows(use);
        QCOMPARE(fetch(*c, stmt, params).size(), 1);
    }

    // The chooser: the latest vouchers of exactly RowCount rows, with a
    // debit row in one group and a row in the other, newest first.
    void chooser()
    {
        // Voucher 3 debits 4001, voucher 4 has three rows, and voucher 5's other row is 1101; each
        // is excluded by a different filter.
        voucher(1, {{1001, 500}, {4001, -500}});
        voucher(2, {{1001, 700}, {4001, -700}});
        voucher(3, {{4001, 100}, {1001, -100}});
        voucher(4, {{1001, 200}, {4001, -150}, {1605, -50}});
        voucher(5, {{1001, 300}, {1101, -300}});
        // 4001 is put in group 40 after the vouchers that name it.
        m_f.rows(QStringLiteral("INSERT INTO Moien (Moien, Coll, MoienName) VALUES (4001, 40, 'bank')"));
        auto c = m_f.login(1);
        const auto choose = [&](int debit, int other, int rows, int top) {
            QList<int> numbers;
            for (const QVariantList &r : fetch(*c, QStringLiteral("SelectSanad"),
                                               {{QStringLiteral("DebitColl"), debit},
                                                {QStringLiteral("OtherColl"), other},
                                                {QStringLiteral("RowCount"), rows},
                                                {QStringLiteral("TopCount"), top}}))
                numbers.append(r.at(0).toInt());
            return numbers;
        };
        // Only vouchers 1 and 2 debit group 10 and have a row in group 40; newest first gives 2,
        // 1.
        QCOMPARE(choose(10, 40, 2, 50), (QList<int>{2, 1}));
        QCOMPARE(choose(10, 40, 2, 1), (QList<int>{2}));
        // Groups of 0 filter nothing here; RowCount 2 still excludes the three-row voucher 4.
        QCOMPARE(choose(0, 0, 2, 50), (QList<int>{5, 3, 2, 1}));
        QCOMPARE(choose(10, 0, 3, 50), (QList<int>{4}));
        const QList<QVariantList> row = fetch(*c, QStringLiteral("SelectSanad"),
                                              {{QStringLiteral("DebitColl"), 10},
                                               {QStringLiteral("OtherColl"), 40},
                                               {QStringLiteral("RowCount"), 2},
                                               {QStringLiteral("TopCount"), 1}});
        // The columns after the number begin with the voucher date as slashed text, "1405/03/15".
        QCOMPARE(row.value(0).mid(1), (QVariantList{QStringLiteral("1405/03/15"), 700, 2}));
    }

    // A file made when the scratch description held 50 characters: the
    // session's connection widens it to 255 and keeps the rows.
    void olderScratchWidened()
    {
        m_f.rows(QStringLiteral("DROP TABLE AccTrash"));
        // Rebuilds AccTrash with a 50-character Descr, keeping its key and its foreign key to
        // Moien.
        m_f.rows(QStringLiteral(
            "CREATE TABLE \"AccTrash\" (\"UserID\" INTEGER NOT NULL, \"RowNum\" INTEGER NOT NULL, "
            "\"MoienNo\" INTEGER, \"TafziliNo\" INTEGER DEFAULT 0, \"Cost\" INTEGER DEFAULT 0, "
            "\"Descr\" TEXT(50) COLLATE NOCASE, \"sanadNum\" INTEGER DEFAULT 0, "
            "CONSTRAINT \"PK_AccDetailTrash\" PRIMARY KEY (\"UserID\", \"RowNum\"), "
            "CONSTRAINT \"FK_AccDetailTrash_Moien\" FOREIGN KEY (\"MoienNo\") REFERENCES \"Moien\" "
            "(\"Moien\"))"));
        // A row written before the widening, which must survive it.
        m_f.scratchRow(3, 4, 1001, 0, 12, QStringLiteral("kept"));
        const QString type =
            QStringLiteral("SELECT type FROM pragma_table_info('AccTrash') WHERE name = 'Descr'");
        // The older type is still in place before any session connects.
        QCOMPARE(m_f.value(type).toString(), QStringLiteral("TEXT(50)"));
        voucher(7, {{1001, 300}, {1101, -300}});
        m_f.rows(QStringLiteral("UPDATE AccDetail SET Descr = ? WHERE SanadNum = 7"), {QString(80, u'x')});
        auto c = m_f.login(2);
        // Logging in widens Descr to 255 and keeps the earlier row.
        QCOMPARE(m_f.value(type).toString(), QStringLiteral("TEXT(255)"));
        QCOMPARE(m_f.rows(QStringLiteral("SELECT UserID, RowNum, MoienNo, Cost, Descr FROM AccTrash")),
                 (QList<QVariantList>{{3, 4, 1001, 12, QStringLiteral("kept")}}));
        // An 80-character description now loads for correction.
        call(*c, QStringLiteral("AccTrashLoadSanad"), {7});
        // The whole 80-character description of voucher 7 is loaded.
        QCOMPARE(
            m_f.value(QStringLiteral("SELECT MAX(LENGTH(Descr)) FROM AccTrash WHERE UserID = 2")).toInt(),
            80);
        // The scratch rows still need an existing ledger account.
        QVERIFY(serverDetail([&] { call(*c, QStringLiteral("MoienDel"), {1001}); }).size() > 0);
    }
};

QTEST_GUILESS_MAIN(TstManualVouchers)
#include "tst_manualvouchers.moc"

// Purchase and sales returns over the socket: prepared in the connection's
// buffers (quantities, cheques given back, refund cheques) and posted with
// their voucher rows, stock movements and cheques; posted again with the
// same quantities, and with new ones; refused preparations and postings.

#include "platform/core/namedsemaphore.h"
#include "server/session/tkorvalis.h"
#include "tests/support/serverfixture.h"
#include "tests/support/servermessage.h"

#include <QCborArray>
#include <QCborMap>

using namespace korvalis;
using namespace korvalis::test;

namespace {

// Party name passed to every invoice and return below; the sales return's header row is expected
// to hold this same text in its third column.
const QString kParty = QStringLiteral("متفرقه");

// Builds a QString from a UTF-8 literal, so the Persian names and descriptions sent to the server
// and compared with stored rows match by content.
QString S(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

} // namespace

// Every slot shares the one fixture m_f: initTestCase starts it once, init gives each test a fresh
// database with the same seed, and cleanup requires all sessions to end and the voucher lock to be
// free. Tests log in as user 2 and drive the server only through calls on that client, then read
// the tables directly through m_f to check what a posting wrote.
class TstReturns : public QObject
{
    Q_OBJECT

    VoucherFixture m_f;

    // Goods 1 and 2 in item group 3 (stock 10 each), goods 4 in item group 5.
    void seedItems()
    {
        // Items 1 and 2 share group 3 and item 4 has group 5; the goods rows of a return's voucher
        // are later expected per group (rows 10 and 11 of the purchase return).
        m_f.rows(QStringLiteral("INSERT INTO Storage (ItemID, ItemName, Model, Unit1, Kind, MidBuy, MoienNo, "
                                "TafziliNo, SVisible) "
                                "VALUES (1, 'پيچ', 'M6', 'عدد', 1, 1000.4, 1502, 3, 1), (2, 'مهره', 'M6', "
                                "'عدد', 1, 250, 1502, 3, 1), "
                                "(4, 'پرچ', '', 'عدد', 1, 40, 1502, 5, 1)"));
        // Item 4 gets no stock row here, so the purchase alone creates its stock of 3 and the
        // return lowers it to 2.5.
        m_f.rows(QStringLiteral(
            "INSERT INTO StorageMojudi (ItemID, StorageNo, Num) VALUES (1, 1, 10), (2, 1, 10)"));
        // Their groups, and bank account 1 the purchase's cheque is drawn on.
        m_f.inTheBooks({3, 5}, {}, {}, {{4001, 40}});
        // The bank's ledger account 4001 is the one just registered with inTheBooks.
        m_f.rows(QStringLiteral(
            "INSERT INTO Bank (BankNo, BankName, Moien, Bvisible) VALUES (1, 'ملت', 4001, 1)"));
    }

    // Columns in the order the expected lists in the tests give them, rows by RowNum, so a
    // comparison also checks the row order.
    QList<QVariantList> voucherRows(int sanad)
    {
        return m_f.rows(QStringLiteral("SELECT RowNum, MoienNo, TafziliNo, Cost, Descr FROM AccDetail "
                                       "WHERE SanadNum = ? ORDER BY RowNum"),
                        {sanad});
    }
    // Every posting must balance, so the total over all vouchers stays 0; COALESCE keeps the
    // answer 0 on an empty table instead of a null.
    qint64 booksSum()
    {
        return m_f.value(QStringLiteral("SELECT COALESCE(SUM(Cost), 0) FROM AccDetail")).toLongLong();
    }
    // Only items that have a stock row appear, which is why item 4 is missing before the purchase.
    QList<QVariantList> stock()
    {
        return m_f.rows(QStringLiteral("SELECT ItemID, Num FROM StorageMojudi ORDER BY ItemID"));
    }
    // The table name is spliced in with arg because a bound parameter cannot name a table; each
    // invoice here has one row per item, so the item picks out a single RowNum.
    int rowNum(const char *table, int item)
    {
        return m_f
            .value(QStringLiteral("SELECT RowNum FROM %1 WHERE ItemID = ?").arg(QLatin1String(table)), {item})
            .toInt();
    }
    // Every table a return writes.
    QList<QVariantList> snapshot()
    {
        // Rows of all the tables are joined into one list so that a single comparison shows
        // whether a call changed anything. The ORDER BY clauses make two reads of unchanged tables
        // compare equal.
        QList<QVariantList> all;
        for (const char *sql :
             {"SELECT * FROM BuyRej", "SELECT * FROM SelRej", "SELECT * FROM SelRejDet ORDER BY RowNum",
              "SELECT * FROM BuyDet ORDER BY RowNum", "SELECT * FROM SelDet ORDER BY RowNum",
              "SELECT * FROM Account ORDER BY SanadNum", "SELECT * FROM AccDetail ORDER BY SanadNum, RowNum",
              "SELECT * FROM StoDet ORDER BY SanadNum, RowNum", "SELECT * FROM StorageMojudi ORDER BY ItemID",
              "SELECT * FROM CheckIn ORDER BY CheckID", "SELECT * FROM CheckOut ORDER BY CheckID"})
            all += m_f.rows(QLatin1String(sql));
        // BuyRej and SelRej have no ordering, but these tests post at most one header into each.
        return all;
    }

    // Purchase 1 (voucher 1): 2 of item 1 at 300, 3 of item 4 at 100, paid 300
    // by the issued cheque K1, 600 on credit.
    void purchase(WireClient &c)
    {
        // Empties this session's purchase buffer so only the two rows below go into invoice 1.
        call(c, QStringLiteral("ClearBuytrashFactor"), {-1, false});
        // 2 of item 1 at 300 (600). Item 1's stock becomes 12 once the invoice is posted.
        call(c, QStringLiteral("NewBuyDetTrash"), {-1, 1, 1, 1, 2.0, QStringLiteral("300"), QString()});
        // 3 of item 4 at 100 (300), so the goods total 900.
        call(c, QStringLiteral("NewBuyDetTrash"), {-1, 4, 1, 2, 3.0, QStringLiteral("100"), QString()});
        // The issued cheque K1 of 300 is tied to the invoice before it is posted, so the posting
        // stores it with the invoice.
        call(c, QStringLiteral("AddDependentCheckOut"),
             {1, QStringLiteral("300"), QStringLiteral("K1"), 14050301, 14050601, S("خريد"), 1101, 0, -1});
        // Header sums agree: total 900 = cheque 300 + credit 600. The answer is the new invoice
        // number, 1 on a fresh database.
        QCOMPARE(call(c, QStringLiteral("NewBuyFactor"),
                      {1, kParty, 14050310, QStringLiteral("-1"), QStringLiteral("900"), QStringLiteral("0"),
                       QStringLiteral("0"), QStringLiteral("300"), QStringLiteral("600"), QStringLiteral("0"),
                       false, QStringLiteral("F-77"), 0, S("شرح")})
                     .toInt(),
                 1);
    }

    // Returns 1 of item 1 and 0.5 of item 4, gives K1 back, takes the
    // supplier's refund cheque of 20 (first time only) and posts.
    void buyReturn(WireClient &c, double item1, bool refundCheque)
    {
        // Opens purchase 1 for a return. Every later mark in this helper needs it, and posting
        // without it is refused.
        call(c, QStringLiteral("SetBuyRejTables"), {1, 1});
        // Marking a row again replaces its quantity, so a second call with a new item1 overwrites
        // the first mark instead of adding to it.
        call(c, QStringLiteral("RejectBuyDet"), {1, rowNum("BuyDet", 1), item1});
        call(c, QStringLiteral("RejectBuyDet"), {1, rowNum("BuyDet", 4), 0.5});
        // Gives K1 back; the posting then sets its state to 3.
        call(c, QStringLiteral("RejectCheckOut"),
             {m_f.value(QStringLiteral("SELECT CheckID FROM CheckOut WHERE CheckNum = 'K1'")).toInt()});
        // Adding R-1 again would duplicate it, so later postings pass false and count the stored
        // cheque instead.
        if (refundCheque)
            call(c, QStringLiteral("AddDependentCheckIn"),
                 {1, S("ملت"), QStringLiteral("R-1"), S("مركزي"), QStringLiteral("77"), QStringLiteral("20"),
                  14050320, 14050620, S("برگشت")});
        // The header agrees with its parts: goods 300 x item1 + 50, other
        // amounts 15, deduction 5; cash 10, the cheques (K1 given back, the
        // refund cheque once taken) and the rest on credit.
        const qint64 total = qint64(300 * item1) + 50 + 15 - 5;
        // The first time, R-1 is only waiting in the buffer, so the query yields 0 and the flag
        // adds 20. Later, the query yields the stored 20 and the flag adds nothing. Either way the
        // cheques come to 320, and the credit is 360 - 10 - 320 = 30.
        const qint64 cheques =
            300 +
            m_f.value(QStringLiteral("SELECT COALESCE(SUM(Cost), 0) FROM CheckIn WHERE CheckNum = 'R-1'"))
                .toLongLong() +
            (refundCheque ? 20 : 0);
        // Argument order: supplier, invoice, date, total, cash, cheques, credit, deduction 5,
        // other amounts 15, and the invoice's reference F-77, which reappears in every voucher
        // description.
        call(c, QStringLiteral("NewBuyRejFactor"),
             {1, 1, 14050320, QString::number(total), QStringLiteral("10"), QString::number(cheques),
              QString::number(total - 10 - cheques), QStringLiteral("5"), QStringLiteral("15"),
              QStringLiteral("F-77")});
    }

    // Sale 1: 2 of item 1 at 1500 and 1 of item 2 at 400, 700 by the received
    // cheque C7, 1000 in cash, the rest on credit. Answers its voucher.
    int sale(WireClient &c)
    {
        // Clears the sales buffer so the sale holds only these two rows.
        call(c, QStringLiteral("ClearSeltrashFactor"), {-1, false});
        // 2 of item 1 at 1500 (3000). Stock of item 1 goes from 10 to 8.
        call(c, QStringLiteral("NewSelDetTrash"),
             {-1, 1, 1, 1, 2.0, QStringLiteral("1500"), QStringLiteral("0"), QString()});
        // 1 of item 2 at 400, bringing the goods to 3400.
        call(c, QStringLiteral("NewSelDetTrash"),
             {-1, 2, 1, 2, 1.0, QStringLiteral("400"), QStringLiteral("0"), QString()});
        // Received cheque C7 of 700, later given back by the return.
        call(c, QStringLiteral("AddDependentCheckIn"),
             {1, S("ملت"), QStringLiteral("C7"), S("مركزي"), QStringLiteral("77"), QStringLiteral("700"),
              14050301, 14050601, S("فروش")});
        // Total 3400 = cash 1000 + cheque 700 + credit 1700. The answer is the invoice number, not
        // the voucher.
        const int f = call(c, QStringLiteral("NewSelFactor"),
                           {-1, 1, kParty, 14050310, QStringLiteral("3400"), QStringLiteral("0"),
                            QStringLiteral("1000"), QStringLiteral("700"), QStringLiteral("1700"),
                            QStringLiteral("0"), 0, QStringLiteral("0"), false, 0, S("شرح"), 0})
                          .toInt();
        // The voucher number is read from the sale's header because the return is opened by
        // voucher number, not by invoice number.
        return m_f.value(QStringLiteral("SELECT SanadNum FROM SelFactor WHERE FactNum = ?"), {f}).toInt();
    }

    // Returns 1 of item 1, gives C7 back, issues the refund cheque R2 of 200
    // (first time only) and posts.
    void selReturn(WireClient &c, int sanad, bool refundCheque)
    {
        // Opens sale 1 through its voucher number for a return.
        call(c, QStringLiteral("SetSelRejTables"), {1, sanad});
        // Only one of the two sold units of item 1 is returned; item 2 is left unmarked, so its
        // RejNum stays 0.
        call(c, QStringLiteral("RejectSelDet"), {1, rowNum("SelDet", 1), 1.0});
        // Gives C7 back; the posting sets its state to 3.
        call(c, QStringLiteral("RejectCheckIn"),
             {m_f.value(QStringLiteral("SELECT CheckID FROM CheckIn WHERE CheckNum = 'C7'")).toInt()});
        if (refundCheque)
            call(c, QStringLiteral("AddDependentCheckOut"),
                 {1, QStringLiteral("200"), QStringLiteral("R2"), 14050320, 14050620, S("برگشت"), 1101, 0,
                  -1});
        // The header agrees with its parts: goods 1,500, deduction 30, other
        // amounts 20; cash 100, the cheques (C7 given back, the refund cheque
        // once issued) and the rest on credit.
        const qint64 cheques =
            700 +
            m_f.value(QStringLiteral("SELECT COALESCE(SUM(Cost), 0) FROM CheckOut WHERE CheckNum = 'R2'"))
                .toLongLong() +
            (refundCheque ? 200 : 0);
        // Posts the return with reference S-5; the same cheques figure keeps a repeated posting
        // identical to the first.
        call(c, QStringLiteral("NewSelRejFactor"),
             {1, kParty, QStringLiteral("S-5"), 14050320, QStringLiteral("1490"), QStringLiteral("100"),
              QString::number(cheques), QString::number(1390 - cheques), QStringLiteral("30"),
              QStringLiteral("20"), QStringLiteral("0")});
    }

    // The rows of provider `prov` fetched with `params` (name, value pairs),
    // each as a map of its columns.
    static QList<QVariantMap> fetchRows(WireClient &c, const QString &prov,
                                        std::initializer_list<std::pair<const char *, QVariant>> params)
    {
        // Each parameter is sent as a map of name n and value v, in the order given.
        QCborArray p;
        for (const auto &[n, v] : params) {
            QCborMap m;
            m.insert(QLatin1String("n"), QString::fromLatin1(n));
            m.insert(QLatin1String("v"), QCborValue::fromVariant(v));
            p.append(m);
        }
        // A fetch request names the provider and carries the parameter list. The reply is a map
        // with cols (one map per column, name under n) and rows (arrays of values).
        QCborMap r;
        r.insert(QLatin1String("t"), QLatin1String("fetch"));
        r.insert(QLatin1String("prov"), prov);
        r.insert(QLatin1String("params"), p);
        const QCborMap packet = c.request(r);
        // Column names come from the reply, so callers look values up by name rather than by
        // position.
        QStringList names;
        for (const QCborValue &col : packet.value(QLatin1String("cols")).toArray())
            names.append(col.toMap().value(QLatin1String("n")).toString());
        QList<QVariantMap> out;
        for (const QCborValue &row : packet.value(QLatin1String("rows")).toArray()) {
            QVariantMap m;
            // Values are matched to names by position. A row with fewer values than columns gets
            // invalid variants for the rest, because QCborArray::at yields an undefined value past
            // its end.
            for (qsizetype i = 0; i < names.size(); ++i)
                m.insert(names.at(i), row.toArray().at(i).toVariant());
            out.append(m);
        }
        return out;
    }

private slots:
    // The server is started once for the whole class. If it fails, the error text is shown and
    // every test is skipped.
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_f.start(1, &error), qPrintable(error));
    }
    void cleanupTestCase() { m_f.stop(); }
    // A fresh database and the same seed for every test, so no test depends on another's postings.
    void init()
    {
        QVERIFY(m_f.freshDb());
        seedItems();
    }
    // Runs after each test, refused postings included, so every test must end with its sessions
    // closed and the voucher lock released.
    void cleanup()
    {
        QVERIFY(m_f.waitForSessions());
        QVERIFY(voucherLockFree());
    }

    void purchaseReturnRows()
    {
        auto c = m_f.login(2);
        purchase(*c);
        // Item 1 is 10 + 2, item 4 is 3 from nothing, and item 2 is unchanged.
        QCOMPARE(stock(), (QList<QVariantList>{{1, 12.0}, {2, 10.0}, {4, 3.0}}));

        call(*c, QStringLiteral("SetBuyRejTables"), {1, 1});
        call(*c, QStringLiteral("RejectBuyDet"), {1, rowNum("BuyDet", 1), 1.0});
        call(*c, QStringLiteral("RejectBuyDet"), {1, rowNum("BuyDet", 4), 0.5});
        // Goods marked at purchase prices: 1 x 300 + 0.5 x 100 = 350.
        QCOMPARE(call(*c, QStringLiteral("GetBuyRejectSum")).toDouble(), 350.0);
        // Giving K1 back lowers the sum by its 300.
        call(*c, QStringLiteral("RejectCheckOut"),
             {m_f.value(QStringLiteral("SELECT CheckID FROM CheckOut WHERE CheckNum = 'K1'")).toInt()});
        // A cheque given back larger than the goods: the sum goes negative.
        call(*c, QStringLiteral("RejectBuyDet"), {1, rowNum("BuyDet", 4), 0.0});
        // 300 - 300 = 0 once item 4 is unmarked, which shows that marking 0 removes its share.
        QCOMPARE(call(*c, QStringLiteral("GetBuyRejectSum")).toDouble(), 0.0);
        // 0.5 x 300 - 300 = -150. The sum is not clamped at zero.
        call(*c, QStringLiteral("RejectBuyDet"), {1, rowNum("BuyDet", 1), 0.5});
        QCOMPARE(call(*c, QStringLiteral("GetBuyRejectSum")).toDouble(), -150.0);

        // Remarks item 1 as 1 and item 4 as 0.5, takes R-1 and posts, so the voucher below
        // reflects 1 and 0.5.
        buyReturn(*c, 1.0, true);
        const int sanad = m_f.value(QStringLiteral("SELECT SanadNum FROM BuyRej WHERE FactNum = 1")).toInt();
        // Voucher 1 belongs to the purchase, so the return must have a new voucher.
        QVERIFY(sanad > 1);
        const QString d1 = S("چكهاي فاكتور مرجوعي خ شماره F-77");
        const QString d2 = S("برگشت چكهاي فاكتور مرجوعي خ شماره F-77");
        const QString d3 = S(" فاكتور مرجوعي خ شماره F-77");
        const QString d4 = S(" پرداخت نقدي در فاكتور مرجوعي خ شماره F-77");
        const QString d5 = S(" ف خريد ش F-77");
        // Pairs for the refund cheque (20) and for K1 given back (300), then the header: 360 on
        // 1101, deduction 5, other amounts -15. Then cash 10, and the goods split by item group:
        // -300 for group 3 (1 x 300) and -50 for group 5 (0.5 x 100). Their sum is 0.
        QCOMPARE(voucherRows(sanad), (QList<QVariantList>{{1, 1101, 0, -20, d1},
                                                          {2, 1401, 0, 20, d1},
                                                          {3, 1101, 0, -300, d2},
                                                          {4, 1801, 0, 300, d2},
                                                          {5, 1101, 0, 360, d3},
                                                          {6, 5302, 0, 5, d3},
                                                          {7, 1604, 0, -15, d3},
                                                          {8, 1001, 0, 10, d4},
                                                          {9, 1101, 0, -10, d4},
                                                          {10, 5201, 3, -300, d5},
                                                          {11, 5201, 5, -50, d5}}));
        QCOMPARE(booksSum(), 0);
        // Header: total 360, cash 10, cheques 320, credit 30, deduction 5, and the return's
        // voucher.
        QCOMPARE(m_f.rows(QStringLiteral("SELECT * FROM BuyRej")),
                 (QList<QVariantList>{{1, 14050320, 360, 10, 320, 30, 5, sanad}}));
        QCOMPARE(m_f.rows(QStringLiteral("SELECT ItemID, RejNum FROM BuyDet ORDER BY ItemID")),
                 (QList<QVariantList>{{1, 1.0}, {4, 0.5}}));
        // 12 - 1 = 11 for item 1 and 3 - 0.5 = 2.5 for item 4.
        QCOMPARE(stock(), (QList<QVariantList>{{1, 11.0}, {2, 10.0}, {4, 2.5}}));
        // The stock rows leave the store as negative quantities under the return's voucher.
        QCOMPARE(m_f.rows(QStringLiteral(
                              "SELECT ItemID, ItemNum, Descr FROM StoDet WHERE SanadNum = ? ORDER BY RowNum"),
                          {sanad}),
                 (QList<QVariantList>{{1, -1.0, S("مرجوعي ف خF-77")}, {4, -0.5, S("مرجوعي ف خF-77")}}));
        QCOMPARE(m_f.value(QStringLiteral("SELECT State FROM CheckOut WHERE CheckNum = 'K1'")).toInt(), 3);
        // R-1 is stored only by the posting, under the return's voucher, with state 0 and cost 20.
        QCOMPARE(m_f.rows(QStringLiteral("SELECT SanadNum, State, Cost FROM CheckIn WHERE CheckNum = 'R-1'")),
                 (QList<QVariantList>{{sanad, 0, 20}}));
        // The buffers are closed after the posting.
        QCOMPARE(call(*c, QStringLiteral("GetBuyRejectSum")).toDouble(), 0.0);
    }

    // The same return posted again leaves every table as after the first; new
    // quantities replace the old ones.
    void purchaseReturnTwice()
    {
        // A repeated posting must not add anything: the voucher, stock, cheques and marks stay as
        // the first posting left them.
        auto c = m_f.login(2);
        purchase(*c);
        buyReturn(*c, 1.0, true);
        const QList<QVariantList> first = snapshot();
        // The same quantities and the same 320 in cheques as the first posting, so nothing may
        // differ.
        buyReturn(*c, 1.0, false);
        QCOMPARE(snapshot(), first);

        // Item 1 at 2 replaces the mark of 1: stock goes from 12 to 10 rather than 11 - 2 = 9, and
        // the total becomes 660 with credit 330.
        buyReturn(*c, 2.0, false);
        QCOMPARE(stock(), (QList<QVariantList>{{1, 10.0}, {2, 10.0}, {4, 2.5}}));
        // The return keeps one voucher; its goods row for group 3 becomes -600 = 2 x 300.
        const int sanad = m_f.value(QStringLiteral("SELECT SanadNum FROM BuyRej")).toInt();
        QCOMPARE(m_f.value(QStringLiteral("SELECT Cost FROM AccDetail WHERE SanadNum = ? AND RowNum = 10"),
                           {sanad})
                     .toLongLong(),
                 -600);
        // Still two stock rows, so the earlier ones were replaced and not added to.
        QCOMPARE(m_f.value(QStringLiteral("SELECT COUNT(*) FROM StoDet WHERE SanadNum = ?"), {sanad}).toInt(),
                 2);
        QCOMPARE(booksSum(), 0);
    }

    // Refusals leave every table and the buffers' marks as they were: a
    // posting of an invoice not prepared; a quantity above the row's; a
    // cheque that has been cleared.
    void purchaseReturnRefused()
    {
        // Each refusal is checked by the detail text the server gives back. The snapshots show
        // that nothing was written.
        auto c = m_f.login(2);
        purchase(*c);
        const QList<QVariantList> before = snapshot();
        // A zero-valued posting of invoice 1 for supplier 1, sent before SetBuyRejTables.
        const QVariantList post{1,
                                1,
                                14050320,
                                QStringLiteral("0"),
                                QStringLiteral("0"),
                                QStringLiteral("0"),
                                QStringLiteral("0"),
                                QStringLiteral("0"),
                                QStringLiteral("0"),
                                QStringLiteral("F")};
        // The refusal names SetBuyRejTables as the step that was missing.
        QVERIFY(serverDetail([&] {
                    call(*c, QStringLiteral("NewBuyRejFactor"), post);
                }).contains(u"SetBuyRejTables"));
        // The lock is released even though the posting was refused.
        QVERIFY(voucherLockFree());
        call(*c, QStringLiteral("SetBuyRejTables"), {1, 1});
        QVERIFY(!serverDetail([&] {
                     // 2.5 is more than the 2 bought on that row.
                     call(*c, QStringLiteral("RejectBuyDet"), {1, rowNum("BuyDet", 1), 2.5});
                 }).isEmpty());
        QVERIFY(!serverDetail([&] {
                     // A negative quantity is refused as well.
                     call(*c, QStringLiteral("RejectBuyDet"), {1, rowNum("BuyDet", 1), -1.0});
                 }).isEmpty());
        QVERIFY(!serverDetail([&] {
                     // The same posting with its second argument changed to 9 is refused too.
                     QVariantList p = post;
                     p[1] = 9;
                     call(*c, QStringLiteral("NewBuyRejFactor"), p);
                 }).isEmpty());
        const int k1 =
            m_f.value(QStringLiteral("SELECT CheckID FROM CheckOut WHERE CheckNum = 'K1'")).toInt();
        // K1 is passed, which writes to the tables; this is why before and passed differ at the
        // end.
        call(*c, QStringLiteral("PassCheckOut"), {k1, S("پاس")});
        const QList<QVariantList> passed = snapshot();
        call(*c, QStringLiteral("SetBuyRejTables"), {1, 1});
        // A passed cheque cannot be given back, and the refusal leaves the tables exactly as they
        // were after passing.
        QVERIFY(!serverDetail([&] { call(*c, QStringLiteral("RejectCheckOut"), {k1}); }).isEmpty());
        QCOMPARE(snapshot(), passed);
        QVERIFY(before != passed);
    }

    // A posting that fails (an unknown supplier) writes nothing and keeps the
    // marks and the waiting refund cheque for the next try.
    void failedPostingKeepsMarks()
    {
        // A refused posting must keep the buffer's marks and the waiting refund cheque, so that
        // the same preparation can be posted after the supplier is corrected.
        auto c = m_f.login(2);
        purchase(*c);
        const QList<QVariantList> before = snapshot();
        call(*c, QStringLiteral("SetBuyRejTables"), {1, 1});
        call(*c, QStringLiteral("RejectBuyDet"), {1, rowNum("BuyDet", 1), 1.0});
        call(*c, QStringLiteral("RejectCheckOut"),
             {m_f.value(QStringLiteral("SELECT CheckID FROM CheckOut WHERE CheckNum = 'K1'")).toInt()});
        call(*c, QStringLiteral("AddDependentCheckIn"),
             {1, S("ملت"), QStringLiteral("R-1"), S("مركزي"), QStringLiteral("77"), QStringLiteral("20"),
              14050320, 14050620, S("برگشت")});
        // Goods of 300 against K1 given back (300) and the refund cheque
        // (20): the business owes 20 on credit.
        QVariantList post{99,
                          1,
                          14050320,
                          QStringLiteral("300"),
                          QStringLiteral("0"),
                          QStringLiteral("320"),
                          QStringLiteral("-20"),
                          QStringLiteral("0"),
                          QStringLiteral("0"),
                          QStringLiteral("F-77")};
        // The refusal rolls back completely: K1 stays unreturned, R-1 is not stored, and the stock
        // is untouched.
        QVERIFY(!serverDetail([&] { call(*c, QStringLiteral("NewBuyRejFactor"), post); }).isEmpty());
        QVERIFY(voucherLockFree());
        QCOMPARE(snapshot(), before);
        // The marks survived the refusal, or the sum would be 0 from empty buffers rather than
        // from the 300 - 300 balance.
        QCOMPARE(call(*c, QStringLiteral("GetBuyRejectSum")).toDouble(), 0.0); // 300 - 300
        // Only the supplier changes. Without the earlier marks, this posting would have nothing to
        // return.
        post[0] = 1;
        call(*c, QStringLiteral("NewBuyRejFactor"), post);
        QCOMPARE(m_f.value(QStringLiteral("SELECT State FROM CheckOut WHERE CheckNum = 'K1'")).toInt(), 3);
        QCOMPARE(m_f.value(QStringLiteral("SELECT SanadNum FROM CheckIn WHERE CheckNum = 'R-1'")).toInt(),
                 m_f.value(QStringLiteral("SELECT SanadNum FROM BuyRej")).toInt());
        // Only item 1 was marked here: 12 - 1 = 11.
        QCOMPARE(stock().first(), (QVariantList{1, 11.0}));
        QCOMPARE(booksSum(), 0);
    }

    void salesReturnRows()
    {
        auto c = m_f.login(2);
        const int saleSanad = sale(*c);
        // 10 - 2 of item 1 and 10 - 1 of item 2.
        QCOMPARE(stock(), (QList<QVariantList>{{1, 8.0}, {2, 9.0}}));
        call(*c, QStringLiteral("SetSelRejTables"), {1, saleSanad});
        call(*c, QStringLiteral("RejectSelDet"), {1, rowNum("SelDet", 1), 1.0});
        call(*c, QStringLiteral("RejectCheckIn"),
             {m_f.value(QStringLiteral("SELECT CheckID FROM CheckIn WHERE CheckNum = 'C7'")).toInt()});
        // The goods marked at sale price less C7 given back: 1500 - 700 = 800.
        QCOMPARE(call(*c, QStringLiteral("GetSelRejectSum")).toDouble(), 800.0);

        // Remarks item 1, gives C7 back again, issues R2 and posts.
        selReturn(*c, saleSanad, true);
        const int sanad = m_f.value(QStringLiteral("SELECT SanadNum FROM SelRej WHERE FactNum = 1")).toInt();
        // The sale took a voucher first, so the return's voucher is larger.
        QVERIFY(sanad > saleSanad);
        const QString d1 = S("چكهاي فاكتور مرجوعي ف شماره S-5");
        const QString d2 = S("برگشت چكهاي فاكتور مرجوعي ف شماره S-5");
        const QString d3 = S(" فاكتور مرجوعي ف شماره S-5");
        const QString d4 = S(" پرداخت نقدي در فاكتور مرجوعي ف شماره S-5");
        // Cheque pairs with signs opposite to the purchase return: R2 (200) and C7 given back
        // (700). Then the header: -1490, deduction -30, other amounts 20. Then cash -100 and +100,
        // and the goods 1500 on 5401 for group 3. The sum is 0.
        QCOMPARE(voucherRows(sanad), (QList<QVariantList>{{1, 1101, 0, 200, d1},
                                                          {2, 1801, 0, -200, d1},
                                                          {3, 1101, 0, 700, d2},
                                                          {4, 1401, 0, -700, d2},
                                                          {5, 1101, 0, -1490, d3},
                                                          {6, 5402, 0, -30, d3},
                                                          {7, 1605, 0, 20, d3},
                                                          {8, 1001, 0, -100, d4},
                                                          {9, 1101, 0, 100, d4},
                                                          {10, 5401, 3, 1500, S(" ف فروش ش S-5")}}));
        QCOMPARE(booksSum(), 0);
        // Total 1490, other amounts 20, cash 100, cheques 900, credit 490, deduction 30.
        QCOMPARE(m_f.rows(QStringLiteral("SELECT * FROM SelRej")),
                 (QList<QVariantList>{
                     {1, 1, kParty, 14050320, QStringLiteral("S-5"), 1490, 20, 100, 900, 490, 30, sanad}}));
        // The detail row keeps the sold quantity 2 next to the returned 1 and the sale price 1500.
        QCOMPARE(m_f.rows(QStringLiteral(
                     "SELECT FactNum, ItemID, StorageNo, ItemNum, UnitPrice, RejNum FROM SelRejDet")),
                 (QList<QVariantList>{{1, 1, 1, 2.0, 1500, 1.0}}));
        QCOMPARE(m_f.rows(QStringLiteral("SELECT ItemID, RejNum FROM SelDet ORDER BY ItemID")),
                 (QList<QVariantList>{{1, 1.0}, {2, 0.0}}));
        // 8 + 1: a sales return brings the goods back into stock.
        QCOMPARE(stock(), (QList<QVariantList>{{1, 9.0}, {2, 9.0}}));
        QCOMPARE(
            m_f.rows(QStringLiteral("SELECT ItemID, ItemNum, Descr FROM StoDet WHERE SanadNum = ?"), {sanad}),
            (QList<QVariantList>{{1, 1.0, S("مرجوعي ف فS-5")}}));
        QCOMPARE(m_f.value(QStringLiteral("SELECT State FROM CheckIn WHERE CheckNum = 'C7'")).toInt(), 3);
        QCOMPARE(m_f.rows(QStringLiteral("SELECT SanadNum, State, Cost FROM CheckOut WHERE CheckNum = 'R2'")),
                 (QList<QVariantList>{{sanad, 0, 200}}));

        // Posted again with the same quantities: nothing moves.
        const QList<QVariantList> first = snapshot();
        // The flag is false, so R2 is counted from the table and not issued again.
        selReturn(*c, saleSanad, false);
        QCOMPARE(snapshot(), first);

        // The return's rows opened for editing; the next free number.
        QCOMPARE(call(*c, QStringLiteral("ClearSelRejFactor"), {1, false}).toInt(), 1);
        QCOMPARE(m_f.rows(QStringLiteral("SELECT UserID, FactNum, ItemID, RejNum FROM BuyTrash")),
                 (QList<QVariantList>{{2, 1, 1, 1.0}}));
        // Passing -1 answers the next free number, 2, and empties BuyTrash.
        QCOMPARE(call(*c, QStringLiteral("ClearSelRejFactor"), {-1, false}).toInt(), 2);
        QCOMPARE(m_f.value(QStringLiteral("SELECT COUNT(*) FROM BuyTrash")).toInt(), 0);
    }

    // The goods rows of both returns name the item group's detail number
    // under a ledger account where the group has no detail account: the
    // day's journal still lists every row and balances, and the ledger
    // account's card and detail turnover show them.
    void reportsKeepReturnRows()
    {
        // The sale is posted inside the selReturn call, so both returns fall on 14050320 while the
        // invoices themselves are dated 14050310.
        auto c = m_f.login(2);
        purchase(*c);
        buyReturn(*c, 1.0, false);
        selReturn(*c, sale(*c), false);
        const int buyRej = m_f.value(QStringLiteral("SELECT SanadNum FROM BuyRej")).toInt();
        const int selRej = m_f.value(QStringLiteral("SELECT SanadNum FROM SelRej")).toInt();
        // Ledger account of the purchase return's goods row for group 3, read from the posted
        // voucher.
        const int buyMoien =
            m_f.value(QStringLiteral("SELECT MoienNo FROM AccDetail WHERE SanadNum = ? AND RowNum = 10"),
                      {buyRej})
                .toInt();
        // No detail account 3 exists under either ledger account, so the reports below must still
        // list rows whose detail number has no account of its own.
        QCOMPARE(m_f.value(QStringLiteral("SELECT COUNT(*) FROM Tafzili WHERE MoienNo IN (?, 5401) "
                                          "AND TafziliNo = 3"),
                           {buyMoien})
                     .toInt(),
                 0);

        // Day range 14050320 to 14050320 and voucher range 0 to 999999, so only the two returns'
        // vouchers fall in it.
        const QList<QVariantMap> journal =
            fetchRows(*c, QStringLiteral("AccRoundAllRptQueryDSP1"),
                      {{"d1", 14050320}, {"D2", 14050320}, {"s1", 0}, {"s2", 999999}});
        qint64 sum = 0;
        for (const QVariantMap &r : journal)
            sum += r.value(QStringLiteral("Cost")).toLongLong();
        // The day's rows still balance.
        QCOMPARE(sum, 0);
        // The report lists as many rows as the vouchers dated that day hold, so no row with an
        // unregistered detail number is dropped.
        QCOMPARE(journal.size(),
                 m_f.value(QStringLiteral("SELECT COUNT(*) FROM AccDetail D, Account A "
                                          "WHERE A.SanadNum = D.SanadNum AND A.Date1 = 14050320"))
                     .toInt());

        // A ledger account's card for the month, reduced to voucher, cost and detail number for
        // each row.
        const auto card = [&](int moien) {
            QList<QVariantList> out;
            for (const QVariantMap &r :
                 fetchRows(*c, QStringLiteral("AccRoundRptQueryDSP1"),
                           {{"Moien", moien}, {"D1", 14050301}, {"D2", 14050331}, {"Detail", 0}}))
                out.append({r.value(QStringLiteral("SanadNum")).toInt(),
                            r.value(QStringLiteral("Cost")).toLongLong(),
                            r.value(QStringLiteral("TafziliNo")).toInt()});
            return out;
        };
        // The 5401 card is expected to hold just the sales return's goods row, with detail number
        // 3.
        QCOMPARE(card(5401), (QList<QVariantList>{{selRej, 1500, 3}}));
        // Both group rows of the purchase return (groups 3 and 5) show on that account's card.
        QVERIFY(card(buyMoien).contains(QVariantList{buyRej, -300, 3}));
        QVERIFY(card(buyMoien).contains(QVariantList{buyRej, -50, 5}));

        // A named statement is sent directly, without fetchRows, so that the raw row arrays can be
        // read by position.
        QCborMap stmt;
        stmt.insert(QLatin1String("t"), QLatin1String("fetch"));
        stmt.insert(QLatin1String("prov"), QLatin1String("DSP1"));
        stmt.insert(QLatin1String("stmt"), QLatin1String("MoienTafziliTurnover"));
        QCborArray p;
        for (const auto &[n, v] :
             {std::pair<const char *, int>{"Moien", 5401}, {"D1", 14050301}, {"D2", 14050331}}) {
            QCborMap m;
            m.insert(QLatin1String("n"), QString::fromLatin1(n));
            m.insert(QLatin1String("v"), v);
            p.append(m);
        }
        stmt.insert(QLatin1String("params"), p);
        // A missing rows entry would give an empty array and fail the size check below.
        const QCborArray turnover = c->request(stmt).value(QLatin1String("rows")).toArray();
        QCOMPARE(turnover.size(), 1);
        // One row for detail 3 whose third column holds the 1500 of the sales return.
        QCOMPARE(turnover.at(0).toArray().at(2).toInteger(), 1500);

        // The voucher's own rows as the voucher window lists them.
        QCOMPARE(fetchRows(*c, QStringLiteral("AccountDetailQueryDSP1"), {{"SanadNum", selRej}}).size(),
                 voucherRows(selRej).size());
    }

    // An open pre-invoice (a price offer) sold nothing: a return of it is
    // refused with the reason, whatever the window offered, and nothing moves.
    void preInvoiceReturnRefused()
    {
        // An offer leaves no sale to return, so the posting must stop at that check and keep every
        // table as it was.
        auto c = m_f.login(2);
        // Opening a new sales invoice on a fresh database answers number 1.
        QCOMPARE(call(*c, QStringLiteral("ClearSelFactor"), {-1}).toInt(), 1);
        call(*c, QStringLiteral("NewSelDet"),
             {-1, 1, 1, 1, 2.0, QStringLiteral("1500"), QStringLiteral("0"), QString()});
        // Stored as a pre-invoice, number 1, which is the invoice the return then names.
        QCOMPARE(call(*c, QStringLiteral("NewPreSelFactor"),
                      {1, 1, kParty, 14050310, QStringLiteral("3000"), QStringLiteral("0")})
                     .toInt(),
                 1);
        const QList<QVariantList> before = snapshot();
        const int sanad =
            m_f.value(QStringLiteral("SELECT SanadNum FROM SelFactor WHERE FactNum = 1")).toInt();
        // The preparation itself is accepted; only the posting is refused.
        call(*c, QStringLiteral("SetSelRejTables"), {1, sanad});
        call(*c, QStringLiteral("RejectSelDet"), {1, rowNum("SelDet", 1), 1.0});
        // The refusal must reach the user as a message, which is checked for text naming invoice
        // 1.
        const QString told = serverMessage([&] {
            call(*c, QStringLiteral("NewSelRejFactor"),
                 {1, kParty, QStringLiteral("S-5"), 14050320, QStringLiteral("1500"), QStringLiteral("1500"),
                  QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0"),
                  QStringLiteral("0")});
        });
        QVERIFY2(told.contains(S("فاكتور 1 پيش فاكتوري است")), qPrintable(told));
        QVERIFY(voucherLockFree());
        // Nothing changed, and no return header was written.
        QCOMPARE(snapshot(), before);
        QCOMPARE(m_f.value(QStringLiteral("SELECT COUNT(*) FROM SelRej")).toInt(), 0);
    }

    // A sales return without a prepared invoice posts nothing.
    void salesReturnRefused()
    {
        // Without SetSelRejTables, the posting is refused even with all amounts zero.
        auto c = m_f.login(2);
        sale(*c);
        const QList<QVariantList> before = snapshot();
        QVERIFY(!serverDetail([&] {
                     call(*c, QStringLiteral("NewSelRejFactor"),
                          {1, kParty, QStringLiteral("S-5"), 14050320, QStringLiteral("0"),
                           QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0"),
                           QStringLiteral("0"), QStringLiteral("0")});
                 }).isEmpty());
        QVERIFY(voucherLockFree());
        QCOMPARE(snapshot(), before);
    }
};

// Runs the slots without a GUI application. The moc include is needed because the Q_OBJECT class
// is declared in this source file.
QTEST_GUILESS_MAIN(TstReturns)
#include "tst_returns.moc"

// Invoices being entered, over the socket: the operators' temporary sales and
// purchase invoices, their party names and copies, the connection's
// open-invoice buffer and pending cheques, two connections at once, and what
// a closed connection leaves. In process: the pending cheques written by a
// posting and the connection's own serial numbers.

#include "server/db/sql/sqlrun.h"
#include "server/posting/posting.h"
#include "server/posting/trade/invoicebuffer.h"
#include "server/posting/trade/tempinvoices.h"
#include "server/session/tkorvalis.h"
#include "tests/support/serverfixture.h"
#include "tests/support/servermessage.h"

#include <QCborArray>
#include <QCborMap>

using namespace korvalis;
using namespace korvalis::test;

namespace {

using Rows = QList<QVariantList>;

// The tables of one form of the invoice windows.
struct Form
{
    bool purchase;
    // Rows the operators are still entering, one set per operator (UserID), read back by trashRows
    // and seeded directly by trashRow.
    QString trash;   // temporary rows
    QString details; // saved rows
    QString headers; // saved invoices
    QString add;     // the operation adding a temporary row
    QString open;    // the operation opening a temporary invoice
};

// The sales form: its temporary table SelTrash also holds a MidPrice column, which
// temporaryRowsMerge, openingTemporaryInvoice and borrowInvoice check.
const Form kSales{false,
                  QStringLiteral("SelTrash"),
                  QStringLiteral("SelDet"),
                  QStringLiteral("SelFactor"),
                  QStringLiteral("NewSelDetTrash"),
                  QStringLiteral("ClearSeltrashFactor")};
// The purchase form: its tables carry no MidPrice, so savedInvoices leaves that column out and
// addRow sends no extra argument.
const Form kPurchase{true,
                     QStringLiteral("BuyTrash"),
                     QStringLiteral("BuyDet"),
                     QStringLiteral("BuyFactor"),
                     QStringLiteral("NewBuyDetTrash"),
                     QStringLiteral("ClearBuytrashFactor")};

// Adds a temporary row: item, storage, row number, quantity, unit price, description.
void addRow(WireClient &c, const Form &f, int factNum, int item, int storage, int row, double num,
            const QString &price, const QString &descr)
{
    // Arguments go in the order the add operation expects: invoice number, item, storage, row
    // number, quantity, then the price as text. The server parses the price text, so "1,500" is
    // taken as 1500 and "5.5" is refused.
    QVariantList args{factNum, item, storage, row, num, price};
    // Only the sales operation takes an extra argument after the price; temporaryRowsMerge finds
    // it back as MIN(MidPrice) = 90 in SelTrash.
    if (!f.purchase)
        args << QStringLiteral("90");
    args << descr;
    call(c, f.add, args);
}

// Builds a bare fetch request for one provider with an empty parameter list and returns the reply
// map, whose "cols" and "rows" column() reads.
QCborMap fetch(WireClient &c, const QString &provider)
{
    QCborMap r;
    r.insert(QLatin1String("t"), QLatin1String("fetch"));
    r.insert(QLatin1String("prov"), provider);
    r.insert(QLatin1String("params"), QCborArray());
    return c.request(r);
}

// One column of a packet, row by row.
QVariantList column(const QCborMap &packet, const QString &name)
{
    // Finds the column by comparing each column entry's "n" key without regard to case. The loop
    // does not stop at a match, so the last match wins.
    qsizetype index = -1;
    const QCborArray cols = packet.value(QLatin1String("cols")).toArray();
    for (qsizetype i = 0; i < cols.size(); ++i) {
        if (cols.at(i).toMap().value(QLatin1String("n")).toString().compare(name, Qt::CaseInsensitive) == 0)
            index = i;
    }
    // qFatal aborts the whole test run, not just the current test, when a provider lacks the
    // column.
    if (index < 0)
        qFatal("no column %s", qPrintable(name));
    QVariantList out;
    // Each row is a CBOR array, and the value at the found index is turned into a QVariant so it
    // compares with QVariantList literals.
    for (const QCborValue &row : packet.value(QLatin1String("rows")).toArray())
        out.append(row.toArray().at(index).toVariant());
    return out;
}

// A received cheque for the document being prepared.
QVariant dependentIn(WireClient &c, const QString &checkNum, const QString &cost)
{
    // Every argument is fixed except the check number and the cost text. pendingCheques expects
    // the reply to be a negative number for a cheque that is still pending.
    return call(c, QStringLiteral("AddDependentCheckIn"),
                {1, QStringLiteral("ملت"), checkNum, QStringLiteral("مركزي"), QStringLiteral("77"), cost,
                 14050301, 14050601, QStringLiteral("بابت فاكتور")});
}

QVariant dependentOut(WireClient &c, const QString &checkNum, const QString &cost)
{
    // Here the cost comes before the check number. The fixed 2101 is what pendingCheques later
    // reads back in the CMoien column of issued cheques.
    return call(c, QStringLiteral("AddDependentCheckOut"),
                {1, cost, checkNum, 14050301, 14050601, QStringLiteral("خريد"), 2101, 0, -1});
}

} // namespace

// All test functions share one fixture. It is started once in initTestCase, given a fresh database
// before each test, and waited on after each test until its sessions are gone.
class TstInvoiceBuffer : public QObject
{
    Q_OBJECT

    VoucherFixture m_f;

    // Returns one operator's temporary rows, ordered by invoice and then row number, in the same
    // column order as the expected Rows literals of temporaryRowsMerge and
    // temporaryRowsOfOneOperator.
    Rows trashRows(const Form &f, int user)
    {
        return m_f.rows(QStringLiteral("SELECT FactNum, RowNum, ItemID, StorageNo, ItemNum, UnitPrice, Descr "
                                       "FROM %1 WHERE UserID = ? ORDER BY FactNum, RowNum")
                            .arg(f.trash),
                        {user});
    }

    // Saved invoices 1..7, and the rows of invoice 5: (1, item 7, 4 at 500),
    // (2, item 8, 1 at 900, returned 0.5).
    void savedInvoices(const Form &f)
    {
        // Saved invoices 1 to 7 exist, so the next invoice number the server answers is 8.
        for (int n = 1; n <= 7; ++n)
            m_f.rows(QStringLiteral("INSERT INTO %1 (FactNum, CID) VALUES (?, 1)").arg(f.headers), {n});
        // Only the sales detail table has MidPrice. Both rows of invoice 5 get 350, which gives
        // SUM = 700 for the copied invoice and MAX = 350 when borrowing from a sale.
        const QString mid = f.purchase ? QString() : QStringLiteral(", MidPrice");
        const QString midValue = f.purchase ? QString() : QStringLiteral(", 350");
        m_f.rows(
            QStringLiteral("INSERT INTO %1 (FactNum, RowNum, ItemID, StorageNo, ItemNum, UnitPrice, RejNum, "
                           "Descr%2) VALUES (5, 1, 7, 1, 4, 500, 0, 'a'%3), (5, 2, 8, 2, 1, 900, 0.5, ''%3)")
                .arg(f.details, mid, midValue));
    }

    // Writes a temporary row straight into the table, bypassing the server, so a test can give any
    // operator rows. Item 9, quantity 1, price 100 and description 'x' are fixed; only the owner,
    // invoice and row number vary.
    void trashRow(const Form &f, int user, int factNum, int row)
    {
        m_f.rows(
            QStringLiteral("INSERT INTO %1 (UserID, FactNum, RowNum, ItemID, StorageNo, ItemNum, UnitPrice, "
                           "Descr) VALUES (?, ?, ?, 9, 1, 1, 100, 'x')")
                .arg(f.trash),
            {user, factNum, row});
    }

    // Reads the first value of a query as an int. It is also used for SUM, MIN and MAX, where
    // toInt truncates any fraction.
    int count(const QString &sql) { return m_f.value(sql).toInt(); }

    // The side panel's buttons of the operator of `c`: number and party name.
    static Rows buttons(WireClient &c, bool purchase)
    {
        // The statement name depends on the form, and the BuyOrSel parameter is sent with the same
        // flag. The server answers the side-panel rows for the connection's own operator.
        const QString name =
            purchase ? QStringLiteral("ProcessPreFactorBuy") : QStringLiteral("ProcessPreFactor");
        const QCborMap reply = c.request(QCborMap{
            {QStringLiteral("t"), QStringLiteral("fetch")},
            {QStringLiteral("prov"), QStringLiteral("DSP1")},
            {QStringLiteral("stmt"), name},
            {QStringLiteral("params"), QCborArray{QCborMap{{QStringLiteral("n"), QStringLiteral("BuyOrSel")},
                                                           {QStringLiteral("v"), purchase}}}}});
        Rows out;
        for (const QCborValue &row : reply.value(QStringLiteral("rows")).toArray())
            out.append({int(row.toArray().at(0).toInteger()), row.toArray().at(1).toString()});
        return out;
    }

private slots:
    void initTestCase()
    {
        QString error;
        // If the fixture fails to start, its error text becomes the failure message.
        QVERIFY2(m_f.start(3, &error), qPrintable(error));
    }
    void cleanupTestCase() { m_f.stop(); }
    // A fresh database per test keeps rows from one test out of the next.
    void init() { QVERIFY(m_f.freshDb()); }
    // Waiting for the server to close every session matters here: twoConnections and
    // partyNamesOfTwoOperators check what a closed connection leaves behind, and the next freshDb
    // must not race a closing session.
    void cleanup() { QVERIFY(m_f.waitForSessions()); }

    void temporaryRowsMerge_data()
    {
        QTest::addColumn<bool>("purchase");
        QTest::addColumn<int>("storage");
        QTest::addColumn<QString>("price");
        QTest::addColumn<QString>("descr");
        QTest::addColumn<Rows>("expected");
        // When item, storage, price and description all match, the second add merges into the
        // first row: 2.0 + 3.0 = 5.0, and it stays row 1.
        const Rows merged{{-1, 1, 7, 1, 5.0, 500, QStringLiteral("نو")}};
        // When any one of storage, price or description differs, the first row keeps its 2.0 and
        // the second add stays a row of its own, row 2, with its own values.
        const auto two = [](int storage, int price, const QString &descr) {
            return Rows{{-1, 1, 7, 1, 2.0, 500, QStringLiteral("نو")},
                        {-1, 2, 7, storage, 3.0, price, descr}};
        };
        for (const bool purchase : {false, true}) {
            const char *form = purchase ? "purchase" : "sales";
            QTest::addRow("%s: same row", form) << purchase << 1 << "500" << QStringLiteral("نو") << merged;
            QTest::addRow("%s: other description", form)
                << purchase << 1 << "500" << QStringLiteral("كهنه") << two(1, 500, QStringLiteral("كهنه"));
            QTest::addRow("%s: other storage", form)
                << purchase << 2 << "500" << QStringLiteral("نو") << two(2, 500, QStringLiteral("نو"));
            // The price "1,500" is parsed as 1500, which differs from 500, so the rows are not
            // merged.
            QTest::addRow("%s: other price", form)
                << purchase << 1 << "1,500" << QStringLiteral("نو") << two(1, 1500, QStringLiteral("نو"));
        }
    }
    // A row like one already in the invoice adds its quantity to that row.
    void temporaryRowsMerge()
    {
        QFETCH(bool, purchase);
        QFETCH(int, storage);
        QFETCH(QString, price);
        QFETCH(QString, descr);
        QFETCH(Rows, expected);
        // Both forms use the same test body; only the tables and operation names change.
        const Form &f = purchase ? kPurchase : kSales;
        auto c = m_f.login(2);
        // The first row always uses storage 1, price 500 and the same description. The second row
        // changes just one of these per data row.
        addRow(*c, f, -1, 7, 1, 1, 2.0, QStringLiteral("500"), QStringLiteral("نو"));
        addRow(*c, f, -1, 7, storage, 2, 3.0, price, descr);
        QCOMPARE(trashRows(f, 2), expected);
        // MidPrice is checked only on sales. It carries the "90" that addRow sends, which is also
        // kept on a merged row.
        if (!purchase)
            QCOMPARE(count(QStringLiteral("SELECT MIN(MidPrice) FROM SelTrash")), 90);
    }

    // Another operator's rows and another invoice's rows are never merged
    // into, nor deleted; a bad amount adds nothing.
    void temporaryRowsOfOneOperator()
    {
        // Operators 2 and 3 each have their own connection.
        auto c2 = m_f.login(2);
        auto c3 = m_f.login(3);
        addRow(*c2, kSales, -1, 7, 1, 1, 2.0, QStringLiteral("500"), QString());
        // Operator 3's row matches operator 2's in invoice, item, storage, price and description,
        // yet it stays separate and keeps 4.0.
        addRow(*c3, kSales, -1, 7, 1, 1, 4.0, QStringLiteral("500"), QString());
        // The same item on invoice -2 is not merged into invoice -1's row.
        addRow(*c2, kSales, -2, 7, 1, 1, 1.0, QStringLiteral("500"), QString());
        QCOMPARE(trashRows(kSales, 2),
                 (Rows{{-2, 1, 7, 1, 1.0, 500, QString()}, {-1, 1, 7, 1, 2.0, 500, QString()}}));
        QCOMPARE(trashRows(kSales, 3), (Rows{{-1, 1, 7, 1, 4.0, 500, QString()}}));

        // Deleting row 1 of invoice -1 removes only this connection's operator's row. Operator 3's
        // row with the same invoice and row number remains.
        call(*c2, QStringLiteral("DelSelTrashRow"), {-1, 1});
        QCOMPARE(trashRows(kSales, 2), (Rows{{-2, 1, 7, 1, 1.0, 500, QString()}}));
        QCOMPARE(trashRows(kSales, 3).size(), 1);

        // serverDetail runs the call and returns the server's error detail. A price with a decimal
        // point is refused as an amount.
        QCOMPARE(
            serverDetail([&] { addRow(*c2, kSales, -2, 7, 1, 2, 1.0, QStringLiteral("5.5"), QString()); }),
            QStringLiteral("5.5 is not a valid amount"));
        // The refused add leaves operator 2 with its single row of invoice -2.
        QCOMPARE(trashRows(kSales, 2).size(), 1);
    }

    void openingTemporaryInvoice_data()
    {
        QTest::addColumn<bool>("purchase");
        QTest::newRow("sales") << false;
        QTest::newRow("purchase") << true;
    }
    // Opening answers the next invoice number or copies a saved invoice; it
    // drops the operator's copies, and the invoice's rows when asked, never
    // another operator's.
    void openingTemporaryInvoice()
    {
        QFETCH(bool, purchase);
        const Form &f = purchase ? kPurchase : kSales;
        auto c = m_f.login(2);
        // On an empty database the next invoice number is 1. The second argument says whether the
        // opened invoice's own rows are dropped.
        QCOMPARE(call(*c, f.open, {-1, false}).toInt(), 1); // no invoice yet

        savedInvoices(f);
        // Operator 2 gets rows on -1 and -2 and a copy of saved invoice 3. Operator 3 gets a row
        // on -2 and a copy of saved invoice 4.
        trashRow(f, 2, -1, 1);
        trashRow(f, 2, -2, 1);
        trashRow(f, 2, 3, 1); // a copy of saved invoice 3
        trashRow(f, 3, -2, 1);
        trashRow(f, 3, 4, 1);
        // With saved invoices 1 to 7 the answer is 8. Operator 2's copy of invoice 3 is dropped,
        // while its negative-numbered rows stay because the flag is false.
        QCOMPARE(call(*c, f.open, {-1, false}).toInt(), 8);
        QCOMPARE(
            m_f.rows(QStringLiteral("SELECT FactNum FROM %1 WHERE UserID = 2 ORDER BY FactNum").arg(f.trash)),
            (Rows{{-2}, {-1}}));
        // Opening -2 with true also drops operator 2's rows of -2, and the answer is still 8.
        QCOMPARE(call(*c, f.open, {-2, true}).toInt(), 8);
        QCOMPARE(m_f.rows(QStringLiteral("SELECT FactNum FROM %1 WHERE UserID = 2").arg(f.trash)),
                 (Rows{{-1}}));
        // The quick sale's number is a temporary number like any other.
        QCOMPARE(call(*c, f.open, {-100, false}).toInt(), 8);

        // A saved invoice: its rows, returned quantities included, under its own number.
        QCOMPARE(call(*c, f.open, {5, false}).toInt(), 5);
        QCOMPARE(
            m_f.rows(QStringLiteral("SELECT FactNum, RowNum, ItemID, StorageNo, ItemNum, UnitPrice, RejNum, "
                                    "Descr FROM %1 WHERE UserID = 2 AND FactNum > 0 ORDER BY RowNum")
                         .arg(f.trash)),
            (Rows{{5, 1, 7, 1, 4.0, 500, 0.0, QStringLiteral("a")}, {5, 2, 8, 2, 1.0, 900, 0.5, QString()}}));
        // Both copied rows carry MidPrice 350, so the sum is 700.
        if (!purchase)
            QCOMPARE(count(QStringLiteral("SELECT SUM(MidPrice) FROM SelTrash WHERE FactNum = 5")), 700);
        // Opened again, the copy is made afresh, not doubled; any other opening drops it.
        QCOMPARE(call(*c, f.open, {5, true}).toInt(), 5);
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE FactNum = 5").arg(f.trash)), 2);
        // Opening a temporary number drops the copy of saved invoice 5.
        call(*c, f.open, {-1, false});
        QCOMPARE(
            count(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE UserID = 2 AND FactNum > 0").arg(f.trash)),
            0);

        // Operator 3's rows, its copy included, are untouched.
        QCOMPARE(
            m_f.rows(QStringLiteral("SELECT FactNum FROM %1 WHERE UserID = 3 ORDER BY FactNum").arg(f.trash)),
            (Rows{{-2}, {4}}));
    }

    // A purchase row is deleted from the temporary purchase the connection
    // opened last; before any opening the call fails and deletes nothing.
    void purchaseRowOfOpenInvoice()
    {
        // Three rows share row number 3: operator 2 has them on -1 and -2, and operator 3 has one
        // on -2.
        trashRow(kPurchase, 2, -1, 3);
        trashRow(kPurchase, 2, -2, 3);
        trashRow(kPurchase, 3, -2, 3);
        auto c = m_f.login(2);
        // With no purchase opened on this connection yet, the delete is refused and all three rows
        // remain.
        QCOMPARE(serverDetail([&] { call(*c, QStringLiteral("DelBuyTrashRow"), {3}); }),
                 QStringLiteral("No temporary purchase invoice is open on this connection"));
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM BuyTrash")), 3);

        // Opening -2 makes it the connection's open purchase.
        call(*c, QStringLiteral("ClearBuytrashFactor"), {-2, false});
        // The delete then removes only operator 2's row 3 of -2, leaving operator 2's -1 and
        // operator 3's -2.
        call(*c, QStringLiteral("DelBuyTrashRow"), {3});
        QCOMPARE(m_f.rows(QStringLiteral("SELECT UserID, FactNum FROM BuyTrash ORDER BY UserID")),
                 (Rows{{2, -1}, {3, -2}}));
    }

    // One party name per temporary invoice and form.
    void partyName()
    {
        auto c = m_f.login(2);
        const QString save = QStringLiteral("SaveFactCname");
        // Arguments are the party name, the invoice number, the purchase flag and a flag that is
        // true when storing. The last call below passes false with an empty name, which removes
        // the name.
        call(*c, save, {QStringLiteral("رضايي"), -1, false, true});
        // The quotes in the name are stored as given.
        call(*c, save, {QStringLiteral("تهران 'كالا'"), -1, true, true});
        // A second sales name for -1 replaces the first instead of adding a row, so there is one
        // row per operator, invoice and form.
        call(*c, save, {QStringLiteral("احمدي"), -1, false, true});
        const QString names =
            QStringLiteral("SELECT UserID, FactNum, CName, BuyOrSel FROM FactCName ORDER BY BuyOrSel");
        QCOMPARE(m_f.rows(names),
                 (Rows{{2, -1, QStringLiteral("احمدي"), 0}, {2, -1, QStringLiteral("تهران 'كالا'"), 1}}));
        // Removing the sales name of -1 leaves the purchase name of the same number.
        call(*c, save, {QString(), -1, false, false});
        QCOMPARE(m_f.rows(names), (Rows{{2, -1, QStringLiteral("تهران 'كالا'"), 1}}));
    }

    // Two operators' temporary sales and purchases, both on -1 (their
    // windows opened before either held a row): each side panel names the
    // operator's own party, also once his connection dropped (a killed
    // client) and he logged in again; the other's saved purchase takes its
    // own name away, never his.
    void partyNamesOfTwoOperators()
    {
        // k5 logs in as operator 2 and k7 as operator 3.
        auto k5 = m_f.login(2);
        auto k7 = m_f.login(3);
        for (WireClient *c : {k5.get(), k7.get()}) {
            // With no saved invoices both operators get 1, and both then work on temporary number
            // -1 in each form.
            QCOMPARE(call(*c, kSales.open, {-1, false}).toInt(), 1);
            QCOMPARE(call(*c, kPurchase.open, {-1, false}).toInt(), 1);
        }
        const QString save = QStringLiteral("SaveFactCname");
        addRow(*k5, kSales, -1, 21, 1, 1, 2, QStringLiteral("4000"), QString());
        call(*k5, save, {QStringLiteral("پخش تهران"), -1, false, true});
        addRow(*k7, kSales, -1, 22, 1, 1, 1, QStringLiteral("500"), QString());
        call(*k7, save, {QStringLiteral("پخش البرز"), -1, false, true});
        addRow(*k5, kPurchase, -1, 21, 1, 1, 3, QStringLiteral("3000"), QString());
        call(*k5, save, {QStringLiteral("تامين كالا"), -1, true, true});
        addRow(*k7, kPurchase, -1, 22, 1, 1, 1, QStringLiteral("400"), QString());
        call(*k7, save, {QStringLiteral("فروشگاه مركزي"), -1, true, true});
        // The two operators share number -1, yet each side panel shows only that operator's own
        // name.
        QCOMPARE(buttons(*k5, false), (Rows{{-1, QStringLiteral("پخش تهران")}}));
        QCOMPARE(buttons(*k7, false), (Rows{{-1, QStringLiteral("پخش البرز")}}));

        // Dropping k5's connection and waiting until one session is left makes sure the server has
        // closed it before operator 2 logs in again.
        k5.reset();
        QVERIFY(QTest::qWaitFor([&] { return m_f.server().sessionCount() == 1; }, 5000));
        k5 = m_f.login(2);
        // The names belong to the operator, not the connection, so the new session still shows
        // both of them.
        QCOMPARE(buttons(*k5, false), (Rows{{-1, QStringLiteral("پخش تهران")}}));
        QCOMPARE(buttons(*k5, true), (Rows{{-1, QStringLiteral("تامين كالا")}}));

        // K7's purchase saved: the window drops the name of its number.
        call(*k7, save, {QString(), -1, true, false});
        QCOMPARE(buttons(*k5, true), (Rows{{-1, QStringLiteral("تامين كالا")}}));
        QCOMPARE(buttons(*k7, true), Rows{});
        QCOMPARE(buttons(*k7, false), (Rows{{-1, QStringLiteral("پخش البرز")}}));
    }

    // A name stored before names had an operator (a file of an older
    // template: FactCName without UserID) stays readable: the session adds
    // the column, and the name stands for an operator with none of his own.
    // His own name then replaces it, unless another operator still holds
    // rows of that number.
    void partyNamesStoredWithoutOperator()
    {
        // The table is rebuilt without a UserID column, and the rows are inserted with no
        // operator.
        m_f.rows(QStringLiteral("DROP TABLE FactCName"));
        m_f.rows(QStringLiteral("CREATE TABLE \"FactCName\" (\"FactNum\" INTEGER DEFAULT 0, "
                                "\"CName\" TEXT COLLATE NOCASE, \"BuyOrSel\" BOOLEAN NOT NULL DEFAULT 0)"));
        m_f.rows(QStringLiteral("INSERT INTO FactCName (FactNum, CName, BuyOrSel) VALUES (-1, 'قديمي', 0), "
                                "(-2, 'دوم', 0)"));
        // Operator 2 holds rows on -1 and -2, and operator 3 holds a row on -2.
        trashRow(kSales, 2, -1, 1);
        trashRow(kSales, 2, -2, 1);
        trashRow(kSales, 3, -2, 1);
        auto c = m_f.login(2);
        // With no names of its own, operator 2 sees the stored names.
        QCOMPARE(buttons(*c, false), (Rows{{-1, QStringLiteral("قديمي")}, {-2, QStringLiteral("دوم")}}));
        const QString save = QStringLiteral("SaveFactCname");
        // Operator 2's own name for -1 replaces the stored one, since no other operator holds rows
        // of -1.
        call(*c, save, {QStringLiteral("تازه"), -1, false, true});
        // The stored name of -2 is kept because operator 3 still has rows there. Operator 2's own
        // name is added beside it.
        call(*c, save, {QStringLiteral("خودش"), -2, false, true});
        QCOMPARE(buttons(*c, false), (Rows{{-1, QStringLiteral("تازه")}, {-2, QStringLiteral("خودش")}}));
        // The rows without an operator read back with UserID 0.
        QCOMPARE(
            m_f.rows(QStringLiteral("SELECT UserID, FactNum, CName FROM FactCName ORDER BY UserID, FactNum "
                                    "DESC")),
            (Rows{{0, -2, QStringLiteral("دوم")},
                  {2, -1, QStringLiteral("تازه")},
                  {2, -2, QStringLiteral("خودش")}}));
        auto other = m_f.login(3);
        // Operator 3 has no name of its own for -2, so the stored one is shown.
        QCOMPARE(buttons(*other, false), (Rows{{-2, QStringLiteral("دوم")}}));
    }

    void borrowInvoice_data()
    {
        QTest::addColumn<QString>("s1");
        QTest::addColumn<QString>("s2");
        QTest::addColumn<QString>("mp1");
        QTest::addColumn<QString>("mp2");
        QTest::addColumn<int>("midPrice"); // -1: a purchase row; -2: refused
        // Here BuyDet has no MidPrice, and the literal "0," supplies it, so the copied rows'
        // MAX(MidPrice) is 0.
        QTest::newRow("sale from purchase") << "SelTrash"
                                            << "BuyDet"
                                            << "MidPrice,"
                                            << "0," << 0;
        QTest::newRow("sale from sale") << "SelTrash"
                                        << "SelDet"
                                        << "MidPrice,"
                                        << "MidPrice," << 350;
        // Purchase copies name no MidPrice columns.
        QTest::newRow("purchase from purchase") << "BuyTrash"
                                                << "BuyDet"
                                                << ""
                                                << "" << -1;
        QTest::newRow("purchase from sale") << "BuyTrash"
                                            << "SelDet"
                                            << ""
                                            << "" << -1;
        // Table and column names that differ in case or have blanks around them are still
        // accepted.
        QTest::newRow("case and blanks") << "seltrash"
                                         << " selDet"
                                         << "midprice ,"
                                         << "MidPrice," << 350;
        // The rows from here down are refused: a table that is not an invoice table, a column
        // other than MidPrice, a second statement inside a name, MidPrice lists in a purchase
        // copy, and a sales copy with empty column lists.
        QTest::newRow("other source table") << "SelTrash"
                                            << "Operators"
                                            << "MidPrice,"
                                            << "0," << -2;
        QTest::newRow("other column") << "SelTrash"
                                      << "SelDet"
                                      << "MidPrice,"
                                      << "Password," << -2;
        QTest::newRow("statement in a name") << "BuyTrash"
                                             << "BuyDet; DELETE FROM Storage"
                                             << ""
                                             << "" << -2;
        QTest::newRow("columns of another copy") << "BuyTrash"
                                                 << "BuyDet"
                                                 << "MidPrice,"
                                                 << "0," << -2;
        QTest::newRow("sale without cost") << "SelTrash"
                                           << "SelDet"
                                           << ""
                                           << "" << -2;
    }
    // A saved invoice copied into a temporary invoice, only as the windows
    // copy them.
    void borrowInvoice()
    {
        QFETCH(QString, s1);
        QFETCH(QString, s2);
        QFETCH(QString, mp1);
        QFETCH(QString, mp2);
        QFETCH(int, midPrice);
        savedInvoices(kSales);
        savedInvoices(kPurchase);
        auto c = m_f.login(2);
        const QString borrow = QStringLiteral("borrowFactor");
        const QString copied =
            QStringLiteral("SELECT UserID, FactNum, RowNum, ItemID, ItemNum, UnitPrice, RejNum "
                           "FROM %1 ORDER BY RowNum");
        // A refused copy fails with a detail that starts with a fixed prefix and writes nothing to
        // either temporary table.
        if (midPrice == -2) {
            QVERIFY(serverDetail([&] {
                        call(*c, borrow, {5, -3, s1, s2, mp1, mp2});
                    }).startsWith(QStringLiteral("No invoice copy into")));
            QCOMPARE(count(QStringLiteral(
                         "SELECT (SELECT COUNT(*) FROM SelTrash) + (SELECT COUNT(*) FROM BuyTrash)")),
                     0);
            return;
        }
        // The data row implies the target table: -1 means the purchase table, and any other
        // accepted value means the sales table.
        const QString target = midPrice == -1 ? QStringLiteral("BuyTrash") : QStringLiteral("SelTrash");
        call(*c, borrow, {-5, -3, s1, s2, mp1, mp2}); // a negative source copies nothing
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM %1").arg(target)), 0);
        // The arguments are source invoice 5, target -3, the two table names and the two column
        // lists. The rows come out under operator 2 and invoice -3 with their row numbers,
        // quantities, prices and returned quantities.
        call(*c, borrow, {5, -3, s1, s2, mp1, mp2});
        QCOMPARE(m_f.rows(copied.arg(target)),
                 (Rows{{2, -3, 1, 7, 4.0, 500, 0.0}, {2, -3, 2, 8, 1.0, 900, 0.5}}));
        // MidPrice is compared only when a value is expected, that is on sales targets.
        if (midPrice >= 0)
            QCOMPARE(count(QStringLiteral("SELECT MAX(MidPrice) FROM SelTrash")), midPrice);
    }

    // The sales buffer: rows merged by item, storage, price and exact
    // description, served by its provider, never written by these calls.
    void openInvoiceBuffer()
    {
        savedInvoices(kSales);
        auto c = m_f.login(2);
        // ClearSelFactor answers the next invoice number, 8 after savedInvoices, and opens -1 in
        // the connection's buffer.
        QCOMPARE(call(*c, QStringLiteral("ClearSelFactor"), {-1}).toInt(), 8);
        const QString add = QStringLiteral("NewSelDet");
        // The extra "350" comes before the description here.
        call(*c, add, {-1, 7, 1, 1, 2.0, QStringLiteral("500"), QStringLiteral("350"), QStringLiteral("a")});
        // Row 2 matches row 1 in everything, so it merges into row 1: 2.0 + 1.5 = 3.5.
        call(*c, add, {-1, 7, 1, 2, 1.5, QStringLiteral("500"), QStringLiteral("350"), QStringLiteral("a")});
        // "A" differs from "a" only in case, yet it stays a separate row, because descriptions
        // must match exactly.
        call(*c, add, {-1, 7, 1, 3, 1.0, QStringLiteral("500"), QStringLiteral("350"), QStringLiteral("A")});
        call(*c, add, {-1, 8, 1, 4, 1.0, QStringLiteral("500"), QStringLiteral("350"), QStringLiteral("a")});
        QCborMap shown = fetch(*c, QStringLiteral("SelDetailDSP1"));
        // The rows shown are 1, 3 and 4, since row 2 went into row 1.
        QCOMPARE(column(shown, QStringLiteral("RowNum")), (QVariantList{1, 3, 4}));
        QCOMPARE(column(shown, QStringLiteral("ItemNum")), (QVariantList{3.5, 1.0, 1.0}));
        call(*c, QStringLiteral("DelSelRow"), {3});
        // Deleting a row number that is not in the buffer raises no error.
        call(*c, QStringLiteral("DelSelRow"), {99});
        QCOMPARE(column(fetch(*c, QStringLiteral("SelDetailDSP1")), QStringLiteral("RowNum")),
                 (QVariantList{1, 4}));
        // Only saved invoice 5's two rows are in SelDet, so the buffer calls wrote nothing there.
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM SelDet")), 2); // only invoice 5's

        // A saved invoice: its rows shown, a like row merged into one of them
        // in the buffer only.
        call(*c, QStringLiteral("SetSelSaveTables"), {5});
        // This row matches row 1 of invoice 5 (item 7, storage 1, price 500, description 'a'), so
        // the buffer shows 4 + 1 = 5 while SelDet still holds 4.
        call(*c, add, {5, 7, 1, 3, 1.0, QStringLiteral("500"), QStringLiteral("350"), QStringLiteral("a")});
        shown = fetch(*c, QStringLiteral("SelDetailDSP1"));
        QCOMPARE(column(shown, QStringLiteral("ItemNum")), (QVariantList{5.0, 1.0}));
        QCOMPARE(count(QStringLiteral("SELECT ItemNum FROM SelDet WHERE RowNum = 1")), 4);
        // Once the buffer is closed, the provider shows the stored quantities 4 and 1 again.
        call(*c, QStringLiteral("CloseSelFactor"));
        QCOMPARE(column(fetch(*c, QStringLiteral("SelDetailDSP1")), QStringLiteral("ItemNum")),
                 (QVariantList{4.0, 1.0}));

        // The purchase buffer never merges.
        call(*c, QStringLiteral("ClearBuyFactor"), {-1});
        // Two identical rows stay as rows 1 and 2.
        for (int row = 1; row <= 2; ++row)
            call(*c, QStringLiteral("NewBuyDet"),
                 {-1, 7, 1, row, 1.0, QStringLiteral("500"), QStringLiteral("a")});
        QCOMPARE(column(fetch(*c, QStringLiteral("BuyDetailDSP1")), QStringLiteral("RowNum")),
                 (QVariantList{1, 2}));
        call(*c, QStringLiteral("DelBuyRow"), {1});
        QCOMPARE(column(fetch(*c, QStringLiteral("BuyDetailDSP1")), QStringLiteral("RowNum")),
                 (QVariantList{2}));
        // Closing the purchase buffer leaves BuyDet empty, since these calls never wrote to it.
        call(*c, QStringLiteral("CloseBuyFactor"));
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM BuyDet")), 0);
    }

    void pendingCheques_data()
    {
        QTest::addColumn<bool>("issued");
        QTest::newRow("received") << false;
        QTest::newRow("issued") << true;
    }
    // Pending cheques are summed whatever their state, live in the
    // connection alone and are cancelled; a stored cheque numbered -1 is
    // never one of them.
    void pendingCheques()
    {
        QFETCH(bool, issued);
        // Each mode picks its own table, sum call, cancel call and provider. All of them follow
        // from `issued`.
        const QString table = issued ? QStringLiteral("CheckOut") : QStringLiteral("CheckIn");
        const QString sum = issued ? QStringLiteral("CheckOutSum") : QStringLiteral("CheckInSum");
        const QString cancel =
            issued ? QStringLiteral("CancelCheckOutUpdates") : QStringLiteral("CancelCheckInUpdates");
        const QString provider = table + QStringLiteral("DSP1");
        const auto add = [&](WireClient &c, const QString &num, const QString &cost) {
            return issued ? dependentOut(c, num, cost) : dependentIn(c, num, cost);
        };
        // The stored cheque has SanadNum -1, the same number the pending cheques show. The sums
        // below prove it is never counted as pending.
        m_f.rows(
            QStringLiteral("INSERT INTO %1 (CheckNum, Cost, SanadNum) VALUES ('OLD', 777, -1)").arg(table));
        const int stored = count(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table));

        auto c = m_f.login(2);
        // Before any invoice is opened, the sum is 0.
        QCOMPARE(call(*c, sum).toDouble(), 0.0); // nothing opened
        call(*c, issued ? kPurchase.open : kSales.open, {-1, false});
        QCOMPARE(call(*c, sum).toDouble(), 0.0); // the stored -1 row is not pending
        QCOMPARE(column(fetch(*c, provider), QStringLiteral("CheckNum")), QVariantList());
        // "1,500" is taken as 1500. A pending cheque's reply is negative.
        QVERIFY(add(*c, QStringLiteral("P-1"), QStringLiteral("1,500")).toInt() < 0);
        add(*c, QStringLiteral("P-2"), QStringLiteral("2500"));
        // "25x" is refused, and this cheque adds nothing.
        QCOMPARE(serverDetail([&] { add(*c, QStringLiteral("P-3"), QStringLiteral("25x")); }),
                 QStringLiteral("25x is not a valid amount"));
        // The sum is 1500 + 2500 = 4000; the refused cheque is not in it.
        QCOMPARE(call(*c, sum).toDouble(), 4000.0);
        const QCborMap shown = fetch(*c, provider);
        QCOMPARE(column(shown, QStringLiteral("CheckNum")), (QVariantList{"P-1", "P-2"}));
        // Pending cheques show State 0 and SanadNum -1.
        QCOMPARE(column(shown, QStringLiteral("State")), (QVariantList{0, 0}));
        QCOMPARE(column(shown, QStringLiteral("SanadNum")), (QVariantList{-1, -1}));
        if (issued)
            QCOMPARE(column(shown, QStringLiteral("CMoien")), (QVariantList{2101, 2101}));
        else
            QCOMPARE(column(shown, QStringLiteral("ShobehName")), (QVariantList{"مركزي", "مركزي"}));
        // The table still has only the rows counted before login, so pending cheques live in the
        // connection, not the database.
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table)), stored); // nothing written

        call(*c, cancel);
        QCOMPARE(call(*c, sum).toDouble(), 0.0);
        // Opening the next invoice drops them too.
        add(*c, QStringLiteral("P-4"), QStringLiteral("10"));
        call(*c, issued ? kPurchase.open : kSales.open, {-1, false});
        QCOMPARE(call(*c, sum).toDouble(), 0.0);

        // A voucher's filter shows that voucher's stored cheques and drops the pending ones.
        m_f.rows(
            QStringLiteral("INSERT INTO %1 (CheckNum, Cost, SanadNum) VALUES ('S-9', 90, 9)").arg(table));
        add(*c, QStringLiteral("P-5"), QStringLiteral("10"));
        // Filtering on voucher 9 shows only that voucher's stored cheque, and the sum follows it:
        // 90.
        call(*c, issued ? QStringLiteral("SetCheckOutFilter") : QStringLiteral("SetCheckInFilter"), {9});
        QCOMPARE(column(fetch(*c, provider), QStringLiteral("CheckNum")), (QVariantList{"S-9"}));
        QCOMPARE(call(*c, sum).toDouble(), 90.0);
        // Going back to -1 leaves P-5 dropped and the stored -1 cheque uncounted, so the sum is 0.
        call(*c, issued ? QStringLiteral("SetCheckOutFilter") : QStringLiteral("SetCheckInFilter"), {-1});
        QCOMPARE(call(*c, sum).toDouble(), 0.0);
    }

    // Two connections with open invoices and pending cheques at once see
    // only their own; a closed connection leaves nothing behind.
    void twoConnections()
    {
        auto c2 = m_f.login(2);
        auto c3 = m_f.login(3);
        // Each connection opens a sales invoice, the sales buffer and a purchase invoice, so it
        // can hold both received and issued pending cheques.
        for (WireClient *c : {c2.get(), c3.get()}) {
            call(*c, kSales.open, {-1, false});
            call(*c, QStringLiteral("ClearSelFactor"), {-1});
            call(*c, kPurchase.open, {-1, false});
        }
        addRow(*c2, kSales, -1, 7, 1, 1, 1.0, QStringLiteral("100"), QString());
        addRow(*c3, kSales, -1, 7, 1, 1, 1.0, QStringLiteral("100"), QString());
        // c2 holds received cheque A2. c3 holds received A3 and issued B3.
        dependentIn(*c2, QStringLiteral("A2"), QStringLiteral("200"));
        dependentIn(*c3, QStringLiteral("A3"), QStringLiteral("300"));
        dependentOut(*c3, QStringLiteral("B3"), QStringLiteral("30"));
        // The two buffers get the same invoice number and item with different descriptions, so a
        // leak between connections would show up in the Descr column.
        call(*c2, QStringLiteral("NewSelDet"),
             {-1, 7, 1, 1, 2.0, QStringLiteral("100"), QStringLiteral("0"), QStringLiteral("c2")});
        call(*c3, QStringLiteral("NewSelDet"),
             {-1, 7, 1, 1, 3.0, QStringLiteral("100"), QStringLiteral("0"), QStringLiteral("c3")});

        QCOMPARE(call(*c2, QStringLiteral("CheckInSum")).toDouble(), 200.0);
        QCOMPARE(call(*c3, QStringLiteral("CheckInSum")).toDouble(), 300.0);
        // c3's issued cheque does not appear in c2's sum.
        QCOMPARE(call(*c2, QStringLiteral("CheckOutSum")).toDouble(), 0.0);
        QCOMPARE(column(fetch(*c2, QStringLiteral("CheckInDSP1")), QStringLiteral("CheckNum")),
                 QVariantList{"A2"});
        QCOMPARE(column(fetch(*c3, QStringLiteral("CheckInDSP1")), QStringLiteral("CheckNum")),
                 QVariantList{"A3"});
        QCOMPARE(column(fetch(*c2, QStringLiteral("CheckOutDSP1")), QStringLiteral("CheckNum")),
                 QVariantList());
        QCOMPARE(column(fetch(*c2, QStringLiteral("SelDetailDSP1")), QStringLiteral("Descr")),
                 QVariantList{"c2"});
        QCOMPARE(column(fetch(*c3, QStringLiteral("SelDetailDSP1")), QStringLiteral("Descr")),
                 QVariantList{"c3"});
        // Operator 3 starting afresh drops only its own.
        call(*c3, kSales.open, {-1, true});
        QCOMPARE(call(*c2, QStringLiteral("CheckInSum")).toDouble(), 200.0);
        QCOMPARE(trashRows(kSales, 2).size(), 1);
        QCOMPARE(trashRows(kSales, 3).size(), 0);

        // Once both connections close and the sessions end, no cheques with CheckID above 1
        // remain, and SelDet and SerialTmp are empty, so pending cheques, buffers and serials die
        // with the connection.
        c2.reset();
        c3.reset();
        QVERIFY(m_f.waitForSessions());
        QCOMPARE(count(QStringLiteral("SELECT (SELECT COUNT(*) FROM CheckIn WHERE CheckID > 1) + "
                                      "(SELECT COUNT(*) FROM CheckOut WHERE CheckID > 1) + "
                                      "(SELECT COUNT(*) FROM SelDet) + (SELECT COUNT(*) FROM SerialTmp)")),
                 0);
        auto again = m_f.login(2);
        // A new session for operator 2 starts with nothing pending.
        QCOMPARE(call(*again, QStringLiteral("CheckInSum")).toDouble(), 0.0);
        QCOMPARE(column(fetch(*again, QStringLiteral("SelDetailDSP1")), QStringLiteral("Descr")),
                 QVariantList());
        // The temporary invoice is the operator's, kept for the next session.
        QCOMPARE(trashRows(kSales, 2).size(), 1);
    }

    // The writer the sales and purchase postings use: the pending cheques go
    // under the posting's voucher when it commits and stay pending when it
    // rolls back.
    void pendingChequesWrittenByPosting()
    {
        // An in-process session for operator 2, used without a socket connection.
        TKorvalis s;
        s.UserID = 2;
        OpenInvoiceBuffer buffer(s);
        // The pending received cheques are emptied before the two are added.
        buffer.ResetCheckIn();
        ReceivedCheque cheque;
        cheque.CheckNum = QStringLiteral("H-1");
        cheque.Cost = 500;
        cheque.PassDate = 14050601;
        buffer.CheckInAddRecord(cheque, -1);
        cheque.CheckNum = QStringLiteral("R-1");
        cheque.Cost = 300;
        buffer.CheckInAddRecord(cheque, -1);
        // The second pending row, R-1, gets State 3 in the buffer only.
        PendingBuffer &b = s.Buffers.CheckIn;
        const PendingBuffer::Row returned = b.rows(s.db()).at(1);
        b.setValue(s.db(), returned, QStringLiteral("State"), 3);
        {
            Posting p(s);
            // SetCheckInValues returns 500, which is only H-1 at State 0; R-1 at State 3 is left
            // out of the total. The Posting is destroyed without commit, so the writes roll back.
            QCOMPARE(PendingChequeWriter(p).SetCheckInValues(42), qint64(500)); // in hand only
        }                                                                       // rolled back
        // Nothing was written, and the buffer still sums both cheques: 500 + 300 = 800.
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM CheckIn WHERE CheckNum IN ('H-1', 'R-1')")), 0);
        QCOMPARE(buffer.CheckInSum(), qint64(800));
        {
            Posting p(s);
            // Committed under voucher 43, both cheques are written with SanadNum 43, and R-1 keeps
            // State 3.
            QCOMPARE(PendingChequeWriter(p).SetCheckInValues(43), qint64(500));
            p.commit();
        }
        QCOMPARE(
            m_f.rows(QStringLiteral("SELECT CheckNum, Cost, State, SanadNum FROM CheckIn WHERE CheckID > 1 "
                                    "ORDER BY CheckID")),
            (Rows{{QStringLiteral("H-1"), 500, 0, 43}, {QStringLiteral("R-1"), 300, 3, 43}}));
        // After the commit the buffer is empty and has no changes.
        QCOMPARE(buffer.CheckInSum(), qint64(0));
        QVERIFY(!b.hasChanges());
        {
            Posting p(s); // closed: nothing to write
            // Once CloseSelFactor has closed the buffer, the writer finds nothing and returns 0.
            buffer.CloseSelFactor();
            QCOMPARE(PendingChequeWriter(p).SetCheckInValues(44), qint64(0));
            p.commit();
        }
        // No cheque went under -1, the rolled-back 42 or the empty 44.
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM CheckIn WHERE SanadNum IN (-1, 42, 44)")), 0);
    }

    // Serial numbers entered on one connection are that connection's alone,
    // and go with it.
    void serialsOfOneConnection()
    {
        // Serial S1 of item 7 is stored as bought under invoice 3 and not yet sold.
        m_f.rows(QStringLiteral(
            "INSERT INTO Serial (ItemID, Serial, BuyFactNo, SelFactNo) VALUES (7, 'S1', 3, 0)"));
        // enter commits one SerialTmp row of item 7 in the given session's own posting, with the
        // serial, the buy invoice number and 0.
        const auto enter = [](TKorvalis &s, const QString &serial, int buyFactNo) {
            Posting p(s);
            runSql(p.db(), QStringLiteral("INSERT INTO SerialTmp VALUES (7, ?, ?, 0)"), {serial, buyFactNo});
            p.commit();
        };
        // serials joins the SerialTmp serials that one session sees, giving an empty string when
        // it sees none.
        const auto serials = [](TKorvalis &s) {
            return queryValue(s.db(), QStringLiteral("SELECT group_concat(Serial) FROM SerialTmp"))
                .toString();
        };
        {
            // Two sessions, each with its own SerialTmp rows.
            TKorvalis seller;
            TKorvalis buyer;
            // "s1" with buy invoice 3 matches the stored S1 despite the case.
            enter(seller, QStringLiteral("s1"), 3); // sold from purchase 3 (letter case aside)
            enter(seller, QStringLiteral("S2"), 0);
            enter(buyer, QStringLiteral("N1"), 0);
            {
                Posting p(seller);
                SerialTmpWriter w(p);
                // Sale 12 goes on the seller's serials. Afterwards S1 reads 3/12, and S2 is added
                // to Serial as 0/12.
                w.UpdateSerialTmpSFN(12);
                w.UpdateSerialToSerialTmp();
                p.commit();
            }
            // The buyer sees only its own N1, not the seller's serials.
            QCOMPARE(serials(buyer), QStringLiteral("N1"));
            {
                Posting p(buyer);
                SerialTmpWriter w(p);
                // Purchase 4 goes on the buyer's serials and moves them into Serial, so N1 is
                // stored as 4/0.
                w.UpdateSerialTmpBFN(4);
                w.MoveSerialTMPToSerial();
                p.commit();
            }
            enter(buyer, QStringLiteral("N2"), 0);
            enter(seller, QStringLiteral("S3"), 0);
            {
                Posting p(seller);
                // Clearing empties only the seller's SerialTmp. The buyer still sees N2.
                SerialTmpWriter(p).ClearSerialTMP();
                p.commit();
            }
            QCOMPARE(serials(seller), QString());
            QCOMPARE(serials(buyer), QStringLiteral("N2"));
        } // the buyer's N2 was never saved
        // A new session sees no serials. Serial holds only the saved N1, S1 and S2, and SerialTmp
        // is empty in the database.
        TKorvalis next;
        QCOMPARE(serials(next), QString());
        QCOMPARE(m_f.rows(QStringLiteral("SELECT Serial, BuyFactNo, SelFactNo FROM Serial ORDER BY Serial")),
                 (Rows{{QStringLiteral("N1"), 4, 0},
                       {QStringLiteral("S1"), 3, 12},
                       {QStringLiteral("S2"), 0, 12}}));
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM SerialTmp")), 0);
    }
};

// Runs the tests without a GUI application. The moc include is needed because the Q_OBJECT class
// is declared in this .cpp file.
QTEST_GUILESS_MAIN(TstInvoiceBuffer)
#include "tst_invoicebuffer.moc"

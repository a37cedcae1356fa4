// Corrections and deletions of a sale over the socket: the worked sale
// corrected unchanged and then deleted leaves stock, balances and the cheque
// as before it; a moved cheque, a collected instalment and a wrong voucher
// are refused and leave everything as it was.

#include "platform/core/namedsemaphore.h"
#include "server/session/tkorvalis.h"
#include "tests/support/serverfixture.h"
#include "tests/support/servermessage.h"

using namespace korvalis;
using namespace korvalis::test;

namespace {

// The same party name goes to both NewSelFactor and UpdateSelFactor1, so a correction through
// correct() names the invoice's own party.
const QString kParty = QStringLiteral("متفرقه");

} // namespace

// Each test starts from a fresh database holding the items from seedItems. Cleanup checks the
// voucher lock only after every session has ended.
class TstCorrections : public QObject
{
    Q_OBJECT

    VoucherFixture m_f;

    void seedItems()
    {
        // Items 1 and 2 have Kind 1 and a stock row. Item 3 has Kind 0 and no StorageMojudi row,
        // so only two items show up in stock figures.
        m_f.rows(QStringLiteral("INSERT INTO Storage (ItemID, ItemName, Model, Unit1, Kind, MidBuy, MoienNo, "
                                "TafziliNo, SVisible) "
                                "VALUES (1, 'پيچ', 'M6', 'عدد', 1, 1000.4, 1502, 3, 1), (2, 'مهره', 'M6', "
                                "'عدد', 1, 250, 1502, 3, 1), "
                                "(3, 'نصب', '', 'ساعت', 0, 0, 5101, 9, 1)"));
        // Ten of each stock item in storage 1, enough for the sale's 2.5 and 3.
        m_f.rows(QStringLiteral(
            "INSERT INTO StorageMojudi (ItemID, StorageNo, Num) VALUES (1, 1, 10), (2, 1, 10)"));
        m_f.inTheBooks({3, 9});
    }

    // Adds one line to the working copy numbered `temp`, with the price passed as text.
    void row(WireClient &c, int temp, int item, double num, const QString &price)
    {
        call(c, QStringLiteral("NewSelDetTrash"),
             {temp, item, 1, 0, num, price, QStringLiteral("0"), QString()});
    }

    // Records cheque `num` against the working copy. workedSale uses it, and the correction enters
    // it again.
    void cheque(WireClient &c, const QString &num, const QString &cost)
    {
        call(c, QStringLiteral("AddDependentCheckIn"),
             {1, QStringLiteral("ملت"), num, QStringLiteral("مركزي"), QStringLiteral("77"), cost, 14050301,
              14050601, QStringLiteral("بابت فاكتور")});
    }

    // The worked sale: invoice 5, voucher 1, cheque C1 of 1000.
    void workedSale(WireClient &c)
    {
        // Empties working copy -1 first, so lines left from an earlier call do not add to this
        // sale.
        call(c, QStringLiteral("ClearSeltrashFactor"), {-1, false});
        row(c, -1, 1, 2.5, QStringLiteral("2000"));
        row(c, -1, 2, 3, QStringLiteral("333"));
        row(c, -1, 3, 1, QStringLiteral("700"));
        cheque(c, QStringLiteral("C1"), QStringLiteral("1000"));
        // The lines come to 2.5 × 2000 + 3 × 333 + 1 × 700 = 6699, and 6499 is 6699 + 100 − 300.
        // The three amounts 2000, 1000 and 3499 add up to 6499, and the 1000 equals cheque C1. The
        // trailing 5 asks for invoice number 5, and the server must answer 5.
        QCOMPARE(call(c, QStringLiteral("NewSelFactor"),
                      {-1, 1, kParty, 14050310, QStringLiteral("6499"), QStringLiteral("100"),
                       QStringLiteral("2000"), QStringLiteral("1000"), QStringLiteral("3499"),
                       QStringLiteral("300"), 0, QStringLiteral("0"), false, 0, QStringLiteral("شرح"), 5})
                     .toInt(),
                 5);
    }

    // Sends the sale's own amounts for invoice 5, so an accepted correction should leave the books
    // unchanged. The reply is returned so that callers can compare it or let a refusal throw.
    QVariant correct(WireClient &c)
    {
        return call(c, QStringLiteral("UpdateSelFactor1"),
                    {5, 1, kParty, 14050310, QStringLiteral("6499"), QStringLiteral("100"),
                     QStringLiteral("2000"), QStringLiteral("1000"), QStringLiteral("3499"),
                     QStringLiteral("300"), 0, QStringLiteral("0"), 0, QStringLiteral("شرح")});
    }

    // Stock figures and the balance of every account.
    QList<QVariantList> books()
    {
        // Accounts whose postings net to zero drop out. A deletion that posts reversing rows can
        // therefore compare equal to the books before the sale.
        return m_f.rows(QStringLiteral("SELECT 'S', ItemID, Num FROM StorageMojudi UNION ALL "
                                       "SELECT 'B', MoienNo, SUM(Cost) FROM AccDetail GROUP BY MoienNo "
                                       "HAVING SUM(Cost) <> 0 ORDER BY 1, 2"));
    }

    QList<QVariantList> snapshot()
    {
        // Concatenates nine result sets in a fixed order. AccDetailTrash counts only by size, the
        // other tables row by row.
        QList<QVariantList> all;
        for (const char *sql :
             {"SELECT * FROM SelFactor", "SELECT * FROM SelDet ORDER BY RowNum",
              "SELECT * FROM AccDetail ORDER BY RowNum", "SELECT COUNT(*) FROM AccDetailTrash",
              "SELECT * FROM StoDet ORDER BY ItemID, ItemNum", "SELECT * FROM StorageMojudi ORDER BY ItemID",
              "SELECT * FROM CheckIn", "SELECT * FROM Aghsat", "SELECT * FROM AghsatDetail"})
            all += m_f.rows(QLatin1String(sql));
        return all;
    }

private slots:
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_f.start(1, &error), qPrintable(error));
    }
    void cleanupTestCase() { m_f.stop(); }
    void init()
    {
        // A fresh file for each test, so counts such as CheckIn and StoDet start from the seed
        // alone.
        QVERIFY(m_f.freshDb());
        seedItems();
    }
    void cleanup()
    {
        QVERIFY(m_f.waitForSessions());
        QVERIFY(voucherLockFree());
    }

    void correctUnchangedThenDelete()
    {
        auto c = m_f.login(2);
        // Taken before the sale, so that the final deletion can be checked against it.
        const QList<QVariantList> before = books();
        const int chequesBefore = m_f.value(QStringLiteral("SELECT COUNT(*) FROM CheckIn")).toInt();
        workedSale(*c);
        // The posted voucher rows, kept to show that the unchanged correction posts them again row
        // for row.
        const QList<QVariantList> posted =
            m_f.rows(QStringLiteral("SELECT * FROM AccDetail ORDER BY RowNum"));
        const QList<QVariantList> afterSale = books();

        // The working copy under the invoice's number, the cheque entered again.
        QCOMPARE(call(*c, QStringLiteral("ClearSeltrashFactor"), {5, true}).toInt(), 5);
        cheque(*c, QStringLiteral("C1"), QStringLiteral("1000"));
        QCOMPARE(correct(*c).toInt(), 5);
        QCOMPARE(m_f.rows(QStringLiteral("SELECT * FROM AccDetail ORDER BY RowNum")), posted);
        QCOMPARE(books(), afterSale);
        QCOMPARE(m_f.value(QStringLiteral("SELECT COUNT(*) FROM Account")).toInt(), 1);
        // The correction moves every row of voucher 1 into AccDetailTrash with trashKind 1, one
        // trash row per posted row.
        QCOMPARE(m_f.value(QStringLiteral(
                               "SELECT COUNT(*) FROM AccDetailTrash WHERE trashKind = 1 AND SanadNum = 1"))
                     .toInt(),
                 posted.size());
        // C1 survives the correction exactly once and stays tied to voucher 1.
        QCOMPARE(m_f.rows(QStringLiteral("SELECT CheckNum, SanadNum FROM CheckIn WHERE SanadNum = 1")),
                 (QList<QVariantList>{{QStringLiteral("C1"), 1}}));
        // Two stock rows carry the correction's description, one for each of the stock items 1 and
        // 2. Service item 3 adds none.
        QCOMPARE(
            m_f.value(QStringLiteral("SELECT COUNT(*) FROM StoDet WHERE Descr = 'اصلاح ف ف ش5'")).toInt(), 2);

        // Deleted as the window does it: opened again, then deleted.
        call(*c, QStringLiteral("ClearSeltrashFactor"), {5, true});
        // Arguments are invoice 5 and voucher 1. The refusal test passes 2 to name the wrong
        // voucher.
        call(*c, QStringLiteral("DeleteFactor"), {5, 1});
        QCOMPARE(books(), before);
        QCOMPARE(m_f.value(QStringLiteral("SELECT COUNT(*) FROM CheckIn")).toInt(), chequesBefore);
        // The invoice header is kept with every amount zeroed and voucher 1 still recorded, while
        // its lines are gone.
        QCOMPARE(m_f.rows(QStringLiteral(
                     "SELECT TotalPrice, OtherPrices, NaghdPrice, CheckPrice, Takhfif, Nesieh, "
                     "SanadNum FROM SelFactor")),
                 (QList<QVariantList>{{0, 0, 0, 0, 0, 0, 1}}));
        QCOMPARE(m_f.value(QStringLiteral("SELECT COUNT(*) FROM SelDet")).toInt(), 0);
        QCOMPARE(m_f.value(QStringLiteral("SELECT COUNT(*) FROM StoDet WHERE Descr = 'حذف ف ف ش5'")).toInt(),
                 2);
    }

    // Each refusal leaves every table as it was and the lock free.
    void refusals_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("op");
        QTest::addColumn<QString>("message");
        const QString moved = QStringLiteral("UPDATE CheckIn SET State = 1 WHERE CheckNum = 'C1'");
        // Two statements in one string. refusals splits them on ';' and runs each one.
        const QString collected = QStringLiteral(
            "INSERT INTO Aghsat (AghsatID, CID, SanadNum) VALUES (7, 1, 1); "
            "INSERT INTO AghsatDetail (AghsatID, GhestNo, Cost, SanadNum) VALUES (7, 1, 500, 9)");
        QTest::newRow("cheque moved, correction") << moved << "correct"
                                                  << "no longer in hand";
        QTest::newRow("cheque moved, deletion") << moved << "delete"
                                                << "no longer in hand";
        QTest::newRow("instalment collected") << collected << "correct"
                                              << "has been collected";
        // Only this row expects the detail text in Persian.
        QTest::newRow("instalment collected, deletion") << collected << "delete"
                                                        << "قسطي وصول شده است و حذف نمي شود";
        // No setup here: the refusal comes from DeleteFactor being given voucher 2 instead of 1.
        QTest::newRow("wrong voucher") << QString() << "wrongVoucher"
                                       << "is not the voucher";
    }
    void refusals()
    {
        QFETCH(QString, setup);
        QFETCH(QString, op);
        QFETCH(QString, message);
        auto c = m_f.login(2);
        workedSale(*c);
        // SkipEmptyParts turns the empty setup of the wrong-voucher row into no statements at all.
        for (const QString &sql : setup.split(QLatin1Char(';'), Qt::SkipEmptyParts))
            m_f.rows(sql.trimmed());
        // The working copy is opened before the snapshot, so anything that opening writes is
        // already in `before`.
        call(*c, QStringLiteral("ClearSeltrashFactor"), {5, true});
        const QList<QVariantList> before = snapshot();
        // The refusal is expected to come back as a server error, and its detail text is compared
        // with `message`.
        const QString got = serverDetail([&] {
            if (op == QLatin1String("correct"))
                correct(*c);
            else
                call(*c, QStringLiteral("DeleteFactor"), {5, op == QLatin1String("delete") ? 1 : 2});
        });
        QVERIFY2(got.contains(message), qPrintable(got));
        // A refusal must roll back everything: invoice, lines, postings, stock, cheques and
        // instalments.
        QCOMPARE(snapshot(), before);
        QVERIFY(voucherLockFree());
    }
};

QTEST_GUILESS_MAIN(TstCorrections)
#include "tst_corrections.moc"

// A correction or a return is saved only over the invoice as its connection
// opened it: operator A opens a sale or purchase, operator B deletes,
// corrects or returns it, and A's save is refused with the reason, leaving
// B's change in the books as B saved it.

#include "platform/core/namedsemaphore.h"
#include "server/session/tkorvalis.h"
#include "tests/support/serverfixture.h"
#include "tests/support/servermessage.h"

using namespace korvalis;
using namespace korvalis::test;

namespace {

const QString kParty = QStringLiteral("متفرقه");

} // namespace

class TstInvoiceVersions : public QObject
{
    Q_OBJECT

    VoucherFixture m_f;

    int rowNum(const char *table, int item)
    {
        return m_f
            .value(QStringLiteral("SELECT RowNum FROM %1 WHERE ItemID = ?").arg(QLatin1String(table)), {item})
            .toInt();
    }
    int saleVoucher()
    {
        return m_f.value(QStringLiteral("SELECT SanadNum FROM SelFactor WHERE FactNum = 1")).toInt();
    }
    int buyVoucher()
    {
        return m_f.value(QStringLiteral("SELECT SanadNum FROM BuyFactor WHERE FactNum = 1")).toInt();
    }

    // Sale 1: 2 of item 1 at 1500 and 1 of item 2 at 400, paid in cash.
    void sale(WireClient &c)
    {
        call(c, QStringLiteral("ClearSeltrashFactor"), {-1, false});
        call(c, QStringLiteral("NewSelDetTrash"),
             {-1, 1, 1, 1, 2.0, QStringLiteral("1500"), QStringLiteral("0"), QString()});
        call(c, QStringLiteral("NewSelDetTrash"),
             {-1, 2, 1, 2, 1.0, QStringLiteral("400"), QStringLiteral("0"), QString()});
        QCOMPARE(call(c, QStringLiteral("NewSelFactor"),
                      {-1, 1, kParty, 14050310, QStringLiteral("3400"), QStringLiteral("0"),
                       QStringLiteral("3400"), QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0"),
                       0, QStringLiteral("0"), false, 0, QStringLiteral("شرح"), 0})
                     .toInt(),
                 1);
    }
    // Purchase 1: 2 of item 1 at 300 and 3 of item 2 at 100, paid in cash.
    void purchase(WireClient &c)
    {
        call(c, QStringLiteral("ClearBuytrashFactor"), {-1, false});
        call(c, QStringLiteral("NewBuyDetTrash"), {-1, 1, 1, 1, 2.0, QStringLiteral("300"), QString()});
        call(c, QStringLiteral("NewBuyDetTrash"), {-1, 2, 1, 2, 3.0, QStringLiteral("100"), QString()});
        QCOMPARE(call(c, QStringLiteral("NewBuyFactor"),
                      {1, kParty, 14050310, QStringLiteral("-1"), QStringLiteral("900"), QStringLiteral("0"),
                       QStringLiteral("900"), QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0"),
                       false, QStringLiteral("F-77"), 0, QStringLiteral("شرح")})
                     .toInt(),
                 1);
    }

    // What a connection opens and saves, as the windows do it.
    void openSaleCorrection(WireClient &c) { call(c, QStringLiteral("ClearSeltrashFactor"), {1, true}); }
    void saveSaleCorrection(WireClient &c)
    {
        call(c, QStringLiteral("UpdateSelFactor1"),
             {1, 1, kParty, 14050311, QStringLiteral("3400"), QStringLiteral("0"), QStringLiteral("3400"),
              QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0"), 0, QStringLiteral("0"), 0,
              QStringLiteral("اصلاح")});
    }
    void openPurchaseCorrection(WireClient &c) { call(c, QStringLiteral("ClearBuytrashFactor"), {1, true}); }
    void savePurchaseCorrection(WireClient &c)
    {
        call(c, QStringLiteral("UpdateBuyFactor"),
             {1, 1, kParty, 14050311, QStringLiteral("F-77"), QStringLiteral("900"), QStringLiteral("0"),
              QStringLiteral("900"), QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0"), 0});
    }
    void openSaleReturn(WireClient &c)
    {
        call(c, QStringLiteral("SetSelRejTables"), {1, saleVoucher()});
        call(c, QStringLiteral("RejectSelDet"), {1, rowNum("SelDet", 1), 1.0});
    }
    void saveSaleReturn(WireClient &c)
    {
        call(c, QStringLiteral("NewSelRejFactor"),
             {1, kParty, QStringLiteral("1"), 14050320, QStringLiteral("1500"), QStringLiteral("1500"),
              QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0"),
              QStringLiteral("0")});
    }
    void openPurchaseReturn(WireClient &c)
    {
        call(c, QStringLiteral("SetBuyRejTables"), {1, buyVoucher()});
        call(c, QStringLiteral("RejectBuyDet"), {1, rowNum("BuyDet", 1), 1.0});
    }
    void savePurchaseReturn(WireClient &c)
    {
        call(c, QStringLiteral("NewBuyRejFactor"),
             {1, 1, 14050320, QStringLiteral("300"), QStringLiteral("300"), QStringLiteral("0"),
              QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("1")});
    }

    void open(const QString &what, WireClient &c)
    {
        if (what == u"sale correction")
            openSaleCorrection(c);
        else if (what == u"purchase correction")
            openPurchaseCorrection(c);
        else if (what == u"sale return")
            openSaleReturn(c);
        else
            openPurchaseReturn(c);
    }
    void save(const QString &what, WireClient &c)
    {
        if (what == u"sale correction")
            saveSaleCorrection(c);
        else if (what == u"purchase correction")
            savePurchaseCorrection(c);
        else if (what == u"sale return")
            saveSaleReturn(c);
        else
            savePurchaseReturn(c);
    }

    // Every table a correction, deletion or return writes.
    QList<QVariantList> snapshot()
    {
        QList<QVariantList> all;
        for (const char *sql :
             {"SELECT * FROM SelFactor", "SELECT * FROM BuyFactor", "SELECT * FROM SelDet ORDER BY RowNum",
              "SELECT * FROM BuyDet ORDER BY RowNum", "SELECT * FROM SelRej", "SELECT * FROM SelRejDet",
              "SELECT * FROM BuyRej", "SELECT * FROM Account ORDER BY SanadNum",
              "SELECT * FROM AccDetail ORDER BY SanadNum, RowNum", "SELECT COUNT(*) FROM AccDetailTrash",
              "SELECT * FROM StoDet ORDER BY SanadNum, RowNum",
              "SELECT * FROM StorageMojudi ORDER BY ItemID"})
            all += m_f.rows(QLatin1String(sql));
        return all;
    }

private slots:
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_f.start(2, &error), qPrintable(error));
    }
    void cleanupTestCase() { m_f.stop(); }
    void init()
    {
        QVERIFY(m_f.freshDb());
        m_f.rows(QStringLiteral("INSERT INTO Storage (ItemID, ItemName, Model, Unit1, Kind, MidBuy, MoienNo, "
                                "TafziliNo, SVisible) VALUES (1, 'پيچ', 'M6', 'عدد', 1, 1000, 1502, 3, 1), "
                                "(2, 'مهره', 'M6', 'عدد', 1, 250, 1502, 3, 1)"));
        m_f.rows(QStringLiteral(
            "INSERT INTO StorageMojudi (ItemID, StorageNo, Num) VALUES (1, 1, 10), (2, 1, 10)"));
        m_f.inTheBooks({3});
    }
    void cleanup()
    {
        QVERIFY(m_f.waitForSessions());
        QVERIFY(voucherLockFree());
    }

    // A opens, B changes the invoice, A saves: refused, B's change stays.
    void savedOverAChangedInvoice_data()
    {
        QTest::addColumn<QString>("what");   // what A opens and saves
        QTest::addColumn<QString>("change"); // what B does in between
        QTest::addColumn<QString>("message");
        const QString deleted = QStringLiteral("was deleted after it was opened");
        const QString changed = QStringLiteral("was changed by another operator");
        QTest::newRow("sale correction, deleted") << "sale correction"
                                                  << "delete sale" << deleted;
        QTest::newRow("sale correction, corrected") << "sale correction"
                                                    << "sale correction" << changed;
        QTest::newRow("sale correction, returned") << "sale correction"
                                                   << "sale return" << changed;
        QTest::newRow("sale return, deleted") << "sale return"
                                              << "delete sale" << deleted;
        QTest::newRow("sale return, returned") << "sale return"
                                               << "sale return" << changed;
        QTest::newRow("purchase correction, deleted") << "purchase correction"
                                                      << "delete purchase" << deleted;
        QTest::newRow("purchase correction, corrected") << "purchase correction"
                                                        << "purchase correction" << changed;
        QTest::newRow("purchase return, deleted") << "purchase return"
                                                  << "delete purchase" << deleted;
        QTest::newRow("purchase return, returned") << "purchase return"
                                                   << "purchase return" << changed;
    }
    void savedOverAChangedInvoice()
    {
        QFETCH(QString, what);
        QFETCH(QString, change);
        QFETCH(QString, message);
        auto a = m_f.login(2);
        auto b = m_f.login(3);
        if (what.startsWith(u"sale"))
            sale(*a);
        else
            purchase(*a);
        open(what, *a);

        if (change == u"delete sale") {
            call(*b, QStringLiteral("DeleteFactor"), {1, saleVoucher()});
        } else if (change == u"delete purchase") {
            call(*b, QStringLiteral("DeleteBuyFactor"), {1, false});
        } else {
            open(change, *b);
            save(change, *b);
        }
        const QList<QVariantList> afterB = snapshot();

        const QString got = serverDetail([&] { save(what, *a); });
        QVERIFY2(got.contains(message), qPrintable(got));
        QVERIFY2(got.contains(what.section(QLatin1Char(' '), 1)), qPrintable(got));
        QCOMPARE(snapshot(), afterB);

        // Opened again, the invoice as it is now is saved.
        if (!change.startsWith(u"delete")) {
            open(what, *a);
            save(what, *a);
        }
    }

    // A correction of an invoice this connection never opened is refused, and
    // so is saving it a second time without opening it again (its working
    // copy went into the invoice).
    void correctionNeedsItsOpening()
    {
        auto a = m_f.login(2);
        sale(*a);
        const QList<QVariantList> before = snapshot();
        const QString got = serverDetail([&] { saveSaleCorrection(*a); });
        QVERIFY2(got.contains(QStringLiteral("was not opened for a correction")), qPrintable(got));
        QCOMPARE(snapshot(), before);

        openSaleCorrection(*a);
        saveSaleCorrection(*a);
        QCOMPARE(m_f.value(QStringLiteral("SELECT Descr FROM SelFactor WHERE FactNum = 1")).toString(),
                 QStringLiteral("اصلاح"));
        const QList<QVariantList> corrected = snapshot();
        QVERIFY(serverDetail([&] { saveSaleCorrection(*a); }).contains(QStringLiteral("was not opened")));
        QCOMPARE(snapshot(), corrected);
        QCOMPARE(m_f.value(QStringLiteral("SELECT COUNT(*) FROM SelDet WHERE FactNum = 1")).toInt(), 2);
    }
};

QTEST_GUILESS_MAIN(TstInvoiceVersions)
#include "tst_invoiceversions.moc"

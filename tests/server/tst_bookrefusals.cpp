// What the books refuse over the socket, each with the reason and nothing
// changed: new invoices without rows or whose header disagrees with their
// rows, documents prepared with nothing in them (they would be a voucher
// header alone), and calls naming what does not exist: a ledger account, a
// storage, a date, a voucher, an item group in use.

#include "platform/core/namedsemaphore.h"
#include "server/session/tkorvalis.h"
#include "tests/support/serverfixture.h"
#include "tests/support/servermessage.h"

#include <QCborArray>
#include <QCborMap>

using namespace korvalis;
using namespace korvalis::test;

namespace {

const QString kParty = QStringLiteral("متفرقه");
// Message 3 of the sales window.
const QString kFillEverything = QStringLiteral("قبل از ثبت پرونده ابتدا كليه مشخصات آن را وارد كنيد.");
const QString kWrongDate = QStringLiteral("تاريخ را صحيح وارد نمايد");

// One call: the operation (or "stmt:" and a catalogue statement, whose
// arguments alternate name and value) and its arguments.
using Calls = QList<QVariantList>;

QVariantList sale(const QString &total, const QString &other, const QString &takhfif)
{
    return {QStringLiteral("NewSelFactor"),
            -1,
            1,
            kParty,
            14050310,
            total,
            other,
            total,
            QStringLiteral("0"),
            QStringLiteral("0"),
            takhfif,
            0,
            QStringLiteral("0"),
            false,
            0,
            QString(),
            0};
}
QVariantList purchase(const QString &total, const QString &other, const QString &takhfif)
{
    return {QStringLiteral("NewBuyFactor"),
            1,
            kParty,
            14050310,
            QStringLiteral("-1"),
            total,
            other,
            total,
            QStringLiteral("0"),
            QStringLiteral("0"),
            takhfif,
            false,
            QStringLiteral("F-1"),
            0,
            QString()};
}
// An instalment sale of 900 in three instalments of 300.
QVariantList instalmentSale()
{
    return {QStringLiteral("NewAghsatiSelFactor"),
            -1,
            1,
            kParty,
            14050310,
            "900",
            "0",
            "0",
            "0",
            "900",
            "0",
            "900",
            3,
            300,
            QString(),
            0,
            0,
            "0",
            QString()};
}
const QVariantList kOpenSale{QStringLiteral("ClearSeltrashFactor"), -1, false};
const QVariantList kOpenPurchase{QStringLiteral("ClearBuytrashFactor"), -1, false};
QVariantList saleRow(double num, const QString &price)
{
    return {QStringLiteral("NewSelDetTrash"), -1, 1, 1, 1, num, price, QStringLiteral("0"), QString()};
}
QVariantList purchaseRow(double num, const QString &price)
{
    return {QStringLiteral("NewBuyDetTrash"), -1, 1, 1, 1, num, price, QString()};
}

} // namespace

class TstBookRefusals : public QObject
{
    Q_OBJECT

    VoucherFixture m_f;

    static QCborMap statement(const QString &name, const QVariantList &namesAndValues)
    {
        QCborMap r;
        r.insert(QLatin1String("t"), QLatin1String("exec"));
        r.insert(QLatin1String("prov"), QLatin1String("DSP3"));
        r.insert(QLatin1String("stmt"), name);
        QCborArray list;
        for (qsizetype i = 0; i + 1 < namesAndValues.size(); i += 2) {
            QCborMap p;
            p.insert(QLatin1String("n"), namesAndValues.at(i).toString());
            p.insert(QLatin1String("v"), QCborValue::fromVariant(namesAndValues.at(i + 1)));
            list.append(p);
        }
        r.insert(QLatin1String("params"), list);
        return r;
    }

    static void run(WireClient &c, const QVariantList &one)
    {
        const QString op = one.value(0).toString();
        if (op.startsWith(u"stmt:"))
            c.request(statement(op.mid(5), one.mid(1)));
        else
            call(c, op, one.mid(1));
    }

    // Every table these calls could write.
    QList<QVariantList> books()
    {
        QList<QVariantList> all;
        for (const char *table :
             {"Account", "AccDetail", "AccTrash", "SelFactor", "SelDet", "SelTrash", "BuyFactor", "BuyDet",
              "BuyTrash", "StoDet", "StorageMojudi", "Storage", "STGMaster", "StGroups", "Tafzili"})
            all += m_f.rows(QStringLiteral("SELECT * FROM %1 ORDER BY 1, 2").arg(QLatin1String(table)));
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
        QVERIFY(m_f.freshDb());
        // Item 1 in item group 3, item 2 in none; group 5 is used by a
        // voucher row of its detail account under 5101; a pre-invoice waits
        // without a voucher; the operator has scratch rows and a counted
        // stock-taking 4.
        m_f.rows(QStringLiteral("INSERT INTO Storage (ItemID, ItemName, Model, "
                                "Unit1, Kind, MidBuy, MoienNo, "
                                "TafziliNo, SVisible) VALUES (1, 'پيچ', 'M6', "
                                "'عدد', 1, 100, 1502, 3, 1), "
                                "(2, 'مهره', '', 'عدد', 1, 100, 1502, 0, 1)"));
        m_f.rows(QStringLiteral("INSERT INTO StorageMojudi (ItemID, StorageNo, "
                                "Num) VALUES (1, 1, 10)"));
        m_f.rows(QStringLiteral("INSERT INTO StGroups (TafziliNo, GroupName) "
                                "VALUES (3, 'ابزار'), (5, 'رنگ')"));
        m_f.rows(QStringLiteral("INSERT INTO Account (SanadNum, Date1, UserID) "
                                "VALUES (1, 14050301, 2)"));
        m_f.rows(QStringLiteral("INSERT INTO AccDetail (SanadNum, RowNum, MoienNo, TafziliNo, Cost, "
                                "Descr) VALUES "
                                "(1, 1, 5101, 5, 100, 'x'), (1, 2, 1001, 0, -100, 'x')"));
        m_f.rows(QStringLiteral("INSERT INTO SelFactor (FactNum, SanadNum, Pre1) VALUES (9, 0, 1)"));
        m_f.rows(QStringLiteral("INSERT INTO STGardani (STGID, RowNum, ItemID, "
                                "StorageNo, ItemNum, Descr) "
                                "VALUES (4, 1, 1, 1, 7, '')"));
        m_f.scratchRow(2, 1, 1001, 0, 50, QStringLiteral("s"));
    }
    void cleanup()
    {
        QVERIFY(m_f.waitForSessions());
        QVERIFY(voucherLockFree());
    }

    void refusedAndNothingChanged_data()
    {
        QTest::addColumn<Calls>("prepare");
        QTest::addColumn<QVariantList>("refused");
        QTest::addColumn<QString>("message"); // contained in the answer

        // New invoices: no rows, the window's own message.
        QTest::newRow("sale without rows") << Calls{kOpenSale} << sale("0", "0", "0") << kFillEverything;
        QTest::newRow("sale of a cash receipt without rows")
            << Calls{kOpenSale} << sale("5000", "0", "0") << kFillEverything;
        QTest::newRow("instalment sale without rows")
            << Calls{kOpenSale} << instalmentSale() << kFillEverything;
        QTest::newRow("purchase without rows")
            << Calls{kOpenPurchase} << purchase("900", "0", "0") << kFillEverything;
        // The header against the rows (2 x 1,500 = 3,000).
        QTest::newRow("sale total above its rows")
            << Calls{kOpenSale, saleRow(2, "1500")} << sale("3100", "0", "0")
            << "differs from the total of its 1 rows, 3000";
        QTest::newRow("sale other amounts not in its total")
            << Calls{kOpenSale, saleRow(2, "1500")} << sale("3000", "100", "0") << "differs";
        QTest::newRow("sale discount not taken off")
            << Calls{kOpenSale, saleRow(2, "1500")} << sale("3000", "0", "200") << "differs";
        QTest::newRow("purchase total below its rows")
            << Calls{kOpenPurchase, purchaseRow(2, "1500")} << purchase("2999", "0", "0") << "differs";

        // Documents prepared with nothing.
        QTest::newRow("voucher of no pending rows")
            << Calls{{QStringLiteral("InitNewSanad")}} << QVariantList{QStringLiteral("SaveCatchSanad")}
            << "No voucher rows are prepared";
        QTest::newRow("voucher of rows for other vouchers only")
            << Calls{{QStringLiteral("InitNewSanad")},
                     {QStringLiteral("AccDetailCatchAddRecord"), 1, 1, QStringLiteral("40"), 1001, 0, "d"}}
            << QVariantList{QStringLiteral("SaveCatchSanad")} << "No voucher rows are prepared";
        for (const char *op : {"SendToProduce", "GetFromProduce", "RejectFromProduce", "AddFreeItem"})
            QTest::newRow(op) << Calls{{QStringLiteral("ClearSelFactor"), -1}}
                              << QVariantList{QLatin1String(op)} << "No rows are prepared";
        QTest::newRow("SendItemTo") << Calls{} << QVariantList{QStringLiteral("SendItemTo"), 1}
                                    << "No rows are prepared";

        // Names of what does not exist.
        QTest::newRow("detail account under no ledger account")
            << Calls{} << QVariantList{QStringLiteral("stmt:NewTafzili"), "MoienNo", 9999, "TafziliName", "t"}
            << "ledger account 9999 does not exist";
        QTest::newRow("stock-taking of no storage")
            << Calls{} << QVariantList{QStringLiteral("NewMasterSTG"), 9, 4, 14050320, QString(), 8101}
            << "storage 9 does not exist";
        QTest::newRow("stock-taking on month 13")
            << Calls{} << QVariantList{QStringLiteral("NewMasterSTG"), 1, 4, 14031399, QString(), 8101}
            << kWrongDate;
        QTest::newRow("stock-taking on 99999999")
            << Calls{} << QVariantList{QStringLiteral("NewMasterSTG"), 1, 4, 99999999, QString(), 8101}
            << kWrongDate;
        QTest::newRow("stock-taking on the 30th of 1404/12")
            << Calls{} << QVariantList{QStringLiteral("NewMasterSTG"), 1, 4, 14041230, QString(), 8101}
            << kWrongDate;
        QTest::newRow("voucher load of no voucher")
            << Calls{} << QVariantList{QStringLiteral("AccTrashLoadSanad"), 77}
            << "Voucher 77 does not exist";
        QTest::newRow("origin of voucher 0")
            << Calls{} << QVariantList{QStringLiteral("VoucherOrigin"), 0} << "Voucher 0 does not exist";
        QTest::newRow("item group 0 deleted")
            << Calls{} << QVariantList{QStringLiteral("InsertUpdateStGroup"), 0, QString(), true}
            << "Item group 0 cannot be deleted";
        QTest::newRow("item group of items deleted")
            << Calls{} << QVariantList{QStringLiteral("InsertUpdateStGroup"), 3, QString(), true}
            << "1 items belong to it";
        QTest::newRow("item group of voucher rows deleted")
            << Calls{} << QVariantList{QStringLiteral("InsertUpdateStGroup"), 5, QString(), true}
            << "vouchers have rows on its detail accounts";
    }
    void refusedAndNothingChanged()
    {
        QFETCH(Calls, prepare);
        QFETCH(QVariantList, refused);
        QFETCH(QString, message);
        auto c = m_f.login(2);
        for (const QVariantList &one : prepare)
            run(*c, one);
        const QList<QVariantList> before = books();
        const QString got = serverDetail([&] { run(*c, refused); });
        QVERIFY2(got.contains(message), qPrintable(got));
        QCOMPARE(books(), before);
        QVERIFY(voucherLockFree());
    }

    // The header as the windows send it (final amount, other amounts, the
    // discount or a surcharge as a negative one) agrees with its rows, each
    // rounded halves to even: 2.5 x 333 = 832.5 -> 832, with 1 x 400: 1,232.
    void headerAgreeingWithRowsPosts_data()
    {
        QTest::addColumn<bool>("purchase");
        QTest::addColumn<QString>("total");
        QTest::addColumn<QString>("other");
        QTest::addColumn<QString>("takhfif");
        QTest::newRow("sale, plain") << false << "1232"
                                     << "0"
                                     << "0";
        QTest::newRow("sale, other amounts and a discount") << false << "1282"
                                                            << "100"
                                                            << "50";
        QTest::newRow("sale, surcharge") << false << "1300"
                                         << "0"
                                         << "-68";
        QTest::newRow("purchase, other amounts and a discount") << true << "1282"
                                                                << "100"
                                                                << "50";
    }
    void headerAgreeingWithRowsPosts()
    {
        QFETCH(bool, purchase);
        QFETCH(QString, total);
        QFETCH(QString, other);
        QFETCH(QString, takhfif);
        auto c = m_f.login(2);
        if (purchase) {
            run(*c, kOpenPurchase);
            run(*c, purchaseRow(2.5, QStringLiteral("333")));
            run(*c, {QStringLiteral("NewBuyDetTrash"), -1, 2, 1, 2, 1.0, QStringLiteral("400"), QString()});
            const int n =
                call(*c, QStringLiteral("NewBuyFactor"), ::purchase(total, other, takhfif).mid(1)).toInt();
            QCOMPARE(m_f.value(QStringLiteral("SELECT TotalPrice FROM BuyFactor WHERE FactNum = ?"), {n}),
                     QVariant(total.toLongLong()));
        } else {
            run(*c, kOpenSale);
            run(*c, saleRow(2.5, QStringLiteral("333")));
            run(*c, {QStringLiteral("NewSelDetTrash"), -1, 2, 1, 2, 1.0, QStringLiteral("400"),
                     QStringLiteral("0"), QString()});
            const int n =
                call(*c, QStringLiteral("NewSelFactor"), sale(total, other, takhfif).mid(1)).toInt();
            QCOMPARE(m_f.value(QStringLiteral("SELECT TotalPrice FROM SelFactor WHERE FactNum = ?"), {n}),
                     QVariant(total.toLongLong()));
        }
    }
};

QTEST_GUILESS_MAIN(TstBookRefusals)
#include "tst_bookrefusals.moc"

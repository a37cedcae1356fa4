// The sales invoice posted over the socket as the sales window calls it:
// every row of the voucher, the header, the invoice rows, the stock and the
// received cheques; the variants of the number, the cheques, a return to a
// supplier, a reseller's share, a failure; pre-invoices saved and converted.

#include "platform/core/namedsemaphore.h"
#include "server/session/tkorvalis.h"
#include "tests/support/serverfixture.h"
#include "tests/support/servermessage.h"

using namespace korvalis;
using namespace korvalis::test;

namespace {

const QString kParty = QStringLiteral("متفرقه");

struct Settlement
{
    QString total, other, cash, cheque, credit, discount;
};

} // namespace

class TstSales : public QObject
{
    Q_OBJECT

    VoucherFixture m_f;

    // Goods 1 and 2 in item group 3 (stock 10 each in storage 1), a service 3
    // booked on 5101/9.
    void seedItems()
    {
        m_f.rows(QStringLiteral("INSERT INTO Storage (ItemID, ItemName, Model, Unit1, Kind, MidBuy, MoienNo, "
                                "TafziliNo, SVisible) "
                                "VALUES (1, 'پيچ', 'M6', 'عدد', 1, 1000.4, 1502, 3, 1), (2, 'مهره', 'M6', "
                                "'عدد', 1, 250, 1502, 3, 1), "
                                "(3, 'نصب', '', 'ساعت', 0, 0, 5101, 9, 1)"));
        m_f.rows(QStringLiteral(
            "INSERT INTO StorageMojudi (ItemID, StorageNo, Num) VALUES (1, 1, 10), (2, 1, 10)"));
        m_f.inTheBooks({3, 9});
    }

    void row(WireClient &c, int item, double num, const QString &price, const QString &descr = QString())
    {
        call(c, QStringLiteral("NewSelDetTrash"), {-1, item, 1, 0, num, price, QStringLiteral("0"), descr});
    }

    void cheque(WireClient &c, const QString &num, const QString &cost)
    {
        call(c, QStringLiteral("AddDependentCheckIn"),
             {1, QStringLiteral("ملت"), num, QStringLiteral("مركزي"), QStringLiteral("77"), cost, 14050301,
              14050601, QStringLiteral("بابت فاكتور")});
    }

    QVariant sell(WireClient &c, const Settlement &m, int requested, bool rej = false, int resellerMoien = 0,
                  const QString &resellerCost = QStringLiteral("0"))
    {
        return call(c, QStringLiteral("NewSelFactor"),
                    {-1, 1, kParty, 14050310, m.total, m.other, m.cash, m.cheque, m.credit, m.discount,
                     resellerMoien, resellerCost, rej, 0, QStringLiteral("شرح"), requested});
    }

    QList<QVariantList> voucherRows(int sanad)
    {
        return m_f.rows(QStringLiteral("SELECT RowNum, MoienNo, TafziliNo, Cost, Descr FROM AccDetail "
                                       "WHERE SanadNum = ? ORDER BY RowNum"),
                        {sanad});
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
        seedItems();
    }
    void cleanup()
    {
        QVERIFY(m_f.waitForSessions());
        QVERIFY(voucherLockFree());
    }

    // Two goods (one merged from two temporary rows, a fractional quantity),
    // a service, other charges, a discount, part cash, part cheque, part credit.
    void workedSale()
    {
        auto c = m_f.login(2);
        call(*c, QStringLiteral("ClearSeltrashFactor"), {-1, false});
        row(*c, 1, 1.5, QStringLiteral("2000"));
        row(*c, 1, 1.0, QStringLiteral("2000"));
        row(*c, 2, 3, QStringLiteral("333"));
        row(*c, 3, 1, QStringLiteral("700"));
        cheque(*c, QStringLiteral("C1"), QStringLiteral("1000"));
        QCOMPARE(sell(*c, {"6499", "100", "2000", "1000", "3499", "300"}, 5).toInt(), 5);

        const int sanad =
            m_f.value(QStringLiteral("SELECT SanadNum FROM SelFactor WHERE FactNum = 5")).toInt();
        QCOMPARE(sanad, 1);
        const QString ref = QStringLiteral("ف فروش ش 5 ت 1405/03/10");
        QCOMPARE(
            voucherRows(sanad),
            (QList<QVariantList>{
                {1, 1101, 0, -1000, QStringLiteral("چكهاي ") + ref},
                {2, 1401, 0, 1000, QStringLiteral("چكهاي ") + ref},
                {3, 1101, 0, 6499, QStringLiteral(" ") + ref + QStringLiteral(" به ") + kParty},
                {4, 1001, 0, 2000, QStringLiteral("دريافت نقدي ") + ref},
                {5, 1101, 0, -2000, QStringLiteral(" پرداخت نقدي ") + ref + QStringLiteral(" به ") + kParty},
                {6, 5402, 0, 300, QStringLiteral(" ") + ref},
                {7, 1605, 0, -100, QStringLiteral(" ") + ref},
                {11, 5101, 3, -5999, QStringLiteral(" ف فروش ش 5")},
                {13, 5101, 9, -700, QStringLiteral(" ف فروش ش 5")}}));
        // The descriptions, code point by code point: Arabic yeh and kaf.
        const QString first = voucherRows(sanad).first().at(4).toString();
        QCOMPARE(first.at(1).unicode(), char16_t(0x0643));
        QCOMPARE(first.at(4).unicode(), char16_t(0x064A));
        QCOMPARE(m_f.voucherSum(sanad), 0);

        QCOMPARE(m_f.rows(QStringLiteral(
                     "SELECT CID, CName, Date1, TotalPrice, OtherPrices, NaghdPrice, CheckPrice, "
                     "Nesieh, Takhfif, Pre1, Rej, RMoien, SoodAghsatMoien, HesabNo, Descr "
                     "FROM SelFactor WHERE FactNum = 5")),
                 (QList<QVariantList>{{1, kParty, 14050310, 6499, 100, 2000, 1000, 3499, 300, 0, 0, 0, 1601,
                                       1001, QStringLiteral("شرح")}}));
        QCOMPARE(m_f.rows(QStringLiteral(
                     "SELECT ItemID, ItemNum, UnitPrice, MidPrice FROM SelDet WHERE FactNum = 5 "
                     "ORDER BY ItemID")),
                 (QList<QVariantList>{{1, 2.5, 2000, 1000.4}, {2, 3.0, 333, 250}, {3, 1.0, 700, 0}}));
        QCOMPARE(m_f.rows(QStringLiteral("SELECT ItemID, Num FROM StorageMojudi ORDER BY ItemID")),
                 (QList<QVariantList>{{1, 7.5}, {2, 7.0}}));
        QCOMPARE(m_f.rows(QStringLiteral(
                     "SELECT ItemID, ItemNum, Descr FROM StoDet WHERE SanadNum = 1 ORDER BY ItemID")),
                 (QList<QVariantList>{{1, -2.5, QStringLiteral("ف فروش 5 ت 1405/03/10")},
                                      {2, -3.0, QStringLiteral("ف فروش 5 ت 1405/03/10")}}));
        QCOMPARE(m_f.rows(QStringLiteral(
                     "SELECT CheckNum, Cost, SanadNum, State FROM CheckIn WHERE CheckNum = 'C1'")),
                 (QList<QVariantList>{{QStringLiteral("C1"), 1000, 1, 0}}));
        QCOMPARE(m_f.value(QStringLiteral("SELECT COUNT(*) FROM SelTrash")).toInt(), 0);
        QCOMPARE(call(*c, QStringLiteral("CheckInSum")).toDouble(), 0.0);

        // The same number asked again: the next one.
        row(*c, 2, 1, QStringLiteral("400"));
        QCOMPARE(sell(*c, {"400", "0", "400", "0", "0", "0"}, 5).toInt(), 6);
        // Without rows it is refused with the window's own message.
        QCOMPARE(serverDetail([&] {
                     sell(*c, {"0", "0", "0", "0", "0", "0"}, 0);
                 }),
                 QStringLiteral("قبل از ثبت پرونده ابتدا كليه مشخصات آن را وارد كنيد."));
        QCOMPARE(m_f.value(QStringLiteral("SELECT MAX(FactNum) FROM SelFactor")).toInt(), 6);
    }

    // Cheques of 350 for a cheque amount of 300 outside an instalment sale:
    // the cheque part is not what its cheques bring in, so the sale is
    // refused and nothing is written (the difference would have become
    // instalment interest on the party).
    void chequesAboveTheChequeAmount()
    {
        auto c = m_f.login(2);
        row(*c, 2, 4, QStringLiteral("100"));
        cheque(*c, QStringLiteral("A"), QStringLiteral("200"));
        cheque(*c, QStringLiteral("B"), QStringLiteral("150"));
        QCOMPARE(
            serverMessage([&] {
                sell(*c, {"400", "0", "100", "300", "0", "0"}, 1);
            }),
            QStringLiteral("مبلغ چك فاكتور فروش شماره 1 (300) با جمع چكهاي ثبت شده با آن (350) برابر نيست، "
                           "امکان ثبت وجود ندارد."));
        QCOMPARE(m_f.value(QStringLiteral("SELECT COUNT(*) FROM AccDetail")).toInt(), 0);
        QCOMPARE(m_f.value(QStringLiteral("SELECT COUNT(*) FROM CheckIn WHERE CheckID > 1")).toInt(), 0);
    }

    // Goods given back to a supplier through the sales form.
    void returnToSupplier()
    {
        auto c = m_f.login(2);
        row(*c, 1, 1, QStringLiteral("900"));
        sell(*c, {"900", "0", "900", "0", "0", "0"}, 1, true);
        QCOMPARE(
            voucherRows(1),
            (QList<QVariantList>{
                {3, 1101, 0, 900, QStringLiteral(" مرجوعي خ ش 1 ت 1405/03/10 به ") + kParty},
                {4, 1001, 0, 900, QStringLiteral("دريافت نقدي مرجوعي خ ش 1 ت 1405/03/10")},
                {5, 1101, 0, -900, QStringLiteral(" پرداخت نقدي مرجوعي خ ش 1 ت 1405/03/10 به ") + kParty},
                {11, 5301, 3, -900, QStringLiteral(" ف فروش ش 1")}}));
    }

    // A reseller's cost of 100 over groups of 300 and 100: shares 75 and 25,
    // taken off the revenue so the voucher stays balanced.
    void resellerShare()
    {
        m_f.inTheBooks({}, {}, {}, {{2101, 16}}); // the reseller's account
        auto c = m_f.login(2);
        row(*c, 1, 1, QStringLiteral("300"));
        row(*c, 3, 1, QStringLiteral("100"));
        sell(*c, {"400", "0", "0", "0", "400", "0"}, 1, false, 2101, QStringLiteral("100"));
        const QList<QVariantList> rows = voucherRows(1);
        QCOMPARE(rows.mid(1), (QList<QVariantList>{{11, 5101, 3, -225, QStringLiteral(" ف فروش ش 1")},
                                                   {13, 5101, 9, -75, QStringLiteral(" ف فروش ش 1")},
                                                   {14, 2101, 0, -100, QStringLiteral(" ف فروش ش 1")}}));
        QCOMPARE(m_f.voucherSum(1), 0);
    }

    // A failure after the header: nothing stays, the temporary rows and the
    // pending cheque wait for another try, the lock is free.
    void failureLeavesNothing()
    {
        auto c = m_f.login(2);
        row(*c, 1, 2, QStringLiteral("500"));
        cheque(*c, QStringLiteral("F"), QStringLiteral("1000"));
        m_f.rows(QStringLiteral("CREATE TRIGGER fail BEFORE INSERT ON AccDetail BEGIN "
                                "SELECT RAISE(ABORT, 'injected failure'); END"));
        QVERIFY(serverDetail([&] {
                    sell(*c, {"1000", "0", "0", "1000", "0", "0"}, 1);
                }).contains(QLatin1String("injected failure")));
        for (const char *table :
             {"SelFactor", "SelDet", "Account", "AccDetail", "StoDet", "CheckIn WHERE SanadNum > 1"})
            QCOMPARE(m_f.value(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(table))).toInt(),
                     0);
        QCOMPARE(m_f.value(QStringLiteral("SELECT Num FROM StorageMojudi WHERE ItemID = 1")).toDouble(),
                 10.0);
        QCOMPARE(m_f.value(QStringLiteral("SELECT COUNT(*) FROM SelTrash")).toInt(), 1);
        QCOMPARE(call(*c, QStringLiteral("CheckInSum")).toDouble(), 1000.0);
        m_f.rows(QStringLiteral("DROP TRIGGER fail"));
        QCOMPARE(sell(*c, {"1000", "0", "0", "1000", "0", "0"}, 1).toInt(), 1);
        QCOMPARE(m_f.value(QStringLiteral("SELECT SanadNum FROM CheckIn WHERE CheckNum = 'F'")).toInt(), 1);
    }

    // A pre-invoice reserves a voucher and moves nothing; converted, it is a
    // sale in that voucher with the item's rounded cost in each row.
    void preInvoice()
    {
        auto c = m_f.login(2);
        QCOMPARE(call(*c, QStringLiteral("ClearSelFactor"), {-1}).toInt(), 1);
        call(*c, QStringLiteral("NewSelDet"),
             {-1, 1, 1, 1, 2.0, QStringLiteral("1500"), QStringLiteral("999"), QString()});
        call(*c, QStringLiteral("NewSelDet"),
             {-1, 3, 1, 2, 1.0, QStringLiteral("700"), QStringLiteral("5"), QString()});
        QCOMPARE(call(*c, QStringLiteral("NewPreSelFactor"),
                      {1, 1, kParty, 14050310, QStringLiteral("3700"), QStringLiteral("0")})
                     .toInt(),
                 1);
        QCOMPARE(m_f.rows(QStringLiteral("SELECT SanadNum, Pre1 FROM SelFactor")),
                 (QList<QVariantList>{{1, 1}}));
        QCOMPARE(m_f.value(QStringLiteral("SELECT COUNT(*) FROM AccDetail")).toInt(), 0);
        QCOMPARE(
            m_f.rows(QStringLiteral("SELECT ItemID, MidPrice FROM SelDet WHERE FactNum = 1 ORDER BY ItemID")),
            (QList<QVariantList>{{1, 999}, {3, 5}}));
        QCOMPARE(m_f.value(QStringLiteral("SELECT Num FROM StorageMojudi WHERE ItemID = 1")).toDouble(),
                 10.0);
        // Another voucher meanwhile takes the next number.
        QCOMPARE(saveCatch(*c, {{1, 1001, 0, "10", "a"}, {2, 1701, 0, "-10", "b"}}).toInt(), 2);

        call(*c, QStringLiteral("SetSelSaveTables"), {1});
        cheque(*c, QStringLiteral("P"), QStringLiteral("500"));
        QCOMPARE(
            call(*c, QStringLiteral("SavePreSelFactor"),
                 {1, 1, kParty, 14050311, QStringLiteral("3700"), QStringLiteral("0"), QStringLiteral("3200"),
                  QStringLiteral("500"), QStringLiteral("0"), QStringLiteral("0"), 0, QStringLiteral("0"), 0})
                .toInt(),
            1);
        QCOMPARE(m_f.rows(QStringLiteral("SELECT Pre1, SanadNum FROM SelFactor")),
                 (QList<QVariantList>{{0, 1}}));
        QCOMPARE(
            m_f.rows(QStringLiteral("SELECT ItemID, MidPrice FROM SelDet WHERE FactNum = 1 ORDER BY ItemID")),
            (QList<QVariantList>{{1, 1000}, {3, 0}}));
        QCOMPARE(m_f.rows(QStringLiteral("SELECT ItemNum, Descr FROM StoDet WHERE SanadNum = 1")),
                 (QList<QVariantList>{{-2.0, QStringLiteral("ف \u200d\u200dفروش ف1")}}));
        const QList<QVariantList> rows = voucherRows(1);
        QCOMPARE(rows.at(0).mid(0, 4), (QVariantList{1, 1101, 0, -500}));
        QCOMPARE(rows.at(1).mid(0, 4), (QVariantList{2, 1401, 0, 500}));
        QCOMPARE(m_f.voucherSum(1), 0);
        // Converted once only.
        QCOMPARE(serverDetail([&] {
                     call(*c, QStringLiteral("SavePreSelFactor"),
                          {1, 1, kParty, 14050311, QStringLiteral("3700"), QStringLiteral("0"),
                           QStringLiteral("3700"), QStringLiteral("0"), QStringLiteral("0"),
                           QStringLiteral("0"), 0, QStringLiteral("0"), 0});
                 }),
                 QStringLiteral("Invoice 1 is not a pre-invoice"));
    }

    void fractionalCostPrice_data()
    {
        QTest::addColumn<bool>("olderFile");
        QTest::newRow("cost price column declared as a fraction") << false;
        // Period files made before kept the column as a whole number; SQLite
        // stores the fraction given all the same.
        QTest::newRow("older file, column declared whole") << true;
    }
    // The cost price the window sends is a mean cost with a fraction: it is
    // kept in the temporary rows, the buffer, the saved rows and their copy
    // back into a temporary invoice; a text that is no number is refused.
    void fractionalCostPrice()
    {
        QFETCH(bool, olderFile);
        if (olderFile) {
            m_f.rows(QStringLiteral("DROP TABLE SelTrash"));
            m_f.rows(QStringLiteral(
                "CREATE TABLE SelTrash (UserID INTEGER DEFAULT 0, RowNum SMALLINT DEFAULT 0, ItemID INTEGER "
                "DEFAULT 0, StorageNo INTEGER DEFAULT 0, ItemNum REAL DEFAULT 0, UnitPrice INTEGER DEFAULT "
                "0, "
                "MidPrice INTEGER DEFAULT 0, RejNum REAL DEFAULT 0, Descr TEXT(100) COLLATE NOCASE, FactNum "
                "INTEGER DEFAULT 0)"));
            m_f.rows(QStringLiteral("DROP TABLE SelDet"));
            m_f.rows(QStringLiteral(
                "CREATE TABLE SelDet (FactNum INTEGER DEFAULT 0, RowNum SMALLINT DEFAULT 0, ItemID INTEGER "
                "DEFAULT 0, StorageNo INTEGER DEFAULT 0, ItemNum REAL DEFAULT 0, UnitPrice INTEGER DEFAULT "
                "0, "
                "MidPrice INTEGER DEFAULT 0, RejNum REAL DEFAULT 0, Descr TEXT(100) COLLATE NOCASE, PosPrice "
                "INTEGER DEFAULT 0)"));
        }
        auto c = m_f.login(2);
        const auto trashRow = [&](const QString &midPrice) {
            call(*c, QStringLiteral("NewSelDetTrash"),
                 {-1, 1, 1, 1, 1.0, QStringLiteral("100"), midPrice, QString()});
        };
        trashRow(QStringLiteral("1275.5"));
        QCOMPARE(m_f.value(QStringLiteral("SELECT MidPrice FROM SelTrash WHERE FactNum = -1")).toDouble(),
                 1275.5);
        QCOMPARE(serverDetail([&] { trashRow(QStringLiteral("12x")); }),
                 QStringLiteral("12x is not a valid number"));
        QCOMPARE(m_f.value(QStringLiteral("SELECT COUNT(*) FROM SelTrash")).toInt(), 1);

        QCOMPARE(call(*c, QStringLiteral("ClearSelFactor"), {-1}).toInt(), 1);
        call(*c, QStringLiteral("NewSelDet"),
             {-1, 1, 1, 1, 2.0, QStringLiteral("1500"), QStringLiteral("1,275.25"), QString()});
        QCOMPARE(serverDetail([&] {
                     call(*c, QStringLiteral("NewSelDet"),
                          {-1, 2, 1, 2, 1.0, QStringLiteral("300"), QStringLiteral("12x"), QString()});
                 }),
                 QStringLiteral("12x is not a valid number"));
        QCOMPARE(call(*c, QStringLiteral("NewPreSelFactor"),
                      {1, 1, kParty, 14050310, QStringLiteral("3000"), QStringLiteral("0")})
                     .toInt(),
                 1);
        QCOMPARE(m_f.rows(QStringLiteral("SELECT ItemID, MidPrice FROM SelDet WHERE FactNum = 1")),
                 (QList<QVariantList>{{1, 1275.25}}));

        // Opened for a correction, the saved row comes back with its cost.
        QCOMPARE(call(*c, QStringLiteral("ClearSeltrashFactor"), {1, false}).toInt(), 1);
        QCOMPARE(m_f.value(QStringLiteral("SELECT MidPrice FROM SelTrash WHERE FactNum = 1")).toDouble(),
                 1275.25);
    }
};

QTEST_GUILESS_MAIN(TstSales)
#include "tst_sales.moc"

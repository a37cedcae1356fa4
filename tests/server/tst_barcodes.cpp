// Barcodes and item lookups over the socket: the default barcode of each
// item, refused duplicates, deletions, and the lookups by code, barcode and
// item number.

#include "tests/support/serverfixture.h"
#include "tests/support/servermessage.h"

using namespace korvalis;
using namespace korvalis::test;

class TstBarcodes : public QObject
{
    Q_OBJECT

    VoucherFixture m_f;

    // Barcode rows: BarCode, ItemID, BarDefault, NumForBarCode.
    QList<QVariantList> barcodes()
    {
        return m_f.rows(QStringLiteral(
            "SELECT BarCode, ItemID, BarDefault, NumForBarCode FROM BarCode ORDER BY ItemID, BarCode"));
    }

    void seedItems()
    {
        m_f.rows(QStringLiteral(
            "INSERT INTO Storage (ItemID, ItemName, Model, Unit1, Kind, MidBuy, SelPrice, SVisible) VALUES "
            "(1, 'پيچ', 'M6', 'عدد', 1, 1234.7, 2500, 1), (2, 'مهره', 'M8', 'كيلو', 1, 80, 120, 1), "
            "(3, 'واشر', '', 'عدد', 1, 5, 9, 1), (12, 'پرچ', 'R4', 'بسته', 1, 7, 11, 1)"));
    }

private slots:
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_f.start(1, &error), qPrintable(error));
    }
    void cleanupTestCase() { m_f.stop(); }
    void init() { QVERIFY(m_f.freshDb()); }
    void cleanup() { QVERIFY(m_f.waitForSessions()); }

    void defaultsPerItem()
    {
        seedItems();
        auto c = m_f.login(2);
        const auto set = [&](const QString &code, int item, bool isDefault, double perScan) {
            call(*c, QStringLiteral("SetBarCode"), {code, item, isDefault, perScan});
        };
        // The first barcode of an item is its default whatever the flag says.
        set(QStringLiteral("A1111"), 1, false, 1);
        set(QStringLiteral("B2222"), 1, false, 6);
        set(QStringLiteral("D4444"), 2, true, 1);
        QCOMPARE(barcodes(), (QList<QVariantList>{{QStringLiteral("A1111"), 1, 1, 1.0},
                                                  {QStringLiteral("B2222"), 1, 0, 6.0},
                                                  {QStringLiteral("D4444"), 2, 1, 1.0}}));

        // A barcode of the item made its default: the flag moves within the
        // item, its units per scan stay, the other item keeps its default.
        set(QStringLiteral("B2222"), 1, true, 99);
        QCOMPARE(barcodes(), (QList<QVariantList>{{QStringLiteral("A1111"), 1, 0, 1.0},
                                                  {QStringLiteral("B2222"), 1, 1, 6.0},
                                                  {QStringLiteral("D4444"), 2, 1, 1.0}}));
        // A new barcode as the default.
        set(QStringLiteral("C3333"), 1, true, 2);
        QCOMPARE(barcodes(), (QList<QVariantList>{{QStringLiteral("A1111"), 1, 0, 1.0},
                                                  {QStringLiteral("B2222"), 1, 0, 6.0},
                                                  {QStringLiteral("C3333"), 1, 1, 2.0},
                                                  {QStringLiteral("D4444"), 2, 1, 1.0}}));

        // Refused, nothing changed: another item's barcode (in any letter
        // case, also as a default), the item's own barcode added again, an
        // empty barcode, an unknown item.
        const QList<QVariantList> before = barcodes();
        QCOMPARE(serverDetail([&] { set(QStringLiteral("c3333"), 2, true, 1); }),
                 QStringLiteral("Barcode c3333 is already a barcode of item 1"));
        QCOMPARE(serverDetail([&] { set(QStringLiteral("D4444"), 1, false, 1); }),
                 QStringLiteral("Barcode D4444 is already a barcode of item 2"));
        QCOMPARE(serverDetail([&] { set(QStringLiteral("A1111"), 1, false, 1); }),
                 QStringLiteral("Barcode A1111 is already a barcode of item 1"));
        QCOMPARE(serverDetail([&] { set(QString(), 3, false, 1); }), QStringLiteral("The barcode is empty"));
        QCOMPARE(serverDetail([&] { set(QStringLiteral("E5555"), 77, false, 1); }),
                 QStringLiteral("Item 77 does not exist"));
        QCOMPARE(barcodes(), before);

        // Deleting from the item the list showed: any barcode but the
        // default goes; a default, a barcode of another item (given to it
        // since the list was read) and one no item has are refused.
        const auto del = [&](const QString &code, int item) {
            return serverLogged([&] { call(*c, QStringLiteral("DelBarCode"), {code, item}); });
        };
        QCOMPARE(del(QStringLiteral("a1111"), 1), QString());
        QVERIFY(del(QStringLiteral("C3333"), 1).contains(QStringLiteral("became item 1's default")));
        QVERIFY(del(QStringLiteral("B2222"), 2).contains(QStringLiteral("is no longer a barcode of item 2")));
        QVERIFY(del(QStringLiteral("Z0000"), 1).contains(QStringLiteral("is no longer a barcode of item 1")));
        QCOMPARE(barcodes(), (QList<QVariantList>{{QStringLiteral("B2222"), 1, 0, 6.0},
                                                  {QStringLiteral("C3333"), 1, 1, 2.0},
                                                  {QStringLiteral("D4444"), 2, 1, 1.0}}));
    }

    // A barcode that stands on two items (written before they were refused)
    // can still become the default of either, without taking the other's.
    void sharedBarcodeOfOlderData()
    {
        seedItems();
        m_f.rows(QStringLiteral("INSERT INTO BarCode (BarCode, ItemID, BarDefault, NumForBarCode) VALUES "
                                "('X1', 1, 1, 1), ('S9', 1, 0, 1), ('S9', 2, 1, 1), ('Y2', 2, 0, 1)"));
        auto c = m_f.login(2);
        call(*c, QStringLiteral("SetBarCode"), {QStringLiteral("S9"), 1, true, 1.0});
        QCOMPARE(m_f.rows(QStringLiteral("SELECT BarCode, ItemID, BarDefault FROM BarCode ORDER BY rowid")),
                 (QList<QVariantList>{{QStringLiteral("X1"), 1, 0},
                                      {QStringLiteral("S9"), 1, 1},
                                      {QStringLiteral("S9"), 2, 1},
                                      {QStringLiteral("Y2"), 2, 0}}));
    }

    void lookupsByCode_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<int>("item");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("model");
        QTest::addColumn<bool>("exists");    // BarCodeExist
        QTest::addColumn<double>("perScan"); // NumForBarCode

        QTest::newRow("13-digit barcode") << "6260123456789" << 2 << "مهره"
                                          << "M8" << true << 6.5;
        QTest::newRow("barcode with a quote") << "12'3" << 3 << "واشر"
                                              << "" << true << 1.0;
        QTest::newRow("barcode before item number") << "12" << 1 << "پيچ"
                                                    << "M6" << true << 2.0;
        QTest::newRow("item number with leading zeros") << "0012" << 12 << "پرچ"
                                                        << "R4" << false << 0.0;
        QTest::newRow("item number of no item") << "55" << 0 << ""
                                                << "" << false << 0.0;
        QTest::newRow("13 digits are no item 1") << "4294967296001" << 0 << ""
                                                 << "" << false << 0.0;
        QTest::newRow("beyond 64 bits") << "99999999999999999999" << 0 << ""
                                        << "" << false << 0.0;
        QTest::newRow("letters") << "A12" << 0 << ""
                                 << "" << false << 0.0;
        QTest::newRow("another 13-digit barcode") << "6260123456780" << 0 << ""
                                                  << "" << false << 0.0;
    }
    void lookupsByCode()
    {
        QFETCH(QString, code);
        QFETCH(int, item);
        QFETCH(QString, name);
        QFETCH(QString, model);
        QFETCH(bool, exists);
        QFETCH(double, perScan);
        seedItems();
        auto c = m_f.login(2);
        call(*c, QStringLiteral("SetBarCode"), {QStringLiteral("6260123456789"), 2, false, 6.5});
        call(*c, QStringLiteral("SetBarCode"), {QStringLiteral("12'3"), 3, false, 1.0});
        call(*c, QStringLiteral("SetBarCode"), {QStringLiteral("12"), 1, false, 2.0});

        QVariantList args{code, QVariant(), QVariant()};
        QCOMPARE(c->call(QStringLiteral("GetCodeOrBarCodeInfo"), args).toInt(), item);
        QCOMPARE(args.at(1).toString(), name);
        QCOMPARE(args.at(2).toString(), model);
        QCOMPARE(call(*c, QStringLiteral("BarCodeExist"), {code}).toBool(), exists);
        QCOMPARE(call(*c, QStringLiteral("NumForBarCode"), {code}).toDouble(), perScan);
    }

    // A barcode sent in Persian or Arabic-Indic digits is stored in Latin
    // ones; it and one stored in Persian digits before are found by every
    // form and taken for every other item in every form.
    void codesInEitherDigits()
    {
        seedItems();
        m_f.rows(QStringLiteral("INSERT INTO BarCode (BarCode, ItemID, BarDefault, NumForBarCode) "
                                "VALUES ('۰۴۰۴', 2, 1, 3)"));
        auto c = m_f.login(2);
        call(*c, QStringLiteral("SetBarCode"), {QStringLiteral("۰۳۰۳"), 1, false, 2.0});
        QCOMPARE(m_f.rows(QStringLiteral("SELECT BarCode, ItemID FROM BarCode ORDER BY rowid")),
                 (QList<QVariantList>{{QStringLiteral("۰۴۰۴"), 2}, {QStringLiteral("0303"), 1}}));
        const QList<std::pair<QString, int>> found{{QStringLiteral("0303"), 1}, {QStringLiteral("۰۳۰۳"), 1},
                                                   {QStringLiteral("٠٣٠٣"), 1}, {QStringLiteral("0404"), 2},
                                                   {QStringLiteral("۰۴۰۴"), 2}, {QStringLiteral("۱۲"), 12}};
        for (const auto &[code, item] : found) {
            QVariantList args{code, QVariant(), QVariant()};
            QCOMPARE(c->call(QStringLiteral("GetCodeOrBarCodeInfo"), args).toInt(), item);
            QCOMPARE(call(*c, QStringLiteral("BarCodeExist"), {code}).toBool(), item != 12);
            QCOMPARE(call(*c, QStringLiteral("NumForBarCode"), {code}).toDouble(), item == 1   ? 2.0
                                                                                   : item == 2 ? 3.0
                                                                                               : 0.0);
        }
        QCOMPARE(serverDetail([&] {
                     call(*c, QStringLiteral("SetBarCode"), {QStringLiteral("0404"), 3, false, 1.0});
                 }),
                 QStringLiteral("Barcode 0404 is already a barcode of item 2"));
        QCOMPARE(serverDetail([&] {
                     call(*c, QStringLiteral("SetBarCode"), {QStringLiteral("٠٣٠٣"), 3, false, 1.0});
                 }),
                 QStringLiteral("Barcode 0303 is already a barcode of item 1"));
        // Made its item's default in Latin digits: the flag moves to the row
        // stored in Persian ones, no second row.
        call(*c, QStringLiteral("SetBarCode"), {QStringLiteral("A1"), 2, true, 1.0});
        call(*c, QStringLiteral("SetBarCode"), {QStringLiteral("0404"), 2, true, 1.0});
        QCOMPARE(m_f.rows(QStringLiteral(
                     "SELECT BarCode, BarDefault FROM BarCode WHERE ItemID = 2 ORDER BY rowid")),
                 (QList<QVariantList>{{QStringLiteral("۰۴۰۴"), 1}, {QStringLiteral("A1"), 0}}));
    }

    // Item numbers are 32-bit: a code beyond them names no item, even one
    // stored under that 64-bit key or named by a barcode, and is never taken
    // for the item its lower 32 bits would give (4294967297 is not item 1).
    void codeBeyondTheItemNumbers()
    {
        seedItems();
        m_f.rows(QStringLiteral("INSERT INTO Storage (ItemID, ItemName, Model, SVisible) "
                                "VALUES (4294967297, 'بزرگ', 'X', 1)"));
        m_f.rows(QStringLiteral("INSERT INTO BarCode (BarCode, ItemID) VALUES ('B64', 4294967297)"));
        auto c = m_f.login(2);
        for (const QString &code : {QStringLiteral("4294967297"), QStringLiteral("B64")}) {
            QVariantList args{code, QVariant(), QVariant()};
            QCOMPARE(c->call(QStringLiteral("GetCodeOrBarCodeInfo"), args).toInt(), 0);
            QCOMPARE(args.at(1).toString(), QString());
            QCOMPARE(args.at(2).toString(), QString());
        }
    }

    void itemInfo()
    {
        seedItems();
        m_f.rows(QStringLiteral("INSERT INTO StorageMojudi (ItemID, StorageNo, Num) VALUES (1, 1, 3.14159)"));
        auto c = m_f.login(2);
        const auto info = [&](int item, int storage) {
            QVariantList args{item, storage, QVariant(), QVariant(), QVariant(), QVariant()};
            c->call(QStringLiteral("GetItemInfo1"), args);
            return args.mid(2);
        };
        // The cost price unrounded, the stock to thousandths.
        QCOMPARE(info(1, 1), (QVariantList{QStringLiteral("عدد"), 3.142, 2500.0, 1234.7}));
        QCOMPARE(info(1, 2), (QVariantList{QStringLiteral("عدد"), 0.0, 2500.0, 1234.7}));
        QCOMPARE(info(40, 1), (QVariantList{QString(), 0.0, 0.0, 0.0}));

        const auto nameAndUnit = [&](int item) {
            QVariantList args{item, QVariant(), QVariant()};
            c->call(QStringLiteral("GetItemNameAndUnit"), args);
            return args.mid(1);
        };
        QCOMPARE(nameAndUnit(1), (QVariantList{QStringLiteral("پيچ M6"), QStringLiteral("عدد")}));
        QCOMPARE(nameAndUnit(3), (QVariantList{QStringLiteral("واشر "), QStringLiteral("عدد")}));
        QCOMPARE(nameAndUnit(40), (QVariantList{QString(), QString()}));
    }
};

QTEST_GUILESS_MAIN(TstBarcodes)
#include "tst_barcodes.moc"

// The data module's helpers against the real server on a period database of
// the test: lookups by typed codes (quotes included), item codes and
// barcodes, the pickers, code entry in a lookup frame, the voucher editor's
// scratch row, stock valuation and profit over a small fixture of
// movements, and the lookup frame itself on screen.

#include "client/shell/dblookupframe1.h"
#include "client/shell/displayfields.h"
#include "client/shell/dm1.h"
#include "client/shell/stockvaluation.h"
#include "client/shell/windowregistry.h"
#include "common/core/errorlog.h"
#include "common/core/home.h"
#include "platform/core/datasources.h"
#include "platform/core/registry.h"
#include "platform/core/serverkey.h"
#include "platform/core/wire/server.h"
#include "server/db/perioddb.h"
#include "server/db/schema/template.h"
#include "server/session/serverstate.h"
#include "server/session/sessionhandler.h"
#include "tests/support/dialogdriver.h"
#include "tests/support/periodhome.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QPushButton>
#include <QScopeGuard>
#include <QSqlError>
#include <QSqlQuery>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

using namespace korvalis;
using namespace testing;

namespace {

// Item 7 (goods, MidBuy 90): 20 in at 100 (voucher 10 of 14030105), 20 in
// at 130 (voucher 11 of 14030210), 10 out (voucher 12 of 14030220).
// Item 8 is a service with stock 5; item 9 has stock -3. Item 20 is bought
// twice on one day (vouchers 20 and 21), item 30 once at 101. Sales
// invoice 1 (voucher 13, party 600): 3 of item 7 at 150 and 2 of item 40,
// which has no stock, at 80.
const char *const kMovements[] = {
    "INSERT INTO Storage (ItemID, ItemName, Model, MidBuy, Kind, SVisible) VALUES "
    "(7, 'Seven', '', 90, 1, 1), (8, 'Service', '', 50, 0, 1), (9, 'Short', '', 10, 1, 1), "
    "(20, 'Twice', '', 0, 1, 1), (30, 'Half', '', 90.5, 1, 1), (31, 'Half2', '', 91.5, 1, 1), "
    "(40, 'None', '', 0, 1, 1)",
    "INSERT INTO Account (SanadNum, Date1, UserID) VALUES (10, 14030105, 1), (11, 14030210, 1), "
    "(12, 14030220, 1), (13, 14030225, 1), (20, 14030301, 1), (21, 14030301, 1), (22, 14030302, 1), "
    "(23, 14030303, 1)",
    "INSERT INTO BuyFactor (FactNum, SanadNum, Date1, Rej) VALUES (1, 10, 14030105, 0), (2, 11, 14030210, "
    "0), "
    "(3, 20, 14030301, 0), (4, 21, 14030301, 0), (5, 23, 14030303, 0)",
    "INSERT INTO BuyDet (FactNum, RowNum, ItemID, ItemNum, UnitPrice) VALUES (1, 1, 7, 20, 100), "
    "(2, 1, 7, 20, 130), (3, 1, 20, 10, 100), (4, 1, 20, 10, 200), (5, 1, 30, 10, 101)",
    "INSERT INTO StoDet (SanadNum, RowNum, ItemID, ItemNum) VALUES (10, 1, 7, 20), (10, 2, 8, 5), "
    "(11, 1, 7, 20), (12, 1, 7, -10), (12, 2, 9, -3), (20, 1, 20, 10), (21, 1, 20, 10), (22, 1, 20, -5), "
    "(23, 1, 30, 10)",
    "INSERT INTO SelFactor (FactNum, CID, CName, Date1, SanadNum) VALUES (1, 600, 'Buyer', 14030225, 13)",
    "INSERT INTO SelDet (FactNum, RowNum, ItemID, ItemNum, UnitPrice) VALUES (1, 1, 7, 3, 150), "
    "(1, 2, 40, 2, 80)",
    // Profit: a credit of 700 on a group of kind -1, a debit of 300 on one
    // of kind 1, both in voucher 11.
    "INSERT OR REPLACE INTO Coll (Coll, CollName, Kind, cvisible) VALUES (97, 'Income', -1, 1), "
    "(98, 'Expense', 1, 1)",
    "INSERT INTO Moien (Moien, Coll, MoienName, MoienCode, mvisible) VALUES (99701, 97, 'In', 'I1', 1), "
    "(99801, 98, 'Out', 'O''1', 1)",
    "INSERT INTO AccDetail (SanadNum, RowNum, MoienNo, TafziliNo, Cost) VALUES (11, 1, 99701, 0, -700), "
    "(11, 2, 99801, 0, 300)",
};

// Items and barcodes: item 50 has the barcode "51" while item 51 exists
// too; item 52 is hidden; item 53 has no barcode row; item 54 a 13-digit
// barcode; item 55 a barcode with a quote.
const char *const kBarcodes[] = {
    "INSERT INTO Storage (ItemID, ItemName, Kind, SVisible) VALUES (50, 'Fifty', 1, 1), (51, 'FiftyOne', 1, "
    "1), "
    "(52, 'Hidden', 1, 0), (53, 'Bare', 1, 1), (54, 'Long', 1, 1), (55, 'Quote', 1, 1)",
    "INSERT INTO BarCode (BarCode, ItemID) VALUES ('51', 50), ('X51', 51), ('H52', 52), ('6261234567890', "
    "54), "
    "('Q''55', 55)",
};

// Parties, among them one whose code holds a quote; ledger accounts and
// detail accounts for the pickers.
const char *const kParties[] = {
    "INSERT INTO Customers (CID, CName, Code, Cvisible, MoienNo, Gender) VALUES "
    "(600, 'O''Brien', 'A''1', 1, 0, 1), (601, 'ab one', 'B1', 1, 0, 0), (602, 'abc two', 'B2', 1, 0, 0), "
    "(603, 'axb', 'B3', 1, 0, 0), (604, 'علي رضايي', 'P1', 1, 0, 0), (605, 'علي محمدي', 'P2', 1, 0, 0), "
    "(606, 'علیرضا کاظمی', 'P3', 1, 0, 0), (607, 'حسن علوي', 'P4', 1, 0, 0)",
    "INSERT INTO Tafzili (MoienNo, TafziliNo, TafziliName, TafziliCode, Tvisible) VALUES "
    "(99701, 1, 'Hidden', '01', 0), (99801, 1, 'First', '02', 1), (99801, 2, 'Second', '01', 1)",
};

class Picker : public QDialog
{
public:
    static inline int made = 0;
    explicit Picker(QWidget *parent) : QDialog(parent)
    {
        ++made;
        auto *grid = new QTableView(this);
        grid->setObjectName(QStringLiteral("DBGrid1"));
        // Chooses the second row and closes with OK once shown.
        QTimer::singleShot(0, this, [this, grid] {
            grid->setCurrentIndex(grid->model()->index(1, 0));
            accept();
        });
    }
};

} // namespace

class TstDm1Helpers : public QObject
{
    Q_OBJECT

    QTemporaryDir m_home;
    std::unique_ptr<WireServer> m_server;
    std::unique_ptr<TDM1> m_dm;
    QString m_dbPath;

    void exec(const char *sql)
    {
        PeriodDb db;
        QVERIFY(db.open(m_dbPath));
        QSqlQuery q(db.database());
        QVERIFY2(q.exec(QString::fromUtf8(sql)),
                 qPrintable(q.lastError().text() + QLatin1String(": ") + QString::fromUtf8(sql)));
    }
    QVariant value(const QString &sql)
    {
        PeriodDb db;
        if (!db.open(m_dbPath))
            return {};
        QSqlQuery q(db.database());
        return q.exec(sql) && q.next() ? q.value(0) : QVariant();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(Home::setPath(m_home.path()));
        QVERIFY(startErrorLog(QStringLiteral("korvalis")));
        QString error;
        m_dbPath =
            preparePeriod(QStringLiteral("test"), 14050101, 14051229, QStringLiteral("secret"), &error);
        QVERIFY2(!m_dbPath.isEmpty(), qPrintable(error));
        ServerState::ServerWorkingDate = 14050315;
        const QByteArray key = loadOrCreateServerKey(serverKeyPath(), &error);
        QVERIFY2(!key.isEmpty(), qPrintable(error));
        m_server = std::make_unique<WireServer>(key, makeServerSession);
        QVERIFY2(m_server->listen(0, &error), qPrintable(error));
        QVERIFY(Registry().writeInteger(QStringLiteral("Korvalis\\Other"), QStringLiteral("ServerPort"),
                                        m_server->serverPort()));
        m_dm = std::make_unique<TDM1>();
        m_dm->OpenConnection();
        QVariantList login{QStringLiteral("ADMIN"), QStringLiteral("secret")};
        QCOMPARE(m_dm->call(QStringLiteral("Login"), login).toInt(), 1);

        // Before any voucher exists.
        QCOMPARE(m_dm->GetNextSanadNum(), 1);
        for (const char *sql : kMovements)
            exec(sql);
        for (const char *sql : kBarcodes)
            exec(sql);
        for (const char *sql : kParties)
            exec(sql);
    }

    void cleanupTestCase()
    {
        m_dm.reset();
        m_server->shutdown();
    }

    // ---- lookups ------------------------------------------------------------------------

    void lookupsByTypedText()
    {
        TDM1 &dm = *m_dm;
        QCOMPARE(dm.GetNextSanadNum(), 24);
        // A party code with a quote finds what it says.
        QVERIFY(dm.CustomerCodeExist(QStringLiteral("A'1")));
        QVERIFY(!dm.CustomerCodeExist(QStringLiteral("A")));
        QString name;
        dm.GetCustomerName(QStringLiteral("A'1"), name);
        QCOMPARE(name, QStringLiteral("O'Brien"));
        dm.GetCustomerName(QStringLiteral("' OR 1=1 --"), name);
        QCOMPARE(name, QString());
        QCOMPARE(dm.GetMoienNo(98, QStringLiteral("O'1")), 99801);
        QVERIFY(dm.MoienNameExist(98, QStringLiteral("Out")));
        QVERIFY(!dm.MoienNameExist(97, QStringLiteral("Out")));
        dm.GetMoienName(99801, name);
        QCOMPARE(name, QStringLiteral("Out"));
        dm.GetMoienCollName(99801, name);
        QCOMPARE(name, QStringLiteral("Expense"));
        QCOMPARE(dm.GetCollOfMoien(99701), 97);
        QCOMPARE(dm.GetTafziliNo(99801, QStringLiteral("01")), 2);
        QCOMPARE(dm.ItemKind(8), 0);
        QString title = QStringLiteral("unchanged");
        dm.GetCustGender(600, title);
        QCOMPARE(title, QStringLiteral("خانم"));
        // Every helper leaves its scratch dataset closed.
        QVERIFY(!dm.ClientDataSet1->Active());
        QVERIFY(!dm.ClientDataSet3->Active());
    }

    void invoiceHeaders()
    {
        QString cname = QStringLiteral("x"), descr = QStringLiteral("y");
        int date = -1, next = -1;
        QVERIFY(!m_dm->GetSelFactCNameAndDate(77, cname, descr, date, next));
        QCOMPARE(cname, QString());
        QCOMPARE(descr, QString());
        QCOMPARE(date, 0);
        QCOMPARE(next, 1);
        QVERIFY(m_dm->GetSelFactCNameAndDate(1, cname, descr, date, next));
        QCOMPARE(cname, QStringLiteral("Buyer"));
        QCOMPARE(date, 14030225);
        QCOMPARE(next, 3);
    }

    void chequeTables()
    {
        exec("INSERT INTO CheckIn (CheckID, CID, BankName, ShobehName, CheckNum, PassDate, SanadNum, "
             "PSanadNum, "
             "State, Descr) VALUES (70, 600, 'Melli', 'Center', '123', 14030115, 10, 0, 1, 'first')");
        QCOMPARE(m_dm->GetCheckId(10, QStringLiteral("CheckIn")), 70);
        QCOMPARE(m_dm->GetCheckId(10, QStringLiteral("CheckOut")), 0);
        QVERIFY_THROWS_EXCEPTION(DataSetError, m_dm->GetCheckId(10, QStringLiteral("Customers")));
        QVERIFY(m_dm->SanadHasUnavailibleCheck(10));
        QVERIFY(!m_dm->SanadHasUnavailibleCheck(11));
        QString text;
        m_dm->GetCheckInInfoByPassSanad(10, text);
        QCOMPARE(text, QStringLiteral("چک شماره123\r\r\n از:Melli Center\r\r\n دريافتي از:O'Brien\r\r\n"
                                      "تاريخ وصول:1403/01/15\r\r\nfirst"));
        m_dm->GetCheckInInfoByPassSanad(11, text);
        QCOMPARE(text, QString());
    }

    // The exact barcode first, then an all-digit code as the number of an
    // item, with barcode rows or without; only visible items.
    void codeOrBarcode_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<int>("item");
        QTest::newRow("barcode equal to another item's number") << "51" << 50;
        QTest::newRow("number of an item with barcode rows") << "50" << 50;
        QTest::newRow("number with leading zeros") << "0055" << 55;
        QTest::newRow("13-digit barcode") << "6261234567890" << 54;
        QTest::newRow("hidden item by barcode") << "H52" << 0;
        QTest::newRow("hidden item by number") << "52" << 0;
        QTest::newRow("item without barcode rows") << "53" << 53;
        QTest::newRow("barcode with a quote") << "Q'55" << 55;
        QTest::newRow("past 18 digits") << "1234567890123456789012" << 0;
        QTest::newRow("digits and letters") << "5x1" << 0;
        QTest::newRow("empty") << "" << 0;
    }
    void codeOrBarcode()
    {
        QFETCH(QString, code);
        QFETCH(int, item);
        QString name = QStringLiteral("n"), model = QStringLiteral("m");
        int id = -1;
        QVERIFY(m_dm->GetCodeOrBarCodeInfo(code, name, model, id));
        QCOMPARE(id, item);
        QVERIFY(name.isEmpty() && model.isEmpty());
    }

    void detailPicker()
    {
        Windows().add(QStringLiteral("TSelectTafziliForm1"),
                      [](QWidget *parent) { return new Picker(parent); });
        Picker::made = 0;
        // No visible detail account: 0, and no picker is made.
        QCOMPARE(m_dm->SelectTafzili(99701), 0);
        QCOMPARE(Picker::made, 0);
        // The picker lists by code; its second row is "First" (code 02).
        QCOMPARE(m_dm->SelectTafzili(99801), 1);
        QCOMPARE(Picker::made, 1);
        QVERIFY(!m_dm->ClientDataSet3->Active());
        Windows().releaseAll();
    }

    // The ledger-account picker: the account under the cursor on OK, the
    // default otherwise; the picker learns the group kinds it accepts.
    void ledgerPicker()
    {
        static bool ok = true;
        static int kinds = 0;
        Windows().add(QStringLiteral("TSelectMoienForm1"), [](QWidget *parent) {
            auto *picker = new QDialog(parent);
            QTimer::singleShot(0, picker, [picker] {
                kinds = picker->property("Kind1").toInt() * 10 + picker->property("Kind2").toInt();
                ok ? picker->accept() : picker->reject();
            });
            return picker;
        });
        m_dm->MoienQuery2->ParamByName(QStringLiteral("Coll")).setValue(98);
        QCOMPARE(m_dm->SelectMoien(5, 1, 2), 99801);
        QCOMPARE(kinds, 12);
        QVERIFY(!m_dm->MoienQuery2->Active());
        Windows().releaseAll();
        ok = false;
        QCOMPARE(m_dm->SelectMoien(5, 1, 2), 5);
        Windows().releaseAll();
    }

    void formulaChecks()
    {
        exec("INSERT INTO Formule (ItemID, SItemID, Num) VALUES (30, 31, 2)");
        QVERIFY(m_dm->IsProducable1(30));
        QVERIFY(!m_dm->IsProducable1(31));
        QVERIFY(m_dm->UseInProduce1(31));
        QVERIFY(!m_dm->UseInProduce1(30));
        QVERIFY(m_dm->Formule->Filtered());
        m_dm->Formule->Close();
        m_dm->Formule->setFiltered(false);
    }

    // The voucher editor's scratch row: nothing for Cost 0; the operator is
    // the session's.
    void scratchRow()
    {
        m_dm->AccDetailCatchAddRecord({.SanadNum = 0,
                                       .RowNum = 1,
                                       .Cost = 0,
                                       .MoienNo = 99801,
                                       .TafziliNo = 0,
                                       .Descr = QStringLiteral("zero")});
        QCOMPARE(value(QStringLiteral("SELECT COUNT(*) FROM AccTrash")).toInt(), 0);
        m_dm->AccDetailCatchAddRecord({.SanadNum = 0,
                                       .RowNum = 1,
                                       .Cost = 1500.5,
                                       .MoienNo = 99801,
                                       .TafziliNo = 0,
                                       .Descr = QStringLiteral("it's")});
        QCOMPARE(
            value(QStringLiteral("SELECT UserID || '/' || Cost || '/' || Descr FROM AccTrash")).toString(),
            QStringLiteral("1/1500/it's"));
    }

    void leaveDays()
    {
        exec("INSERT INTO PersFree (PID, Date1, Date2) VALUES (3, 14030305, 14030310), (3, 14030228, "
             "14030303), "
             "(3, 14030329, 14030402), (4, 14030305, 14030306)");
        // 5 + 2 (from the month's first day) + 3 (up to the next month's
        // first day).
        QCOMPARE(m_dm->GetFreeOf(3, 14030300), 10);
    }

    // Code entry in a frame over the ledger accounts of group 98.
    void codeEntryInAFrame()
    {
        TDBLookupFrame1 frame;
        frame.DBLookupComboBox1->ListSource = m_dm->MoienQuery2;
        frame.DBLookupComboBox1->KeyField = QStringLiteral("Moien");
        frame.DBLookupComboBox1->ListField = QStringLiteral("MoienName");
        m_dm->MoienQuery2->ParamByName(QStringLiteral("Coll")).setValue(98);
        // A name that matches: nothing changes.
        frame.Edit1->setText(QStringLiteral("Out"));
        frame.Panel1Exit(frame.Panel1);
        QCOMPARE(frame.DBLookupComboBox1->KeyValue().toLongLong(), 99801);
        m_dm->SetMoienCode(frame.Panel1, 98);
        QCOMPARE(frame.Edit1->text(), QStringLiteral("Out"));
        // A code (with a quote) becomes the account's name, the account
        // chosen as if picked from the list.
        frame.Edit1->setText(QStringLiteral("O'1"));
        frame.Panel1Exit(frame.Panel1);
        QCOMPARE(frame.DBLookupComboBox1->KeyValue().toLongLong(), 0);
        m_dm->SetMoienCode(frame.Panel1, 98);
        QCOMPARE(frame.Edit1->text(), QStringLiteral("Out"));
        QCOMPARE(frame.DBLookupComboBox1->KeyValue().toLongLong(), 99801);
        QCOMPARE(m_dm->MoienQuery2->FieldByName(QStringLiteral("Moien")).AsInteger(), 99801);
        frame.Panel1Exit(frame.Panel1);
        QCOMPARE(frame.DBLookupComboBox1->KeyValue().toLongLong(), 99801);
        // An unknown code the program wrote leaves the edit empty; one the
        // user typed (the edit modified, as keys leave it) is said so
        // (client message 69) and stays as typed.
        frame.Edit1->setText(QStringLiteral("nothing"));
        frame.Panel1Exit(frame.Panel1);
        m_dm->SetMoienCode(frame.Panel1, 98);
        QCOMPARE(frame.Edit1->text(), QString());
        createMB();
        const auto noMB = qScopeGuard([] { destroyMB(); });
        frame.Edit1->setText(QStringLiteral("nothing"));
        frame.Edit1->setModified(true);
        frame.Panel1Exit(frame.Panel1);
        QString shown;
        answerNext(&shown, "OK");
        m_dm->SetMoienCode(frame.Panel1, 98);
        QCOMPARE(shown, QStringLiteral("كد مورد نظر يافت نشد"));
        QCOMPARE(frame.Edit1->text(), QStringLiteral("nothing"));
        m_dm->MoienQuery2->Close();
    }

    // ---- stock valuation and profit ---------------------------------------------------------

    void valuation_data()
    {
        QTest::addColumn<QString>("method");
        QTest::addColumn<QVariantList>("args");
        QTest::addColumn<qint64>("expected");
        using L = QVariantList;
        QTest::newRow("price in: oldest date first") << "GetItemPriceIn" << L{7, 13, 500.0} << qint64(110);
        QTest::newRow("price in: no stock gives the price")
            << "GetItemPriceIn" << L{7, 10, 500.4} << qint64(500);
        QTest::newRow("price in: negative stock") << "GetItemPriceIn" << L{9, 13, 77.0} << qint64(0);
        QTest::newRow("price in: same day, higher voucher first")
            << "GetItemPriceIn" << L{20, 23, 0.0} << qint64(167); // (2000 + 500) / 15
        QTest::newRow("price in: two purchases") << "GetItemPriceIn" << L{7, 12, 0.0} << qint64(115);
        QTest::newRow("value: newest first")
            << "GetItemPriceMojudiIn" << L{7, 14030301, 30.0} << qint64(3600);
        QTest::newRow("value: rest at MidBuy")
            << "GetItemPriceMojudiIn" << L{7, 14030301, 45.0} << qint64(5050);
        QTest::newRow("value: half to even, down")
            << "GetItemPriceMojudiIn" << L{30, 14030303, 2.5} << qint64(252); // 252.5
        QTest::newRow("value: half to even, up")
            << "GetItemPriceMojudiIn" << L{30, 14030303, 3.5} << qint64(354); // 353.5
        QTest::newRow("value: a service") << "GetItemPriceMojudiIn" << L{8, 14030301, 5.0} << qint64(0);
        QTest::newRow("MidBuy 90.5") << "GetMidBuy" << L{30} << qint64(90);
        QTest::newRow("MidBuy 91.5") << "GetMidBuy" << L{31} << qint64(92);
        QTest::newRow("MidBuy of a service") << "GetMidBuy" << L{8} << qint64(0);
        QTest::newRow("stock value: negative adds 0")
            << "GetStoragePriceMojudiIn" << L{14030301} << qint64(3600 + 3000);
        QTest::newRow("stock value before any voucher")
            << "GetStoragePriceMojudiIn" << L{14030101} << qint64(0);
    }
    void valuation()
    {
        QFETCH(QString, method);
        QFETCH(QVariantList, args);
        QFETCH(qint64, expected);
        TDM1 &dm = *m_dm;
        qint64 got = -1;
        if (method == QLatin1String("GetItemPriceIn"))
            got = dm.GetItemPriceIn(args[0].toInt(), args[1].toInt(), args[2].toDouble());
        else if (method == QLatin1String("GetItemPriceMojudiIn"))
            got = dm.GetItemPriceMojudiIn(args[0].toInt(), args[1].toInt(), args[2].toDouble());
        else if (method == QLatin1String("GetMidBuy"))
            got = dm.GetMidBuy(args[0].toInt());
        else if (method == QLatin1String("GetStoragePriceMojudiIn"))
            got = dm.GetStoragePriceMojudiIn(args[0].toInt());
        QCOMPARE(got, expected);
        QVERIFY(!dm.ClientDataSet2->Active());
    }

    void stockQuantities()
    {
        QCOMPARE(m_dm->GetItemMojudiInsanad(7, 12), 40.0);
        QCOMPARE(m_dm->GetItemMojudiIn(7, 14030220), 30.0);
        QCOMPARE(m_dm->GetItemMojudiIn(7, 14030104), 0.0);
    }

    // 3 of item 7 at cost 110, sold at 150; 2 of an item without stock cost
    // their own price.
    void invoiceProfit()
    {
        qint64 cost = -1, sale = -1;
        m_dm->GetFactorsood(1, cost, sale);
        QCOMPARE(cost, qint64(330 + 160));
        QCOMPARE(sale, qint64(450 + 160));
        m_dm->Getcustomersood(600, 14030201, 14030230, cost, sale);
        QCOMPARE(cost, qint64(490));
        QCOMPARE(sale, qint64(610));
        m_dm->Getcustomersood(600, 14030101, 14030131, cost, sale);
        QCOMPARE(cost, qint64(0));
        QCOMPARE(sale, qint64(0));
    }

    void periodProfit()
    {
        double gross = -1;
        // Month 1: no voucher moves a group; stock at its end less stock at
        // its start is 2000 of item 7 (and the service's 0).
        QCOMPARE(m_dm->GetSood(14030100, 14030200, gross), 2000.0);
        QCOMPARE(gross, 2000.0);
        // Month 2: stock grows from 2000 to 3600 (a negative cost of 1600);
        // the credit of 700 adds to the gross profit, the debit of 300 is
        // taken off after it.
        QCOMPARE(m_dm->GetSood(14030200, 14030300, gross), 1600.0 + 700.0 - 300.0);
        QCOMPARE(gross, 1600.0 + 700.0);
        // A period without vouchers or stock.
        QCOMPARE(m_dm->GetSood(13990100, 13990200, gross), 0.0);
        QCOMPARE(gross, 0.0);
    }

    // While a long walk runs, a click on another window runs no command.
    void clickDuringValuation()
    {
        QPushButton button(QStringLiteral("command"));
        int commands = 0;
        connect(&button, &QPushButton::clicked, &button, [&] { ++commands; });
        button.show();
        QVERIFY(QTest::qWaitForWindowExposed(&button));
        // Clicks through the window system, as a user's would come.
        const auto click = [&button] {
            QTest::mouseClick(button.windowHandle(), Qt::LeftButton, {}, button.rect().center());
        };
        bool modal = false;
        QTimer::singleShot(0, &button, [&] {
            modal = QApplication::activeModalWidget() != nullptr;
            click();
        });
        QCOMPARE(m_dm->GetStoragePriceMojudiIn(14030301), qint64(6600));
        QVERIFY(modal);
        QCOMPARE(commands, 0);
        QVERIFY(!QApplication::activeModalWidget());
        click();
        QCOMPARE(commands, 1);
    }

    // ---- display fields -----------------------------------------------------------------------

    void displayTexts_data()
    {
        QTest::addColumn<QString>("got");
        QTest::addColumn<QString>("expected");
        QTest::newRow("2.5004") << display::q3Text(2.5004) << "2.5";
        QTest::newRow("3") << display::q3Text(3) << "3";
        QTest::newRow("half of a thousandth to even") << display::q3Text(0.0025) << "0.002";
        QTest::newRow("month 12") << m_dm->GetMonth(14031215) << "اسفند ماه1403";
        QTest::newRow("month 1") << m_dm->GetMonth(14040101) << "فروردين ماه1404";
        QTest::newRow("month 0") << m_dm->GetMonth(14030015) << "";
        QTest::newRow("state 5") << display::chequeState(5) << "";
        QTest::newRow("state 4") << display::chequeState(4) << "برگشتي";
    }
    void displayTexts()
    {
        QFETCH(QString, got);
        QFETCH(QString, expected);
        QCOMPARE(got, expected);
    }

    // Calculated fields of rows fetched from the server.
    void displayFieldsOfRows()
    {
        TDM1 &dm = *m_dm;
        exec(
            "INSERT INTO AccDetail (SanadNum, RowNum, MoienNo, TafziliNo, Cost) VALUES (11, 3, 99801, 0, 0)");
        ClientDataSet *rows = dm.AccountDetailQuery1;
        rows->ParamByName(QStringLiteral("SanadNum")).setValue(11);
        rows->Open();
        QStringList seen;
        for (rows->First(); !rows->Eof(); rows->Next())
            seen << rows->FieldByName(QStringLiteral("Bed")).AsString() + QLatin1Char('/') +
                        rows->FieldByName(QStringLiteral("Bes")).AsString() + QLatin1Char('/') +
                        rows->FieldByName(QStringLiteral("Joze")).AsString();
        seen.sort();
        QCOMPARE(seen, QStringList({"0/0/0", "0/700/700", "300/0/300"}));
        rows->Close();

        // Keheh in the group report's words.
        ClientDataSet *groups = dm.CollMoienQuery1;
        groups->ParamByName(QStringLiteral("d1")).setValue(14030101);
        groups->ParamByName(QStringLiteral("d2")).setValue(14031229);
        for (const auto &[coll, text] :
             {std::pair{97, QStringLiteral("700 بستانکار")}, std::pair{98, QStringLiteral("300 بدهکار")}}) {
            groups->ParamByName(QStringLiteral("Coll")).setValue(coll);
            groups->Open();
            QCOMPARE(groups->FieldByName(QStringLiteral("S1")).AsString(), text);
            groups->Close();
        }

        // Quantities with their unit, without a blank in StorageT.
        exec("UPDATE Storage SET Num=2.5004, Unit1='kg' WHERE ItemID=7");
        exec("UPDATE Storage SET Num=3, Unit1='h' WHERE ItemID=8");
        dm.StorageT->Open();
        QVERIFY(dm.StorageT->Locate(QStringLiteral("ItemID"), 7));
        QCOMPARE(dm.StorageT->FieldByName(QStringLiteral("Mojudi")).AsString(), QStringLiteral("2.5kg"));
        QVERIFY(dm.StorageT->Locate(QStringLiteral("ItemID"), 8));
        QCOMPARE(dm.StorageT->FieldByName(QStringLiteral("Mojudi")).AsString(), QStringLiteral("3h"));
        QCOMPARE(dm.StorageT->FieldByName(QStringLiteral("Name")).AsString(), QStringLiteral("Service "));
        dm.StorageT->Close();

        // Invoice rows: no second-unit quantity without a ratio.
        exec("INSERT OR IGNORE INTO StName (StorageNo, StName) VALUES (0, 'Main')");
        exec("UPDATE Storage SET Div1=0, Unit2='box' WHERE ItemID=7");
        exec("UPDATE Storage SET Div1=4, Unit2='pack', Unit1='pc' WHERE ItemID=40");
        ClientDataSet *sold = dm.SelDetailQuery1;
        sold->setMasterSource(nullptr);
        sold->ParamByName(QStringLiteral("FactNum")).setValue(1);
        sold->Open();
        QVERIFY(sold->Locate(QStringLiteral("ItemID"), 7));
        QCOMPARE(sold->FieldByName(QStringLiteral("Num")).AsString(), QString());
        QCOMPARE(sold->FieldByName(QStringLiteral("Num1")).AsString(), QStringLiteral("3 kg"));
        QCOMPARE(sold->FieldByName(QStringLiteral("TotalPrice")).AsString(), QStringLiteral("450"));
        QVERIFY(sold->Locate(QStringLiteral("ItemID"), 40));
        QCOMPARE(sold->FieldByName(QStringLiteral("Num")).AsString(), QStringLiteral("0.5 pack"));
        QCOMPARE(sold->FieldByName(QStringLiteral("UnitPrice2")).AsString(), QStringLiteral("320"));
        QCOMPARE(sold->FieldByName(QStringLiteral("RowNo")).AsInteger(), 2);
        sold->Close();
        sold->setMasterSource(dm.SelFactorQuery1);
        exec("UPDATE Storage SET Num=0, Div1=0 WHERE ItemID IN (7, 8, 40)");
    }

    // ---- the lookup frame ---------------------------------------------------------------------

private:
    // A host window: the frame over the parties and an edit to leave to.
    struct Host
    {
        QWidget window;
        TDBLookupFrame1 *frame;
        QLineEdit *other;
    };
    std::unique_ptr<Host> host(bool readOnly = false)
    {
        auto h = std::make_unique<Host>();
        h->window.setLayoutDirection(Qt::RightToLeft);
        auto *layout = new QVBoxLayout(&h->window);
        h->frame = new TDBLookupFrame1(&h->window);
        h->frame->setFixedSize(200, 24);
        h->other = new QLineEdit(&h->window);
        layout->addWidget(h->frame);
        layout->addWidget(h->other);
        layout->addStretch();
        h->window.resize(260, 220);
        TDBLookupComboBox *c = h->frame->DBLookupComboBox1;
        c->ListSource = m_dm->CustomerQuery1;
        c->KeyField = QStringLiteral("CID");
        c->ListField = QStringLiteral("CName");
        h->frame->Edit1->setReadOnly(readOnly);
        m_dm->CustomerQuery1->Close();
        m_dm->CustomerQuery1->setFiltered(false);
        h->window.show();
        QApplication::setActiveWindow(&h->window);
        if (!QTest::qWaitForWindowActive(&h->window))
            qWarning("host window not active");
        return h;
    }
    QStringList listed()
    {
        QStringList names;
        ClientDataSet *ds = m_dm->CustomerQuery1;
        for (int row = 0; row < ds->rowCount(); ++row)
            names << ds->data(ds->index(row, ds->Fields().indexOf(&ds->FieldByName(QStringLiteral("CName")))))
                         .toString();
        return names;
    }

private slots:
    // What stands before the caret narrows the list; moving the caret back
    // and typing widens it again.
    void prefixBeforeCaret()
    {
        auto h = host();
        QLineEdit *edit = h->frame->Edit1;
        edit->setFocus();
        QVERIFY(edit->hasFocus());
        QVERIFY(m_dm->CustomerQuery1->Active()); // entering listed every row
        edit->setText(QStringLiteral("ab"));
        QCOMPARE(listed(), QStringList({"ab one", "abc two"}));
        edit->setCursorPosition(1);
        QTest::keyClick(edit, Qt::Key_X);
        QCOMPARE(edit->text(), QStringLiteral("axb"));
        QCOMPARE(listed(), QStringList({"axb"}));
    }

    // Typing the first letters completes the name and selects what was added.
    void completion()
    {
        auto h = host();
        QLineEdit *edit = h->frame->Edit1;
        edit->setFocus();
        QTest::keyClicks(edit, QStringLiteral("abc"));
        QCOMPARE(edit->text(), QStringLiteral("abc two"));
        QCOMPARE(edit->selectedText(), QStringLiteral(" two"));
        QCOMPARE(h->frame->DBLookupComboBox1->KeyValue().toLongLong(), 602);
    }

    // A key typed inside the text proposes nothing and drops nothing after
    // it, even where the text before the caret is a whole name ("axb").
    void typingInsideKeepsTheRest()
    {
        auto h = host();
        QLineEdit *edit = h->frame->Edit1;
        edit->setFocus();
        edit->setText(QStringLiteral("axq"));
        edit->setCursorPosition(2);
        QTest::keyClick(edit, Qt::Key_B);
        QCOMPARE(edit->text(), QStringLiteral("axbq"));
        QCOMPARE(edit->cursorPosition(), 3);
    }

    void noCompletionOn_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("text");
        QTest::newRow("Delete") << int(Qt::Key_Delete) << "ab";
        QTest::newRow("Up") << int(Qt::Key_Up) << "ab";
        QTest::newRow("Down") << int(Qt::Key_Down) << "ab";
        QTest::newRow("Backspace") << int(Qt::Key_Backspace) << "a";
    }
    void noCompletionOn()
    {
        QFETCH(int, key);
        QFETCH(QString, text);
        auto h = host();
        QLineEdit *edit = h->frame->Edit1;
        edit->setFocus();
        edit->setText(QStringLiteral("ab"));
        edit->setCursorPosition(2);
        QTest::keyClick(edit, Qt::Key(key));
        QCOMPARE(edit->text(), text);
        h->frame->DBLookupComboBox1->CloseUp(false);
    }

    // Down drops the list; Left in it lists the names containing the text,
    // Right goes back to the names beginning with it.
    void containsAndPrefix()
    {
        auto h = host();
        QLineEdit *edit = h->frame->Edit1;
        edit->setFocus();
        QTest::keyClick(edit, Qt::Key_B);
        QCOMPARE(edit->text(), QStringLiteral("b"));
        QCOMPARE(listed(), QStringList());
        // Down with an open list: the combo box takes the focus and drops down.
        QTest::keyClick(edit, Qt::Key_Down);
        QListView *list = h->frame->DBLookupComboBox1->list();
        QVERIFY(list->isVisible());
        QTest::keyClick(list, Qt::Key_Left);
        QCOMPARE(listed(), QStringList({"ab one", "abc two", "axb", "O'Brien"}));
        QTest::keyClick(list, Qt::Key_Right);
        QCOMPARE(listed(), QStringList());
        h->frame->DBLookupComboBox1->CloseUp(false);
    }

    // Leaving takes the key of the row equal to the text; none gives 0.
    void leaving_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("key");
        QTest::newRow("exact") << "axb" << qint64(603);
        QTest::newRow("only a prefix") << "ab" << qint64(0);
        QTest::newRow("with a quote") << "O'Brien" << qint64(600);
        QTest::newRow("no such name") << "zz" << qint64(0);
    }
    void leaving()
    {
        QFETCH(QString, text);
        QFETCH(qint64, key);
        auto h = host();
        h->frame->Edit1->setFocus();
        h->frame->Edit1->setText(text);
        h->other->setFocus();
        QVERIFY(h->other->hasFocus());
        QCOMPARE(h->frame->DBLookupComboBox1->KeyValue().toLongLong(), key);
        QVERIFY(!m_dm->CustomerQuery1->Filtered());
    }

    // Leaving the list for another field runs its exit step; closing the
    // window with the focus in it does not (the window's own members may be
    // gone by then, as in a dialog's destructor).
    void closingIsNoExit()
    {
        auto h = host();
        TDBLookupComboBox *c = h->frame->DBLookupComboBox1;
        int exits = 0;
        c->OnExit = [&exits] { ++exits; };
        c->setFocus();
        QTRY_VERIFY(c->hasFocus());
        h->other->setFocus();
        QTRY_COMPARE(exits, 1);
        c->setFocus();
        QTRY_VERIFY(c->hasFocus());
        h->window.close();
        QCoreApplication::processEvents();
        QCOMPARE(exits, 1);
    }

    // A read-only frame only shows: it asks the server nothing.
    void readOnlyAsksNothing()
    {
        auto h = host(true);
        QLineEdit *edit = h->frame->Edit1;
        edit->setFocus();
        QTest::keyClicks(edit, QStringLiteral("ab"));
        edit->setText(QStringLiteral("ab"));
        h->other->setFocus();
        QVERIFY(!m_dm->CustomerQuery1->Active());
    }

    // The frame dropped down over Persian names, saved for a look
    // (DROP_SHOT names the file).
    void droppedDownPicture()
    {
        auto h = host();
        QLineEdit *edit = h->frame->Edit1;
        edit->setFocus();
        for (const QChar ch : QStringLiteral("علي"))
            QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_unknown, QString(ch), Qt::NoModifier);
        QCOMPARE(listed(), QStringList({"علي رضايي", "علي محمدي"}));
        QTest::keyClick(edit, Qt::Key_Down);
        QListView *list = h->frame->DBLookupComboBox1->list();
        QVERIFY(list->isVisible());
        QCOMPARE(list->model()->rowCount(), 2);
        const QString file = qEnvironmentVariable("DROP_SHOT");
        if (!file.isEmpty()) {
            QTest::qWait(200);
            QImage shot(h->window.size(), QImage::Format_ARGB32);
            shot.fill(Qt::white);
            QPainter p(&shot);
            p.drawPixmap(0, 0, h->window.grab());
            p.drawPixmap(h->window.mapFromGlobal(list->pos()), list->grab());
            p.end();
            QVERIFY(shot.save(file));
        }
        h->frame->DBLookupComboBox1->CloseUp(false);
    }

    // The text box is found by the caption of the frame's label (without
    // the Alt letter's marker), unless it was named already.
    void textBoxNamedByItsLabel()
    {
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        auto *label = new QLabel(QStringLiteral("نام &خريدار && كد:"), &window);
        auto *frame = new TDBLookupFrame1(&window);
        auto *named = new TDBLookupFrame1(&window);
        named->Edit1->setAccessibleName(QStringLiteral("طرف حساب"));
        auto *unlabelled = new TDBLookupFrame1(&window);
        label->setBuddy(frame);
        layout->addWidget(label);
        layout->addWidget(frame);
        layout->addWidget(named);
        layout->addWidget(unlabelled);
        window.show();
        QCOMPARE(frame->Edit1->accessibleName(), QStringLiteral("نام خريدار & كد:"));
        QCOMPARE(named->Edit1->accessibleName(), QStringLiteral("طرف حساب"));
        QCOMPARE(unlabelled->Edit1->accessibleName(), QString());
    }
};

QTEST_MAIN(TstDm1Helpers)
#include "tst_dm1_helpers.moc"

#include "common/core/home.h"
#include "common/core/password.h"
#include "server/db/perioddb.h"
#include "server/db/schema/fixedaccounts.h"
#include "server/db/schema/schema.h"
#include "server/db/schema/template.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTest>
#include <sqlite3.h>
#include <unistd.h>

using namespace korvalis;

namespace {

// Declared type of each column kind of the tables' descriptions.
QString declaredType(const QString &kind)
{
    // Maps a kind word from the descriptions to the type SQLite reports. int, money and auto all
    // give INTEGER. Any kind not listed is uppercased, so "text" gives "TEXT" and "text(100)"
    // gives "TEXT(100)".
    if (kind == "int" || kind == "money" || kind == "auto")
        return "INTEGER";
    if (kind == "small")
        return "SMALLINT";
    if (kind == "float")
        return "REAL";
    if (kind == "bool")
        return "BOOLEAN";
    if (kind == "datetime")
        return "DATETIME";
    if (kind == "phone")
        return "TEXT(50)";
    if (kind == "hash")
        return "TEXT(255)";
    return kind.toUpper(); // text, text(n)
}

// Flattens a query's result into one string per row, with the fields joined by '|'. For example, a
// row holding 1 and a name gives "1|name". A query with no rows, or one that failed, gives an
// empty list. The parameter is a reference, so a caller passing std::move(q) can still use q
// afterwards, as periodFiles does.
QStringList rows(QSqlQuery &&q)
{
    QStringList out;
    while (q.next()) {
        QStringList fields;
        for (int i = 0; i < q.record().count(); ++i)
            fields << q.value(i).toString();
        out << fields.join('|');
    }
    return out;
}

} // namespace

// Shared state: m_tmp holds the template, the work copy and the home folder. m_db stays open on
// the work copy for the whole run.
class TstSchema : public QObject
{
    Q_OBJECT

    QTemporaryDir m_tmp;
    // Path of the template file itself. templateIsWholeAndPrivate checks its permissions and
    // rebuilds it; the work copy is a separate file, so rebuilding does not touch it.
    QString m_template;
    // Opened once in initTestCase. Inserts made by earlier slots, such as the rows numbered 900,
    // are still present in later slots.
    PeriodDb m_db;

    // A failed statement is only logged. The returned query is then inactive and its next() gives
    // false, so callers must check isActive() or next() themselves.
    QSqlQuery exec(const QString &sql)
    {
        QSqlQuery q(m_db.database());
        if (!q.exec(sql))
            qWarning() << sql << q.lastError().text();
        return q;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_tmp.isValid());
        // Home is set before the template is built, and the template and period tests restore this
        // same path when they finish.
        QVERIFY(Home::setPath(m_tmp.path() + "/home"));
        QString error;
        // The password given here is the one firstAdministrator later verifies against the stored
        // hash.
        QVERIFY2(makeTemplate(m_tmp.path() + "/tpl", "s3cret", &error), qPrintable(error));
        m_template = m_tmp.path() + "/tpl/KORVALIS.db";
        // Work on a copy: the tests write rows.
        QVERIFY(QFile::copy(m_template, m_tmp.path() + "/work.db"));
        // Tests write to this copy only, so the template file keeps its first-built contents until
        // templateIsWholeAndPrivate rebuilds it.
        QVERIFY2(m_db.open(m_tmp.path() + "/work.db", &error), qPrintable(error));
    }

    // Every column of the two table descriptions, in their vocabulary: int,
    // small, float (a quantity or factor), money, text, text(n), bool,
    // datetime, auto; phone = a phone number kept as text; hash = the stored
    // password form.
    void columns_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("columns");
        // The table name doubles as the data row's tag, so a failure report names the table.
        const auto row = [](const char *table, const char *columns) {
            QTest::newRow(table) << QString(table) << QString(columns);
        };
        // Accounts, vouchers and the period's own records.
        row("Coll", "Coll int, CollName text, Kind int, Code int, CollCode text, cvisible bool");
        row("Moien", "Moien int, Coll int, MoienName text(100), MoienCode text(10), mvisible bool");
        row("Tafzili", "MoienNo int, TafziliNo int, TafziliName text, TafziliCode text, Tvisible bool");
        row("Account", "SanadNum int, Date1 int, UserID int");
        row("AccDetail", "SanadNum int, RowNum int, MoienNo int, TafziliNo int, Cost money, Descr text(255)");
        row("AccDetailTrash", "SanadNum int, RowNum int, MoienNo int, TafziliNo int, Cost money, "
                              "Descr text(255), Date1 int, Time1 datetime, trashKind int, UserID int");
        row("AccTrash", "UserID int, RowNum int, MoienNo int, TafziliNo int, Cost money, Descr text(255), "
                        "sanadNum int");
        // PeriodID text(38) must be reported as TEXT(38); the size is part of the declared type
        // that is compared.
        row("info", "info text, StartDate int, EndDate int, NextAcc text, PeriodID text(38)");
        // firstRows expects L1 to L11 and Completed all 0 in the template's single row.
        row("Init", "L1 int, L2 int, L3 int, L4 int, L5 int, L6 int, L7 int, L8 int, L9 int, L10 int, "
                    "L11 int, Version int, Completed bool");
        row("Sanad", "SanadNum int");
        // Operators, access and messages.
        row("Operators",
            "UserID int, NicName text(100), Password hash, FirstName text(100), "
            "LastName text(100), Gender bool, AccessLevel small, LastStorage int, LastHesab int, "
            "LastTafzili int, Connected bool, ConnectTime datetime, UseMessage text(50)");
        row("AccessLevel", "AccessLevel int, AccessName text(100), Access1 text(200), Access2 text(200)");
        row("MoienAccess", "Moien int, AccessLevel int");
        row("StorageAccess", "AccessLevel int, StorageNo int");
        row("Messages", "UserID int, No int, Date1 int, Sender int, Message text");
        row("Reports", "ReportID int, ReportSQL text, RportTitle text, CalcFields text");
        row("ReportParam", "ReportID int, ParamName text, ParamCaption text, ParamType text, SQL text, "
                           "ListField text, KeyField text");
        // Parties, banks and phone book.
        row("Customers", "CID auto, CName text(100), Gender small, Address text(100), TelNo text(50), "
                         "MName text(100), ValidateNo money, MoienNo int, Mojudi money, Code text(10), "
                         "CGID int, Cvisible bool");
        row("CustGroup", "CGID int, CGName text, Coll int, DarsadTakhfif float");
        row("Bank",
            "BankNo auto, BankName text(100), ShobehName text(100), ShobehNo text(50), "
            "BankAddress text(100), AccNum text(100), Moien int, Length int, Width int, Date1Top int, "
            "Date1Right int, Date2Top int, Date2Right int, Price1Top int, Price1Right int, "
            "Price2Top int, Price2Right int, CName1Top int, CName1Right int, Bvisible bool");
        // The phone kind maps to TEXT(50), which gives these columns text affinity;
        // textComparesWithoutCaseAndFixedSizesStay relies on that to keep a leading zero.
        row("Tel", "Name text(100), Tel phone, Tel1 phone, Fax phone, address text(100), Date1 int");
        // Treasury.
        row("CheckIn",
            "CheckID auto, CID int, BankName text(100), ShobehName text(100), AccNum text, "
            "CheckNum text(15), Cost money, PDate int, PassDate int, Date1 int, State small, "
            "Descr text(100), SelCID int, SelSanadNum int, SanadNum int, PSanadNum int, BHesabNo int");
        row("CheckOut", "CheckID auto, BankNo int, CheckNum text(15), Cost money, PDate int, PassDate int, "
                        "Date1 int, CMoien int, CTafzili int, Descr text(100), State small, SanadNum int, "
                        "PSanadNum int");
        row("CheckCtrl", "CheckID int, row int, descr text, SanadNum int, CheckIO bool, dateflow int");
        row("Havaleh", "HNO int, CID int, Cost money, Date1 int, Descr text(100), BankName text(100), "
                       "ShobehName text(100), SanadNum int, Kind bool");
        // Invoices.
        row("SelFactor",
            "FactNum int, CID int, CName text(100), Date1 int, SanadNum int, TotalPrice money, "
            "OtherPrices money, NaghdPrice money, CheckPrice money, Nesieh money, Takhfif money, "
            "Pre1 bool, Rej bool, Descr text(100), RMoien int, ResellerCost money, HesabNo int, "
            "HesabTafzili int, SoodAghsatMoien int");
        row("BuyFactor",
            "FactNum int, CID int, CName text(100), Date1 int, SanadNum int, TotalPrice money, "
            "OtherPrices money, NaghdPrice money, CheckPrice money, Nesieh money, Takhfif money, "
            "Rej bool, Descr text(100), BFactNum text(10)");
        // MidPrice is float in SelDet and SelTrash, so a fractional cost such as 1275.25 is stored
        // as given; the sales test checks this.
        row("SelDet", "FactNum int, RowNum small, ItemID int, StorageNo int, ItemNum float, UnitPrice money, "
                      "MidPrice float, RejNum float, Descr text(100), PosPrice int");
        row("BuyDet", "FactNum int, RowNum small, ItemID int, StorageNo int, ItemNum float, UnitPrice money, "
                      "RejNum float, Descr text(100), temp float");
        row("SelTrash", "UserID int, RowNum small, ItemID int, StorageNo int, ItemNum float, "
                        "UnitPrice money, MidPrice float, RejNum float, Descr text(100), FactNum int");
        row("BuyTrash", "UserID int, RowNum small, ItemID int, StorageNo int, ItemNum float, "
                        "UnitPrice money, RejNum float, Descr text(100), FactNum int");
        row("FactCName", "FactNum int, CName text, BuyOrSel bool, UserID int");
        row("SelRej",
            "FactNum int, CID int, CName text(100), Date1 int, BFactNum text(10), TotalPrice money, "
            "OtherPrices money, NaghdPrice money, CheckPrice money, Nesieh money, Takhfif money, "
            "SanadNum int");
        row("SelRejDet", "FactNum int, RowNum small, ItemID int, StorageNo int, ItemNum float, "
                         "UnitPrice money, RejNum float, Descr text(100)");
        row("BuyRej", "FactNum int, Date1 int, TotalPrice money, NaghdPrice money, CheckPrice money, "
                      "Nesie money, Kasri money, SanadNum int");
        row("BuyRejDet", "FactNum int, RowNum small, ItemID int, StorageNo int, ItemNum float, "
                         "UnitPrice money, RejNum float, Descr text(100)");
        row("Serial", "ItemID int, Serial text, BuyFactNo int, SelFactNo int");
        row("SerialTmp", "ItemID int, Serial text, BuyFactNo int, SelFactNo int");
        // Items and stock.
        row("Storage",
            "ItemID auto, ItemName text(100), Model text(100), Unit1 text, Unit2 text, Div1 float, "
            "Num float, PNum float, MidP float, MidBuy float, MinNum float, MaxNum float, "
            "StorageNo small, SelPrice money, CollSelPrice money, MinSelPrice money, "
            "MinColl float, Kind small, MoienNo int, TafziliNo small, SVisible bool");
        row("StorageMojudi", "ItemID int, StorageNo int, Num float");
        row("StoDet", "SanadNum int, RowNum int, ItemID int, StorageNo int, ItemNum float, Descr text");
        row("StName", "StorageNo int, StName text(100)");
        row("StGroups", "TafziliNo int, GroupName text");
        row("BarCode", "BarCode text, ItemID int, BarDefault bool, NumForBarCode float");
        row("Formule", "ItemID int, SItemID int, Num float");
        row("STGMaster", "STGID int, Date1 int, SanadNum int, Open1 bool");
        row("STGardani", "STGID int, RowNum int, ItemID int, StorageNo int, ItemNum float, Descr text");
        row("ConvertItem", "SanadNum int, ItemID int, StorageNo int, ItemNum float, UnitPrice money, "
                           "Descr text");
        // Payroll and attendance.
        row("Personel",
            "PID auto, First_name text(100), LastName text(100), FName text(100), SHNo text(15), "
            "Gender bool, Semat text, Subject text(30), Base money, Adress text(100), MoienNo int, "
            "Date1 int, Pvisible bool");
        row("PersPay", "PID int, DatePay int, PayDate int, Date1 int, DateBase int, Base money, Att money, "
                       "Bimeh money, Maliat money, PrePay int, HouseAdd int, ChildAdd int, BoneAdd int, "
                       "OtherAdd int, OtherSub int, Descr text(100), SanadNum int");
        row("PrePersPay", "ID int, PID int, Date1 int, Date2 int, Cost int, Descr text(100), SanadNum int");
        row("PersFree", "FID auto, PID int, Date1 int, Date2 int, Descr text(100)");
        row("IODate", "PID int, Date1 int, ITime datetime, OTime datetime, Completed bool");
        // Instalments, loans, guarantees and assets.
        row("Aghsat", "AghsatID int, CID int, SanadNum int, Cost money, FinCost money, GhestCost money, "
                      "AghsatNum int, Descr text, SoodMoien int");
        row("AghsatDetail",
            "AghsatID int, GhestNo small, Cost money, Date1 int, Checked bool, CheckNum text, "
            "Descr text(100), SanadNum int, Completed money, Date2 int, Delay int, "
            "DelayCost int");
        row("Loan",
            "LoanID int, LoanName text, Descr text, LoanCost money, FinalCost money, CostBenefit int, "
            "AghsatNum int, HesabNo int, MoienNo int, SanadNum int");
        row("LoanGhest", "LoanID int, AghsatID int, DatePay int, PayDate int, GhestCost money, SanadNum int, "
                         "Delay int, DelayCost money, Completed money, CheckNum text, Descr text, "
                         "SoodMoien int, Payed bool");
        row("LoanGhestDet", "LoanID int, AghsatID int, GhestCost money, DatePay int");
        row("Zemanat", "ZemanatNo int, ZemanatName text, CheckNum text, Descr text, Cname text, Kind int, "
                       "CtrlIO bool, Cost money, Date1 int, ReturnDate1 int, ReturnDate2 int, CID int");
        row("ConstProperty", "PropNO int, PropName text, MoienNO int, SanadNum int, Date1 int, year1 int, "
                             "PropCost money, Descr text");
        row("Destroy", "PropNo int, DestNo int, SanadNum int, Yearth int, Descr text, DestCost money");
    }

    void columns()
    {
        QFETCH(QString, table);
        QFETCH(QString, columns);
        const QStringList expected = columns.split(", ");
        // table_info returns one row per column in declared order. A table that does not exist
        // returns no rows, so i stays 0 and the final count comparison fails.
        QSqlQuery q = exec(QString("PRAGMA table_info(\"%1\")").arg(table));
        int i = 0;
        while (q.next()) {
            // Checked before expected[i] is indexed, so a column beyond the description is
            // reported by name instead of reading past the end of the list.
            QVERIFY2(i < expected.size(), qPrintable("extra column " + q.value("name").toString()));
            // The name is the text before the first space, and the kind is everything after it.
            // For example, "MoienName text(100)" gives the name MoienName and the kind text(100).
            const QString name = expected[i].section(' ', 0, 0);
            const QString kind = expected[i].section(' ', 1);
            QCOMPARE(q.value("name").toString(), name);
            QCOMPARE(q.value("type").toString(), declaredType(kind));
            const bool key = q.value("pk").toInt() > 0;
            // Booleans must always hold a value: they are NOT NULL with a default of 0, even
            // though the NOT NULL flag also exempts them from the numeric default check below.
            if (kind == "bool") {
                QVERIFY2(q.value("notnull").toBool(), qPrintable(name));
                QCOMPARE(q.value("dflt_value").toString(), QString("0"));
            }
            // Numbers default to 0, except keys, the columns that make up a
            // unique number (NOT NULL) and the two that a default would
            // break: the unique journal row and the checked ledger account.
            const bool noDefault = key || q.value("notnull").toBool() ||
                                   (table == "CheckCtrl" && name == "row") ||
                                   (table == "AccTrash" && name == "MoienNo");
            // Only numeric kinds need the 0 default. Text, bool, datetime and auto are not checked
            // here; auto columns are keys and are exempt anyway.
            if ((kind == "int" || kind == "small" || kind == "money" || kind == "float") && !noDefault)
                QCOMPARE(q.value("dflt_value").toString(), QString("0"));
            if (kind.startsWith("text") || kind == "phone" || kind == "hash") {
                const char *collation = nullptr;
                // The metadata call writes the declared collation name into collation. Passing
                // null for the database name makes SQLite search every attached database for the
                // table.
                QVERIFY(sqlite3_table_column_metadata(m_db.handle(), nullptr, table.toUtf8(), name.toUtf8(),
                                                      nullptr, &collation, nullptr, nullptr,
                                                      nullptr) == SQLITE_OK);
                // Texts compare without letter case as the old engine did;
                // password hashes compare exactly.
                QCOMPARE(QString(collation), QString(kind == "hash" ? "BINARY" : "NOCASE"));
            }
            ++i;
        }
        // Catches columns that the description lists but the table lacks.
        QCOMPARE(i, expected.size());
    }

    void everyTableIsDescribed()
    {
        QSqlQuery q = exec("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name");
        QStringList tables;
        while (q.next())
            tables << q.value(0).toString();
        // Compared with both the schema constant and the literal 61. Changing the constant without
        // changing the tables, or the other way round, makes the test fail.
        QCOMPARE(tables.size(), schema::TableCount);
        QCOMPARE(tables.size(), 61);
    }

    // The keys the tables' descriptions name.
    void keys_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QStringList>("key");
        // Only tables with a declared primary key are listed. Tables without one are left out,
        // since for them the query below returns an empty list.
        const auto row = [](const char *table, QStringList key) {
            QTest::newRow(table) << QString(table) << key;
        };
        row("Coll", {"Coll"});
        row("Moien", {"Moien"});
        row("Tafzili", {"MoienNo", "TafziliNo"});
        row("Account", {"SanadNum"});
        row("AccDetail", {"SanadNum", "RowNum"});
        row("AccTrash", {"UserID", "RowNum"});
        row("Operators", {"UserID"});
        row("AccessLevel", {"AccessLevel"});
        row("Customers", {"CID"});
        row("CustGroup", {"CGID"});
        row("Bank", {"BankNo"});
        row("CheckIn", {"CheckID"});
        row("CheckOut", {"CheckID"});
        row("Havaleh", {"HNO"});
        row("SelFactor", {"FactNum"});
        row("BuyFactor", {"FactNum"});
        row("BuyRej", {"FactNum"});
        row("Storage", {"ItemID"});
        row("StName", {"StorageNo"});
        row("Personel", {"PID"});
        row("PersFree", {"FID"});
        row("Aghsat", {"AghsatID"});
        row("Loan", {"LoanID"});
        row("Zemanat", {"ZemanatNo"});
        row("ConstProperty", {"PropNO"});
    }

    void keys()
    {
        QFETCH(QString, table);
        QFETCH(QStringList, key);
        // pk holds the column's position within the primary key. Ordering by it checks composite
        // keys in their order, for example MoienNo then TafziliNo for Tafzili.
        QSqlQuery q =
            exec(QString("SELECT name FROM pragma_table_info('%1') WHERE pk > 0 ORDER BY pk").arg(table));
        QStringList actual;
        while (q.next())
            actual << q.value(0).toString();
        QCOMPARE(actual, key);
    }

    // Numbers drawn as "maximum plus one" cannot be stored twice.
    void maxPlusOneNumbersAreUnique_data()
    {
        QTest::addColumn<QString>("insert");
        // Each statement is run twice on the shared work copy. The first run must succeed, so
        // these values must not collide with template rows or rows added by earlier slots.
        QTest::newRow("voucher") << "INSERT INTO Account (SanadNum, Date1, UserID) VALUES (900, 0, 1)";
        QTest::newRow("voucher row") << "INSERT INTO AccDetail (SanadNum, RowNum) VALUES (900, 1)";
        QTest::newRow("sales invoice") << "INSERT INTO SelFactor (FactNum) VALUES (900)";
        QTest::newRow("purchase invoice") << "INSERT INTO BuyFactor (FactNum) VALUES (900)";
        QTest::newRow("sales return") << "INSERT INTO SelRej (FactNum) VALUES (900)";
        QTest::newRow("transfer") << "INSERT INTO Havaleh (HNO) VALUES (900)";
        // CheckCtrl is unique on CheckID and row together, and row has no default (see noDefault
        // above).
        QTest::newRow("cheque journal") << "INSERT INTO CheckCtrl (CheckID, row) VALUES (5, 900)";
        QTest::newRow("message") << "INSERT INTO Messages (UserID, No) VALUES (1, 900)";
        QTest::newRow("stock movement") << "INSERT INTO StoDet (SanadNum, RowNum, ItemID) VALUES (900, 1, 7)";
        QTest::newRow("stock figure")
            << "INSERT INTO StorageMojudi (ItemID, StorageNo, Num) VALUES (7, 1, 0)";
        QTest::newRow("loan plan") << "INSERT INTO LoanGhestDet (LoanID, AghsatID) VALUES (3, 900)";
        QTest::newRow("depreciation") << "INSERT INTO Destroy (PropNo, DestNo) VALUES (3, 900)";
        QTest::newRow("stock-taking") << "INSERT INTO STGMaster (STGID) VALUES (900)";
    }

    void maxPlusOneNumbersAreUnique()
    {
        QFETCH(QString, insert);
        QSqlQuery q(m_db.database());
        QVERIFY2(q.exec(insert), qPrintable(q.lastError().text()));
        // The second, identical insert must be refused, and the error text must name a UNIQUE
        // constraint rather than some other failure.
        QVERIFY(!q.exec(insert));
        QVERIFY(q.lastError().text().contains("UNIQUE", Qt::CaseInsensitive));
    }

    void rowsTheSystemMayRepeat()
    {
        // The same barcode may stand on two rows, and a second row of a
        // trashed voucher is no conflict.
        for (int i = 0; i < 2; ++i) {
            QVERIFY(
                exec("INSERT INTO BarCode (BarCode, ItemID, BarDefault) VALUES ('123', 5, 0)").isActive());
            QVERIFY(exec("INSERT INTO AccDetailTrash (SanadNum, RowNum) VALUES (5, 1)").isActive());
        }
        // Both barcode rows were kept, so the count is "2".
        QCOMPARE(rows(exec("SELECT count(*) FROM BarCode WHERE BarCode = '123'")), QStringList{"2"});
        // Prepayments are inserted without their ID: the database numbers them.
        QVERIFY(
            exec("Insert Into PrePerspay(PID,Date1,Date2,Cost,Descr,SanadNum) Values(1,14030101,0,500,'x',0)")
                .isActive());
        QSqlQuery id = exec("SELECT ID FROM PrePersPay");
        QVERIFY(id.next());
        // An ID above 0 shows that the database assigned the number itself.
        QVERIFY(id.value(0).toInt() > 0);
    }

    void textComparesWithoutCaseAndFixedSizesStay()
    {
        QVERIFY(exec("INSERT INTO Storage (ItemID, ItemName, Model) VALUES (77, 'Lamp', 'X1')").isActive());
        // With NOCASE, 'LAMP' finds 'Lamp' and 'x1' finds 'X1'.
        QSqlQuery q = exec("SELECT ItemID FROM Storage WHERE ItemName = 'LAMP' AND Model = 'x1'");
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toInt(), 77);
        // A phone number keeps its leading 0.
        QVERIFY(exec("INSERT INTO Tel (Name, Tel) VALUES ('a', '02155551234')").isActive());
        QCOMPARE(rows(exec("SELECT Tel FROM Tel")), QStringList{"02155551234"});
    }

    void scratchRowsNeedAnExistingLedgerAccount()
    {
        // 1001 is one of the fixed ledger accounts that fixedChart checks, so this row is
        // accepted.
        QVERIFY(
            exec("INSERT INTO AccTrash (UserID, RowNum, MoienNo, Cost) VALUES (1, 1, 1001, 5)").isActive());
        QSqlQuery q(m_db.database());
        // Ledger 9999 does not exist. The refusal holds only while this connection enforces
        // foreign keys, which SQLite leaves off unless it is turned on.
        QVERIFY(!q.exec("INSERT INTO AccTrash (UserID, RowNum, MoienNo, Cost) VALUES (1, 2, 9999, 5)"));
        QVERIFY(q.lastError().text().contains("FOREIGN KEY", Qt::CaseInsensitive));
        // The voucher editor's own statement finds the table there and fails harmlessly.
        QVERIFY(!q.exec("CREATE TABLE [AccTrash] ( \t[UserID] int  NOT NULL ,  [RowNum] int  NOT NULL )"));
    }

    // The fixed groups and ledger accounts the postings use by number.
    void fixedChart_data()
    {
        // Each ledger row carries its group, derived as number / 100. For example, 1605 / 100
        // gives group 16.
        QTest::addColumn<int>("number");
        QTest::addColumn<int>("group"); // 0 for a group
        for (int m : {1001, 1401, 1402, 1501, 1502, 1601, 1603, 1604, 1605, 1607,
                      1701, 1702, 1801, 5101, 5201, 5301, 5302, 5401, 5402, 6101})
            QTest::addRow("ledger %d", m) << m << m / 100;
        // Groups are tagged with 0, which sends fixedChart to the Coll branch.
        for (int c : {10, 11, 12, 13, 15, 40, 51, 52, 53, 54, 60})
            QTest::addRow("group %d", c) << c << 0;
    }

    void fixedChart()
    {
        QFETCH(int, number);
        QFETCH(int, group);
        QSqlQuery q(m_db.database());
        // A group is looked up in Coll. A ledger account is joined to its group so that the group
        // number can be compared as well.
        if (group == 0) {
            q.prepare("SELECT CollName, CollCode, cvisible FROM Coll WHERE Coll = ?");
            q.addBindValue(number);
        } else {
            q.prepare("SELECT MoienName, MoienCode, mvisible, Coll.Coll FROM Moien JOIN Coll ON "
                      "Coll.Coll = Moien.Coll WHERE Moien = ?");
            q.addBindValue(number);
        }
        QVERIFY(q.exec());
        QVERIFY2(q.next(), "missing from the template");
        // The name may have any content, but it must not be blank.
        QVERIFY(!q.value(0).toString().trimmed().isEmpty());
        // The code is the number written as text; for example, ledger 1605 must have code "1605".
        QCOMPARE(q.value(1).toString(), QString::number(number));
        // The visible flag must be 1, so each fixed account can be seen.
        QCOMPARE(q.value(2).toInt(), 1);
        if (group != 0)
            QCOMPARE(q.value(3).toInt(), group);
    }

    void groupKindsKeepTheStatementsRight()
    {
        // Balance-sheet groups carry their balances into the next period.
        QCOMPARE(
            rows(exec("SELECT Coll FROM Coll WHERE Kind = 0 AND Coll IN (10,11,13,14,17,18,40,60) ")).size(),
            8);
        // Stock, sales, purchases and returns are counted by number in the
        // cost of sales; as permanent or income groups they would count twice.
        QCOMPARE(rows(exec("SELECT Coll FROM Coll WHERE Kind IN (0, 1, -1) AND Coll IN (15,51,52,53,54)")),
                 QStringList());
    }

    void firstRows()
    {
        // Twelve fields, all "0", in the template's single Init row.
        QCOMPARE(rows(exec("SELECT L1,L2,L3,L4,L5,L6,L7,L8,L9,L10,L11,Completed FROM Init")),
                 QStringList{"0|0|0|0|0|0|0|0|0|0|0|0"});
        QCOMPARE(rows(exec("SELECT count(*) FROM info")), QStringList{"1"});
        QCOMPARE(rows(exec("SELECT AccessLevel FROM AccessLevel")), QStringList{"1"});
        // Exactly one storage, number 1, with its name.
        QCOMPARE(rows(exec("SELECT StorageNo, StName FROM StName")), QStringList{"1|انبار مرکزي"});
        // Party 1, the miscellaneous party, with a ledger account of its own.
        QCOMPARE(rows(exec("SELECT C.CName, G.CGID FROM Customers C, CustGroup G, Moien M "
                           "WHERE C.CID = 1 AND C.CGID = G.CGID AND M.Moien = C.MoienNo")),
                 QStringList{"متفرقه|1"});
        // The cheques a cleared period keeps are never taken for open or due cheques.
        QCOMPARE(rows(exec("SELECT CheckID FROM CheckIn")), QStringList{"1"});
        QCOMPARE(rows(exec("SELECT CheckID FROM CheckOut")), QStringList{"1"});
        QCOMPARE(rows(exec("Select CheckID From CheckIn Where State=0 Or State=-1 Union All "
                           "Select CheckID From CheckOut Where State=0 Or State=-1")),
                 QStringList());
    }

    void firstAdministrator()
    {
        // The template must hold exactly one operator; the final !q.next() checks this.
        QSqlQuery q = exec("SELECT UserID, NicName, AccessLevel, Connected, Password FROM Operators");
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toInt(), 1);
        QCOMPARE(q.value(2).toInt(), 1);
        QCOMPARE(q.value(3).toInt(), 0);
        const QString stored = q.value(4).toString();
        // The plain password must not appear in the stored form.
        QVERIFY(!stored.contains("s3cret"));
        QVERIFY(VerifyPassword1(q.value(1).toString(), "s3cret", stored));
        // The stored hash must also reject an empty password, not just accept the correct one.
        QVERIFY(!VerifyPassword1(q.value(1).toString(), "", stored));
        QVERIFY(!q.next());
    }

    void emptyPasswordUnlessSet()
    {
        QString error;
        const QString dir = m_tmp.path() + "/tpl-empty";
        // A null password builds the template; verification below then succeeds with "".
        QVERIFY2(makeTemplate(dir, QString(), &error), qPrintable(error));
        PeriodDb db;
        QVERIFY2(db.open(dir + "/KORVALIS.db", &error), qPrintable(error));
        QSqlQuery q(db.database());
        QVERIFY(q.exec("SELECT NicName, Password FROM Operators WHERE UserID = 1") && q.next());
        QVERIFY(VerifyPassword1(q.value(0).toString(), "", q.value(1).toString()));
    }

    void templateIsWholeAndPrivate()
    {
        // Hidden files are listed too, so any journal or temporary file left by the build fails
        // the test.
        const QStringList left = QDir(m_tmp.path() + "/tpl").entryList(QDir::Files | QDir::Hidden);
        QCOMPARE(left, QStringList{"KORVALIS.db"});
        // 0x0077 covers Qt's group and other permission bits. The result must be empty, so only
        // the owner has any access to the template.
        QCOMPARE(QFileInfo(m_template).permissions() & 0x0077, QFile::Permissions());
        // Rebuilding replaces it in place.
        QString error;
        // A second build into the same folder must succeed and leave only the one file.
        QVERIFY2(makeTemplate(m_tmp.path() + "/tpl", "other", &error), qPrintable(error));
        QCOMPARE(QDir(m_tmp.path() + "/tpl").entryList(QDir::Files | QDir::Hidden),
                 QStringList{"KORVALIS.db"});
    }

    void unwritableTemplateFolder_data()
    {
        QTest::addColumn<QString>("dir");
        // Three ways to fail: the path runs through a regular file, an absolute path lies on a
        // file system that cannot be written, and KORVALIS.db already exists as a non-empty
        // folder.
        QTest::newRow("under a file") << "file/EmptyDB";
        QTest::newRow("read-only file system") << "/proc/korvalis-template";
        QTest::newRow("folder in the way") << "blocked";
    }

    void unwritableTemplateFolder()
    {
        QFETCH(QString, dir);
        QTemporaryDir tmp;
        QFile file(tmp.path() + "/file");
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        // Sets up the blocked case: KORVALIS.db is a folder containing another folder, so it
        // cannot be replaced by a file.
        QVERIFY(QDir(tmp.path()).mkpath("blocked/KORVALIS.db/inside"));
        // The absolute case is used as it stands; the others are placed inside the temporary
        // folder.
        const QString target = QDir::isAbsolutePath(dir) ? dir : tmp.path() + "/" + dir;
        // A snapshot of the folder's entries before the attempt; after the failed build the
        // entries must be the same, so nothing was created or removed.
        const QStringList before =
            QDir(tmp.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        QString error;
        QVERIFY(!makeTemplate(target, "", &error));
        // The error must name the full path of the file that could not be made.
        QVERIFY2(error.contains(target + "/KORVALIS.db"), qPrintable(error));
        QCOMPARE(QDir(tmp.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), before);
        // The blocking folder is still there, with its contents unchanged.
        QCOMPARE(
            QDir(tmp.path() + "/blocked").entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            QStringList{"KORVALIS.db"});
    }

    void readOnlyTemplateFolder()
    {
        // Skipped when running as root, since root can write despite the folder's permissions.
        if (::geteuid() == 0)
            QSKIP("the superuser writes into read-only folders");
        QTemporaryDir tmp;
        // The owner may only read and enter the folder, not create files in it.
        QVERIFY(QFile::setPermissions(tmp.path(), QFile::ReadOwner | QFile::ExeOwner));
        QString error;
        QVERIFY(!makeTemplate(tmp.path(), "", &error));
        QVERIFY2(error.contains(tmp.path() + "/KORVALIS.db"), qPrintable(error));
        // Write permission is given back before listing, which also lets QTemporaryDir remove the
        // folder afterwards. The listing must then be empty, showing nothing was left behind.
        QFile::setPermissions(tmp.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QCOMPARE(QDir(tmp.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList());
    }

    // Period files take the lowest free serial number and never replace a file.
    void periodFiles_data()
    {
        // The "gap" case takes 2 between 1 and 3. In the "other case" case, a name that differs
        // only in letter case still occupies serial 1, so 2 is used.
        QTest::addColumn<QStringList>("present");
        QTest::addColumn<QString>("created");
        QTest::newRow("first") << QStringList() << "KORVALIS1.db";
        QTest::newRow("gap") << QStringList{"KORVALIS1.db", "KORVALIS3.db"} << "KORVALIS2.db";
        QTest::newRow("other case") << QStringList{"korvalis1.DB"} << "KORVALIS2.db";
    }

    void periodFiles()
    {
        QFETCH(QStringList, present);
        QFETCH(QString, created);
        // A fresh home for each data row, so only the listed files are present.
        QTemporaryDir home;
        QVERIFY(Home::setPath(home.path()));
        QString error;
        // The template is built first, since createPeriod copies it.
        QVERIFY2(ensureTemplate("", &error), qPrintable(error));
        const QString db = Home::dir("DB");
        // Each existing name gets the content "keep". Reading the same content back afterwards
        // shows that no existing file was overwritten.
        for (const QString &name : present) {
            QFile f(db + "/" + name);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("keep");
        }
        QString path;
        QVERIFY2(createPeriod("دوره ۱۴۰۳", 14030101, 14031230, &path, &error), qPrintable(error));
        QCOMPARE(path, db + "/" + created);
        for (const QString &name : present) {
            QFile f(db + "/" + name);
            QVERIFY(f.open(QIODevice::ReadOnly));
            QCOMPARE(f.readAll(), QByteArray("keep"));
        }
        // Exactly one file was added to the DB folder.
        QCOMPARE(QDir(db).entryList(QDir::Files | QDir::Hidden).size(), present.size() + 1);
        PeriodDb period;
        QVERIFY2(period.open(path, &error), qPrintable(error));
        QSqlQuery q(period.database());
        QVERIFY(q.exec("SELECT info, StartDate, EndDate FROM info"));
        // rows() takes q by reference, so q is still usable for the next statement.
        QCOMPARE(rows(std::move(q)), QStringList{"دوره ۱۴۰۳|14030101|14031230"});
        // Ledger 1001 is present, so the new period was made from the template's chart.
        QVERIFY(q.exec("SELECT count(*) FROM Moien WHERE Moien = 1001") && q.next());
        QCOMPARE(q.value(0).toInt(), 1);
        // Restores the class's home folder for the slots that follow.
        QVERIFY(Home::setPath(m_tmp.path() + "/home"));
    }

    void periodFromMissingOrBrokenTemplate()
    {
        QTemporaryDir home;
        QVERIFY(Home::setPath(home.path()));
        QString error;
        // A sentinel value: on failure createPeriod must leave path untouched.
        QString path = "unchanged";
        // A fresh home has no template yet, so creating a period fails and the error names the
        // template path.
        QVERIFY(!createPeriod("x", 0, 0, &path, &error));
        QVERIFY2(error.contains(templatePath()), qPrintable(error));
        QCOMPARE(path, QString("unchanged"));
        // A template that is not a database leaves no period file behind.
        QVERIFY(Home::makeDir(home.path() + "/EmptyDB"));
        QFile bad(templatePath());
        QVERIFY(bad.open(QIODevice::WriteOnly));
        // 4096 bytes of 'x' are not a database, so the copy made from it must be refused.
        bad.write(QByteArray(4096, 'x'));
        bad.close();
        QVERIFY(!createPeriod("x", 0, 0, &path, &error));
        QVERIFY2(error.contains(templatePath()), qPrintable(error));
        // No partial period file stays in the DB folder.
        QCOMPARE(QDir(home.path() + "/DB").entryList(QDir::Files | QDir::Hidden), QStringList());
        QVERIFY(Home::setPath(m_tmp.path() + "/home"));
    }

    void firstPeriodOnce()
    {
        QTemporaryDir home;
        QVERIFY(Home::setPath(home.path()));
        QString error;
        QString path;
        // The first call creates the template and KORVALIS1.db and returns the new file's path.
        QVERIFY2(ensureFirstPeriod("اول", 14030101, 14031230, "", &path, &error), qPrintable(error));
        QCOMPARE(path, home.path() + "/DB/KORVALIS1.db");
        QVERIFY(QFileInfo(templatePath()).isFile());
        // The second call still succeeds but creates nothing and returns an empty path. The folder
        // listing then shows only the first file.
        QVERIFY2(ensureFirstPeriod("دوم", 14040101, 14041229, "", &path, &error), qPrintable(error));
        QCOMPARE(path, QString());
        QCOMPARE(QDir(home.path() + "/DB").entryList(QDir::Files | QDir::Hidden),
                 QStringList{"KORVALIS1.db"});
        QVERIFY(Home::setPath(m_tmp.path() + "/home"));
    }
};

// A GUI-less test main for TstSchema; the moc output included below provides the Q_OBJECT code for
// the slots.
QTEST_GUILESS_MAIN(TstSchema)
#include "tst_schema.moc"

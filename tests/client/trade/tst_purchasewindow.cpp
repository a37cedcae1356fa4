// The purchase invoice window against the real server program, its calls read
// at the client's connection: the worked purchase read back row by row from
// the period file, rows in the second unit and removed rows, the sales return
// with its correction and deletion, a posting that fails with a pending
// cheque, the checks before posting, and the two modes on screen.

#include "client/parts/edits/dateedit.h"
#include "client/parts/edits/numberedits.h"
#include "client/parts/items/selectitem.h"
#include "client/shell/clientstate.h"
#include "client/shell/dblookupframe1.h"
#include "client/shell/dm1.h"
#include "client/shell/windowregistry.h"
#include "client/trade/invoices/buyform1.h"
#include "client/trade/windows.h"
#include "common/core/password.h"
#include "platform/core/dataset/clientdataset.h"
#include "tests/client/trade/invoicetesting.h"
#include "tests/support/clientfixture.h"
#include "tests/support/dialogdriver.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using namespace korvalis;
using namespace testing;
using namespace Qt::StringLiterals;

namespace {

const QString kSupplier = u"بازرگاني نوين"_s;

// The issued-cheque window as the purchase window reaches it through the
// registry: each cheque asked for is answered from a script (an amount, 0 for
// a cancel) and entered as the real window would, a pending cheque of the
// connection.
class ChequeDouble : public QDialog
{
    Q_OBJECT
public:
    using QDialog::QDialog;
    static inline QList<qint64> script;
    static inline QList<qint64> asked;

    Q_INVOKABLE bool NewDependentCheck(const QString &, int, qint64 Amount)
    {
        asked << Amount;
        const qint64 entered = script.isEmpty() ? 0 : script.takeFirst();
        if (entered == 0)
            return false;
        DM1->AddDependentCheckOut({.BankNo = 1,
                                   .Cost = entered,
                                   .CheckNum = u"445566"_s,
                                   .PDate = State.WorkingDate,
                                   .PassDate = 14030901,
                                   .Descr = u"خريد"_s,
                                   .MoienNo = 1117,
                                   .TafziliNo = 0,
                                   .SanadNum = -1});
        return true;
    }
};

// The registration slip: notes what it was given.
class SlipDouble : public QDialog
{
    Q_OBJECT
public:
    using QDialog::QDialog;
    static inline QStringList given;
    Q_INVOKABLE void PrintBuy(const QString &AmountText, const QString &, const QString &NumberText)
    {
        given << AmountText + u'/' + NumberText;
    }
};

} // namespace

class TstPurchaseWindow : public QObject
{
    Q_OBJECT

    ClientFixture m_client;
    std::unique_ptr<TBuyForm1> m_form;
    TInvoiceForm::Options m_options;

    void sql(const QString &statement, const QVariantList &binds = {})
    {
        QVERIFY2(m_client.sql(statement, binds), qPrintable(statement));
    }
    QList<QVariantList> rows(const QString &statement, const QVariantList &binds = {})
    {
        return m_client.records(statement, binds);
    }
    int count(const QString &statement) { return m_client.value(statement).toInt(); }
    TBuyForm1 &form() { return *m_form; }
    template <typename T> T *w(const char *name) { return testing::child<T>(m_form.get(), name); }
    TSelectItem &line() { return *w<TSelectItem>("SelectItem1"); }
    template <typename T> T *lineChild(const char *name) { return testing::child<T>(&line(), name); }

    // The calls that write or decide, in order (reads and presence aside).
    QStringList loggedCalls()
    {
        static const QStringList reads{u"SetMyState"_s,     u"GetItemMojudi"_s,   u"GetItemInfo1"_s,
                                       u"CustomerCharge"_s, u"GetCustomerName"_s, u"GetCodeOrBarCodeInfo"_s,
                                       u"CloseBuyFactor"_s, u"LoadHesabNo"_s};
        QStringList out;
        for (const RecordedCall &c : m_client.proxy().calls()) {
            if (!reads.contains(c.op, Qt::CaseInsensitive))
                out << callText(c);
        }
        return out;
    }
    QStringList callsOf(const QString &op)
    {
        QStringList out;
        for (const RecordedCall &c : m_client.proxy().calls(op))
            out << callText(c);
        return out;
    }

    void chooseParty(const QString &typed)
    {
        w<TDBLookupFrame1>("DBLookupFrame11")->Edit1->setText(typed);
        form().DBLookupFrame11Panel1Exit();
        form().DBLookupFrame11Exit();
    }
    void chooseItem(const QString &name, const QString &model, int unit = 0)
    {
        lineChild<TDBLookupFrame1>("DBLookupFrame12")->Edit1->setText(name);
        line().DBLookupFrame13Enter();
        lineChild<TDBLookupFrame1>("DBLookupFrame13")->Edit1->setText(model);
        line().DBLookupFrame13Panel1Exit();
        lineChild<QComboBox>("ComboBox1")->setCurrentIndex(unit);
    }
    void addLine(const QString &name, const QString &model, const QString &quantity, const QString &price,
                 int unit = 0)
    {
        chooseItem(name, model, unit);
        lineChild<QLineEdit>("Edit4")->setText(quantity);
        lineChild<QLineEdit>("Edit5")->setText(price);
        answer({u"Yes"_s});
        line().BitBtn1Click();
        QTRY_VERIFY_WITH_TIMEOUT(!QApplication::activeModalWidget(), 20000);
    }
    // The totals passed through, as the operator's Tab does.
    void visitTotals() { form().TotalsVisited = true; }
    QStringList confirm(const QStringList &answers)
    {
        return answered(answers, [&] { form().BitBtn2Click(); });
    }

    // Types `typed` into the next input box (a saved invoice's number), then
    // answers the boxes after it in turn while `step` runs.
    QStringList withNumber(const QString &typed, const QStringList &then, const std::function<void()> &step)
    {
        QStringList shown;
        onDialog([typed, then, &shown](TMB *d) {
            edit(d)->setText(typed);
            answer(then, &shown, QPointer<TMB>(d), true);
            button(d, "OK")->click();
        });
        step();
        [&] { QTRY_VERIFY_WITH_TIMEOUT(!QApplication::activeModalWidget(), 20000); }();
        return shown;
    }

    void openWindow(int mode = 0)
    {
        m_client.proxy().clear();
        m_form = std::make_unique<TBuyForm1>();
        m_form->readOptions = [this] { return m_options; };
        m_form->RejMode = mode == 1;
        m_form->resize(1180, 700);
        m_form->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
    }
    // A purchase of 310 typed up to the totals: `number` as the supplier's.
    void typedPurchase(const QString &number, double quantity = 2, const QString &price = u"1,000"_s)
    {
        openWindow();
        w<DateEdit>("Edit1")->setText(u"1403/07/18"_s);
        w<QLineEdit>("Edit2")->setText(number);
        chooseParty(kSupplier);
        addLine(u"رنگ"_s, u"سفيد"_s, QString::number(quantity), price);
        visitTotals();
    }
    double pendingCheques()
    {
        QVariantList none;
        return m_client.dm().call(u"CheckOutSum"_s, none).toDouble();
    }

private slots:
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_client.preparePeriod(u"سال مالي 1403"_s, 14030101, 14031229, &error), qPrintable(error));
        sql(u"INSERT INTO Operators (UserID, NicName, Password, AccessLevel, LastStorage, LastHesab, "
            "LastTafzili) VALUES (6, 'OP6', ?, 1, 1, 1004, 3)"_s,
            {GetPassword1(u"OP6"_s, u"PW6"_s)});
        sql(u"INSERT OR IGNORE INTO StName (StorageNo, StName) VALUES (1, 'انبار مركزي')"_s);
        // The bank account the purchases' cheques are drawn on.
        sql(u"INSERT OR IGNORE INTO Bank (BankNo, BankName, Moien) VALUES (1, 'ملت', 1001)"_s);
        // The cash box 1004/3 under group 10; the supplier's ledger 1117.
        sql(u"INSERT OR REPLACE INTO Moien (Moien, Coll, MoienName, MoienCode, mvisible) "
            "VALUES (1004, 10, 'صندوق خريد', '04', 1), (1117, 11, 'بازرگاني نوين', '17', 1)"_s);
        sql(u"INSERT OR REPLACE INTO Tafzili (MoienNo, TafziliNo, TafziliName, Tvisible) "
            "VALUES (1004, 3, 'صندوق 3', 1)"_s);
        sql(u"INSERT INTO Customers (CID, CName, MoienNo, ValidateNo, Code, CGID, Cvisible, Address, TelNo) "
            "VALUES (44, 'بازرگاني نوين', 1117, 0, '440', 0, 1, '', '')"_s);
        // Vouchers up to 88, purchases up to 23.
        sql(u"INSERT INTO Account (SanadNum, Date1, UserID) VALUES (88, 14030701, 1)"_s);
        sql(u"INSERT INTO BuyFactor (FactNum, CID, CName, Date1, Rej) VALUES (23, 44, 'بازرگاني نوين', "
            "14030701, 0)"_s);
        // Goods 310 and 311, a box item 312 (12 a box), an item without a
        // second unit's factor 313.
        sql(u"INSERT INTO Storage (ItemID, ItemName, Model, Unit1, Unit2, Div1, Kind, MidBuy, SelPrice, "
            "CollSelPrice, MoienNo, TafziliNo, SVisible) VALUES "
            "(310, 'رنگ', 'سفيد', 'قوطي', 'كارتن', 1, 1, 2000, 3000, 2800, 1502, 6, 1), "
            "(311, 'رنگ', 'مشكي', 'قوطي', 'كارتن', 1, 1, 1000, 1800, 1700, 1502, 7, 1), "
            "(312, 'لامپ', 'LED', 'عدد', 'جعبه', 12, 1, 90, 150, 140, 1502, 8, 1), "
            "(313, 'سيم', 'افشان', 'متر', 'حلقه', 0, 1, 10, 20, 15, 1502, 9, 1)"_s);
        sql(u"INSERT INTO StorageMojudi (ItemID, StorageNo, Num) VALUES (310, 1, 4), (311, 1, 2)"_s);
        // The items' groups.
        sql(u"INSERT OR IGNORE INTO StGroups (TafziliNo, GroupName) VALUES (6, 'رنگ سفيد'), (7, 'رنگ مشكي'), (8, 'لامپ'), (9, 'سيم')"_s);
        QVERIFY2(m_client.startServer(&error, ClientFixture::Recorded), qPrintable(error));
        QCOMPARE(m_client.login(u"OP6"_s, u"PW6"_s), 6);
        QVariantList cash{QString(), 0};
        QCOMPARE(m_client.dm().call(u"LoadHesabNo"_s, cash).toInt(), 1004);
        State.WorkingDate = 14030720;
        State.ActiveStorageNo = 1;
        registerTradeWindows();
        Windows().add(u"TCheckOutForm1"_s, [](QWidget *parent) { return new ChequeDouble(parent); });
        Windows().add(u"TPrintPayForm"_s, [](QWidget *parent) { return new SlipDouble(parent); });
    }
    void cleanupTestCase()
    {
        m_form.reset();
        Windows().releaseAll();
        m_client.stop();
    }
    void init()
    {
        m_options = {};
        ChequeDouble::script.clear();
        ChequeDouble::asked.clear();
        SlipDouble::given.clear();
    }
    void cleanup()
    {
        m_form.reset();
        QVariantList none;
        m_client.dm().call(u"CancelCheckOutUpdates"_s, none);
        sql(u"DELETE FROM BuyTrash"_s);
        sql(u"DELETE FROM FactCName"_s);
    }

    // The road of one purchase: two goods, the supplier's number over the
    // proposed one, a discount, cash and credit.
    void workedPurchase()
    {
        openWindow();
        QCOMPARE(form().CurFactNum, -1);
        QCOMPARE(w<QLineEdit>("Edit2")->text(), u"24"_s);
        QCOMPARE(w<DateEdit>("Edit1")->date(), 14030720);
        w<DateEdit>("Edit1")->setText(u"1403/07/18"_s);
        w<QLineEdit>("Edit2")->setText(u"4418"_s);
        chooseParty(kSupplier);
        QVERIFY(form().partyKnown());
        addLine(u"رنگ"_s, u"سفيد"_s, u"6"_s, u"2,450"_s);
        addLine(u"رنگ"_s, u"مشكي"_s, u"4"_s, u"1,375"_s);
        // Operator 5's purchase being entered on -1 as well, with its party.
        sql(u"INSERT INTO BuyTrash (UserID, RowNum, ItemID, StorageNo, ItemNum, UnitPrice, FactNum) "
            "VALUES (5, 1, 310, 1, 3, 2000, -1)"_s);
        sql(u"INSERT INTO FactCName (FactNum, CName, BuyOrSel, UserID) VALUES (-1, 'تامين البرز', 1, 5)"_s);
        QCOMPARE(form().rows()->RecordCount(), 2);
        QCOMPARE(form().RowsTotal, 20200);
        QCOMPARE(w<QLabel>("StaticTextSumAllRow")->text(), u"10"_s);
        QCOMPARE(w<MoneyEdit>("Edit6")->text(), u"20,200"_s);
        QCOMPARE(w<MoneyEdit>("Edit7")->text(), u"20,200"_s);
        typeOver(w<MoneyEdit>("Edit7"), u"19,500"_s);
        QCOMPARE(w<MoneyEdit>("Edit8")->text(), u"700"_s);
        QCOMPARE(w<QLabel>("Label11")->text(), u"تخفيف:"_s);
        QCOMPARE(w<MoneyEdit>("Edit9")->text(), u"19,500"_s);
        typeOver(w<MoneyEdit>("Edit9"), u"12,000"_s);
        QCOMPARE(w<MoneyEdit>("Edit11")->text(), u"7,500"_s);
        ClientFixture::screenshot(m_form.get(), "buyform1_purchase");

        visitTotals();
        const QStringList shown = confirm({u"Yes"_s, u"OK"_s, u"No"_s});
        QCOMPARE(shown, (QStringList{u"آيا اطلاعات ثبت شود؟"_s, u"شماره رديف = 24"_s,
                                     u"آيا فاكتور شماره 24 چاپ شود؟"_s}));
        QCOMPARE(SlipDouble::given, QStringList{u"20,200/4418"_s});
        QVERIFY(ChequeDouble::asked.isEmpty());

        const QString rowName = u"SaveFactCname(%1, -1, true, true)"_s.arg(kSupplier);
        QCOMPARE(
            loggedCalls(),
            (QStringList{
                u"ClearBuytrashFactor(-1, false)"_s,
                u"NewBuyDetTrash(-1, 310, 1, 1, 6.0, 2450, )"_s,
                rowName,
                u"NewBuyDetTrash(-1, 311, 1, 2, 4.0, 1375, )"_s,
                rowName,
                u"CheckOutSum()"_s,
                u"NaghdiOrAmaniCustomer(44, true, 0)"_s,
                u"NewBuyFactor(44, %1, 14030718, -1, 19500, 0, 12000, 0, 7500, 700, false, 4418, 0, )"_s.arg(
                    kSupplier),
                u"SaveFactCname(, -1, true, false)"_s,
                u"ClearBuytrashFactor(-1, false)"_s,
            }));

        QCOMPARE(rows(u"SELECT MAX(SanadNum) FROM Account"_s), (QList<QVariantList>{{89}}));
        QCOMPARE(rows(u"SELECT CID, CName, Date1, BFactNum, TotalPrice, OtherPrices, NaghdPrice, CheckPrice, "
                      "Nesieh, Takhfif, SanadNum, Rej FROM BuyFactor WHERE FactNum = 24"_s),
                 (QList<QVariantList>{
                     {44, kSupplier, 14030718, u"4418"_s, 19500, 0, 12000, 0, 7500, 700, 89, 0}}));
        QCOMPARE(rows(u"SELECT ItemID, ItemNum, UnitPrice FROM BuyDet WHERE FactNum = 24 ORDER BY ItemID"_s),
                 (QList<QVariantList>{{310, 6.0, 2450}, {311, 4.0, 1375}}));
        const QString moved = u"ف خريد 4418"_s;
        QCOMPARE(rows(u"SELECT ItemID, ItemNum, Descr FROM StoDet WHERE SanadNum = 89 ORDER BY ItemID"_s),
                 (QList<QVariantList>{{310, 6.0, moved}, {311, 4.0, moved}}));
        QCOMPARE(rows(u"SELECT ItemID, Num FROM StorageMojudi WHERE ItemID IN (310, 311) ORDER BY ItemID"_s),
                 (QList<QVariantList>{{310, 10.0}, {311, 6.0}}));
        const QString ref = u"ف خريد ش 4418 ت 1403/07/18"_s;
        const QList<QVariantList> voucher = rows(
            u"SELECT RowNum, MoienNo, TafziliNo, Cost, Descr FROM AccDetail WHERE SanadNum = 89 ORDER BY RowNum"_s);
        QCOMPARE(voucher, (QList<QVariantList>{{3, 1117, 0, -19500, u" "_s + ref},
                                               {4, 5302, 0, -700, u" "_s + ref},
                                               {6, 1004, 3, -12000, u" پرداخت نقدي "_s + ref},
                                               {7, 1117, 0, 12000, u" پرداخت نقدي "_s + ref},
                                               {8, 5201, 6, 14700, u" ف خريد ش 4418"_s},
                                               {9, 5201, 7, 5500, u" ف خريد ش 4418"_s}}));
        // Code point by code point: Arabic yeh as stored.
        const QString first = voucher.first().at(4).toString();
        QCOMPARE(first.at(5).unicode(), char16_t(0x064A));
        QCOMPARE(voucher.at(2).at(4).toString().at(11).unicode(), char16_t(0x064A));
        qint64 sum = 0, supplier = 0;
        for (const QVariantList &r : voucher) {
            sum += r.at(3).toLongLong();
            if (r.at(1).toInt() == 1117)
                supplier += r.at(3).toLongLong();
        }
        QCOMPARE(sum, 0);
        QCOMPARE(supplier, -7500);
        // The window: -1 again, empty, the next number proposed.
        QCOMPARE(form().CurFactNum, -1);
        QCOMPARE(form().rows()->RecordCount(), 0);
        QCOMPARE(w<QLineEdit>("Edit2")->text(), u"25"_s);
        QCOMPARE(w<TDBLookupFrame1>("DBLookupFrame11")->Edit1->text(), QString());
        // Operator 5's rows keep their party name: his button stays.
        QCOMPARE(rows(u"SELECT UserID, CName FROM FactCName"_s),
                 (QList<QVariantList>{{5, u"تامين البرز"_s}}));
        QCOMPARE(rows(u"SELECT UserID, FactNum FROM BuyTrash"_s), (QList<QVariantList>{{5, -1}}));
    }

    // A row in the second unit is stored in the first; a factor of 0 counts
    // as 1; removing a row takes it from the open invoice only.
    void rowsAndRemoval()
    {
        openWindow();
        chooseParty(kSupplier);
        m_client.proxy().clear();
        addLine(u"لامپ"_s, u"LED"_s, u"3"_s, u"1,200"_s, 1);
        addLine(u"سيم"_s, u"افشان"_s, u"5"_s, u"40"_s, 1);
        QCOMPARE(callsOf(u"NewBuyDetTrash"_s), (QStringList{u"NewBuyDetTrash(-1, 312, 1, 1, 36.0, 100, )"_s,
                                                            u"NewBuyDetTrash(-1, 313, 1, 2, 5.0, 40, )"_s}));
        QCOMPARE(form().RowsTotal, 3800);

        sql(u"DELETE FROM BuyTrash"_s);
        sql(u"INSERT INTO BuyTrash (UserID, RowNum, ItemID, StorageNo, ItemNum, UnitPrice, Descr, FactNum) "
            "VALUES (6, 1, 310, 1, 1, 100, '', -2), (6, 1, 311, 1, 2, 100, '', -3)"_s);
        form().OpenFactNum = -2;
        form().Init();
        QCOMPARE(form().rows()->RecordCount(), 1);
        const QStringList shown = answered({u"Yes"_s}, [this] { form().DBGrid1DeleteRow(); });
        QCOMPARE(shown, QStringList{u"آيا رديف انتخاب شده حذف شود؟"_s});
        QCOMPARE(rows(u"SELECT FactNum, RowNum, ItemID FROM BuyTrash"_s),
                 (QList<QVariantList>{{-3, 1, 311}}));
        QCOMPARE(form().rows()->RecordCount(), 0);
    }

    // The return mode: the kind sent and stored, the stock movement named a
    // return; a correction from the purchase mode keeps it a return; with
    // goods returned against it, neither correction nor confirmation
    // rewrites it; its deletion uses the stored kind.
    void salesReturn()
    {
        openWindow(1);
        QCOMPARE(form().windowTitle(), u"برگشت از فروش"_s);
        QCOMPARE(w<QLabel>("Label3")->text(), u"نام فروشنده:"_s);
        const int number = w<QLineEdit>("Edit2")->text().toInt();
        w<QLineEdit>("Edit2")->setText(u"52"_s);
        chooseParty(kSupplier);
        addLine(u"رنگ"_s, u"سفيد"_s, u"1"_s, u"2,000"_s);
        visitTotals();
        ClientFixture::screenshot(m_form.get(), "buyform1_return");
        QCOMPARE(confirm({u"Yes"_s, u"OK"_s, u"No"_s}).size(), 3);
        QVERIFY(callsOf(u"NewBuyFactor"_s).first().contains(u", true, 52, "_s));
        const int sanad =
            m_client.value(u"SELECT SanadNum FROM BuyFactor WHERE FactNum = ?"_s, {number}).toInt();
        QCOMPARE(rows(u"SELECT Rej FROM BuyFactor WHERE FactNum = ?"_s, {number}),
                 (QList<QVariantList>{{1}}));
        QCOMPARE(rows(u"SELECT ItemNum, Descr FROM StoDet WHERE SanadNum = ?"_s, {sanad}),
                 (QList<QVariantList>{{1.0, u"مرجوعي ف 52"_s}}));
        QCOMPARE(count(u"SELECT COUNT(*) FROM AccDetail WHERE SanadNum = %1 AND MoienNo = 5401"_s.arg(sanad)),
                 1);

        // Corrected from the purchase mode: the kind stays.
        openWindow(0);
        withNumber(QString::number(number), {}, [this] { form().BitBtn6Click(); });
        QCOMPARE(form().CurFactNum, number);
        QCOMPARE(w<QLineEdit>("Edit2")->text(), u"52"_s);
        QCOMPARE(w<TDBLookupFrame1>("DBLookupFrame11")->Edit1->text(), kSupplier);
        QCOMPARE(form().rows()->RecordCount(), 1);
        QCOMPARE(w<MoneyEdit>("Edit6")->text(), u"2,000"_s);
        typeOver(w<MoneyEdit>("Edit7"), u"1,900"_s);
        visitTotals();
        confirm({u"Yes"_s, u"OK"_s, u"No"_s});
        QCOMPARE(rows(u"SELECT Rej, TotalPrice FROM BuyFactor WHERE FactNum = ?"_s, {number}),
                 (QList<QVariantList>{{1, 1900}}));
        QVERIFY(form().CurFactNum < 0);

        // Goods returned against it: correction 25, confirmation 25 again.
        sql(u"INSERT INTO BuyRej (FactNum) VALUES (?)"_s, {number});
        const int before = count(u"SELECT COUNT(*) FROM AccDetail"_s);
        QStringList shown = withNumber(QString::number(number), {u"OK"_s}, [this] { form().BitBtn6Click(); });
        const QString hasReturns = u"رديف اطلاعاتي مورد نظر داراي سند مرجوعي مي باشد."_s;
        QCOMPARE(shown, QStringList{hasReturns});
        QCOMPARE(form().rows()->RecordCount(), 1);
        visitTotals();
        QCOMPARE(confirm({u"OK"_s}), QStringList{hasReturns});
        QCOMPARE(count(u"SELECT COUNT(*) FROM AccDetail"_s), before);
        QCOMPARE(callsOf(u"UpdateBuyFactor"_s).size(), 1);
        sql(u"DELETE FROM BuyRej"_s);

        // Deleted from the purchase mode: the server uses the stored kind.
        shown = withNumber(QString::number(number), {u"Yes"_s}, [this] { form().BitBtn7Click(); });
        QCOMPARE(shown, QStringList{u"آيا فاكتور شماره %1 و كليه اسناد وابسته حذف شوند؟"_s.arg(number)});
        QCOMPARE(callsOf(u"DeleteBuyFactor"_s), QStringList{u"DeleteBuyFactor(%1, false)"_s.arg(number)});
        // The header stays, zeroed; rows and stock undone as a return.
        QCOMPARE(rows(u"SELECT TotalPrice FROM BuyFactor WHERE FactNum = ?"_s, {number}),
                 (QList<QVariantList>{{0}}));
        QCOMPARE(count(u"SELECT COUNT(*) FROM BuyDet WHERE FactNum = %1"_s.arg(number)), 0);
        QCOMPARE(rows(u"SELECT Num FROM StorageMojudi WHERE ItemID = 310"_s), (QList<QVariantList>{{10.0}}));
    }

    // A posting the server refuses with a pending cheque of 500: message 1,
    // rows and fields kept; the retry asks no cheque and attaches the one
    // pending cheque to its own voucher.
    void postingFailsWithCheque()
    {
        typedPurchase(u"7001"_s);
        typeOver(w<MoneyEdit>("Edit9"), u"1,500"_s);
        typeOver(w<MoneyEdit>("Edit10"), u"500"_s);
        sql(u"CREATE TRIGGER RefusePurchase BEFORE INSERT ON BuyFactor BEGIN SELECT RAISE(ABORT, 'refused'); "
            "END"_s);
        ChequeDouble::script = {500};
        QStringList shown = confirm({u"Yes"_s, u"OK"_s});
        sql(u"DROP TRIGGER RefusePurchase"_s);
        QCOMPARE(shown, (QStringList{u"آيا اطلاعات ثبت شود؟"_s, u"امكان ثبت اطلاعات وجود ندارد"_s}));
        QCOMPARE(ChequeDouble::asked, QList<qint64>{500});
        QCOMPARE(form().rows()->RecordCount(), 1);
        QCOMPARE(w<MoneyEdit>("Edit10")->text(), u"500"_s);
        QCOMPARE(pendingCheques(), 500.0);
        QVERIFY(callsOf(u"CancelCheckOutUpdates"_s).isEmpty());

        m_client.proxy().clear();
        shown = confirm({u"Yes"_s, u"OK"_s, u"No"_s});
        QCOMPARE(shown.size(), 3);
        QCOMPARE(ChequeDouble::asked, QList<qint64>{500});
        QVERIFY(callsOf(u"CancelCheckOutUpdates"_s).isEmpty());
        const int sanad = m_client.value(u"SELECT SanadNum FROM BuyFactor WHERE BFactNum = '7001'"_s).toInt();
        QVERIFY(sanad > 0);
        QCOMPARE(rows(u"SELECT Cost, SanadNum FROM CheckOut WHERE CheckNum = '445566'"_s),
                 (QList<QVariantList>{{500, sanad}}));
    }

    // Once the purchase is posted, a warehouse receipt that fails is logged
    // and the window goes on to the empty temporary invoice.
    void receiptFails()
    {
        m_options.RHStorage = true;
        typedPurchase(u"7002"_s);
        sql(u"ALTER TABLE Reports RENAME TO ReportsAway"_s);
        const QStringList shown = confirm({u"Yes"_s, u"OK"_s, u"No"_s});
        sql(u"ALTER TABLE ReportsAway RENAME TO Reports"_s);
        QCOMPARE(shown.size(), 3);
        QCOMPARE(count(u"SELECT COUNT(*) FROM BuyFactor WHERE BFactNum = '7002'"_s), 1);
        QCOMPARE(form().CurFactNum, -1);
        QCOMPARE(form().rows()->RecordCount(), 0);
    }

    // The totals: a final amount above the total is a surcharge, sent as a
    // negative discount; with BuyIsNesie the cash starts at 0.
    void totals()
    {
        m_options.BuyIsNesie = true;
        typedPurchase(u"7003"_s);
        QCOMPARE(w<MoneyEdit>("Edit9")->text(), u"0"_s);
        QCOMPARE(w<MoneyEdit>("Edit11")->text(), u"2,000"_s);
        typeOver(w<MoneyEdit>("Edit7"), u"2,100"_s);
        QCOMPARE(w<QLabel>("Label11")->text(), u"اضافه وجه:"_s);
        QCOMPARE(w<MoneyEdit>("Edit8")->text(), u"100"_s);
        QCOMPARE(w<MoneyEdit>("Edit9")->text(), u"0"_s);
        QCOMPARE(w<MoneyEdit>("Edit11")->text(), u"2,100"_s);
        confirm({u"Yes"_s, u"OK"_s, u"No"_s});
        QCOMPARE(rows(u"SELECT Takhfif, Nesieh, NaghdPrice FROM BuyFactor WHERE BFactNum = '7003'"_s),
                 (QList<QVariantList>{{-100, 2100, 0}}));
    }

    // The menu's two modes through the registry, each caption on screen.
    void modes()
    {
        for (const auto &[mode, caption] : {qMakePair(1, u"برگشت از فروش"_s), qMakePair(0, u"خريد"_s)}) {
            QString shownCaption;
            QTimer poll;
            poll.setInterval(10);
            QObject::connect(&poll, &QTimer::timeout, [&] {
                auto *form = qobject_cast<TBuyForm1 *>(QApplication::activeModalWidget());
                if (!form || !form->isVisible())
                    return;
                poll.stop();
                shownCaption = form->windowTitle();
                answer({u"Yes"_s});
                QTest::keyClick(form, Qt::Key_Escape);
            });
            poll.start();
            QVERIFY(Windows().use(u"TBuyForm1"_s, [mode](QDialog &d) {
                QMetaObject::invokeMethod(&d, "ShowModal1", Q_ARG(int, mode));
            }));
            QCOMPARE(shownCaption, caption);
        }
        QVERIFY(!callsOf(u"CloseBuyFactor"_s).isEmpty());
    }

    // Last, as the purchase it saves moves the stock other cases count.
    // Keyboard only: Tab from the last total to "تاييد" and Enter saves the
    // invoice; the row's "ثبت", the window's default button, does not run.
    void enterOnTheFocusedConfirmSaves()
    {
        typedPurchase(u"5120"_s);
        if (QTest::currentTestFailed())
            return;
        auto *confirmButton = w<QPushButton>("BitBtn2");
        QCOMPARE(confirmButton->text(), u"تاييد"_s);
        form().activateWindow();
        w<QWidget>("Edit14")->setFocus(Qt::TabFocusReason);
        QTest::keyClick(w<QWidget>("Edit14"), Qt::Key_Tab);
        QCOMPARE(form().focusWidget(), confirmButton);
        m_client.proxy().clear();
        const QStringList shown =
            answered({u"Yes"_s, u"OK"_s, u"No"_s}, [&] { QTest::keyClick(confirmButton, Qt::Key_Return); });
        QCOMPARE(shown.value(0), u"آيا اطلاعات ثبت شود؟"_s);
        QVERIFY(callsOf(u"NewBuyDetTrash"_s).isEmpty());
        QCOMPARE(count(u"SELECT COUNT(*) FROM BuyFactor WHERE BFactNum = '5120'"_s), 1);
    }

    // "حذف" of a purchase by real events while another operator, on a
    // connection of its own, sends 2 of its 5 units back to the supplier
    // between the question and "بلي": the deletion is refused in Persian,
    // naming the return, and the stock keeps the 3 units left (deleted over
    // the return it would end 2 short).
    void deletionWhileGoodsGoBack()
    {
        WireClient other;
        loginOperator(m_client, other, 8, 1004, 3);

        const QString stock = u"SELECT Num FROM StorageMojudi WHERE ItemID = 310 AND StorageNo = 1"_s;
        const double before = m_client.value(stock).toDouble();
        TDM1 &dm = m_client.dm();
        QVariantList open{-1, false};
        dm.call(u"ClearBuytrashFactor"_s, open);
        QVariantList row{-1, 310, 1, 1, 5.0, u"1000"_s, QString()};
        dm.call(u"NewBuyDetTrash"_s, row);
        QVariantList purchase{44,     kSupplier, 14030720, u"-1"_s, u"5000"_s, u"0"_s, u"0"_s,
                              u"0"_s, u"5000"_s, u"0"_s,   false,   u"F-9"_s,  0,      QString()};
        const int n = dm.call(u"NewBuyFactor"_s, purchase).toInt();
        const int sanad = m_client.value(u"SELECT SanadNum FROM BuyFactor WHERE FactNum = ?"_s, {n}).toInt();
        QCOMPARE(m_client.value(stock).toDouble(), before + 5);

        openWindow();
        QStringList shown;
        onDialog([&](TMB *number) {
            typeKeys(edit(number), QString::number(n));
            onDialog(
                [&](TMB *question) {
                    shown << label(question);
                    for (const auto &[op, args] :
                         {std::pair{"SetBuyRejTables", QVariantList{n, sanad}},
                          std::pair{"RejectBuyDet", QVariantList{n, 1, 2.0}},
                          std::pair{"NewBuyRejFactor",
                                    QVariantList{44, n, 14030720, u"2000"_s, u"0"_s, u"0"_s, u"2000"_s,
                                                 u"0"_s, u"0"_s, u"F-9"_s}}}) {
                        QVariantList a = args;
                        other.call(QString::fromLatin1(op), a);
                    }
                    answer({u"OK"_s}, &shown, question, true);
                    QTest::mouseClick(button(question, "Yes"), Qt::LeftButton);
                },
                number);
            QTest::mouseClick(button(number, "OK"), Qt::LeftButton);
        });
        QTest::mouseClick(buttonOf(m_form.get(), u"حذف"_s), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(shown.size(), 2, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(!QApplication::activeModalWidget(), 20000);
        const int returned = m_client.value(u"SELECT SanadNum FROM BuyRej WHERE FactNum = ?"_s, {n}).toInt();
        QCOMPARE(shown,
                 (QStringList{u"آيا فاكتور شماره %1 و كليه اسناد وابسته حذف شوند؟"_s.arg(n),
                              u"فاكتور %1 داراي سند مرجوعي (سند شماره %2) مي باشد و حذف نمي شود، امکان ثبت "
                              "وجود ندارد."_s.arg(n)
                                  .arg(returned)}));
        QCOMPARE(m_client.value(stock).toDouble(), before + 3);
        QCOMPARE(rows(u"SELECT TotalPrice FROM BuyFactor WHERE FactNum = ?"_s, {n}),
                 (QList<QVariantList>{{5000}}));
        QCOMPARE(count(u"SELECT COUNT(*) FROM BuyDet WHERE FactNum = %1"_s.arg(n)), 1);
        QVERIFY(count(u"SELECT COUNT(*) FROM AccDetail WHERE SanadNum = %1"_s.arg(sanad)) > 0);
        QVERIFY(form().CurFactNum < 0);
    }
};

QTEST_MAIN(TstPurchaseWindow)
#include "tst_purchasewindow.moc"

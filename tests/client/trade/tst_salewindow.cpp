// The sales invoice window against the real server program, its calls read
// at the client's connection: opening temporary invoices, the party in the
// header, rows and price proposals, removing rows, and the confirmation,
// with the worked sale read back row by row from the period file.

#include "client/parts/edits/dateedit.h"
#include "client/parts/edits/numberedits.h"
#include "client/parts/items/selectitem.h"
#include "client/shell/clientstate.h"
#include "client/shell/dblookupframe1.h"
#include "client/shell/windowregistry.h"
#include "client/trade/invoices/selform1.h"
#include "client/trade/invoices/tempinvoicebuttons.h"
#include "client/trade/windows.h"
#include "common/core/home.h"
#include "common/core/password.h"
#include "platform/core/dataset/clientdataset.h"
#include "platform/core/serverkey.h"
#include "platform/core/wire/client.h"
#include "tests/support/clientfixture.h"
#include "tests/support/dialogdriver.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QTest>

using namespace korvalis;
using namespace testing;
using namespace Qt::StringLiterals;

namespace {

const QString kParty = u"رضايي"_s;

// The cheque window as the sales window reaches it through the registry:
// each cheque asked for is answered from a script (an amount entered, 0 for
// a cancel) and entered as the real window would, a pending cheque of the
// connection.
class ChequeDouble : public QDialog
{
    Q_OBJECT
public:
    using QDialog::QDialog;
    static inline QList<qint64> script; // what the user enters, in turn
    static inline QList<qint64> asked;  // the amounts asked for
    static inline QList<QString> partyNames;

    Q_INVOKABLE void SetTopCheck() {}
    Q_INVOKABLE double TopCheck() const { return 0; }
    Q_INVOKABLE bool NewDependentCheck(const QString &PartyName, int PartyId, qint64 Amount, bool)
    {
        asked << Amount;
        partyNames << PartyName;
        const qint64 entered = script.isEmpty() ? 0 : script.takeFirst();
        if (entered == 0)
            return false;
        DM1->AddDependentCheckIn(PartyId, u"بانك ب"_s, u"778899"_s, u"شعبه دو"_s, u"0202"_s, entered,
                                 State.WorkingDate, 14030915, QString());
        return true;
    }
};

// A call as the log shows it: "Name(arg, arg, ...)".
QString callText(const RecordedCall &c)
{
    QStringList args;
    for (const QVariant &a : c.args)
        args << (a.typeId() == QMetaType::Double ? QString::number(a.toDouble(), 'f', 1) : a.toString());
    return c.op + u'(' + args.join(u", "_s) + u')';
}

} // namespace

class TstSaleWindow : public QObject
{
    Q_OBJECT

    ClientFixture m_client;
    std::unique_ptr<TSelForm1> m_form;
    TInvoiceForm::Options m_options;

    void sql(const QString &statement, const QVariantList &binds = {})
    {
        QVERIFY(m_client.sql(statement, binds));
    }
    QList<QVariantList> rows(const QString &statement, const QVariantList &binds = {})
    {
        return m_client.records(statement, binds);
    }
    TSelForm1 &form() { return *m_form; }
    template <typename T> T *w(const char *name) { return testing::child<T>(m_form.get(), name); }
    TSelectItem &line() { return *w<TSelectItem>("SelectItem1"); }
    template <typename T> T *lineChild(const char *name) { return testing::child<T>(&line(), name); }

    // The calls that write or decide, in order (reads and presence aside).
    QStringList loggedCalls()
    {
        static const QStringList reads{u"SetMyState"_s,     u"GetItemMojudi"_s,     u"GetItemInfo1"_s,
                                       u"CustomerCharge"_s, u"GetCustomerName"_s,   u"GetCodeOrBarCodeInfo"_s,
                                       u"CloseSelFactor"_s, u"CustomerNameExist"_s, u"LoadHesabNo"_s};
        QStringList out;
        for (const RecordedCall &c : m_client.proxy().calls()) {
            if (!reads.contains(c.op, Qt::CaseInsensitive))
                out << callText(c);
        }
        return out;
    }

    // The party typed and left.
    void chooseParty(const QString &typed)
    {
        TDBLookupFrame1 *frame = w<TDBLookupFrame1>("DBLookupFrame11");
        frame->Edit1->setText(typed);
        form().DBLookupFrame11Panel1Exit();
        form().DBLookupFrame11Exit();
    }
    // The item chosen on the line by name and model, in unit `unit` (0 or 1).
    void chooseItem(const QString &name, const QString &model, int unit = 0)
    {
        auto *item = lineChild<TDBLookupFrame1>("DBLookupFrame12");
        auto *models = lineChild<TDBLookupFrame1>("DBLookupFrame13");
        item->Edit1->setText(name);
        line().DBLookupFrame13Enter();
        models->Edit1->setText(model);
        line().DBLookupFrame13Panel1Exit();
        lineChild<QComboBox>("ComboBox1")->setCurrentIndex(unit);
    }
    // A line entered and added, the questions answered in turn.
    void addLine(const QString &name, const QString &model, const QString &quantity, const QString &price,
                 const QStringList &answers = {u"Yes"_s}, int unit = 0, QStringList *shown = nullptr)
    {
        chooseItem(name, model, unit);
        lineChild<QLineEdit>("Edit4")->setText(quantity);
        lineChild<QLineEdit>("Edit5")->setText(price);
        answer(answers, shown);
        line().BitBtn1Click();
        QTRY_VERIFY_WITH_TIMEOUT(!QApplication::activeModalWidget(), 20000);
    }

    void openWindow()
    {
        m_client.proxy().clear();
        m_form = std::make_unique<TSelForm1>();
        m_form->readOptions = [this] { return m_options; };
        m_form->resize(1180, 700);
        m_form->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
    }

private slots:
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_client.preparePeriod(u"سال مالي 1403"_s, 14030101, 14031229, &error), qPrintable(error));
        for (int id : {3, 4})
            sql(u"INSERT INTO Operators (UserID, NicName, Password, AccessLevel, LastStorage, LastHesab, "
                "LastTafzili) VALUES (?, ?, ?, 1, 1, ?, ?)"_s,
                {id, u"OP%1"_s.arg(id), GetPassword1(u"OP%1"_s.arg(id), u"PW%1"_s.arg(id)), 1003, 2});
        sql(u"INSERT OR IGNORE INTO StName (StorageNo, StName) VALUES (1, 'انبار مركزي')"_s);
        // The cash box 1003/2 under group 10; the party's ledger 1108.
        sql(u"INSERT OR REPLACE INTO Moien (Moien, Coll, MoienName, MoienCode, mvisible) "
            "VALUES (1003, 10, 'صندوق فروشگاه', '03', 1), (1108, 11, 'رضايي', '08', 1), "
            "(1109, 11, 'بدهكار', '09', 1), (1110, 11, 'صفر', '10', 1)"_s);
        sql(u"INSERT OR REPLACE INTO Tafzili (MoienNo, TafziliNo, TafziliName, Tvisible) "
            "VALUES (1003, 2, 'صندوق 2', 1)"_s);
        sql(u"INSERT INTO Customers (CID, CName, MoienNo, ValidateNo, Code, CGID, Cvisible, Address, TelNo) "
            "VALUES (31, 'رضايي', 1108, 0, '310', 0, 1, 'خيابان يك', '021'), "
            "(32, 'بدهكار', 1109, 1000, '320', 0, 1, '', ''), (33, 'صفر', 1110, 0, '330', 0, 1, '', '')"_s);
        // Vouchers up to 73 (72 puts 1,500 on party 32), invoices up to 40.
        sql(u"INSERT INTO Account (SanadNum, Date1, UserID) VALUES (72, 14030801, 1), (73, 14030802, 1)"_s);
        sql(u"INSERT INTO AccDetail (SanadNum, RowNum, MoienNo, TafziliNo, Cost, Descr) "
            "VALUES (72, 1, 1109, 0, 1500, 'بدهي'), (72, 2, 1001, 0, -1500, 'بدهي')"_s);
        sql(u"INSERT INTO SelFactor (FactNum, CID, CName, Date1, SanadNum, TotalPrice) "
            "VALUES (40, 33, 'صفر', 14030802, 73, 100)"_s);
        // Goods 205 and 206, a box item 207 (12 a box), a service 208, an
        // item without a second unit's factor 209.
        sql(u"INSERT INTO Storage (ItemID, ItemName, Model, Unit1, Unit2, Div1, Kind, MidBuy, SelPrice, "
            "CollSelPrice, MoienNo, TafziliNo, SVisible) VALUES "
            "(205, 'پيچ', 'M8', 'عدد', 'بسته', 1, 1, 4200, 9000, 8000, 1502, 4, 1), "
            "(206, 'مهره', 'M8', 'عدد', 'بسته', 1, 1, 1830.75, 3500, 3000, 1502, 5, 1), "
            "(207, 'لامپ', 'LED', 'عدد', 'جعبه', 12, 1, 5000, 11000, 10500, 1502, 6, 1), "
            "(208, 'نصب', 'خدمت', 'ساعت', 'ساعت', 1, 0, 0, 50000, 50000, 5101, 9, 1), "
            "(209, 'سيم', 'فشار قوي', 'متر', 'حلقه', 0, 1, 100, 200, 150, 1502, 7, 1)"_s);
        sql(u"INSERT INTO StorageMojudi (ItemID, StorageNo, Num) VALUES (205, 1, 12), (206, 1, 6.5), "
            "(207, 1, 30), (209, 1, 100)"_s);
        QVERIFY2(m_client.startServer(&error, ClientFixture::Recorded), qPrintable(error));
        QCOMPARE(m_client.login(u"OP3"_s, u"PW3"_s), 3);
        QVariantList cash{QString(), 0};
        QCOMPARE(m_client.dm().call(u"LoadHesabNo"_s, cash).toInt(), 1003);
        State.WorkingDate = 14030903;
        State.ActiveStorageNo = 1;
        registerTradeWindows();
        Windows().add(u"TCheckInForm1"_s, [](QWidget *parent) { return new ChequeDouble(parent); });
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
        ChequeDouble::partyNames.clear();
    }
    void cleanup()
    {
        m_form.reset();
        QVariantList none;
        m_client.dm().call(u"CancelCheckInUpdates"_s, none);
        sql(u"DELETE FROM SelTrash"_s);
        sql(u"DELETE FROM FactCName"_s);
    }

    // The road of one sale: two goods, one of them in two lines that the
    // server merges, other amounts, a discount, cash, a cheque and credit.
    void workedSale()
    {
        openWindow();
        QCOMPARE(form().CurFactNum, -1);
        QCOMPARE(w<QLineEdit>("Edit2")->text(), u"41"_s);
        // Another operator's row under -1 and the operator's own under -2.
        {
            WireClient other;
            QString error;
            QVERIFY2(other.connectToServer(u"127.0.0.1"_s, m_client.serverPort(),
                                           loadServerKey(serverKeyPath()), &error),
                     qPrintable(error));
            QVariantList login{u"OP4"_s, u"PW4"_s};
            QCOMPARE(other.call(u"Login"_s, login).toInt(), 4);
            QVariantList row{-1, 205, 1, 1, 4.0, u"9000"_s, u"4200"_s, QString()};
            other.call(u"NewSelDetTrash"_s, row);
        }
        sql(u"INSERT INTO SelTrash (UserID, RowNum, ItemID, StorageNo, ItemNum, UnitPrice, MidPrice, Descr, "
            "FactNum) VALUES (3, 1, 206, 1, 1, 3000, 1830.75, '', -2)"_s);

        w<DateEdit>("Edit1")->setText(u"1403/09/01"_s);
        chooseParty(kParty);
        QVERIFY(form().partyKnown());
        addLine(u"پيچ"_s, u"M8"_s, u"3"_s, u"8,500"_s);
        addLine(u"مهره"_s, u"M8"_s, u"2"_s, u"3,333"_s);
        addLine(u"مهره"_s, u"M8"_s, u"0.5"_s, u"3,333"_s);
        QCOMPARE(form().rows()->RecordCount(), 2);
        QCOMPARE(form().RowsTotal, 33832);
        w<MoneyEdit>("Edit12")->setText(u"1,500"_s);
        QCOMPARE(w<MoneyEdit>("Edit6")->text(), u"35,332"_s);
        w<MoneyEdit>("Edit7")->setText(u"34,000"_s);
        QCOMPARE(w<MoneyEdit>("Edit8")->text(), u"1,332"_s);
        QCOMPARE(w<QLabel>("Label11")->text(), u"تخفيف:"_s);
        w<MoneyEdit>("Edit9")->setText(u"12,000"_s);
        w<MoneyEdit>("Edit10")->setText(u"16,000"_s);
        QCOMPARE(w<MoneyEdit>("Edit11")->text(), u"6,000"_s);
        ClientFixture::screenshot(m_form.get(), "selform1_workedsale");

        ChequeDouble::script = {16000};
        QStringList shown;
        answer({u"Yes"_s, u"No"_s}, &shown);
        form().BitBtn2Click();
        QTRY_VERIFY_WITH_TIMEOUT(!QApplication::activeModalWidget(), 20000);
        QCOMPARE(shown, (QStringList{u"آيا اطلاعات ثبت شود؟"_s, u"آيا فاكتور شماره 41 چاپ شود؟"_s}));
        QCOMPARE(ChequeDouble::asked, QList<qint64>{16000});

        const QString rowCall = u"SaveFactCname(رضايي, -1, false, true)"_s;
        QCOMPARE(loggedCalls(),
                 (QStringList{
                     u"ClearSeltrashFactor(-1, false)"_s,
                     u"NewSelDetTrash(-1, 205, 1, 1, 3.0, 8500, 4200, )"_s,
                     rowCall,
                     u"NewSelDetTrash(-1, 206, 1, 2, 2.0, 3333, 1830.75, )"_s,
                     rowCall,
                     u"NewSelDetTrash(-1, 206, 1, 3, 0.5, 3333, 1830.75, )"_s,
                     rowCall,
                     u"CheckInSum()"_s,
                     u"AddDependentCheckIn(31, بانك ب, 778899, شعبه دو, 0202, 16000, 14030903, 14030915, )"_s,
                     u"CheckInSum()"_s,
                     u"NaghdiOrAmaniCustomer(31, true, 0)"_s,
                     u"NewSelFactor(-1, 31, رضايي, 14030901, 34000, 1500, 12000, 16000, 6000, 1332, 0, 0, "
                     "false, 0, , 41)"_s,
                     u"ClearSeltrashFactor(-1, false)"_s,
                 }));

        QCOMPARE(rows(u"SELECT MAX(SanadNum) FROM Account"_s), (QList<QVariantList>{{74}}));
        QCOMPARE(rows(u"SELECT CID, CName, Date1, TotalPrice, OtherPrices, NaghdPrice, CheckPrice, Nesieh, "
                      "Takhfif, SanadNum, HesabNo, HesabTafzili FROM SelFactor WHERE FactNum = 41"_s),
                 (QList<QVariantList>{
                     {31, kParty, 14030901, 34000, 1500, 12000, 16000, 6000, 1332, 74, 1003, 2}}));
        QCOMPARE(rows(u"SELECT ItemID, ItemNum, UnitPrice, MidPrice FROM SelDet WHERE FactNum = 41 "
                      "ORDER BY ItemID"_s),
                 (QList<QVariantList>{{205, 3.0, 8500, 4200.0}, {206, 2.5, 3333, 1830.75}}));
        const QString moved = u"ف فروش 41 ت 1403/09/01"_s;
        QCOMPARE(rows(u"SELECT ItemID, ItemNum, Descr FROM StoDet WHERE SanadNum = 74 ORDER BY ItemID"_s),
                 (QList<QVariantList>{{205, -3.0, moved}, {206, -2.5, moved}}));
        QCOMPARE(rows(u"SELECT ItemID, Num FROM StorageMojudi WHERE ItemID IN (205, 206) ORDER BY ItemID"_s),
                 (QList<QVariantList>{{205, 9.0}, {206, 4.0}}));
        QCOMPARE(rows(u"SELECT CID, BankName, CheckNum, SHobehName, AccNum, Cost, SanadNum FROM CheckIn "
                      "WHERE CheckNum = '778899'"_s),
                 (QList<QVariantList>{{31, u"بانك ب"_s, u"778899"_s, u"شعبه دو"_s, u"0202"_s, 16000, 74}}));
        const QString ref = u"ف فروش ش 41 ت 1403/09/01"_s;
        const QList<QVariantList> voucher =
            rows(u"SELECT RowNum, MoienNo, TafziliNo, Cost, Descr FROM AccDetail WHERE SanadNum = 74 "
                 "ORDER BY RowNum"_s);
        QCOMPARE(voucher,
                 (QList<QVariantList>{{1, 1108, 0, -16000, u"چكهاي "_s + ref},
                                      {2, 1401, 0, 16000, u"چكهاي "_s + ref},
                                      {3, 1108, 0, 34000, u" "_s + ref + u" به "_s + kParty},
                                      {4, 1003, 2, 12000, u"دريافت نقدي "_s + ref},
                                      {5, 1108, 0, -12000, u" پرداخت نقدي "_s + ref + u" به "_s + kParty},
                                      {6, 5402, 0, 1332, u" "_s + ref},
                                      {7, 1605, 0, -1500, u" "_s + ref},
                                      {11, 5101, 4, -25500, u" ف فروش ش 41"_s},
                                      {13, 5101, 5, -8332, u" ف فروش ش 41"_s}}));
        // Code point by code point: Arabic kaf and yeh, as stored.
        const QString first = voucher.first().at(4).toString();
        QCOMPARE(first.at(1).unicode(), char16_t(0x0643));
        QCOMPARE(first.at(4).unicode(), char16_t(0x064A));
        qint64 sum = 0, party = 0;
        for (const QVariantList &r : voucher) {
            sum += r.at(3).toLongLong();
            if (r.at(1).toInt() == 1108)
                party += r.at(3).toLongLong();
        }
        QCOMPARE(sum, 0);
        QCOMPARE(party, 6000);

        // Decoys: the other operator's row, the operator's -2, invoice 40
        // and voucher 73 as they were.
        QCOMPARE(rows(u"SELECT UserID, FactNum, ItemID, ItemNum FROM SelTrash ORDER BY UserID"_s),
                 (QList<QVariantList>{{3, -2, 206, 1.0}, {4, -1, 205, 4.0}}));
        QCOMPARE(rows(u"SELECT CName, SanadNum, TotalPrice FROM SelFactor WHERE FactNum = 40"_s),
                 (QList<QVariantList>{{u"صفر"_s, 73, 100}}));
        QCOMPARE(rows(u"SELECT COUNT(*) FROM AccDetail WHERE SanadNum = 73"_s), (QList<QVariantList>{{0}}));
        // The window: -1 again, empty, the next number proposed.
        QCOMPARE(form().CurFactNum, -1);
        QCOMPARE(form().rows()->RecordCount(), 0);
        QCOMPARE(w<QLineEdit>("Edit2")->text(), u"42"_s);
        QCOMPARE(w<TDBLookupFrame1>("DBLookupFrame11")->Edit1->text(), QString());
    }
};

QTEST_MAIN(TstSaleWindow)
#include "tst_salewindow.moc"

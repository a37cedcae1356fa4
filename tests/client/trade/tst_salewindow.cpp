// The sales invoice window against the real server program, its calls read
// at the client's connection: opening temporary invoices, the party in the
// header, rows and price proposals, removing rows, and the confirmation,
// with the worked sale read back row by row from the period file.

#include "client/parts/edits/dateedit.h"
#include "client/parts/edits/numberedits.h"
#include "client/parts/items/selectitem.h"
#include "client/print/reportprinting.h"
#include "client/shell/clientstate.h"
#include "client/shell/dblookupframe1.h"
#include "client/shell/windowregistry.h"
#include "client/trade/invoices/selform1.h"
#include "client/trade/invoices/tempinvoicebuttons.h"
#include "client/trade/windows.h"
#include "common/core/errorlog.h"
#include "common/core/home.h"
#include "common/core/password.h"
#include "common/ui/catalogue.h"
#include "common/ui/sharedmessages.h"
#include "common/ui/tmb.h"
#include "platform/core/dataset/clientdataset.h"
#include "platform/core/serverkey.h"
#include "platform/core/wire/client.h"
#include "platform/ui/reportpage.h"
#include "tests/client/trade/invoicetesting.h"
#include "tests/support/clientfixture.h"
#include "tests/support/dialogdriver.h"

#include <QAccessible>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <stdexcept>

using namespace korvalis;
using namespace testing;
using namespace Qt::StringLiterals;

namespace {

// The name of party 31 as inserted into Customers; header edits, SaveFactCname calls, side buttons
// and saved invoices are all compared against it.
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
    // Each request takes the next amount from the front; an empty script answers 0, so a cheque
    // request that no slot scripted behaves as a cancel.
    static inline QList<qint64> script; // what the user enters, in turn
    static inline QList<qint64> asked;  // the amounts asked for
    // The party name passed with each request, in order; chequeLoop checks that the first one is
    // party 31's name.
    static inline QList<QString> partyNames;

    // Empty bodies: the sales window invokes these by name through the meta-object system, so they
    // must exist, but the double keeps no top cheque and reports 0.
    Q_INVOKABLE void SetTopCheck() {}
    Q_INVOKABLE double TopCheck() const { return 0; }
    // Records the request, then takes the next scripted amount. 0 returns false to the window as a
    // cancel and adds nothing. Any other amount is added as a pending cheque at the amount entered
    // rather than the amount asked, so a smaller entry leaves a shortfall the window asks for
    // again (chequeLoop: asked 400, entered 300, asked 100).
    Q_INVOKABLE bool NewDependentCheck(const QString &PartyName, int PartyId, qint64 Amount, bool)
    {
        asked << Amount;
        partyNames << PartyName;
        const qint64 entered = script.isEmpty() ? 0 : script.takeFirst();
        if (entered == 0)
            return false;
        // Fixed bank details and pass date; PDate comes from State.WorkingDate, set to 14030903 in
        // initTestCase, which is what workedSale expects in its AddDependentCheckIn call.
        DM1->AddDependentCheckIn({.CustomerId = PartyId,
                                  .BankName = u"بانك ب"_s,
                                  .CheckNum = u"778899"_s,
                                  .SHobehName = u"شعبه دو"_s,
                                  .AccNum = u"0202"_s,
                                  .Cost = entered,
                                  .PDate = State.WorkingDate,
                                  .PassDate = 14030915,
                                  .Descr = QString()});
        return true;
    }
};

// The serial window, cancelled.
class SerialDouble : public QDialog
{
    Q_OBJECT
public:
    using QDialog::QDialog;
    // Counts ReadSerial calls over the whole run; rowsAndStock expects exactly one, and only that
    // slot registers this double.
    static inline int calls = 0;
    // Returning false is the cancel, so the line the serial was asked for must not be added.
    Q_INVOKABLE bool ReadSerial(bool, int, int)
    {
        ++calls;
        return false;
    }
};

// The invoice print window, whose printing fails.
class FailingPrintDouble : public QDialog
{
    Q_OBJECT
public:
    using QDialog::QDialog;
    // The invoice numbers PrintFactor was called with; printFails clears it before use.
    static inline QList<int> printed;
    // Throws after recording, so the window's confirmation has to survive an exception from
    // printing; printFails then looks for this text in the error log.
    Q_INVOKABLE void PrintFactor(int FactNum, bool)
    {
        printed << FactNum;
        throw std::runtime_error("the printer is out of paper");
    }
};

} // namespace

// Drives a TSelForm1 against a server started by ClientFixture in recorded mode, checking widgets,
// recorded calls and the period database's tables. Slots run in declaration order on one shared
// database, so later slots build on earlier ones: invoice 41 and voucher 74 come from workedSale,
// and later invoice numbers are read back with MAX rather than assumed.
class TstSaleWindow : public QObject
{
    Q_OBJECT

    ClientFixture m_client;
    // Recreated by each openWindow and dropped in cleanup, so each slot works on a freshly built
    // window.
    std::unique_ptr<TSelForm1> m_form;
    // Reset to defaults in init; readOptions hands the window the current value whenever it asks,
    // so a slot can change an option after opening and the window still sees it.
    TInvoiceForm::Options m_options;

    // Fails the current slot if the statement does not run; QVERIFY returns only from this helper,
    // so the calling slot carries on.
    void sql(const QString &statement, const QVariantList &binds = {})
    {
        QVERIFY(m_client.sql(statement, binds));
    }
    // The result rows as lists of column values in select order, ready for QCOMPARE against
    // literals.
    QList<QVariantList> rows(const QString &statement, const QVariantList &binds = {})
    {
        return m_client.records(statement, binds);
    }
    TSelForm1 &form() { return *m_form; }
    // Finds a named child of the open window, so it needs m_form and is only usable after
    // openWindow.
    template <typename T> T *w(const char *name) { return testing::child<T>(m_form.get(), name); }
    // The item entry line embedded in the window; its own edits and buttons are reached through
    // lineChild.
    TSelectItem &line() { return *w<TSelectItem>("SelectItem1"); }
    template <typename T> T *lineChild(const char *name) { return testing::child<T>(&line(), name); }

    // The calls that write or decide, in order (reads and presence aside).
    QStringList loggedCalls()
    {
        // Reads and bookkeeping calls left out so the expected sequences in workedSale and
        // rowsAndStock list only the writes and decisions; the match ignores case.
        static const QStringList reads{u"SetMyState"_s,     u"GetItemMojudi"_s,     u"GetItemInfo1"_s,
                                       u"CustomerCharge"_s, u"GetCustomerName"_s,   u"GetCodeOrBarCodeInfo"_s,
                                       u"CloseSelFactor"_s, u"CustomerNameExist"_s, u"LoadHesabNo"_s};
        QStringList out;
        // The proxy holds every call since its last clear, which openWindow does, so the list
        // covers the current window unless a slot clears it again.
        for (const RecordedCall &c : m_client.proxy().calls()) {
            if (!reads.contains(c.op, Qt::CaseInsensitive))
                out << callText(c);
        }
        return out;
    }

    // The party typed and left.
    void chooseParty(const QString &typed)
    {
        // Sets the header lookup's text and then calls the panel's exit handler before the
        // frame's; these resolve what was typed, so a code such as 330 comes back as the party's
        // name.
        TDBLookupFrame1 *frame = w<TDBLookupFrame1>("DBLookupFrame11");
        frame->Edit1->setText(typed);
        form().DBLookupFrame11Panel1Exit();
        form().DBLookupFrame11Exit();
    }
    // The item chosen on the line by name and model, in unit `unit` (0 or 1).
    void chooseItem(const QString &name, const QString &model, int unit = 0)
    {
        // Item name first, then DBLookupFrame13Enter so the model lookup is filled for that item
        // before the model is typed and left; the unit is set last, index 1 being the second unit,
        // a box of 12 for item 207.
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
        // The answers are queued before BitBtn1Click because its boxes are modal and open inside
        // the click; the wait afterwards ensures the last box has closed before the caller checks
        // anything.
        chooseItem(name, model, unit);
        lineChild<QLineEdit>("Edit4")->setText(quantity);
        lineChild<QLineEdit>("Edit5")->setText(price);
        answer(answers, shown);
        line().BitBtn1Click();
        QTRY_VERIFY_WITH_TIMEOUT(!QApplication::activeModalWidget(), 20000);
    }

    // Every recorded call of one operation, reads included, as text in the order sent.
    QStringList callsOf(const QString &op)
    {
        QStringList out;
        for (const RecordedCall &c : m_client.proxy().calls(op))
            out << callText(c);
        return out;
    }
    // The first column of the first row as an int, used for COUNT(*) queries.
    int count(const QString &statement) { return m_client.value(statement).toInt(); }
    // A window on a new invoice for party 31 with one service row of 50,000
    // paid in cash.
    void serviceSale()
    {
        // Service item 208 carries no stock, so the line goes in without a stock question; with no
        // other amounts the whole 50,000 shows as cash in Edit9, which callers then split
        // differently.
        openWindow();
        chooseParty(kParty);
        addLine(u"نصب"_s, u"خدمت"_s, u"1"_s, u"50,000"_s);
        QCOMPARE(w<MoneyEdit>("Edit9")->text(), u"50,000"_s);
    }
    // Confirms, answering the questions in turn; what they showed.
    QStringList confirm(const QStringList &answers)
    {
        // BitBtn2Click runs the whole confirmation; answered queues the answers and returns the
        // texts of the boxes that appeared, so callers check both the questions and how many there
        // were.
        return answered(answers, [&] { form().BitBtn2Click(); });
    }
    double pendingCheques()
    {
        // The sum of cheques still pending on the client's connection, read from the server; 0
        // after a cancel or a refused posting means they were all dropped.
        QVariantList none;
        return m_client.dm().call(u"CheckInSum"_s, none).toDouble();
    }

    // A second connection logged in as operator 4.
    void otherOperator(WireClient &other)
    {
        // A separate connection on the fixture's server port; after Login returns 4, its temporary
        // rows carry UserID 4 and must stay apart from operator 3's.
        QString error;
        QVERIFY2(other.connectToServer(u"127.0.0.1"_s, m_client.serverPort(), loadServerKey(serverKeyPath()),
                                       &error),
                 qPrintable(error));
        QVariantList login{u"OP4"_s, u"PW4"_s};
        QCOMPARE(other.call(u"Login"_s, login).toInt(), 4);
    }

    void openWindow()
    {
        // Cleared first so calls made for a previous window do not leak into this window's
        // expectations.
        m_client.proxy().clear();
        m_form = std::make_unique<TSelForm1>();
        m_form->readOptions = [this] { return m_options; };
        // A fixed size so the screenshots and rendered geometry are the same on each run.
        m_form->resize(1180, 700);
        m_form->show();
        // Waits until shown so later focus, click and palette checks act on a visible window.
        QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
    }

private slots:
    void initTestCase()
    {
        QString error;
        // A fresh period database for year 1403 from 14030101 to 14031229; all inserts below go
        // into it before the server starts.
        QVERIFY2(m_client.preparePeriod(u"سال مالي 1403"_s, 14030101, 14031229, &error), qPrintable(error));
        // Operators 3 and 4 with passwords derived by GetPassword1 from nickname and password, and
        // 1003/2 as their last cash box, which LoadHesabNo returns after login.
        for (int id : {3, 4})
            sql(u"INSERT INTO Operators (UserID, NicName, Password, AccessLevel, LastStorage, LastHesab, "
                "LastTafzili) VALUES (?, ?, ?, 1, 1, ?, ?)"_s,
                {id, u"OP%1"_s.arg(id), GetPassword1(u"OP%1"_s.arg(id), u"PW%1"_s.arg(id)), 1003, 2});
        sql(u"INSERT OR IGNORE INTO StName (StorageNo, StName) VALUES (1, 'انبار مركزي')"_s);
        // The cash box 1003/2 under group 10; the party's ledger 1108.
        sql(u"INSERT OR REPLACE INTO Moien (Moien, Coll, MoienName, MoienCode, mvisible) "
            "VALUES (1003, 10, 'صندوق فروشگاه', '03', 1), (1108, 11, 'رضايي', '08', 1), "
            "(1109, 11, 'بدهكار', '09', 1), (1110, 11, 'صفر', '10', 1)"_s);
        // Detail 2 of ledger 1003, the cash box a saved invoice must show as HesabNo 1003 and
        // HesabTafzili 2.
        sql(u"INSERT OR REPLACE INTO Tafzili (MoienNo, TafziliNo, TafziliName, Tvisible) "
            "VALUES (1003, 2, 'صندوق 2', 1)"_s);
        // Party 31 has limit 0 and party 32 a limit of 1,000, which voucher 72's 1,500 debit
        // exceeds, so the party slot expects 32's balance in red.
        sql(u"INSERT INTO Customers (CID, CName, MoienNo, ValidateNo, Code, CGID, Cvisible, Address, TelNo) "
            "VALUES (31, 'رضايي', 1108, 0, '310', 0, 1, 'خيابان يك', '021'), "
            "(32, 'بدهكار', 1109, 1000, '320', 0, 1, '', ''), (33, 'صفر', 1110, 0, '330', 0, 1, '', '')"_s);
        // Party 34 of group 9, whose discount is 2.5 %.
        sql(u"INSERT INTO CustGroup (CGID, CGName, Coll, DarsadTakhfif) VALUES (9, 'همكاران', 11, 2.5)"_s);
        sql(u"INSERT OR REPLACE INTO Moien (Moien, Coll, MoienName, MoienCode, mvisible) "
            "VALUES (1111, 11, 'همكار', '11', 1)"_s);
        sql(u"INSERT INTO Customers (CID, CName, MoienNo, ValidateNo, Code, CGID, Cvisible, Address, TelNo) "
            "VALUES (34, 'همكار', 1111, 0, '340', 9, 1, '', '')"_s);
        // Vouchers up to 73 (72 puts 1,500 on party 32), invoices up to 40.
        sql(u"INSERT INTO Account (SanadNum, Date1, UserID) VALUES (72, 14030801, 1), (73, 14030802, 1)"_s);
        // Voucher 72's balanced pair, 1,500 on party 32's ledger 1109 against 1001; it is party
        // 32's whole balance.
        sql(u"INSERT INTO AccDetail (SanadNum, RowNum, MoienNo, TafziliNo, Cost, Descr) "
            "VALUES (72, 1, 1109, 0, 1500, 'بدهي'), (72, 2, 1001, 0, -1500, 'بدهي')"_s);
        // Invoice 40 on voucher 73, so new invoices start at 41 and new vouchers at 74; workedSale
        // checks both stay as they are.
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
        // Purchases of 207 from party 33 (5) and 32 (6), a sale of it to 33
        // (invoice 40).
        sql(u"INSERT INTO BuyFactor (FactNum, CID, CName, Date1, Rej) VALUES (5, 33, 'صفر', 14030701, 0), "
            "(6, 32, 'بدهكار', 14030702, 0)"_s);
        // Purchases 5 and 6 of item 207 at 9,500 and 9,700: the last buy price proposed is 9,700,
        // and 9,500 is the last buy from party 33.
        sql(u"INSERT INTO BuyDet (FactNum, RowNum, ItemID, StorageNo, ItemNum, UnitPrice) VALUES "
            "(5, 1, 207, 1, 10, 9500), (6, 1, 207, 1, 10, 9700)"_s);
        // Invoice 40's single row of 207 at 10,900, the last sale price to party 33.
        sql(u"INSERT INTO SelDet (FactNum, RowNum, ItemID, StorageNo, ItemNum, UnitPrice) VALUES "
            "(40, 1, 207, 1, 1, 10900)"_s);
        // Storage 1 holds 12 of 205 and 6.5 of 206, which become 9 and 4 after workedSale's 3 and
        // 2.5; the 30 of 207 is what the box rows in rowsAndStock run against.
        sql(u"INSERT INTO StorageMojudi (ItemID, StorageNo, Num) VALUES (205, 1, 12), (206, 1, 6.5), "
            "(207, 1, 30), (209, 1, 100)"_s);
        // The items' groups.
        sql(u"INSERT OR IGNORE INTO StGroups (TafziliNo, GroupName) VALUES (4, 'پيچ'), (5, 'مهره'), (6, 'لامپ'), (7, 'سيم'), (9, 'خدمات')"_s);
        // Recorded mode keeps every call the client sends, which callsOf and loggedCalls read.
        QVERIFY2(m_client.startServer(&error, ClientFixture::Recorded), qPrintable(error));
        QCOMPARE(m_client.login(u"OP3"_s, u"PW3"_s), 3);
        QVariantList cash{QString(), 0};
        // With an empty name and 0, LoadHesabNo returns operator 3's cash ledger, 1003.
        QCOMPARE(m_client.dm().call(u"LoadHesabNo"_s, cash).toInt(), 1003);
        // The date new windows default to and that pending cheques take as PDate.
        State.WorkingDate = 14030903;
        State.ActiveStorageNo = 1;
        // The real trade windows are registered first; the cheque entry added afterwards under the
        // same name makes the window get the double instead of a real dialog.
        registerTradeWindows();
        Windows().add(u"TCheckInForm1"_s, [](QWidget *parent) { return new ChequeDouble(parent); });
    }
    void cleanupTestCase()
    {
        // The window goes before the registry releases its windows and before the server stops.
        m_form.reset();
        Windows().releaseAll();
        m_client.stop();
    }
    void init()
    {
        m_options = {};
        // The doubles' lists are static and shared by every slot, so each slot starts with them
        // empty.
        ChequeDouble::script.clear();
        ChequeDouble::asked.clear();
        ChequeDouble::partyNames.clear();
    }
    void cleanup()
    {
        m_form.reset();
        QVariantList none;
        // Drops any cheques a slot left pending so they are not counted against the next slot's
        // confirmation.
        m_client.dm().call(u"CancelCheckInUpdates"_s, none);
        // Temporary rows and their stored party names go, so each slot opens on -1 with no side
        // buttons for leftovers.
        sql(u"DELETE FROM SelTrash"_s);
        sql(u"DELETE FROM FactCName"_s);
    }

    // The road of one sale: two goods, one of them in two lines that the
    // server merges, other amounts, a discount, cash, a cheque and credit.
    void workedSale()
    {
        openWindow();
        // -1 because no operator holds a temporary invoice yet; Edit2 proposes 41, one past
        // invoice 40.
        QCOMPARE(form().CurFactNum, -1);
        QCOMPARE(w<QLineEdit>("Edit2")->text(), u"41"_s);
        // Another operator's row under -1 and the operator's own under -2.
        {
            // Operator 4's row under -1 is sent in its own scope so the connection closes before
            // the window goes on; it shares the number but must not join operator 3's invoice.
            WireClient other;
            otherOperator(other);
            QVariantList row{-1, 205, 1, 1, 4.0, u"9000"_s, u"4200"_s, QString()};
            other.call(u"NewSelDetTrash"_s, row);
        }
        // Operator 3's own row under -2, a second temporary invoice that confirming -1 must leave
        // alone.
        sql(u"INSERT INTO SelTrash (UserID, RowNum, ItemID, StorageNo, ItemNum, UnitPrice, MidPrice, Descr, "
            "FactNum) VALUES (3, 1, 206, 1, 1, 3000, 1830.75, '', -2)"_s);

        // Dated 14030901, two days before the working date; the invoice, stock moves and voucher
        // descriptions carry this date.
        w<DateEdit>("Edit1")->setText(u"1403/09/01"_s);
        chooseParty(kParty);
        QVERIFY(form().partyKnown());
        addLine(u"پيچ"_s, u"M8"_s, u"3"_s, u"8,500"_s);
        addLine(u"مهره"_s, u"M8"_s, u"2"_s, u"3,333"_s);
        // Two lines of 206 at the same price merge on the server into one row of 2.5, so the grid
        // shows 2 rows. Rows total: 3 × 8,500 = 25,500 plus 2.5 × 3,333 = 8,332.5 kept as 8,332,
        // giving 33,832.
        addLine(u"مهره"_s, u"M8"_s, u"0.5"_s, u"3,333"_s);
        QCOMPARE(form().rows()->RecordCount(), 2);
        QCOMPARE(form().RowsTotal, 33832);
        // Other amounts of 1,500 raise the payable to 33,832 + 1,500 = 35,332.
        typeOver(w<MoneyEdit>("Edit12"), u"1,500"_s);
        QCOMPARE(w<MoneyEdit>("Edit6")->text(), u"35,332"_s);
        // Settling at 34,000 leaves 35,332 − 34,000 = 1,332, which the window shows as a discount.
        typeOver(w<MoneyEdit>("Edit7"), u"34,000"_s);
        QCOMPARE(w<MoneyEdit>("Edit8")->text(), u"1,332"_s);
        QCOMPARE(w<QLabel>("Label11")->text(), u"تخفيف:"_s);
        // Cash 12,000 and cheques 16,000 out of 34,000 leave 6,000 on credit.
        typeOver(w<MoneyEdit>("Edit9"), u"12,000"_s);
        typeOver(w<MoneyEdit>("Edit10"), u"16,000"_s);
        QCOMPARE(w<MoneyEdit>("Edit11")->text(), u"6,000"_s);
        ClientFixture::screenshot(m_form.get(), "selform1_workedsale");

        // One cheque entered for the whole 16,000 asked, so the loop ends after one request.
        ChequeDouble::script = {16000};
        QStringList shown;
        // Yes to saving, No to printing invoice 41.
        answer({u"Yes"_s, u"No"_s}, &shown);
        form().BitBtn2Click();
        QTRY_VERIFY_WITH_TIMEOUT(!QApplication::activeModalWidget(), 20000);
        QCOMPARE(shown, (QStringList{u"آيا اطلاعات ثبت شود؟"_s, u"آيا فاكتور شماره 41 چاپ شود؟"_s}));
        QCOMPARE(ChequeDouble::asked, QList<qint64>{16000});

        // Every added line sends the party name for -1 again.
        const QString rowCall = u"SaveFactCname(رضايي, -1, false, true)"_s;
        // The cheque is entered between two CheckInSum calls and party 31 is checked with
        // NaghdiOrAmaniCustomer; NewSelFactor then sends -1 with total, other amounts, cash,
        // cheque, credit and discount in that order and 41 last, and the closing
        // ClearSeltrashFactor empties -1 for the next invoice.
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

        // The sale took voucher 74, the next after 73.
        QCOMPARE(rows(u"SELECT MAX(SanadNum) FROM Account"_s), (QList<QVariantList>{{74}}));
        QCOMPARE(rows(u"SELECT CID, CName, Date1, TotalPrice, OtherPrices, NaghdPrice, CheckPrice, Nesieh, "
                      "Takhfif, SanadNum, HesabNo, HesabTafzili FROM SelFactor WHERE FactNum = 41"_s),
                 (QList<QVariantList>{
                     {31, kParty, 14030901, 34000, 1500, 12000, 16000, 6000, 1332, 74, 1003, 2}}));
        // The merged 206 row: 2 + 0.5 = 2.5 at 3,333, carrying the item's average cost 1,830.75.
        QCOMPARE(rows(u"SELECT ItemID, ItemNum, UnitPrice, MidPrice FROM SelDet WHERE FactNum = 41 "
                      "ORDER BY ItemID"_s),
                 (QList<QVariantList>{{205, 3.0, 8500, 4200.0}, {206, 2.5, 3333, 1830.75}}));
        const QString moved = u"ف فروش 41 ت 1403/09/01"_s;
        // Stock moves go on the same voucher, negative for goods leaving.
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
        // Ledger 1108 carries the party side: −16,000 for the cheque, +34,000 for the sale,
        // −12,000 for the cash. 1401 takes the cheque, 1003/2 the cash, 5402 the 1,332 discount,
        // 1605 the 1,500 other amounts, and 5101 the sales per item group, 25,500 and 8,332.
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
        // Characters 1 and 4 of the first description must be the Arabic kaf U+0643 and yeh U+064A
        // exactly as stored.
        QCOMPARE(first.at(1).unicode(), char16_t(0x0643));
        QCOMPARE(first.at(4).unicode(), char16_t(0x064A));
        qint64 sum = 0, party = 0;
        for (const QVariantList &r : voucher) {
            sum += r.at(3).toLongLong();
            if (r.at(1).toInt() == 1108)
                party += r.at(3).toLongLong();
        }
        // A balanced voucher sums to 0; party 31's ledger nets −16,000 + 34,000 − 12,000 = 6,000,
        // the credit.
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
        // After confirming, the window is back on an empty -1 with 42 proposed and the party edit
        // cleared.
        QCOMPARE(form().rows()->RecordCount(), 0);
        QCOMPARE(w<QLineEdit>("Edit2")->text(), u"42"_s);
        QCOMPARE(w<TDBLookupFrame1>("DBLookupFrame11")->Edit1->text(), QString());
    }
    // The menu's two modes through the registry; leaving by Escape asks
    // shared message 58 with the caption.
    void modes()
    {
        // Mode 1 opens the window for a purchase return and mode 0 for a sale; only the caption
        // tells them apart here.
        for (const auto &[mode, caption] : {qMakePair(1, u"برگشت از خريد"_s), qMakePair(0, u"فروش"_s)}) {
            QString shownCaption;
            QStringList asked;
            // ShowModal1 blocks inside Windows().use, so a 10 ms timer finds the modal TSelForm1
            // from within its event loop, records the caption, queues Yes and presses Escape to
            // leave.
            QTimer poll;
            poll.setInterval(10);
            QObject::connect(&poll, &QTimer::timeout, [&] {
                auto *form = qobject_cast<TSelForm1 *>(QApplication::activeModalWidget());
                if (!form || !form->isVisible())
                    return;
                // Stopped first so the handler acts once per mode even while the exit question is
                // open.
                poll.stop();
                shownCaption = form->windowTitle();
                answer({u"Yes"_s}, &asked);
                QTest::keyClick(form, Qt::Key_Escape);
            });
            poll.start();
            // use returns only once the modal window has closed, after which the caption and
            // question are known.
            QVERIFY(Windows().use(u"TSelForm1"_s, [mode](QDialog &d) {
                QMetaObject::invokeMethod(&d, "ShowModal1", Q_ARG(int, mode));
            }));
            QCOMPARE(shownCaption, caption);
            // The exit question puts the caption between two double spaces.
            QCOMPARE(asked, QStringList{u"آيا از  "_s + caption + u"  خارج مي شويد؟"_s});
        }
        // Leaving the window sends CloseSelFactor at least once over the two modes.
        QVERIFY(!callsOf(u"CloseSelFactor"_s).isEmpty());
    }

    // Opening: -1 while nobody holds a temporary invoice, else a fresh
    // number; a button opens its invoice with its party; cancelling drops
    // the operator's own rows of the number only.
    void opening()
    {
        // The number Edit2 should propose: one past the highest saved invoice, whatever earlier
        // slots saved.
        const int next = m_client.value(u"SELECT MAX(FactNum) + 1 FROM SelFactor"_s).toInt();
        openWindow();
        QCOMPARE(form().CurFactNum, -1);
        QCOMPARE(w<QLineEdit>("Edit2")->text(), QString::number(next));
        QCOMPARE(w<DateEdit>("Edit1")->date(), 14030903);

        // Operator 4 holds -1 and -3; operator 3 holds -3 with 2 hours of service 208 at 50,000,
        // and -3 has a stored party name.
        sql(u"INSERT INTO SelTrash (UserID, RowNum, ItemID, StorageNo, ItemNum, UnitPrice, FactNum) "
            "VALUES (4, 1, 205, 1, 1, 100, -1), (3, 1, 208, 1, 2, 50000, -3), (4, 1, 205, 1, 1, 100, -3)"_s);
        sql(u"INSERT INTO FactCName (FactNum, CName, BuyOrSel) VALUES (-3, 'رضايي', 0)"_s);
        openWindow();
        // With -1 and -3 held the window takes -4 rather than reusing either.
        QCOMPARE(form().CurFactNum, -4);
        auto *side = w<TTempInvoiceButtons>("GroupBox2");
        // The first side button stands for -3; clicking it loads only operator 3's row, 2 × 50,000
        // = 100,000, and -3's stored name.
        QVERIFY(!side->Buttons[0]->isHidden());
        side->Buttons[0]->click();
        QCOMPARE(form().CurFactNum, -3);
        QCOMPARE(form().rows()->RecordCount(), 1);
        QCOMPARE(form().RowsTotal, 100000);
        QCOMPARE(w<TDBLookupFrame1>("DBLookupFrame11")->Edit1->text(), kParty);
        ClientFixture::screenshot(m_form.get(), "selform1_rows");

        QStringList shown;
        // Yes to cancelling deletes operator 3's rows of -3, keeps operator 4's rows under -1 and
        // -3, and returns the window to -4.
        answer({u"Yes"_s}, &shown);
        form().BitBtn3Click();
        QCOMPARE(shown, QStringList{u"آيا اطلاعات فاكتور جاري حذف شود؟"_s});
        QCOMPARE(rows(u"SELECT UserID, FactNum FROM SelTrash ORDER BY UserID, FactNum"_s),
                 (QList<QVariantList>{{4, -3}, {4, -1}}));
        QCOMPARE(form().CurFactNum, -4);
    }

    void party_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("name");    // the edit afterwards
        QTest::addColumn<QString>("balance"); // empty: hidden, the new-party button shown
        QTest::addColumn<bool>("red");
        // Code 330 is replaced by party 33's name; an unknown name stays as typed with the balance
        // hidden; party 32's 1,500 debit is over its 1,000 limit and shows red.
        QTest::newRow("a code becomes the name") << u"330"_s << u"صفر"_s << u"0 بستانكار"_s << false;
        QTest::newRow("unknown name") << u"ناشناس"_s << u"ناشناس"_s << QString() << false;
        QTest::newRow("owing over the limit") << u"بدهكار"_s << u"بدهكار"_s << u"1,500 بدهكار"_s << true;
        QTest::newRow("zero") << u"صفر"_s << u"صفر"_s << u"0 بستانكار"_s << false;
    }
    void party()
    {
        QFETCH(QString, typed);
        QFETCH(QString, name);
        QFETCH(QString, balance);
        QFETCH(bool, red);
        openWindow();
        // Party 32 is chosen first, so each case also shows that its red does not stay for the
        // next party.
        chooseParty(u"بدهكار"_s); // a red left by another party does not stay
        chooseParty(typed);
        QCOMPARE(w<TDBLookupFrame1>("DBLookupFrame11")->Edit1->text(), name);
        auto *edit3 = w<QLineEdit>("Edit3");
        QCOMPARE(edit3->isHidden(), balance.isEmpty());
        QCOMPARE(w<QPushButton>("BitBtn5")->isHidden(), !balance.isEmpty());
        if (!balance.isEmpty())
            QCOMPARE(edit3->text(), balance);
        // Red means a base of exactly 255, 0, 0, and then the text must be white.
        QCOMPARE(edit3->palette().color(QPalette::Base) == QColor(255, 0, 0), red);
        if (red)
            QCOMPARE(edit3->palette().color(QPalette::Text), QColor(Qt::white));
        if (balance.isEmpty())
            QCOMPARE(form().partyCid(), 1); // the miscellaneous party, the name kept
    }

    // Rows: a second unit stored in the first, merged rows, the stock, a
    // service, a missing price, serials cancelled, a factor of 0.
    void rowsAndStock()
    {
        openWindow();
        chooseParty(kParty);
        // Cleared after choosing the party so loggedCalls holds only the line's own calls.
        m_client.proxy().clear();
        // Two boxes of 207 in unit 1 are stored as 2 × 12 = 24 units at 120,000 / 12 = 10,000
        // each, with cost 5,000, the item's MidBuy.
        addLine(u"لامپ"_s, u"LED"_s, u"2"_s, u"120,000"_s, {u"Yes"_s}, 1);
        QCOMPARE(loggedCalls(), (QStringList{u"NewSelDetTrash(-1, 207, 1, 1, 24.0, 10000, 5000, )"_s,
                                             u"SaveFactCname(رضايي, -1, false, true)"_s}));
        // The same line again merges into row 1 as 48 units, yet row number 2 is spent, so
        // NextRowNum becomes 3.
        addLine(u"لامپ"_s, u"LED"_s, u"2"_s, u"120,000"_s, {u"Yes"_s}, 1);
        QCOMPARE(rows(u"SELECT RowNum, ItemNum, UnitPrice FROM SelTrash WHERE UserID = 3"_s),
                 (QList<QVariantList>{{1, 48.0, 10000}}));
        QCOMPARE(form().NextRowNum, 3);
        QCOMPARE(w<QLabel>("StaticText3")->text(), u"48"_s);

        QStringList shown;
        // Three more boxes, 36 units, with 48 already on the invoice against a stock of 30: No to
        // going negative, OK to the shortage notice, and no row is added.
        addLine(u"لامپ"_s, u"LED"_s, u"3"_s, u"120,000"_s, {u"No"_s, u"OK"_s}, 1, &shown);
        QCOMPARE(shown, (QStringList{u"با ثبت اين رديف موجودي لامپ LED منفي خواهد شد\nآيا ادامه ميدهيد؟"_s,
                                     u"موجودي لامپ LED كافي نيست"_s}));
        QCOMPARE(count(u"SELECT COUNT(*) FROM SelTrash WHERE UserID = 3"_s), 1);

        m_client.proxy().clear();
        // Service 208: its stock is never asked for, so 500 hours go in.
        addLine(u"نصب"_s, u"خدمت"_s, u"500"_s, u"50,000"_s);
        QVERIFY(callsOf(u"GetItemMojudi"_s).isEmpty());
        QCOMPARE(count(u"SELECT COUNT(*) FROM SelTrash WHERE UserID = 3"_s), 2);

        shown.clear();
        // A zero price asks whether to continue; No keeps the row count at 2.
        addLine(u"نصب"_s, u"خدمت"_s, u"1"_s, u"0"_s, {u"No"_s}, 0, &shown);
        QCOMPARE(shown, QStringList{u"قيمت واحد وارد نشده است.\nآيا ادامه مي دهيد؟"_s});
        QCOMPARE(count(u"SELECT COUNT(*) FROM SelTrash WHERE UserID = 3"_s), 2);

        // With serials on, adding 205 opens the serial double, which cancels, so the row is not
        // added.
        m_options.Serial = true;
        Windows().add(u"TSerialForm1"_s, [](QWidget *parent) { return new SerialDouble(parent); });
        addLine(u"پيچ"_s, u"M8"_s, u"1"_s, u"9,000"_s);
        QCOMPARE(SerialDouble::calls, 1);
        QCOMPARE(count(u"SELECT COUNT(*) FROM SelTrash WHERE UserID = 3"_s), 2);
        m_options.Serial = false;

        m_client.proxy().clear();
        // Item 209 has Div1 0, so in unit 1 quantity and price stay as typed, 3 at 200; it becomes
        // row 4, which shows that the refused lines above spent no row number.
        addLine(u"سيم"_s, u"فشار قوي"_s, u"3"_s, u"200"_s, {u"Yes"_s}, 1);
        QCOMPARE(callsOf(u"NewSelDetTrash"_s),
                 QStringList{u"NewSelDetTrash(-1, 209, 1, 4, 3.0, 200, 100, )"_s});
    }

    // Proposals: the reference prices in their order, the price proposed,
    // the wholesale warning, percentages.
    void proposals()
    {
        // PriceDetail shows the grid of reference prices under the line.
        m_options.PriceDetail = true;
        openWindow();
        chooseParty(u"صفر"_s);
        chooseItem(u"لامپ"_s, u"LED"_s);
        // ComboBox1Exit fills the price list for the chosen item and unit and proposes a price.
        form().ComboBox1Exit();
        const auto list = [this] {
            QList<QPair<QString, qint64>> out;
            ClientDataSet *p = form().priceList();
            for (p->First(); !p->Eof(); p->Next())
                out << qMakePair(p->FieldByName(u"name1"_s).AsString(),
                                 p->FieldByName(u"unitprice1"_s).AsInt64());
            return out;
        };
        // Retail 11,000, wholesale 10,500, last buy 9,700 from purchase 6, last sale to party 33
        // at 10,900 from invoice 40, average cost 5,000, and last buy from party 33 at 9,500 from
        // purchase 5.
        QCOMPARE(list(), (QList<QPair<QString, qint64>>{{u"قيمت فروش خرده"_s, 11000},
                                                        {u"قيمت فروش عمده"_s, 10500},
                                                        {u"آخرين قيمت خريد"_s, 9700},
                                                        {u"آخرين فروش به اين طرف حساب"_s, 10900},
                                                        {u"ميانگين قيمت خريد"_s, 5000},
                                                        {u"آخرين خريد از اين طرف حساب"_s, 9500}}));
        QVERIFY(!form().DBGrid2->isHidden());
        // Sized for six rows of 20 pixels plus 5.
        QCOMPARE(form().DBGrid2->height(), 6 * 20 + 5);
        auto *price = lineChild<MoneyEdit>("Edit5");
        // With no other option set, the retail price is proposed.
        QCOMPARE(price->text(), u"11,000"_s);
        ClientFixture::screenshot(m_form.get(), "selform1_prices");

        // LastSellPrice proposes the last sale to this party instead, 10,900.
        m_options.LastSellPrice = true;
        form().ComboBox1Exit();
        QCOMPARE(price->text(), u"10,900"_s);
        // Party 31 never bought 207 nor sold it: no such rows, and the
        // second unit's price proposed.
        chooseParty(kParty);
        chooseItem(u"لامپ"_s, u"LED"_s, 1);
        form().ComboBox1Exit();
        // Party 31 neither bought 207 nor was sold it, so the two per-party rows drop out; in unit
        // 1 the retail price is 12 × 11,000 = 132,000.
        QCOMPARE(list().size(), 4);
        QCOMPARE(price->text(), u"132,000"_s);

        price->setText(u"10,000"_s);
        // The flag passed to Edit5Exit decides whether the wholesale warning applies; for 10,000
        // only true turns the base red.
        form().Edit5Exit(false);
        QVERIFY(price->palette().color(QPalette::Base) != QColor(255, 0, 0));
        form().Edit5Exit(true);
        QCOMPARE(price->palette().color(QPalette::Base), QColor(255, 0, 0));

        // 10 % on 1,005: raised it is 1,105.5, shown as 1,106; lowered it is 904.5, shown as 904.
        // The percent box may offer Yes or OK, so whichever exists is clicked.
        for (const auto &[raise, expected] : {qMakePair(true, u"1,106"_s), qMakePair(false, u"904"_s)}) {
            price->setText(u"1,005"_s);
            onDialog([](TMB *d) {
                edit(d)->setText(u"10"_s);
                QPushButton *ok = button(d, "Yes");
                (ok ? ok : button(d, "OK"))->click();
            });
            form().askPricePercent(raise);
            QCOMPARE(price->text(), expected);
        }
    }

    // Delete and double click: the row goes; a double click puts it back
    // on the line first. An invoice whose rows were all removed is one
    // without rows.
    void removeRows()
    {
        openWindow();
        chooseParty(kParty);
        // Row 1 is the service at 50,000; row 2 is 1.5 of 205 at 9,000, that is 13,500.
        addLine(u"نصب"_s, u"خدمت"_s, u"1"_s, u"50,000"_s);
        addLine(u"پيچ"_s, u"M8"_s, u"1.5"_s, u"9,000"_s);
        m_client.proxy().clear();
        // Record 1 here is row 1, as the DelSelTrashRow(-1, 1) call shows.
        form().rows()->setRecNo(1);
        answer({u"Yes"_s});
        form().DBGrid1DeleteRow();
        QCOMPARE(callsOf(u"DelSelTrashRow"_s), QStringList{u"DelSelTrashRow(-1, 1)"_s});
        QCOMPARE(form().rows()->RecordCount(), 1);
        QCOMPARE(form().RowsTotal, 13500);

        // After the deletion record 1 is row 2; the double click deletes it on the server and
        // refills the line with item 205, 1.5 and 9,000.
        form().rows()->setRecNo(1);
        answer({u"Yes"_s});
        form().DBGrid1DblClick();
        QCOMPARE(callsOf(u"DelSelTrashRow"_s),
                 (QStringList{u"DelSelTrashRow(-1, 1)"_s, u"DelSelTrashRow(-1, 2)"_s}));
        QCOMPARE(lineChild<TDBLookupFrame1>("DBLookupFrame12")->Edit1->text(), u"205"_s);
        QCOMPARE(lineChild<QLineEdit>("Edit4")->text(), u"1.5"_s);
        QCOMPARE(lineChild<MoneyEdit>("Edit5")->value(), 9000);
        QCOMPARE(form().rows()->RecordCount(), 0);
        // Row numbers are not given back: the next row is still 3.
        QCOMPARE(form().NextRowNum, 3);

        // With no rows left, other amounts of 700 alone are refused with a notice, and no invoice
        // with 700 is saved.
        typeOver(w<MoneyEdit>("Edit12"), u"700"_s);
        QCOMPARE(confirm({u"OK"_s}), QStringList{u"قبل از ثبت پرونده ابتدا كليه مشخصات آن را وارد كنيد."_s});
        QCOMPARE(count(u"SELECT COUNT(*) FROM SelFactor WHERE OtherPrices = 700"_s), 0);
    }

    // The invoice number asked for: taken, the next one and client
    // message 29; free, that one.
    void invoiceNumbers()
    {
        // Invoice 57 already exists with voucher 0.
        sql(u"INSERT INTO SelFactor (FactNum, CID, CName, Date1, SanadNum) VALUES (57, 33, 'صفر', 14030802, 0)"_s);
        serviceSale();
        w<QLineEdit>("Edit2")->setText(u"57"_s);
        // Yes to saving, OK to the notice naming 58 as the number used, No to printing.
        const QStringList shown = confirm({u"Yes"_s, u"OK"_s, u"No"_s});
        QCOMPARE(shown.size(), 3);
        QVERIFY2(shown.at(1).contains(u"58"_s), qPrintable(shown.at(1)));
        QCOMPARE(rows(u"SELECT CName, TotalPrice FROM SelFactor WHERE FactNum = 58"_s),
                 (QList<QVariantList>{{kParty, 50000}}));

        chooseParty(kParty);
        addLine(u"نصب"_s, u"خدمت"_s, u"1"_s, u"50,000"_s);
        // 60 is free, so only the save and print questions appear and the invoice keeps 60.
        w<QLineEdit>("Edit2")->setText(u"60"_s);
        QCOMPARE(confirm({u"Yes"_s, u"No"_s}).size(), 2);
        QCOMPARE(rows(u"SELECT CName, TotalPrice FROM SelFactor WHERE FactNum = 60"_s),
                 (QList<QVariantList>{{kParty, 50000}}));
    }

    // The invoice number as typed by keys: one that is no whole number is
    // refused where it stands when confirming, with nothing asked or sent;
    // typed over in Persian digits, it is the invoice's number.
    void invoiceNumberAsTyped()
    {
        serviceSale();
        auto *number = w<QLineEdit>("Edit2");
        // 5x is no whole number: the click leaves the text, focus and selection on the edit, puts
        // the notice in its accessible description and sends nothing.
        typeOver(number, u"5x"_s);
        QTest::mouseClick(w<QPushButton>("BitBtn2"), Qt::LeftButton);
        QCOMPARE(number->text(), u"5x"_s);
        QCOMPARE(number->window()->focusWidget(), number);
        QCOMPARE(number->selectedText(), u"5x"_s);
        QCOMPARE(QAccessible::queryAccessibleInterface(number)->text(QAccessible::Description),
                 TMB::FigureNotice(figures::whole));
        QVERIFY(callsOf(u"NewSelFactor"_s).isEmpty());

        // Persian digits are converted to 61 as typed.
        typeOver(number, u"۶۱"_s);
        QCOMPARE(number->text(), u"61"_s);
        QCOMPARE(confirm({u"Yes"_s, u"No"_s}).size(), 2);
        QCOMPARE(rows(u"SELECT CName, TotalPrice FROM SelFactor WHERE FactNum = 61"_s),
                 (QList<QVariantList>{{kParty, 50000}}));
    }

    // Cheques: asked for what the pending ones leave; a cancel drops them
    // all and saves nothing.
    void chequeLoop()
    {
        serviceSale();
        // A pending cheque of 600 for party 31 on the connection before confirming.
        QVariantList pending{31,       u"ملت"_s, u"P1"_s,  u"مركزي"_s, u"1"_s,
                             u"600"_s, 14030903, 14030910, QString()};
        m_client.dm().call(u"AddDependentCheckIn"_s, pending);
        // Cash 49,000 and cheques 1,000 of the 50,000 leave no credit.
        typeOver(w<MoneyEdit>("Edit9"), u"49,000"_s);
        typeOver(w<MoneyEdit>("Edit10"), u"1,000"_s);
        QCOMPARE(w<MoneyEdit>("Edit11")->text(), u"0"_s);
        const int invoices = count(u"SELECT COUNT(*) FROM SelFactor"_s);
        // The first request asks 1,000 − 600 = 400 and gets 300; the second asks the remaining 100
        // and gets 0, a cancel, after which every pending cheque, the 600 included, is dropped and
        // no invoice is saved.
        ChequeDouble::script = {300, 0};
        confirm({u"Yes"_s});
        QCOMPARE(ChequeDouble::asked, (QList<qint64>{400, 100}));
        QCOMPARE(ChequeDouble::partyNames.first(), kParty);
        QCOMPARE(count(u"SELECT COUNT(*) FROM SelFactor"_s), invoices);
        QCOMPARE(pendingCheques(), 0.0);
        QCOMPARE(form().rows()->RecordCount(), 1);
    }

    // A cheque window the program cannot make: the registry says so on
    // each use (the reset before the question, then the cheque asked for),
    // the loop adds no message of its own, and nothing is saved.
    void chequeWindowMissing()
    {
        serviceSale();
        typeOver(w<MoneyEdit>("Edit9"), u"49,000"_s);
        typeOver(w<MoneyEdit>("Edit10"), u"1,000"_s);
        const int invoices = count(u"SELECT COUNT(*) FROM SelFactor"_s);
        // The cheque entry is swapped for a factory that returns null; the scope guard puts the
        // double back however the slot ends.
        Windows().release(u"TCheckInForm1"_s);
        Windows().add(u"TCheckInForm1"_s, [](QWidget *) -> QDialog * { return nullptr; });
        const auto restore = qScopeGuard([] {
            Windows().release(u"TCheckInForm1"_s);
            Windows().add(u"TCheckInForm1"_s, [](QWidget *parent) { return new ChequeDouble(parent); });
        });
        const QString notBuilt = catalogueEntry(SharedMessage::NotBuilt)->text(QString());
        // OK to the first not-built notice, Yes to the save question, OK to the second notice:
        // three boxes in all.
        const QStringList shown = confirm({u"OK"_s, u"Yes"_s, u"OK"_s});
        QCOMPARE(shown.size(), 3);
        QCOMPARE(shown.first(), notBuilt);
        QCOMPARE(shown.last(), notBuilt);
        QCOMPARE(count(u"SELECT COUNT(*) FROM SelFactor"_s), invoices);
        QCOMPARE(pendingCheques(), 0.0);
    }

    // A posting the server refuses: message 1, the rows kept, the cheques
    // entered for it dropped.
    void postingFails()
    {
        serviceSale();
        typeOver(w<MoneyEdit>("Edit9"), u"49,000"_s);
        typeOver(w<MoneyEdit>("Edit10"), u"1,000"_s);
        // The trigger aborts every insert into SelFactor, so the server refuses the posting after
        // the 1,000 cheque has been entered.
        sql(u"CREATE TRIGGER RefuseSale BEFORE INSERT ON SelFactor BEGIN SELECT RAISE(ABORT, 'refused'); END"_s);
        ChequeDouble::script = {1000};
        const QStringList shown = confirm({u"Yes"_s, u"OK"_s});
        // Dropped before the checks, so a failing check cannot leave the trigger in place for
        // later slots.
        sql(u"DROP TRIGGER RefuseSale"_s);
        QCOMPARE(shown, (QStringList{u"آيا اطلاعات ثبت شود؟"_s, u"امكان ثبت اطلاعات وجود ندارد"_s}));
        QCOMPARE(count(u"SELECT COUNT(*) FROM SelTrash WHERE UserID = 3 AND FactNum = -1"_s), 1);
        QCOMPARE(form().rows()->RecordCount(), 1);
        QCOMPARE(pendingCheques(), 0.0);
        // The only cheque 778899 that may remain is workedSale's on voucher 74.
        QCOMPARE(count(u"SELECT COUNT(*) FROM CheckIn WHERE CheckNum = '778899' AND SanadNum <> 74"_s), 0);
    }

    // Once the invoice is posted, a warehouse note that fails is logged and
    // the window goes on to the next invoice.
    void dispatchNoteFails()
    {
        // RHStorage turns on the warehouse note that follows posting.
        m_options.RHStorage = true;
        serviceSale();
        const int next = m_client.value(u"SELECT MAX(FactNum) + 1 FROM SelFactor"_s).toInt();
        w<QLineEdit>("Edit2")->setText(QString::number(next));
        // With Reports renamed away the note fails after the invoice is posted; the table is
        // renamed back straight after confirming.
        sql(u"ALTER TABLE Reports RENAME TO ReportsAway"_s);
        const QStringList shown = confirm({u"Yes"_s, u"No"_s});
        sql(u"ALTER TABLE ReportsAway RENAME TO Reports"_s);
        qDebug() << shown;
        QCOMPARE(shown.size(), 2);
        QCOMPARE(count(u"SELECT COUNT(*) FROM SelFactor WHERE FactNum = %1"_s.arg(next)), 1);
        // The window moved on to -1, and Edit2 proposes the number after the one just saved.
        QCOMPARE(form().CurFactNum, -1);
        QCOMPARE(form().rows()->RecordCount(), 0);
        QCOMPARE(w<QLineEdit>("Edit2")->text(), QString::number(next + 1));
    }

    // Once the invoice is posted, a print that fails is logged and the
    // window goes on to the next invoice.
    void printFails()
    {
        // Release then add replaces the print window; the guard re-registers the trade windows and
        // then the cheque double, in that order, so the double wins again.
        Windows().release(u"TPrintFactorForm1"_s);
        Windows().add(u"TPrintFactorForm1"_s, [](QWidget *parent) { return new FailingPrintDouble(parent); });
        const auto restore = qScopeGuard([] {
            Windows().release(u"TPrintFactorForm1"_s);
            registerTradeWindows();
            Windows().add(u"TCheckInForm1"_s, [](QWidget *parent) { return new ChequeDouble(parent); });
        });
        FailingPrintDouble::printed.clear();
        serviceSale();
        const int next = m_client.value(u"SELECT MAX(FactNum) + 1 FROM SelFactor"_s).toInt();
        w<QLineEdit>("Edit2")->setText(QString::number(next));
        // Yes to saving, Yes to printing, which throws for the new invoice.
        const QStringList shown = confirm({u"Yes"_s, u"Yes"_s});
        QCOMPARE(shown.size(), 2);
        QCOMPARE(FailingPrintDouble::printed, QList<int>{next});
        QCOMPARE(count(u"SELECT COUNT(*) FROM SelFactor WHERE FactNum = %1"_s.arg(next)), 1);
        QCOMPARE(form().CurFactNum, -1);
        QCOMPARE(form().rows()->RecordCount(), 0);
        QCOMPARE(w<QLineEdit>("Edit2")->text(), QString::number(next + 1));
        // The exception's message must appear in the error log.
        QFile log(errorLogPath());
        QVERIFY(log.open(QIODevice::ReadOnly));
        QVERIFY(QString::fromUtf8(log.readAll()).contains(u"the printer is out of paper"_s));
    }

    // The temporary invoice as a sales pre-invoice: title, header line, the
    // total under the row-total column; a PDF for a look.
    void preInvoice()
    {
        serviceSale();
        // 50,000 for the service plus 2 × 9,000 = 68,000.
        addLine(u"پيچ"_s, u"M8"_s, u"2"_s, u"9,000"_s);
        w<DateEdit>("Edit1")->setText(u"1403/09/01"_s);
        // While the switch is in scope SpeedButton7Click renders into the recording output, which
        // keeps each text with its box per page.
        RecordingOutput recording;
        {
            ReportOutputSwitch to(&recording);
            form().SpeedButton7Click();
        }
        QCOMPARE(recording.texts(0, u"پيش فاکتور فروش"_s).size(), 1);
        // Buyer name and date on one line with 36 spaces between them.
        const QString header = u"نام خريدار: رضايي"_s + QString(36, u' ') + u"تاريخ: 1403/09/01"_s;
        QCOMPARE(recording.texts(0, header).size(), 1);
        const auto total = recording.texts(0, u"68,000"_s);
        const auto column = recording.texts(0, u"قيمت كل"_s);
        QCOMPARE(total.size(), 1);
        QCOMPARE(column.size(), 1);
        // The total must sit under the row-total column: its box has to contain the point at the
        // column heading's centre x and the total's own centre y.
        QVERIFY(total.first().box.contains(
            QPointF(column.first().box.center().x(), total.first().box.center().y())));

        const QString dir = QStringLiteral(TEST_OUTPUT);
        QDir().mkpath(dir);
        PdfOutput pdf(dir + u"/preinvoice.pdf"_s);
        {
            ReportOutputSwitch to(&pdf);
            form().SpeedButton7Click();
        }
        QVERIFY(QFile::exists(dir + u"/preinvoice.pdf"_s));
        // Renders the PDF as a PNG for a look; the result is not checked.
        QProcess::execute(u"pdftoppm"_s, {u"-png"_s, u"-r"_s, u"70"_s, u"-singlefile"_s,
                                          dir + u"/preinvoice.pdf"_s, dir + u"/preinvoice"_s});
    }

    // Typed by keys: a quantity "3,5" is refused where it stands and adds no
    // row; "2/5" is 2.5. A sale to a party of a 2.5 % group proposes and
    // posts 2.5 %: 2.5 x 1,200,000 less 75,000.
    void typedQuantityAndGroupDiscount()
    {
        openWindow();
        chooseParty(u"همكار"_s);
        chooseItem(u"لامپ"_s, u"LED"_s);
        auto *quantity = lineChild<QuantityEdit>("Edit4");
        auto *add = lineChild<QPushButton>("BitBtn1");
        // A comma is refused where it stands: the text stays, focus and selection stay on the
        // edit, and no row or call is made.
        typeOver(quantity, u"3,5"_s);
        typeOver(lineChild<MoneyEdit>("Edit5"), u"1200000"_s);
        QTest::mouseClick(add, Qt::LeftButton);
        QCOMPARE(quantity->text(), u"3,5"_s);
        QCOMPARE(quantity->window()->focusWidget(), quantity);
        QCOMPARE(quantity->selectedText(), u"3,5"_s);
        QCOMPARE(QAccessible::queryAccessibleInterface(quantity)->text(QAccessible::Description),
                 quantity->refusalNotice());
        QCOMPARE(form().rows()->RecordCount(), 0);
        QVERIFY(callsOf(u"NewSelDetTrash"_s).isEmpty());

        // A slash is read as the decimal point, giving 2.5.
        typeOver(quantity, u"2/5"_s);
        QCOMPARE(quantity->value(), 2.5);
        answer({u"Yes"_s});
        QTest::mouseClick(add, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(form().rows()->RecordCount(), 1, 20000);
        // 2.5 × 1,200,000 = 3,000,000; group 9's 2.5 % of that is 75,000, leaving 2,925,000 to
        // pay.
        QCOMPARE(form().RowsTotal, 3000000);
        QCOMPARE(w<MoneyEdit>("Edit7")->text(), u"2,925,000"_s);
        QCOMPARE(w<MoneyEdit>("Edit8")->text(), u"75,000"_s);
        ClientFixture::screenshot(m_form.get(), "selform1_groupdiscount");
        QCOMPARE(confirm({u"Yes"_s, u"No"_s}).size(), 2);
        const QList<QVariantList> sale =
            rows(u"SELECT TotalPrice, Takhfif, SanadNum FROM SelFactor WHERE CID = 34"_s);
        QCOMPARE(sale.size(), 1);
        QCOMPARE(sale.first().mid(0, 2), (QVariantList{2925000, 75000}));
        // The 75,000 discount is posted on ledger 5402 of the sale's voucher.
        QCOMPARE(
            rows(u"SELECT Cost FROM AccDetail WHERE SanadNum = ? AND MoienNo = 5402"_s, {sale.first().at(2)}),
            (QList<QVariantList>{{75000}}));
        QCOMPARE(
            rows(
                u"SELECT ItemNum FROM SelDet WHERE FactNum = (SELECT FactNum FROM SelFactor WHERE CID = 34)"_s),
            (QList<QVariantList>{{2.5}}));
    }

    // Two windows opened on -1: the operator's sale to رضايي (party 31) and
    // another operator's row there naming بدهكار (party 32) afterwards. The
    // operator's window, opened again, offers his own party on -1's button,
    // and the sale confirmed from it goes to party 31; the other's rows and
    // name stay his.
    void recoveredSaleKeepsItsParty()
    {
        openWindow();
        QCOMPARE(form().CurFactNum, -1);
        chooseParty(kParty);
        // Operator 3's row under -1: 2 × 9,000 = 18,000.
        addLine(u"پيچ"_s, u"M8"_s, u"2"_s, u"9,000"_s);
        {
            WireClient other;
            otherOperator(other);
            QVariantList row{-1, 206, 1, 1, 1.0, u"3500"_s, u"1830.75"_s, QString()};
            other.call(u"NewSelDetTrash"_s, row);
            // Operator 4 stores party 32's name for -1 afterwards, which must not replace operator
            // 3's party.
            QVariantList name{u"بدهكار"_s, -1, false, true};
            other.call(u"SaveFactCname"_s, name);
        }
        // Closed without cancelling, so operator 3's rows under -1 remain for the next opening.
        m_form.reset();

        openWindow();
        auto *side = w<TTempInvoiceButtons>("GroupBox2");
        // A single button, for -1, labelled with operator 3's own party.
        QCOMPARE(side->Buttons[0]->text(), kParty);
        QVERIFY(side->Buttons[1]->isHidden());
        QTest::mouseClick(side->Buttons[0], Qt::LeftButton);
        QCOMPARE(form().CurFactNum, -1);
        QLineEdit *party = w<TDBLookupFrame1>("DBLookupFrame11")->Edit1;
        QCOMPARE(party->text(), kParty);
        QTRY_VERIFY(party->hasFocus());
        // Return in the party edit resolves the name to party 31 before confirming.
        QTest::keyClick(party, Qt::Key_Return);
        QCOMPARE(form().partyCid(), 31);
        QCOMPARE(form().rows()->RecordCount(), 1);
        QCOMPARE(confirm({u"Yes"_s, u"No"_s}).size(), 2);
        QCOMPARE(rows(u"SELECT CID, TotalPrice FROM SelFactor WHERE FactNum = (SELECT MAX(FactNum) FROM "
                      "SelFactor)"_s),
                 (QList<QVariantList>{{31, 18000}}));
        // Only operator 4's row and stored name remain after the sale.
        QCOMPARE(rows(u"SELECT UserID, FactNum, ItemID FROM SelTrash"_s),
                 (QList<QVariantList>{{4, -1, 206}}));
        QCOMPARE(rows(u"SELECT CName FROM FactCName WHERE UserID = 4"_s),
                 (QList<QVariantList>{{u"بدهكار"_s}}));
    }
};

// Creates the application the windows need and runs the slots in declaration order.
QTEST_MAIN(TstSaleWindow)
#include "tst_salewindow.moc"

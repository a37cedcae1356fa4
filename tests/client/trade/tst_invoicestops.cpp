// The stops of the invoice confirmation in the sales and the purchase window,
// one row per window and stop, against the real server program: what the
// user is shown, the window the new-party stop opens, where the focus goes,
// and that nothing is posted.

#include "client/parts/edits/dateedit.h"
#include "client/parts/edits/numberedits.h"
#include "client/parts/items/selectitem.h"
#include "client/shell/clientstate.h"
#include "client/shell/dblookupframe1.h"
#include "client/shell/windowregistry.h"
#include "client/trade/invoices/buyform1.h"
#include "client/trade/invoices/selform1.h"
#include "client/trade/windows.h"
#include "tests/client/trade/invoicetesting.h"
#include "tests/support/clientfixture.h"
#include "tests/support/dialogdriver.h"

#include <QComboBox>
#include <QPushButton>
#include <QTest>

using namespace korvalis;
using namespace testing;
using namespace Qt::StringLiterals;

namespace {

const QString kCustomer = u"رضايي"_s;
const QString kSupplier = u"بازرگاني نوين"_s;
const QString kFillEverything = u"قبل از ثبت پرونده ابتدا كليه مشخصات آن را وارد كنيد."_s;
const QString kOtherParty = u"خطا در عدم تطابق اطلاعات\nامکان ثبت اطلاعات وجود ندارد.ممکن است به علت اعمال "
                            u"تغييرات توسط شخص ديگري باشد.\nلطفا دوباره سعي کنيد"_s;
const QString kZeroTotal = u"مبلغ کل فاکتور صفر مي باشد، امکان ثبت وجود ندارد."_s;
// What a field of the row leaves as the window has it.
const QString kKeep = u"<keep>"_s;

} // namespace

class TstInvoiceStops : public QObject
{
    Q_OBJECT

    ClientFixture m_client;
    // m_window owns the window and m_form points at the same object with the type the tests need,
    // so resetting m_window in openWindow or cleanup deletes the form and leaves m_form dangling
    // until the next openWindow.
    std::unique_ptr<QWidget> m_window; // the window on test, as m_form
    TInvoiceForm *m_form = nullptr;

    // w searches the whole form for a named child, while lineChild searches only under the item
    // line, whose children reuse names such as Edit1 that the form's own lookups also have.
    template <typename T> T *w(const char *name) { return testing::child<T>(m_form, name); }
    TSelectItem &line() { return *w<TSelectItem>("SelectItem1"); }
    template <typename T> T *lineChild(const char *name) { return testing::child<T>(&line(), name); }
    // Runs the statement through the fixture and reads the first value as an int; with a COUNT(*)
    // it shows whether a confirmation wrote an invoice.
    int count(const QString &statement) { return m_client.value(statement).toInt(); }

    void openWindow(bool sale)
    {
        // Clears the recorded server calls so a row starts with an empty record, though stops
        // clears it again just before confirming.
        m_client.proxy().clear();
        if (sale)
            m_form = new TSelForm1;
        else
            m_form = new TBuyForm1;
        m_window.reset(m_form);
        // Gives the window default-constructed options, so each row starts from the same settings.
        m_form->readOptions = [] { return TInvoiceForm::Options{}; };
        m_form->resize(1180, 700);
        m_form->show();
        // Waits until the window is on screen, because the focus checks in stops only mean
        // something on a shown window.
        QVERIFY(QTest::qWaitForWindowExposed(m_form));
    }
    void chooseParty(const QString &typed)
    {
        // Types the party name and then calls the two exit handlers, panel first and frame second,
        // as leaving the lookup by keyboard would, so the window resolves the name to its record.
        w<TDBLookupFrame1>("DBLookupFrame11")->Edit1->setText(typed);
        m_form->DBLookupFrame11Panel1Exit();
        m_form->DBLookupFrame11Exit();
    }
    // A line of one of `item`/`model` at `price` added, the questions
    // agreed to (a price of 0 asks once more).
    void addLine(const QString &item, const QString &model, const QString &price)
    {
        lineChild<TDBLookupFrame1>("DBLookupFrame12")->Edit1->setText(item);
        // The item is typed first and the model lookup entered after it, so the model lookup can
        // work from the chosen item.
        line().DBLookupFrame13Enter();
        lineChild<TDBLookupFrame1>("DBLookupFrame13")->Edit1->setText(model);
        line().DBLookupFrame13Panel1Exit();
        lineChild<QComboBox>("ComboBox1")->setCurrentIndex(0);
        lineChild<QLineEdit>("Edit4")->setText(u"1"_s);
        lineChild<QLineEdit>("Edit5")->setText(price);
        // The answers are queued before the click because the questions are modal and would block
        // BitBtn1Click until answered.
        answer(price == u"0"_s ? QStringList{u"Yes"_s, u"Yes"_s} : QStringList{u"Yes"_s});
        line().BitBtn1Click();
        // Waits up to 20 seconds for every modal box to close, so the next step never acts while a
        // question is still open.
        QTRY_VERIFY_WITH_TIMEOUT(!QApplication::activeModalWidget(), 20000);
    }
    // The window's focus widget by name, in a lookup frame "<frame>/<name>".
    QString focusName() const
    {
        QWidget *f = m_form->focusWidget();
        if (!f)
            return QString();
        // Walks up from the focus widget's parent, stopping at the form; the first ancestor named
        // DBLookupFrame… gives a prefix, so the party edit reads "DBLookupFrame11/Edit1" and the
        // confirm button plain "BitBtn2".
        for (QWidget *p = f->parentWidget(); p && p != m_form; p = p->parentWidget()) {
            if (p->objectName().startsWith(u"DBLookupFrame"_s))
                return p->objectName() + u'/' + f->objectName();
        }
        return f->objectName();
    }

private slots:
    void initTestCase()
    {
        // Sets up storage 1, ledger accounts 1108 and 1117 for the two parties, customers 31 and
        // 44 linked to those accounts, a service item 208 for sales and a goods item 310 for
        // purchases.
        const QStringList data{
            u"INSERT OR IGNORE INTO StName (StorageNo, StName) VALUES (1, 'انبار مركزي')"_s,
            u"INSERT OR REPLACE INTO Moien (Moien, Coll, MoienName, MoienCode, mvisible) "
            "VALUES (1003, 10, 'صندوق فروشگاه', '03', 1), (1108, 11, 'رضايي', '08', 1), "
            "(1117, 11, 'بازرگاني نوين', '17', 1)"_s,
            u"INSERT OR REPLACE INTO Tafzili (MoienNo, TafziliNo, TafziliName, Tvisible) "
            "VALUES (1003, 2, 'صندوق 2', 1)"_s,
            u"INSERT INTO Customers (CID, CName, MoienNo, ValidateNo, Code, CGID, Cvisible, Address, TelNo) "
            "VALUES (31, 'رضايي', 1108, 0, '310', 0, 1, '', ''), "
            "(44, 'بازرگاني نوين', 1117, 0, '440', 0, 1, '', '')"_s,
            u"INSERT INTO Storage (ItemID, ItemName, Model, Unit1, Unit2, Div1, Kind, MidBuy, SelPrice, "
            "CollSelPrice, MoienNo, TafziliNo, SVisible) VALUES "
            "(208, 'نصب', 'خدمت', 'ساعت', 'ساعت', 1, 0, 0, 50000, 50000, 5101, 9, 1), "
            "(310, 'رنگ', 'سفيد', 'قوطي', 'كارتن', 1, 1, 2000, 3000, 2800, 1502, 6, 1)"_s,
        };
        QString error;
        // The period setup fails with a readable error in `error` rather than a bare false.
        QVERIFY2(preparePeriod1403(m_client, 3, 1003, data, 14030903, &error), qPrintable(error));
        registerTradeWindows();
        // Requests for Tnewcustomerform1 build NewPartyDouble, whose `given` list each row
        // compares with its newParty column.
        Windows().add(u"Tnewcustomerform1"_s, [](QWidget *parent) { return new NewPartyDouble(parent); });
    }
    void cleanupTestCase()
    {
        // The window goes before the registry's windows and the server, which it may still use
        // while being destroyed.
        m_window.reset();
        Windows().releaseAll();
        m_client.stop();
    }
    // Empties the names NewPartyDouble recorded, so each row sees only its own.
    void init() { NewPartyDouble::given.clear(); }
    void cleanup()
    {
        m_window.reset();
        // The new-party stand-in closes once: each row builds its own.
        Windows().release(u"Tnewcustomerform1"_s);
        // These tables are emptied after every row so anything a stop left in them cannot change
        // the next row.
        QVERIFY(m_client.sql(u"DELETE FROM SelTrash"_s));
        QVERIFY(m_client.sql(u"DELETE FROM BuyTrash"_s));
        QVERIFY(m_client.sql(u"DELETE FROM FactCName"_s));
    }

    // Each stop of the confirmation, in each window that has it: the new
    // invoice (party chosen, one line at `price`, the totals passed) with
    // the fields of the row typed over it, then confirmed.
    void stops_data()
    {
        // Each row chooses the listed party first, then types `typed` over the party edit; cash,
        // date and number take kKeep to leave the window's own value.
        QTest::addColumn<bool>("sale");
        QTest::addColumn<QString>("price"); // empty: no line
        QTest::addColumn<QString>("typed"); // the party edit as confirmed
        QTest::addColumn<QString>("cash");
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("number"); // a purchase's supplier number
        QTest::addColumn<bool>("totalsPassed");
        QTest::addColumn<QStringList>("answers");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("newParty"); // the name the new-party window got
        QTest::addColumn<QString>("focus");    // where the focus is left

        // `ok` answers one message box with OK; an empty answer list means the row expects no box
        // at all.
        const QStringList ok{u"OK"_s};
        const QString price = u"50,000"_s;
        const QString party = u"DBLookupFrame11/Edit1"_s;
        // The sales window.
        QTest::newRow("sale: no rows") << true << QString() << kCustomer << kKeep << kKeep << kKeep << true
                                       << ok << kFillEverything << QString() << u"DBLookupFrame12/Edit1"_s;
        // Cash of 0 makes the sale a credit sale, so an unlisted name sends its typed text to the
        // new-party window and the focus ends on the confirm button.
        QTest::newRow("sale: unknown name with credit")
            << true << price << u"مشتري تازه"_s << u"0"_s << kKeep << kKeep << true << QStringList{}
            << QString() << u"مشتري تازه"_s << u"BitBtn2"_s;
        // An empty date stops without a message and puts the focus back on the date edit Edit1.
        QTest::newRow("sale: bad date") << true << price << kCustomer << kKeep << QString() << kKeep << true
                                        << QStringList{} << QString() << QString() << u"Edit1"_s;
        QTest::newRow("sale: empty party") << true << price << QString() << price << kKeep << kKeep << true
                                           << ok << kFillEverything << QString() << party;
        // The party stays record 31 from chooseParty, but the edit now shows a different name,
        // which must give kOtherParty.
        QTest::newRow("sale: another name on party 31")
            << true << price << u"رضايي دوم"_s << price << kKeep << kKeep << true << ok << kOtherParty
            << QString() << party;
        // An empty focus column means the row does not check the focus.
        QTest::newRow("sale: total 0") << true << u"0"_s << kCustomer << u"0"_s << kKeep << kKeep << true
                                       << ok << kZeroTotal << QString() << QString();
        // The purchase window.
        QTest::newRow("purchase: totals not passed")
            << false << price << kSupplier << kKeep << kKeep << u"7009"_s << false << QStringList{}
            << QString() << QString() << u"Edit12"_s;
        QTest::newRow("purchase: unlisted name with credit")
            << false << price << u"فروشنده تازه"_s << u"0"_s << kKeep << u"7011"_s << true << QStringList{}
            << QString() << u"فروشنده تازه"_s << u"BitBtn2"_s;
        QTest::newRow("purchase: bad date") << false << price << kSupplier << kKeep << QString() << u"7014"_s
                                            << true << QStringList{} << QString() << QString() << u"Edit1"_s;
        // An empty supplier number gives kFillEverything and focuses Edit2, the number field.
        QTest::newRow("purchase: empty number") << false << price << kSupplier << kKeep << kKeep << QString()
                                                << true << ok << kFillEverything << QString() << u"Edit2"_s;
        QTest::newRow("purchase: empty party") << false << price << QString() << price << kKeep << u"7012"_s
                                               << true << ok << kFillEverything << QString() << party;
        QTest::newRow("purchase: another name on party 44")
            << false << price << u"بازرگاني كهنه"_s << price << kKeep << u"7013"_s << true << ok
            << kOtherParty << QString() << party;
        // The price 0 line makes the total zero, which stops with kZeroTotal after the extra price
        // question was agreed to in addLine.
        QTest::newRow("purchase: total 0") << false << u"0"_s << kSupplier << u"0"_s << kKeep << u"7010"_s
                                           << true << ok << kZeroTotal << QString() << QString();
    }
    void stops()
    {
        QFETCH(bool, sale);
        QFETCH(QString, price);
        QFETCH(QString, typed);
        QFETCH(QString, cash);
        QFETCH(QString, date);
        QFETCH(QString, number);
        QFETCH(bool, totalsPassed);
        QFETCH(QStringList, answers);
        QFETCH(QString, shown);
        QFETCH(QString, newParty);
        QFETCH(QString, focus);
        openWindow(sale);
        // The party is chosen from the list before the line is added and the fields are
        // overwritten; `typed` at the end only changes the edit text, not the chosen record.
        chooseParty(sale ? kCustomer : kSupplier);
        if (!price.isEmpty())
            addLine(sale ? u"نصب"_s : u"رنگ"_s, sale ? u"خدمت"_s : u"سفيد"_s, price);
        if (cash != kKeep)
            typeOver(w<MoneyEdit>("Edit9"), cash);
        if (date != kKeep)
            w<DateEdit>("Edit1")->setText(date);
        if (number != kKeep)
            w<QLineEdit>("Edit2")->setText(number);
        w<TDBLookupFrame1>("DBLookupFrame11")->Edit1->setText(typed);
        // The flag is set directly rather than by stepping through the totals, so a row controls
        // it exactly.
        m_form->TotalsVisited = totalsPassed;
        const QString invoices =
            sale ? u"SELECT COUNT(*) FROM SelFactor"_s : u"SELECT COUNT(*) FROM BuyFactor"_s;
        const int before = count(invoices);
        // Cleared here so the record holds only the calls made by the confirmation, which the
        // SetMyState check below relies on.
        m_client.proxy().clear();

        // answered runs BitBtn2Click, answers each message box in turn from `answers` and returns
        // the texts the boxes showed.
        const QStringList texts =
            answered(answers, [this] { QMetaObject::invokeMethod(m_form, "BitBtn2Click"); });
        QCOMPARE(texts, shown.isEmpty() ? QStringList{} : QStringList{shown});
        QCOMPARE(NewPartyDouble::given, newParty.isEmpty() ? QStringList{} : QStringList{newParty});
        if (!focus.isEmpty())
            QCOMPARE(focusName(), focus);
        // The invoice table holds the same number of rows, so no stop posted.
        QCOMPARE(count(invoices), before);
        // None of these operations may have been sent during the confirmation.
        for (const char *posting : {"NewSelFactor", "NewBuyFactor", "NaghdiOrAmaniCustomer"})
            QVERIFY(m_client.proxy().calls(QString::fromLatin1(posting)).isEmpty());
        // Before the totals were passed nothing at all is asked of the server.
        if (!totalsPassed) {
            for (const RecordedCall &c : m_client.proxy().calls())
                QCOMPARE(c.op, u"SetMyState"_s);
        }
        // After every stop the confirm button is enabled again, so the user can retry.
        QVERIFY(w<QPushButton>("BitBtn2")->isEnabled());
    }
};

QTEST_MAIN(TstInvoiceStops)
#include "tst_invoicestops.moc"

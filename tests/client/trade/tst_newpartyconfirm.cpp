// A party added at confirmation, driven from the keyboard on the shown sales
// and purchase windows with the real new-party window, against the real
// server program: the amounts typed stand and are saved as typed; a party
// whose group discount changes the proposal stops the window on the new
// figures, saved only once confirmed again. The new-party window, shown
// here for the first time in the session, starts with the kind empty and
// opens its list when entered.

#include "client/parts/edits/numberedits.h"
#include "client/parts/items/selectitem.h"
#include "client/shell/dblookupframe1.h"
#include "client/shell/windowregistry.h"
#include "client/trade/invoices/buyform1.h"
#include "client/trade/invoices/selform1.h"
#include "client/trade/windows.h"
#include "tests/client/trade/invoicetyping.h"
#include "tests/client/trade/salefixture.h"
#include "tests/support/modalscript.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QTest>

using namespace korvalis;
using namespace testing;
using namespace Qt::StringLiterals;

namespace {

// The purchase's registration slip: nothing printed.
class SlipDouble : public QDialog
{
    Q_OBJECT
public:
    using QDialog::QDialog;
    Q_INVOKABLE void PrintBuy(const QString &, const QString &, const QString &) {}
};

// What the new-party window showed on opening.
struct Opened
{
    QString name;
    int kind = -2;
    bool listOpened = false;
};

} // namespace

class TstNewPartyConfirm : public QObject
{
    Q_OBJECT

    SaleFixture m_f;
    std::unique_ptr<QDialog> m_window;
    TInvoiceForm *m_form = nullptr;

    template <typename T> T *w(const char *name) { return testing::child<T>(m_form, name); }
    MoneyEdit *money(const char *name) { return w<MoneyEdit>(name); }
    InvoiceTyping typing() const { return InvoiceTyping(m_form); }
    void activate() { typing().activate(); }

    template <typename Form> void openWindow()
    {
        m_f.m_client.proxy().clear();
        m_window.reset();
        auto *form = new Form;
        m_window.reset(form);
        m_form = form;
        m_form->readOptions = [] { return TInvoiceForm::Options{}; };
        m_form->resize(1180, 700);
        m_form->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_form));
        QApplication::setActiveWindow(m_form);
        QVERIFY(QTest::qWaitForWindowActive(m_form));
    }

    void typeParty(const QString &name) { typing().typeParty(name); }
    void typeRow(const QString &code, const QString &quantity, const QString &price)
    {
        typing().typeRow(code, quantity, price);
    }

    // The three rows of 401,500, the final amount typed as 395,000 and the
    // cash as `cash`: 6,500 discount, the rest left on credit.
    void typeCreditSale(qint64 cash = 0)
    {
        typeRow(u"611"_s, u"3"_s, u"85000"_s);
        typeRow(u"612"_s, u"1.5"_s, u"67000"_s);
        typeRow(u"613"_s, u"4"_s, u"11500"_s);
        QCOMPARE(money("Edit6")->text(), u"401,500"_s);
        retype(money("Edit7"), u"395000"_s);
        tab();
        retype(money("Edit9"), QString::number(cash));
        tab();
        QCOMPARE(money("Edit8")->text(), u"6,500"_s);
        QCOMPARE(w<QLabel>("Label11")->text(), u"تخفيف:"_s);
        QCOMPARE(money("Edit11")->value(), 395000 - cash);
    }

    // The new-party window as a user fills it: Tab from the code to the
    // name (as given) and on to the kind, whose list opens; "شركت" chosen
    // from the list, the telephone and the address typed, the group list
    // moved `groupSteps` down; "تاييد", "بلي", then "انصراف".
    void addParty(ModalScript &script, Opened &opened, int groupSteps)
    {
        script.then("korvalis::Tnewcustomerform1", [&opened, groupSteps](QWidget *d) {
            auto *name = child<QLineEdit>(d, "Edit2");
            auto *kind = child<QComboBox>(d, "ComboBox1");
            opened.name = name->text();
            opened.kind = kind->currentIndex();
            QTRY_VERIFY(child<QLineEdit>(d, "Edit1")->hasFocus());
            tab();
            QTRY_VERIFY(name->hasFocus());
            tab();
            QTRY_VERIFY(kind->hasFocus());
            QTRY_VERIFY(kind->view()->isVisible());
            opened.listOpened = true;
            for (int i = 0; i < 5 && kind->view()->currentIndex().row() != 2; ++i)
                QTest::keyClick(kind->view(), Qt::Key_Down);
            QTest::keyClick(kind->view(), Qt::Key_Return);
            QTRY_VERIFY(!kind->view()->isVisible());
            QCOMPARE(kind->currentText(), u"شركت"_s);
            tab();
            QTRY_VERIFY(child<QLineEdit>(d, "Edit3")->hasFocus());
            typeKeys(u"02188776655"_s);
            tab();
            QTRY_VERIFY(child<QLineEdit>(d, "Edit4")->hasFocus());
            typeKeys(u"خيابان دو"_s);
            if (groupSteps > 0) {
                auto *groups = child<QComboBox>(d, "DBLookupComboBox1");
                for (int i = 0; i < 6 && !groups->hasFocus(); ++i)
                    tab();
                QVERIFY(groups->hasFocus());
                for (int i = 0; i < groupSteps; ++i)
                    QTest::keyClick(groups, Qt::Key_Down);
            }
            auto *ok = child<QPushButton>(d, "BitBtn1");
            QTest::mouseClick(ok, Qt::LeftButton, {}, ok->rect().center());
        });
        script.answer("Yes");
        script.then("korvalis::Tnewcustomerform1", [](QWidget *d) {
            auto *cancel = child<QPushButton>(d, "BitBtn2");
            QTest::mouseClick(cancel, Qt::LeftButton, {}, cancel->rect().center());
        });
    }

    void clickConfirm()
    {
        auto *confirm = w<QPushButton>("BitBtn2");
        QTest::mouseClick(confirm, Qt::LeftButton, {}, confirm->rect().center());
    }

    // The saved invoice of `name` (table `table`): its party, final amount,
    // cash, cheques, credit and discount, and its voucher's rows on the
    // cash box and, summed, on the party's account.
    struct Saved
    {
        QList<QVariantList> invoice;
        int cashRows = -1;
        qint64 party = 0;
        qint64 balance = -1;
    };
    Saved saved(const char *table, const QString &name)
    {
        Saved s;
        s.invoice = m_f.rows(
            u"SELECT F.CID, F.TotalPrice, F.NaghdPrice, F.CheckPrice, F.Nesieh, F.Takhfif "
            "FROM %1 F JOIN Customers C ON C.CID = F.CID WHERE F.CName = ?"_s.arg(QLatin1String(table)),
            {name});
        const QVariant voucher = m_f.m_client.value(
            u"SELECT SanadNum FROM %1 WHERE CName = ?"_s.arg(QLatin1String(table)), {name});
        const QVariant account =
            m_f.m_client.value(u"SELECT MoienNo FROM Customers WHERE CName = ?"_s, {name});
        s.cashRows =
            m_f.m_client
                .value(u"SELECT COUNT(*) FROM AccDetail WHERE SanadNum = ? AND MoienNo = 1003"_s, {voucher})
                .toInt();
        s.party = m_f.m_client
                      .value(u"SELECT TOTAL(Cost) FROM AccDetail WHERE SanadNum = ? AND MoienNo = ?"_s,
                             {voucher, account})
                      .toLongLong();
        s.balance = m_f.m_client.value(u"SELECT TOTAL(Cost) FROM AccDetail WHERE SanadNum = ?"_s, {voucher})
                        .toLongLong();
        return s;
    }
    int cidOf(const QString &name)
    {
        return m_f.m_client.value(u"SELECT CID FROM Customers WHERE CName = ?"_s, {name}).toInt();
    }

private slots:
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_f.prepare(&error), qPrintable(error));
        // Goods 611 to 613 in stock; party group 2 gives 10 %.
        QVERIFY(m_f.m_client.sql(
            u"INSERT INTO Storage (ItemID, ItemName, Model, Unit1, Unit2, Div1, Kind, MidBuy, SelPrice, "
            "CollSelPrice, MoienNo, TafziliNo, SVisible) VALUES "
            "(611, 'دفتر', 'صد برگ', 'عدد', 'بسته', 1, 1, 60000, 90000, 85000, 1502, 11, 1), "
            "(612, 'خودكار', 'آبي', 'عدد', 'بسته', 1, 1, 50000, 70000, 67000, 1502, 12, 1), "
            "(613, 'مداد', 'مشكي', 'عدد', 'بسته', 1, 1, 8000, 11500, 11000, 1502, 13, 1)"_s));
        QVERIFY(m_f.m_client.sql(
            u"INSERT INTO StorageMojudi (ItemID, StorageNo, Num) VALUES (611, 1, 50), (612, 1, 50), (613, 1, 50)"_s));
        QVERIFY(m_f.m_client.sql(
            u"INSERT INTO StGroups (TafziliNo, GroupName) VALUES (11, 'دفتر'), (12, 'خودكار'), (13, 'مداد')"_s));
        QVERIFY(m_f.m_client.sql(
            u"INSERT INTO CustGroup (CGID, CGName, Coll, DarsadTakhfif) VALUES (2, 'همكاران', 11, 10)"_s));
        registerTradeWindows();
        Windows().add(u"TPrintPayForm"_s, [](QWidget *parent) { return new SlipDouble(parent); });
    }
    void cleanupTestCase()
    {
        m_window.reset();
        m_form = nullptr;
        Windows().releaseAll();
        m_f.m_client.stop();
    }
    void cleanup()
    {
        m_window.reset();
        m_form = nullptr;
        for (const char *table : {"SelTrash", "BuyTrash", "FactCName"})
            QVERIFY(m_f.m_client.sql(u"DELETE FROM %1"_s.arg(QLatin1String(table))));
    }

    // A credit sale to a name not yet in the books: the party added at
    // confirmation, the sale saved as typed: 395,000 on credit with 6,500
    // discount, no cash in the voucher, the new party owing 395,000. The
    // new-party window opens here for the first time in the session.
    void saleKeepsTypedAmounts()
    {
        const QString name = u"نوشت افزار ياس"_s;
        openWindow<TSelForm1>();
        typeParty(name);
        QVERIFY(!w<QPushButton>("BitBtn5")->isHidden());
        typeCreditSale();

        ModalScript script;
        Opened opened;
        addParty(script, opened, 0);
        QStringList shown;
        script.answer("Yes", &shown).answer("No", &shown);
        clickConfirm();
        QTRY_VERIFY_WITH_TIMEOUT(script.finished(), 30000);
        QTRY_VERIFY_WITH_TIMEOUT(!QApplication::activeModalWidget(), 20000);

        QCOMPARE(opened.name, name);
        QCOMPARE(opened.kind, -1);
        QVERIFY(opened.listOpened);
        QCOMPARE(shown.value(0), u"آيا اطلاعات ثبت شود؟"_s);
        const int cid = cidOf(name);
        QVERIFY(cid > 1);
        QCOMPARE(m_f.m_client.value(u"SELECT Gender FROM Customers WHERE CID = ?"_s, {cid}).toInt(), 2);
        const Saved s = saved("SelFactor", name);
        QCOMPARE(s.invoice, (QList<QVariantList>{{cid, 395000, 0, 0, 395000, 6500}}));
        QCOMPARE(s.cashRows, 0);
        QCOMPARE(s.party, 395000);
        QCOMPARE(s.balance, 0);
    }

    // A new party of group 2 (10 %): the window stops on the new figures,
    // the final amount in front (its focus, and Tab on from it, change
    // nothing); nothing is saved until the user confirms them: the new final
    // amount, the cash typed, the rest on credit.
    void groupDiscountShownFirst()
    {
        const QString name = u"لوازم مهر"_s;
        openWindow<TSelForm1>();
        typeParty(name);
        typeCreditSale(20000);

        ModalScript script;
        Opened opened;
        addParty(script, opened, 1);
        clickConfirm();
        QTRY_VERIFY_WITH_TIMEOUT(script.finished(), 30000);
        QTRY_VERIFY_WITH_TIMEOUT(!QApplication::activeModalWidget(), 20000);
        const int cid = cidOf(name);
        QCOMPARE(m_f.m_client.value(u"SELECT CGID FROM Customers WHERE CID = ?"_s, {cid}).toInt(), 2);
        QCOMPARE(opened.kind, -1);

        QCOMPARE(m_form->focusWidget(), money("Edit7"));
        activate();
        QTRY_VERIFY(money("Edit7")->hasFocus());
        tab();
        QTRY_VERIFY(!money("Edit7")->hasFocus());
        QCOMPARE(money("Edit6")->value(), 401500);
        QCOMPARE(money("Edit7")->value(), 361350);
        QCOMPARE(money("Edit8")->value(), 40150);
        QCOMPARE(money("Edit9")->value(), 20000);
        QCOMPARE(money("Edit11")->value(), 341350);
        ClientFixture::screenshot(m_form, "selform1_newpartyfigures");
        QCOMPARE(m_f.m_client.value(u"SELECT COUNT(*) FROM SelFactor WHERE CName = ?"_s, {name}).toInt(), 0);

        const QStringList shown = answered({u"Yes"_s, u"No"_s}, [this] { clickConfirm(); });
        QCOMPARE(shown.value(0), u"آيا اطلاعات ثبت شود؟"_s);
        const Saved s = saved("SelFactor", name);
        QCOMPARE(s.invoice, (QList<QVariantList>{{cid, 361350, 20000, 0, 341350, 40150}}));
        QCOMPARE(s.cashRows, 1);
        QCOMPARE(s.party, 341350);
    }

    // The purchase window the same way: a supplier added at confirmation,
    // the purchase saved on credit as typed.
    void purchaseKeepsTypedAmounts()
    {
        const QString name = u"پخش آريا"_s;
        openWindow<TBuyForm1>();
        retype(w<QLineEdit>("Edit2"), u"5501"_s);
        typeParty(name);
        typeCreditSale();

        ModalScript script;
        Opened opened;
        addParty(script, opened, 0);
        QStringList shown;
        script.answer("Yes", &shown).answer("OK", &shown).answer("No", &shown);
        clickConfirm();
        QTRY_VERIFY_WITH_TIMEOUT(script.finished(), 30000);
        QTRY_VERIFY_WITH_TIMEOUT(!QApplication::activeModalWidget(), 20000);
        QCOMPARE(shown.value(0), u"آيا اطلاعات ثبت شود؟"_s);

        const int cid = cidOf(name);
        QVERIFY(cid > 1);
        const Saved s = saved("BuyFactor", name);
        QCOMPARE(s.invoice, (QList<QVariantList>{{cid, 395000, 0, 0, 395000, 6500}}));
        QCOMPARE(s.cashRows, 0);
        QCOMPARE(s.party, -395000);
        QCOMPARE(s.balance, 0);
    }
};

QTEST_MAIN(TstNewPartyConfirm)
#include "tst_newpartyconfirm.moc"

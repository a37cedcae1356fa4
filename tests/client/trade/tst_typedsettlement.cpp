// The settlement typed on the invoice windows is what is saved, driven by
// mouse and keyboard on the shown sales and purchase windows in both their
// modes against the real server program: a credit invoice of 98,000 settled
// at 95,000 with 20,000 in cash keeps its 3,000 discount and 75,000 on
// credit while the user passes through "مبلغ تمام شده:" and "مبلغ كل"
// without typing; saved so, then opened for correction and confirmed with
// nothing changed, it keeps its figures and the party its balance.

#include "client/parts/edits/numberedits.h"
#include "client/shell/windowregistry.h"
#include "client/trade/invoices/buyform1.h"
#include "client/trade/invoices/selform1.h"
#include "client/trade/windows.h"
#include "platform/ui/persiankeymap.h"
#include "tests/client/trade/invoicetyping.h"
#include "tests/client/trade/salefixture.h"

#include <QAccessible>
#include <QLabel>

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

const QString kParty = u"رضايي"_s;

} // namespace

class TstTypedSettlement : public QObject
{
    Q_OBJECT

    SaleFixture m_f;
    std::unique_ptr<QDialog> m_window;
    TInvoiceForm *m_form = nullptr;

    MoneyEdit *money(const char *name) { return child<MoneyEdit>(m_form, name); }

    // The totals panel as read on screen: total, final, discount or
    // surcharge with its caption, cash, cheques, credit.
    QStringList figures()
    {
        QStringList f;
        for (const char *name : {"Edit6", "Edit7", "Edit8", "Edit9", "Edit10", "Edit11"})
            f << QString::number(money(name)->value());
        f << child<QLabel>(m_form, "Label11")->text();
        return f;
    }

    void openWindow(bool purchase, bool rej)
    {
        m_f.m_client.proxy().clear();
        m_window.reset();
        if (purchase) {
            auto *form = new TBuyForm1;
            form->RejMode = rej;
            m_window.reset(form);
            m_form = form;
        } else {
            auto *form = new TSelForm1;
            form->RejMode = rej;
            m_window.reset(form);
            m_form = form;
        }
        m_form->readOptions = [] { return TInvoiceForm::Options{}; };
        m_form->resize(1180, 700);
        m_form->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_form));
        QApplication::setActiveWindow(m_form);
        QVERIFY(QTest::qWaitForWindowActive(m_form));
    }

    // The saved invoice of the party last saved in `table`: its number,
    // final amount, other amounts, cash, cheques, credit and discount, and
    // its voucher's sums on the cash box and on the party's account.
    struct Saved
    {
        int number = 0;
        QVariantList figures;
        qint64 cash = 0;
        qint64 party = 0;
    };
    Saved saved(const QString &table)
    {
        Saved s;
        const QList<QVariantList> rows = m_f.rows(
            u"SELECT FactNum, SanadNum, TotalPrice, OtherPrices, NaghdPrice, CheckPrice, Nesieh, Takhfif "
            "FROM %1 WHERE FactNum = (SELECT MAX(FactNum) FROM %1 WHERE CName = ?)"_s.arg(table),
            {kParty});
        if (rows.isEmpty())
            return s;
        s.number = rows.constFirst().value(0).toInt();
        s.figures = rows.constFirst().mid(2);
        const QVariant voucher = rows.constFirst().value(1);
        const auto sum = [&](int moien) {
            return m_f.m_client
                .value(u"SELECT TOTAL(Cost) FROM AccDetail WHERE SanadNum = ? AND MoienNo = ?"_s,
                       {voucher, moien})
                .toLongLong();
        };
        s.cash = sum(1003);
        s.party = sum(1108);
        return s;
    }
    qint64 partyBalance()
    {
        return m_f.m_client.value(u"SELECT TOTAL(Cost) FROM AccDetail WHERE MoienNo = 1108"_s).toLongLong();
    }

    // "تاييد" clicked once the totals were entered (the purchase window
    // asks for that); the boxes answered in turn.
    QStringList confirm(const QStringList &answers)
    {
        clickOn(money("Edit7"));
        InvoiceTyping typing(m_form);
        return answered(answers, [&] { typing.clickConfirm(); });
    }

private slots:
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_f.prepare(&error), qPrintable(error));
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
        PersianKeyMap::instance()->setEnglish();
        m_window.reset();
        m_form = nullptr;
        for (const char *table : {"SelTrash", "BuyTrash", "FactCName"})
            QVERIFY(m_f.m_client.sql(u"DELETE FROM %1"_s.arg(QLatin1String(table))));
    }

    void passingThroughKeepsTheSettlement_data()
    {
        QTest::addColumn<bool>("purchase");
        QTest::addColumn<bool>("rej");
        QTest::addColumn<QStringList>("answers");
        const QStringList sale{u"Yes"_s, u"No"_s};
        const QStringList purchase{u"Yes"_s, u"OK"_s, u"No"_s};
        QTest::newRow("sale") << false << false << sale;
        QTest::newRow("return to the supplier") << false << true << sale;
        QTest::newRow("purchase") << true << false << purchase;
        QTest::newRow("return from a customer") << true << true << purchase;
    }
    void passingThroughKeepsTheSettlement()
    {
        QFETCH(bool, purchase);
        QFETCH(bool, rej);
        QFETCH(QStringList, answers);
        const QString table = purchase ? u"BuyFactor"_s : u"SelFactor"_s;
        openWindow(purchase, rej);
        InvoiceTyping typing(m_form);
        if (purchase)
            retype(child<QLineEdit>(m_form, "Edit2"), u"7701"_s);
        typing.typeParty(kParty);
        typing.typeRow(u"205"_s, u"2"_s, u"9000"_s);
        typing.typeRow(u"207"_s, u"8"_s, u"10000"_s);
        // The adjustment is heard as the caption shows it: a surcharge of 0
        // while the final amount is the total, then the discount.
        QAccessibleInterface *adjustment = QAccessible::queryAccessibleInterface(money("Edit8"));
        QVERIFY(adjustment);
        QCOMPARE(child<QLabel>(m_form, "Label11")->text(), u"اضافه وجه:"_s);
        QCOMPARE(adjustment->text(QAccessible::Name), u"اضافه وجه:"_s);
        retype(money("Edit7"), u"95000"_s);
        tab();
        retype(money("Edit9"), u"20000"_s);
        tab();
        const QStringList typed{u"98000"_s, u"95000"_s, u"3000"_s,  u"20000"_s,
                                u"0"_s,     u"75000"_s, u"تخفيف:"_s};
        QCOMPARE(figures(), typed);
        QCOMPARE(adjustment->text(QAccessible::Name), u"تخفيف:"_s);

        // Into the final amount and on by Tab; into it again and back by
        // Shift+Tab through the total and the other amounts.
        clickOn(money("Edit7"));
        QTRY_VERIFY(money("Edit7")->hasFocus());
        tab();
        QCOMPARE(figures(), typed);
        clickOn(money("Edit7"));
        for (int i = 0; i < 3; ++i) {
            tab(true);
            QCOMPARE(figures(), typed);
        }
        QCOMPARE(confirm(answers).value(0), u"آيا اطلاعات ثبت شود؟"_s);
        const Saved s = saved(table);
        QVERIFY(s.number > 0);
        QCOMPARE(s.figures, (QVariantList{95000, 0, 20000, 0, 75000, 3000}));
        QCOMPARE(qAbs(s.cash), 20000);
        QCOMPARE(qAbs(s.party), 75000);

        // Corrected with nothing changed: it opens as saved, and is saved
        // again as it was.
        const qint64 balance = partyBalance();
        QStringList asked;
        SaleFixture::typeNumber(QString::number(s.number), {}, &asked);
        clickOn(child<QPushButton>(m_form, "BitBtn6"));
        QTRY_VERIFY_WITH_TIMEOUT(!QApplication::activeModalWidget(), 20000);
        typing.activate();
        QCOMPARE(m_form->CurFactNum, s.number);
        QCOMPARE(figures(), typed);
        tab();
        QCOMPARE(figures(), typed);
        ClientFixture::screenshot(m_form, purchase ? "buyform1_correction" : "selform1_correction");
        QCOMPARE(confirm(answers).value(0), u"آيا اطلاعات ثبت شود؟"_s);
        const Saved again = saved(table);
        QCOMPARE(again.number, s.number);
        QCOMPARE(again.figures, s.figures);
        QCOMPARE(again.cash, s.cash);
        QCOMPARE(again.party, s.party);
        QCOMPARE(partyBalance(), balance);
    }

    // The client's own Persian key map on, as it starts: the comma key types
    // the grouping comma in a figure. "11,500" in the unit price adds its
    // row at 11,500; "395,0000" in the final amount is refused where it
    // stands (the other fields as they were, Enter and "تاييد" stopped,
    // nothing saved); "395,000" saves 395,000.
    void commaKeyInFigures_data() { passingThroughKeepsTheSettlement_data(); }
    void commaKeyInFigures()
    {
        QFETCH(bool, purchase);
        QFETCH(bool, rej);
        QFETCH(QStringList, answers);
        const QString table = purchase ? u"BuyFactor"_s : u"SelFactor"_s;
        const int last = saved(table).number;
        PersianKeyMap::instance()->setPersian();
        openWindow(purchase, rej);
        InvoiceTyping typing(m_form);
        if (purchase)
            retype(child<QLineEdit>(m_form, "Edit2"), u"7702"_s);
        typing.typeParty(kParty);
        typing.typeRow(u"207"_s, u"4"_s, u"100,000"_s);
        typing.typeRow(u"205"_s, u"1"_s, u"11,500"_s);
        const auto others = [this] {
            QStringList t;
            for (const char *name : {"Edit6", "Edit8", "Edit9", "Edit10", "Edit11"})
                t << money(name)->text();
            return t << child<QLabel>(m_form, "Label11")->text();
        };
        QCOMPARE(money("Edit6")->value(), 411500);
        const QStringList before = others();

        MoneyEdit *final = money("Edit7");
        retype(final, u"395,0000"_s);
        QCOMPARE(final->text(), u"395,0000"_s);
        QVERIFY(!final->figure());
        QCOMPARE(final->accessibleDescription(), final->refusalNotice());
        QCOMPARE(others(), before);
        QTest::keyClick(final, Qt::Key_Return);
        QVERIFY(final->hasFocus());
        QCOMPARE(answered({}, [&] { typing.clickConfirm(); }), QStringList{});
        QTRY_VERIFY(final->hasFocus());
        QCOMPARE(final->text(), u"395,0000"_s);
        QCOMPARE(others(), before);
        QCOMPARE(saved(table).number, last);

        retype(final, u"395,000"_s);
        tab();
        QCOMPARE(final->text(), u"395,000"_s);
        QCOMPARE(money("Edit8")->value(), 16500);
        QCOMPARE(confirm(answers).value(0), u"آيا اطلاعات ثبت شود؟"_s);
        const Saved s = saved(table);
        QVERIFY(s.number > 0 && s.number != last);
        QCOMPARE(s.figures.value(0).toLongLong(), 395000);
        QCOMPARE(s.figures.value(5).toLongLong(), 16500);
        QCOMPARE(m_f.rows(u"SELECT ItemID, UnitPrice FROM %1 WHERE FactNum = ? ORDER BY ItemID"_s.arg(
                              purchase ? u"BuyDet"_s : u"SelDet"_s),
                          {s.number}),
                 (QList<QVariantList>{{205, 11500}, {207, 100000}}));
    }
};

QTEST_MAIN(TstTypedSettlement)
#include "tst_typedsettlement.moc"

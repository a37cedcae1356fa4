// Temporary invoices against the real server program: the next number over
// every operator's rows, the buttons and the chooser listing only the
// operator's own negative invoices, and cancelling one.

#include "client/shell/clientstate.h"
#include "client/shell/windowregistry.h"
#include "client/trade/invoices/fmform1.h"
#include "client/trade/invoices/tempinvoicebuttons.h"
#include "client/trade/invoices/tempinvoices.h"
#include "client/trade/windows.h"
#include "tests/support/clientfixture.h"
#include "tests/support/dialogdriver.h"

#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolButton>

using namespace korvalis;
using namespace testing;
using namespace Qt::StringLiterals;

namespace {

constexpr int kOther = 5; // operator A; the client is logged in as operator 1 (B)

} // namespace

class TstTempInvoices : public QObject
{
    Q_OBJECT

    ClientFixture m_client;

    void sql(const QString &statement) { QVERIFY(m_client.sql(statement)); }
    // Rows of temporary invoice `factNum` of `user` in SelTrash (BuyTrash),
    // with the party name when `party` is given.
    void hold(int user, int factNum, int rows = 1, const QString &party = {}, bool buy = false)
    {
        for (int r = 1; r <= rows; ++r)
            sql(u"INSERT INTO %1 (UserID, RowNum, ItemID, FactNum) VALUES (%2, %3, 1, %4)"_s
                    .arg(buy ? u"BuyTrash"_s : u"SelTrash"_s)
                    .arg(user)
                    .arg(r)
                    .arg(factNum));
        if (!party.isEmpty())
            sql(u"INSERT INTO FactCName (FactNum, CName, BuyOrSel) VALUES (%1, '%2', %3)"_s.arg(factNum)
                    .arg(party)
                    .arg(buy ? 1 : 0));
    }
    // The chooser's list: its first column, each row.
    static QStringList chooserRows(TFMForm1 &form)
    {
        QStringList out;
        auto *grid = testing::child<QTableView>(&form, "DBGrid1");
        for (int r = 0; r < grid->model()->rowCount(); ++r)
            out << grid->model()->index(r, 0).data().toString();
        return out;
    }
    // Runs the chooser for `open` and, once it shows, `step` on it; the
    // number it answers.
    static int choose(bool buy, int open, const std::function<void(TFMForm1 &)> &step)
    {
        QTimer::singleShot(0, [step] {
            QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<TFMForm1 *>(QApplication::activeModalWidget()), 20000);
            step(*qobject_cast<TFMForm1 *>(QApplication::activeModalWidget()));
        });
        int answer = 0;
        Windows().use(u"TFMForm1"_s, [&](QDialog &d) {
            QMetaObject::invokeMethod(&d, "Choose", Q_RETURN_ARG(int, answer), Q_ARG(bool, buy),
                                      Q_ARG(int, open));
        });
        return answer;
    }

private slots:
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_client.preparePeriod(u"سال مالي 1405"_s, 14050101, 14051229, &error), qPrintable(error));
        QVERIFY2(m_client.startServer(&error), qPrintable(error));
        QCOMPARE(m_client.login(u"ADMIN"_s, {}), 1);
        registerTradeWindows();
    }
    void cleanupTestCase()
    {
        Windows().releaseAll();
        m_client.stop();
    }
    void init()
    {
        sql(u"DELETE FROM SelTrash"_s);
        sql(u"DELETE FROM BuyTrash"_s);
        sql(u"DELETE FROM FactCName"_s);
    }

    void nextNumber_data()
    {
        QTest::addColumn<QList<int>>("others"); // operator A's temporary numbers
        QTest::addColumn<QList<int>>("own");    // operator B's
        QTest::addColumn<int>("next");
        QTest::addColumn<bool>("empty");
        QTest::newRow("no rows") << QList<int>{} << QList<int>{} << -1 << true;
        QTest::newRow("A holds -1..-4, B the quick sale")
            << QList<int>{-1, -2, -3, -4} << QList<int>{-100} << -5 << false;
        QTest::newRow("the quick sale alone") << QList<int>{} << QList<int>{-100} << -1 << true;
        QTest::newRow("-99 smallest skips -100") << QList<int>{-99} << QList<int>{-100} << -101 << false;
        QTest::newRow("beyond the quick sale") << QList<int>{-101} << QList<int>{-1} << -102 << false;
        QTest::newRow("a working copy") << QList<int>{} << QList<int>{7} << -1 << false;
        QTest::newRow("a gap stays") << QList<int>{-3} << QList<int>{} << -4 << false;
    }
    void nextNumber()
    {
        QFETCH(QList<int>, others);
        QFETCH(QList<int>, own);
        QFETCH(int, next);
        QFETCH(bool, empty);
        for (int n : others)
            hold(kOther, n);
        for (int n : own)
            hold(1, n);
        QCOMPARE(nextmfactor(false), next);
        QCOMPARE(seltrashEmpty(), empty);
        TTempInvoiceButtons panel;
        QCOMPARE(panel.firstFactNum(), empty ? -1 : next);
        // The purchase side counts its own table only.
        QCOMPARE(nextmfactor(true), -1);
        QVERIFY(BuytrashEmpty());
    }

    void purchaseNumbers()
    {
        hold(kOther, -1);
        hold(1, -3, 1, u"فروشنده"_s, true);
        QCOMPARE(nextmfactor(true), -4);
        QVERIFY(!BuytrashEmpty());
        TTempInvoiceButtons panel;
        panel.BuyMode = true;
        panel.ProcessPreFactor();
        QCOMPARE(panel.Buttons[0]->property("Tag").toInt(), -3);
        QVERIFY(!panel.Buttons[0]->isHidden());
        QVERIFY(panel.Buttons[1]->isHidden());
        QCOMPARE(choose(true, -3, [](TFMForm1 &f) { f.BitBtn5Click(); }), -4);
    }

    // Fifteen named temporaries of B, one without a party row, a working
    // copy, the quick sale and A's invoice: the buttons show B's first
    // fourteen, -1 first; the chooser lists B's sixteen negative numbers.
    void buttonsAndChooser()
    {
        for (int n = 1; n <= 15; ++n)
            hold(1, -n, n == 2 ? 3 : 1, u"خريدار %1"_s.arg(n));
        hold(1, -16, 2);                       // no FactCName row
        hold(1, 7, 1, u"اصلاحي"_s);            // a working copy
        hold(1, -100, 1, u"فروش سريع"_s);      // the quick sale
        hold(kOther, -20, 1, u"مشتري ديگر"_s); // operator A's

        TTempInvoiceButtons panel;
        panel.ProcessPreFactor();
        panel.resize(panel.sizeHint());
        ClientFixture::screenshot(&panel, "tempinvoicebuttons");
        for (int k = 0; k < 14; ++k) {
            QVERIFY(!panel.Buttons[k]->isHidden());
            QCOMPARE(panel.Buttons[k]->property("Tag").toInt(), -(k + 1));
            QCOMPARE(panel.Buttons[k]->text(), u"خريدار %1"_s.arg(k + 1));
        }

        QStringList listed;
        int rowsOfTwo = 0;
        QCOMPARE(choose(false, -16,
                        [&](TFMForm1 &f) {
                            listed = chooserRows(f);
                            auto *grid = testing::child<QTableView>(&f, "DBGrid1");
                            rowsOfTwo = grid->model()->index(1, 1).data().toInt();
                            QCOMPARE(grid->model()->headerData(0, Qt::Horizontal).toString(),
                                     u"شماره فاكتور موقت"_s);
                            ClientFixture::screenshot(&f, "fmform1");
                            grid->setCurrentIndex(grid->model()->index(4, 0));
                            f.BitBtn2Click();
                        }),
                 -5);
        QStringList expected;
        for (int n = 1; n <= 16; ++n)
            expected << QString::number(n);
        QCOMPARE(listed, expected);
        QCOMPARE(rowsOfTwo, 3);

        // New (after A's -20: numbers are drawn over every operator), exit,
        // and a double click.
        QCOMPARE(choose(false, -3, [](TFMForm1 &f) { f.BitBtn5Click(); }), -21);
        QCOMPARE(choose(false, -3, [](TFMForm1 &f) { f.BitBtn3Click(); }), -3);
        QCOMPARE(choose(false, -3,
                        [](TFMForm1 &f) {
                            auto *grid = testing::child<QTableView>(&f, "DBGrid1");
                            const QModelIndex last = grid->model()->index(15, 0);
                            grid->setCurrentIndex(last);
                            emit grid->doubleClicked(last);
                        }),
                 -16);

        // A button opens its invoice and hands its party to the host.
        int opened = 0;
        QString party;
        panel.OpenInvoice = [&](int n) { opened = n; };
        panel.ShowParty = [&](const QString &p) { party = p; };
        panel.Buttons[1]->click();
        QCOMPARE(opened, -2);
        QCOMPARE(party, u"خريدار 2"_s);
        testing::child<QToolButton>(&panel, "SpeedButton1")->click();
        QCOMPARE(opened, -21);
    }

    // B's list shows none of A's invoices; confirming it empty changes
    // nothing.
    void othersInvisible()
    {
        hold(kOther, -1, 1, u"الف"_s);
        hold(kOther, -2, 1, u"ب"_s);
        TTempInvoiceButtons panel;
        panel.ProcessPreFactor();
        for (QPushButton *b : std::as_const(panel.Buttons))
            QVERIFY(b->isHidden());
        QStringList listed{u"x"_s};
        QCOMPARE(choose(false, -3,
                        [&](TFMForm1 &f) {
                            listed = chooserRows(f);
                            f.BitBtn2Click();
                        }),
                 -3);
        QVERIFY(listed.isEmpty());
    }

    // Cancelling asks message 22; Yes drops B's rows of the number only and
    // opens a new invoice.
    void cancel()
    {
        hold(kOther, -3, 2);
        hold(1, -3, 3);
        hold(1, -4, 1);
        TTempInvoiceButtons panel;
        int opened = 0;
        panel.OpenFactNum = [] { return -3; };
        panel.OpenInvoice = [&](int n) { opened = n; };

        onDialog([](TMB *d) { button(d, "No")->click(); });
        QVERIFY(!panel.CancelInvoice());
        QCOMPARE(m_client.rows(u"SELECT COUNT(*) FROM SelTrash WHERE FactNum=-3"_s), QStringList{u"5"_s});

        QString shown;
        onDialog([&](TMB *d) {
            shown = label(d);
            button(d, "Yes")->click();
        });
        QVERIFY(panel.CancelInvoice());
        QCOMPARE(shown, u"آيا اطلاعات فاكتور جاري حذف شود؟"_s);
        QCOMPARE(m_client.rows(u"SELECT UserID, COUNT(*) FROM SelTrash GROUP BY UserID ORDER BY UserID"_s),
                 (QStringList{u"1 1"_s, u"5 2"_s}));
        QCOMPARE(opened, -5);
    }

    void panelToggle()
    {
        QWidget host;
        host.resize(800, 500);
        auto *panel = new TTempInvoiceButtons(&host);
        panel->SpeedButton4Click();
        QVERIFY(panel->isHidden());
        QCOMPARE(host.width(), 615);
        panel->SpeedButton4Click();
        QVERIFY(!panel->isHidden());
        QCOMPARE(host.width(), 800);
    }
};

QTEST_MAIN(TstTempInvoices)
#include "tst_tempinvoices.moc"

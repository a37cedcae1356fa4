// Serial numbers: the proposal rules without widgets, then against the real
// server program the entry window in both modes, the count that closes it,
// the connection's own pending serials, and the tracking report.

#include "client/shell/clientstate.h"
#include "client/shell/windowregistry.h"
#include "client/trade/invoices/buyfactorrptform1.h"
#include "client/trade/stock/serialform1.h"
#include "client/trade/stock/serialrptform1.h"
#include "client/trade/stock/serials.h"
#include "client/trade/tradedata.h"
#include "client/trade/windows.h"
#include "common/core/password.h"
#include "platform/core/dataset/clientdataset.h"
#include "tests/support/clientfixture.h"
#include "tests/support/dialogdriver.h"

#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTest>
#include <QTimer>

using namespace korvalis;
using namespace testing;
using namespace Qt::StringLiterals;

namespace {

constexpr int kItem = 30;

} // namespace

class TstSerials : public QObject
{
    Q_OBJECT

    ClientFixture m_client;

    void sql(const QString &statement) { QVERIFY(m_client.sql(statement)); }
    QStringList pending()
    {
        auto ds = statementDataSet(u"p"_s, u"SerialPending"_s);
        ds->ParamByName(u"ItemID"_s).setValue(kItem);
        ds->Open();
        QStringList out;
        for (ds->First(); !ds->Eof(); ds->Next())
            out << ds->FieldByName(u"Serial"_s).AsString();
        return out;
    }
    // Types a serial over the proposal in the entry field and presses Enter,
    // which the window's default button (add to the list) answers.
    static void add(TSerialForm1 &form, const QString &serial)
    {
        auto *edit = byCaption(&form, u"شماره سريال:"_s);
        typeOver(edit, serial);
        QTest::keyClick(edit, Qt::Key_Return);
    }
    static void confirm(TSerialForm1 &form) { clickOn(buttonOf(&form, u"تاييد"_s)); }
    // ReadSerial through the registry, as the invoice windows call it;
    // `step` runs on the window once it shows.
    static bool readSerial(bool sale, int count, const std::function<void(TSerialForm1 &)> &step)
    {
        QTimer::singleShot(0, [step] {
            QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<TSerialForm1 *>(QApplication::activeModalWidget()), 20000);
            step(*qobject_cast<TSerialForm1 *>(QApplication::activeModalWidget()));
        });
        bool ok = false;
        Windows().use(u"TSerialForm1"_s, [&](QDialog &d) {
            QMetaObject::invokeMethod(&d, "ReadSerial", Q_RETURN_ARG(bool, ok), Q_ARG(bool, sale),
                                      Q_ARG(int, kItem), Q_ARG(int, count));
        });
        return ok;
    }

private slots:
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_client.preparePeriod(u"سال مالي 1405"_s, 14050101, 14051229, &error), qPrintable(error));
        sql(u"INSERT INTO Storage (ItemID, ItemName, Model, Unit1, Unit2, Div1, SVisible) VALUES "
            "(30, 'مودم', 'X1', 'عدد', 'عدد', 1, 1), (31, 'کابل', '-', 'عدد', 'عدد', 1, 1)"_s);
        // Purchases 1..12 of the item: the last ten numbers (3..12), newest
        // first, give MX-2012 ... MX-2007 as the six the proposal is made of.
        for (int n = 1; n <= 12; ++n)
            sql(u"INSERT INTO Serial (ItemID, Serial, BuyFactNo, SelFactNo) VALUES (30, '%1', %2, 0)"_s
                    .arg(n >= 7 ? u"MX-20%1"_s.arg(n, 2, 10, QLatin1Char('0')) : u"OLD%1"_s.arg(n))
                    .arg(n));
        sql(u"INSERT INTO Serial (ItemID, Serial, BuyFactNo, SelFactNo) VALUES "
            "(31, 'S-SOLD', 12, 5), (31, 'S-GIFT', 0, 5), (31, 'S-STOCK', 12, 0)"_s);
        sql(u"INSERT INTO BuyFactor (FactNum, CName) VALUES (12, 'پخش البرز')"_s);
        sql(u"INSERT INTO SelFactor (FactNum, CName) VALUES (5, 'رضا کريمي')"_s);
        // A second operator, for a second connection.
        QSqlQuery q(m_client.db());
        QVERIFY(q.prepare(u"INSERT INTO Operators (UserID, NicName, Password, FirstName, LastName, "
                          "AccessLevel) VALUES (2, 'CLERK', ?, 'First', 'Last', 1)"_s));
        q.addBindValue(GetPassword1(u"CLERK"_s, u"PW"_s));
        QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
        QVERIFY2(m_client.startServer(&error), qPrintable(error));
        QCOMPARE(m_client.login(u"ADMIN"_s, {}), 1);
        registerTradeWindows();
    }
    void cleanupTestCase()
    {
        Windows().releaseAll();
        m_client.stop();
    }
    // Each case starts without pending serials (what opening an invoice does).
    void init()
    {
        QVariantList args{-1, false};
        DM1->call(u"ClearSeltrashFactor"_s, args);
        QVERIFY(pending().isEmpty());
    }

    void setLast_data()
    {
        QTest::addColumn<QString>("last");
        QTest::addColumn<QString>("added");
        QTest::addColumn<QString>("proposal");
        QTest::newRow("the series goes on") << "AB1005"
                                            << "AB1006"
                                            << "AB1007";
        QTest::newRow("a jump: the common prefix") << "AB1005"
                                                   << "AB1009"
                                                   << "AB100";
        QTest::newRow("text after the number") << "X17-B"
                                               << "X18-B"
                                               << "X19-B";
        QTest::newRow("leading zeros not continued") << "A0099"
                                                     << "A0100"
                                                     << "A0";
        QTest::newRow("lengths differ") << "AB9"
                                        << "AB10"
                                        << "AB";
        QTest::newRow("a letter differs") << "AB1"
                                          << "AC1"
                                          << "A";
        QTest::newRow("none before: the history prefix") << ""
                                                         << "Q5"
                                                         << "HIST";
        QTest::newRow("the same twice") << "K7"
                                        << "K7"
                                        << "K7";
    }
    void setLast()
    {
        QFETCH(QString, last);
        QFETCH(QString, added);
        QFETCH(QString, proposal);
        QCOMPARE(SetLast(last, added, u"HIST"_s), proposal);
    }

    void prefixes()
    {
        QCOMPARE(GetPrefix(u"AB1005"_s, u"AB1009"_s), u"AB100"_s);
        QCOMPARE(GetPrefix(u"X"_s, u""_s), u""_s);
        QCOMPARE(historyPrefix({}), u""_s);
        QCOMPARE(historyPrefix({u"MX-2012"_s, u"MX-2011"_s, u"MX-2007"_s}), u"MX-20"_s);
        // Only the first six count.
        QCOMPARE(historyPrefix({u"A1"_s, u"A2"_s, u"A3"_s, u"A4"_s, u"A5"_s, u"A6"_s, u"B"_s}), u"A"_s);
    }

    // Purchase mode: the proposal from the history; a serial in stock or
    // pending is refused with message 24; the proposal follows the series,
    // also from one opening to the next; the count reached closes the window.
    void purchase()
    {
        QString proposed;
        QStringList messages;
        const bool ok = readSerial(false, 3, [&](TSerialForm1 &f) {
            proposed = child<QLineEdit>(&f, "Edit1")->text();
            ClientFixture::screenshot(&f, "serialform1");
            onDialog([&](TMB *d) {
                messages << label(d);
                button(d, "OK")->click();
            });
            add(f, u"MX-2009"_s); // in stock
            onDialog([&](TMB *d) {
                messages << label(d);
                button(d, "OK")->click();
            });
            add(f, u"AB1005"_s);
            add(f, u"ab1005"_s); // pending already (serials compare without case)
            QCOMPARE(f.pendingCount(), 1);
            add(f, u"AB1006"_s);
            QCOMPARE(child<QLineEdit>(&f, "Edit1")->text(), u"AB1007"_s);
            add(f, u"AB1007"_s); // the third: the window closes
        });
        QVERIFY(ok);
        QCOMPARE(proposed, u"MX-20"_s);
        QCOMPARE(messages,
                 (QStringList{u"رديف مورد نظر هم اكنون موجود است"_s, u"رديف مورد نظر هم اكنون موجود است"_s}));
        QCOMPARE(pending(), (QStringList{u"AB1005"_s, u"AB1006"_s, u"AB1007"_s}));

        // The next opening: the history first; after one serial, the series
        // from the one added in the earlier opening.
        QVERIFY(!readSerial(false, 9, [&](TSerialForm1 &f) {
            QCOMPARE(child<QLineEdit>(&f, "Edit1")->text(), u"MX-20"_s);
            add(f, u"AB1008"_s);
            QCOMPARE(child<QLineEdit>(&f, "Edit1")->text(), u"AB1009"_s);
            clickOn(buttonOf(&f, u"انصراف"_s));
        }));
    }

    // Three wanted with two pending from an earlier row: one more closes.
    void earlierRowsCount()
    {
        QVERIFY(readSerial(false, 2, [](TSerialForm1 &f) {
            add(f, u"R1"_s);
            add(f, u"R2"_s);
        }));
        int shown = 0;
        QVERIFY(readSerial(false, 3, [&](TSerialForm1 &f) {
            shown = f.pendingCount();
            add(f, u"R3"_s);
        }));
        QCOMPARE(shown, 2);
    }

    // Confirming short asks message 90: No stays, Yes closes with OK.
    void shortConfirm()
    {
        QString asked;
        bool stayed = false;
        QVERIFY(readSerial(false, 5, [&](TSerialForm1 &f) {
            add(f, u"C1"_s);
            onDialog([&](TMB *d) {
                asked = label(d);
                button(d, "No")->click();
            });
            confirm(f);
            stayed = f.isVisible();
            onDialog([](TMB *d) { button(d, "Yes")->click(); });
            confirm(f);
        }));
        QVERIFY(stayed);
        QVERIFY(asked.startsWith(u"شماره سريالها به طور کامل وارد نشده است."_s));
    }

    // Sale mode: a sold serial is refused (24); one never bought asks 89,
    // No adds nothing, Yes adds it; one in stock goes with its purchase.
    void sale()
    {
        sql(u"INSERT INTO Serial (ItemID, Serial, BuyFactNo, SelFactNo) VALUES (30, 'SOLD-1', 4, 9)"_s);
        QStringList messages;
        const auto answer = [&](const char *b) {
            onDialog([&messages, b](TMB *d) {
                messages << label(d);
                button(d, b)->click();
            });
        };
        QVERIFY(readSerial(true, 2, [&](TSerialForm1 &f) {
            answer("OK");
            add(f, u"SOLD-1"_s);
            answer("No");
            add(f, u"NEVER-1"_s);
            QCOMPARE(f.pendingCount(), 0);
            answer("Yes");
            add(f, u"NEVER-1"_s);
            add(f, u"MX-2010"_s);
        }));
        QCOMPARE(messages.size(), 3);
        QCOMPARE(messages.at(0), u"رديف مورد نظر هم اكنون موجود است"_s);
        QVERIFY(messages.at(1).contains(u"شماره سريال"_s));
        QVERIFY(messages.at(1).contains(u"آيا ادامه مي دهيد؟"_s));
        QCOMPARE(pending(), (QStringList{u"NEVER-1"_s, u"MX-2010"_s}));
    }

    // A second connection's pending serials are its own.
    void connectionsApart()
    {
        TDM1 *mine = DM1;
        TDM1 other;
        other.ServerPort = mine->ServerPort;
        other.OpenConnection();
        DM1 = mine;
        QVariantList login{u"CLERK"_s, u"PW"_s};
        QCOMPARE(other.call(u"Login"_s, login).toInt(), 2);

        ClientDataSet theirs(u"theirs"_s);
        theirs.setRemoteServer(&other.DCom1);
        theirs.setProviderName(u"DSP1"_s);
        theirs.setCommandText(u"SerialAdd"_s);
        theirs.ParamByName(u"ItemID"_s).setValue(kItem);
        theirs.ParamByName(u"Serial"_s).setValue(u"THEIRS"_s);
        theirs.ParamByName(u"BuyFactNo"_s).setValue(0);
        QCOMPARE(theirs.Execute(), 1);
        QVERIFY(pending().isEmpty());
        // Mine may take the same serial: it is not pending here.
        QVERIFY(readSerial(false, 1, [](TSerialForm1 &f) { add(f, u"THEIRS"_s); }));
        QCOMPARE(pending(), QStringList{u"THEIRS"_s});
    }

    // The tracking report with both parties or "نامعلوم"; a purchase number
    // that carries SQL is refused, nothing run.
    void report()
    {
        TSerialRptForm1 form;
        form.show();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        auto *bySerial = byCaption(&form, u"ش سريال:"_s);
        auto *byPurchase = byCaption(&form, u"ش فاکتور خريد:"_s);
        const auto show = [&] { clickOn(buttonOf(&form, u"مشاهده"_s)); };
        clickOn(child<QRadioButton>(&form, "RadioButton3"));
        QVERIFY(bySerial->isEnabled());
        QVERIFY(!byPurchase->isEnabled());
        typeOver(bySerial, u"S-SOLD"_s);
        show();
        const auto row = [&] {
            ClientDataSet *r = form.report();
            QStringList cells;
            for (const char *f : {"Name1", "Serial", "BuyFactNo", "BCName", "SelFactNo", "SCName"})
                cells << r->FieldByName(QString::fromLatin1(f)).AsString();
            return cells.join(u'|');
        };
        QCOMPARE(form.report()->RecordCount(), 1);
        QCOMPARE(row(), u"کابل -|S-SOLD|12|پخش البرز|5|رضا کريمي"_s);

        typeOver(bySerial, u"S-GIFT"_s);
        show();
        QCOMPARE(row(), u"کابل -|S-GIFT|0|نامعلوم|5|رضا کريمي"_s);

        // A purchase number that is no figure (it carries SQL) is refused
        // where it stands: nothing runs, the report stays as it was.
        clickOn(child<QRadioButton>(&form, "RadioButton1"));
        typeOver(byPurchase, u"12;DELETE FROM Serial"_s);
        const QString before = m_client.rows(u"SELECT COUNT(*) FROM Serial"_s).first();
        show();
        QCOMPARE(row(), u"کابل -|S-GIFT|0|نامعلوم|5|رضا کريمي"_s);
        QCOMPARE(m_client.rows(u"SELECT COUNT(*) FROM Serial"_s).first(), before);
        typeOver(byPurchase, u"12"_s);
        show();
        QStringList serials;
        for (form.report()->First(); !form.report()->Eof(); form.report()->Next())
            serials << form.report()->FieldByName(u"Serial"_s).AsString() + u'/' +
                           form.report()->FieldByName(u"SCName"_s).AsString();
        serials.sort();
        QCOMPARE(serials, (QStringList{u"MX-2012/نامعلوم"_s, u"S-SOLD/رضا کريمي"_s, u"S-STOCK/نامعلوم"_s}));
        QCOMPARE(m_client.rows(u"SELECT COUNT(*) FROM Serial"_s).first(), before);
        ClientFixture::screenshot(&form, "serialrptform1");

        // The drill-down opens the purchase list on the row's invoice through
        // the registry, and runs the report again: the first row clicked.
        auto *grid = child<QTableView>(&form, "DBGrid1");
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                          grid->visualRect(grid->model()->index(0, 1)).center());
        const int buyFactNo = form.report()->FieldByName(u"BuyFactNo"_s).AsInteger();
        QCOMPARE(buyFactNo, 12);
        int listed = -1;
        QTimer::singleShot(0, [&] {
            QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<TBuyFactorRptForm1 *>(QApplication::activeModalWidget()),
                                     20000);
            auto *list = qobject_cast<TBuyFactorRptForm1 *>(QApplication::activeModalWidget());
            ClientDataSet *headers = list->headers();
            listed = headers->IsEmpty() ? 0 : headers->FieldByName(u"FactNum"_s).AsInteger();
            QTest::keyClick(list, Qt::Key_Escape);
        });
        clickOn(buttonOf(&form, u"مشاهده فاکتور خريد"_s));
        QCOMPARE(listed, buyFactNo);
        QCOMPARE(form.report()->RecordCount(), 3);
    }
};

QTEST_MAIN(TstSerials)
#include "tst_serials.moc"

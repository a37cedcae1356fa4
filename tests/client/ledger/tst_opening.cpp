// The opening checklist, the three opening-balance windows and the
// fiscal-periods window against the real server program: the steps the
// checklist runs and refuses, the vouchers each window posts (and posts again
// under the same number), what a refusal leaves, and the periods' colours and
// the switch to another period.

#include "client/ledger/opening/browseaccform1.h"
#include "client/ledger/opening/initbankmojudiform1.h"
#include "client/ledger/opening/initcustomermojudiform1.h"
#include "client/ledger/opening/initform1.h"
#include "client/ledger/opening/initstoragemojudiform1.h"
#include "client/ledger/windows.h"
#include "client/parts/edits/numberedits.h"
#include "client/shell/application.h"
#include "client/shell/clientstate.h"
#include "client/shell/dm1.h"
#include "client/shell/mainform.h"
#include "client/shell/windowregistry.h"
#include "client/shell/windows.h"
#include "common/core/errorlog.h"
#include "common/core/password.h"
#include "common/ui/tmb.h"
#include "platform/core/menucodes.h"
#include "platform/ui/persiankeymap.h"
#include "server/db/schema/template.h"
#include "tests/support/clientfixture.h"
#include "tests/support/dialogdriver.h"
#include "tests/support/modalscript.h"

#include <QAccessible>
#include <QAction>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTableView>
#include <QTest>

using namespace korvalis;
using namespace testing;
using namespace Qt::StringLiterals;

namespace {

const QString kCannotSave = u"امكان ثبت اطلاعات وجود ندارد"_s;
const QString kSaveQuestion = u"آيا اطلاعات ثبت شود؟"_s;

} // namespace

class TstOpening : public QObject
{
    Q_OBJECT

    ClientFixture m_client;
    QString m_second; // the second period file
    int m_party = 0, m_partyMoien = 0;

    void sql(const QString &statement, const QVariantList &binds = {})
    {
        QVERIFY(m_client.sql(statement, binds));
    }
    QVariant value(const QString &statement, const QVariantList &binds = {})
    {
        return m_client.value(statement, binds);
    }
    int flag(const char *name) { return value(u"SELECT %1 FROM Init"_s.arg(QLatin1String(name))).toInt(); }
    // A voucher's rows as "MoienNo Cost Descr", in row order.
    QStringList voucherRows(int sanad)
    {
        return m_client.rows(u"SELECT MoienNo, Cost, Descr FROM AccDetail WHERE SanadNum=? ORDER BY RowNum"_s,
                             {sanad});
    }
    void setFlags(int value)
    {
        sql(u"UPDATE Init SET L1=?, L3=?, L5=?, L7=?, L8=?, L9=?, L10=?, L11=?, Completed=0"_s,
            {value, value, value, value, value, value, value, value});
    }
    // Logs the test's session in as the clerk (no parties' or items' window)
    // or the administrator.
    void loginAs(bool clerk)
    {
        const int id = clerk ? m_client.login(u"CLERK"_s, u"PW"_s) : m_client.login(u"ADMIN"_s, QString());
        QCOMPARE(id, clerk ? 2 : 1);
        State.UserAccessLevel = clerk ? 2 : 1;
    }
    static void showAndWait(QWidget &w)
    {
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
    }
    // Picks the grid's row that shows `row`, types `typed` over the boxes
    // captioned as given and clicks "ثبت", as the operator enters a balance.
    static void enter(QWidget &form, const QString &row, const QList<std::pair<QString, QString>> &typed)
    {
        QVERIFY(clickRowShowing(child<QTableView>(form, "DBGrid1"), row));
        for (const auto &[caption, text] : typed)
            typeOver(byCaption(&form, caption), text);
        clickOn(buttonOf(&form, u"ثبت"_s));
    }
    static void confirm(QWidget &form) { clickOn(buttonOf(&form, u"تاييد"_s)); }
    // "انصراف" where a refusal kept the window.
    static void leave(QWidget &form)
    {
        if (form.isVisible())
            clickOn(buttonOf(&form, u"انصراف"_s));
    }
    // Answers the next utility-form boxes in turn and returns their texts
    // once `run` has returned.
    static QStringList answered(const QStringList &buttons, const std::function<void()> &run)
    {
        QStringList texts;
        answer(buttons, &texts);
        run();
        return texts;
    }

private slots:
    void initTestCase()
    {
        setTerminateAction([] {});
        QString error;
        QVERIFY2(m_client.preparePeriod(u"سال مالي 1403"_s, 14030101, 14031229, &error), qPrintable(error));
        QVERIFY2(createPeriod(u"سال مالي 1404"_s, 14040101, 14041229, &m_second, &error), qPrintable(error));
        // The second period's opening is complete.
        {
            QSqlDatabase second = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"second"_s);
            second.setDatabaseName(m_second);
            QVERIFY(second.open());
            QVERIFY(QSqlQuery(second).exec(u"UPDATE Init SET Completed=1"_s));
            second.close();
        }
        QSqlDatabase::removeDatabase(u"second"_s);
        // Level 2 lacks the parties' (N14) and both items' windows (N16, N142).
        QString codes;
        for (const char16_t *item : {u"N14", u"N16", u"N142"})
            codes += u"%1"_s.arg(menuCodeOf(item), 4, 10, QLatin1Char('0'));
        sql(u"INSERT OR REPLACE INTO AccessLevel (AccessLevel, AccessName, Access1, Access2) VALUES (2, 'C', ?, '')"_s,
            {codes});
        sql(u"INSERT INTO Operators (UserID, NicName, Password, FirstName, LastName, AccessLevel) "
            "VALUES (2, 'CLERK', ?, 'C', 'L', 2)"_s,
            {GetPassword1(u"CLERK"_s, u"PW"_s)});
        sql(u"INSERT OR IGNORE INTO Moien (Moien, Coll, MoienName, MoienCode, mvisible) "
            "VALUES (4001, 40, 'بانك ملت', '1', 1)"_s);
        sql(u"INSERT INTO Storage (ItemID, ItemName, Model, Unit1, Kind, MidBuy, Num, SVisible) VALUES "
            "(1, 'الف', '', 'عدد', 1, 0, 0, 1), (2, 'ب', '', 'عدد', 1, 0, 0, 1), (3, 'نصب', '', 'ساعت', 0, 500, 7, 1)"_s);
        // The miscellaneous party with a balance of its own, never posted here.
        sql(u"UPDATE Customers SET Mojudi=5000 WHERE CName='متفرقه'"_s);
        QVERIFY2(m_client.startServer(&error), qPrintable(error));
        loginAs(false);
        State.WorkingDate = 14030115;
        State.ActiveStorageNo = 2;
        registerLedgerWindows();
        m_party = m_client.newParty(u"پارسا"_s, u"105"_s);
        m_partyMoien = value(u"SELECT MoienNo FROM Customers WHERE CID=?"_s, {m_party}).toInt();
        QVERIFY(m_partyMoien > 0);
    }

    void cleanup()
    {
        if (QTest::currentTestFailed()) {
            QFile log(errorLogPath());
            if (log.open(QIODevice::ReadOnly))
                qWarning("%s", log.readAll().right(1500).constData());
        }
        loginAs(false);
    }

    void cleanupTestCase()
    {
        Windows().releaseAll();
        m_client.stop();
    }

    // Only L1 done: only its box checked and enabled, "ادامه"; it opens the
    // cash and bank window, whose cancel leaves L2 at 0, so the next "ادامه"
    // opens it again; closing is refused; with every step done client
    // question 42 registers the end and closes the window.
    void checklist()
    {
        sql(u"UPDATE Init SET L1=1, L2=0, L3=0, L4=0, L5=0, L6=0, L7=0, L8=0, L9=0, L10=0, L11=0, Completed=0"_s);
        TInitForm1 form;
        showAndWait(form);
        QCOMPARE(form.windowTitle(), u"افتتاحيه"_s);
        ClientFixture::screenshot(&form, "initform1");
        for (const char *name : {"CheckBox1", "CheckBox2", "CheckBox6", "CheckBox11"}) {
            const bool first = qstrcmp(name, "CheckBox1") == 0;
            QCOMPARE(child<QCheckBox>(form, name)->isChecked(), first);
            QCOMPARE(child<QCheckBox>(form, name)->isEnabled(), first);
        }
        QCOMPARE(child<QPushButton>(form, "BitBtn1")->text(), u"ادامه"_s);
        // The two "تغيير" buttons are told apart by what they change.
        for (const auto &[name, heard] : {std::pair{"SpeedButton2", u"تغيير اطلاعات طرف حسابها"_s},
                                          std::pair{"SpeedButton1", u"تغيير اطلاعات اجناس"_s}}) {
            QCOMPARE(child<QPushButton>(form, name)->text(), u"تغيير"_s);
            QCOMPARE(QAccessible::queryAccessibleInterface(child<QPushButton>(form, name))
                         ->text(QAccessible::Name),
                     heard);
        }
        // Meanwhile L11 is done elsewhere: the checklist shows it once it
        // reads the steps again.
        sql(u"UPDATE Init SET L11=1"_s);
        for (int run = 0; run < 2; ++run) {
            ModalScript script;
            script.then("korvalis::TInitBankMojudiForm1",
                        [](QWidget *w) { clickOn(buttonOf(w, u"انصراف"_s)); });
            clickOn(buttonOf(&form, u"ادامه"_s));
            QVERIFY(script.finished());
            QCOMPARE(flag("L2"), 0);
            QVERIFY(!child<QCheckBox>(form, "CheckBox2")->isChecked());
        }
        form.close();
        QTest::keyClick(&form, Qt::Key_Escape);
        QVERIFY(form.isVisible());

        // A done step re-runs from its box (L11 opens nothing and stays done).
        QVERIFY(child<QCheckBox>(form, "CheckBox11")->isEnabled());
        QTest::mouseClick(child<QCheckBox>(form, "CheckBox11"), Qt::LeftButton);
        QVERIFY(child<QCheckBox>(form, "CheckBox11")->isChecked());
        QCOMPARE(flag("L11"), 1);

        sql(u"UPDATE Init SET L2=5, L3=1, L4=6, L5=1, L6=7, L7=1, L8=1, L9=1, L10=1"_s);
        const QStringList texts = answered({u"Yes"_s}, [&] { clickOn(buttonOf(&form, u"ادامه"_s)); });
        // Client question 42 (the box shows its line breaks as one).
        QVERIFY(texts.value(0).startsWith(u"كليه مراحل افتتاحيه طي شده است"_s));
        QVERIFY(texts.value(0).endsWith(u"\nآيا پايان افتتاحيه ثبت شود؟"_s));
        QCOMPARE(flag("Completed"), 1);
        QCOMPARE(flag("L2"), 5); // the voucher flags are the server's
        QTRY_VERIFY(!form.isVisible());
        sql(u"UPDATE Init SET Completed=0"_s);
    }

    // No balances write the voucher without rows and mark the step; typed
    // balances then replace its rows under the same number.
    void cashAndBank()
    {
        sql(u"UPDATE Init SET L2=0"_s);
        const auto run = [&](qint64 cash, qint64 bank) {
            TInitBankMojudiForm1 form;
            showAndWait(form);
            enter(form, u"1001"_s, {{u"موجودي:"_s, QString::number(cash)}});
            enter(form, u"4001"_s, {{u"موجودي:"_s, QString::number(bank)}});
            if (cash == 200000)
                ClientFixture::screenshot(&form, "initbankmojudiform1");
            const QStringList texts = answered({u"Yes"_s}, [&] { confirm(form); });
            QCOMPARE(texts, QStringList{kSaveQuestion});
            QCOMPARE(form.result(), int(QDialog::Accepted));
        };
        run(0, 0);
        const int v = flag("L2") - 1;
        QVERIFY(v > 0);
        QCOMPARE(value(u"SELECT COUNT(*) FROM Account WHERE SanadNum=?"_s, {v}).toInt(), 1);
        QCOMPARE(voucherRows(v), QStringList{});

        run(200000, 300000);
        QCOMPARE(flag("L2"), v + 1);
        QCOMPARE(voucherRows(v),
                 (QStringList{u"1001 200000 موجودي هنگام افتتاحيه"_s, u"4001 300000 موجودي هنگام افتتاحيه"_s,
                              u"1701 -500000 موجودي نقد و بانك هنگام افتتاحيه"_s}));
        run(50000, 0);
        QCOMPARE(flag("L2"), v + 1);
        QCOMPARE(voucherRows(v), (QStringList{u"1001 50000 موجودي هنگام افتتاحيه"_s,
                                              u"1701 -50000 موجودي نقد و بانك هنگام افتتاحيه"_s}));
    }

    // A credit typed for a party is stored negative and posted as a credit;
    // the miscellaneous party gets no row. A refused application of the
    // balances shows client message 1 with the voucher posted.
    void parties()
    {
        sql(u"UPDATE Init SET L4=0"_s);
        sql(u"UPDATE Customers SET Mojudi=0 WHERE CID=?"_s, {m_party});
        const auto run = [&](qint64 credit, const QStringList &buttons, const QStringList &expected) {
            TInitCustomerMojudiForm1 form;
            showAndWait(form);
            enter(form, u"پارسا"_s, {{u"بستانكار:"_s, QString::number(credit)}});
            ClientFixture::screenshot(&form, "initcustomermojudiform1");
            QCOMPARE(answered(buttons, [&] { confirm(form); }), expected);
            // A refusal keeps the window: leaving it drops what it holds.
            leave(form);
        };
        run(70000, {u"Yes"_s}, {kSaveQuestion});
        const int v = flag("L4") - 1;
        QVERIFY(v > 0);
        QCOMPARE(value(u"SELECT Mojudi FROM Customers WHERE CID=?"_s, {m_party}).toInt(), -70000);
        QCOMPARE(voucherRows(v), (QStringList{u"%1 -70000 هنگام افتتاحيه"_s.arg(m_partyMoien),
                                              u"1701 70000 موجودي طرف حسابها هنگام افتتاحيه"_s}));

        // The opening's steps serve every level: a clerk without the
        // parties' window is refused nothing here, a failing write is.
        loginAs(true);
        sql(u"CREATE TRIGGER fail_mojudi BEFORE UPDATE OF Mojudi ON Customers BEGIN SELECT RAISE(ABORT, 'injected'); END"_s);
        run(90000, {u"Yes"_s, u"OK"_s}, {kSaveQuestion, kCannotSave});
        sql(u"DROP TRIGGER fail_mojudi"_s);
        QCOMPARE(voucherRows(v), (QStringList{u"%1 -90000 هنگام افتتاحيه"_s.arg(m_partyMoien),
                                              u"1701 90000 موجودي طرف حسابها هنگام افتتاحيه"_s}));
        QCOMPARE(value(u"SELECT Mojudi FROM Customers WHERE CID=?"_s, {m_party}).toInt(), -70000);
        QCOMPARE(flag("L4"), v + 1);
    }

    // Two windows of the parties' step at once: while this one is open,
    // another operator (the clerk, on a connection of its own) saves the
    // step with a credit of 500,000 for a second party. This window's
    // 1,000,000 for the first party is then refused in Persian: the voucher
    // keeps the other operator's balance, and the first party's stays 0, as
    // in the books. Opened again, the window saves both.
    void partiesOfTwoWindows()
    {
        sql(u"UPDATE Init SET L4=0"_s);
        sql(u"UPDATE Customers SET Mojudi=0 WHERE CID=?"_s, {m_party});
        const int other = m_client.newParty(u"سينا"_s, u"106"_s);
        const int otherMoien = value(u"SELECT MoienNo FROM Customers WHERE CID=?"_s, {other}).toInt();

        WireClient clerk;
        QCOMPARE(m_client.loginOther(clerk, u"CLERK"_s, u"PW"_s), 2);

        const auto typeDebit = [&](TInitCustomerMojudiForm1 &form, const QString &party,
                                   const QString &debit) {
            enter(form, party, {{u"بدهكار:"_s, debit}});
        };
        {
            TInitCustomerMojudiForm1 form;
            showAndWait(form);
            // The clerk's window reads the step and saves it meanwhile.
            QVariantList step{u"L4"_s};
            const QString read = clerk.call(u"OpeningAsRead"_s, step).toString();
            QVariantList none;
            clerk.call(u"InitNewSanad"_s, none);
            for (QVariantList row :
                 {QVariantList{1, -1, u"-500000"_s, otherMoien, 0, u"هنگام افتتاحيه"_s},
                  QVariantList{2, -1, u"500000"_s, 1701, 0, u"موجودي طرف حسابها هنگام افتتاحيه"_s}})
                clerk.call(u"AccDetailCatchAddRecord"_s, row);
            QVariantList save{u"L4"_s, read};
            const int v = clerk.call(u"SaveSanadFor"_s, save).toInt();
            sql(u"UPDATE Customers SET Mojudi=-500000 WHERE CID=?"_s, {other});

            typeDebit(form, u"پارسا"_s, u"1000000"_s);
            const QStringList shown = answered(
                {u"Yes"_s, u"OK"_s}, [&] { QTest::mouseClick(buttonOf(&form, u"تاييد"_s), Qt::LeftButton); });
            QCOMPARE(shown,
                     (QStringList{kSaveQuestion,
                                  u"«مانده حساب طرف حسابها» پس از باز شدن اين پنجره توسط كاربر ديگري ثبت "
                                  "شده است؛ پنجره را ببنديد و دوباره باز كنيد، امکان ثبت وجود ندارد."_s}));
            QCOMPARE(flag("L4"), v + 1);
            QCOMPARE(voucherRows(v), (QStringList{u"%1 -500000 هنگام افتتاحيه"_s.arg(otherMoien),
                                                  u"1701 500000 موجودي طرف حسابها هنگام افتتاحيه"_s}));
            QCOMPARE(value(u"SELECT Mojudi FROM Customers WHERE CID=?"_s, {m_party}).toInt(), 0);
            leave(form);
        }
        // Opened again after the clerk's save, it shows the clerk's balance
        // and posts both.
        TInitCustomerMojudiForm1 form;
        showAndWait(form);
        typeDebit(form, u"پارسا"_s, u"1000000"_s);
        QCOMPARE(
            answered({u"Yes"_s}, [&] { QTest::mouseClick(buttonOf(&form, u"تاييد"_s), Qt::LeftButton); }),
            QStringList{kSaveQuestion});
        const int v = flag("L4") - 1;
        QStringList rows = voucherRows(v);
        QCOMPARE(rows.takeLast(), u"1701 -500000 موجودي طرف حسابها هنگام افتتاحيه"_s);
        rows.sort();
        QStringList parties{u"%1 1000000 هنگام افتتاحيه"_s.arg(m_partyMoien),
                            u"%1 -500000 هنگام افتتاحيه"_s.arg(otherMoien)};
        parties.sort();
        QCOMPARE(rows, parties);
        QCOMPARE(value(u"SELECT Mojudi FROM Customers WHERE CID=?"_s, {m_party}).toLongLong(), 1000000);
        sql(u"UPDATE Customers SET Mojudi=0 WHERE CID IN (?, ?)"_s, {m_party, other});
    }

    // The opening stock in storage 1 whatever the active storage; 2.5 at
    // 1001 is worth 2502. A rerun keeps the voucher; a failure while the
    // rows are written, or a refused item, leaves everything as it was.
    void stock()
    {
        sql(u"UPDATE Init SET L6=0"_s);
        const auto enterItem = [&](QWidget &form, double a) {
            enter(form, u"الف"_s, {{u"موجودي:"_s, QString::number(a)}, {u"قيمت خريد:"_s, u"1001"_s}});
        };
        const auto run = [&](double a, const QStringList &buttons, const QStringList &expected) {
            TInitStorageMojudiForm1 form;
            showAndWait(form);
            QCOMPARE(DM1->StorageT->RecordCount(), 2); // goods only
            enterItem(form, a);
            ClientFixture::screenshot(&form, "initstoragemojudiform1");
            QCOMPARE(answered(buttons, [&] { confirm(form); }), expected);
            // A refusal keeps the window: leaving it drops what it holds.
            leave(form);
        };
        const QString storage1 = u"SELECT Num FROM StorageMojudi WHERE ItemID=1 AND StorageNo=1"_s;
        run(2.5, {u"Yes"_s}, {kSaveQuestion});
        const int v = flag("L6") - 1;
        QVERIFY(v > 0);
        QCOMPARE(value(storage1).toDouble(), 2.5);
        QCOMPARE(
            m_client.rows(u"SELECT ItemID, StorageNo, ItemNum, Descr FROM StoDet WHERE SanadNum=?"_s, {v}),
            QStringList{u"1 1 2.5 هنگام افتتاحيه"_s});
        QCOMPARE(voucherRows(v), (QStringList{u"1501 2502 موجودي انبار هنگام افتتاحيه"_s,
                                              u"1701 -2502 موجودي انبار هنگام افتتاحيه"_s}));

        run(3, {u"Yes"_s}, {kSaveQuestion});
        QCOMPARE(flag("L6"), v + 1);
        QCOMPARE(value(storage1).toDouble(), 3.0);
        QCOMPARE(voucherRows(v), (QStringList{u"1501 3003 موجودي انبار هنگام افتتاحيه"_s,
                                              u"1701 -3003 موجودي انبار هنگام افتتاحيه"_s}));

        // A failure while the voucher rows are written.
        sql(u"CREATE TRIGGER fail_rows BEFORE INSERT ON AccDetail BEGIN SELECT RAISE(ABORT, 'injected'); END"_s);
        run(4, {u"Yes"_s, u"OK"_s}, {kSaveQuestion, kCannotSave});
        sql(u"DROP TRIGGER fail_rows"_s);
        QCOMPARE(value(storage1).toDouble(), 3.0);
        QCOMPARE(flag("L6"), v + 1);
        QCOMPARE(voucherRows(v).value(0), u"1501 3003 موجودي انبار هنگام افتتاحيه"_s);
        QCOMPARE(m_client.rows(u"SELECT ItemNum FROM StoDet WHERE SanadNum=?"_s, {v}), QStringList{u"3"_s});

        // A refused item update posts nothing (the clerk lacks the items'
        // windows, which the opening does not need; the write fails).
        loginAs(true);
        sql(u"CREATE TRIGGER fail_items BEFORE UPDATE OF Num ON Storage BEGIN SELECT RAISE(ABORT, 'injected'); END"_s);
        {
            // "ثبت" stores the item at once: the refusal shows there.
            TInitStorageMojudiForm1 form;
            showAndWait(form);
            QCOMPARE(answered({u"OK"_s}, [&] { enterItem(form, 6); }), QStringList{kCannotSave});
            leave(form);
        }
        sql(u"DROP TRIGGER fail_items"_s);
        QCOMPARE(value(u"SELECT Num FROM Storage WHERE ItemID=1"_s).toDouble(), 4.0);
        QCOMPARE(value(storage1).toDouble(), 3.0);
        QCOMPARE(voucherRows(v).value(0), u"1501 3003 موجودي انبار هنگام افتتاحيه"_s);
    }

    // Typed with the client's Persian key map on: "3,5" over a saved stock
    // of 12.5 is refused where it stands, by Enter as by "ثبت", and the
    // item keeps 12.5; "۵٬۰۰۰٬۰۰۰" (the Arabic thousands separator) in the
    // cash box, then Enter, is 5,000,000.
    void figuresAsTyped()
    {
        sql(u"UPDATE Storage SET Num=12.5 WHERE ItemID=1"_s);
        PersianKeyMap::instance()->setPersian();
        const auto english = qScopeGuard([] { PersianKeyMap::instance()->setEnglish(); });
        {
            TInitStorageMojudiForm1 form;
            showAndWait(form);
            QVERIFY(clickRowShowing(child<QTableView>(form, "DBGrid1"), u"الف"_s));
            auto *count = byCaption<QuantityEdit>(&form, u"موجودي:"_s);
            QCOMPARE(count->value(), 12.5);
            typeOver(count, u"3,5"_s);
            QTest::keyClick(count, Qt::Key_Return);
            QVERIFY(count->hasFocus());
            QCOMPARE(count->accessibleDescription(), count->refusalNotice());
            clickOn(buttonOf(&form, u"ثبت"_s));
            QTRY_VERIFY(count->hasFocus());
            QVERIFY(!QApplication::activeModalWidget());
            QCOMPARE(count->text(), u"3,5"_s);
            QCOMPARE(value(u"SELECT Num FROM Storage WHERE ItemID=1"_s).toDouble(), 12.5);
            leave(form);
        }
        TInitBankMojudiForm1 form;
        showAndWait(form);
        QVERIFY(clickRowShowing(child<QTableView>(form, "DBGrid1"), u"1001"_s));
        auto *cash = byCaption<MoneyEdit>(&form, u"موجودي:"_s);
        typeOver(cash, u"۵٬۰۰۰٬۰۰۰"_s);
        QTest::keyClick(cash, Qt::Key_Return);
        QCOMPARE(answered({u"Yes"_s}, [&] { confirm(form); }), QStringList{kSaveQuestion});
        QCOMPARE(voucherRows(flag("L2") - 1).value(0), u"1001 5000000 موجودي هنگام افتتاحيه"_s);
    }

    // With the client's Persian key map on, a figure a box does not take is
    // refused where it stands, by Enter as by "ثبت", and the row keeps what
    // it held: twenty digits in the cash box (never cut to its first
    // eighteen) and "750/5" as a party's credit balance (amounts are whole
    // rials, never 750).
    void pastTheBoxRefused_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("row");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::newRow("cash, twenty digits") << u"TInitBankMojudiForm1"_s << u"1001"_s << u"موجودي:"_s
                                             << u"12345678901234567890"_s << u"12345678901234567890"_s;
        QTest::newRow("party credit, 750/5")
            << u"TInitCustomerMojudiForm1"_s << u"پارسا"_s << u"بستانكار:"_s << u"750/5"_s << u"750.5"_s;
    }
    void pastTheBoxRefused()
    {
        QFETCH(QString, window);
        QFETCH(QString, row);
        QFETCH(QString, caption);
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        std::unique_ptr<QDialog> form;
        if (window == u"TInitBankMojudiForm1"_s)
            form = std::make_unique<TInitBankMojudiForm1>();
        else
            form = std::make_unique<TInitCustomerMojudiForm1>();
        showAndWait(*form);
        auto *grid = child<QTableView>(*form, "DBGrid1");
        QVERIFY(clickRowShowing(grid, row));
        // The row's balance as the list shows it (its last column).
        const auto held = [grid] {
            const QModelIndex at = grid->currentIndex();
            return grid->model()->index(at.row(), grid->model()->columnCount() - 1).data().toString();
        };
        const QString before = held();
        auto *box = byCaption<MoneyEdit>(form.get(), caption);
        PersianKeyMap::instance()->setPersian();
        const auto english = qScopeGuard([] { PersianKeyMap::instance()->setEnglish(); });
        typeOver(box, typed);
        QCOMPARE(box->text(), shown);
        QCOMPARE(box->accessibleDescription(), box->refusalNotice());
        QTest::keyClick(box, Qt::Key_Return);
        QVERIFY(box->hasFocus());
        clickOn(buttonOf(form.get(), u"ثبت"_s));
        QTRY_VERIFY(box->hasFocus());
        QVERIFY(!QApplication::activeModalWidget());
        QCOMPARE(box->text(), shown);
        QCOMPARE(held(), before);
        leave(*form);
    }

    // Two periods, the active and the default coloured, the default winning;
    // setting the default leaves the active one.
    void periods()
    {
        QVariantList none;
        const QString active = DM1->call(u"GetActiveAcc"_s, none).toString();
        TBrowseAccForm1 form;
        showAndWait(form);
        ClientDataSet *list = DM1->info;
        QCOMPARE(list->RecordCount(), 2);
        auto *grid = child<QTableView>(form, "DBGrid1");
        // The periods by their titles: the first (active) and the second.
        const QString first = u"سال مالي 1403"_s, second = u"سال مالي 1404"_s;
        const auto colourOf = [&](const QString &title) {
            for (int row = 0; row < grid->model()->rowCount(); ++row) {
                const QModelIndex at = grid->model()->index(row, 0);
                if (at.data().toString() == title)
                    return at.data(Qt::BackgroundRole).value<QColor>();
            }
            return QColor();
        };
        auto *makeDefault = child<QPushButton>(form, "BitBtn4");
        // "ايجاد دوره مالي جديد..." does nothing here: it is disabled and Tab
        // passes it by.
        auto *create = child<QPushButton>(form, "BitBtn3");
        QVERIFY(!create->isEnabled());
        clickOn(grid->viewport());
        QSet<QWidget *> visited;
        for (int k = 0; k < 6; ++k) {
            QTest::keyClick(form.focusWidget(), Qt::Key_Tab);
            visited << form.focusWidget();
        }
        QVERIFY(visited.contains(child<QPushButton>(form, "BitBtn2")));
        QVERIFY(!visited.contains(create));
        QVERIFY(clickRowShowing(grid, second));
        clickOn(makeDefault);
        QCOMPARE(colourOf(first), QColor(0xFF, 0xCA, 0xFF));
        QCOMPARE(colourOf(second), QColor(0xC1, 0xC1, 0xFF));
        ClientFixture::screenshot(&form, "browseaccform1");
        QVERIFY(clickRowShowing(grid, first));
        clickOn(makeDefault);
        QCOMPARE(colourOf(first), QColor(0xC1, 0xC1, 0xFF));
        QCOMPARE(colourOf(second), QColor());
        QCOMPARE(DM1->call(u"GetActiveAcc"_s, none).toString(), active);
        QCOMPARE(DM1->call(u"GetDefaultAcc"_s, none).toString(), active);
        clickOn(buttonOf(&form, u"انصراف"_s));
    }

    // "دوره مالي" in the checklist: another period chosen, the operator logs
    // in again into it, and as its opening is complete the checklist closes.
    void anotherPeriodFromChecklist()
    {
        registerShellWindows();
        TMainForm main;
        main.setStartOnShow(false);
        main.Timer1->stop();
        main.SetAccessLevel();
        State.CurrentUserID = 1;
        QVariantList none;
        const QString first = DM1->call(u"GetActiveAcc"_s, none).toString();
        sql(u"UPDATE Init SET Completed=0"_s);
        TInitForm1 form;
        showAndWait(form);
        State.WorkingDate = 14040115; // a day of the period chosen
        ModalScript script;
        script
            .then("korvalis::TBrowseAccForm1",
                  [](QWidget *w) {
                      QVERIFY(clickRowShowing(child<QTableView>(w, "DBGrid1"), u"سال مالي 1404"_s));
                      clickOn(child<QPushButton>(w, "BitBtn1"));
                  })
            .login(u"admin"_s);
        QTest::mouseClick(child<QPushButton>(form, "SpeedButton5"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(script.finished(), 20000);
        QTRY_VERIFY(!form.isVisible());
        QCOMPARE(DM1->call(u"GetActiveAcc"_s, none).toString(), m_second);
        // Back to the first period for whatever runs after.
        QVariantList args{first};
        DM1->call(u"SetActiveAcc"_s, args);
        loginAs(false);
        State.WorkingDate = 14030115;
    }
};

QTEST_MAIN(TstOpening)
#include "tst_opening.moc"

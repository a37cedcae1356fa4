// The voucher editor against the real server program: a row's two sides
// netted, rows written as the operator's scratch rows, the voucher confirmed
// from them, unbalanced or empty vouchers refused, the rows found again by a
// new window and a new connection of the same operator but never by another
// operator, and a saved voucher corrected from the viewer.

#include "client/ledger/vouchers/accform1.h"
#include "client/ledger/vouchers/sanadviewform1.h"
#include "client/ledger/vouchers/selectsanadform1.h"
#include "client/ledger/windows.h"
#include "client/shell/clientstate.h"
#include "client/shell/dblookupframe1.h"
#include "client/shell/windowregistry.h"
#include "common/core/password.h"
#include "common/ui/tmb.h"
#include "tests/support/accessiblegrid.h"
#include "tests/support/clientfixture.h"
#include "tests/support/dialogdriver.h"
#include "tests/support/persiankeys.h"

#include <QAccessible>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDeadlineTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <utility>

using namespace korvalis;
using namespace testing;
using namespace Qt::StringLiterals;

namespace {

// Logs `user` in on `dm`, waiting while the server still counts him present
// (-4) from a connection just closed; the user id the server answers.
int loginWhenFree(TDM1 &dm, const QString &user, const QString &password)
{
    QDeadlineTimer deadline(20000);
    for (;;) {
        QVariantList login{user, password};
        const int id = dm.call(u"Login"_s, login).toInt();
        if (id != -4 || deadline.hasExpired())
            return id;
        QTest::qWait(20);
    }
}

// The client started again: a data module of its own on a new connection,
// logged in as `user`, the one the windows made meanwhile use. The
// previous data module is the current one again afterwards.
class ClientRun
{
public:
    ClientRun(quint16 port, const QString &user, const QString &password) : m_before(DM1)
    {
        DM1 = nullptr;
        m_dm = std::make_unique<TDM1>();
        m_dm->ServerPort = port;
        m_dm->OpenConnection();
        State.CurrentUserID = loginWhenFree(*m_dm, user, password);
    }
    int userId() const { return State.CurrentUserID; }
    ~ClientRun()
    {
        m_dm.reset();
        DM1 = m_before;
        State.CurrentUserID = 1;
    }
    ClientRun(const ClientRun &) = delete;
    ClientRun &operator=(const ClientRun &) = delete;

private:
    TDM1 *m_before;
    std::unique_ptr<TDM1> m_dm;
};

// The fixture's own connection closed while it lives, as the client that
// owned it ended; opened and logged in again afterwards.
class ParkedClient
{
public:
    explicit ParkedClient(TDM1 &dm) : m_dm(dm) { m_dm.DCom1.Close(); }
    ~ParkedClient()
    {
        m_dm.OpenConnection();
        State.CurrentUserID = loginWhenFree(m_dm, u"ADMIN"_s, QString());
    }
    ParkedClient(const ParkedClient &) = delete;
    ParkedClient &operator=(const ParkedClient &) = delete;

private:
    TDM1 &m_dm;
};

} // namespace

class TstVoucherWindows : public QObject
{
    Q_OBJECT

    ClientFixture m_client;

    void sql(const QString &statement) { QVERIFY(m_client.sql(statement)); }
    QStringList rows(const QString &statement) { return m_client.rows(statement); }

    static QString text(QWidget &w, const char *name)
    {
        if (auto *l = w.findChild<QLabel *>(QLatin1String(name)))
            return l->text();
        return child<QLineEdit>(w, name)->text();
    }

    // Chooses group and ledger account as the operator does, then types the
    // amounts and the description.
    static void enterRow(TAccForm1 &form, int coll, int moien, const QString &debit, const QString &credit,
                         const QString &descr)
    {
        child<TDBLookupFrame1>(form, "DBLookupFrame12")->DBLookupComboBox1->setKeyValue(coll);
        form.DBLookupFrame11Enter();
        ClientDataSet *ledgers = DM1->MoienQuery2;
        QVERIFY(ledgers->Locate(u"Moien"_s, moien));
        child<TDBLookupFrame1>(form, "DBLookupFrame11")
            ->Edit1->setText(ledgers->FieldByName(u"MoienName"_s).AsString());
        child<QLineEdit>(form, "Edit3")->setText(debit);
        child<QLineEdit>(form, "Edit4")->setText(credit);
        child<QLineEdit>(form, "Edit2")->setText(descr);
    }

    // The editor's rows as "MoienNo Bed Bes Descr", in the grid's order.
    static QStringList shownRows(TAccForm1 &form)
    {
        QStringList out;
        ClientDataSet *rows = form.rows();
        if (!rows->Active())
            return out;
        for (rows->First(); !rows->Eof(); rows->Next()) {
            QStringList row;
            for (const QString &f : {u"MoienNo"_s, u"Bed"_s, u"Bes"_s, u"Descr"_s})
                row << rows->FieldByName(f).AsString();
            out << row.join(u' ');
        }
        return out;
    }

    // A row entered as the operator does: accounts, amounts, "ثبت", Yes.
    static void addRow(TAccForm1 &form, int coll, int moien, const QString &debit, const QString &credit,
                       const QString &descr)
    {
        enterRow(form, coll, moien, debit, credit, descr);
        form.BitBtn1Enter();
        answerNext(nullptr);
        form.BitBtn1Click();
    }

private slots:
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_client.preparePeriod(u"سال مالي 1405"_s, 14050101, 14051229, &error), qPrintable(error));
        sql(u"INSERT INTO Moien (Moien, Coll, MoienName, MoienCode, mvisible) VALUES (1205, 12, 'اجاره', '1205', 1)"_s);
        m_client.sql(u"INSERT INTO Operators (UserID, NicName, Password, FirstName, LastName, AccessLevel) "
                     "VALUES (2, 'OP2', ?, 'مريم', 'كريمي', 1)"_s,
                     {GetPassword1(u"OP2"_s, u"PW2"_s)});
        QVERIFY2(m_client.startServer(&error, ClientFixture::Recorded), qPrintable(error));
        QCOMPARE(m_client.login(u"ADMIN"_s, QString()), 1);
        State.UserAccessLevel = 1;
        State.WorkingDate = 14050315;
        registerLedgerWindows();
    }

    void cleanupTestCase()
    {
        Windows().releaseAll();
        m_client.stop();
    }

    void init() { sql(u"DELETE FROM AccTrash"_s); }

    // 500/200 becomes 300/0 and a scratch row of the operator; a second row
    // balances it; "تاييد" writes the voucher and leaves no scratch rows.
    void rowsThenVoucher()
    {
        TAccForm1 form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        enterRow(form, 10, 1001, u"500"_s, u"200"_s, u"d"_s);
        form.BitBtn1Enter();
        QCOMPARE(text(form, "Edit3"), u"300"_s);
        QCOMPARE(text(form, "Edit4"), u"0"_s);
        QString shown;
        answerNext(&shown);
        form.BitBtn1Click();
        QCOMPARE(shown, u"آيا اطلاعات ثبت شود؟"_s);
        QCOMPARE(rows(u"SELECT UserID, RowNum, MoienNo, TafziliNo, Cost, Descr, sanadNum FROM AccTrash"_s),
                 QStringList{u"1 1 1001 0 300 d 0"_s});
        QCOMPARE(child<QTableView>(form, "DBGrid1")->model()->rowCount(), 1);

        enterRow(form, 12, 1205, u"0"_s, u"300"_s, u"d"_s);
        form.BitBtn1Enter();
        answerNext(nullptr);
        form.BitBtn1Click();
        QCOMPARE(text(form, "Label10"), u"300"_s);
        QCOMPARE(text(form, "Label11"), u"300"_s);
        saveShot(&form, "accform1");

        const QString next = text(form, "Label5");
        answerNext(&shown);
        form.BitBtn2Click();
        QCOMPARE(shown, u"آيا سند وارد شده ثبت شود؟"_s);
        QCOMPARE(rows(u"SELECT MoienNo, Cost FROM AccDetail WHERE SanadNum = %1 ORDER BY RowNum"_s.arg(next)),
                 (QStringList{u"1001 300"_s, u"1205 -300"_s}));
        QCOMPARE(rows(u"SELECT COUNT(*) FROM AccTrash"_s), QStringList{u"0"_s});
        QVERIFY(form.isVisible());
        QCOMPARE(text(form, "Label5"), QString::number(next.toInt() + 1));
        form.close();
    }

    // The amounts typed with the client's Persian key map on: "۲۵۰۰۰۰" in
    // "بدهكار:" is 250,000; the user's comma stays the user's, so
    // "395,000" then "0" is refused where it stands (never 3,950,000), and
    // so is a credit "3,5" (the notice read through the accessibility
    // interface): neither adds a row.
    void amountsAsTyped()
    {
        const PersianKeys persian;
        TAccForm1 form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        enterRow(form, 10, 1001, QString(), QString(), u"d"_s);
        auto *debit = child<QLineEdit>(form, "Edit3");
        auto *credit = child<QLineEdit>(form, "Edit4");
        auto *add = child<QPushButton>(form, "BitBtn1");
        typeOver(credit, u"0"_s);
        for (const auto &[box, typed] : {std::pair{debit, u"395,0000"_s}, std::pair{credit, u"3,5"_s}}) {
            typeOver(box, typed);
            QCOMPARE(box->text(), typed);
            QTest::mouseClick(add, Qt::LeftButton);
            QCOMPARE(form.focusWidget(), box);
            QCOMPARE(QAccessible::queryAccessibleInterface(box)->text(QAccessible::Description),
                     TMB::FigureNotice(figures::amount));
            QCOMPARE(box->text(), typed);
            QCOMPARE(rows(u"SELECT COUNT(*) FROM AccTrash"_s), QStringList{u"0"_s});
            typeOver(box, u"0"_s);
        }

        typeOver(debit, u"۲۵۰۰۰۰"_s);
        QCOMPARE(debit->text(), u"250,000"_s);
        QString shown;
        answerNext(&shown);
        QTest::mouseClick(add, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(shown, u"آيا اطلاعات ثبت شود؟"_s, 20000);
        QCOMPARE(rows(u"SELECT MoienNo, Cost FROM AccTrash"_s), QStringList{u"1001 250000"_s});
        form.close();
    }

    // A ledger account typed by its code in Persian digits (the program's
    // Persian key map on) is found as by its Latin code: "۱۰۰۱", Return, in
    // "معين:" under "صندوق" shows the cash account and moves on.
    void ledgerByCodeInPersianDigits()
    {
        const PersianKeys persian;
        TAccForm1 form;
        form.show();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        auto *groups = byCaption<TDBLookupFrame1>(&form, u"كل:"_s)->Edit1;
        auto *ledgers = byCaption<TDBLookupFrame1>(&form, u"معين:"_s)->Edit1;
        typeOver(groups, u"صندوق"_s);
        QTest::keyClick(groups, Qt::Key_Return);
        QTRY_VERIFY(ledgers->hasFocus());
        QCOMPARE(groups->text(), u"صندوق"_s);
        typeOver(ledgers, u"۱۰۰۱"_s);
        QTest::keyClick(ledgers, Qt::Key_Return);
        QTRY_VERIFY(!ledgers->hasFocus());
        QCOMPARE(ledgers->text(),
                 m_client.value(u"SELECT MoienName FROM Moien WHERE Moien = 1001"_s).toString());
        QVERIFY(!ledgers->text().isEmpty());
        form.close();
    }

    // With the client's Persian key map on, "كل:" typed by its code, Return,
    // then "معين:" by its code, Return, finds the ledger as when the group is
    // picked by name: the row goes to 1001.
    void ledgerByCodesTyped_data()
    {
        QTest::addColumn<QString>("group");
        QTest::addColumn<QString>("ledger");
        QTest::newRow("Latin digits") << u"10"_s << u"1001"_s;
        QTest::newRow("Persian digits") << u"۱۰"_s << u"۱۰۰۱"_s;
    }
    void ledgerByCodesTyped()
    {
        QFETCH(QString, group);
        QFETCH(QString, ledger);
        const PersianKeys persian;
        TAccForm1 form;
        form.show();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        auto *groups = byCaption<TDBLookupFrame1>(&form, u"كل:"_s);
        auto *ledgers = byCaption<TDBLookupFrame1>(&form, u"معين:"_s);
        typeOver(groups->Edit1, group);
        QTest::keyClick(groups->Edit1, Qt::Key_Return);
        QTRY_VERIFY(ledgers->Edit1->hasFocus());
        QCOMPARE(groups->Edit1->text(),
                 m_client.value(u"SELECT CollName FROM Coll WHERE Coll = 10"_s).toString());
        QCOMPARE(groups->DBLookupComboBox1->KeyValue().toLongLong(), 10);
        typeOver(ledgers->Edit1, ledger);
        QTest::keyClick(ledgers->Edit1, Qt::Key_Return);
        QTRY_VERIFY(!ledgers->Edit1->hasFocus());
        QCOMPARE(ledgers->Edit1->text(),
                 m_client.value(u"SELECT MoienName FROM Moien WHERE Moien = 1001"_s).toString());
        QCOMPARE(ledgers->DBLookupComboBox1->KeyValue().toLongLong(), 1001);

        // The row goes to the ledger found; "395,000" is 395,000.
        auto *debit = byCaption(&form, u"بدهكار:"_s);
        typeOver(debit, u"395,000"_s);
        QCOMPARE(debit->text(), u"395,000"_s);
        answerNext(nullptr);
        QTest::mouseClick(child<QPushButton>(form, "BitBtn1"), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(rows(u"SELECT MoienNo, Cost FROM AccTrash"_s),
                                  QStringList{u"1001 395000"_s}, 20000);
        form.close();
    }

    // A code that is no group's or ledger's is said so (client message 69)
    // and stays in the box as typed.
    void unknownCodeSaidAndKept()
    {
        const PersianKeys persian;
        TAccForm1 form;
        form.show();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        auto *groups = byCaption<TDBLookupFrame1>(&form, u"كل:"_s);
        auto *ledgers = byCaption<TDBLookupFrame1>(&form, u"معين:"_s);
        QString shown;
        typeOver(groups->Edit1, u"۷۷"_s);
        answerNext(&shown, "OK");
        QTest::keyClick(groups->Edit1, Qt::Key_Return);
        QTRY_COMPARE(shown, u"كد مورد نظر يافت نشد"_s);
        QCOMPARE(groups->Edit1->text(), u"۷۷"_s);

        form.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        typeOver(groups->Edit1, u"10"_s);
        QTest::keyClick(groups->Edit1, Qt::Key_Return);
        QTRY_VERIFY(ledgers->Edit1->hasFocus());
        shown.clear();
        typeOver(ledgers->Edit1, u"9999"_s);
        answerNext(&shown, "OK");
        QTest::keyClick(ledgers->Edit1, Qt::Key_Return);
        QTRY_COMPARE(shown, u"كد مورد نظر يافت نشد"_s);
        QCOMPARE(ledgers->Edit1->text(), u"9999"_s);
        form.close();
    }

    // An empty or unbalanced voucher: client message 31, nothing saved.
    void unbalancedRefused_data()
    {
        QTest::addColumn<QStringList>("costs");
        QTest::newRow("empty") << QStringList{};
        QTest::newRow("300/200") << QStringList{u"300"_s, u"-200"_s};
    }
    void unbalancedRefused()
    {
        QFETCH(QStringList, costs);
        int row = 0;
        for (const QString &c : costs)
            sql(u"INSERT INTO AccTrash (UserID, RowNum, MoienNo, TafziliNo, Cost, Descr, sanadNum) "
                "VALUES (1, %1, 1001, 0, %2, 'x', 0)"_s.arg(++row)
                    .arg(c));
        const QStringList vouchers = rows(u"SELECT COUNT(*) FROM Account"_s);
        TAccForm1 form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QString shown;
        answerNext(&shown, "OK");
        form.BitBtn2Click();
        QCOMPARE(shown, u"مقادير بدهكار و بستانكار يكسان نمي باشد\nامكان ثبت سند وجود ندارد"_s);
        QCOMPARE(rows(u"SELECT COUNT(*) FROM Account"_s), vouchers);
        QCOMPARE(rows(u"SELECT COUNT(*) FROM AccTrash"_s), QStringList{QString::number(costs.size())});
        form.close();
    }

    // Rows left in the scratch table are the start of the next window's
    // voucher, with the same totals; a row taken back leaves the table and
    // fills the entry row.
    void rowsSurviveAndComeBack()
    {
        sql(u"INSERT INTO AccTrash (UserID, RowNum, MoienNo, TafziliNo, Cost, Descr, sanadNum) VALUES "
            "(1, 1, 1001, 0, 1200, 'a', 0), (1, 2, 1205, 0, -700, 'b', 0), (2, 1, 1001, 0, 9, 'other', 0)"_s);
        auto form = std::make_unique<TAccForm1>();
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        QCOMPARE(child<QTableView>(*form, "DBGrid1")->model()->rowCount(), 2);
        QCOMPARE(text(*form, "Label10"), u"1,200"_s);
        QCOMPARE(text(*form, "Label11"), u"700"_s);
        form->close();
        form = std::make_unique<TAccForm1>();
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        QCOMPARE(text(*form, "Label10"), u"1,200"_s);
        form->DBGrid1DblClick(child<QTableView>(*form, "DBGrid1")->model()->index(1, 0));
        QCOMPARE(text(*form, "Edit4"), u"700"_s);
        QCOMPARE(text(*form, "Edit2"), u"b"_s);
        QCOMPARE(rows(u"SELECT UserID, RowNum FROM AccTrash ORDER BY UserID, RowNum"_s),
                 (QStringList{u"1 1"_s, u"2 1"_s}));
        QCOMPARE(text(*form, "Label11"), u"0"_s);
        form->close();
    }
    // A voucher written by a sales invoice: shared message 16 names the
    // document, and nothing changes.
    void viewerRefusesDocumentVoucher()
    {
        sql(u"INSERT INTO Account (SanadNum, Date1, UserID) VALUES (50, 14050310, 1)"_s);
        sql(u"INSERT INTO AccDetail (SanadNum, RowNum, MoienNo, TafziliNo, Cost, Descr) VALUES "
            "(50, 1, 1001, 0, 800, 's'), (50, 2, 1205, 0, -800, 's')"_s);
        sql(u"INSERT INTO SelFactor (FactNum, SanadNum) VALUES (5, 50)"_s);
        auto *viewer = qobject_cast<TSanadViewForm1 *>(Windows().resident(u"TSanadViewForm1"_s));
        QVERIFY(viewer);
        viewer->show();
        QVERIFY(QTest::qWaitForWindowExposed(viewer));
        viewer->SanadView(50);
        QCOMPARE(text(*viewer, "Label3"), u"800"_s);
        QCOMPARE(text(*viewer, "Label4"), u"800"_s);
        QCOMPARE(text(*viewer, "Label5"), u"1,600"_s);
        const QString expected = u"اين سند وابسته به فاكتور فروش مي باشد.\nامكان اعمال تغييرات وجود ندارد."_s;
        for (void (TSanadViewForm1::*command)() :
             {&TSanadViewForm1::DeleteSanadClick, &TSanadViewForm1::UpdateSanadClick,
              &TSanadViewForm1::ReverseSanadClick}) {
            QString shown;
            answerNext(&shown, "OK");
            (viewer->*command)();
            QCOMPARE(shown, expected);
        }
        QCOMPARE(rows(u"SELECT COUNT(*) FROM AccDetail WHERE SanadNum = 50"_s), QStringList{u"2"_s});
        viewer->close();
    }

    // Read by a screen reader, the voucher list and the rows grid report the
    // columns they show under their titles, before the first "مشاهده" and
    // after it (not the operator's "UserID", "NicName", "AccessLevel" the
    // list's statement also gives).
    void viewerGridsReadAsShown()
    {
        sql(u"INSERT INTO Account (SanadNum, Date1, UserID) VALUES (90, 14050312, 2)"_s);
        sql(u"INSERT INTO AccDetail (SanadNum, RowNum, MoienNo, TafziliNo, Cost, Descr) VALUES "
            "(90, 1, 1001, 0, 300, 'g'), (90, 2, 1205, 0, -300, 'g')"_s);
        auto *viewer = qobject_cast<TSanadViewForm1 *>(Windows().resident(u"TSanadViewForm1"_s));
        QVERIFY(viewer);
        viewer->show();
        QVERIFY(QTest::qWaitForWindowExposed(viewer));
        auto *list = child<QTableView>(*viewer, "DBGrid1");
        auto *rowGrid = child<QTableView>(*viewer, "DBGrid2");
        const QStringList listTitles{u"شماره سند"_s, u"تاريخ"_s, u"نام اپراتور"_s};
        const QStringList rowTitles{u"شماره حساب"_s, u"عنوان حساب"_s, u"بدهكار"_s,
                                    u"بستانكار"_s,   u"مبلغ جزء"_s,   u"شرح"_s};
        DM1->AccountQuery1->Close();
        DM1->AccountDetailQuery1->Close();
        QCOMPARE(accessibleColumnTitles(list), listTitles);
        QCOMPARE(accessibleColumnTitles(rowGrid), rowTitles);

        child<QLineEdit>(*viewer, "Edit1")->setText(u"1405/03/12"_s);
        child<QLineEdit>(*viewer, "Edit2")->setText(u"1405/03/12"_s);
        child<QPushButton>(*viewer, "BitBtn5")->click();
        QTRY_COMPARE_WITH_TIMEOUT(list->model()->rowCount(), 1, 20000);
        for (const char *hidden : {"UserID", "NicName", "AccessLevel"})
            QVERIFY2(DM1->AccountQuery1->FindField(QLatin1String(hidden)), hidden);
        QCOMPARE(accessibleColumnTitles(list), listTitles);
        QCOMPARE(shownColumnTitles(list), listTitles);
        QTRY_COMPARE_WITH_TIMEOUT(rowGrid->model()->rowCount(), 2, 20000);
        QCOMPARE(accessibleColumnTitles(rowGrid), rowTitles);
        QCOMPARE(list->model()->index(0, 2).data().toString(), u"كريمي مريم"_s);
        viewer->close();
    }

    // A manual voucher: reversed once (rows 202 and 203 appended), refused
    // the second time with message 17, deleted to a header without rows.
    // SanadView while the viewer is open switches it: one window.
    void viewerReversesAndDeletes()
    {
        sql(u"INSERT INTO Account (SanadNum, Date1, UserID) VALUES (51, 14050311, 1)"_s);
        sql(u"INSERT INTO AccDetail (SanadNum, RowNum, MoienNo, TafziliNo, Cost, Descr) VALUES "
            "(51, 1, 1001, 0, 500, 'm'), (51, 2, 1205, 0, -500, 'm')"_s);
        auto *viewer = qobject_cast<TSanadViewForm1 *>(Windows().resident(u"TSanadViewForm1"_s));
        viewer->show();
        QVERIFY(QTest::qWaitForWindowExposed(viewer));
        viewer->SanadView(50);
        viewer->SanadView(51);
        QCOMPARE(DM1->AccountQuery1->FieldByName(u"SanadNum"_s).AsInteger(), 51);
        int viewers = 0;
        for (QWidget *w : QApplication::topLevelWidgets())
            viewers += qobject_cast<TSanadViewForm1 *>(w) != nullptr;
        QCOMPARE(viewers, 1);

        QString shown;
        answerNext(&shown);
        viewer->ReverseSanadClick();
        QCOMPARE(shown, u"آيا معكوس سند شماره 51 صادر شود؟"_s);
        QCOMPARE(rows(u"SELECT RowNum, MoienNo, Cost FROM AccDetail WHERE SanadNum = 51 ORDER BY RowNum"_s),
                 (QStringList{u"1 1001 500"_s, u"2 1205 -500"_s, u"202 1001 -500"_s, u"203 1205 500"_s}));
        answerNext(&shown, "OK");
        viewer->ReverseSanadClick();
        QCOMPARE(shown, u"سند معكوس قبلا صادر شده است"_s);

        answerNext(&shown);
        viewer->DeleteSanadClick();
        QCOMPARE(shown, u"آيا سند شماره 51 حذف شود؟"_s);
        QCOMPARE(rows(u"SELECT COUNT(*) FROM AccDetail WHERE SanadNum = 51"_s), QStringList{u"0"_s});
        QCOMPARE(DM1->AccountQuery1->RecordCount(), 1);
        QCOMPARE(text(*viewer, "Label3"), u"0"_s);
        QCOMPARE(text(*viewer, "Label4"), u"0"_s);
        saveShot(viewer, "sanadviewform1");
        viewer->close();
    }
    // Another operator reverses the voucher the viewer shows: "حذف سند"
    // chosen from the pop-up menu is refused in Persian, nothing is deleted
    // and the viewer shows the voucher as it is now; chosen again, the
    // voucher goes.
    void viewerDeleteAfterAnotherChangeRefused()
    {
        sql(u"INSERT INTO Account (SanadNum, Date1, UserID) VALUES (53, 14050311, 1)"_s);
        sql(u"INSERT INTO AccDetail (SanadNum, RowNum, MoienNo, TafziliNo, Cost, Descr) VALUES "
            "(53, 1, 1001, 0, 700, 'r'), (53, 2, 1205, 0, -700, 'r')"_s);
        auto *viewer = qobject_cast<TSanadViewForm1 *>(Windows().resident(u"TSanadViewForm1"_s));
        viewer->show();
        QVERIFY(QTest::qWaitForWindowExposed(viewer));
        viewer->SanadView(53);
        auto *rowGrid = child<QTableView>(*viewer, "DBGrid2");
        QTRY_COMPARE_WITH_TIMEOUT(rowGrid->model()->rowCount(), 2, 20000);
        {
            ClientRun other(m_client.proxy().port(), u"OP2"_s, u"PW2"_s);
            QVERIFY(other.userId() > 0);
            ClientDataSet *shown = DM1->AccountDetailQuery1;
            shown->Close();
            shown->ParamByName(u"SanadNum"_s).setValue(53);
            shown->Open();
            DM1->call(u"SanadReverse", {{u"SanadNum", 53}});
        }
        const auto chooseDelete = [&] {
            auto *list = child<QTableView>(*viewer, "DBGrid1");
            const QPoint at = list->visualRect(list->model()->index(0, 0)).center();
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
            QContextMenuEvent menuKey(QContextMenuEvent::Keyboard, at, list->viewport()->mapToGlobal(at));
            QApplication::sendEvent(list->viewport(), &menuKey);
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            QVERIFY(menu);
            QAction *remove = nullptr;
            for (QAction *a : menu->actions())
                if (a->text() == u"حذف سند"_s)
                    remove = a;
            QVERIFY(remove && remove->isEnabled());
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(remove).center());
        };
        QStringList said;
        answer({u"Yes"_s, u"OK"_s}, &said);
        chooseDelete();
        QTRY_COMPARE_WITH_TIMEOUT(said.size(), 2, 20000);
        QCOMPARE(said.at(0), u"آيا سند شماره 53 حذف شود؟"_s);
        QCOMPARE(said.at(1), u"سند 53 پس از باز شدن توسط كاربر ديگري تغيير كرده است؛ آن را دوباره باز كنيد، "
                             "امکان ثبت وجود ندارد."_s);
        QCOMPARE(rows(u"SELECT COUNT(*) FROM AccDetail WHERE SanadNum = 53"_s), QStringList{u"4"_s});
        QCOMPARE(rowGrid->model()->rowCount(), 4);
        QCOMPARE(text(*viewer, "Label3"), u"1,400"_s);

        said.clear();
        answer({u"Yes"_s}, &said);
        chooseDelete();
        QTRY_COMPARE_WITH_TIMEOUT(said.size(), 1, 20000);
        QCOMPARE(rows(u"SELECT COUNT(*) FROM AccDetail WHERE SanadNum = 53"_s), QStringList{u"0"_s});
        QCOMPARE(rowGrid->model()->rowCount(), 0);
        viewer->close();
    }

    // The chooser lists only vouchers of two rows, newest first, and takes
    // one written with an issued cheque only where the window allows it.
    void chooser()
    {
        sql(u"INSERT INTO Account (SanadNum, Date1, UserID) VALUES (60, 14050312, 1), (61, 14050313, 1), "
            "(62, 14050313, 1)"_s);
        sql(u"INSERT INTO AccDetail (SanadNum, RowNum, MoienNo, TafziliNo, Cost, Descr) VALUES "
            "(60, 1, 1205, 0, 400, 'c'), (60, 2, 1001, 0, -400, 'c'), "
            "(61, 1, 1205, 0, 900, 'q'), (61, 2, 1801, 0, -900, 'q'), "
            "(62, 1, 1205, 0, 10, 't'), (62, 2, 1001, 0, -5, 't'), (62, 3, 1001, 0, -5, 't')"_s);
        sql(u"INSERT INTO CheckOut (CheckID, SanadNum, Cost) VALUES (70, 61, 900)"_s);
        const auto choose = [this](int sanad, bool allow, QStringList *listed) {
            QTimer::singleShot(50, [sanad, listed] {
                auto *chooser = qobject_cast<TSelectSanadForm1 *>(QApplication::activeModalWidget());
                QVERIFY(chooser);
                auto *grid = chooser->findChild<QTableView *>(u"DBGrid1"_s);
                for (int r = 0; r < grid->model()->rowCount(); ++r) {
                    const QString number = grid->model()->index(r, 0).data().toString();
                    *listed << number + u'/' + grid->model()->index(r, 3).data().toString();
                    if (number.toInt() == sanad)
                        grid->setCurrentIndex(grid->model()->index(r, 0));
                }
                chooser->BitBtn1Click();
            });
            int result = -2;
            Windows().use(u"TSelectSanadForm1"_s, [&](QDialog &w) {
                result = static_cast<TSelectSanadForm1 &>(w).getSanadNum(12, 0, 2, 50, allow);
            });
            return result;
        };
        QStringList listed;
        QCOMPARE(choose(60, false, &listed), 60);
        QCOMPARE(listed.first(), u"61/2"_s);
        QVERIFY(!listed.join(u' ').contains(u"62/"_s));
        for (const QString &l : listed)
            QVERIFY2(l.endsWith(u"/2"_s), qPrintable(l));
        listed.clear();
        QCOMPARE(choose(61, true, &listed), 61);
        QString shown;
        answerNext(&shown, "OK");
        listed.clear();
        QCOMPARE(choose(61, false, &listed), -1);
        QCOMPARE(shown, u"اين سند وابسته به چكهاي پرداختي مي باشد.\nامكان اعمال تغييرات وجود ندارد."_s);
    }

    // "تصحيح سند" of a manual voucher: the editor loads its rows (an
    // 80-character description whole), a row taken back and entered with a
    // new amount, "تاييد" writes them under the same number and header,
    // gives the operator's earlier scratch rows back, closes the editor and
    // shows the new rows.
    void correctionFromViewer()
    {
        const QString longDescr = (u"اجاره انبار خرداد "_s).repeated(5).left(80);
        QCOMPARE(longDescr.size(), 80);
        sql(u"INSERT INTO Account (SanadNum, Date1, UserID) VALUES (80, 14050305, 1)"_s);
        m_client.sql(u"INSERT INTO AccDetail (SanadNum, RowNum, MoienNo, TafziliNo, Cost, Descr) VALUES "
                     "(80, 1, 1001, 0, 400, ?), (80, 2, 1205, 0, -400, 'k')"_s,
                     {longDescr});
        sql(u"INSERT INTO AccTrash (UserID, RowNum, MoienNo, TafziliNo, Cost, Descr, sanadNum) VALUES "
            "(1, 1, 1205, 0, 5, 'stale', 0)"_s);
        const QStringList vouchers = rows(u"SELECT COUNT(*) FROM Account"_s);
        auto *viewer = qobject_cast<TSanadViewForm1 *>(Windows().resident(u"TSanadViewForm1"_s));
        viewer->show();
        QVERIFY(QTest::qWaitForWindowExposed(viewer));
        viewer->SanadView(80);
        m_client.proxy().clear();

        QStringList loaded;
        QString taken;
        QString question;
        QTimer::singleShot(0, viewer, [&] {
            TAccForm1 *editor = nullptr;
            QTRY_VERIFY_WITH_TIMEOUT(
                (editor = qobject_cast<TAccForm1 *>(QApplication::activeModalWidget())) != nullptr, 20000);
            [&] {
                QCOMPARE(editor->windowTitle(), u"تصحيح سند حسابداري"_s);
                loaded = shownRows(*editor);
                editor->DBGrid1DblClick(child<QTableView>(*editor, "DBGrid1")->model()->index(0, 0));
                taken = text(*editor, "Edit2");
                addRow(*editor, 10, 1001, u"650"_s, u"0"_s, taken);
                editor->DBGrid1DblClick(child<QTableView>(*editor, "DBGrid1")->model()->index(0, 0));
                addRow(*editor, 12, 1205, u"0"_s, u"650"_s, text(*editor, "Edit2"));
                answerNext(&question);
                editor->BitBtn2Click();
            }();
            if (editor->isVisible())
                editor->reject(); // a failed step must not leave the test waiting
        });
        viewer->UpdateSanadClick();

        QCOMPARE(loaded, (QStringList{u"1001 400  "_s + longDescr, u"1205  400 k"_s}));
        QCOMPARE(taken, longDescr);
        QCOMPARE(question, u"آيا سند وارد شده ثبت شود؟"_s);
        QCOMPARE(rows(u"SELECT MoienNo, Cost, Descr FROM AccDetail WHERE SanadNum = 80 ORDER BY Cost DESC"_s),
                 (QStringList{u"1001 650 "_s + longDescr, u"1205 -650 k"_s}));
        QCOMPARE(rows(u"SELECT Date1, UserID FROM Account WHERE SanadNum = 80"_s),
                 QStringList{u"14050305 1"_s});
        QCOMPARE(rows(u"SELECT COUNT(*) FROM Account"_s), vouchers);
        QCOMPARE(rows(u"SELECT UserID, RowNum, Cost, Descr FROM AccTrash"_s), QStringList{u"1 1 5 stale"_s});
        QCOMPARE(m_client.proxy().calls(u"AccTrashLoadSanad"_s).value(0).args, QVariantList{80});
        QCOMPARE(m_client.proxy().calls(u"SaveUpdateSanad"_s).value(0).args, QVariantList{80});
        QVERIFY(m_client.proxy().calls(u"SaveTrashSanad"_s).isEmpty());
        QCOMPARE(text(*viewer, "Label3"), u"650"_s);
        viewer->close();
        QVERIFY(!qobject_cast<TAccForm1 *>(Windows().resident(u"TAccForm1"_s))->IsCorrection());
    }

    // A correction cancelled with "انصراف" leaves the operator's scratch rows
    // as they were before it: the next new voucher starts from them, and
    // confirming it writes them, not a copy of the corrected voucher.
    void correctionCancelledKeepsScratchRows()
    {
        sql(u"INSERT INTO Account (SanadNum, Date1, UserID) VALUES (181, 14050305, 1)"_s);
        sql(u"INSERT INTO AccDetail (SanadNum, RowNum, MoienNo, TafziliNo, Cost, Descr) VALUES "
            "(181, 1, 1001, 0, 700, 'v'), (181, 2, 1205, 0, -700, 'v')"_s);
        sql(u"INSERT INTO AccTrash (UserID, RowNum, MoienNo, TafziliNo, Cost, Descr, sanadNum) VALUES "
            "(1, 1, 1001, 0, 90, 'mine', 0), (1, 2, 1205, 0, -90, 'mine', 0)"_s);
        const QString scratch = u"SELECT UserID, RowNum, MoienNo, Cost, Descr, sanadNum FROM AccTrash"_s;
        const QStringList mine{u"1 1 1001 90 mine 0"_s, u"1 2 1205 -90 mine 0"_s};
        auto *viewer = qobject_cast<TSanadViewForm1 *>(Windows().resident(u"TSanadViewForm1"_s));
        viewer->show();
        QVERIFY(QTest::qWaitForWindowExposed(viewer));
        viewer->SanadView(181);

        QStringList loaded;
        QTimer::singleShot(0, viewer, [&] {
            TAccForm1 *editor = nullptr;
            QTRY_VERIFY_WITH_TIMEOUT(
                (editor = qobject_cast<TAccForm1 *>(QApplication::activeModalWidget())) != nullptr, 20000);
            loaded = shownRows(*editor);
            child<QPushButton>(*editor, "BitBtn4")->click();
            if (editor->isVisible())
                editor->reject();
        });
        viewer->UpdateSanadClick();
        viewer->close();
        QCOMPARE(loaded, (QStringList{u"1001 700  v"_s, u"1205  700 v"_s}));
        QCOMPARE(rows(scratch), mine);

        // "صدور سند حسابداري" afterwards.
        auto *editor = qobject_cast<TAccForm1 *>(Windows().resident(u"TAccForm1"_s));
        editor->setIsCorrection(false);
        editor->show();
        QVERIFY(QTest::qWaitForWindowExposed(editor));
        QCOMPARE(editor->windowTitle(), u"صدور سند حسابداري"_s);
        QCOMPARE(shownRows(*editor), (QStringList{u"1001 90  mine"_s, u"1205  90 mine"_s}));
        const QString next = text(*editor, "Label5");
        answerNext(nullptr);
        child<QPushButton>(*editor, "BitBtn2")->click();
        QCOMPARE(rows(u"SELECT MoienNo, Cost, Descr FROM AccDetail WHERE SanadNum = %1 ORDER BY RowNum"_s.arg(
                     next)),
                 (QStringList{u"1001 90 mine"_s, u"1205 -90 mine"_s}));
        QCOMPARE(rows(u"SELECT COUNT(*) FROM AccDetail WHERE Descr = 'v'"_s), QStringList{u"2"_s});
        editor->close();
    }

    // Rows typed, window and connection closed: the operator's next run of
    // the client finds them and may confirm them; another operator sees none
    // of them, and neither taking back nor confirming his own rows (the same
    // row numbers) touches them.
    void rowsKeptPerOperator_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QStringList>("shown");        // the second run's grid
        QTest::addColumn<QString>("confirmed");        // the second run's "تاييد"
        QTest::addColumn<QStringList>("voucher");      // the voucher written
        QTest::addColumn<QStringList>("firstShownAt"); // the first operator's grid at the end
        QTest::newRow("same operator restarted")
            << u"ADMIN"_s << QString() << QStringList{u"1001 500  a"_s} << u"آيا سند وارد شده ثبت شود؟"_s
            << QStringList{u"1001 500"_s, u"1205 -500"_s} << QStringList{};
        QTest::newRow("another operator")
            << u"OP2"_s << u"PW2"_s << QStringList{}
            << u"مقادير بدهكار و بستانكار يكسان نمي باشد\nامكان ثبت سند وجود ندارد"_s << QStringList{}
            << QStringList{u"1001 500  a"_s};
    }
    void rowsKeptPerOperator()
    {
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(QStringList, shown);
        QFETCH(QString, confirmed);
        QFETCH(QStringList, voucher);
        QFETCH(QStringList, firstShownAt);
        const int next = rows(u"SELECT COALESCE(MAX(SanadNum), 0) + 1 FROM Account"_s).value(0).toInt();
        const quint16 port = m_client.proxy().port();
        ParkedClient parked(m_client.dm());
        {
            ClientRun first(port, u"ADMIN"_s, QString());
            QCOMPARE(first.userId(), 1);
            TAccForm1 form;
            form.show();
            QVERIFY(QTest::qWaitForWindowExposed(&form));
            addRow(form, 10, 1001, u"500"_s, u"0"_s, u"a"_s);
            form.close();
        }
        {
            ClientRun second(port, user, password);
            QVERIFY(second.userId() > 0);
            TAccForm1 form;
            form.show();
            QVERIFY(QTest::qWaitForWindowExposed(&form));
            QCOMPARE(shownRows(form), shown);
            // Another operator's "c" is his row 1, as the first operator's "a" is.
            addRow(form, 12, 1205, u"0"_s, u"9"_s, u"c"_s);
            addRow(form, 12, 1205, u"0"_s, u"500"_s, u"b"_s);
            const int c = int(shownRows(form).indexOf(u"1205  9 c"_s));
            form.DBGrid1DblClick(child<QTableView>(form, "DBGrid1")->model()->index(c, 0));
            QString said;
            answerNext(&said, "Yes");
            form.BitBtn2Click();
            QCOMPARE(said, confirmed);
            form.close();
        }
        QCOMPARE(
            rows(u"SELECT MoienNo, Cost FROM AccDetail WHERE SanadNum = %1 ORDER BY Cost DESC"_s.arg(next)),
            voucher);
        ClientRun again(port, u"ADMIN"_s, QString());
        QCOMPARE(again.userId(), 1);
        TAccForm1 form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QCOMPARE(shownRows(form), firstShownAt);
        form.close();
    }
};

QTEST_MAIN(TstVoucherWindows)
#include "tst_voucherwindows.moc"

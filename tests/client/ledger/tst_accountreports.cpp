// The account reports against the real server program: the turnover of one
// account with its running balance, detail account, marks, filters, access
// rule, prints, chart and export; the group, ledger and detail-account
// turnovers; the journal and the trial balance with its one-pass
// statements.

#include "client/ledger/reports/acccollmoienrptform1.h"
#include "client/ledger/reports/acccollroundrpt1.h"
#include "client/ledger/reports/acccollrptform1.h"
#include "client/ledger/reports/accmoientafzilirptform1.h"
#include "client/ledger/reports/accountlookups.h"
#include "client/ledger/reports/accroundallrptform1.h"
#include "client/ledger/reports/accroundrpt4form1.h"
#include "client/ledger/reports/accroundrptform1.h"
#include "client/ledger/reports/amaniornaghdiform1.h"
#include "client/ledger/reports/drilldowns.h"
#include "client/ledger/windows.h"
#include "client/parts/edits/dateedit.h"
#include "client/parts/edits/numberedits.h"
#include "client/parts/report/totalsbar.h"
#include "client/print/accountreports.h"
#include "client/print/reportprinting.h"
#include "client/shell/clientstate.h"
#include "client/shell/dblookupframe1.h"
#include "client/shell/dm1.h"
#include "client/shell/windowregistry.h"
#include "common/ui/tmb.h"
#include "platform/ui/reportpage.h"
#include "server/catalogue/catalogue.h"
#include "tests/support/clientfixture.h"
#include "tests/support/dialogdriver.h"
#include "tests/support/onepasstrialbalance.h"

#include <QAccessible>
#include <QCheckBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

using namespace korvalis;
using namespace testing;
using namespace Qt::StringLiterals;

namespace {

// Numbers of the groups and ledger accounts that initTestCase inserts; the cases pick accounts
// through them. The kind matters to the access rule: accessRuleForGroupKinds expects a refusal for
// the kind-1 group's ledger account and a run for the kind-0 group's.
constexpr int kGroup = 901;   // kind 0
constexpr int kGroupK1 = 902; // kind 1
// 9001 carries most of the fixed vouchers, so the worked numbers below come from its rows: 5000
// and 1000 debits, 2000 and 4000 credits in months 1 and 2, and 500 in month 5.
constexpr int kLedger = 9001; // ledger M
constexpr int kLedgerK1 = 9002;

// The trial balance as the earlier program asked for it: three grouped
// statements (debits, credits, the turnover before) joined by UNION ALL.
// %1 the from date, %2 the to date, %3 the access level; L the select list
// and G the grouping of the ledger scope.
const char *const kUnionColl = R"(
SELECT Coll, Moien1 AS AccNo, -1 AS TafziliNo1, MoienName, SUM(Cost0) AS Cost00, SUM(Cost1) AS Cost11,
  SUM(Cost2) AS Cost22, AccCode FROM (
 SELECT C.Coll, M.Coll AS Moien1, CollName AS MoienName, 0 AS Cost0, SUM(Cost) AS Cost1, 0 AS Cost2, CollCode AS AccCode
 FROM Account A, AccDetail D, Moien M, Coll C WHERE A.Date1>=%1 AND A.Date1<=%2 AND A.SanadNum=D.SanadNum
 AND D.MoienNo=M.Moien AND M.Coll=C.Coll AND Cost>0 AND NOT M.Moien IN (SELECT Moien FROM MoienAccess WHERE AccessLevel=%3)
 GROUP BY C.Coll, M.Coll, CollName, CollCode
 UNION ALL
 SELECT C.Coll, M.Coll, CollName, 0, 0, SUM(Cost), CollCode
 FROM Account A, AccDetail D, Moien M, Coll C WHERE A.Date1>=%1 AND A.Date1<=%2 AND A.SanadNum=D.SanadNum
 AND D.MoienNo=M.Moien AND M.Coll=C.Coll AND Cost<0 AND NOT M.Moien IN (SELECT Moien FROM MoienAccess WHERE AccessLevel=%3)
 GROUP BY C.Coll, M.Coll, CollName, CollCode
 UNION ALL
 SELECT C.Coll, M.Coll, CollName, SUM(Cost), 0, 0, CollCode
 FROM Account A, AccDetail D, Moien M, Coll C WHERE A.Date1<%1 AND A.SanadNum=D.SanadNum
 AND D.MoienNo=M.Moien AND M.Coll=C.Coll AND NOT M.Moien IN (SELECT Moien FROM MoienAccess WHERE AccessLevel=%3)
 GROUP BY C.Coll, M.Coll, CollName, CollCode
) GROUP BY Coll, Moien1, MoienName, AccCode ORDER BY Coll, Moien1)";
// Same three-part shape as kUnionColl, but one row per ledger account, with L and G left as
// placeholders: onePassEqualsUnion replaces them to make a plain form (TafziliNo1 fixed at -1) and
// a detailed form (grouped by TafziliNo). The first part sums positive costs in the range, the
// second negative ones, the third every cost dated before %1. The outer GROUP BY folds the three
// into one row per key, so an account with only an earlier balance still gets a row, with Cost11
// and Cost22 at 0. A cost of 0 falls in neither of the first two parts.
const char *const kUnionMoien = R"(
SELECT Coll, Moien AS AccNo, MoienName, TafziliNo1, SUM(Cost0) AS Cost00, SUM(Cost1) AS Cost11, SUM(Cost2) AS Cost22,
  AccCode FROM (
 SELECT L, 0 AS Cost0, SUM(Cost) AS Cost1, 0 AS Cost2, M.MoienCode AS AccCode
 FROM Account A, AccDetail D, Moien M WHERE A.Date1>=%1 AND A.Date1<=%2 AND A.SanadNum=D.SanadNum
 AND D.MoienNo=M.Moien AND Cost>0 AND NOT M.Moien IN (SELECT Moien FROM MoienAccess WHERE AccessLevel=%3)
 GROUP BY G, MoienCode
 UNION ALL
 SELECT L, 0, 0, SUM(Cost), M.MoienCode
 FROM Account A, AccDetail D, Moien M WHERE A.Date1>=%1 AND A.Date1<=%2 AND A.SanadNum=D.SanadNum
 AND D.MoienNo=M.Moien AND Cost<0 AND NOT M.Moien IN (SELECT Moien FROM MoienAccess WHERE AccessLevel=%3)
 GROUP BY G, MoienCode
 UNION ALL
 SELECT L, SUM(Cost), 0, 0, M.MoienCode
 FROM Account A, AccDetail D, Moien M WHERE A.Date1<%1 AND A.SanadNum=D.SanadNum
 AND D.MoienNo=M.Moien AND NOT M.Moien IN (SELECT Moien FROM MoienAccess WHERE AccessLevel=%3)
 GROUP BY G, MoienCode
) GROUP BY Coll, Moien, MoienName, TafziliNo1, AccCode ORDER BY Coll, Moien)";

// Runs `action` on the next modal window of class T once it shows.
template <typename T> void onModal(std::function<void(T *)> action)
{
    // The timer has no parent and polls every 5 ms. Arm it before the step that opens the window:
    // a window run with exec blocks that step, and only its own event loop goes on firing the
    // timer.
    auto *timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, action] {
        auto *w = qobject_cast<T *>(QApplication::activeModalWidget());
        // Another modal window, or one not yet shown, is skipped and checked again on the next
        // tick.
        if (!w || !w->isVisible())
            return;
        // Stopped before the action runs, so an action that opens or waits on a further modal
        // window cannot fire this timer again. deleteLater frees it once control returns to the
        // event loop.
        timer->stop();
        timer->deleteLater();
        action(w);
    });
    timer->start();
}

// Types a text into a widget key by key, each key with its character, as a
// keyboard in the Persian layout sends them.
void typeText(QWidget *widget, const QString &text)
{
    // A space is sent as Qt::Key_Space. Any other character is sent with its own code point as the
    // key code and itself as the event text, which is the part a line edit inserts.
    for (const QChar c : text) {
        const auto key = c == u' ' ? Qt::Key_Space : Qt::Key(c.unicode());
        QTest::sendKeyEvent(QTest::Press, widget, key, QString(c), Qt::NoModifier);
        QTest::sendKeyEvent(QTest::Release, widget, key, QString(c), Qt::NoModifier);
    }
}

// Picks an account as the keyboard does: the group's name typed over its
// lookup and left with Tab, then (when given) the ledger account's.
void typeAccount(AccountLookups *lookups, const QString &group, const QString &ledger = {})
{
    // Group first, then ledger account, in that fixed order. An empty name skips its lookup, so a
    // call with only the group leaves the ledger lookup as it was.
    for (const auto &[frame, name] :
         {std::pair{lookups->group(), group}, std::pair{lookups->ledger(), ledger}}) {
        if (name.isEmpty())
            continue;
        // activateAgain makes the lookup's window active again, so the focus set next can take
        // effect; QTRY_VERIFY waits until the edit has it.
        activateAgain(frame->window());
        frame->Edit1->setFocus(Qt::MouseFocusReason);
        QTRY_VERIFY(frame->Edit1->hasFocus());
        // Ctrl+A selects whatever the box already holds, so the typed name replaces it instead of
        // being added to it.
        QTest::keyClick(frame->Edit1, Qt::Key_A, Qt::ControlModifier);
        typeText(frame->Edit1, name);
        // Tab leaves the box. Waiting until the box has lost focus lets the lookup finish with the
        // name before the next lookup or step uses it.
        QTest::keyClick(frame->Edit1, Qt::Key_Tab);
        QTRY_VERIFY(!frame->Edit1->hasFocus());
    }
}

// The group and ledger account names of the accounts the cases pick.
void typeLedger(AccountLookups *lookups, int moien)
{
    // Any number other than kLedgerK1 and 9004 types group 901 with "حساب م", which initTestCase
    // gives to ledger 9001.
    if (moien == kLedgerK1)
        typeAccount(lookups, u"گروه هزينه"_s, u"هزينه آزمون"_s);
    else
        typeAccount(lookups, u"گروه آزمون"_s, moien == 9004 ? u"حساب قديمي"_s : u"حساب م"_s);
}

// Changes a radio button or check box as an assistive tool does: the
// toggle action of its accessible interface, no click.
void toggleByAssistiveTool(QAbstractButton *button)
{
    // QVERIFY in this void helper returns from it on failure, so no action is tried on a button
    // without an action interface. toggleAction then changes the state with no mouse or key event.
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(button);
    QVERIFY(face && face->actionInterface());
    face->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
}

} // namespace

// Runs the ledger report windows against a server started once in initTestCase over one period,
// and init logs in before every case. The report cases use the fixed vouchers of months 1 to 5.
// randomBook adds its vouchers in months 7 to 12, later than every range those cases use, and only
// the two comparison cases declared last call it.
class TstAccountReports : public QObject
{
    Q_OBJECT

    ClientFixture m_client;
    // printChartExport writes its export here, so the file goes with the directory when the test
    // object is destroyed.
    QTemporaryDir m_tmp;
    // The last voucher number used. voucher raises it first, so the fixed vouchers are 1 to 7 and
    // the random book goes on from 8; the journal's by-number case relies on vouchers 3 and 4.
    int m_sanad = 0;
    // Set once randomBook has inserted its rows, so the data rows of both comparison cases share
    // one book instead of inserting the groups, ledgers and vouchers again.
    bool m_randomBook = false;

    // QVERIFY fails the running case when the fixture reports that the statement failed.
    void sql(const QString &statement) { QVERIFY(m_client.sql(statement)); }
    // A voucher of rows (ledger, detail, amount).
    void voucher(int date, const QList<std::tuple<int, int, qint64>> &rows)
    {
        // The voucher head goes in first, with the new number and UserID 1, then its rows numbered
        // from 1 in the order given. The rows are written as given and nothing makes them balance:
        // vouchers 1 to 4 and 6 have one row each.
        ++m_sanad;
        sql(u"INSERT INTO Account (SanadNum, Date1, UserID) VALUES (%1, %2, 1)"_s.arg(m_sanad).arg(date));
        int n = 0;
        // The description repeats the voucher number, because %1 appears twice in the text and arg
        // fills both.
        for (const auto &[moien, detail, cost] : rows)
            sql(u"INSERT INTO AccDetail (SanadNum, RowNum, MoienNo, TafziliNo, Cost, Descr) VALUES "
                "(%1, %2, %3, %4, %5, 'سند %1')"_s.arg(m_sanad)
                    .arg(++n)
                    .arg(moien)
                    .arg(detail)
                    .arg(cost));
    }
    // A random book of 300 vouchers in months 7 to 12, numbered out of date
    // order, on the ledger accounts of two groups and one the access level
    // hides (9003), detail accounts on 9101, a tenth of the amounts 0. Made
    // once.
    void randomBook()
    {
        // Second and later calls return at once, so the book is built only once.
        if (m_randomBook)
            return;
        // The fixed seed 45 gives the same book on every run, so a failing data row can be
        // repeated.
        QRandomGenerator random(45);
        // Group 911 is kind 0 and 912 is kind 2. Ledgers 9101 to 9105 go to 911 and 9106 to 9108
        // to 912; each is named and coded by its number.
        sql(u"INSERT INTO Coll (Coll, CollName, Kind, CollCode, cvisible) VALUES (911, 'الف', 0, '911', "
            u"1), "
            "(912, 'ب', 2, '912', 1)"_s);
        for (int m = 0; m < 8; ++m)
            sql(u"INSERT INTO Moien (Moien, Coll, MoienName, MoienCode, mvisible) VALUES (%1, %2, 'م%1', '%1', 1)"_s
                    .arg(9101 + m)
                    .arg(m < 5 ? 911 : 912));
        // Only ledger 9101 has detail accounts, numbered 1 to 3.
        for (int d = 1; d <= 3; ++d)
            sql(u"INSERT INTO Tafzili (MoienNo, TafziliNo, TafziliName, TafziliCode, Tvisible) "
                "VALUES (9101, %1, 'ت%1', '%1', 1)"_s.arg(d));
        // There are nine choices and 9003 is among them, so the access filter has rows to leave
        // out in every statement compared.
        const int ledgers[] = {9101, 9102, 9103, 9104, 9105, 9106, 9107, 9108, 9003};
        for (int v = 0; v < 300; ++v) {
            // bounded(6) gives 0 to 5, which makes months 7 to 12, and the day runs from 1 to 29:
            // month 9 with a draw of 14 gives 14020915. Voucher numbers keep rising while the
            // dates come at random, so number order and date order differ.
            const int month = 7 + int(random.bounded(6));
            const int date = 14020000 + month * 100 + 1 + int(random.bounded(29));
            const int a = ledgers[random.bounded(9)], b = ledgers[random.bounded(9)];
            // One draw in ten gives 0; otherwise the amount is 1 to 100000.
            const qint64 cost = random.bounded(10) == 0 ? 0 : 1 + qint64(random.bounded(100000));
            // Two rows of equal and opposite cost, so every random voucher balances; a and b may
            // be the same ledger. Only a row on 9101 draws a detail account, 0 to 3, where 0 means
            // none.
            voucher(date, {{a, a == 9101 ? int(random.bounded(4)) : 0, cost}, {b, 0, -cost}});
        }
        m_randomBook = true;
    }
    QString pdfPath(const QString &name) { return testing::screenshotPath(name); }
    // The shown text of one amount label of Panel2, as formatted for display, e.g. "5,000".
    static QString text(TAccRoundRptForm1 &w, const char *label) { return w.Panel2->amount(label)->text(); }
    // The six amounts in label order. By the values the cases expect, they are the balance before
    // as debit and credit, the range's debits and credits, and the closing balance as debit and
    // credit. Example from turnoverOfOneAccount: 5,000, 2,000, 1,000, 4,000, 0, 0.
    static QStringList labels(TAccRoundRptForm1 &w)
    {
        QStringList out;
        for (const char *l : {"Label10", "Label11", "Label12", "Label13", "Label14", "Label15"})
            out << text(w, l);
        return out;
    }
    // Reads the display text of each row in the given model column, so amounts come back
    // formatted, e.g. "1,000", and empty where a row has no amount.
    static QStringList column(QTableView *grid, const char *field, int column)
    {
        Q_UNUSED(field);
        QStringList out;
        for (int r = 0; r < grid->model()->rowCount(); ++r)
            out << grid->model()->index(r, column).data().toString();
        return out;
    }
    // The binding maps a field to its column. columnOf gives -1 for a field it does not show, as
    // printChartExport checks for Selected.
    static QStringList gridColumn(TAccRoundRptForm1 &w, const char *field)
    {
        return column(w.DBGrid1, field, w.binding()->columnOf(field));
    }
    // Picks the account by keyboard, types over both date edits in yyyy/mm/dd form and presses
    // BitBtn1, which runs the turnover.
    void run(TAccRoundRptForm1 &w, int moien, const QString &from, const QString &to)
    {
        typeLedger(w.lookups(), moien);
        typeOver(w.Edit1, from);
        typeOver(w.Edit2, to);
        clickOn(w.BitBtn1);
    }

private slots:
    // The rows go in before the server starts. The period runs from 1402/01/01 to 1402/12/29.
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_client.preparePeriod(u"سال مالي 1402"_s, 14020101, 14021229, &error), qPrintable(error));
        // Group 902 is kind 1, so its ledger 9002 comes under the access rule in
        // accessRuleForGroupKinds.
        sql(u"INSERT INTO Coll (Coll, CollName, Kind, CollCode, cvisible) VALUES "
            "(901, 'گروه آزمون', 0, '901', 1), (902, 'گروه هزينه', 1, '902', 1)"_s);
        // 9003 is hidden below through MoienAccess. 9004 moves only in months 1 and 5.
        sql(u"INSERT INTO Moien (Moien, Coll, MoienName, MoienCode, mvisible) VALUES "
            "(9001, 901, 'حساب م', '9001', 1), (9002, 902, 'هزينه آزمون', '9002', 1), "
            "(9003, 901, 'حساب پنهان', '9003', 1), (9004, 901, 'حساب قديمي', '9004', 1)"_s);
        sql(u"INSERT INTO Tafzili (MoienNo, TafziliNo, TafziliName, TafziliCode, Tvisible) VALUES "
            "(9001, 1, 'تفضيلي يك', '1', 1)"_s);
        // Worked balances for 9001. Before month 2 it stands at 5000 debit and 2000 credit, 3000
        // net. Month 2 adds 1000 debit and 4000 credit, ending at 0. By then detail 0 holds 6000
        // debit and detail 1 holds 6000 credit.
        voucher(14020110, {{kLedger, 0, 5000}});
        voucher(14020120, {{kLedger, 1, -2000}});
        voucher(14020205, {{kLedger, 0, 1000}});
        voucher(14020210, {{kLedger, 1, -4000}});
        voucher(14020215, {{kLedgerK1, 0, 700}, {9003, 0, -700}});
        // Dated 14020105 but numbered 6, after vouchers with later dates.
        voucher(14020105, {{9004, 0, 300}});
        voucher(14020501, {{kLedger, 0, 500}, {9004, 0, -500}}); // group 901 nets 0 in month 5
        // Hides 9003 at the access level read from user 1. The trial balance and the
        // ledger-account list leave 9003 out, while the general ledger, the all-groups list and
        // the journal still count its rows.
        const QString level = m_client.rows(u"SELECT AccessLevel FROM Operators WHERE UserID=1"_s).value(0);
        sql(u"INSERT INTO MoienAccess (Moien, AccessLevel) VALUES (9003, %1)"_s.arg(level));
        QVERIFY2(m_client.startServer(&error), qPrintable(error));
        // The working date sets the turnover window's default range, 1402/02/01 to 1402/02/20, as
        // turnoverOfOneAccount checks.
        State.WorkingDate = 14020220;
        registerLedgerWindows();
    }
    void cleanupTestCase()
    {
        // The windows are released before the server stops.
        Windows().releaseAll();
        m_client.stop();
    }
    // Each case starts logged in; a result of 1 is the expected success.
    void init() { QCOMPARE(m_client.login(u"ADMIN"_s, {}), 1); }

    // Ledger M over 1402/02/01-1402/02/31: the balance before from the
    // server, the running balance in each row, the six amount labels.
    void turnoverOfOneAccount()
    {
        // The balance before the 1st of month 2, over every detail account (-1): 5000 debit and
        // 2000 credit from the two month-1 vouchers.
        const DebitCredit before = mandehTo(14020200, kLedger, -1);
        QCOMPARE(before.debit, 5000);
        QCOMPARE(before.credit, 2000);
        TAccRoundRptForm1 w;
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        // Before any run, the dates come from the working date and the labels show dashes.
        QCOMPARE(w.Edit1->text(), u"1402/02/01"_s);
        QCOMPARE(w.Edit2->text(), u"1402/02/20"_s);
        QCOMPARE(text(w, "Label10"), u"---------------------------"_s);
        run(w, kLedger, u"1402/02/01"_s, u"1402/02/31"_s);
        QCOMPARE(w.lookups()->moien(), kLedger);
        // Running balance: 3000 net debit before, plus 1000 gives 4,000 debit, minus 4000 gives 0,
        // shown on the credit side. A row with an empty Bed is a credit row.
        QCOMPARE(gridColumn(w, "Mandeh"), (QStringList{u"4,000 بدهكار"_s, u"0 بستانكار"_s}));
        QCOMPARE(gridColumn(w, "Bed"), (QStringList{u"1,000"_s, QString()}));
        QCOMPARE(labels(w), (QStringList{u"5,000"_s, u"2,000"_s, u"1,000"_s, u"4,000"_s, u"0"_s, u"0"_s}));
        // The header comes from the model, so it is the field's caption, not its name.
        QCOMPARE(w.DBGrid1->model()->headerData(w.binding()->columnOf("Mandeh"), Qt::Horizontal).toString(),
                 u"مانده"_s);
        ClientFixture::screenshot(&w, "accroundrptform1");

        // A range without rows: empty grid, totals 0, the balance before.
        run(w, kLedger, u"1402/03/01"_s, u"1402/03/31"_s);
        // Month 3 has no rows, so the balance before is the whole of months 1 and 2: 5000+1000
        // debit against 2000+4000 credit. The range totals and the close are 0.
        QCOMPARE(w.DBGrid1->model()->rowCount(), 0);
        QCOMPARE(labels(w), (QStringList{u"6,000"_s, u"6,000"_s, u"0"_s, u"0"_s, u"0"_s, u"0"_s}));
        w.close();
    }

    // Group and ledger account typed in full, each left with Tab, as a
    // keyboard types them: the account stays in its box and the report runs
    // on it.
    void accountTypedInFull()
    {
        TAccRoundRptForm1 w;
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        TDBLookupFrame1 *group = w.lookups()->group();
        TDBLookupFrame1 *ledger = w.lookups()->ledger();
        // The group lookup holds the focus when the window opens, so the typing starts there
        // without a click.
        QCOMPARE(QApplication::focusWidget(), group->Edit1);
        typeText(group->Edit1, u"گروه آزمون"_s);
        // Tab goes to the focus widget, as a real keyboard's does, and the focus then moves on to
        // the ledger lookup.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QTRY_COMPARE(QApplication::focusWidget(), ledger->Edit1);
        typeText(ledger->Edit1, u"حساب قديمي"_s);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QTRY_VERIFY(QApplication::focusWidget() != ledger->Edit1);
        // After Tab the typed name must still be in the box and resolved to 9004.
        QCOMPARE(ledger->Edit1->text(), u"حساب قديمي"_s);
        QCOMPARE(w.lookups()->moien(), 9004);
        typeOver(w.Edit1, u"1402/01/01"_s);
        typeOver(w.Edit2, u"1402/05/31"_s);
        clickOn(w.BitBtn1);
        // Months 1 to 5 of 9004: 300 debit on 1402/01/05 and 500 credit on 1402/05/01. The credit
        // row's Bed is empty.
        QCOMPARE(gridColumn(w, "Bed"), (QStringList{u"300"_s, QString()}));
        QCOMPARE(labels(w).mid(2, 2), (QStringList{u"300"_s, u"500"_s}));
        w.close();
    }

    // "تفضيلي" with the choice cancelled: detail account 0, in the rows and
    // in the balance before.
    void detailCancelledNarrowsToNone()
    {
        TAccRoundRptForm1 w;
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        typeLedger(w.lookups(), kLedger);
        // Armed before the click, because CheckBox1 opens the detail picker modally; Escape
        // cancels it.
        onModal<QDialog>([](QDialog *picker) { QTest::keyClick(picker, Qt::Key_Escape); });
        clickOn(w.CheckBox1);
        // A cancelled picker gives detail 0, the rows with no detail account, not -1, which means
        // every detail account.
        QCOMPARE(w.chosenDetail(), 0);
        typeOver(w.Edit1, u"1402/02/01"_s);
        typeOver(w.Edit2, u"1402/02/31"_s);
        clickOn(w.BitBtn1);
        // Only month 2's detail-0 row remains, the 1000 debit. The balance before counts detail 0
        // alone, 5000, so the close is 6000 debit.
        QCOMPARE(gridColumn(w, "Bed"), QStringList{u"1,000"_s});
        QCOMPARE(labels(w), (QStringList{u"5,000"_s, u"0"_s, u"1,000"_s, u"0"_s, u"6,000"_s, u"0"_s}));
        // Unchecking goes back to every detail account.
        clickOn(w.CheckBox1);
        QCOMPARE(w.chosenDetail(), -1);
        w.close();
    }

    // Marks, the filter box as one predicate, totals untouched; a new run
    // clears every mark, so "marked only" then shows nothing.
    void marksAndFilters()
    {
        TAccRoundRptForm1 w;
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        run(w, kLedger, u"1402/01/01"_s, u"1402/02/31"_s);
        // Months 1 and 2 give 9001's four rows. The totals are kept to show that the filters leave
        // them alone.
        QCOMPARE(w.DBGrid1->model()->rowCount(), 4);
        const QStringList totals = labels(w);
        const int mark = w.binding()->columnOf("Selected");
        // Clicking the Selected cell of rows 1 and 3 marks them: the 2000 and 4000 credits.
        for (int row : {1, 3})
            QTest::mouseClick(w.DBGrid1->viewport(), Qt::LeftButton, {},
                              w.DBGrid1->visualRect(w.DBGrid1->model()->index(row, mark)).center());
        QCOMPARE(gridColumn(w, "Selected"), (QStringList{QString(), u"*"_s, QString(), u"*"_s}));
        // SpeedButton1 opens the filter box. RadioButton2 with BitBtn4 keeps only the marked rows.
        clickOn(w.SpeedButton1);
        QVERIFY(w.GroupBox1->isVisible());
        clickOn(w.RadioButton2);
        clickOn(w.BitBtn4);
        QCOMPARE(gridColumn(w, "Bes"), (QStringList{u"2,000"_s, u"4,000"_s}));
        clickOn(w.RadioButton1);
        // RadioButton1 filters by amount, with both ends kept: 2000 to 4000 keeps the two credits
        // and drops 5000 and 1000.
        typeOver(w.Edit3, u"2000"_s);
        typeOver(w.Edit4, u"4000"_s);
        clickOn(w.BitBtn4);
        QCOMPARE(gridColumn(w, "Bes"), (QStringList{u"2,000"_s, u"4,000"_s}));
        // 0 to 2000 keeps the 2000 credit and the 1000 debit, so a row passes on its debit or its
        // credit amount. 5000 and 4000 both exceed 2000 and go.
        typeOver(w.Edit3, u"0"_s);
        typeOver(w.Edit4, u"2000"_s);
        clickOn(w.BitBtn4);
        QCOMPARE(gridColumn(w, "Bed"), (QStringList{QString(), u"1,000"_s}));
        // Filters change the grid only, not the totals.
        QCOMPARE(labels(w), totals);
        typeOver(w.Edit4, u"0"_s);
        clickOn(w.RadioButton2);
        clickOn(w.BitBtn4);
        // A new run clears the marks while marked-only is still chosen, so no row passes.
        clickOn(w.BitBtn1);
        QCOMPARE(w.DBGrid1->model()->rowCount(), 0);
        // BitBtn5 closes the filter box and drops the filter, so all four rows come back.
        clickOn(w.BitBtn5);
        QVERIFY(!w.GroupBox1->isVisible());
        QCOMPARE(w.DBGrid1->model()->rowCount(), 4);
        w.close();
    }

    // Without "وضعيت گردش حسابهاي كل" a group of kind above 0 is refused with
    // shared message 34; a group of kind 0 runs.
    void accessRuleForGroupKinds()
    {
        TAccRoundRptForm1 w;
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        // Closing the dataset first lets the check below prove that the refused run did not open
        // it.
        DM1->AccRoundRpt->Close();
        QString shown;
        // The message box handler is set before the run, because the refusal shows the box during
        // the click.
        onDialog([&](TMB *d) {
            shown = label(d);
            button(d, "OK")->click();
        });
        // 9002 is in group 902, of kind 1, so the run is refused. 9001 in group 901, of kind 0,
        // then runs.
        run(w, kLedgerK1, u"1402/02/01"_s, u"1402/02/31"_s);
        QTRY_VERIFY(!shown.isEmpty());
        QVERIFY2(shown.contains(u"سطح دسترسي"_s), qPrintable(shown));
        QVERIFY(!DM1->AccRoundRpt->Active());
        run(w, kLedger, u"1402/02/01"_s, u"1402/02/31"_s);
        QVERIFY(DM1->AccRoundRpt->Active());
        // Number 0 leaves both lookups empty.
        w.chooseAccount(0);
        QVERIFY(w.lookups()->group()->Edit1->text().isEmpty());
        QVERIFY(w.lookups()->ledger()->Edit1->text().isEmpty());
        w.close();
    }

    // "فرم 1" on its layout; "فرم 2" through the grid printer, after which the
    // selection column stays hidden; the chart by month; the export.
    void printChartExport()
    {
        TAccRoundRptForm1 w;
        RecordingOutput out;
        // Every print in this case goes to the recording output while printTo lives; its pages and
        // texts are checked below.
        ReportOutputSwitch printTo(&out);
        w.ShowCharts = false;
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        run(w, kLedger, u"1402/02/01"_s, u"1402/02/31"_s);

        // The print button asks for the form first; RadioButton1, "فرم 1", is chosen by default.
        onModal<TAmaniOrNaghdiForm1>([](TAmaniOrNaghdiForm1 *d) {
            QCOMPARE(d->RadioButton1->text(), u"فرم 1"_s);
            QVERIFY(d->RadioButton1->isChecked());
            clickOn(d->BitBtn1);
        });
        clickOn(w.BitBtn2);
        QCOMPARE(out.pages.size(), 1);
        // Each text appears once on page 0: the closing balance of the 1000 row and the title with
        // the account name.
        QCOMPARE(out.texts(0, u"4,000 بدهكار"_s).size(), 1);
        QCOMPARE(out.texts(0, u"وضعيت گردش حساب حساب م"_s).size(), 1);
        QCOMPARE(out.texts(0, u"5,000"_s).size(), 1); // the debit before
        // The 1000 debit prints in the debit column: its box starts at the same left edge as the
        // debit heading.
        const auto debitHead = out.texts(0, u"بدهكار"_s).first().box;
        QCOMPARE(out.texts(0, u"1,000"_s).first().box.left(), debitHead.left());
        // The same turnover rendered to a PDF file with the accRptForm21 layout, built from the
        // window's turnoverPrint data.
        PdfOutput pdf(pdfPath(u"accrptform21.pdf"_s));
        AccountListReport layout = accRptForm21(w.turnoverPrint());
        QVERIFY(pdf.print(layout));

        // Cleared so that the second form's page count starts from 0.
        out.pages.clear();
        onModal<TAmaniOrNaghdiForm1>([](TAmaniOrNaghdiForm1 *d) {
            clickOn(d->RadioButton2);
            clickOn(d->BitBtn1);
        });
        clickOn(w.BitBtn2);
        QCOMPARE(out.pages.size(), 1);
        // After the grid-printer form, the Selected column is out of the binding, and a new run
        // does not bring it back.
        QCOMPARE(w.binding()->columnOf("Selected"), -1);
        QVERIFY(out.texts(0, u"انتخاب"_s).isEmpty());
        QCOMPARE(out.texts(0, u"4,000"_s).size(), 2); // the credit row and its sum
        run(w, kLedger, u"1402/02/01"_s, u"1402/02/31"_s);
        QCOMPARE(w.binding()->columnOf("Selected"), -1);

        // Cancel prints nothing.
        out.pages.clear();
        // BitBtn2 in the form dialog cancels, so nothing reaches the output.
        onModal<TAmaniOrNaghdiForm1>([](TAmaniOrNaghdiForm1 *d) { clickOn(d->BitBtn2); });
        clickOn(w.BitBtn2);
        QVERIFY(out.pages.isEmpty());

        typeOver(w.Edit1, u"1402/01/01"_s);
        typeOver(w.Edit2, u"1402/02/31"_s);
        clickOn(w.BitBtn6);
        // Per month over months 1 and 2: the first list holds the debits (5000, 1000) and the
        // second the credits (2000, 4000).
        QCOMPARE(w.LastChart, (QList<QList<qint64>>{{5000, 1000}, {2000, 4000}}));

        // The export goes to the temporary directory. The message box that follows is answered,
        // and the file must be larger than 1000 bytes.
        w.ExportFile = m_tmp.filePath(u"turnover.xlsx"_s);
        bool done = false;
        onDialog([&](TMB *d) {
            done = true;
            button(d, "OK")->click();
        });
        clickOn(w.BitBtn7);
        QTRY_VERIFY(done);
        QVERIFY(QFile(w.ExportFile).size() > 1000);
        w.close();
    }

    // The general ledger of group 901: the balance before from the server,
    // every ledger account's rows (the hidden one's too), the totals.
    void generalLedger()
    {
        TAccCollRptForm1 w;
        RecordingOutput out;
        ReportOutputSwitch printTo(&out);
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        typeAccount(w.lookups(), u"گروه آزمون"_s);
        typeOver(w.Edit1, u"1402/02/01"_s);
        typeOver(w.Edit2, u"1402/02/31"_s);
        // In this window BitBtn3 runs the report and BitBtn1 prints it.
        clickOn(w.BitBtn3);
        // Rows of every ledger account in group 901 over month 2, 9003's 700 credit among them.
        QCOMPARE(column(w.DBGrid1, "MoienName", w.binding()->columnOf("MoienName")),
                 (QStringList{u"حساب م"_s, u"حساب م"_s, u"حساب پنهان"_s}));
        QStringList amounts;
        for (const char *l : {"Label9", "Label10", "Label11", "Label12", "Label13", "Label14"})
            amounts << w.Panel2->amount(l)->text();
        // Before: 5000+300 debit and 2000 credit. Range: 1000 debit and 4000+700 credit. Close:
        // 3300 net debit + 1000 − 4700 = 400 credit.
        QCOMPARE(amounts, (QStringList{u"5,300"_s, u"2,000"_s, u"1,000"_s, u"4,700"_s, u"0"_s, u"400"_s}));
        clickOn(w.BitBtn1);
        QCOMPARE(out.pages.size(), 1);
        QCOMPARE(out.texts(0, u"وضعيت گردش حساب گروه آزمون"_s).size(), 1);
        QCOMPARE(out.texts(0, u"4,700"_s).size(), 1);
        PdfOutput pdf(pdfPath(u"accrptform51.pdf"_s));
        AccountListReport layout = accRptForm51(w.groupPrint());
        QVERIFY(pdf.print(layout));
        w.ShowCharts = false;
        clickOn(w.BitBtn6);
        // Only one month is in range, so each list holds one value.
        QCOMPARE(w.LastChart, (QList<QList<qint64>>{{1000}, {4700}}));
        ClientFixture::screenshot(&w, "acccollrptform1");
        w.close();
    }

    // The ledger accounts of a group leave out the one hidden from the
    // level (the general ledger above lists its rows); the total is a
    // balance text.
    void ledgerAccountsOfAGroup()
    {
        TAccCollMoienRptForm1 w;
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        // This window opens with its from date at 1402/01/01.
        QCOMPARE(w.Edit1->text(), u"1402/01/01"_s);
        typeAccount(w.lookups(), u"گروه آزمون"_s);
        typeOver(w.Edit2, u"1402/02/31"_s);
        clickOn(w.BitBtn3);
        const int code = w.binding()->columnOf("Moien");
        // 9003 is missing although it is in group 901, because the access rule applies here.
        QCOMPARE(column(w.DBGrid1, "Moien", code), (QStringList{u"9001"_s, u"9004"_s}));
        // Balances to 1402/02/31: 9001 nets 6000−6000 = 0 and 9004 is 300 debit. The grid's side
        // words use a different kaf letter from the panel's. QCOMPARE matches code points, so each
        // expectation keeps the letters of its own source.
        QCOMPARE(column(w.DBGrid1, "S1", w.binding()->columnOf("S1")),
                 (QStringList{u"0 بستانکار"_s, u"300 بدهکار"_s}));
        QCOMPARE(w.Panel2->amount("Label5")->text(), u"300 بدهكار"_s);
        RecordingOutput out;
        ReportOutputSwitch printTo(&out);
        clickOn(w.BitBtn1);
        // The printed total joins the word and the amount with two spaces.
        QCOMPARE(out.texts(0, u"مجموع  300 بدهكار"_s).size(), 1);
        w.close();
    }

    // The detail accounts of a ledger account, "بدون تفضيلي" for the rows
    // without one; printed, then the all-groups list (a group at exactly 0
    // shows "0" on both sides) printed, both right.
    void detailAccountsThenAllGroups()
    {
        // One recorder for each window, read after both windows are closed.
        RecordingOutput details, groups;
        {
            TAccMoienTafziliRptForm1 w;
            // Declared after w, so the switch goes out of scope before the window is destroyed.
            ReportOutputSwitch printTo(&details);
            w.show();
            QVERIFY(QTest::qWaitForWindowActive(&w));
            typeLedger(w.lookups(), 9004);
            typeOver(w.Edit2, u"1402/02/31"_s);
            clickOn(w.BitBtn3);
            // 9004 has no detail rows, so its one row is the no-detail row, coded with ten zeros.
            QCOMPARE(w.rows()->RecordCount(), 1);
            QCOMPARE(column(w.DBGrid1, "Moien", w.binding()->columnOf("Moien")),
                     QStringList{u"0000000000"_s});
            QCOMPARE(column(w.DBGrid1, "MoienName", w.binding()->columnOf("MoienName")),
                     QStringList{u"بدون تفضيلي"_s});
            QCOMPARE(column(w.DBGrid1, "S1", w.binding()->columnOf("S1")), QStringList{u"300 بدهکار"_s});
            typeLedger(w.lookups(), kLedger);
            clickOn(w.BitBtn3);
            // 9001 by detail account: detail 0 holds 5000+1000 debit and detail 1 holds 2000+4000
            // credit, so the total nets to 0.
            QCOMPARE(column(w.DBGrid1, "S1", w.binding()->columnOf("S1")),
                     (QStringList{u"6,000 بدهکار"_s, u"6,000 بستانکار"_s}));
            QCOMPARE(w.Panel2->amount("Label5")->text(), u"0 بستانكار"_s);
            clickOn(w.BitBtn1);
            PdfOutput pdf(pdfPath(u"bedbesform11.pdf"_s));
            AccountListReport layout = bedBesForm11(w.listPrint());
            QVERIFY(pdf.print(layout));
            w.close();
        }
        TAccCollRoundRpt1 w;
        ReportOutputSwitch printTo(&groups);
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        // Dashes until the first run.
        QCOMPARE(w.Panel2->amount("Label1")->text(), u"-----------------"_s);
        typeOver(w.Edit1, u"1402/05/01"_s);
        typeOver(w.Edit2, u"1402/05/31"_s);
        clickOn(w.BitBtn3);
        // Month 5: group 901's 500 debit and 500 credit net to 0, shown as 0 on both sides. Group
        // 902 has no row in that month.
        QCOMPARE(column(w.DBGrid1, "S1", w.binding()->columnOf("S1")), QStringList{u"0"_s});
        QCOMPARE(column(w.DBGrid1, "S2", w.binding()->columnOf("S2")), QStringList{u"0"_s});
        typeOver(w.Edit1, u"1402/02/01"_s);
        typeOver(w.Edit2, u"1402/02/31"_s);
        clickOn(w.BitBtn3);
        // Month 2: group 901 has 1000 debit against 4000+700 credit, which gives 3,700 credit and
        // counts the hidden 9003. Group 902 stands at 700 debit. Label1 and Label4 carry those two
        // sides.
        QCOMPARE(column(w.DBGrid1, "S2", w.binding()->columnOf("S2")), (QStringList{u"3,700"_s, u"0"_s}));
        QCOMPARE(w.Panel2->amount("Label1")->text(), u"700"_s);
        QCOMPARE(w.Panel2->amount("Label4")->text(), u"3,700"_s);
        clickOn(w.BitBtn1);
        ClientFixture::screenshot(&w, "acccollroundrpt1");
        w.close();

        // Only page 0 of each recorder is checked.
        QCOMPARE(details.texts(0, u"وضعيت گردش حسابهاي حساب م"_s).size(), 1);
        QCOMPARE(details.texts(0, u"6,000 بستانکار"_s).size(), 1);
        QCOMPARE(details.texts(0, u"0 بستانكار"_s).size(), 1);
        QCOMPARE(groups.texts(0, u"وضعيت گردش حسابهاي كل"_s).size(), 1);
        QCOMPARE(groups.texts(0, u"گروه هزينه"_s).size(), 1);
        // The heading of the groups print gives the range in the edits' form.
        QCOMPARE(groups.texts(0, u"1402/02/01  تا  1402/02/31"_s).size(), 1);
    }

    // The journal: by date, totals and the balance on its own side; by
    // number with both number edits empty, the range 0 to 0 and no rows;
    // printed on its layout.
    void journal()
    {
        TAccRoundAllRptForm1 w;
        RecordingOutput out;
        ReportOutputSwitch printTo(&out);
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        // Date mode is the default, with the number edits off.
        QVERIFY(w.RadioButton1->isChecked());
        QVERIFY(!w.Edit3->isEnabled());
        typeOver(w.Edit1, u"1402/02/01"_s);
        typeOver(w.Edit2, u"1402/02/31"_s);
        clickOn(w.BitBtn3);
        // Month 2 has four rows: 1000 and 4000 on 9001, and both rows of voucher 5, the hidden
        // 9003's included.
        QCOMPARE(w.DBGrid1->model()->rowCount(), 4);
        QStringList amounts;
        // Worked: debits 1000+700 = 1,700 and credits 4000+700 = 4,700, so the balance is 3,000
        // credit and the debit side is 0.
        for (const char *l : {"Label8", "Label10", "Label11", "Label12"})
            amounts << w.Panel2->amount(l)->text();
        // Credits above debits: the balance stands on the credit side.
        QCOMPARE(amounts, (QStringList{u"1,700"_s, u"4,700"_s, u"0"_s, u"3,000"_s}));
        clickOn(w.BitBtn1);
        QCOMPARE(out.texts(0, u"وضعيت گردش كليه حسابها "_s).size(), 1);
        QCOMPARE(out.texts(0, u"از تاريخ 1402/02/01    تا تاريخ 1402/02/31"_s).size(), 1);
        QCOMPARE(out.texts(0, u"3,000"_s).size(), 1);
        PdfOutput pdf(pdfPath(u"accrptform31.pdf"_s));
        AccountListReport layout = accRptForm31(w.journalPrint());
        QVERIFY(pdf.print(layout));
        // Complete vouchers only: equal totals, "0" on both sides.
        typeOver(w.Edit1, u"1402/05/01"_s);
        typeOver(w.Edit2, u"1402/05/31"_s);
        clickOn(w.BitBtn3);
        // Voucher 7 balances within month 5, 500 each way.
        QCOMPARE(w.Panel2->amount("Label11")->text(), u"0"_s);
        QCOMPARE(w.Panel2->amount("Label12")->text(), u"0"_s);

        clickOn(w.RadioButton2);
        QVERIFY(w.Edit3->isEnabled() && !w.Edit1->isEnabled());
        // Both number edits emptied: the run writes 0 into Edit3 and passes 0 as s2, which gives
        // no rows. The date edits keep their last text.
        typeOver(w.Edit3, QString());
        typeOver(w.Edit4, QString());
        clickOn(w.BitBtn3);
        QCOMPARE(w.Edit3->text(), u"0"_s);
        QCOMPARE(DM1->AccRoundAllRpt1->ParamByName(u"s2"_s).AsInteger(), 0);
        QCOMPARE(w.DBGrid1->model()->rowCount(), 0);
        QCOMPARE(w.Edit1->text(), u"1402/05/01"_s);
        // Vouchers 3 and 4 hold one row each, so the range 3 to 4 gives two rows.
        typeOver(w.Edit3, u"3"_s);
        typeOver(w.Edit4, u"4"_s);
        clickOn(w.BitBtn3);
        QCOMPARE(w.DBGrid1->model()->rowCount(), 2);
        ClientFixture::screenshot(&w, "accroundallrptform1");
        w.close();
    }

    // A radio button or check box changed without a click (an assistive
    // tool's toggle) does what a click does: the journal's mode enables its
    // edits, the trial balance's group scope puts the focus into the group
    // lookup, the turnover's "تفضيلي" asks for the detail account.
    void choicesByAssistiveTool()
    {
        {
            TAccRoundAllRptForm1 w;
            w.show();
            QVERIFY(QTest::qWaitForWindowActive(&w));
            // Toggled on, RadioButton2 must switch the edits as a click on it does; toggling
            // RadioButton1 switches them back.
            toggleByAssistiveTool(w.RadioButton2);
            QVERIFY(w.Edit3->isEnabled() && !w.Edit1->isEnabled());
            toggleByAssistiveTool(w.RadioButton1);
            QVERIFY(!w.Edit3->isEnabled() && w.Edit1->isEnabled());
            w.close();
        }
        {
            TAccRoundRpt4Form1 w;
            w.show();
            QVERIFY(QTest::qWaitForWindowActive(&w));
            // The group scope sends the focus to the group lookup's edit.
            toggleByAssistiveTool(w.RadioButton3);
            QVERIFY(w.RadioButton3->isChecked());
            QCOMPARE(w.focusWidget(), w.lookups()->group()->Edit1);
            w.close();
        }
        TAccRoundRptForm1 w;
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        typeLedger(w.lookups(), kLedger);
        bool asked = false;
        // The detail picker must open on the toggle just as it does on a click; Escape cancels it
        // and leaves detail 0.
        onModal<QDialog>([&asked](QDialog *picker) {
            asked = true;
            QTest::keyClick(picker, Qt::Key_Escape);
        });
        toggleByAssistiveTool(w.CheckBox1);
        QVERIFY(asked);
        QCOMPARE(w.chosenDetail(), 0);
        w.close();
    }

    // A screen reader names the trial balance's three scopes; the third,
    // "حساب كل:", also names the group lookup beside it.
    void trialBalanceScopesNamed()
    {
        TAccRoundRpt4Form1 w;
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QStringList names;
        // The names come from the accessible interface, the text a screen reader reads.
        for (QRadioButton *r : {w.RadioButton1, w.RadioButton2, w.RadioButton3})
            names << QAccessible::queryAccessibleInterface(r)->text(QAccessible::Name);
        QCOMPARE(names, (QStringList{u"حسابهاي كل"_s, u"حسابهاي معين"_s, u"حساب كل:"_s}));
        // The group lookup takes the third button's text as its accessible name.
        QCOMPARE(w.lookups()->group()->Edit1->accessibleName(), u"حساب كل:"_s);
        ClientFixture::screenshot(&w, "accroundrpt4form1-scopes");
        w.close();
    }

    // The trial balance over February in each scope: the hidden ledger
    // account left out of every column, a ledger account with only an
    // earlier balance, the detail rows, and the columns' sums.
    void trialBalance()
    {
        TAccRoundRpt4Form1 w;
        RecordingOutput out;
        ReportOutputSwitch printTo(&out);
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        typeOver(w.Edit1, u"1402/02/01"_s);
        typeOver(w.Edit2, u"1402/02/31"_s);
        // Grid texts by field, and the five sums in label order Label2, Label5, Label6, Label7,
        // Label1.
        const auto grid = [&](const char *field) {
            return column(w.DBGrid1, field, w.binding()->columnOf(field));
        };
        const auto sums = [&] {
            QStringList s;
            for (const char *l : {"Label2", "Label5", "Label6", "Label7", "Label1"})
                s << w.Panel2->amount(l)->text();
            return s;
        };
        clickOn(w.BitBtn1);
        // Group scope over month 2, worked: group 901's before is 3000 on 9001 plus 300 on 9004,
        // 3,300 debit. Its credits are 4000 only, because 9003's 700 is left out. Group 902 has no
        // earlier balance.
        QCOMPARE(grid("ACCName"), (QStringList{u"گروه آزمون"_s, u"گروه هزينه"_s}));
        QCOMPARE(grid("Cost0"), (QStringList{u"3,300 بدهكار"_s, u"0 بستانكار"_s}));
        QCOMPARE(grid("Cost2"), (QStringList{u"4,000"_s, u"0"_s}));
        // Sums: before 3,300; debits 1000+700 = 1,700; credits 4,000. The closing balances, 300 on
        // 901 and 700 on 902, make 1,000 debit and 0 credit.
        QCOMPARE(sums(), (QStringList{u"3,300"_s, u"1,700"_s, u"4,000"_s, u"1,000"_s, u"0"_s}));

        clickOn(w.RadioButton2);
        clickOn(w.BitBtn1);
        // Ledger scope, ordered by group and then ledger; 9003 is absent.
        QCOMPARE(grid("AccCode"), (QStringList{u"9001"_s, u"9004"_s, u"9002"_s}));
        QCOMPARE(grid("Cost1").at(1), u"0"_s); // only an earlier balance
        QCOMPARE(grid("Cost2").at(1), u"0"_s);
        // 9004 is 300 debit before month 2 and stays at 300 at the close.
        QCOMPARE(grid("Cost0").at(1), u"300 بدهكار"_s);
        QCOMPARE(grid("Cost3").at(1), u"300"_s);

        // Group scope with detail accounts: only group 901's ledger accounts, with 9001 split by
        // detail account.
        clickOn(w.RadioButton3);
        typeAccount(w.lookups(), u"گروه آزمون"_s);
        clickOn(w.CheckBox1);
        clickOn(w.BitBtn1);
        QCOMPARE(grid("ACCName"), (QStringList{u"حساب م"_s, u"حساب م-تفضيلي يك"_s, u"حساب قديمي"_s}));
        // Detail 1 of 9001 closes at 2000+4000 = 6,000 credit; the other rows close on the debit
        // side.
        QCOMPARE(grid("Cost4"), (QStringList{u"0"_s, u"6,000"_s, u"0"_s}));
        // Σ Cost3 − Σ Cost4 = Σ (Cost00 + Cost11 + Cost22).
        const TrialBalanceTotals t = trialBalanceTotals(*DM1->Taraz4);
        // Worked: balance debits are 6000+300 and credits 6000, a difference of 300. Before is
        // 3000+300, plus 1000 and minus 4000, also 300.
        QCOMPARE(t.balanceDebit - t.balanceCredit, t.before + t.debit - t.credit);
        // Prints the group-scope trial balance, on one page.
        clickOn(w.BitBtn2);
        QCOMPARE(out.pages.size(), 1);
        QCOMPARE(out.texts(0, u"وضعيت گردش حسابهاي معين گروه آزمون"_s).size(), 1);
        // The columns print in the grid's order, the first at the right.
        QVERIFY(out.texts(0, u"شماره حساب"_s).first().box.left() >
                out.texts(0, u"عنوان حساب"_s).first().box.left());
        QVERIFY(out.texts(0, u"عنوان حساب"_s).first().box.left() >
                out.texts(0, u"گردش از قبل"_s).first().box.left());
        // The totals stand under their columns.
        const auto head = out.texts(0, u"مانده بستانكار"_s).first().box;
        const auto total = out.texts(0, w.Panel2->amount("Label1")->text()).last().box;
        // A total counts as under its column when its centre is less than the heading's width away
        // from the heading's centre. last() takes the total, because the same amount may also
        // print in a row.
        QVERIFY(qAbs(head.center().x() - total.center().x()) < head.width());
        PdfOutput pdf(pdfPath(u"taraz4.pdf"_s));
        // A second switch, made before the second print, aimed at the PDF.
        ReportOutputSwitch printToPdf(&pdf);
        clickOn(w.BitBtn2);
        ClientFixture::screenshot(&w, "accroundrpt4form1");
        w.close();
    }

    // The one-pass statements give the rows of the union statements over a
    // random book, scope by scope, with and without detail accounts.
    void onePassEqualsUnion_data()
    {
        // Dates are integers in yyyymmdd form. When from equals to, the group list may be empty,
        // as with "before everything": no voucher is dated on or before 1402/01/01.
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::newRow("autumn") << 14020801 << 14021030;
        QTest::newRow("one day") << 14020915 << 14020915;
        QTest::newRow("whole year") << 14020101 << 14021229;
        QTest::newRow("before everything") << 14020101 << 14020101;
    }
    void onePassEqualsUnion()
    {
        QFETCH(int, from);
        QFETCH(int, to);
        randomBook();
        const QString level = m_client.rows(u"SELECT AccessLevel FROM Operators WHERE UserID=1"_s).value(0);
        const auto onePass = [&](const QString &statement, int coll, int detail) {
            // Runs a named statement on the Taraz4 dataset; only Taraz4Moien takes Coll and
            // Detail.
            ClientDataSet *ds = DM1->Taraz4;
            ds->Close();
            ds->setCommandText(statement);
            ds->ParamByName(u"D1"_s).setValue(from);
            ds->ParamByName(u"D2"_s).setValue(to);
            if (statement == u"Taraz4Moien"_s) {
                ds->ParamByName(u"Coll"_s).setValue(coll);
                ds->ParamByName(u"Detail"_s).setValue(detail);
            }
            ds->Open();
            QStringList rows;
            // Seven integer fields per row, joined by spaces. Sorting makes the comparison ignore
            // row order.
            for (ds->First(); !ds->Eof(); ds->Next()) {
                QStringList row;
                for (const char *f : {"Coll", "AccNo", "TafziliNo1", "Cost00", "Cost11", "Cost22", "AccCode"})
                    row << QString::number(ds->FieldByName(QLatin1String(f)).AsInt64());
                rows << row.join(u' ');
            }
            rows.sort();
            return rows;
        };
        const auto unionRows = [&](QString statement, int coll) {
            // %1, %2 and %3 take the dates and the access level. The union has no group parameter,
            // so a coll other than 0 filters the rows here, and coll 0 keeps every group.
            statement = statement.arg(from).arg(to).arg(level);
            QSqlQuery q(m_client.db());
            // A failing statement returns its error text as the only row, so the compare fails and
            // shows the error.
            if (!q.exec(statement))
                return QStringList{q.lastError().text()};
            QStringList rows;
            while (q.next()) {
                if (coll != 0 && q.value(0).toInt() != coll)
                    continue;
                QStringList row;
                for (const char *f : {"Coll", "AccNo", "TafziliNo1", "Cost00", "Cost11", "Cost22", "AccCode"})
                    row << QString::number(q.value(QLatin1String(f)).toLongLong());
                rows << row.join(u' ');
            }
            rows.sort();
            return rows;
        };
        const QString moien = QString::fromLatin1(kUnionMoien);
        // Plain form: TafziliNo1 fixed at -1, one row per ledger account. Detailed form: one row
        // per ledger and detail account.
        const QString plain =
            QString(moien)
                .replace(u"SELECT L,"_s, u"SELECT Coll, Moien, MoienName, -1 AS TafziliNo1,"_s)
                .replace(u"GROUP BY G,"_s, u"GROUP BY Coll, Moien, MoienName,"_s);
        const QString detailed =
            QString(moien)
                .replace(u"SELECT L,"_s, u"SELECT Coll, Moien, MoienName, TafziliNo AS TafziliNo1,"_s)
                .replace(u"GROUP BY G,"_s, u"GROUP BY Coll, Moien, MoienName, TafziliNo,"_s);
        // The group scope is compared once, then the ledger scope for all groups (0) and for each
        // random group, without and with detail accounts.
        const QStringList groups = onePass(u"Taraz4Coll"_s, 0, 0);
        QVERIFY(!groups.isEmpty() || from == to);
        QCOMPARE(groups, unionRows(QString::fromLatin1(kUnionColl), 0));
        for (int coll : {0, 911, 912}) {
            QCOMPARE(onePass(u"Taraz4Moien"_s, coll, 0), unionRows(plain, coll));
            QCOMPARE(onePass(u"Taraz4Moien"_s, coll, 1), unionRows(detailed, coll));
        }
        for (const QString &row : groups)
            QVERIFY2(!row.contains(u" 9003 "_s), qPrintable(row));
    }

    // The grouped-first trial balance gives the rows of the one-pass
    // statement it replaced, every column in the same order, over the random
    // book: each scope, with and without detail accounts, for every access
    // level, over the whole year, the book's first month, a reversed range.
    void groupedFirstEqualsOnePass_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::newRow("whole year") << 14020101 << 14021229;
        QTest::newRow("first month of the book") << 14020701 << 14020729;
        QTest::newRow("autumn") << 14020801 << 14021030;
        QTest::newRow("one day") << 14020915 << 14020915;
        QTest::newRow("before everything") << 14020101 << 14020101;
        QTest::newRow("from after to") << 14021001 << 14020815;
    }
    void groupedFirstEqualsOnePass()
    {
        QFETCH(int, from);
        QFETCH(int, to);
        randomBook();
        // Runs a statement with bound values and returns each row as name=value pairs in column
        // order, unsorted, so names, column order and row order must all match.
        const auto run = [&](const QString &sql, int level, int coll, int detail) {
            QSqlQuery q(m_client.db());
            if (!q.prepare(sql))
                return QStringList{q.lastError().text()};
            const QList<std::pair<QString, int>> values{{u":D1"_s, from},
                                                        {u":D2"_s, to},
                                                        {u":A"_s, level},
                                                        {u":Coll"_s, coll},
                                                        {u":Detail"_s, detail}};
            // Binds only the placeholders the text contains, so a statement with fewer parameters
            // gets just its own.
            for (const auto &[name, value] : values)
                if (sql.contains(name))
                    q.bindValue(name, value);
            if (!q.exec())
                return QStringList{q.lastError().text()};
            QStringList rows;
            while (q.next()) {
                QStringList row;
                for (int c = 0; c < q.record().count(); ++c)
                    row << q.record().fieldName(c) + u'=' + q.value(c).toString();
                rows << row.join(u' ');
            }
            return rows;
        };
        const auto catalogue = [](const QString &name) { return statementCatalogue().find(name)->sql; };
        // Level 0 plus every level that MoienAccess holds; more than one entry means at least one
        // level from MoienAccess is tried.
        QList<int> levels{0};
        for (const QString &level : m_client.rows(u"SELECT DISTINCT AccessLevel FROM MoienAccess"_s))
            levels << level.toInt();
        QVERIFY(levels.size() > 1);
        int listed = 0;
        for (int level : std::as_const(levels)) {
            const QStringList groups = run(catalogue(u"Taraz4Coll"_s), level, 0, 0);
            // The catalogue's Taraz4Coll must give exactly the rows of the one-pass text, and the
            // loop below does the same for Taraz4Moien.
            QCOMPARE(groups, run(QString::fromLatin1(kOnePassColl), level, 0, 0));
            listed += int(groups.size());
            for (int coll : {0, 911, 912})
                for (int detail : {0, 1})
                    QCOMPARE(run(catalogue(u"Taraz4Moien"_s), level, coll, detail),
                             run(QString::fromLatin1(kOnePassMoien), level, coll, detail));
        }
        // Across all levels, some group rows must appear unless the range is a single day or
        // reversed.
        QVERIFY(listed > 0 || from >= to);
    }
};

// Builds the application and runs the private slots in declaration order, with initTestCase first,
// init before each case and cleanupTestCase last.
QTEST_MAIN(TstAccountReports)
#include "tst_accountreports.moc"

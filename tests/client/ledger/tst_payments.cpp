// The payment, receipt and transfer windows against the real server program:
// the checks in their order, the rows each posting writes, the forecast
// asked before a transfer, the correction of a cheque transfer through the
// voucher chooser.

#include "client/ledger/payments/catchform1.h"
#include "client/ledger/payments/getform1.h"
#include "client/ledger/payments/havalehinform1.h"
#include "client/ledger/payments/havalehoutform1.h"
#include "client/ledger/payments/havalehrptform1.h"
#include "client/ledger/payments/payform1.h"
#include "client/ledger/payments/payform2.h"
#include "client/ledger/payments/payform3.h"
#include "client/ledger/payments/payside.h"
#include "client/ledger/reports/accountlookups.h"
#include "client/ledger/vouchers/selectsanadform1.h"
#include "client/ledger/windows.h"
#include "client/parts/edits/dateedit.h"
#include "client/parts/edits/numberedits.h"
#include "client/parts/grid/gridbinding.h"
#include "client/parts/report/totalsbar.h"
#include "client/print/payslipreport.h"
#include "client/print/reportprinting.h"
#include "client/shell/application.h"
#include "client/shell/clientstate.h"
#include "client/shell/dblookupframe1.h"
#include "client/shell/dm1.h"
#include "client/shell/mainform.h"
#include "client/shell/windowregistry.h"
#include "common/core/errorlog.h"
#include "platform/ui/persiankeymap.h"
#include "platform/ui/reportpage.h"
#include "tests/support/clientfixture.h"
#include "tests/support/dialogdriver.h"
#include "tests/support/lookuptyping.h"
#include "tests/support/modalscript.h"

#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <memory>

using namespace korvalis;
using namespace testing;
using namespace Qt::StringLiterals;

// Drives the ledger's payment, receipt, transfer and cash-box windows against a started server,
// then checks both what the windows show and the rows the database holds afterwards. Each test
// starts from the books init leaves, voucher 1 alone, so lastSanad() still being 1 after a click
// means nothing was posted.
class TstPayments : public QObject
{
    Q_OBJECT

    ClientFixture m_client;
    // Ledger account numbers read once in initTestCase: the party PN's account and the accounts of
    // banks BK1 and BK2. Tests build their expected voucher rows from them.
    int m_pnMoien = 0, m_bank1Moien = 0, m_bank2Moien = 0;
    // Collects every printed report. Tests check its page count after a print button, and init
    // empties it.
    RecordingOutput m_printed;
    // The next report printed also goes to this PDF in the screenshot
    // folder, for a person to look at.
    QString m_pdf;
    // Report output that hands each document to m_printed and, when pdfNext has named a file,
    // first writes it once to that PDF.
    class Tee : public ReportOutput
    {
    public:
        explicit Tee(TstPayments &t) : m_t(t) {}
        bool print(ReportDocument &document) override
        {
            // Clearing the name after one write keeps later reports out of the file, so each
            // pdfNext covers only the next print.
            if (!m_t.m_pdf.isEmpty()) {
                PdfOutput(m_t.m_pdf).print(document);
                m_t.m_pdf.clear();
            }
            // The recorder's result is the one returned; the PDF copy's outcome is not passed on.
            return m_t.m_printed.print(document);
        }

    private:
        // Refers back to the enclosing test object, which holds this Tee as one of its fields.
        TstPayments &m_t;
    };
    // Declared after m_printed and m_pdf, so both exist before it is built. Its constructor only
    // stores the reference.
    Tee m_tee{*this};
    // Built over m_tee in initTestCase, once the client is set up, and reset in cleanupTestCase
    // before the server stops.
    std::unique_ptr<ReportOutputSwitch> m_outputs;
    // Makes the screenshot folder if it is absent and names the file after `name`; "payslip" gives
    // payslip.pdf in that folder.
    void pdfNext(const char *name)
    {
        QDir().mkpath(QStringLiteral(SCREENSHOT_DIR));
        m_pdf = QStringLiteral(SCREENSHOT_DIR "/") + QLatin1String(name) + u".pdf"_s;
    }

    // Runs a statement against the test database and fails the check when it does not succeed.
    void sql(const QString &statement) { QVERIFY(m_client.sql(statement)); }
    QStringList rows(const QString &statement) { return m_client.rows(statement); }
    // First row of a one-column result as an integer; an empty result reads as 0.
    int value(const QString &statement) { return rows(statement).value(0).toInt(); }
    // COALESCE turns an empty Account table into 0. After init the value is 1, the opening
    // voucher.
    int lastSanad() { return value(u"SELECT COALESCE(MAX(SanadNum), 0) FROM Account"_s); }
    // The rows of a voucher: account, amount and description, in order.
    QStringList voucherRows(int sanad)
    {
        // Ordered by RowNum so comparisons follow the order in which the posting wrote the rows.
        return rows(
            u"SELECT MoienNo, Cost, Descr FROM AccDetail WHERE SanadNum=%1 ORDER BY RowNum"_s.arg(sanad));
    }
    // A voucher of the opening: cash 1001 holding `cash`.
    void openWith(qint64 cash)
    {
        // Voucher 1, dated 14020101, the first day of the period that initTestCase prepares.
        sql(u"INSERT INTO Account (SanadNum, Date1, UserID) VALUES (1, 14020101, 1)"_s);
        // Two balanced rows: cash 1001 gets `cash` and 1701 the negated amount. With 1,200,000 the
        // books sum to zero and 1701 stands 1,200,000 in credit.
        sql(u"INSERT INTO AccDetail (SanadNum, RowNum, MoienNo, TafziliNo, Cost, Descr) VALUES "
            "(1, 1, 1001, 0, %1, 'o'), (1, 2, 1701, 0, %2, 'o')"_s.arg(cash)
                .arg(-cash));
    }
    // Waits until the window is active so the keys and focus changes that follow reach it.
    static void showAndWait(QWidget &w)
    {
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
    }
    // The payment or receipt window with the counter-party's group and
    // ledger account, the cash box or bank, the amount and the paid part.
    static void typePayment(TPayReceiptForm &form, const QString &group, const QString &ledger,
                            const QString &cash, qint64 amount, qint64 paid)
    {
        // The group is picked before the ledger account in it. The cash box or bank goes into
        // DBLookupFrame13.
        AccountLookups *l = form.lookups();
        pickInLookup(l->group(), group);
        pickInLookup(l->ledger(), ledger);
        pickInLookup(child<TDBLookupFrame1>(form, "DBLookupFrame13"), cash);
        // Amount in Edit1, paid part in Edit6; the form derives the discount in Edit7 from the
        // two.
        typeOver(child<MoneyEdit>(form, "Edit1"), QString::number(amount));
        typeOver(child<MoneyEdit>(form, "Edit6"), QString::number(paid));
        // "D" starts each voucher row's description, as in "D از T1 به T2".
        typeOver(child<QLineEdit>(form, "Edit2"), u"D"_s);
    }
    // A transfer window with one of the main menu's faces.
    static void face(TPayForm3 &form, int to, int from, int toMoien, int fromMoien, bool cheque)
    {
        // Both side captions and the window caption are the same for every face. Only the groups,
        // the fixed accounts and the cheque flag differ between calls.
        payments::PayArgs args;
        args.receiverColl = to;
        args.senderColl = from;
        args.receiverMoien = toMoien;
        args.senderMoien = fromMoien;
        args.toLabel = u"واريز به:"_s;
        args.fromLabel = u"برداشت از:"_s;
        args.caption = u"انتقال وجه"_s;
        args.allowCheque = cheque;
        form.setFace(args);
    }
    static void chooseSide(TPayForm3 &form, bool destination, const QString &name)
    {
        // destination true picks the receiving side, false the paying one.
        PaySide *side = destination ? form.receiver() : form.sender();
        pickInLookup(side->frame(), name);
    }
    // Runs the transfer window's correction, choosing voucher `sanad`.
    static void correct(TPayForm3 &form, int sanad)
    {
        // Clicking BitBtn3 opens the voucher chooser as a modal window and waits until it closes.
        // The 50 ms timer fires inside that modal loop, finds the chooser and drives it.
        QTimer::singleShot(50, [sanad] {
            auto *chooser = qobject_cast<TSelectSanadForm1 *>(QApplication::activeModalWidget());
            QVERIFY(chooser);
            auto *grid = chooser->findChild<QTableView *>(u"DBGrid1"_s);
            // Clicks every row whose first column equals sanad, at the cell's centre. With no
            // match, no row is selected.
            for (int r = 0; r < grid->model()->rowCount(); ++r)
                if (grid->model()->index(r, 0).data().toInt() == sanad)
                    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                                      grid->visualRect(grid->model()->index(r, 0)).center());
            // BitBtn1 confirms the choice and closes the chooser, so the click on BitBtn3 below
            // returns.
            clickOn(child<QPushButton>(*chooser, "BitBtn1"));
        });
        // The timer must be armed before this click; otherwise nothing would answer the chooser
        // that the click opens.
        clickOn(child<QPushButton>(form, "BitBtn3"));
    }

    // A voucher of the test's own: its date and rows (account, detail,
    // amount).
    void voucher(int sanad, int date, const QList<std::tuple<int, int, qint64>> &lines)
    {
        // UserID 1 for every test voucher. The date is written as digits, for example 14020315 for
        // 1402/03/15.
        sql(u"INSERT INTO Account (SanadNum, Date1, UserID) VALUES (%1, %2, 1)"_s.arg(sanad).arg(date));
        // Row numbers start at 1 in the order of `lines`. Each row's description is "r" followed
        // by the voucher number.
        int n = 0;
        for (const auto &[moien, detail, cost] : lines)
            sql(u"INSERT INTO AccDetail (SanadNum, RowNum, MoienNo, TafziliNo, Cost, Descr) VALUES "
                "(%1, %2, %3, %4, %5, 'r%1')"_s.arg(sanad)
                    .arg(++n)
                    .arg(moien)
                    .arg(detail)
                    .arg(cost));
    }
    // Display text of one column for every row, in the model's row order.
    static QStringList gridColumn(QTableView *grid, int column)
    {
        QStringList out;
        for (int r = 0; r < grid->model()->rowCount(); ++r)
            out << grid->model()->index(r, column).data().toString();
        return out;
    }
    // A money transfer window with a transfer typed; the party by its code.
    static void typeTransfer(THavalehForm &form, const QString &party, qint64 amount, const QString &account)
    {
        // The party may be given by code or by name; the tests use both "105" and "PN".
        auto *frame = child<TDBLookupFrame1>(form, "DBLookupFrame11");
        pickInLookup(frame, party);
        // Date 1402/03/10, inside the period and before the working date 14020315.
        typeOver(child<DateEdit>(form, "Edit2"), u"1402/03/10"_s);
        typeOver(child<MoneyEdit>(form, "Edit3"), QString::number(amount));
        // The bank-name combo is found through its caption rather than an object name.
        typeOver(byCaption<QComboBox>(&form, u"نام بانك:"_s)->lineEdit(), u"ملي"_s);
        typeOver(child<QLineEdit>(form, "Edit4"), u"B"_s);
        typeOver(child<QLineEdit>(form, "Edit5"), u"D"_s);
        // The cash box or bank the transfer goes through. transferOut shows that a bank here
        // enables the cheque number field Edit7.
        pickInLookup(child<TDBLookupFrame1>(form, "DBLookupFrame12"), account);
    }
    // Clicks the title of a column of the list, which sorts by it.
    static void clickTitle(QTableView *grid, int column)
    {
        // Clicks the middle of the column's section at half the header's height.
        // sectionViewportPosition follows any horizontal scrolling.
        QHeaderView *titles = grid->horizontalHeader();
        QTest::mouseClick(titles->viewport(), Qt::LeftButton, {},
                          QPoint(titles->sectionViewportPosition(column) + titles->sectionSize(column) / 2,
                                 titles->height() / 2));
    }
    // Clicks the list's row that shows `text`, opens its pop-up menu with
    // the menu key and clicks `entry` in it.
    static void chooseFromMenu(THavalehRptForm1 &list, const QString &text, QAction *entry)
    {
        // The list is made active first so the row click and the menu event reach it.
        activateAgain(&list);
        // Selects the row showing `text`. The pop-up acts on the current row, whose centre is read
        // next.
        QVERIFY(clickRowShowing(list.DBGrid1, text));
        const QPoint at = list.DBGrid1->visualRect(list.DBGrid1->currentIndex()).center();
        // The same event the menu key sends, placed at the row's centre in both viewport and
        // global coordinates.
        QContextMenuEvent menuKey(QContextMenuEvent::Keyboard, at, list.DBGrid1->viewport()->mapToGlobal(at));
        QApplication::sendEvent(list.DBGrid1->viewport(), &menuKey);
        // The menu must be the active pop-up once sendEvent returns; otherwise the check fails
        // here.
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        QVERIFY(menu);
        // Clicks `entry` in the open menu, so the list runs the action as a user would.
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(entry).center());
    }
    // The transfer list of one kind from the first of the period.
    static void listTransfers(THavalehRptForm1 &list, bool incoming)
    {
        // RadioButton2 lists incoming transfers and RadioButton1 outgoing ones. The dates cover
        // the whole period, and BitBtn1 runs the list.
        clickOn(incoming ? list.RadioButton2 : list.RadioButton1);
        typeOver(list.Edit1, u"1402/01/01"_s);
        typeOver(list.Edit2, u"1402/12/29"_s);
        clickOn(list.BitBtn1);
    }

private slots:
    void initTestCase()
    {
        // The period and the ledger changes below are made before the server starts and the user
        // logs in.
        QString error;
        QVERIFY2(m_client.preparePeriod(u"سال مالي 1402"_s, 14020101, 14021229, &error), qPrintable(error));
        // 1001 is renamed T1, and ledger 1205 is added as T2 in group 12; these are the names the
        // tests pick in lookups.
        sql(u"UPDATE Moien SET MoienName='T1' WHERE Moien=1001"_s);
        sql(u"INSERT OR REPLACE INTO Moien (Moien, Coll, MoienName, MoienCode, mvisible) VALUES "
            "(1205, 12, 'T2', '05', 1)"_s);
        // Recorded mode keeps the calls made to the server, which the tests read back through
        // proxy().calls.
        QVERIFY2(m_client.startServer(&error, ClientFixture::Recorded), qPrintable(error));
        QCOMPARE(m_client.login(u"ADMIN"_s, QString()), 1);
        // Access level and working date for every window. 14020315 is the day the cash-box window
        // shows.
        State.UserAccessLevel = 1;
        State.WorkingDate = 14020315;
        registerLedgerWindows();
        // PN gets code 105; its ledger account is read from Customers.
        const int pn = m_client.newParty(u"PN"_s, u"105"_s);
        m_pnMoien = value(u"SELECT MoienNo FROM Customers WHERE CID=%1"_s.arg(pn));
        m_client.newBank(u"BK1"_s, u"S1"_s, 1, u"111"_s);
        m_client.newBank(u"BK2"_s, u"S2"_s, 2, u"222"_s);
        m_bank1Moien = value(u"SELECT Moien FROM Bank WHERE AccNum='111'"_s);
        m_bank2Moien = value(u"SELECT Moien FROM Bank WHERE AccNum='222'"_s);
        // The first bank's account number is checked here, so a change in numbering fails at this
        // line rather than inside a test.
        QCOMPARE(m_bank1Moien, 4001);
        sql(u"UPDATE Moien SET MoienName='BK1' WHERE Moien=%1"_s.arg(m_bank1Moien));
        sql(u"UPDATE Moien SET MoienName='BK2' WHERE Moien=%1"_s.arg(m_bank2Moien));
        // From here on, every report goes through m_tee into m_printed.
        m_outputs = std::make_unique<ReportOutputSwitch>(&m_tee);
    }

    void init()
    {
        // Clears the posting, cheque and transfer tables so each test starts from the same books,
        // then writes voucher 1 with 1,200,000 cash.
        for (const char *table :
             {"AccDetail", "Account", "CheckOut", "CheckCtrl", "Havaleh", "AccDetailTrash"})
            sql(u"DELETE FROM %1"_s.arg(QLatin1String(table)));
        openWith(1200000);
        // Page count starts at zero for each test.
        m_printed.pages.clear();
    }

    void cleanup()
    {
        // On failure, the last 1500 bytes of the error log are printed with the test output.
        if (QTest::currentTestFailed()) {
            QFile log(errorLogPath());
            if (log.open(QIODevice::ReadOnly))
                qWarning("%s", log.readAll().right(1500).constData());
        }
    }

    void cleanupTestCase()
    {
        // Report output is released first, then the windows, then the server.
        m_outputs.reset();
        Windows().releaseAll();
        m_client.stop();
    }

    // 1,000,000 with 900,000 paid from cash: 100,000 discount; the voucher
    // pays 900,000 from the cash box and debits the receiver 1,000,000 in
    // all; the slip is printed on Yes.
    void paymentWithDiscount()
    {
        TPayForm1 form;
        showAndWait(form);
        typePayment(form, u"هزينه ها"_s, u"T2"_s, u"T1"_s, 1000000, 900000);
        // 1,000,000 less the 900,000 paid leaves a discount of 100,000.
        QCOMPARE(child<QLineEdit>(form, "Edit7")->text(), u"100,000"_s);
        // Edit3 shows the cash box's balance, the 1,200,000 of the opening voucher.
        QCOMPARE(child<QLineEdit>(form, "Edit3")->text(), u"1,200,000"_s);
        // The cheque number field stays disabled for a cash box; paymentFromBank sees it enabled
        // for a bank.
        QVERIFY(!child<QLineEdit>(form, "Edit4")->isEnabled());
        QStringList texts;
        // Yes to posting and Yes to printing. texts receives both questions in order.
        answer({u"Yes"_s, u"Yes"_s}, &texts);
        pdfNext("payslip");
        clickOn(child<QPushButton>(form, "BitBtn1"));
        QCOMPARE(texts, (QStringList{u"آيا اطلاعات ثبت شود؟"_s, u"آيا رسيد پرداخت وجه چاپ شود؟"_s}));
        // PayPool arguments: payer 1001 with detail 0, receiver 1205 with detail 0, then the paid
        // part "900000" and the discount "-100000" as text, then the description D.
        const QVariantList call = m_client.proxy().calls(u"PayPool"_s).last().args;
        QCOMPARE(call,
                 (QVariantList{1001, 0, 1205, 0, u"900000"_s, u"-100000"_s, QString(), 0, u"D"_s, true, -1}));
        // Four rows: 900,000 moves from 1001 to 1205, and the 100,000 discount is credited to 5302
        // and debited to 1205. That makes 1205's debit 1,000,000 in all.
        QCOMPARE(voucherRows(lastSanad()),
                 (QStringList{u"1001 -900000 D از T1 به T2"_s, u"1205 900000 D از T1 به T2"_s,
                              u"5302 -100000 D*تخفيف "_s, u"1205 100000 D*تخفيف "_s}));
        // One page printed: the slip.
        QCOMPARE(m_printed.pages.size(), 1);
        // The amount field is emptied after posting, ready for the next payment.
        QVERIFY(child<MoneyEdit>(form, "Edit1")->text().isEmpty());
    }

    // Typed with the client's Persian key map on: "900,000" paid of
    // 1,000,000 leaves a discount of 100,000; "90,0000" is refused where it
    // stands, the discount stays as it was and "ثبت" posts nothing.
    void paymentTypedWithCommas()
    {
        TPayForm1 form;
        showAndWait(form);
        // Amount and paid are both 1,000,000, so the discount starts at 0 before the typed
        // figures.
        typePayment(form, u"هزينه ها"_s, u"T2"_s, u"T1"_s, 1000000, 1000000);
        PersianKeyMap::instance()->setPersian();
        // Restores the English map on any exit, so a failing check does not leave later tests
        // typing Persian.
        const auto english = qScopeGuard([] { PersianKeyMap::instance()->setEnglish(); });
        auto *paid = child<MoneyEdit>(form, "Edit6");
        auto *discount = child<QLineEdit>(form, "Edit7");
        typeOver(paid, u"900,000"_s);
        QCOMPARE(discount->text(), u"100,000"_s);
        // Focus leaves the paid field so the next typeOver starts a fresh entry.
        child<QLineEdit>(form, "Edit2")->setFocus();
        // A comma after five digits does not fit thousands grouping.
        typeOver(paid, u"90,0000"_s);
        // The refused text stays in the field for the user to change, and the discount keeps the
        // 100,000 of the last accepted figure.
        QCOMPARE(paid->text(), u"90,0000"_s);
        QCOMPARE(discount->text(), u"100,000"_s);
        // Recorded calls are cleared so an empty PayPool list proves this click posted nothing.
        m_client.proxy().clear();
        clickOn(child<QPushButton>(form, "BitBtn1"));
        // The click sends focus back to the refused field without any dialog, and its accessible
        // description carries the refusal notice for a screen reader.
        QTRY_VERIFY(paid->hasFocus());
        QVERIFY(!QApplication::activeModalWidget());
        QCOMPARE(paid->accessibleDescription(), paid->refusalNotice());
        QVERIFY(m_client.proxy().calls(u"PayPool"_s).isEmpty());
    }

    // The amount and the paid part set from outside through the
    // accessibility interface (as voice control and on-screen keyboards
    // do), the whole text or by its editable-text side: the rules run as
    // for typed figures, the discount follows and the voucher posts them.
    void paymentThroughAccessibility_data()
    {
        QTest::addColumn<bool>("editable");
        QTest::newRow("value set") << false;
        QTest::newRow("text replaced") << true;
    }
    void paymentThroughAccessibility()
    {
        QFETCH(bool, editable);
        TPayForm1 form;
        showAndWait(form);
        AccountLookups *l = form.lookups();
        pickInLookup(l->group(), u"هزينه ها"_s);
        pickInLookup(l->ledger(), u"T2"_s);
        pickInLookup(child<TDBLookupFrame1>(form, "DBLookupFrame13"), u"T1"_s);
        // With editable false, the Value text is set in one step. With true, the whole text, from
        // 0 to the current character count, is replaced through the editable-text interface.
        const auto set = [editable](QWidget *edit, const QString &text) {
            QAccessibleInterface *a = QAccessible::queryAccessibleInterface(edit);
            QVERIFY(a);
            if (editable) {
                QAccessibleEditableTextInterface *e = a->editableTextInterface();
                QVERIFY(e);
                e->replaceText(0, a->textInterface()->characterCount(), text);
            } else {
                a->setText(QAccessible::Value, text);
            }
        };
        set(child<MoneyEdit>(form, "Edit1"), u"92000"_s);
        set(child<MoneyEdit>(form, "Edit6"), u"90000"_s);
        // Typing the description moves focus out of the money fields.
        typeOver(child<QLineEdit>(form, "Edit2"), u"D"_s);
        QCOMPARE(child<MoneyEdit>(form, "Edit6")->value(), 90000);
        // 92,000 less 90,000 paid gives a discount of 2,000.
        QCOMPARE(child<QLineEdit>(form, "Edit7")->text(), u"2,000"_s);
        // Yes to posting, No to the slip.
        answer({u"Yes"_s, u"No"_s});
        QTest::mouseClick(child<QPushButton>(form, "BitBtn1"), Qt::LeftButton);
        // Polls for up to 20 s, since the posting runs only after the confirmation dialogs.
        QTRY_VERIFY_WITH_TIMEOUT(!m_client.proxy().calls(u"PayPool"_s).isEmpty(), 20000);
        const QVariantList call = m_client.proxy().calls(u"PayPool"_s).last().args;
        // Arguments 4 and 5 are the paid part and the discount, the latter negative.
        QCOMPARE(call.mid(4, 2), (QVariantList{u"90000"_s, u"-2000"_s}));
        // Waits for every dialog to close before the form goes out of scope.
        QTRY_VERIFY_WITH_TIMEOUT(!QApplication::activeModalWidget(), 20000);
    }

    // A percentage typed with a decimal mark lowers the paid part by what
    // was typed, never by ten times as much: 2.5 % of 100,000 is 97,500
    // paid and 2,500 discount, whichever mark the keyboard gives.
    void percentWithDecimalMark_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::newRow("point") << u"2.5"_s;
        QTest::newRow("slash") << u"2/5"_s;
        // U+066B, the Arabic decimal separator.
        QTest::newRow("Persian separator") << QString::fromUtf16(u"2\u066B5");
    }
    void percentWithDecimalMark()
    {
        QFETCH(QString, typed);
        TPayForm1 form;
        showAndWait(form);
        typePayment(form, u"هزينه ها"_s, u"T2"_s, u"T1"_s, 100000, 100000);
        auto *paid = child<MoneyEdit>(form, "Edit6");
        QString prompt;
        // The prompt is answered as it opens: its label is kept, the percentage typed and Return
        // pressed.
        onDialog([&](TMB *d) {
            prompt = label(d);
            typeKeys(edit(d), typed);
            QTest::keyClick(edit(d), Qt::Key_Return);
        });
        paid->setFocus(Qt::MouseFocusReason);
        // A '-' typed in the paid field asks for a percentage to take off.
        QTest::keyClick(paid, '-');
        // Waits until the prompt has been answered and closed.
        QTRY_VERIFY_WITH_TIMEOUT(!prompt.isEmpty() && !QApplication::activeModalWidget(), 20000);
        QCOMPARE(prompt, u"كاهش درصد:"_s);
        // 2.5 % of 100,000 is 2,500, leaving 97,500 paid.
        QCOMPARE(paid->value(), 97500);
        QCOMPARE(child<QLineEdit>(form, "Edit7")->text(), u"2,500"_s);
        child<QLineEdit>(form, "Edit2")->setFocus();
        // The count is taken before the click so the wait below looks for exactly one new posting.
        const qsizetype posted = m_client.proxy().calls(u"PayPool"_s).size();
        answer({u"Yes"_s, u"No"_s});
        QTest::mouseClick(child<QPushButton>(form, "BitBtn1"), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(m_client.proxy().calls(u"PayPool"_s).size(), posted + 1, 20000);
        QCOMPARE(m_client.proxy().calls(u"PayPool"_s).last().args.mid(4, 2),
                 (QVariantList{u"97500"_s, u"-2500"_s}));
        // The same four-row shape as paymentWithDiscount, with 97,500 paid and 2,500 discount.
        QCOMPARE(voucherRows(lastSanad()),
                 (QStringList{u"1001 -97500 D از T1 به T2"_s, u"1205 97500 D از T1 به T2"_s,
                              u"5302 -2500 D*تخفيف "_s, u"1205 2500 D*تخفيف "_s}));
        QTRY_VERIFY_WITH_TIMEOUT(!QApplication::activeModalWidget(), 20000);
    }

    // A cash box holding less than the amount: message 12, nothing posted.
    void paymentAboveCash()
    {
        // Both opening rows are rewritten so cash holds 800,000 against the 1,000,000 asked, and
        // voucher 1 stays balanced.
        sql(u"UPDATE AccDetail SET Cost=800000 WHERE MoienNo=1001"_s);
        sql(u"UPDATE AccDetail SET Cost=-800000 WHERE MoienNo=1701"_s);
        TPayForm1 form;
        showAndWait(form);
        typePayment(form, u"هزينه ها"_s, u"T2"_s, u"T1"_s, 1000000, 900000);
        QString shown;
        // The next message box is answered OK and its text kept in shown.
        answerNext(&shown, "OK");
        clickOn(child<QPushButton>(form, "BitBtn1"));
        QCOMPARE(shown, u"موجودي T1 كافي نيست"_s);
        // Still only voucher 1.
        QCOMPARE(lastSanad(), 1);
    }

    // The amount typed is paid in full; more typed as paid than the amount
    // is the amount, no discount; less leaves a discount, which entering
    // the fields again keeps; a new amount is paid in full again.
    void paidCapped()
    {
        TPayForm1 form;
        showAndWait(form);
        auto *amount = child<MoneyEdit>(form, "Edit1");
        auto *paid = child<MoneyEdit>(form, "Edit6");
        auto *discount = child<QLineEdit>(form, "Edit7");
        typeOver(amount, u"1000000"_s);
        paid->setFocus();
        // Entering the paid field after an amount fills it with the whole amount.
        QCOMPARE(paid->value(), 1000000);
        typeOver(paid, u"1200000"_s);
        // 1,200,000 typed is cut back to the amount, 1,000,000, leaving no discount.
        QCOMPARE(paid->value(), 1000000);
        QCOMPARE(discount->text(), u"0"_s);
        typeOver(paid, u"900000"_s);
        QCOMPARE(discount->text(), u"100,000"_s);
        // Focus walks out, through amount and paid, and out again without typing; the 900,000 paid
        // and its discount must survive this.
        child<QLineEdit>(form, "Edit2")->setFocus();
        amount->setFocus();
        paid->setFocus();
        child<QLineEdit>(form, "Edit2")->setFocus();
        QCOMPARE(paid->value(), 900000);
        QCOMPARE(discount->text(), u"100,000"_s);
        // A new amount replaces the earlier paid part: 2,000,000 paid, discount 0.
        typeOver(amount, u"2000000"_s);
        child<QLineEdit>(form, "Edit2")->setFocus();
        QCOMPARE(paid->value(), 2000000);
        QCOMPARE(discount->text(), u"0"_s);
    }

    // From a bank: the cheque number is asked, then the issued cheque
    // is written with the voucher.
    void paymentFromBank()
    {
        TPayForm1 form;
        showAndWait(form);
        typePayment(form, u"هزينه ها"_s, u"T2"_s, u"BK1"_s, 500000, 500000);
        // A bank as source enables the cheque number field.
        QVERIFY(child<QLineEdit>(form, "Edit4")->isEnabled());
        QString shown;
        // Posting without a cheque number is stopped by this message and writes no voucher.
        answerNext(&shown, "OK");
        clickOn(child<QPushButton>(form, "BitBtn1"));
        QCOMPARE(shown, u"قبل از ثبت پرونده ابتدا كليه مشخصات آن را وارد كنيد."_s);
        QCOMPARE(lastSanad(), 1);
        typeOver(child<QLineEdit>(form, "Edit4"), u"4711"_s);
        typeOver(child<DateEdit>(form, "Edit5"), u"1402/03/20"_s);
        answer({u"Yes"_s, u"No"_s});
        clickOn(child<QPushButton>(form, "BitBtn1"));
        // The issued cheque carries the number of the voucher just posted.
        QCOMPARE(rows(u"SELECT CheckNum, Cost, SanadNum FROM CheckOut"_s),
                 QStringList{u"4711 500000 %1"_s.arg(lastSanad())});
    }

    // The receipt window refuses a bank as payer (message 19).
    void receiptFromBank()
    {
        TGetForm1 form;
        showAndWait(form);
        typePayment(form, u"بانكها"_s, u"BK1"_s, u"T1"_s, 1000, 1000);
        QString shown;
        answerNext(&shown, "OK");
        clickOn(child<QPushButton>(form, "BitBtn1"));
        // Only the message's start and end are compared, not its middle.
        QVERIFY2(shown.startsWith(u"امكان استفاده از  "_s) && shown.endsWith(u" وجود ندارد"_s),
                 qPrintable(shown));
        QCOMPARE(lastSanad(), 1);
    }

    // The cheque panel only for the cheque faces whose source is a bank; the
    // window fits its rows, with the panel or without it.
    void chequePanel_data()
    {
        QTest::addColumn<int>("to");
        QTest::addColumn<int>("from");
        QTest::addColumn<bool>("cheque");
        QTest::addColumn<bool>("panel");
        // Rows with source 40 and cheques allowed expect the panel. Source 10, or cheques off,
        // expect none.
        QTest::newRow("N110") << 10 << 40 << true << true;
        QTest::newRow("N181") << 40 << 40 << true << true;
        QTest::newRow("N187") << 12 << 40 << true << true;
        QTest::newRow("N178") << 40 << 10 << true << false;
        QTest::newRow("N180") << 40 << 40 << false << false;
    }
    void chequePanel()
    {
        QFETCH(int, to);
        QFETCH(int, from);
        QFETCH(bool, cheque);
        TPayForm3 form;
        face(form, to, from, 0, 0, cheque);
        showAndWait(form);
        QTEST(child<QWidget>(form, "Panel4")->isVisible(), "panel");
        // Two of the faces also leave screenshots for a person to look at.
        if (QByteArray(QTest::currentDataTag()) == "N181")
            ClientFixture::screenshot(&form, "payform3_cheque");
        if (QByteArray(QTest::currentDataTag()) == "N180")
            ClientFixture::screenshot(&form, "payform3_atm");
        // No empty band: the amount, its words and the description follow
        // the accounts (or the cheque row) at the layout's spacing.
        const auto top = [&](const char *name) {
            return child<QWidget>(form, name)->mapTo(&form, QPoint()).y();
        };
        const auto bottom = [&](const char *name) {
            return top(name) + child<QWidget>(form, name)->height();
        };
        // Each gap may be at most two spacings plus 2 pixels; with a spacing of 6 that is 14.
        const int spacing = form.layout()->spacing();
        // The amount follows the cheque panel when it is shown, otherwise the second account
        // lookup.
        const char *above = child<QWidget>(form, "Panel4")->isVisible() ? "Panel4" : "DBLookupFrame12";
        QVERIFY2(top("Edit1") - bottom(above) <= 2 * spacing + 2, above);
        // The gap between amount and description also holds StaticText1, the amount in words, so
        // its height is allowed on top.
        QVERIFY(top("Edit2") - bottom("Edit1") <=
                child<QWidget>(form, "StaticText1")->sizeHint().height() + 2 * spacing + 2);
        QVERIFY(top("BitBtn1") - bottom("Edit2") <= 2 * spacing + 2);
    }

    // The transfer window's sets change the captions of its two accounts; a
    // screen reader hears each lookup's text box by the caption shown, also
    // when the window showed another set before.
    void lookupsHeardByTheCaptionsShown()
    {
        TPayForm3 form;
        // Accessible name of a lookup's text box, or empty when no interface exists.
        const auto heard = [&](const char *frame) {
            QAccessibleInterface *box =
                QAccessible::queryAccessibleInterface(child<TDBLookupFrame1>(form, frame)->Edit1);
            return box ? box->text(QAccessible::Name) : QString();
        };
        // Runs the set as the main menu does and reads the names once shown.
        const auto pay = [&](int to, int from, int fromMoien, const QString &toLabel,
                             const QString &fromLabel) {
            QStringList names;
            // Pay runs the window until it closes. This zero-delay timer fires once the window is
            // up, reads both names and presses Escape so that Pay returns.
            QTimer::singleShot(0, &form, [&] {
                names << heard("DBLookupFrame11") << heard("DBLookupFrame12");
                QTest::keyClick(&form, Qt::Key_Escape);
            });
            form.Pay(to, from, 0, fromMoien, 0, 0, toLabel, fromLabel, u"انتقال"_s, true);
            return names;
        };
        // Three sets in turn on one window. The third changes both captions, so a name left over
        // from an earlier set would fail the comparison.
        QCOMPARE(pay(10, 40, 0, u"واريز به:"_s, u"برداشت از:"_s),
                 (QStringList{u"واريز به:"_s, u"برداشت از:"_s}));
        QCOMPARE(pay(12, 40, 0, u"بابت:"_s, u"برداشت از:"_s), (QStringList{u"بابت:"_s, u"برداشت از:"_s}));
        QCOMPARE(pay(10, 17, 1701, u" صندوق:"_s, u"حساب بستانکار:"_s),
                 (QStringList{u" صندوق:"_s, u"حساب بستانکار:"_s}));
    }

    // The opening debt of a party: the forecast asked, the voucher against
    // 1701, the window closed with OK.
    void openingDebt()
    {
        TPayForm3 form;
        // The paying side is fixed to 1701, with cheques allowed.
        face(form, 11, 17, 0, 1701, true);
        showAndWait(form);
        // The fixed account's lookup is disabled and shows 1701's name.
        QVERIFY(!child<TDBLookupFrame1>(form, "DBLookupFrame12")->isEnabled());
        QCOMPARE(child<TDBLookupFrame1>(form, "DBLookupFrame12")->Edit1->text(),
                 rows(u"SELECT MoienName FROM Moien WHERE Moien=1701"_s).value(0));
        // 1701 stands 1,200,000 in credit from the opening voucher.
        QCOMPARE(child<QLineEdit>(form, "Edit4")->text(), u"1,200,000 بستانكار"_s);
        chooseSide(form, true, u"PN"_s);
        typeOver(child<MoneyEdit>(form, "Edit1"), u"1000000"_s);
        ClientFixture::screenshot(&form, "payform3_fixed");
        QStringList texts;
        answer({u"Yes"_s}, &texts);
        clickOn(child<QPushButton>(form, "BitBtn1"));
        // Before asking to post, the question gives PN's balance after posting: 1,000,000 debit.
        QCOMPARE(
            texts,
            QStringList{u"با ثبت اين سند مانده PN 1,000,000 بدهکار  خواهد شد.\n\nآيا اطلاعات ثبت شود؟"_s});
        // Ordered by Cost: 1701 is credited, and PN's account is debited by the same 1,000,000.
        QCOMPARE(
            rows(u"SELECT MoienNo, Cost FROM AccDetail WHERE SanadNum=%1 ORDER BY Cost"_s.arg(lastSanad())),
            (QStringList{u"1701 -1000000"_s, u"%1 1000000"_s.arg(m_pnMoien)}));
        // Posting closes the window as accepted.
        QCOMPARE(form.result(), int(QDialog::Accepted));
    }

    // A bank-to-bank cheque transfer corrected: the source bank chosen
    // again with a new cheque leaves one issued cheque; once the cheque is
    // cleared the correction is refused and nothing changes.
    void correctChequeTransfer()
    {
        // Voucher 2 puts 5,000,000 into BK1 so the source bank can pay.
        sql(u"INSERT INTO Account (SanadNum, Date1, UserID) VALUES (2, 14020102, 1)"_s);
        sql(u"INSERT INTO AccDetail (SanadNum, RowNum, MoienNo, TafziliNo, Cost, Descr) VALUES "
            "(2, 1, %1, 0, 5000000, 'o'), (2, 2, 1701, 0, -5000000, 'o')"_s.arg(m_bank1Moien));
        TPayForm3 form;
        face(form, 40, 40, 0, 0, true);
        showAndWait(form);
        chooseSide(form, true, u"BK2"_s);
        chooseSide(form, false, u"BK1"_s);
        // The cheque number field is open for a bank-to-bank face.
        QVERIFY(child<QLineEdit>(form, "Edit5")->isEnabled());
        typeOver(child<MoneyEdit>(form, "Edit1"), u"700000"_s);
        typeOver(child<QLineEdit>(form, "Edit5"), u"C1"_s);
        typeOver(child<DateEdit>(form, "Edit6"), u"1402/03/20"_s);
        QStringList texts;
        answer({u"Yes"_s}, &texts);
        clickOn(child<QPushButton>(form, "BitBtn1"));
        // The forecast for BK2: nothing before, 700,000 after.
        QCOMPARE(texts.value(0), u"با ثبت اين سند مانده BK2 700,000 خواهد شد.\n\nآيا اطلاعات ثبت شود؟"_s);
        // Voucher 3, after the opening voucher 1 and voucher 2.
        const int sanad = lastSanad();
        QCOMPARE(rows(u"SELECT CheckNum FROM CheckOut WHERE SanadNum=%1"_s.arg(sanad)), QStringList{u"C1"_s});

        correct(form, sanad);
        // Choosing voucher 3 loads it back: its number, both sides and the amount.
        QCOMPARE(form.EditSanadNum, sanad);
        QCOMPARE(form.receiver()->moien, m_bank2Moien);
        QCOMPARE(form.sender()->moien, m_bank1Moien);
        QCOMPARE(child<MoneyEdit>(form, "Edit1")->value(), 700000);
        typeOver(child<MoneyEdit>(form, "Edit1"), u"800000"_s);
        typeOver(child<QLineEdit>(form, "Edit5"), u"C2"_s);
        typeOver(child<DateEdit>(form, "Edit6"), u"1402/03/21"_s);
        answer({u"Yes"_s});
        clickOn(child<QPushButton>(form, "BitBtn1"));
        // The correction rewrites voucher 3 rather than adding another.
        QCOMPARE(lastSanad(), sanad);
        // C1 is gone; only C2 with the new 800,000 remains.
        QCOMPARE(rows(u"SELECT CheckNum, Cost FROM CheckOut"_s), QStringList{u"C2 800000"_s});

        // State 1 marks the cheque as cleared.
        sql(u"UPDATE CheckOut SET State=1"_s);
        correct(form, sanad);
        typeOver(child<QLineEdit>(form, "Edit5"), u"C3"_s);
        typeOver(child<DateEdit>(form, "Edit6"), u"1402/03/21"_s);
        texts.clear();
        // Yes to posting, then OK to the refusal, which is the second text collected.
        answer({u"Yes"_s, u"OK"_s}, &texts);
        clickOn(child<QPushButton>(form, "BitBtn1"));
        // Told in Persian which cheque left the cash box.
        QCOMPARE(texts.value(1),
                 u"چك C2 سند 3 ديگر نزد صندوق نيست؛ امكان اصلاح يا حذف اين سند وجود ندارد."_s);
        // The correction was refused: C2 and its amount are unchanged.
        QCOMPARE(rows(u"SELECT CheckNum, Cost FROM CheckOut"_s), QStringList{u"C2 800000"_s});
    }

    // The free transfer: both groups and ledger accounts chosen; the voucher
    // debits the receiver and credits the payer.
    void freeTransfer()
    {
        TPayForm2 form;
        showAndWait(form);
        typeOver(child<MoneyEdit>(form, "Edit1"), u"300000"_s);
        // Each pair sets a group lookup, then a ledger lookup. The receiver gets T2 under its
        // group; the payer gets T1 under the cash group.
        for (const auto &[group, ledger, name, side] :
             {std::tuple{"DBLookupFrame13", "DBLookupFrame11", u"T2"_s, form.receiver()},
              std::tuple{"DBLookupFrame14", "DBLookupFrame12", u"T1"_s, form.payer()}}) {
            auto *g = child<TDBLookupFrame1>(form, group);
            pickInLookup(g, side == form.receiver() ? u"هزينه ها"_s : u"صندوق"_s);
            pickInLookup(child<TDBLookupFrame1>(form, ledger), name);
        }
        answer({u"Yes"_s});
        clickOn(child<QPushButton>(form, "BitBtn1"));
        // Ordered by Cost: 1001 is credited 300,000, and 1205 is debited 300,000.
        QCOMPARE(
            rows(u"SELECT MoienNo, Cost FROM AccDetail WHERE SanadNum=%1 ORDER BY Cost"_s.arg(lastSanad())),
            (QStringList{u"1001 -300000"_s, u"1205 300000"_s}));
    }

    // The day of the cash box: the opening before the day, the running
    // balance in keheh, the end of the day as a signed number; with a
    // detail account only its rows and opening count.
    void cashBox()
    {
        // Starts from empty books. Vouchers 1 to 4 move 1001 with detail 0; vouchers 5 and 6 move
        // it with detail 2.
        sql(u"DELETE FROM AccDetail"_s);
        sql(u"DELETE FROM Account"_s);
        voucher(1, 14020101, {{1001, 0, 5000000}, {1701, 0, -5000000}});
        voucher(2, 14020201, {{1001, 0, -2000000}, {1205, 0, 2000000}});
        voucher(3, 14020315, {{1001, 0, 1000000}, {1701, 0, -1000000}});
        voucher(4, 14020315, {{1001, 0, -4500000}, {1205, 0, 4500000}});
        sql(u"INSERT INTO Tafzili (MoienNo, TafziliNo, TafziliName, TafziliCode, Tvisible) VALUES "
            "(1001, 2, 'صندوق دوم', '2', 1)"_s);
        // Removes the detail account at the end, even when a check fails.
        const auto dropDetail = qScopeGuard([this] { sql(u"DELETE FROM Tafzili WHERE MoienNo=1001"_s); });
        voucher(5, 14020110, {{1001, 2, 300000}, {1701, 0, -300000}});
        voucher(6, 14020315, {{1001, 2, 700000}, {1701, 0, -700000}});
        // The window reads from State which cash account and detail to show.
        State.ActiveCashMoien = 1001;
        State.ActiveCashTafzili = 0;
        {
            TCatchForm1 form;
            showAndWait(form);
            const int mandeh = form.binding()->columnOf("Mandeh");
            // Detail 0: 5,000,000 less 2,000,000 before 14020315 opens the day at 3,000,000.
            // Adding 1,000,000 gives 4,000,000 debit; taking 4,500,000 gives 500,000 credit. The
            // detail-2 rows stay out.
            QCOMPARE(gridColumn(child<QTableView>(form, "DBGrid1"), mandeh),
                     (QStringList{u"4,000,000 بدهکار"_s, u"500,000 بستانکار"_s}));
            // The day's end as a signed figure, with credit negative.
            QCOMPARE(child<QLabel>(form, "Label3")->text(), u"-500,000"_s);
            ClientFixture::screenshot(&form, "catchform1");
            pdfNext("catchform1");
            // BitBtn2 prints the day; one page is recorded.
            clickOn(child<QPushButton>(form, "BitBtn2"));
            QCOMPARE(m_printed.pages.size(), 1);
            // Escape closes this window before the scope ends and the next one opens.
            QTest::keyClick(&form, Qt::Key_Escape);
        }
        // Detail 2: a 300,000 opening plus 700,000 on the day gives one row of 1,000,000 debit.
        State.ActiveCashTafzili = 2;
        TCatchForm1 form;
        showAndWait(form);
        QCOMPARE(gridColumn(child<QTableView>(form, "DBGrid1"), form.binding()->columnOf("Mandeh")),
                 QStringList{u"1,000,000 بدهکار"_s});
        QCOMPARE(child<QLabel>(form, "Label3")->text(), u"1,000,000"_s);
        QTest::keyClick(&form, Qt::Key_Escape);
        // Reset so later tests see detail 0.
        State.ActiveCashTafzili = 0;
    }

    // The button column repeats the cash menu: an item the access level
    // disables gives a disabled button; separators give none.
    void cashBoxButtons()
    {
        // A main form without its start-up steps or timer, used only for its menus.
        TMainForm main;
        main.setStartOnShow(false);
        main.Timer1->stop();
        // N44 is disabled before the cash window is built, so the button made from it must come
        // out disabled.
        main.item(u"N44"_s)->setEnabled(false);
        TCatchForm1 form;
        const QList<QToolButton *> buttons = form.findChildren<QToolButton *>();
        QStringList names;
        // Only buttons directly in Panel1, each named with + when enabled and - when disabled.
        for (QToolButton *b : buttons)
            if (b->parent() == child<QWidget>(form, "Panel1"))
                names << b->objectName() + (b->isEnabled() ? u"+"_s : u"-"_s);
        QVERIFY2(names.contains(u"N44-"_s) && names.contains(u"N45+"_s), qPrintable(names.join(u' ')));
        // Visible items of menu N176 that are not separators; there must be one button per item.
        int items = 0;
        for (QAction *a : main.menu(u"N176"_s)->actions())
            items += a->isVisible() && !a->isSeparator() ? 1 : 0;
        QCOMPARE(names.size(), items);
    }

    // An incoming transfer credits the party and debits the cash box.
    void transferIn()
    {
        Thavalehinform1 form;
        showAndWait(form);
        // Party typed by its code 105; the lookup then shows the name PN.
        typeTransfer(form, u"105"_s, 2000000, u"T1"_s);
        QCOMPARE(child<TDBLookupFrame1>(form, "DBLookupFrame11")->Edit1->text(), u"PN"_s);
        // PN's balance before the transfer is zero.
        QCOMPARE(child<QLineEdit>(form, "Edit1")->text(), u"0 بستانكار"_s);
        answer({u"Yes"_s});
        clickOn(child<QPushButton>(form, "BitBtn1"));
        const int sanad = lastSanad();
        // Row 1 debits cash 1001 by 2,000,000, and row 2 credits PN's account by the same amount.
        QCOMPARE(rows(u"SELECT MoienNo, Cost FROM AccDetail WHERE SanadNum=%1 ORDER BY RowNum"_s.arg(sanad)),
                 (QStringList{u"1001 2000000"_s, u"%1 -2000000"_s.arg(m_pnMoien)}));
        QVERIFY(rows(u"SELECT Descr FROM AccDetail WHERE SanadNum=%1"_s.arg(sanad))
                    .value(0)
                    .contains(u"بابت حواله به شرح *D*"_s));
        // One transfer of kind 1 with its amount.
        QCOMPARE(rows(u"SELECT Kind, Cost FROM Havaleh"_s), QStringList{u"1 2000000"_s});
    }

    // Outgoing from a bank: a cheque number asked, the issued-cheques
    // account and the cheque written; from a cash box above its balance:
    // message 12.
    void transferOut()
    {
        Thavalehoutform1 form;
        showAndWait(form);
        // T1 holds 1,200,000, less than 1,500,000, so the message appears and no voucher is
        // written.
        typeTransfer(form, u"PN"_s, 1500000, u"T1"_s);
        QString shown;
        answerNext(&shown, "OK");
        clickOn(child<QPushButton>(form, "BitBtn1"));
        QCOMPARE(shown, u"موجودي T1 كافي نيست"_s);
        QCOMPARE(lastSanad(), 1);
        // Typed again with BK1 as the account, which enables the cheque number Edit7.
        typeTransfer(form, u"PN"_s, 1500000, u"BK1"_s);
        QVERIFY(child<QLineEdit>(form, "Edit7")->isEnabled());
        answerNext(&shown, "OK");
        clickOn(child<QPushButton>(form, "BitBtn1"));
        QCOMPARE(shown, u"قبل از ثبت پرونده ابتدا كليه مشخصات آن را وارد كنيد."_s);
        typeOver(child<QLineEdit>(form, "Edit7"), u"900"_s);
        typeOver(child<DateEdit>(form, "Edit8"), u"1402/03/30"_s);
        answer({u"Yes"_s});
        clickOn(child<QPushButton>(form, "BitBtn1"));
        const int sanad = lastSanad();
        // 1801 is credited 1,500,000 and PN's account debited by the same amount.
        QCOMPARE(rows(u"SELECT MoienNo, Cost FROM AccDetail WHERE SanadNum=%1 ORDER BY RowNum"_s.arg(sanad)),
                 (QStringList{u"1801 -1500000"_s, u"%1 1500000"_s.arg(m_pnMoien)}));
        QCOMPARE(rows(u"SELECT CheckNum, BankNo FROM CheckOut WHERE SanadNum=%1"_s.arg(sanad)).size(), 1);
    }

    // A debit beyond 32 bits reads in full in both windows.
    void bigBalance()
    {
        // 3,000,000,000 exceeds 2,147,483,647, the largest signed 32-bit value.
        voucher(2, 14020102, {{m_pnMoien, 0, 3000000000}, {1701, 0, -3000000000}});
        // The same check in the incoming and the outgoing window, each built fresh.
        for (bool out : {false, true}) {
            std::unique_ptr<THavalehForm> form;
            if (out)
                form = std::make_unique<Thavalehoutform1>();
            else
                form = std::make_unique<Thavalehinform1>();
            showAndWait(*form);
            pickInLookup(child<TDBLookupFrame1>(*form, "DBLookupFrame11"), u"PN"_s);
            QCOMPARE(child<QLineEdit>(*form, "Edit1")->text(), u"3,000,000,000 بدهكار"_s);
        }
    }

    // The list: by name unless the amount or date column is clicked; the
    // total; deleting with an open cheque removes transfer, voucher and
    // cheque, with a cleared one is refused and the list reopens; a
    // correction confirmed at once keeps party and account; the chart runs
    // both statements per month across a year end.
    void transferList()
    {
        // BK1 is given 9,000,000 so the cheque transfer from it can post.
        voucher(2, 14020102, {{m_bank1Moien, 0, 9000000}, {1701, 0, -9000000}});
        const int zed = m_client.newParty(u"ZED"_s, u"109"_s);
        QVERIFY(zed > 0);
        // Three outgoing transfers: ZED 100,000 from cash on 14020305, ZED 200,000 from BK1 by
        // cheque 77 on 14020301, and PN 300,000 from cash on 14020310. Together they make the
        // 600,000 total.
        DM1->CreateNewHavalehOut({.CID = zed,
                                  .Cost = 100000,
                                  .Date1 = 14020305,
                                  .Descr = u"a"_s,
                                  .BankName = u"ملي"_s,
                                  .SHobehName = u"B"_s,
                                  .MoienNo = 1001,
                                  .TafziliNo = 0,
                                  .CheckNum = QString(),
                                  .CheckDate = 0,
                                  .CTafziliNO = 0});
        DM1->CreateNewHavalehOut({.CID = zed,
                                  .Cost = 200000,
                                  .Date1 = 14020301,
                                  .Descr = u"b"_s,
                                  .BankName = u"ملي"_s,
                                  .SHobehName = u"B"_s,
                                  .MoienNo = m_bank1Moien,
                                  .TafziliNo = 0,
                                  .CheckNum = u"77"_s,
                                  .CheckDate = 14020320,
                                  .CTafziliNO = 0});
        const int pn = value(u"SELECT CID FROM Customers WHERE CName='PN'"_s);
        DM1->CreateNewHavalehOut({.CID = pn,
                                  .Cost = 300000,
                                  .Date1 = 14020310,
                                  .Descr = u"c"_s,
                                  .BankName = u"ملي"_s,
                                  .SHobehName = u"B"_s,
                                  .MoienNo = 1001,
                                  .TafziliNo = 0,
                                  .CheckNum = QString(),
                                  .CheckDate = 0,
                                  .CTafziliNO = 0});
        THavalehRptForm1 list;
        list.ShowCharts = false;
        const auto col = [&list](const char *field) { return list.binding()->columnOf(field); };
        showAndWait(list);
        listTransfers(list, false);
        // Sorted by name: PN, then both ZED rows.
        QCOMPARE(gridColumn(list.DBGrid1, col("CName")), (QStringList{u"PN"_s, u"ZED"_s, u"ZED"_s}));
        QCOMPARE(list.Panel2->amount("Label3")->text(), u"600,000"_s);
        // Clicking the amount title sorts ascending: 100,000, 200,000, 300,000.
        clickTitle(list.DBGrid1, col("Cost1"));
        QCOMPARE(gridColumn(list.DBGrid1, col("Cost1")),
                 (QStringList{u"100,000"_s, u"200,000"_s, u"300,000"_s}));
        // Every row has the same bank name; PN is still first.
        clickTitle(list.DBGrid1, col("BankName"));
        QCOMPARE(gridColumn(list.DBGrid1, col("CName")).first(), u"PN"_s);
        ClientFixture::screenshot(&list, "havalehrptform1");
        pdfNext("havalehlist");
        clickOn(list.BitBtn2);
        QCOMPARE(m_printed.pages.size(), 1);

        // The correction of PN's cash transfer, confirmed at once.
        const int hno = value(u"SELECT HNO FROM Havaleh WHERE CID=%1"_s.arg(pn));
        // When a THavalehForm opens, the script checks that its account lookup shows T1, posts
        // with Yes, and presses Escape if the form is still open.
        ModalScript correction;
        correction.then("korvalis::THavalehForm", [](QWidget *form) {
            QCOMPARE(child<TDBLookupFrame1>(form, "DBLookupFrame12")->Edit1->text(), u"T1"_s);
            answer({u"Yes"_s});
            clickOn(child<QPushButton>(form, "BitBtn1"));
            if (form->isVisible())
                QTest::keyClick(form, Qt::Key_Escape);
        });
        // Correct on PN's row opens that transfer. The wait below covers the modal form.
        chooseFromMenu(list, u"PN"_s, list.Correct);
        QTRY_VERIFY_WITH_TIMEOUT(correction.finished(), 20000);
        // After the correction, PN is still the party and row 1 of the voucher is still 1001.
        QCOMPARE(rows(u"SELECT H.CID, D.MoienNo FROM Havaleh H, AccDetail D WHERE H.HNO=%1 AND "
                      u"D.SanadNum=H.SanadNum "
                      "AND D.RowNum=1"_s.arg(hno)),
                 QStringList{u"%1 1001"_s.arg(pn)});

        // Deleting: the cleared cheque holds its transfer.
        const int chequeSanad = value(u"SELECT SanadNum FROM CheckOut WHERE CheckNum='77'"_s);
        // Cheque 77 is marked cleared, so its transfer's deletion must be refused.
        sql(u"UPDATE CheckOut SET State=1 WHERE CheckNum='77'"_s);
        clickTitle(list.DBGrid1, col("Cost1"));
        answer({u"Yes"_s});
        // The row is found by its description "b", the cheque transfer.
        chooseFromMenu(list, u"b"_s, list.Delete);
        // All three transfers remain, both in the table and in the list's query.
        QCOMPARE(value(u"SELECT COUNT(*) FROM Havaleh"_s), 3);
        QCOMPARE(DM1->HavalehQuery1->RecordCount(), 3);
        // With the cheque open again, deletion removes the transfer, its cheque and its voucher
        // rows.
        sql(u"UPDATE CheckOut SET State=0 WHERE CheckNum='77'"_s);
        answer({u"Yes"_s});
        chooseFromMenu(list, u"b"_s, list.Delete);
        QCOMPARE(value(u"SELECT COUNT(*) FROM Havaleh"_s), 2);
        QCOMPARE(value(u"SELECT COUNT(*) FROM CheckOut"_s), 0);
        QCOMPARE(value(u"SELECT COUNT(*) FROM AccDetail WHERE SanadNum=%1"_s.arg(chequeSanad)), 0);

        // 1402/11/01 to 1403/02/05 spans four months across the year end. The chart holds two
        // series of four entries each.
        typeOver(list.Edit1, u"1402/11/01"_s);
        typeOver(list.Edit2, u"1403/02/05"_s);
        clickOn(list.BitBtn3);
        QCOMPARE(list.LastChart.size(), 2);
        QCOMPARE(list.LastChart.value(0).size(), 4);
    }

    // Another operator corrects a transfer the list shows: "حذف" chosen from
    // the pop-up menu is refused in Persian, the transfer stays as corrected
    // and the list shows it so; chosen again, it goes.
    void transferListDeleteAfterAnotherCorrectionRefused()
    {
        const int pn = value(u"SELECT CID FROM Customers WHERE CName='PN'"_s);
        DM1->CreateNewHavalehOut({.CID = pn,
                                  .Cost = 400000,
                                  .Date1 = 14020305,
                                  .Descr = u"k"_s,
                                  .BankName = u"ملي"_s,
                                  .SHobehName = u"B"_s,
                                  .MoienNo = 1001,
                                  .TafziliNo = 0,
                                  .CheckNum = QString(),
                                  .CheckDate = 0,
                                  .CTafziliNO = 0});
        // The voucher number the list shows, passed below as SanadNum1.
        const int shownSanad = value(u"SELECT SanadNum FROM Havaleh"_s);
        THavalehRptForm1 list;
        list.ShowCharts = false;
        showAndWait(list);
        listTransfers(list, false);
        QCOMPARE(list.Panel2->amount("Label3")->text(), u"400,000"_s);
        // Sets the transfer to 450,000 through the server call, as another operator would, while
        // the list still shows 400,000.
        DM1->call(u"UpdateHavaleh", {{u"HNO", value(u"SELECT HNO FROM Havaleh"_s)},
                                     {u"CID", pn},
                                     {u"Cost", u"450000"_s},
                                     {u"Date1", 14020305},
                                     {u"Descr", u"k"_s},
                                     {u"BankName", u"ملي"_s},
                                     {u"SHobehName", u"B"_s},
                                     {u"MoienNo", 1001},
                                     {u"TafziliNo", 0},
                                     {u"CheckNum", QString()},
                                     {u"CheckDate", 0},
                                     {u"CTafziliNO", 0},
                                     {u"HInOut", false},
                                     {u"SanadNum1", shownSanad}});
        QStringList failures;
        // Exceptions reaching the application are collected instead of shown. The guard restores
        // the default handler on any exit.
        KorvalisApplication::setExceptionHandler(
            [&failures](const std::exception &e) { failures << QString::fromUtf8(e.what()); });
        const auto handlerGone = qScopeGuard([] { KorvalisApplication::setExceptionHandler({}); });
        const auto chooseDelete = [&] { chooseFromMenu(list, u"k"_s, list.Delete); };
        QStringList said;
        // One Yes to the delete question; said records it.
        answer({u"Yes"_s}, &said);
        chooseDelete();
        QTRY_COMPARE_WITH_TIMEOUT(said.size(), 1, 20000);
        QCOMPARE(failures.size(), 1);
        // Only part of the refusal's text is compared.
        QVERIFY2(failures.first().contains(
                     u"اين حواله پس از باز شدن توسط كاربر ديگري تغيير كرده است؛ آن را دوباره باز كنيد،"_s),
                 qPrintable(failures.first()));
        // The transfer keeps the corrected 450,000, and the list's total now shows it.
        QCOMPARE(value(u"SELECT Cost FROM Havaleh"_s), 450000);
        QCOMPARE(list.Panel2->amount("Label3")->text(), u"450,000"_s);

        // The voucher viewer of the same connection showed the transfer's
        // voucher meanwhile: the deletion still goes through untold.
        ClientDataSet *voucherRows = DM1->AccountDetailQuery1;
        // Opens the voucher-rows query on the transfer's voucher over the same connection, expects
        // 2 rows, then closes it.
        voucherRows->Close();
        voucherRows->ParamByName(u"SanadNum"_s).setValue(value(u"SELECT SanadNum FROM Havaleh"_s));
        voucherRows->Open();
        QCOMPARE(voucherRows->RecordCount(), 2);
        voucherRows->Close();
        said.clear();
        answer({u"Yes"_s}, &said);
        chooseDelete();
        QTRY_COMPARE_WITH_TIMEOUT(said.size(), 1, 20000);
        // No new failure: the second deletion goes through.
        QCOMPARE(failures, QStringList{failures.first()});
        // The transfer is gone from the table and from the list's query.
        QCOMPARE(value(u"SELECT COUNT(*) FROM Havaleh"_s), 0);
        QCOMPARE(DM1->HavalehQuery1->RecordCount(), 0);
    }
};

// QTEST_MAIN builds a full QApplication, which the windows need.
QTEST_MAIN(TstPayments)
#include "tst_payments.moc"

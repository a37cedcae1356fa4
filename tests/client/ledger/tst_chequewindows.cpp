// The received and issued cheque windows against the real server program:
// what each mode writes, the questions it asks in their order, the pending
// cheques of the dependent mode, the cheque leaf and the printed slip.

#include "client/ledger/cheques/checkinform1.h"
#include "client/ledger/cheques/checkoutform1.h"
#include "client/ledger/cheques/checkoutmodifyform1.h"
#include "client/ledger/cheques/passcheckform1.h"
#include "client/ledger/cheques/printpayform.h"
#include "client/ledger/cheques/rejectcheckform1.h"
#include "client/ledger/cheques/rejectcheckoutform1.h"
#include "client/ledger/cheques/selcheckform1.h"
#include "client/ledger/cheques/showcheckctrl.h"
#include "client/ledger/windows.h"
#include "client/parts/edits/dateedit.h"
#include "client/parts/edits/numberedits.h"
#include "client/print/payslipreport.h"
#include "client/print/printcheckform1.h"
#include "client/print/reportprinting.h"
#include "client/shell/clientstate.h"
#include "client/shell/dblookupframe1.h"
#include "client/shell/dm1.h"
#include "client/shell/mainform.h"
#include "client/shell/windowregistry.h"
#include "client/trade/parties/newcustomerform1.h"
#include "common/core/errorlog.h"
#include "common/core/password.h"
#include "common/ui/tmb.h"
#include "platform/core/wire/client.h"
#include "platform/ui/reportpage.h"
#include "tests/support/clientfixture.h"
#include "tests/support/dialogdriver.h"
#include "tests/support/lookuptyping.h"
#include "tests/support/modalscript.h"
#include "tests/support/persiankeys.h"

#include <QAccessible>
#include <QCborArray>
#include <QCborMap>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <memory>

using namespace korvalis;
using namespace testing;
using namespace Qt::StringLiterals;

// The test slots run in the order they are declared and share the fixture's database, so later
// ones build on cheques made earlier: 0099, 5001, 7001 and 8801.
class TstChequeWindows : public QObject
{
    Q_OBJECT

    ClientFixture m_client;
    // Party ids, their ledger numbers and bank ids, all filled in initTestCase.
    int m_pn = 0, m_r = 0, m_pnMoien = 0, m_rMoien = 0, m_bank1 = 0, m_bank2 = 0, m_bankMoien = 0;
    RecordingOutput m_leaves, m_slips, m_lists;
    // The lists go through this pointer so registerPrinted can send one print to a PDF and put it
    // back afterwards.
    ReportOutput *m_listOutput = &m_lists;
    // Every report printed goes to the recording of its kind: cheque
    // leaves, payment slips, and the lists (or the PDF a case asks for).
    class ByKind : public ReportOutput
    {
    public:
        explicit ByKind(TstChequeWindows &t) : m_t(t) {}
        // dynamic_cast picks the recording by the document's type; anything neither a cheque leaf
        // nor a payment slip goes to the list output.
        bool print(ReportDocument &document) override
        {
            if (dynamic_cast<ChequeReport *>(&document))
                return m_t.m_leaves.print(document);
            if (dynamic_cast<PaySlipReport *>(&document))
                return m_t.m_slips.print(document);
            return m_t.m_listOutput->print(document);
        }

    private:
        TstChequeWindows &m_t;
    };
    // Built with *this; it only keeps the reference and reads the recordings when a report is
    // printed.
    ByKind m_byKind{*this};
    // Made in initTestCase around m_byKind and reset first in cleanupTestCase, before the windows
    // are released and the server stops.
    std::unique_ptr<ReportOutputSwitch> m_outputs;

    // The register over all cheques of a direction, on the row of a number.
    static void listAll(TPassCheckForm1 &form, bool received, bool collectable = false)
    {
        // Activated again first, since a message box closed earlier may have taken the activation.
        activateAgain(&form);
        // RadioButton1 or 2 picks the direction, RadioButton3 or 4 all cheques or only the
        // collectable ones.
        clickOn(child<QRadioButton>(&form, received ? "RadioButton1" : "RadioButton2"));
        clickOn(child<QRadioButton>(&form, collectable ? "RadioButton4" : "RadioButton3"));
        // The whole fiscal year prepared in initTestCase, so no cheque falls outside the range.
        typeOver(child<DateEdit>(&form, "Edit1"), u"1402/01/01"_s);
        typeOver(child<DateEdit>(&form, "Edit2"), u"1402/12/29"_s);
        clickOn(child<QPushButton>(&form, "BitBtn1"));
    }
    // The register's pop-up menu on the current row: the entries offered,
    // `choice` clicked when given.
    static QStringList menuOn(TPassCheckForm1 &form, const char *choice = nullptr)
    {
        activateAgain(&form);
        // popupMenuOn gives the enabled entries of the grid's menu and, when choice is given,
        // clicks that entry.
        return popupMenuOn(child<QTableView>(&form, "DBGrid1"), choice);
    }
    // The register's row of a cheque number, clicked.
    static void onRow(TPassCheckForm1 &form, const QString &number)
    {
        activateAgain(&form);
        QVERIFY(clickRowShowing(child<QTableView>(&form, "DBGrid1"), number));
    }
    QStringList listed()
    {
        QStringList numbers;
        // Walks the register's dataset from First to Eof, one "number:state" per row; sorted, so
        // the checks do not depend on the grid's order.
        ClientDataSet *list = DM1->PassCheck;
        for (list->First(); !list->Eof(); list->Next())
            numbers << list->FieldByName(u"CheckNum"_s).AsString() + u':' +
                           list->FieldByName(u"State"_s).AsString();
        numbers.sort();
        return numbers;
    }
    QString cheque(const QString &number)
    {
        // rows gives each row's columns joined by spaces; value(0) is the first row, or an empty
        // string when the number is unknown.
        return rows(u"SELECT State, PSanadNum, BHesabNo FROM CheckIn WHERE CheckNum='%1'"_s.arg(number))
            .value(0);
    }
    qint64 balance(int moien)
    {
        // COALESCE gives 0 for a ledger with no rows, where SUM alone would give NULL.
        return rows(u"SELECT COALESCE(SUM(Cost), 0) FROM AccDetail WHERE MoienNo=%1"_s.arg(moien))
            .value(0)
            .toLongLong();
    }

    void sql(const QString &statement) { QVERIFY(m_client.sql(statement)); }
    QStringList rows(const QString &statement) { return m_client.rows(statement); }
    // The first column of the first row as an int; a query with no row gives 0.
    int value(const QString &statement) { return rows(statement).value(0).toInt(); }
    // Calls a server operation by name with no arguments and reads its answer as a double.
    static double sum(const char *operation)
    {
        QVariantList none;
        return DM1->call(QString::fromLatin1(operation), none).toDouble();
    }
    static QStringList leafTexts(const RecordingOutput &out)
    {
        QStringList texts;
        // Only page 0 of the recording is read.
        for (const auto &item : out.pages.value(0))
            texts << item.text;
        return texts;
    }

    // The received cheque window with a complete cheque typed.
    static void typeReceived(TCheckInForm1 &form, const QString &payer, const QString &number, qint64 amount)
    {
        auto *frame = child<TDBLookupFrame1>(&form, "DBLookupFrame11");
        // In the dependent mode the party box is read-only and already holds the caller's party,
        // so it is only picked when editable.
        if (!frame->Edit1->isReadOnly()) {
            pickInLookup(frame, payer);
        }
        // The bank is typed into the combo box's line edit.
        typeOver(child<QComboBox>(&form, "ComboBox1")->lineEdit(), u"ملت"_s);
        typeOver(child<QLineEdit>(&form, "Edit2"), u"B"_s);
        typeOver(child<QLineEdit>(&form, "Edit3"), u"A"_s);
        typeOver(child<QLineEdit>(&form, "Edit4"), number);
        typeOver(child<QLineEdit>(&form, "Edit5"), u"1402/05/10"_s);
        // A fixed amount leaves the box read-only, and it is then not typed over.
        if (!child<QLineEdit>(&form, "Edit6")->isReadOnly())
            typeOver(child<MoneyEdit>(&form, "Edit6"), QString::number(amount));
        typeOver(child<QLineEdit>(&form, "Edit7"), u"D"_s);
    }
    static void typeIssued(TCheckOutForm1 &form, int bank, const QString &payee, const QString &number,
                           qint64 amount)
    {
        child<TDBLookupComboBox>(&form, "DBLookupComboBox1")->setKeyValue(bank);
        // Setting the key alone is not enough; the window's click handler is called directly so it
        // reacts to the chosen bank.
        form.DBLookupComboBox1Click();
        auto *frame = child<TDBLookupFrame1>(&form, "DBLookupFrame11");
        // The payee box is read-only in the dependent mode; callers then pass an empty payee.
        if (!frame->Edit1->isReadOnly()) {
            pickInLookup(frame, payee);
        }
        typeOver(child<QLineEdit>(&form, "Edit3"), number);
        typeOver(child<QLineEdit>(&form, "Edit4"), u"1402/05/10"_s);
        typeOver(child<MoneyEdit>(&form, "Edit5"), QString::number(amount));
    }
    static void showAndWait(QWidget &w)
    {
        w.show();
        // Each test waits for its window to be active before typing into it.
        QVERIFY(QTest::qWaitForWindowActive(&w));
    }

    // Operator 8 logged in on a connection of its own, beside the window's.
    void loginOther(WireClient &other) { QCOMPARE(m_client.loginOther(other, u"OP8"_s, u"PW"_s), 8); }

private slots:
    void initTestCase()
    {
        QString error;
        // The period spans 1402/01/01 to 1402/12/29; the register lists use the same dates.
        QVERIFY2(m_client.preparePeriod(u"سال مالي 1402"_s, 14020101, 14021229, &error), qPrintable(error));
        // Operators 7 and 8, who clear and deposit cheques.
        for (int id : {7, 8}) {
            QSqlQuery q(m_client.db());
            QVERIFY(q.prepare(
                u"INSERT INTO Operators (UserID, NicName, Password, FirstName, LastName, AccessLevel) "
                "VALUES (?, ?, ?, 'O', 'P', 1)"_s));
            q.addBindValue(id);
            q.addBindValue(u"OP%1"_s.arg(id));
            q.addBindValue(GetPassword1(u"OP%1"_s.arg(id), u"PW"_s));
            QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
        }
        QVERIFY2(m_client.startServer(&error), qPrintable(error));
        // ADMIN logs in without a password as user 1.
        QCOMPARE(m_client.login(u"ADMIN"_s, QString()), 1);
        // The client's state: access level 1, working date 1402/03/15 (the date on the slips and
        // logs), the active cash box ledger 1001 (debited when a cheque is cleared at entry) and
        // the currency name.
        State.UserAccessLevel = 1;
        State.WorkingDate = 14020315;
        State.ActiveCashMoien = 1001;
        State.CurrencyUnitName = u"ريال"_s;
        registerLedgerWindows();
        // Parties with codes 105 and 107; their ledger numbers are read back for the voucher
        // checks.
        m_pn = m_client.newParty(u"PN"_s, u"105"_s);
        m_r = m_client.newParty(u"R"_s, u"107"_s);
        m_pnMoien = value(u"SELECT MoienNo FROM Customers WHERE CID=%1"_s.arg(m_pn));
        m_rMoien = value(u"SELECT MoienNo FROM Customers WHERE CID=%1"_s.arg(m_r));
        m_client.newBank(u"BK1"_s, u"S1"_s, 1, u"111"_s);
        m_client.newBank(u"BK2"_s, u"S2"_s, 2, u"222"_s);
        m_bank1 = value(u"SELECT BankNo FROM Bank WHERE AccNum='111'"_s);
        m_bank2 = value(u"SELECT BankNo FROM Bank WHERE AccNum='222'"_s);
        // The third bank's ledger number is the account cheques are deposited to and cleared into
        // in the register tests.
        m_client.newBank(u"BKX"_s, u"S3"_s, 3, u"123"_s);
        m_bankMoien = value(u"SELECT Moien FROM Bank WHERE AccNum='123'"_s);
        QVERIFY(m_pnMoien > 0 && m_rMoien > 0 && m_bank1 > 0 && m_bank2 > 0);
        // Only bank 1 gets a leaf layout, so issued cheques on bank 2 bring no leaf question.
        sql(u"UPDATE Bank SET Length=175, Width=80, Date1Right=20, Date1Top=12, Date2Right=60, Date2Top=20, "
            "Price1Right=60, Price1Top=35, Price2Right=20, Price2Top=50, CName1Right=60, CName1Top=28 "
            "WHERE BankNo=%1"_s.arg(m_bank1));
        // From here every printed report goes through m_byKind to the recording of its kind.
        m_outputs = std::make_unique<ReportOutputSwitch>(&m_byKind);
    }

    void cleanup()
    {
        // After a failed test the last 1500 bytes of the client's error log are printed to help
        // find the cause.
        if (QTest::currentTestFailed()) {
            QFile log(errorLogPath());
            if (log.open(QIODevice::ReadOnly))
                qWarning("%s", log.readAll().right(1500).constData());
        }
    }

    void cleanupTestCase()
    {
        // The output switch goes first, then the windows are released and the server is stopped
        // last.
        m_outputs.reset();
        Windows().releaseAll();
        m_client.stop();
    }

    // A party typed by its code shows by its name; with no movement its
    // balance reads "0 بستانكار"; an unknown name offers the new party.
    void payerBalance()
    {
        TCheckInForm1 form;
        form.enterFreeMode(0);
        showAndWait(form);
        auto *frame = child<TDBLookupFrame1>(&form, "DBLookupFrame11");
        // Typed by the party's code 107, the lookup shows the name.
        pickInLookup(frame, u"107"_s);
        QCOMPARE(frame->Edit1->text(), u"R"_s);
        QCOMPARE(child<QLineEdit>(&form, "Edit1")->text(), u"0 بستانكار"_s);
        // BitBtn5 (new party) stays hidden while the party is known.
        QVERIFY(child<QPushButton>(&form, "BitBtn5")->isHidden());
        // An unknown name shows the new-party button and hides the balance box.
        pickInLookup(frame, u"ناشناس"_s);
        QVERIFY(!child<QPushButton>(&form, "BitBtn5")->isHidden());
        QVERIFY(child<QLineEdit>(&form, "Edit1")->isHidden());
    }

    // An unknown payer left: "طرف حساب جديد" opens the new-party window with
    // the typed name in its name box, the next party code in its code box.
    void newPartyTakesTheTypedName()
    {
        // Registers the new-party window under its class name so the button can open it.
        Windows().add(u"Tnewcustomerform1"_s, [](QWidget *parent) { return new Tnewcustomerform1(parent); });
        TCheckInForm1 form;
        form.enterFreeMode(0);
        showAndWait(form);
        auto *frame = child<TDBLookupFrame1>(&form, "DBLookupFrame11");
        pickInLookup(frame, u"ناشناس"_s);
        auto *button = child<QPushButton>(&form, "BitBtn5");
        QVERIFY(!button->isHidden());
        QString name, code;
        // Finds a label whose text, without '&' accelerators, is the caption, and reads its buddy
        // line edit; "(none)" when there is no such label.
        const auto boxOf = [](QWidget *w, const QString &caption) {
            for (QLabel *l : w->findChildren<QLabel *>())
                if (l->text().remove(u'&') == caption)
                    if (auto *edit = qobject_cast<QLineEdit *>(l->buddy()))
                        return edit->text();
            return u"(none)"_s;
        };
        // The script acts on the window of that class when it opens modally: it reads the two
        // boxes and closes it with Escape.
        ModalScript newParty;
        newParty.then("korvalis::Tnewcustomerform1", [&](QWidget *w) {
            name = boxOf(w, u"نام و نام خانوادگي:"_s);
            code = boxOf(w, u"كد طرف حساب:"_s);
            QTest::keyClick(w, Qt::Key_Escape);
        });
        clickOn(button);
        QVERIFY(newParty.finished());
        QCOMPARE(name, u"ناشناس"_s);
        // Read after Escape, so nothing was saved and the code shown is still the next one.
        QCOMPARE(code, QString::number(DM1->NextCId()));
    }

    // The free mode: the cheque and its voucher, cleared at once into the
    // active cash box (picker cancelled) with the completing text, one log
    // row; the window stays with the next number.
    void receivedFreeClearedAtEntry()
    {
        TCheckInForm1 form;
        form.enterFreeMode(0);
        showAndWait(form);
        // The clear-at-entry box is shown in the free received mode.
        QVERIFY(!child<QCheckBox>(&form, "CheckBox1")->isHidden());
        typeReceived(form, u"105"_s, u"0099"_s, 5000000);
        QCOMPARE(child<TDBLookupFrame1>(&form, "DBLookupFrame11")->Edit1->text(), u"PN"_s);
        // Ticks the box, so saving also clears the cheque into a cash box.
        clickOn(child<QCheckBox>(&form, "CheckBox1"));
        ClientFixture::screenshot(&form, "checkinform1_free");
        // Answered in order: save yes, print the description no, completing text yes with "T",
        // print the receipt no.
        BoxAnswers answers{{"Yes"}, {"No"}, {"Yes", u"T"_s}, {"No"}};
        ModalScript picker;
        // Escape is sent on a zero-delay timer so it arrives once the picker's modal loop runs;
        // without a picked box the active cash ledger 1001 is used.
        picker.then("korvalis::TSelectMoienForm1", [](QWidget *w) {
            QTimer::singleShot(0, w, [w] { QTest::keyClick(w, Qt::Key_Escape); });
        });
        clickOn(child<QPushButton>(&form, "BitBtn1"));
        QVERIFY(answers.allUsed());
        // The questions in the order the window asks them.
        QCOMPARE(answers.shown,
                 (QStringList{u"آيا اطلاعات  چك شماره 0099 ثبت شود؟"_s, u"آيا شرح وارد شده چاپ شود؟"_s,
                              u"شرح تکميلي هنگام وصول چک:"_s, u"آيا رسيد دريافت چک چاپ شود؟"_s}));
        QVERIFY(picker.finished());
        // s is the entry voucher; the clearing voucher has the next number, s + 1.
        const int s = value(u"SELECT SanadNum FROM CheckIn WHERE CheckNum='0099'"_s);
        QVERIFY(s > 0);
        const QString voucher =
            u"SELECT MoienNo, Cost, Descr FROM AccDetail WHERE SanadNum=%1 ORDER BY RowNum"_s;
        // Entry voucher: the party's ledger credited −5,000,000, 1401 debited, with the
        // description D.
        QCOMPARE(rows(voucher.arg(s)), (QStringList{u"%1 -5000000 بابت چك شماره 0099 D"_s.arg(m_pnMoien),
                                                    u"1401 5000000 بابت چك شماره 0099 D"_s}));
        // Clearing voucher: cash ledger 1001 debited, 1401 credited, with the completing text T.
        QCOMPARE(rows(voucher.arg(s + 1)), (QStringList{u"1001 5000000 T بابت وصول چك شماره 0099"_s,
                                                        u"1401 -5000000 T بابت وصول چك شماره 0099"_s}));
        // State 1 and PSanadNum pointing to the clearing voucher.
        QCOMPARE(rows(u"SELECT State, PSanadNum FROM CheckIn WHERE CheckNum='0099'"_s),
                 QStringList{u"1 %1"_s.arg(s + 1)});
        // One log row: the clearing, its voucher, CheckIO 1 and the working date.
        QCOMPARE(
            rows(u"SELECT descr, SanadNum, CheckIO, dateflow FROM CheckCtrl WHERE CheckID=(SELECT CheckID "
                 "FROM CheckIn WHERE CheckNum='0099')"_s),
            QStringList{u"وصول چك %1 1 14020315"_s.arg(s + 1)});
        QVERIFY(form.isVisible());
        // "0099" was saved, so the number box now offers 100.
        QCOMPARE(child<QLineEdit>(&form, "Edit4")->text(), u"100"_s);
    }

    // Validation stops at the first missing field with client message 3;
    // a second cheque with the same bank, branch and number asks message 10,
    // and No saves nothing.
    void receivedChecksAndDuplicate()
    {
        TCheckInForm1 form;
        form.enterFreeMode(0);
        showAndWait(form);
        typeReceived(form, u"PN"_s, u"0099"_s, 1000);
        // The branch is emptied, so the first missing field is the branch.
        child<QLineEdit>(&form, "Edit2")->clear();
        {
            BoxAnswers answers{{"OK"}};
            clickOn(child<QPushButton>(&form, "BitBtn1"));
            QCOMPARE(answers.shown, QStringList{u"قبل از ثبت پرونده ابتدا كليه مشخصات آن را وارد كنيد."_s});
        }
        // The focus is on the box of the missing field.
        QCOMPARE(form.focusWidget(), child<QLineEdit>(&form, "Edit2"));
        typeOver(child<QLineEdit>(&form, "Edit2"), u"B"_s);
        const int before = value(u"SELECT COUNT(*) FROM CheckIn"_s);
        // 0099 was saved in the test before with the same bank and branch, so the duplicate
        // question comes; No leaves the count as it was.
        BoxAnswers answers{{"No"}};
        clickOn(child<QPushButton>(&form, "BitBtn1"));
        QCOMPARE(answers.shown, QStringList{u"چك مورد نظر هم اكنون موجود است. آيا ادامه مي دهيد؟"_s});
        QCOMPARE(value(u"SELECT COUNT(*) FROM CheckIn"_s), before);
        // Nothing saved, so TopCheck stays at 0.
        QCOMPARE(form.TopCheck(), 0.0);
    }

    // Cheque and account numbers are codes, typed with the client's Persian
    // key map on: "۳۳۳۴۴" on account "۵۵۵" is stored as 33344 on 555, and
    // then "33344" on "555" (the same bank and branch) asks "already
    // exists", as it does for a cheque stored before in Persian digits;
    // paid cheques alike ("7788" after "۷۷۸۸").
    void chequeNumbersAsCodes()
    {
        const QString exists = u"چك مورد نظر هم اكنون موجود است. آيا ادامه مي دهيد؟"_s;
        {
            TCheckInForm1 form;
            form.enterFreeMode(0);
            showAndWait(form);
            // The fields are typed once, then number and account again while a PersianKeys object
            // puts the key map on; it is on only until the lambda returns.
            const auto typeNumbers = [&](const QString &number, const QString &account) {
                typeReceived(form, u"PN"_s, number, 1000);
                const PersianKeys persian;
                typeOver(child<QLineEdit>(&form, "Edit4"), number);
                typeOver(child<QLineEdit>(&form, "Edit3"), account);
            };
            typeNumbers(u"۳۳۳۴۴"_s, u"۵۵۵"_s);
            {
                // Save yes, then no to both later questions.
                BoxAnswers answers{{"Yes"}, {"No"}, {"No"}};
                clickOn(child<QPushButton>(&form, "BitBtn1"));
                QVERIFY(answers.shown.value(0).startsWith(u"آيا اطلاعات  چك شماره"_s));
            }
            // Whichever digits it was typed in, the row is stored with Latin digits: 33344 on 555.
            QCOMPARE(rows(u"SELECT CheckNum, AccNum FROM CheckIn WHERE CheckNum LIKE '%33344' "
                          "OR CheckNum LIKE '%۳۳۳۴۴'"_s),
                     QStringList{u"33344 555"_s});
            // First pass: the stored row has Latin digits; second pass: it is rewritten to Persian
            // digits. Typing Latin digits must find the duplicate either way.
            for (const bool storedInPersian : {false, true}) {
                if (storedInPersian)
                    sql(u"UPDATE CheckIn SET CheckNum='۳۳۳۴۴', AccNum='۵۵۵' WHERE CheckNum='33344'"_s);
                typeNumbers(u"33344"_s, u"555"_s);
                BoxAnswers answers{{"No"}};
                clickOn(child<QPushButton>(&form, "BitBtn1"));
                QCOMPARE(answers.shown, QStringList{exists});
            }
            // Both passes answered No, so the one row saved first is all there is.
            QCOMPARE(value(u"SELECT COUNT(*) FROM CheckIn WHERE CheckNum IN ('33344', '۳۳۳۴۴')"_s), 1);
        }
        TCheckOutForm1 form;
        form.enterFreeMode(0);
        showAndWait(form);
        const auto typeNumber = [&](const QString &number) {
            typeIssued(form, m_bank2, u"R"_s, number, 1000);
            const PersianKeys persian;
            typeOver(child<QLineEdit>(&form, "Edit3"), number);
        };
        // The issued window the same way: Persian digits typed, Latin digits stored.
        typeNumber(u"۷۷۸۸"_s);
        {
            BoxAnswers answers{{"Yes"}, {"No"}};
            clickOn(child<QPushButton>(&form, "BitBtn1"));
            QVERIFY(answers.shown.value(0).startsWith(u"آيا اطلاعات  چك شماره"_s));
        }
        QCOMPARE(value(u"SELECT COUNT(*) FROM CheckOut WHERE CheckNum='7788'"_s), 1);
        for (const bool storedInPersian : {false, true}) {
            if (storedInPersian)
                sql(u"UPDATE CheckOut SET CheckNum='۷۷۸۸' WHERE CheckNum='7788'"_s);
            typeNumber(u"7788"_s);
            BoxAnswers answers{{"No"}};
            clickOn(child<QPushButton>(&form, "BitBtn1"));
            QCOMPARE(answers.shown, QStringList{exists});
        }
        QCOMPARE(value(u"SELECT COUNT(*) FROM CheckOut WHERE CheckNum IN ('7788', '۷۷۸۸')"_s), 1);
    }

    // The dependent protocol: pending cheques of the connection, the amount
    // capped at the remainder, a fixed amount without Reset, cancelling.
    void receivedDependent()
    {
        // Counts taken before: dependent cheques are only held pending, so they must not change.
        const int cheques = value(u"SELECT COUNT(*) FROM CheckIn"_s);
        const int voucherRows = value(u"SELECT COUNT(*) FROM AccDetail"_s);
        TCheckInForm1 form;
        // SetTopCheck is called before the window enters the dependent mode.
        form.SetTopCheck();
        // Party name, party id, the amount still to be paid (10,000,000) and Reset true.
        form.enterDependentMode(u"PN"_s, m_pn, 10000000, true);
        showAndWait(form);
        QVERIFY(child<QCheckBox>(&form, "CheckBox1")->isHidden());
        QVERIFY(child<TDBLookupFrame1>(&form, "DBLookupFrame11")->Edit1->isReadOnly());
        // The amount box starts at the whole amount to be paid.
        QCOMPARE(child<MoneyEdit>(&form, "Edit6")->value(), 10000000);
        ClientFixture::screenshot(&form, "checkinform1_dependent");
        typeReceived(form, u"PN"_s, u"300"_s, 6000000);
        {
            BoxAnswers answers{{"Yes"}, {"No"}};
            clickOn(child<QPushButton>(&form, "BitBtn1"));
            QVERIFY(answers.allUsed());
        }
        QCOMPARE(form.result(), int(QDialog::Accepted));
        // The server's pending sum now holds the 6,000,000 cheque.
        QCOMPARE(sum("CheckInSum"), 6000000.0);

        // 10,000,000 − 6,000,000 leaves 4,000,000 for the second cheque.
        const qint64 rest = 10000000 - qint64(sum("CheckInSum"));
        form.enterDependentMode(u"PN"_s, m_pn, rest, true);
        showAndWait(form);
        auto *amount = child<MoneyEdit>(&form, "Edit6");
        QCOMPARE(amount->value(), 4000000);
        // Typing 5,000,000 is capped to the 4,000,000 remainder.
        typeOver(amount, u"5000000"_s);
        QCOMPARE(amount->value(), 4000000);
        // Reset clears the due date but offers the next number, 301 after 300.
        QCOMPARE(child<QLineEdit>(&form, "Edit4")->text(), u"301"_s);
        QVERIFY(child<QLineEdit>(&form, "Edit5")->text().isEmpty());
        typeOver(child<QLineEdit>(&form, "Edit5"), u"1402/05/10"_s);
        {
            BoxAnswers answers{{"Yes"}, {"No"}};
            clickOn(child<QPushButton>(&form, "BitBtn1"));
        }
        // Both cheques pending: 6,000,000 + 4,000,000.
        QCOMPARE(sum("CheckInSum"), 10000000.0);
        // No cheque or voucher row is written yet; the pending cheques belong to the invoice
        // window.
        QCOMPARE(value(u"SELECT COUNT(*) FROM CheckIn"_s), cheques);
        QCOMPARE(value(u"SELECT COUNT(*) FROM AccDetail"_s), voucherRows);

        // Without Reset: bank, branch, account, number stay; the caller's
        // due date and description; the amount fixed.
        form.SetDueDateAndDescr(14020620, u"قسط"_s);
        // Reset false: the earlier fields stay and the amount is fixed at 700,000.
        form.enterDependentMode(u"PN"_s, m_pn, 700000, false);
        showAndWait(form);
        QCOMPARE(child<QComboBox>(&form, "ComboBox1")->currentText(), u"ملت"_s);
        QCOMPARE(child<QLineEdit>(&form, "Edit2")->text(), u"B"_s);
        QCOMPARE(child<QLineEdit>(&form, "Edit3")->text(), u"A"_s);
        QCOMPARE(child<QLineEdit>(&form, "Edit4")->text(), u"301"_s);
        QCOMPARE(form.Edit5->text(), u"1402/06/20"_s);
        QCOMPARE(form.Edit7->text(), u"قسط"_s);
        QVERIFY(amount->isReadOnly());
        QCOMPARE(amount->value(), 700000);
        // Hidden so NewDependentCheck can show it again modally.
        form.hide();

        // Cancelled: False, and the invoice window drops the pending cheques.
        QTimer::singleShot(0, &form, [&form] {
            QTRY_VERIFY(form.isVisible());
            QTest::keyClick(&form, Qt::Key_Escape);
        });
        // A cancelled window makes NewDependentCheck return false.
        QVERIFY(!form.NewDependentCheck(u"PN"_s, m_pn, 100, true));
        QVariantList none;
        // Dropping the pending cheques brings the sum back to 0, including the 10,000,000 held
        // before.
        DM1->call(u"CancelCheckInUpdates"_s, none);
        QCOMPARE(sum("CheckInSum"), 0.0);
    }

    // The percentage keys of the amount box.
    void percentKeys()
    {
        TCheckInForm1 form;
        form.enterFreeMode(0);
        showAndWait(form);
        auto *amount = child<MoneyEdit>(&form, "Edit6");
        typeOver(amount, u"1000000"_s);
        {
            // One answer: Yes with "10" typed into the percentage prompt.
            BoxAnswers answers{{"Yes", u"10"_s}};
            // The '-' key in the amount box asks for a percentage to take off.
            QTest::keyClick(amount, '-');
            QTRY_VERIFY(answers.allUsed());
            QCOMPARE(answers.shown, QStringList{u"كاهش درصد:"_s});
        }
        // 1,000,000 − 10% = 900,000.
        QCOMPARE(amount->value(), 900000);
        // The label beside the amount is no longer empty after the change.
        QVERIFY(!child<QLabel>(&form, "StaticText1")->text().isEmpty());
        activateAgain(&form);
        typeOver(amount, u"1015"_s);
        BoxAnswers answers{{"Yes", u"10"_s}};
        QTest::keyClick(amount, '+');
        // 1015 + 101.5 = 1116.5, to the even 1116, as readPercent and percentChanged give.
        QCOMPARE(amount->value(), 1116);
    }

    // A receipt or payment date that does not exist (1402 is no leap year),
    // typed and left for "تاييد" by a click, or set through the
    // accessibility interface, is refused at the confirmation with message
    // 102 alone and the focus on its box: nothing is asked or saved.
    void impossibleDateRefused_data()
    {
        QTest::addColumn<bool>("received");
        QTest::addColumn<bool>("typed");
        QTest::addColumn<QString>("date");
        // 1402 is not a leap year, so Esfand has no 30th; Mehr has only 30 days, so 1402/07/31
        // does not exist either.
        QTest::newRow("receipt, typed") << true << true << u"1402/12/30"_s;
        QTest::newRow("receipt, accessibility") << true << false << u"1402/12/30"_s;
        QTest::newRow("payment, typed") << false << true << u"1402/07/31"_s;
        QTest::newRow("payment, accessibility") << false << false << u"1402/07/31"_s;
    }
    void impossibleDateRefused()
    {
        QFETCH(bool, received);
        QFETCH(bool, typed);
        QFETCH(QString, date);
        // Owns either window through its QDialog base; box points to the date box of whichever was
        // built.
        std::unique_ptr<QDialog> form;
        DateEdit *box = nullptr;
        if (received) {
            auto in = std::make_unique<TCheckInForm1>();
            in->enterFreeMode(0);
            showAndWait(*in);
            typeReceived(*in, u"105"_s, u"7701"_s, 1000);
            // Edit8 holds the receipt date on the received window, Edit7 the payment date on the
            // issued one.
            box = child<DateEdit>(in.get(), "Edit8");
            form = std::move(in);
        } else {
            auto out = std::make_unique<TCheckOutForm1>();
            out->enterFreeMode(0);
            showAndWait(*out);
            typeIssued(*out, m_bank1, u"R"_s, u"7701"_s, 1000);
            box = child<DateEdit>(out.get(), "Edit7");
            form = std::move(out);
        }
        // Activated again, since typing the cheque may have left another window active.
        form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        // The box's accessible name is its label's text, which the accessibility case depends on.
        QCOMPARE(box->accessibleName(), received ? u"تاريخ دريافت:"_s : u"تاريخ پرداخت:"_s);
        if (typed) {
            typeOver(box, date);
        } else {
            // Sets the box's value through the accessibility interface instead of typing it.
            QAccessibleInterface *a = QAccessible::queryAccessibleInterface(box);
            QVERIFY(a);
            a->setText(QAccessible::Value, date);
        }
        // More answers than expected, so any further question is answered No and nothing can be
        // saved.
        BoxAnswers answers{{"No"}, {"No"}, {"No"}};
        // A real mouse click, so the date box loses the focus the way a user's click would.
        QTest::mouseClick(child<QPushButton>(form.get(), "BitBtn1"), Qt::LeftButton);
        // Waits up to 20 seconds until a message has been shown and no modal window is left.
        QTRY_VERIFY_WITH_TIMEOUT(!answers.shown.isEmpty() && !QApplication::activeModalWidget(), 20000);
        QCOMPARE(answers.shown, QStringList{u"تاريخ را صحيح وارد نمايد"_s});
        // The window's focus is on the box (the offscreen platform gives no
        // window the activation back once the message closes).
        QTRY_COMPARE(form->focusWidget(), box);
        // Nothing was saved under number 7701.
        QCOMPARE(value(u"SELECT COUNT(*) FROM %1 WHERE CheckNum='7701'"_s.arg(received ? u"CheckIn"_s
                                                                                       : u"CheckOut"_s)),
                 0);
    }

    // The free issued cheque: its voucher, the leaf on bank 1's layout with
    // the amount in its place, the duplicate question per bank account.
    void issuedFree()
    {
        TCheckOutForm1 form;
        form.enterFreeMode(0);
        showAndWait(form);
        typeIssued(form, m_bank1, u"R"_s, u"5001"_s, 3000000);
        // Choosing bank 1 shows its account number, 111.
        QCOMPARE(child<QLineEdit>(&form, "DBEdit2")->text(), u"111"_s);
        ClientFixture::screenshot(&form, "checkoutform1_free");
        // Emptied so only this cheque's leaf is checked.
        m_leaves.pages.clear();
        // Answered yes to the first three questions and no to the fourth.
        BoxAnswers answers{{"Yes"}, {"Yes"}, {"Yes"}, {"No"}};
        clickOn(child<QPushButton>(&form, "BitBtn1"));
        QVERIFY(answers.allUsed());
        // The second question names the number and the amount with thousands separators.
        QVERIFY2(answers.shown.value(1).contains(u"چک شماره 5001 به مبلغ 3,000,000"_s),
                 qPrintable(answers.shown.value(1)));
        // On the leaf the amount is printed between ### marks.
        QVERIFY2(leafTexts(m_leaves).contains(u"###3,000,000###"_s),
                 qPrintable(leafTexts(m_leaves).join(u'|')));
        const int s = value(u"SELECT SanadNum FROM CheckOut WHERE CheckNum='5001'"_s);
        // The payee's ledger debited 3,000,000, 1801 credited.
        QCOMPARE(rows(u"SELECT MoienNo, Cost FROM AccDetail WHERE SanadNum=%1 ORDER BY RowNum"_s.arg(s)),
                 (QStringList{u"%1 3000000"_s.arg(m_rMoien), u"1801 -3000000"_s}));
        // The next number 5002 is offered and bank 1 stays chosen.
        QCOMPARE(child<QLineEdit>(&form, "Edit3")->text(), u"5002"_s);
        QCOMPARE(child<TDBLookupComboBox>(&form, "DBLookupComboBox1")->KeyValue().toInt(), m_bank1);

        // The same number: message 10 on bank 1, not on bank 2 (which has
        // no layout: no leaf question).
        typeIssued(form, m_bank1, u"R"_s, u"5001"_s, 1000);
        {
            BoxAnswers again{{"No"}};
            clickOn(child<QPushButton>(&form, "BitBtn1"));
            QCOMPARE(again.shown, QStringList{u"چك مورد نظر هم اكنون موجود است. آيا ادامه مي دهيد؟"_s});
        }
        // On bank 2 the same number is another cheque: only the save question and a later No.
        typeIssued(form, m_bank2, u"R"_s, u"5001"_s, 1000);
        BoxAnswers other{{"Yes"}, {"No"}};
        clickOn(child<QPushButton>(&form, "BitBtn1"));
        QVERIFY2(other.allUsed(), qPrintable(other.shown.join(u"|"_s)));
        QCOMPARE(other.shown.value(0), u"آيا اطلاعات  چك شماره 5001 ثبت شود؟"_s);
        // Two rows with 5001, one per bank.
        QCOMPARE(value(u"SELECT COUNT(*) FROM CheckOut WHERE CheckNum='5001'"_s), 2);
    }

    // The issued cheque's bank list as a screen reader reads it: a combo box
    // named by its label, the chosen bank as its value, and the banks as the
    // rows of its one child, before the list is ever dropped down.
    void issuedBankListRead()
    {
        TCheckOutForm1 form;
        form.enterFreeMode(0);
        showAndWait(form);
        auto *banks = child<TDBLookupComboBox>(&form, "DBLookupComboBox1");
        banks->setKeyValue(m_bank1);
        // The click handler is called directly so the box takes the chosen bank.
        form.DBLookupComboBox1Click();
        QVERIFY(!banks->Text().isEmpty());
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(banks);
        QVERIFY(iface);
        QCOMPARE(iface->role(), QAccessible::ComboBox);
        QCOMPARE(iface->text(QAccessible::Name), u"برداشت از:"_s);
        QCOMPARE(iface->text(QAccessible::Value), banks->Text());
        // The combo box has one accessible child, a table of banks.
        QCOMPARE(iface->childCount(), 1);
        QAccessibleInterface *list = iface->child(0);
        QVERIFY(list && list->tableInterface());
        QStringList shown;
        // The rows are read without the list ever being dropped down.
        for (int r = 0; r < list->tableInterface()->rowCount(); ++r)
            shown << list->tableInterface()->cellAt(r, 0)->text(QAccessible::Name);
        QStringList expected;
        for (const QString &name : rows(u"SELECT BankName FROM Bank ORDER BY BankNo"_s))
            if (!name.isEmpty())
                expected << name;
        // Every non-empty bank name in the database must be among the rows read; extra rows are
        // allowed.
        QVERIFY2(!expected.isEmpty() && QSet<QString>(expected.begin(), expected.end())
                                            .subtract(QSet<QString>(shown.begin(), shown.end()))
                                            .isEmpty(),
                 qPrintable(shown.join(u'|') + u" / "_s + expected.join(u'|')));
        // The combo box offers the show-menu action so a screen reader can open it.
        QVERIFY(iface->actionInterface() && iface->actionInterface()->actionNames().contains(
                                                QAccessibleActionInterface::showMenuAction()));
    }

    // The dependent issued cheque: pending, the payee's ledger with detail
    // 0, the leaf with the amount in its place; the opening mode posts
    // against 1701 and offers no leaf.
    void issuedDependentAndOpening()
    {
        TCheckOutForm1 form;
        // Dependent issued mode for party R with 3,000,000 to pay.
        form.enterDependentMode(u"R"_s, m_r, 3000000);
        showAndWait(form);
        // The payee box is read-only in this mode, so no payee is passed.
        typeIssued(form, m_bank1, QString(), u"6001"_s, 3000000);
        ClientFixture::screenshot(&form, "checkoutform1_dependent");
        m_leaves.pages.clear();
        {
            // Three yes answers, the leaf among them.
            BoxAnswers answers{{"Yes"}, {"Yes"}, {"Yes"}};
            clickOn(child<QPushButton>(&form, "BitBtn1"));
            QVERIFY(answers.allUsed());
        }
        QCOMPARE(form.result(), int(QDialog::Accepted));
        QVERIFY(leafTexts(m_leaves).contains(u"###3,000,000###"_s));
        // The cheque is pending on the server, not written.
        QCOMPARE(sum("CheckOutSum"), 3000000.0);
        QVariantList none;
        // The pending cheque is dropped so it does not reach later tests.
        DM1->call(u"CancelCheckOutUpdates"_s, none);

        // enterFreeMode(1) enters the opening mode on the same window.
        form.enterFreeMode(1);
        showAndWait(form);
        // The clear box stays hidden in the opening mode.
        QVERIFY(child<QCheckBox>(&form, "CheckBox1")->isHidden());
        ClientFixture::screenshot(&form, "checkoutform1_opening");
        typeIssued(form, m_bank1, u"R"_s, u"7001"_s, 250000);
        m_leaves.pages.clear();
        // Only the save question: no leaf is offered, and the recording stays empty.
        BoxAnswers answers{{"Yes"}};
        clickOn(child<QPushButton>(&form, "BitBtn1"));
        QVERIFY(answers.allUsed());
        QVERIFY(m_leaves.pages.isEmpty());
        const int s = value(u"SELECT SanadNum FROM CheckOut WHERE CheckNum='7001'"_s);
        // 1701 debited, 1801 credited: no party ledger in the opening mode.
        QCOMPARE(rows(u"SELECT MoienNo, Cost FROM AccDetail WHERE SanadNum=%1 ORDER BY RowNum"_s.arg(s)),
                 (QStringList{u"1701 250000"_s, u"1801 -250000"_s}));
        // The window stays open after saving.
        QVERIFY(form.isVisible());
    }

    // The received cheque's slip: its body, the voucher number found by
    // the cheque number, the working date.
    void receivedSlip()
    {
        TCheckInForm1 form;
        form.enterFreeMode(0);
        showAndWait(form);
        typeReceived(form, u"PN"_s, u"8801"_s, 2500);
        m_slips.pages.clear();
        // Save yes, the second question no, the receipt yes.
        BoxAnswers answers{{"Yes"}, {"No"}, {"Yes"}};
        clickOn(child<QPushButton>(&form, "BitBtn1"));
        QVERIFY(answers.allUsed());
        QVERIFY(!m_slips.pages.isEmpty());
        // The print window is resident, and its lastSlip is what was printed.
        auto *slips = qobject_cast<TPrintPayForm *>(Windows().resident(u"TPrintPayForm"_s));
        QVERIFY(slips);
        const PaySlip &slip = slips->lastSlip();
        // The slip's number is the cheque's entry voucher, found by the cheque number.
        QCOMPARE(slip.number, rows(u"SELECT SanadNum FROM CheckIn WHERE CheckNum='8801'"_s).value(0));
        QCOMPARE(slip.date, u"1402/03/15"_s);
        QCOMPARE(slip.title, u" دريافت چک"_s);
        QVERIFY(slip.body.value(0).startsWith(u" چک به شماره 8801   بانک ملت"_s));
        QVERIFY(slip.body.value(0).contains(u" مبلغ 2,500  ريال"_s));
        // Also written to a PDF under TEST_OUTPUT, made first if missing.
        QDir().mkpath(QStringLiteral(TEST_OUTPUT));
        PdfOutput pdf(QStringLiteral(TEST_OUTPUT "/payslip_received.pdf"));
        PaySlipReport report(slip);
        QVERIFY(pdf.print(report));
    }

    // Deposit, clearing from collection with an empty account box,
    // cancelling both, each only by the operator who wrote its voucher.
    void registerDepositClearCancel()
    {
        // Operator 7 writes the deposit and clearing vouchers, so only 7 may cancel them.
        QCOMPARE(m_client.login(u"OP7"_s, u"PW"_s), 7);
        // Returns the entry voucher number, which the deposit's log row carries.
        const int e = DM1->AddCheckIn({.CustomerId = m_pn,
                                       .BankName = u"ملت"_s,
                                       .CheckNum = u"77"_s,
                                       .SHobehName = u"B"_s,
                                       .AccNum = u"A"_s,
                                       .Cost = 2000000,
                                       .PDate = 14020315,
                                       .PassDate = 14020501,
                                       .Descr = u"D"_s,
                                       .CTafziliNO = 0});
        // Balances of 1401 and 1402 before; cancelling both steps must bring them back.
        const qint64 inHand = balance(1401), inCollection = balance(1402);
        TPassCheckForm1 form;
        showAndWait(form);
        listAll(form, true);
        onRow(form, u"77"_s);
        const QStringList offered = menuOn(form);
        // A cheque in hand offers the deposit (N16), not its cancelling (N17).
        QVERIFY(offered.contains(u"N16"_s) && !offered.contains(u"N17"_s));
        auto *frame = child<TDBLookupFrame1>(&form, "DBLookupFrame11");
        // The account to deposit to, chosen in the lookup.
        pickInLookup(frame, u"BKX123"_s);
        QCOMPARE(frame->DBLookupComboBox1->KeyValue().toInt(), m_bankMoien);
        {
            BoxAnswers answers{{"Yes"}};
            menuOn(form, "N16");
            QCOMPARE(answers.shown, QStringList{u"آيا چك به حساب BKX123 گذاشته شود؟"_s});
        }
        // The second column of cheque() is PSanadNum, the deposit's voucher.
        const int v1 = cheque(u"77"_s).split(u' ').value(1).toInt();
        // State −1 (in collection), the deposit voucher and the bank's ledger.
        QCOMPARE(cheque(u"77"_s), u"-1 %1 %2"_s.arg(v1).arg(m_bankMoien));
        // 1402 debited, 1401 credited by the deposit.
        QCOMPARE(
            rows(u"SELECT MoienNo, Cost, Descr FROM AccDetail WHERE SanadNum=%1 ORDER BY RowNum"_s.arg(v1)),
            (QStringList{u"1402 2000000 بابت  گذاشتن چك شماره 77 به حساب BKX123"_s,
                         u"1401 -2000000 بابت  گذاشتن چك شماره 77 به حساب BKX123"_s}));
        const QString log =
            u"SELECT descr, SanadNum, CheckIO FROM CheckCtrl WHERE CheckID=(SELECT CheckID FROM CheckIn "
            "WHERE CheckNum='77') ORDER BY row"_s;
        // The log row holds the entry voucher e and CheckIO 1.
        QCOMPARE(rows(log), QStringList{u"گذاشتن چك به حساب  BKX123 %1 1"_s.arg(e)});

        // Clearing from collection: no account needed, 1402 credited.
        frame->Edit1->clear();
        onRow(form, u"77"_s);
        {
            BoxAnswers answers{{"Yes"}, {"Yes"}, {"Yes"}};
            // BitBtn2 clears the cheque; three yes answers.
            clickOn(child<QPushButton>(&form, "BitBtn2"));
            QVERIFY2(answers.allUsed(), qPrintable(answers.shown.join(u'|')));
        }
        const int v2 = cheque(u"77"_s).split(u' ').value(1).toInt();
        // The clearing writes a newer voucher.
        QVERIFY(v2 > v1);
        // The bank's ledger debited, 1402 credited.
        QCOMPARE(
            rows(u"SELECT MoienNo, Cost, Descr FROM AccDetail WHERE SanadNum=%1 ORDER BY RowNum"_s.arg(v2)),
            (QStringList{u"%1 2000000  بابت وصول چك شماره 77"_s.arg(m_bankMoien),
                         u"1402 -2000000  بابت وصول چك شماره 77"_s}));
        QCOMPARE(rows(log).value(1), u"وصول چك %1 1"_s.arg(v2));

        // Operator 8 may not cancel it.
        QCOMPARE(m_client.login(u"OP8"_s, u"PW"_s), 8);
        onRow(form, u"77"_s);
        {
            BoxAnswers answers{{"OK"}};
            menuOn(form, "N1");
            // Refused: only the operator who cleared the cheque may cancel the clearing.
            QCOMPARE(answers.shown, QStringList{u"اين عمليات را تنها وصول كننده چك مي تواند انجام دهد"_s});
        }
        // Still state 1.
        QCOMPARE(cheque(u"77"_s).left(2), u"1 "_s);

        QCOMPARE(m_client.login(u"OP7"_s, u"PW"_s), 7);
        onRow(form, u"77"_s);
        {
            BoxAnswers answers{{"Yes"}};
            menuOn(form, "N1");
            QCOMPARE(answers.shown, QStringList{u"آيا از وصول چك 77 منصرف شده ايد؟"_s});
        }
        // Back in collection, state −1.
        QCOMPARE(cheque(u"77"_s).left(3), u"-1 "_s);
        // Described with the server's working date.
        const QStringList reversal = rows(
            u"SELECT RowNum, Descr FROM AccDetail WHERE SanadNum=%1 AND RowNum>200 ORDER BY RowNum"_s.arg(
                v2));
        QCOMPARE(reversal.size(), 2);
        QVERIFY(reversal.at(0).startsWith(u"202 انصراف از وصول چك 77 در1"_s));
        QVERIFY(reversal.at(1).startsWith(u"203 انصراف از وصول چك 77 در1"_s));

        // Then the deposit, by its operator only.
        QCOMPARE(m_client.login(u"OP8"_s, u"PW"_s), 8);
        onRow(form, u"77"_s);
        {
            BoxAnswers answers{{"OK"}};
            // Cancelling the deposit is refused to operator 8 as well.
            menuOn(form, "N17");
            QCOMPARE(answers.shown,
                     QStringList{u"اين عمليات را تنها به حساب گذارنده چك مي تواند انجام دهد"_s});
        }
        QCOMPARE(m_client.login(u"OP7"_s, u"PW"_s), 7);
        onRow(form, u"77"_s);
        {
            BoxAnswers answers{{"Yes"}};
            menuOn(form, "N17");
            QVERIFY(answers.allUsed());
        }
        // Back in hand, state 0, and both ledgers are back to their earlier balances.
        QCOMPARE(cheque(u"77"_s).left(2), u"0 "_s);
        QCOMPARE(balance(1401), inHand);
        QCOMPARE(balance(1402), inCollection);
        // Four log rows: deposit, clearing and the two cancellings.
        QCOMPARE(rows(log).size(), 4);
        ClientFixture::screenshot(&form, "passcheckform1");
        // Back to ADMIN for the later tests.
        QCOMPARE(m_client.login(u"ADMIN"_s, QString()), 1);
    }

    // Operator 7 clears a cheque that operator 8, at another computer,
    // cleared after 7's register was listed: the window shows the server's
    // reason in Persian, with the cheque's number and the state it is in
    // now, and the cheque keeps 8's clearing.
    void clearedMeanwhileShowsTheReason()
    {
        QCOMPARE(m_client.login(u"OP7"_s, u"PW"_s), 7);
        DM1->AddCheckIn({.CustomerId = m_pn,
                         .BankName = u"ملت"_s,
                         .CheckNum = u"78"_s,
                         .SHobehName = u"B"_s,
                         .AccNum = u"A"_s,
                         .Cost = 3000000,
                         .PDate = 14020315,
                         .PassDate = 14020501,
                         .Descr = u"D"_s,
                         .CTafziliNO = 0});
        TPassCheckForm1 form;
        showAndWait(form);
        listAll(form, true);
        onRow(form, u"78"_s);
        // The id of the cheque on the grid's current row.
        const int id = DM1->PassCheck->FieldByName(u"CheckID"_s).AsInteger();

        WireClient other;
        loginOther(other);
        // Cheque id, the bank's ledger and an empty text, sent from the other connection.
        QVariantList clear{id, m_bankMoien, QString()};
        other.call(u"PassCheckIn"_s, clear);
        const QString cleared = cheque(u"78"_s);
        // Cleared by operator 8 before operator 7 acts.
        QVERIFY(cleared.startsWith(u"1 "_s));

        auto *frame = child<TDBLookupFrame1>(&form, "DBLookupFrame11");
        // The account typed key by key and left with Tab, then the lookup's key is waited for.
        QTest::mouseClick(frame->Edit1, Qt::LeftButton);
        QTest::keyClicks(frame->Edit1, u"BKX123"_s);
        QTest::keyClick(frame->Edit1, Qt::Key_Tab);
        QTRY_COMPARE(frame->DBLookupComboBox1->KeyValue().toInt(), m_bankMoien);
        onRow(form, u"78"_s);
        {
            // Three yes answers to the window's questions, then OK on the server's refusal.
            BoxAnswers answers{{"Yes"}, {"Yes"}, {"Yes"}, {"OK"}};
            QTest::mouseClick(child<QPushButton>(&form, "BitBtn2"), Qt::LeftButton);
            QTRY_VERIFY2(answers.allUsed(), qPrintable(answers.shown.join(u'|')));
            QCOMPARE(answers.shown.last(),
                     u"وضعيت چك 78 توسط كاربر ديگري تغيير كرده است؛ وضعيت كنوني آن «وصول شده» است."_s);
        }
        // The cheque row is exactly as operator 8's clearing left it.
        QCOMPARE(cheque(u"78"_s), cleared);
        QCOMPARE(m_client.login(u"ADMIN"_s, QString()), 1);
    }

    // Operator 7 deletes, by the register's menu, a cheque that operator 8
    // corrected after 7's register was listed: the window shows the server's
    // refusal in Persian and the cheque keeps 8's correction.
    void deleteCorrectedMeanwhileShowsTheReason()
    {
        QCOMPARE(m_client.login(u"OP7"_s, u"PW"_s), 7);
        const int sanad = DM1->AddCheckIn({.CustomerId = m_pn,
                                           .BankName = u"ملت"_s,
                                           .CheckNum = u"7901"_s,
                                           .SHobehName = u"B"_s,
                                           .AccNum = u"A"_s,
                                           .Cost = 2000000,
                                           .PDate = 14020315,
                                           .PassDate = 14020502,
                                           .Descr = u"D"_s,
                                           .CTafziliNO = 0});
        TPassCheckForm1 form;
        showAndWait(form);
        listAll(form, true);
        onRow(form, u"7901"_s);
        const int id = DM1->PassCheck->FieldByName(u"CheckID"_s).AsInteger();

        WireClient other;
        loginOther(other);
        // A raw fetch on the other connection; the last column of the first row is the text the
        // correction must send back as it was read.
        const QCborMap read = other.request(
            QCborMap{{u"t"_s, u"fetch"_s},
                     {u"prov"_s, u"DSP1"_s},
                     {u"stmt"_s, u"CheckInForCorrection"_s},
                     {u"params"_s, QCborArray{QCborMap{{u"n"_s, u"CheckID"_s}, {u"v"_s, id}}}}});
        const QString asRead = read.value(u"rows"_s).toArray().first().toArray().last().toString();
        QVERIFY(!asRead.isEmpty());
        // Cheque id, party, bank, number, branch, account, the new amount 1,500,000, the dates,
        // description, a flag, the voucher and the text as read.
        QVariantList correct{id,       m_pn,     u"ملت"_s, u"7901"_s, u"B"_s, u"A"_s, u"1500000"_s,
                             14020315, 14020502, u"D"_s,   true,      sanad,  asRead};
        other.call(u"UpdateCheckInInfo"_s, correct);
        // The corrected cheque and its voucher are kept to compare after the refused deletion.
        const QStringList corrected = rows(u"SELECT * FROM CheckIn WHERE CheckID=%1"_s.arg(id));
        QVERIFY(corrected.value(0).contains(u"1500000"_s));
        const QStringList voucher =
            rows(u"SELECT * FROM AccDetail WHERE SanadNum=%1 ORDER BY RowNum"_s.arg(sanad));

        auto *grid = child<QTableView>(&form, "DBGrid1");
        int shown = -1;
        // Looks for the row showing 7901 in any column; the last match wins.
        for (int r = 0; r < grid->model()->rowCount(); ++r)
            for (int c = 0; c < grid->model()->columnCount(); ++c)
                if (grid->model()->index(r, c).data().toString() == u"7901"_s)
                    shown = r;
        QVERIFY(shown >= 0);
        const QPoint at = grid->visualRect(grid->model()->index(shown, 0)).center();
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, at);
        // The click has made the grid's record the cheque to delete.
        QCOMPARE(DM1->PassCheck->FieldByName(u"CheckID"_s).AsInteger(), id);
        {
            BoxAnswers answers{{"Yes"}, {"OK"}};
            // The menu runs modally: its item is chosen once it is up.
            QTimer::singleShot(0, &form, [&form] {
                auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
                QVERIFY(menu);
                QAction *remove = form.menuItem("N21");
                QVERIFY(remove->isEnabled());
                QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(remove).center());
            });
            // A keyboard context-menu event opens the menu as the menu key would.
            QContextMenuEvent menuKey(QContextMenuEvent::Keyboard, at, grid->viewport()->mapToGlobal(at));
            QApplication::sendEvent(grid->viewport(), &menuKey);
            QTRY_VERIFY2(answers.allUsed(), qPrintable(answers.shown.join(u'|')));
            // After the yes, the server refuses the deletion with this reason.
            QCOMPARE(answers.shown.last(),
                     u"اين چك پس از باز شدن توسط كاربر ديگري تغيير كرده است؛ آن را دوباره باز كنيد، "
                     "امکان ثبت وجود ندارد."_s);
        }
        // Neither the cheque nor its voucher changed.
        QCOMPARE(rows(u"SELECT * FROM CheckIn WHERE CheckID=%1"_s.arg(id)), corrected);
        QCOMPARE(rows(u"SELECT * FROM AccDetail WHERE SanadNum=%1 ORDER BY RowNum"_s.arg(sanad)), voucher);
        QCOMPARE(m_client.login(u"ADMIN"_s, QString()), 1);
    }

    // "چكهاي قابل وصول" lists received cheques in hand or in collection and
    // issued ones outstanding; an issued cheque comes back (state 4).
    void registerListsAndReturn()
    {
        // The main window, whose menu tells which register entries the
        // operator is offered ("برگشت چک" needs two of its items).
        TMainForm main;
        // The main window is not started and its timer stopped; SetAccessLevel sets the menu
        // rights the register entries depend on.
        main.setStartOnShow(false);
        main.Timer1->stop();
        main.SetAccessLevel();
        TPassCheckForm1 form;
        showAndWait(form);
        // Received and collectable: only states 0 and −1.
        listAll(form, true, true);
        for (const QString &row : listed())
            QVERIFY2(row.endsWith(u":0"_s) || row.endsWith(u":-1"_s), qPrintable(row));
        // Cleared cheque 0099 is not collectable but shows in the full list.
        QVERIFY(!listed().contains(u"0099:1"_s));
        listAll(form, true, false);
        QVERIFY(listed().contains(u"0099:1"_s));
        // Issued and collectable: outstanding 5001 in state 0.
        listAll(form, false, true);
        QVERIFY(listed().contains(u"5001:0"_s));
        onRow(form, u"5001"_s);
        const int id = DM1->PassCheck->FieldByName(u"CheckID"_s).AsInteger();
        {
            BoxAnswers answers{{"Yes"}};
            // N9 marks the issued cheque returned.
            menuOn(form, "N9");
            QCOMPARE(answers.shown, QStringList{u"آيا چك شماره 5001 مرجوع شده است؟"_s});
        }
        // State 4, and one log row with CheckIO 0 and voucher 0.
        QCOMPARE(rows(u"SELECT State FROM CheckOut WHERE CheckID=%1"_s.arg(id)), QStringList{u"4"_s});
        QCOMPARE(rows(u"SELECT descr, CheckIO FROM CheckCtrl WHERE CheckID=%1 AND CheckIO=0"_s.arg(id)),
                 QStringList{u"برگشت چك 0"_s});
        // A returned cheque no longer shows as collectable in state 4.
        QVERIFY(!listed().contains(u"5001:4"_s));
    }

    // Deletion is offered for a cheque whose voucher is its own; a voucher
    // with another row on it (an invoice's) is not offered, and the server
    // refuses it too.
    void registerDeletion()
    {
        TPassCheckForm1 form;
        showAndWait(form);
        // The full issued list, where opening cheque 7001 has its own voucher.
        listAll(form, false);
        onRow(form, u"7001"_s);
        const int s = DM1->PassCheck->FieldByName(u"SanadNum"_s).AsInteger();
        QVERIFY(menuOn(form).contains(u"N21"_s));
        {
            BoxAnswers answers{{"Yes"}};
            menuOn(form, "N21");
            QVERIFY(answers.allUsed());
        }
        // The cheque and its voucher rows are gone; the two voucher rows went to AccDetailTrash.
        QCOMPARE(rows(u"SELECT COUNT(*) FROM CheckOut WHERE CheckNum='7001'"_s), QStringList{u"0"_s});
        QCOMPARE(rows(u"SELECT COUNT(*) FROM AccDetail WHERE SanadNum=%1"_s.arg(s)), QStringList{u"0"_s});
        QCOMPARE(rows(u"SELECT COUNT(*) FROM AccDetailTrash WHERE SanadNum=%1"_s.arg(s)),
                 QStringList{u"2"_s});

        listAll(form, true);
        onRow(form, u"8801"_s);
        const int foreign = DM1->PassCheck->FieldByName(u"SanadNum"_s).AsInteger();
        // A third row on cheque 8801's voucher makes it no longer the cheque's own.
        sql(u"INSERT INTO AccDetail (SanadNum, RowNum, MoienNo, TafziliNo, Cost, Descr) VALUES (%1, 3, 1001, 0, 0, 'x')"_s
                .arg(foreign));
        const QStringList offered = menuOn(form);
        // Deletion is no longer offered, while N5 still is.
        QVERIFY(!offered.contains(u"N21"_s));
        QVERIFY(offered.contains(u"N5"_s));
        const QStringList before = rows(u"SELECT * FROM CheckIn ORDER BY CheckID"_s);
        // Cheque id, table, voucher and the text as read, sent straight to the server.
        QVariantList args{DM1->PassCheck->FieldByName(u"CheckID"_s).AsInteger(), u"CheckIn"_s, foreign,
                          DM1->PassCheck->FieldByName(u"AsRead"_s).AsString()};
        // The server refuses with an exception and the CheckIn table is unchanged.
        QVERIFY_THROWS_EXCEPTION(std::exception, DM1->call(u"Deletecheck"_s, args));
        QCOMPARE(rows(u"SELECT * FROM CheckIn ORDER BY CheckID"_s), before);
    }

    // The printed list: its header line, the title by direction, the sum
    // under the amount, and the receipt-date column back afterwards.
    void registerPrinted()
    {
        TPassCheckForm1 form;
        // The guard puts the list output back even if a check below fails.
        const auto reset = qScopeGuard([this] { m_listOutput = &m_lists; });
        showAndWait(form);
        listAll(form, true);
        // BitBtn5 prints the list shown.
        clickOn(child<QPushButton>(&form, "BitBtn5"));
        QVERIFY(!m_lists.pages.isEmpty());
        // The header with 39 blanks between the two dates.
        const QString header = u"از تاريخ: 1402/01/01"_s + QString(39, u' ') + u"تا تاريخ:1402/12/29"_s;
        QCOMPARE(m_lists.texts(0, header).size(), 1);
        QCOMPARE(m_lists.texts(0, u"گزارش چكهاي دريافتي"_s).size(), 1);
        // The sum in Edit5 is printed on page 0.
        QCOMPARE(m_lists.texts(0, child<QLineEdit>(&form, "Edit5")->text()).size(), 1);
        QCOMPARE(m_lists.texts(0, u"تاريخ دريافت/پرداخت"_s).size(), 0);
        // On the received list the payer column is printed; the combined receipt/payment date
        // heading is not.
        QCOMPARE(m_lists.texts(0, u"پرداخت كننده"_s).size(), 1);
        QDir().mkpath(QStringLiteral(TEST_OUTPUT));
        PdfOutput pdf(QStringLiteral(TEST_OUTPUT "/chequeregister.pdf"));
        // The second print goes to the PDF; the guard restores m_lists afterwards.
        m_listOutput = &pdf;
        clickOn(child<QPushButton>(&form, "BitBtn5"));
    }

    // Endorsement and its return: the voucher rows, the state, the log;
    // a cheque without a due date is not offered.
    void endorseAndReturn()
    {
        // A new party QN to endorse the cheque to.
        const int qn = m_client.newParty(u"QN"_s, u"109"_s);
        const int qnMoien = value(u"SELECT MoienNo FROM Customers WHERE CID=%1"_s.arg(qn));
        DM1->AddCheckIn({.CustomerId = m_pn,
                         .BankName = u"ملت"_s,
                         .CheckNum = u"88"_s,
                         .SHobehName = u"B"_s,
                         .AccNum = u"A"_s,
                         .Cost = 300000,
                         .PDate = 14020315,
                         .PassDate = 14020601,
                         .Descr = u"D"_s,
                         .CTafziliNO = 0});
        // A cheque without a due date, as a book from before the books' check
        // may hold one (no posting registers it now).
        sql(u"INSERT INTO CheckIn (CID, BankName, ShobehName, AccNum, CheckNum, Cost, PDate, PassDate, "
            u"State, "
            "Descr, SanadNum) VALUES (%1, 'ملت', 'B', 'A', '89', 100, 14020315, 0, 0, 'D', 0)"_s.arg(m_pn));
        const int id = value(u"SELECT CheckID FROM CheckIn WHERE CheckNum='88'"_s);
        TSelCheckForm1 form;
        // The filter is typed before the window is shown.
        typeOver(child<QLineEdit>(&form, "Edit2"), u"8"_s);
        showAndWait(form);
        QCOMPARE(form.list()->RecordCount(), 2); // 88 and 8801, not 89 without a due date
        // Narrowed by number and amount to cheque 88 alone.
        typeOver(child<QLineEdit>(&form, "Edit2"), u"88"_s);
        typeOver(child<MoneyEdit>(&form, "Edit3"), QString::number(300000));
        QCOMPARE(form.list()->RecordCount(), 1);
        auto *frame = child<TDBLookupFrame1>(&form, "DBLookupFrame11");
        // The party the cheque is endorsed to.
        pickInLookup(frame, u"QN"_s);
        ClientFixture::screenshot(&form, "selcheckform1");
        {
            BoxAnswers answers{{"Yes"}};
            clickOn(child<QPushButton>(&form, "BitBtn1"));
            QCOMPARE(answers.shown, QStringList{u"آيا چك شماره 88 به QN فروخته شده است؟"_s});
        }
        // State 2 with the buyer's id in SelCID.
        QCOMPARE(rows(u"SELECT State, SelCID FROM CheckIn WHERE CheckID=%1"_s.arg(id)),
                 QStringList{u"2 %1"_s.arg(qn)});
        const int sold = value(u"SELECT SelSanadNum FROM CheckIn WHERE CheckID=%1"_s.arg(id));
        // The buyer's ledger debited, 1401 credited, on the endorsement voucher.
        QCOMPARE(
            rows(u"SELECT MoienNo, Cost, Descr FROM AccDetail WHERE SanadNum=%1 ORDER BY RowNum"_s.arg(sold)),
            (QStringList{u"%1 300000 بابت فروش چك شماره 88"_s.arg(qnMoien),
                         u"1401 -300000 بابت فروش چك شماره 88"_s}));
        // An endorsed cheque leaves the list of cheques offered.
        QCOMPARE(form.list()->RecordCount(), 0);

        TRejectCheckForm1 back;
        showAndWait(back);
        // Locate moves the return window's list to the cheque.
        QVERIFY(back.list()->Locate(u"CheckID"_s, id));
        ClientFixture::screenshot(&back, "rejectcheckform1");
        {
            BoxAnswers answers{{"Yes"}};
            clickOn(child<QPushButton>(&back, "BitBtn1"));
            QCOMPARE(answers.shown, QStringList{u"آيا چك شماره 88 مرجوع شده است؟"_s});
        }
        // Returned: state 0 again.
        QCOMPARE(rows(u"SELECT State FROM CheckIn WHERE CheckID=%1"_s.arg(id)), QStringList{u"0"_s});
        const int entry = value(u"SELECT SanadNum FROM CheckIn WHERE CheckID=%1"_s.arg(id));
        // Two log rows, both with the entry voucher and CheckIO 1.
        QCOMPARE(
            rows(
                u"SELECT descr, SanadNum, CheckIO FROM CheckCtrl WHERE CheckID=%1 AND CheckIO=1 ORDER BY row"_s
                    .arg(id)),
            (QStringList{u"فروش چك به  QN %1 1"_s.arg(entry), u"برگشت چك %1 1"_s.arg(entry)}));

        TRejectCheckOutForm1 out;
        showAndWait(out);
        ClientFixture::screenshot(&out, "rejectcheckoutform1");
        // The issued return list either lacks 5001 or finds a 5001 other than the returned cheque
        // in state 4.
        QVERIFY(!out.list()->Locate(u"CheckNum"_s, u"5001"_s) ||
                out.list()->FieldByName(u"CheckID"_s).AsInteger() !=
                    value(u"SELECT CheckID FROM CheckOut WHERE CheckNum='5001' AND State=4"_s));
    }

    // Corrections: an opening cheque's new amount keeps 1701 (unchanged
    // bank and number ask message 10 before 4); a cheque whose voucher is
    // not its own keeps party, amount and voucher.
    void receivedCorrections()
    {
        // An opening received cheque, 91, on voucher s.
        DM1->AddInitCheckIn({.CustomerId = m_pn,
                             .BankName = u"ملت"_s,
                             .CheckNum = u"91"_s,
                             .SHobehName = u"B"_s,
                             .AccNum = u"A"_s,
                             .Cost = 1000,
                             .PDate = 14020310,
                             .PassDate = 14020401,
                             .Descr = u"D"_s});
        const int id = value(u"SELECT CheckID FROM CheckIn WHERE CheckNum='91'"_s);
        const int s = value(u"SELECT SanadNum FROM CheckIn WHERE CheckID=%1"_s.arg(id));
        // The received window is resident; Modify_Check runs it modally, so the script runs from a
        // timer.
        auto *form = qobject_cast<TCheckInForm1 *>(Windows().resident(u"TCheckInForm1"_s));
        QVERIFY(form);
        QStringList shown;
        QTimer::singleShot(0, form, [&] {
            QTRY_VERIFY(form->isVisible());
            // The amount box is editable: the cheque's voucher is its own.
            QVERIFY(!child<MoneyEdit>(form, "Edit6")->isReadOnly());
            typeOver(child<MoneyEdit>(form, "Edit6"), QString::number(1500));
            ClientFixture::screenshot(form, "checkinform1_correction");
            // Duplicate question yes (the same bank and number), save yes, then No.
            BoxAnswers answers{{"Yes"}, {"Yes"}, {"No"}};
            clickOn(child<QPushButton>(form, "BitBtn1"));
            shown = answers.shown;
        });
        form->Modify_Check(id);
        QCOMPARE(shown.value(0), u"چك مورد نظر هم اكنون موجود است. آيا ادامه مي دهيد؟"_s);
        QCOMPARE(shown.value(1), u"آيا اطلاعات  چك شماره 91 ثبت شود؟"_s);
        // 1701 credited −1,500, 1401 debited 1,500: the opening ledger is kept.
        QCOMPARE(rows(u"SELECT MoienNo, Cost FROM AccDetail WHERE SanadNum=%1 ORDER BY RowNum"_s.arg(s)),
                 (QStringList{u"1701 -1500"_s, u"1401 1500"_s}));
        // The receipt date stays as it was saved.
        QCOMPARE(rows(u"SELECT PDate, PassDate FROM CheckIn WHERE CheckID=%1"_s.arg(id)),
                 QStringList{u"14020310 14020401"_s});

        // "8801": its voucher carries a third row (registerDeletion).
        const int other = value(u"SELECT CheckID FROM CheckIn WHERE CheckNum='8801'"_s);
        const int os = value(u"SELECT SanadNum FROM CheckIn WHERE CheckID=%1"_s.arg(other));
        const QStringList voucher =
            rows(u"SELECT * FROM AccDetail WHERE SanadNum=%1 ORDER BY RowNum"_s.arg(os));
        QTimer::singleShot(0, form, [&] {
            QTRY_VERIFY(form->isVisible());
            // Amount and party are read-only for such a cheque; only the description changes.
            QVERIFY(child<MoneyEdit>(form, "Edit6")->isReadOnly());
            QVERIFY(child<TDBLookupFrame1>(form, "DBLookupFrame11")->Edit1->isReadOnly());
            typeOver(child<QLineEdit>(form, "Edit7"), u"E"_s);
            BoxAnswers answers{{"Yes"}, {"Yes"}, {"No"}};
            clickOn(child<QPushButton>(form, "BitBtn1"));
        });
        form->Modify_Check(other);
        // The party and the 2,500 amount stay; the description is now E.
        QCOMPARE(rows(u"SELECT CID, Cost, Descr FROM CheckIn WHERE CheckID=%1"_s.arg(other)),
                 QStringList{u"%1 2500 E"_s.arg(m_pn)});
        // The voucher is unchanged.
        QCOMPARE(rows(u"SELECT * FROM AccDetail WHERE SanadNum=%1 ORDER BY RowNum"_s.arg(os)), voucher);
        // After the correction the amount box is editable again.
        QVERIFY(!child<MoneyEdit>(form, "Edit6")->isReadOnly());
    }

    // An issued opening cheque corrected: 1701 kept, detail account 0.
    void issuedCorrection()
    {
        // An opening issued cheque, 7101, on bank 1.
        DM1->AddInitCheckOut({.BankNo = m_bank1,
                              .Cost = 400,
                              .CheckNum = u"7101"_s,
                              .PDate = 14020310,
                              .PassDate = 14020401,
                              .Descr = u"D"_s,
                              .CID = m_r});
        const int id = value(u"SELECT CheckID FROM CheckOut WHERE CheckNum='7101'"_s);
        const int s = value(u"SELECT SanadNum FROM CheckOut WHERE CheckID=%1"_s.arg(id));
        TCheckOutModifyForm1 form;
        QVERIFY(form.load(id));
        showAndWait(form);
        // The group of cheque fields is editable for this cheque.
        QVERIFY(child<QGroupBox>(&form, "GroupBox1")->isEnabled());
        QCOMPARE(child<QLineEdit>(&form, "Edit3")->text(), u"7101"_s);
        typeOver(child<MoneyEdit>(&form, "Edit5"), QString::number(450));
        ClientFixture::screenshot(&form, "checkoutmodifyform1");
        {
            BoxAnswers answers{{"Yes"}, {"Yes"}};
            clickOn(child<QPushButton>(&form, "BitBtn1"));
            // The duplicate question comes first, then the save question.
            QCOMPARE(answers.shown.value(0), u"چك مورد نظر هم اكنون موجود است. آيا ادامه مي دهيد؟"_s);
        }
        QCOMPARE(form.result(), int(QDialog::Accepted));
        // Closing with Accepted does not write; save() does.
        form.save();
        // 1701 debited 450, 1801 credited, detail account 0 on both rows.
        QCOMPARE(
            rows(
                u"SELECT MoienNo, TafziliNo, Cost FROM AccDetail WHERE SanadNum=%1 ORDER BY RowNum"_s.arg(s)),
            (QStringList{u"1701 0 450"_s, u"1801 0 -450"_s}));
        // The payee's ledger and detail 0 on the cheque, and its date kept.
        QCOMPARE(rows(u"SELECT CMoien, CTafzili, Cost, PDate FROM CheckOut WHERE CheckID=%1"_s.arg(id)),
                 QStringList{u"%1 0 450 14020310"_s.arg(m_rMoien)});

        // Another operator corrects the cheque while the window shows it:
        // the save is refused with the reason and the cheque stays as the
        // other left it.
        QVERIFY(form.load(id));
        sql(u"UPDATE CheckOut SET Descr='other' WHERE CheckID=%1"_s.arg(id));
        typeOver(child<MoneyEdit>(&form, "Edit5"), QString::number(480));
        {
            BoxAnswers answers{{"OK"}};
            // The save is refused with the reason.
            form.save();
            QCOMPARE(
                answers.shown.value(0),
                u"اين چك پس از باز شدن توسط كاربر ديگري تغيير كرده است؛ آن را دوباره باز كنيد، امکان ثبت "
                u"وجود ندارد."_s);
        }
        // The other operator's description stays, the cost stays 450, and the voucher still holds
        // 450.
        QCOMPARE(rows(u"SELECT Cost, Descr FROM CheckOut WHERE CheckID=%1"_s.arg(id)),
                 QStringList{u"450 other"_s});
        QCOMPARE(rows(u"SELECT Cost FROM AccDetail WHERE SanadNum=%1 ORDER BY RowNum"_s.arg(s)),
                 (QStringList{u"450"_s, u"-450"_s}));
    }

    // The history of a received cheque never shows the issued cheque's
    // entries of the same id.
    void history()
    {
        const int id = value(u"SELECT CheckID FROM CheckIn WHERE CheckNum='0099'"_s);
        // An issued-side log row (CheckIO 0) under the same id as received cheque 0099.
        sql(u"INSERT INTO CheckCtrl (CheckID, row, descr, SanadNum, CheckIO, dateflow) "
            "VALUES (%1, 9001, 'issued', 1, 0, 14020320)"_s.arg(id));
        TShowCheckCtrl form;
        form.CheckID = id;
        form.CheckNum = u"0099"_s;
        // CheckIO true shows the received side.
        form.CheckIO = true;
        showAndWait(form);
        QStringList texts;
        for (int r = 0; r < form.log()->rowCount(); ++r)
            texts << form.log()->index(r, 0).data().toString() + u' ' +
                         form.log()->index(r, 1).data().toString();
        // Only the clearing, with its date; the issued row is not listed.
        QCOMPARE(texts, QStringList{u"1402/03/15 وصول چك"_s});
        ClientFixture::screenshot(&form, "showcheckctrl");
        // Opened again for the issued side.
        form.hide();
        // Shown again with CheckIO false, the issued row is among the entries.
        form.CheckIO = false;
        showAndWait(form);
        QStringList issued;
        for (int r = 0; r < form.log()->rowCount(); ++r)
            issued << form.log()->index(r, 1).data().toString();
        QVERIFY(issued.contains(u"issued"_s));
    }
};

QTEST_MAIN(TstChequeWindows)
#include "tst_chequewindows.moc"

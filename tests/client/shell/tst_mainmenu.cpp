// The main menu, toolbar and pop-ups against their tables, the commands
// through the window registry, the access level applied to the menu, and
// the options kept under "Korvalis\Info", with the real server program.

#include "client/admin/access/accesslevelform1.h"
#include "client/admin/access/modifyuserform1.h"
#include "client/admin/access/settingform1.h"
#include "client/shell/application.h"
#include "client/shell/clientstate.h"
#include "client/shell/dm1.h"
#include "client/shell/mainform.h"
#include "client/shell/windowregistry.h"
#include "common/core/errorlog.h"
#include "common/core/home.h"
#include "common/core/password.h"
#include "common/ui/tmb.h"
#include "platform/core/datasources.h"
#include "platform/core/menucodes.h"
#include "platform/core/registry.h"
#include "platform/ui/fonts.h"
#include "server/db/schema/template.h"
#include "tests/support/clientfixture.h"
#include "tests/support/dialogdriver.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <memory>

using namespace korvalis;
using namespace testing;
using namespace Qt::StringLiterals;

namespace {

// What the stand-in windows were asked: class, method and arguments.
QStringList g_calls;

// A stand-in for a window of another area: records how it was opened and
// closes at once.
class RecordingWindow : public QDialog
{
    Q_OBJECT
public:
    // The class name given here prefixes every entry this window records, so an entry reads like
    // "TBuyForm1 ShowModal1 0": the name it was registered under, a space, then the method and its
    // arguments.
    RecordingWindow(const QString &cls, QWidget *parent) : QDialog(parent), m_cls(cls) {}
    // Q_INVOKABLE makes the method callable by name through Qt's meta-object system. The recorded
    // text is what commandsReachTheirWindows compares, so the mode passed by the handler shows up
    // as the trailing number.
    Q_INVOKABLE void ShowModal1(int mode) { record(QStringLiteral("ShowModal1 %1").arg(mode)); }
    // Records all ten arguments: six integers, then three strings joined by '|', then the cheque
    // flag. For example, row "set 1" expects "TPayForm3 Pay 10 40 0 0 0 0 واريز به:|برداشت از:|…
    // 1".
    Q_INVOKABLE void Pay(int c1, int c2, int m1, int m2, int t1, int t2, const QString &l1, const QString &l2,
                         const QString &caption, bool cheque)
    {
        // Each single-argument arg() fills the lowest-numbered placeholder left, so %1 to %6 take
        // the integers in order and %10 is filled last. The three strings go in one multi-argument
        // arg() so that a '%' inside one of them is never taken as a placeholder. The bool is
        // formatted through the integer overload, so it prints as 1 or 0, as the table rows
        // expect.
        record(QStringLiteral("Pay %1 %2 %3 %4 %5 %6 %7|%8|%9 %10")
                   .arg(c1)
                   .arg(c2)
                   .arg(m1)
                   .arg(m2)
                   .arg(t1)
                   .arg(t2)
                   .arg(l1, l2, caption)
                   .arg(cheque));
    }
    // Rows "issued cheque" and "received cheque" expect kind 0 through this method.
    Q_INVOKABLE void NewNotDependentCheck(int kind)
    {
        record(QStringLiteral("NewNotDependentCheck %1").arg(kind));
    }

protected:
    // Windows opened only by showing them, such as "TCatchForm1 show" and "TPayForm1 show", leave
    // just this "show" entry.
    void showEvent(QShowEvent *event) override
    {
        QDialog::showEvent(event);
        record(QStringLiteral("show"));
        // The reject is queued with a zero timer rather than called here, so the dialog finishes
        // showing and any modal loop it runs is already going when it closes. With this as the
        // context object, the queued call is dropped if the window is gone first.
        QTimer::singleShot(0, this, &QDialog::reject);
    }

private:
    // Appends to the shared g_calls. init clears it before every test, so each test compares only
    // what it triggered itself.
    void record(const QString &what) { g_calls.append(m_cls + QLatin1Char(' ') + what); }
    QString m_cls;
};

// Counts error-log entries, taking each entry to end with the bytes "\r\r\n". A log that is absent
// or can't be opened counts as 0. Tests use only the difference between two counts, so entries
// from earlier tests don't matter.
int logEntries()
{
    QFile f(errorLogPath());
    return f.open(QIODevice::ReadOnly) ? int(f.readAll().count("\r\r\n")) : 0;
}

// The escaped backslash leaves a single backslash in the key path. Every option test reads and
// writes its values under this key.
const QString kInfo = QStringLiteral("Korvalis\\Info");

} // namespace

// One main form and one client connection serve every test in order. A test that disables, hides
// or changes an item, a password or a level therefore puts it back before returning, or a later
// test would see the change.
class TstMainMenu : public QObject
{
    Q_OBJECT

    ClientFixture m_client;
    // Created in initTestCase after the server starts, and destroyed in cleanupTestCase before the
    // window registry is released.
    std::unique_ptr<TMainForm> m_main;

    // A failed statement is recorded as a test failure. QVERIFY returns only from this helper,
    // though, so the calling test keeps running.
    void sql(const QString &statement, const QVariantList &values = {})
    {
        QVERIFY(m_client.sql(statement, values));
    }

    // Compares the UserID the fixture returns for the login with the one expected. A mismatch
    // fails the test but, as with sql, returns only from this helper.
    void login(const QString &user, const QString &password, int userId)
    {
        QCOMPARE(m_client.login(user, password), userId);
    }

    // The login's answer for a user name and password: the UserID, or -1.
    int loginAnswer(const QString &user, const QString &password)
    {
        QVariantList args{user, password};
        // Asks the server's Login method directly, without the fixture's comparison. toInt turns
        // an answer that isn't a number into 0, so only -1 or a real UserID are meaningful here.
        return m_client.dm().call(QStringLiteral("Login"), args).toInt();
    }

    // Presses confirm in the operator window; the dialogs that follow are
    // answered with `answers` in turn ("Yes", "No", "OK") and their texts
    // kept. A dialog past those is closed with its first button and kept too.
    static QStringList confirm(TModifyUserForm1 &form, QStringList answers)
    {
        // The dialog texts, in the order the dialogs appeared.
        QStringList seen;
        QTimer watcher;
        // BitBtn1Click runs synchronously, so this timer fires only inside the nested event loops
        // of the message boxes it opens. Polling every 5 ms finds each one shortly after it
        // appears.
        watcher.setInterval(5);
        QObject::connect(&watcher, &QTimer::timeout, [&seen, &answers] {
            // Only a visible TMB that is the active modal widget and holds the focus is answered,
            // so a box that isn't ready for input yet is left for a later tick. The "answered"
            // property stops the timer, which keeps ticking, from answering the same box twice
            // while its click is still queued.
            auto *d = qobject_cast<TMB *>(QApplication::activeModalWidget());
            QWidget *focus = QApplication::focusWidget();
            if (!d || !d->isVisible() || !focus || !d->isAncestorOf(focus) ||
                d->property("answered").toBool())
                return;
            d->setProperty("answered", true);
            seen.append(label(d));
            // Takes the next answer name. If the list is used up, or no button matches that name,
            // the box's first QPushButton is pressed instead. qPrintable's pointer is valid only
            // for this full expression, which is all button() needs.
            QPushButton *b = answers.isEmpty() ? nullptr : button(d, qPrintable(answers.takeFirst()));
            if (!b)
                b = d->findChildren<QPushButton *>().value(0);
            // The click is queued with the button as context, so it is skipped if the button is
            // destroyed first. The mark is cleared before the click so that the same TMB object,
            // if shown again, is answered again.
            QTimer::singleShot(0, b, [b, d] {
                d->setProperty("answered", false);
                b->click();
            });
        });
        watcher.start();
        // Answers left over after the last dialog are ignored. Only the texts actually seen are
        // returned.
        form.BitBtn1Click();
        watcher.stop();
        return seen;
    }

    // Registers a factory under the class name, so that opening that class through Windows()
    // builds a RecordingWindow with the parent it is given.
    static void stand(const char *cls)
    {
        const QString name = QString::fromLatin1(cls);
        // name is captured by value because the factory outlives this call.
        Windows().add(name, [name](QWidget *parent) { return new RecordingWindow(name, parent); });
    }

private slots:
    void initTestCase()
    {
        // The terminate action does nothing here. init resets the termination state before each
        // test, and levelDisablesItsItems checks it through ApplicationTerminated().
        setTerminateAction([] {});
        QString error;
        // Dates are yyyymmdd integers covering the whole period. On failure the error text filled
        // in by preparePeriod is the failure message.
        QVERIFY2(m_client.preparePeriod(QStringLiteral("سال مالي 1403"), 14030101, 14031229, &error),
                 qPrintable(error));
        // Access1 is read as four-digit codes: '00230096' holds 0023 and 0096. accessLevelWindow
        // shows that allowing the purchase drops 0023 and forbidding the sale adds 0024, which
        // gives '00960024'. Several tests restore this exact string when they finish.
        sql(QStringLiteral("INSERT OR REPLACE INTO AccessLevel (AccessLevel, AccessName, Access1, Access2) "
                           "VALUES (2, 'Clerks', '00230096', '')"));
        // The stored password is GetPassword1 of the user name and "PW", so "CLERK"/"PW" logs in
        // as UserID 2.
        sql(QStringLiteral(
                "INSERT INTO Operators (UserID, NicName, Password, FirstName, LastName, AccessLevel) "
                "VALUES (2, 'CLERK', ?, 'First', 'Last', 2)"),
            {GetPassword1(QStringLiteral("CLERK"), QStringLiteral("PW"))});

        // Started only after the rows above exist, with any failure message passed to QVERIFY2.
        QVERIFY2(m_client.startServer(&error), qPrintable(error));
        m_main = std::make_unique<TMainForm>();
        // The on-show start and the timer are turned off before any test touches the form.
        // ctrlPRunsPaymentsOnce and lookOfTheMenus show it later.
        m_main->setStartOnShow(false);
        m_main->Timer1->stop();
        // Every class a command test expects in g_calls is registered here as a recording window.
        for (const char *cls : {"TBuyForm1", "TSelForm1", "TPayForm3", "TPayForm1", "TCheckOutForm1",
                                "TCheckInForm1", "TCodeForm1", "TCatchForm1"})
            stand(cls);
    }

    void cleanupTestCase()
    {
        // Order matters: the form goes first, while the registered windows and the client it may
        // still use exist. Then the windows are released, then the server is stopped.
        m_main.reset();
        Windows().releaseAll();
        m_client.stop();
    }

    void init()
    {
        g_calls.clear();
        resetTermination();
    }

    // Each code names its item, hanging in the menu the code table says.
    void codesNameTheirItems()
    {
        // Each table entry has a UTF-16 name and an optional parent; a missing parent means the
        // top-level menu bar.
        for (const MenuCode &c : menuCodes()) {
            const QString name = QString::fromUtf16(c.name);
            if (name == QLatin1String("N50") || name == QLatin1String("Zuvo"))
                continue; // entries without a caption: not in the menu
            QAction *a = m_main->item(name);
            QVERIFY2(a, qPrintable(name));
            // For a code that names a submenu, the widget holding its QMenu is where it hangs. For
            // a plain item, the first object the action was added to is used instead.
            QWidget *parentMenu = m_main->menu(name) ? m_main->menu(name)->parentWidget() : nullptr;
            if (!parentMenu) {
                const QList<QObject *> owners = a->associatedObjects();
                parentMenu = owners.isEmpty() ? nullptr : qobject_cast<QWidget *>(owners.first());
            }
            QVERIFY2(parentMenu, qPrintable(name));
            // A null parent in the table must land in "MainMenu1".
            QCOMPARE(parentMenu->objectName(),
                     c.parent ? QString::fromUtf16(c.parent) : QStringLiteral("MainMenu1"));
        }
    }

    // An empty shortcut means none is set, and an empty handler means the entry runs nothing, as
    // for the menu headers N37 and N141. Several entries share one handler: N38 and N45 both run
    // N45Click, N243 runs N219Click, and the pop-up entry N155 runs N5Click like the main purchase
    // item.
    void entriesAgainstTable_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("shortcut");
        QTest::addColumn<QString>("hint");
        QTest::addColumn<QString>("handler");
        QTest::newRow("N5") << "N5"
                            << "خريد"
                            << "F2"
                            << "خريد"
                            << "N5Click";
        QTest::newRow("N7") << "N7"
                            << "مرجوعي از خريدار"
                            << "Shift+F3"
                            << "مرجوعي اجناس فروخته شده"
                            << "N7Click";
        QTest::newRow("N38") << "N38"
                             << "پرداخت وجه/چک"
                             << "Ctrl+P"
                             << "پرداختهاي متفرقه(وجه نقد و يا چك)"
                             << "N45Click";
        QTest::newRow("N45") << "N45"
                             << "پرداخت وجه"
                             << ""
                             << "پرداختهاي متفرقه(وجه نقد و يا چك)"
                             << "N45Click";
        QTest::newRow("N243") << "N243"
                              << "وصول چک"
                              << ""
                              << ""
                              << "N219Click";
        QTest::newRow("Payment") << "Payment"
                                 << "پرداخت هزينه از بانک(خودپرداز)"
                                 << ""
                                 << ""
                                 << "PaymentClick";
        QTest::newRow("N37") << "N37"
                             << "گزارشات حسابداري"
                             << ""
                             << "گزارشات حسابداري"
                             << "";
        QTest::newRow("N40") << "N40"
                             << "دريافت حواله"
                             << "Ctrl+Alt+H"
                             << "دريافت حواله"
                             << "N40Click";
        QTest::newRow("N141") << "N141"
                              << "شرايط استفاده از نرم افزار"
                              << ""
                              << ""
                              << "";
        QTest::newRow("SpeedButton12") << "SpeedButton12"
                                       << "چک و بانک"
                                       << ""
                                       << "وصول چك"
                                       << "PassCheck";
        QTest::newRow("SpeedButton15") << "SpeedButton15"
                                       << "صورتحساب"
                                       << ""
                                       << "صورتحساب"
                                       << "N92Click";
        QTest::newRow("N155") << "N155"
                              << "خريد"
                              << ""
                              << ""
                              << "N5Click";
    }
    // An entry is looked up as a toolbar button, then as a pop-up item, then as a main-menu item.
    // Only main-menu items have their shortcut checked. Their caption is read through itemCaption,
    // not from the action's text.
    void entriesAgainstTable()
    {
        QFETCH(QString, name);
        QFETCH(QString, caption);
        QFETCH(QString, shortcut);
        QFETCH(QString, hint);
        QFETCH(QString, handler);
        if (QToolButton *b = m_main->button(name)) {
            QCOMPARE(b->text(), caption);
            QCOMPARE(b->statusTip(), hint);
        } else if (QAction *p = m_main->popupItem(name)) {
            QCOMPARE(p->text(), caption);
        } else {
            QAction *a = m_main->item(name);
            QVERIFY(a);
            QCOMPARE(m_main->itemCaption(name), caption);
            QCOMPARE(a->shortcut().toString(), shortcut);
            QCOMPARE(a->statusTip(), hint);
        }
        // Every kind of entry, including toolbar buttons and pop-up items, reports its handler's
        // name.
        QCOMPARE(m_main->handlerOf(name), handler);
    }

    // A caption's code is the first main-menu item with it.
    void captionCodes_data()
    {
        // "خريد" is both the main purchase item and the pop-up's N155, yet yields 23 from the main
        // menu. The help row expects 219 for the menu itself, not its item. A caption that matches
        // nothing yields 0.
        QTest::addColumn<QString>("caption");
        QTest::addColumn<int>("code");
        QTest::newRow("purchase, not the pop-up's") << "خريد" << 23;
        QTest::newRow("help menu before its item") << "راهنما" << 219;
        QTest::newRow("two terms items share") << "شرايط استفاده از نرم افزار" << 223;
        QTest::newRow("no item") << "هيچ" << 0;
    }
    void captionCodes()
    {
        QFETCH(QString, caption);
        QFETCH(int, code);
        QCOMPARE(m_main->menuCodeOfCaption(caption), code);
    }

    // Each command reaches its window with its arguments.
    void commandsReachTheirWindows_data()
    {
        // Each row gives the entry to fire and the single recorded entry it must produce.
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("call");
        QTest::newRow("F2 purchase") << "N5"
                                     << "TBuyForm1 ShowModal1 0";
        QTest::newRow("toolbar purchase") << "SpeedButton18"
                                          << "TBuyForm1 ShowModal1 0";
        QTest::newRow("pop-up purchase") << "N155"
                                         << "TBuyForm1 ShowModal1 0";
        QTest::newRow("return from a buyer") << "N7"
                                             << "TBuyForm1 ShowModal1 1";
        QTest::newRow("sale") << "N6"
                              << "TSelForm1 ShowModal1 0";
        QTest::newRow("return to a seller") << "N8"
                                            << "TSelForm1 ShowModal1 1";
        QTest::newRow("set 1")
            << "N110"
            << "TPayForm3 Pay 10 40 0 0 0 0 واريز به:|برداشت از:|دريافت از بانک (بانک به صندوق) 1";
        QTest::newRow("set 11")
            << "Payment"
            << "TPayForm3 Pay 12 40 0 0 0 0 بابت:|برداشت از:|پرداخت هزينه از بانک(خود پرداز) 0";
        QTest::newRow("set 13") << "N192"
                                << "TPayForm3 Pay 17 11 1701 0 0 0 حساب بدهکار:| طرف حساب:|طلب از قبل "
                                   "مشتري(کاهش بدهي وي/افزايش طلب وي) 1";
        QTest::newRow("set 18") << "N198"
                                << "TPayForm3 Pay 17 40 1701 0 0 0 حساب بدهکار:| بانک:|کاهش  موجودي بانک 0";
        QTest::newRow("issued cheque") << "N32"
                                       << "TCheckOutForm1 NewNotDependentCheck 0";
        QTest::newRow("received cheque") << "N33"
                                         << "TCheckInForm1 NewNotDependentCheck 0";
        QTest::newRow("cash") << "SpeedButton17"
                              << "TCatchForm1 show";
    }
    void commandsReachTheirWindows()
    {
        QFETCH(QString, entry);
        QFETCH(QString, call);
        // Fires the entry the way the user would: a button is clicked, a pop-up item or menu item
        // is triggered.
        if (QToolButton *b = m_main->button(entry))
            b->click();
        else if (QAction *p = m_main->popupItem(entry))
            p->trigger();
        else
            m_main->item(entry)->trigger();
        // The whole list is compared, so a command that opened a second window or called twice
        // would fail too.
        QCOMPARE(g_calls, QStringList{call});
    }

    // Ctrl+P belongs to two entries and runs the payments once.
    void ctrlPRunsPaymentsOnce()
    {
        // The key press goes to the active window, so the form must be shown and active before
        // Ctrl+P is sent.
        m_main->show();
        m_main->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_main.get()));
        QTest::keyClick(m_main.get(), Qt::Key_P, Qt::ControlModifier);
        // "TPayForm1 show" shows the payments window is opened just by showing it, with no
        // invokable call recorded.
        QTRY_COMPARE(g_calls, QStringList{QStringLiteral("TPayForm1 show")});
        // Waits a further 50 ms so that a second, later run would have time to add an entry before
        // the size is checked.
        QTest::qWait(50);
        QCOMPARE(g_calls.size(), 1);
        m_main->hide();
    }

    // A window not built shows shared message 49.
    void unbuiltWindowShowsMessage49()
    {
        QString shown;
        // Only the one message box expected is answered. Its text is kept so the test can prove
        // that a box appeared at all.
        onDialog([&](TMB *d) {
            shown = label(d);
            button(d, "OK")->click();
        });
        // N999Click has no window behind it, so runHandler reports false.
        QVERIFY(!m_main->runHandler(QStringLiteral("N999Click")));
        QVERIFY(!shown.isEmpty());
    }

    // A new cash box: the name typed becomes a ledger account of group 10
    // (its number shown); the same name again is refused with shared
    // message 6 and adds nothing.
    void newCashBox()
    {
        // The administrator creates the cash box.
        login(QStringLiteral("ADMIN"), QString(), 1);
        // The single quotes in the name exercise quoting on its way to the database.
        const QString name = u"صندوق دوم 'ب'"_s;
        QStringList shown;
        // The name dialog is the one with a visible line edit. Yes is pressed where it is visible,
        // otherwise OK, which answers both questions and notices.
        auto answer = [&](TMB *d) {
            if (QLineEdit *e = edit(d); e && e->isVisible())
                e->setText(name);
            shown << label(d);
            QPushButton *yes = button(d, "Yes");
            (yes->isVisible() ? yes : button(d, "OK"))->click();
        };
        // The dialogs expected in a row: the name, question 11, the number.
        int expected = 3;
        // onDialog is re-armed after each answer until the expected number of dialogs has been
        // seen. The chain refers to itself by reference, which holds because it lives until the
        // test ends.
        std::function<void(TMB *)> chain = [&](TMB *d) {
            answer(d);
            if (shown.size() < expected)
                onDialog(chain);
        };
        onDialog(chain);
        QVERIFY(m_main->runHandler(QStringLiteral("N239Click")));
        // QTRY_COMPARE waits, since the last dialog may still be open when runHandler returns.
        QTRY_COMPARE(shown.size(), 3);
        // The third dialog, the notice, must mention the account number. All the texts are joined
        // into the failure message.
        QVERIFY2(shown.at(2).contains(u"شماره حساب"_s), qPrintable(shown.join(u" | "_s)));
        // The name must now exist as a ledger account of group 10.
        QVERIFY(m_client.dm().MoienNameExist(10, name));

        // The name again: the name, then shared message 6.
        shown.clear();
        // A second round with the same name expects only two dialogs: the name prompt and the
        // refusal.
        expected = 2;
        onDialog(chain);
        QVERIFY(m_main->runHandler(QStringLiteral("N239Click")));
        QTRY_COMPARE(shown.size(), 2);
    }

    // The picture's pop-up follows the main menu; its last two entries stay.
    void popupsFollowTheMenu()
    {
        m_main->item(QStringLiteral("N5"))->setEnabled(false);
        m_main->item(QStringLiteral("N163"))->setVisible(false);
        m_main->item(QStringLiteral("N200"))->setEnabled(false);
        // Runs the pop-up's about-to-open handler, which copies the main items' state: N155
        // follows the disabled N5, and N164 is disabled because N163 is hidden. MenuItem1 and N218
        // stay enabled even though N200 is disabled.
        m_main->BuySelPopupPopup();
        QVERIFY(!m_main->popupItem(QStringLiteral("N155"))->isEnabled());
        QVERIFY(!m_main->popupItem(QStringLiteral("N164"))->isEnabled());
        QVERIFY(m_main->popupItem(QStringLiteral("MenuItem1"))->isEnabled());
        QVERIFY(m_main->popupItem(QStringLiteral("N218"))->isEnabled());
        // The item lists' pop-up: the first three need their entry offered,
        // the last two only enabled.
        m_main->item(QStringLiteral("N108"))->setVisible(false);
        m_main->item(QStringLiteral("N77"))->setEnabled(false);
        // Hiding N108 disables MenuItem13 and disabling N77 disables MenuItem18, while Menu100
        // stays enabled.
        m_main->StoragePopupPopup();
        QVERIFY(!m_main->popupItem(QStringLiteral("MenuItem13"))->isEnabled());
        QVERIFY(m_main->popupItem(QStringLiteral("Menu100"))->isEnabled());
        QVERIFY(!m_main->popupItem(QStringLiteral("MenuItem18"))->isEnabled());
        // Restores the shared form's items for the tests that follow.
        for (const char *n : {"N5", "N200", "N77"})
            m_main->item(QString::fromLatin1(n))->setEnabled(true);
        for (const char *n : {"N163", "N108"})
            m_main->item(QString::fromLatin1(n))->setVisible(true);
    }

    // The chart button does nothing while its entry is forbidden.
    void chartButtonFollowsItsEntry()
    {
        // With N149 disabled, clicking the button records nothing. Once it is enabled again, the
        // same click opens TCodeForm1.
        m_main->item(QStringLiteral("N149"))->setEnabled(false);
        m_main->button(QStringLiteral("SpeedButton1"))->click();
        QVERIFY(g_calls.isEmpty());
        m_main->item(QStringLiteral("N149"))->setEnabled(true);
        m_main->button(QStringLiteral("SpeedButton1"))->click();
        QCOMPARE(g_calls, QStringList{QStringLiteral("TCodeForm1 show")});
    }

    // Level 2 forbids the purchase item and the reports menu.
    void levelDisablesItsItems()
    {
        login(QStringLiteral("CLERK"), QStringLiteral("PW"), 2);
        // Applies level 2's codes to the menu. Applying a valid level must not request
        // termination.
        m_main->SetAccessLevel();
        QVERIFY(!ApplicationTerminated());
        QVERIFY(!m_main->item(QStringLiteral("N5"))->isEnabled());
        QVERIFY(!m_main->button(QStringLiteral("SpeedButton18"))->isEnabled());
        // The sale stays allowed, while N18 and the entries listed next are turned off.
        QVERIFY(m_main->item(QStringLiteral("N6"))->isEnabled());
        QVERIFY(!m_main->item(QStringLiteral("N18"))->isEnabled());
        for (const char *direct : {"N37", "N174", "N66", "N248"})
            QVERIFY2(!m_main->item(QString::fromLatin1(direct))->isEnabled(), direct);
        QVERIFY(m_main->item(QStringLiteral("N81"))->isEnabled());
        // Entries an administrator alone may use are off for a non-administrator.
        for (const char *admin : {"N98", "N115", "N252"})
            QVERIFY2(!m_main->item(QString::fromLatin1(admin))->isEnabled(), admin);
        // Panel 2 shows the operator's first and last names, then the level's name in parentheses,
        // as stored in Operators and AccessLevel.
        QCOMPARE(m_main->panelText(2), QStringLiteral("First Last ( Clerks )"));
        QVERIFY(!State.UserIsAdministrator);
        // The pop-up follows at its next opening.
        m_main->BuySelPopupPopup();
        // The pop-up picks up the level the next time it opens, through its about-to-open handler.
        QVERIFY(!m_main->popupItem(QStringLiteral("N155"))->isEnabled());

        // The administrator gets everything back.
        login(QStringLiteral("ADMIN"), QString(), 1);
        // Reapplying for operator 1 re-enables every entry turned off above, including the toolbar
        // button.
        m_main->SetAccessLevel();
        for (const char *n : {"N5", "N18", "N37", "N98", "N115", "N252"})
            QVERIFY2(m_main->item(QString::fromLatin1(n))->isEnabled(), n);
        QVERIFY(m_main->button(QStringLiteral("SpeedButton18"))->isEnabled());
        QVERIFY(State.UserIsAdministrator);
    }

    // The level's operator is refused what its forbidden item leads to; the
    // administrator runs it.
    void serverRefusesForbiddenOperations()
    {
        // For this test only, level 2 carries code 0158. The original string is restored at the
        // end.
        sql(QStringLiteral("UPDATE AccessLevel SET Access1 = '0158' WHERE AccessLevel = 2"));
        login(QStringLiteral("CLERK"), QStringLiteral("PW"), 2);
        QString message;
        try {
            QVariantList args{9, 999999};
            // The server refuses the call by raising an exception, whose text is read here.
            m_client.dm().call(QStringLiteral("TafziliDel"), args);
        } catch (const std::exception &e) {
            message = QString::fromUtf8(e.what());
        }
        // The refusal text carries the access-level phrase. The full message is printed if it
        // doesn't.
        QVERIFY2(message.contains(QStringLiteral("با توجه به سطح دسترسي شما")), qPrintable(message));
        login(QStringLiteral("ADMIN"), QString(), 1);
        QVariantList args{9, 999999};
        // The same call with no try around it: for the administrator it must not throw.
        m_client.dm().call(QStringLiteral("TafziliDel"), args);
        sql(QStringLiteral("UPDATE AccessLevel SET Access1 = '00230096' WHERE AccessLevel = 2"));
    }

    // Every toolbar button shows a picture from the icon theme (the settings
    // button has no caption, so its picture is all it shows), and the common
    // menu entries carry one too.
    void toolbarButtonsShowPictures()
    {
        // Finds every toolbar button by its "SpeedButton" name prefix, and expects at least ten of
        // them.
        const QList<QToolButton *> buttons =
            m_main->findChildren<QToolButton *>(QRegularExpression(QStringLiteral("^SpeedButton")));
        QVERIFY(buttons.size() >= 10);
        for (QToolButton *b : buttons) {
            QVERIFY2(!b->icon().isNull(), qPrintable(b->objectName()));
            // Besides a non-null icon, a 32×32 pixmap must actually be produced, so an icon with
            // nothing to draw fails too.
            QVERIFY2(!b->icon().pixmap(32, 32).isNull(), qPrintable(b->objectName()));
        }
        for (const char *entry : {"N6", "N5", "N134", "N20", "N10"})
            QVERIFY2(!m_main->item(QString::fromLatin1(entry))->icon().isNull(), entry);
    }

    // The options: marks from the store, each click stored, the serial
    // entry flipping its value.
    void optionsKeepTheirMarks()
    {
        // Every value under the key is deleted, leaving a store like a new home's.
        Registry().deleteValue(kInfo, QStringLiteral("BoldFont"));
        const QStringList names = Registry().valueNames(kInfo);
        for (const QString &n : names)
            Registry().deleteValue(kInfo, n);
        // A new home: the absent values start off and are written, and the
        // error log stays empty; a value that is there but unreadable is the
        // one error logged.
        int before = logEntries();
        // With nothing stored, SetAlarm must write each value and log nothing.
        m_main->SetAlarm();
        QCOMPARE(logEntries() - before, 0);
        for (const char *v : {"Alarm", "Serial", "BKOnExit", "LastSellPrice"}) {
            QVERIFY2(Registry().valueExists(kInfo, QString::fromLatin1(v)), v);
            // Reading with a default of true proves the stored value is a written false, not a
            // missing one.
            QVERIFY(!Registry().readBool(kInfo, QString::fromLatin1(v), true));
        }
        // "maybe" can't be read as a bool. It must cause exactly one log entry, and is then
        // removed so it doesn't affect later calls.
        Registry().writeString(kInfo, QStringLiteral("Sound"), QStringLiteral("maybe"));
        before = logEntries();
        m_main->SetAlarm();
        QCOMPARE(logEntries() - before, 1);
        Registry().deleteValue(kInfo, QStringLiteral("Sound"));

        QAction *bold = m_main->item(QStringLiteral("N230"));
        QVERIFY(!bold->isChecked());
        // Each triggered option must store its new mark at once.
        bold->trigger();
        QVERIFY(Registry().readBool(kInfo, QStringLiteral("BoldFont")));
        m_main->item(QStringLiteral("N111"))->trigger();
        QVERIFY(Registry().readBool(kInfo, QStringLiteral("Alarm")));

        // N150 is hidden in the menu, so its click handler is called directly. Each call flips
        // both the mark and the stored "Serial" value.
        m_main->N150Click();
        QVERIFY(m_main->itemChecked(QStringLiteral("N150")));
        QVERIFY(Registry().readBool(kInfo, QStringLiteral("Serial")));
        m_main->N150Click();
        QVERIFY(!m_main->itemChecked(QStringLiteral("N150")));
        QVERIFY(!Registry().readBool(kInfo, QStringLiteral("Serial")));

        // SetAlarm sets the marks again from the store. The bold mark, cleared here, comes back
        // because BoldFont is stored as true.
        bold->setChecked(false);
        m_main->SetAlarm();
        QVERIFY(bold->isChecked());
        QVERIFY(m_main->itemChecked(QStringLiteral("N111")));
    }

    // The settings panel: a box per self-checking entry, clicking its entry.
    void settingPanelMirrorsTheMenu()
    {
        // The panel is built from the shared form's menu, so it reflects whatever marks the
        // earlier tests left.
        TSettingForm1 form(m_main.get());
        const QList<QCheckBox *> boxes =
            form.findChild<QWidget *>(QStringLiteral("Panel1"))->findChildren<QCheckBox *>();
        const QList<QPushButton *> buttons =
            form.findChild<QWidget *>(QStringLiteral("Panel2"))->findChildren<QPushButton *>();
        // Fifteen boxes, since hidden entries get none. Seven buttons sit in Panel2.
        QCOMPARE(boxes.size(), 15); // N150 is hidden
        QCOMPARE(buttons.size(), 7);
        QCOMPARE(boxes.first()->objectName(), QStringLiteral("C10"));
        QCOMPARE(boxes.first()->text(), QStringLiteral("استفاده از فونتهاي پر رنگ"));
        const bool was = m_main->itemChecked(QStringLiteral("N230"));
        // Clicking the first box, C10, toggles the bold entry N230 and its stored value, whatever
        // their state before.
        boxes.first()->click();
        QCOMPARE(m_main->itemChecked(QStringLiteral("N230")), !was);
        QCOMPARE(Registry().readBool(kInfo, QStringLiteral("BoldFont")), !was);
        // Keeps a picture of the panel under the given name.
        saveShot(&form, "settingform1");
    }

    // The level window: marks from the level, sub-items of a chosen menu,
    // and the saved code string.
    void accessLevelWindow()
    {
        login(QStringLiteral("ADMIN"), QString(), 1);
        m_main->SetAccessLevel();
        TAccessLevelForm1 form(m_main.get());
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QComboBox *combo = form.findChild<QComboBox *>(QStringLiteral("DBLookupComboBox1"));
        // Chooses level 2 by its item data, then runs the combo's click handler, which loads that
        // level's codes and marks.
        combo->setCurrentIndex(combo->findData(2));
        form.DBLookupComboBox1Click();
        QCOMPARE(form.codes(), QStringLiteral("00230096"));
        // Panel1 is enabled once a level other than the administrator's is chosen.
        QVERIFY(form.findChild<QWidget *>(QStringLiteral("Panel1"))->isEnabled());
        QListWidgetItem *file = form.findChild<QListWidget *>(QStringLiteral("MainMenu"))->item(0);
        // The first main menu is checked, while the third, the reports menu, is not.
        QCOMPARE(file->checkState(), Qt::Checked);
        QCOMPARE(form.findChild<QListWidget *>(QStringLiteral("MainMenu"))->item(2)->checkState(),
                 Qt::Unchecked); // reports
        // Clicking a main menu fills SubMenu1 with its items. Purchase comes first and is
        // unchecked, because level 2 forbids it, and "خروج" is not offered at all.
        form.MainMenuClick(file);
        QCOMPARE(form.findChild<QListWidget *>(QStringLiteral("SubMenu1"))->item(0)->text(),
                 QStringLiteral("خريد"));
        QCOMPARE(form.findChild<QListWidget *>(QStringLiteral("SubMenu1"))->item(0)->checkState(),
                 Qt::Unchecked);
        QVERIFY(form.findChild<QListWidget *>(QStringLiteral("SubMenu1"))
                    ->findItems(QStringLiteral("خروج"), Qt::MatchExactly)
                    .isEmpty());
        // Allow the purchase, forbid the sale.
        form.findChild<QListWidget *>(QStringLiteral("SubMenu1"))->item(0)->setCheckState(Qt::Checked);
        form.findChild<QListWidget *>(QStringLiteral("SubMenu1"))->item(1)->setCheckState(Qt::Unchecked);
        // Checking purchase removes 0023 and unchecking sale adds 0024, giving "00960024".
        QCOMPARE(form.codes(), QStringLiteral("00960024"));
        saveShot(&form, "accesslevelform1");
        // The save asks a question, which is answered Yes; the database must then hold the new
        // string.
        onDialog([](TMB *d) { button(d, "Yes")->click(); });
        form.BitBtn1Click();
        QSqlQuery q(m_client.db());
        QVERIFY(q.exec(QStringLiteral("SELECT Access1 FROM AccessLevel WHERE AccessLevel = 2")) && q.next());
        QCOMPARE(q.value(0).toString(), QStringLiteral("00960024"));

        // Past a hundred codes nothing is saved.
        for (int code = 300; code < 400; ++code)
            form.AddOrRemove(QStringLiteral("%1").arg(code, 4, 10, QLatin1Char('0')), false);
        bool told = false;
        // The second handler is armed only once the question is answered, because the refusal
        // arrives in a dialog of its own.
        onDialog([&told](TMB *question) {
            button(question, "Yes")->click();
            // The message comes in a dialog of its own once the question closed.
            onDialog([&told](TMB *d) {
                told = true;
                button(d, "OK")->click();
            });
        });
        form.BitBtn1Click();
        QTRY_VERIFY(told);
        // The row must still hold the string saved before the refusal.
        QVERIFY(q.exec(QStringLiteral("SELECT Access1 FROM AccessLevel WHERE AccessLevel = 2")) && q.next());
        QCOMPARE(q.value(0).toString(), QStringLiteral("00960024"));
        form.close();
        // Restores level 2's codes for the later tests.
        sql(QStringLiteral("UPDATE AccessLevel SET Access1 = '00230096' WHERE AccessLevel = 2"));
    }

    // The administrator's operator window: passwords typed in upper case
    // and stored hashed, mismatches and taken names refused with nothing
    // written, a rename keeping the password, operator 1's names kept, a
    // new operator numbered by the server.
    void operatorWindow()
    {
        // Operator 3 starts with no password, so its Password column is NULL.
        sql(QStringLiteral("INSERT INTO Operators (UserID, NicName, FirstName, LastName, AccessLevel) "
                           "VALUES (3, 'CASHIER', 'Sara', 'Karimi', 2)"));
        login(QStringLiteral("ADMIN"), QString(), 1);
        m_main->SetAccessLevel();
        TModifyUserForm1 form(m_main.get());
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        auto *grid = form.findChild<QTableView *>(QStringLiteral("DBGrid1"));
        auto *last = form.findChild<QLineEdit *>(QStringLiteral("DBEdit1"));
        auto *first = form.findChild<QLineEdit *>(QStringLiteral("DBEdit2"));
        auto *user = form.findChild<QLineEdit *>(QStringLiteral("DBEdit3"));
        auto *pw = form.findChild<QLineEdit *>(QStringLiteral("Edit5"));
        auto *again = form.findChild<QLineEdit *>(QStringLiteral("Edit6"));
        QVERIFY(grid->isEnabled());
        QCOMPARE(user->text(), QStringLiteral("ADMIN")); // the own row first
        // Moves the OP dataset to the operator and checks that the grid's current row, counted
        // from 0, follows RecNo, counted from 1.
        const auto pick = [&](int userId) {
            QVERIFY(m_client.dm().OP->Locate(QStringLiteral("UserID"), userId));
            QCOMPARE(grid->currentIndex().row() + 1, m_client.dm().OP->RecNo());
        };
        // Types key by key instead of calling setText, so the field's own key handling runs; that
        // handling is what turns "abc" into "ABC".
        const auto type = [](QLineEdit *e, const QString &text) {
            e->clear();
            QTest::keyClicks(e, text);
        };

        pick(3);
        QCOMPARE(last->text(), QStringLiteral("Karimi"));
        type(pw, QStringLiteral("abc"));
        type(again, QStringLiteral("abd"));
        QCOMPARE(pw->text(), QStringLiteral("ABC"));
        // Mismatching passwords bring one message, clear both fields and leave the stored password
        // NULL.
        QCOMPARE(confirm(form, {QStringLiteral("OK")}),
                 QStringList{QStringLiteral("كلمه هاي عبور يكسان نمي باشند")});
        QVERIFY(pw->text().isEmpty() && again->text().isEmpty());
        QVERIFY(m_client.value(QStringLiteral("SELECT Password FROM Operators WHERE UserID = 3")).isNull());

        type(pw, QStringLiteral("abc"));
        type(again, QStringLiteral("abc"));
        // Matching passwords bring one confirmation, answered Yes. The stored value then starts
        // with the pbkdf2-sha256$ prefix.
        QCOMPARE(confirm(form, {QStringLiteral("Yes")}).size(), 1);
        QVERIFY(m_client.value(QStringLiteral("SELECT Password FROM Operators WHERE UserID = 3"))
                    .toString()
                    .startsWith(QLatin1String("pbkdf2-sha256$")));
        // Passwords are checked in upper case: "ABC" logs in, while "ABD" yields -1.
        QCOMPARE(loginAnswer(QStringLiteral("CASHIER"), QStringLiteral("ABC")), 3);
        QCOMPARE(loginAnswer(QStringLiteral("CASHIER"), QStringLiteral("ABD")), -1);
        // The login answers above went to the server's Login, so the administrator logs in again
        // before editing further.
        login(QStringLiteral("ADMIN"), QString(), 1);

        // A rename keeps the password.
        pick(3);
        // A new user name and first name without retyping the password; the old password must
        // still log in under the new name.
        type(user, QStringLiteral("TELLER"));
        type(first, QStringLiteral("Sarah"));
        QCOMPARE(confirm(form, {QStringLiteral("Yes")}).size(), 1);
        QCOMPARE(m_client.value(
                     QStringLiteral("SELECT NicName || ' ' || FirstName FROM Operators WHERE UserID = 3")),
                 QVariant(QStringLiteral("TELLER Sarah")));
        QCOMPARE(loginAnswer(QStringLiteral("TELLER"), QStringLiteral("ABC")), 3);
        login(QStringLiteral("ADMIN"), QString(), 1);

        // Another operator's user name, in any letter case.
        pick(3);
        // Lower-case "clerk" still matches operator 2's "CLERK". The refusal leaves operator 3's
        // name unchanged.
        type(user, QStringLiteral("clerk"));
        QCOMPARE(confirm(form, {QStringLiteral("OK")}),
                 QStringList{QStringLiteral("نام اپراتوري مورد نظر هم اكنون موجود است")});
        QCOMPARE(m_client.value(QStringLiteral("SELECT NicName FROM Operators WHERE UserID = 3")),
                 QVariant(QStringLiteral("TELLER")));

        // Operator 1: only the password could change; its names stay.
        pick(1);
        // For operator 1 the confirmation still appears and is answered, but the first name stays
        // as it was.
        type(first, QStringLiteral("Someone"));
        QCOMPARE(confirm(form, {QStringLiteral("Yes")}).size(), 1);
        QVERIFY(
            m_client.value(QStringLiteral("SELECT FirstName FROM Operators WHERE UserID = 1")).toString() !=
            QLatin1String("Someone"));

        // A new operator: a new row of the grid, numbered by the server.
        const int rows = m_client.dm().OP->RecordCount();
        grid->setFocus();
        // The Insert key on the grid appends an empty operator row to OP.
        QTest::keyClick(grid, Qt::Key_Insert);
        QCOMPARE(m_client.dm().OP->RecordCount(), rows + 1);
        QVERIFY(last->text().isEmpty());
        type(last, QStringLiteral("Tehrani"));
        type(first, QStringLiteral("Ali"));
        // Without a user name the save is refused with one message.
        QCOMPARE(confirm(form, {QStringLiteral("OK")}),
                 QStringList{QStringLiteral("قبل از ثبت پرونده ابتدا كليه مشخصات آن را وارد كنيد.")});
        type(user, QStringLiteral("NEWOP"));
        auto *level = form.findChild<QComboBox *>(QStringLiteral("DBLookupComboBox1"));
        level->setCurrentIndex(level->findData(2));
        type(pw, QStringLiteral("xyz"));
        type(again, QStringLiteral("xyz"));
        QCOMPARE(confirm(form, {QStringLiteral("Yes")}).size(), 1);
        // The new operator's UserID must be the largest in the table and above the existing 3,
        // since the server assigns it.
        QCOMPARE(m_client.value(QStringLiteral("SELECT UserID FROM Operators WHERE NicName = 'NEWOP'")),
                 m_client.value(QStringLiteral("SELECT MAX(UserID) FROM Operators")));
        QCOMPARE(m_client.value(QStringLiteral("SELECT AccessLevel FROM Operators WHERE NicName = 'NEWOP'"))
                     .toInt(),
                 2);
        const int newId =
            m_client.value(QStringLiteral("SELECT UserID FROM Operators WHERE NicName = 'NEWOP'")).toInt();
        QVERIFY(newId > 3);
        saveShot(&form, "modifyuserform1");
        form.close();
        // The new password, typed in lower case, logs in as "XYZ".
        QCOMPARE(loginAnswer(QStringLiteral("NEWOP"), QStringLiteral("XYZ")), newId);
        // Removes the operators this test added, leaving 1 and 2 for the later tests.
        sql(QStringLiteral("DELETE FROM Operators WHERE UserID >= 3"));
        login(QStringLiteral("ADMIN"), QString(), 1);
    }

    // An operator of another level sees only the own password.
    void operatorWindowForAnOperator()
    {
        login(QStringLiteral("CLERK"), QStringLiteral("PW"), 2);
        m_main->SetAccessLevel();
        {
            TModifyUserForm1 form(m_main.get());
            form.show();
            QVERIFY(QTest::qWaitForWindowExposed(&form));
            // A non-administrator can't pick another operator or edit names and level; only the
            // password fields stay usable.
            for (const char *name : {"DBGrid1", "DBEdit1", "DBEdit2", "DBEdit3", "DBLookupComboBox1"})
                QVERIFY2(!form.findChild<QWidget *>(QLatin1String(name))->isEnabled(), name);
            QCOMPARE(form.findChild<QLineEdit *>(QStringLiteral("DBEdit3"))->text(), QStringLiteral("CLERK"));
            // The window's focus child, also while no window manager has activated it.
            QCOMPARE(form.focusWidget(), form.findChild<QWidget *>(QStringLiteral("Edit5")));
            form.findChild<QLineEdit *>(QStringLiteral("Edit5"))->setText(QStringLiteral("NEWPW"));
            form.findChild<QLineEdit *>(QStringLiteral("Edit6"))->setText(QStringLiteral("NEWPW"));
            // The form is destroyed at the end of this block, before the login checks below.
            QCOMPARE(confirm(form, {QStringLiteral("Yes")}).size(), 1);
            saveShot(&form, "modifyuserform1-operator");
        }
        // CLERK's password is then set back to "PW" through SetPassword, so later logins with "PW"
        // still work.
        QCOMPARE(loginAnswer(QStringLiteral("CLERK"), QStringLiteral("NEWPW")), 2);
        QVariantList back{2, QStringLiteral("PW")};
        m_client.dm().call(QStringLiteral("SetPassword"), back);
        QCOMPARE(loginAnswer(QStringLiteral("CLERK"), QStringLiteral("PW")), 2);
    }

    // What the server refuses whatever the client sends: another
    // operator's password, levels, storage rights and operators' rows for
    // anyone but an administrator; for the administrator, operator 1's
    // names, a taken user name and an empty password.
    void serverGuardsOperators()
    {
        // Returns the exception's text, or an empty string when the action succeeded.
        const auto refused = [this](const std::function<void()> &action) -> QString {
            try {
                action();
            } catch (const std::exception &e) {
                return QString::fromUtf8(e.what());
            }
            return QString();
        };
        // Reopens OP so it holds fresh rows, edits one field of one operator and posts it.
        // ApplyUpdates(0) returns the number of failed updates. On failure, the first update
        // error's message is thrown, so refused() returns the server's own words.
        const auto editOperator = [this](int userId, const char *field, const QString &value) {
            ClientDataSet *op = m_client.dm().OP;
            op->Close();
            op->Open();
            if (!op->Locate(QStringLiteral("UserID"), userId))
                throw std::runtime_error("no such operator");
            op->Edit();
            op->FieldByName(QString::fromLatin1(field)).setAsString(value);
            op->Post();
            const int failed = op->ApplyUpdates(0);
            const QString message = failed ? op->UpdateErrors().first().message : QString();
            op->Close();
            if (failed)
                throw std::runtime_error(message.toStdString());
        };
        // Operator 2's hash, kept to prove at the end that a refused empty password left it
        // untouched.
        const QVariant clerkHash =
            m_client.value(QStringLiteral("SELECT Password FROM Operators WHERE UserID = 2"));

        login(QStringLiteral("CLERK"), QStringLiteral("PW"), 2);
        // As CLERK: setting operator 1's password, raising the own level, renaming a level and
        // adding a storage right must each be refused.
        QVERIFY(!refused([this] {
                     QVariantList args{1, QStringLiteral("X")};
                     m_client.dm().call(QStringLiteral("SetPassword"), args);
                 }).isEmpty());
        QVERIFY(!refused([&] { editOperator(2, "AccessLevel", QStringLiteral("1")); }).isEmpty());
        QVERIFY(!refused([this] {
                     ClientDataSet *al = m_client.dm().AL;
                     al->Close();
                     al->Open();
                     al->Locate(QStringLiteral("AccessLevel"), 2);
                     al->Edit();
                     al->FieldByName(QStringLiteral("AccessName")).setAsString(QStringLiteral("Mine"));
                     al->Post();
                     const int failed = al->ApplyUpdates(0);
                     al->Close();
                     if (failed)
                         throw std::runtime_error("refused");
                 }).isEmpty());
        QVERIFY(!refused([this] {
                     ClientDataSet *st = m_client.dm().StorageAccess;
                     st->Close();
                     st->Open();
                     st->Append();
                     st->FieldByName(QStringLiteral("AccessLevel")).setAsInteger(2);
                     st->FieldByName(QStringLiteral("StorageNo")).setAsInteger(1);
                     st->Post();
                     const int failed = st->ApplyUpdates(0);
                     st->Close();
                     if (failed)
                         throw std::runtime_error("refused");
                 }).isEmpty());
        // No storage right was added, the level kept its name, and operator 1 still has a
        // password.
        QCOMPARE(m_client.value(QStringLiteral("SELECT COUNT(*) FROM StorageAccess")).toInt(), 0);
        QCOMPARE(m_client.value(QStringLiteral(
                     "SELECT AccessLevel || AccessName FROM AccessLevel WHERE AccessLevel = 2")),
                 QVariant(QStringLiteral("2Clerks")));
        QCOMPARE(m_client.value(QStringLiteral("SELECT Password FROM Operators WHERE UserID = 1")).isNull(),
                 false);

        login(QStringLiteral("ADMIN"), QString(), 1);
        // Told why in the server's own words; the server's log has the detail.
        QFile serverLog(Home::file(QStringLiteral("ostravelErr.Txt")));
        // The log's size before the refused edit, so only what is appended afterwards is read.
        const qint64 logged = serverLog.size();
        QCOMPARE(refused([&] { editOperator(1, "FirstName", QStringLiteral("Other")); }),
                 QStringLiteral("نامها، نام كاربري و سطح دسترسي مدير سيستم (اپراتور شماره يك) تغيير نمي كند "
                                "و حذف نمي شود."));
        QVERIFY(serverLog.open(QIODevice::ReadOnly) && serverLog.seek(logged));
        // The appended part of the server's log must mention "Operator 1".
        QVERIFY(serverLog.readAll().contains("Operator 1"));
        // Renaming operator 2 to "admin" collides with ADMIN despite the letter case, and the name
        // stays CLERK.
        QCOMPARE(refused([&] { editOperator(2, "NicName", QStringLiteral("admin")); }),
                 QStringLiteral("نام اپراتوري مورد نظر هم اكنون موجود است"));
        QCOMPARE(m_client.value(QStringLiteral("SELECT NicName FROM Operators WHERE UserID = 2")),
                 QVariant(QStringLiteral("CLERK")));
        // An empty password for operator 2 is refused even for the administrator.
        QVERIFY(!refused([this] {
                     QVariantList args{2, QString()};
                     m_client.dm().call(QStringLiteral("SetPassword"), args);
                 }).isEmpty());
        QCOMPARE(m_client.value(QStringLiteral("SELECT Password FROM Operators WHERE UserID = 2")),
                 clerkHash);
    }

    // The level-2 operator's main window, and its menus opened.
    void lookOfTheMenus()
    {
        login(QStringLiteral("CLERK"), QStringLiteral("PW"), 2);
        m_main->SetAccessLevel();
        m_main->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_main.get()));
        saveShot(m_main.get(), "mainform-level2");
        // Each menu is popped up at a fixed point, photographed once it is exposed, and hidden
        // again before the next one.
        for (const char *name : {"N3", "N17", "N18", "N89", "N79"}) {
            QMenu *menu = m_main->menu(QString::fromLatin1(name));
            menu->popup(m_main->mapToGlobal(QPoint(500, 60)));
            QVERIFY(QTest::qWaitForWindowExposed(menu));
            saveShot(menu, QByteArray("menu-") + name);
            menu->hide();
        }
        // The pop-up is photographed the same way.
        m_main->BuySelPopup->popup(m_main->mapToGlobal(QPoint(500, 200)));
        QVERIFY(QTest::qWaitForWindowExposed(m_main->BuySelPopup));
        saveShot(m_main->BuySelPopup, "popup-buysel");
        m_main->BuySelPopup->hide();
        m_main->hide();
    }
};

// QTEST_MAIN creates the application object and runs every private slot in declaration order. The
// moc include supplies the meta-object code for the Q_OBJECT classes declared in this file.
QTEST_MAIN(TstMainMenu)
#include "tst_mainmenu.moc"

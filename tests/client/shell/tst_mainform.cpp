// The client's main window, login dialog and shared windows against the
// real server program (ostravel) started by the test, reached through a
// proxy that records every operation the client calls.

#include "client/admin/help/helpform1.h"
#include "client/admin/windows.h"
#include "client/shell/application.h"
#include "client/shell/baseform.h"
#include "client/shell/clientcatalogue.h"
#include "client/shell/clientstate.h"
#include "client/shell/dm1.h"
#include "client/shell/helppages.h"
#include "client/shell/login.h"
#include "client/shell/mainform.h"
#include "client/shell/termsform1.h"
#include "client/shell/windowregistry.h"
#include "client/shell/windows.h"
#include "common/core/config.h"
#include "common/core/errorlog.h"
#include "common/core/home.h"
#include "common/core/password.h"
#include "common/ui/tmb.h"
#include "platform/core/datasources.h"
#include "platform/core/registry.h"
#include "platform/core/serverkey.h"
#include "platform/core/wire/client.h"
#include "platform/core/wire/frame.h"
#include "platform/core/wire/server.h"
#include "platform/ui/fonts.h"
#include "server/db/schema/template.h"
#include "tests/support/clientfixture.h"
#include "tests/support/dialogdriver.h"
#include "tests/support/modalscript.h"

#include <QAccessible>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScopeGuard>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardItemModel>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <QToolButton>
#include <QWheelEvent>
#include <memory>
#include <unistd.h>

using namespace korvalis;
using namespace testing;

namespace {

const QString kPeriodTitle = QStringLiteral("سال مالي 1403");

TLogin *asLogin(QWidget *w)
{
    return static_cast<TLogin *>(w);
}

void cancelLogin(QWidget *w)
{
    asLogin(w)->findChild<QPushButton *>(QStringLiteral("BitBtn2"))->click();
}

// A window the tests put in the registry in place of one not built yet:
// counts its uses and closes as soon as it shows.
class CountingWindow : public QDialog
{
    Q_OBJECT
public:
    explicit CountingWindow(int *count, QWidget *parent) : QDialog(parent), m_count(count) {}
    Q_INVOKABLE void BackUp1() { ++*m_count; }

protected:
    void showEvent(QShowEvent *event) override
    {
        QDialog::showEvent(event);
        ++*m_count;
        QTimer::singleShot(0, this, &QDialog::reject);
    }

private:
    int *m_count;
};

int logEntries()
{
    QFile f(errorLogPath());
    return f.open(QIODevice::ReadOnly) ? int(f.readAll().count("\r\r\n")) : 0;
}

} // namespace

class TstMainForm : public QObject
{
    Q_OBJECT

    ClientFixture m_client;
    std::unique_ptr<TMainForm> m_main;
    // Uses of the windows the tests put in the registry.
    int m_storages = 0, m_phoneBooks = 0, m_backUps = 0;

    void sql(const QString &statement, const QVariantList &values = {})
    {
        QVERIFY(m_client.sql(statement, values));
    }

    // The login dialog through the main window's login step.
    void runLogin1(ModalScript &script)
    {
        m_main->Login1();
        QTRY_VERIFY_WITH_TIMEOUT(script.finished(), 10000);
    }

    // Logs the test's session in as the administrator (date inside the period).
    void loginAdmin()
    {
        State.WorkingDate = 14030615;
        ModalScript script;
        script.login();
        runLogin1(script);
        QCOMPARE(State.CurrentUserID, 1);
    }

private slots:
    void initTestCase()
    {
        QGuiApplication::setApplicationDisplayName(QStringLiteral("Korvalis"));
        setTerminateAction([] {});
        QString error;
        QVERIFY2(m_client.preparePeriod(kPeriodTitle, 14030101, 14031229, &error), qPrintable(error));
        // A second operator, for a login that is live elsewhere.
        sql(QStringLiteral(
                "INSERT INTO Operators (UserID, NicName, Password, FirstName, LastName, AccessLevel, "
                "Connected) VALUES (2, 'CLERK', ?, 'Clerk', 'Two', 1, 0)"),
            {GetPassword1(QStringLiteral("CLERK"), QString())});
        // An operator with a password, for a refused one typed before it.
        sql(QStringLiteral(
                "INSERT INTO Operators (UserID, NicName, Password, FirstName, LastName, AccessLevel, "
                "Connected) VALUES (3, 'KEEPER', ?, 'Keeper', 'Three', 1, 0)"),
            {GetPassword1(QStringLiteral("KEEPER"), QStringLiteral("SESAME"))});

        QVERIFY2(m_client.startServer(&error, ClientFixture::Recorded), qPrintable(error));
        registerShellWindows();
        registerAdminWindows();
        m_main = std::make_unique<TMainForm>();
        m_main->setStartOnShow(false);
        m_main->Timer1->stop();
    }

    void cleanupTestCase()
    {
        m_main.reset();
        Windows().releaseAll();
        m_client.stop();
    }

    void init()
    {
        resetTermination();
        m_client.proxy().clear();
    }

    // The terms show while the largest voucher number is below 99.
    void termsForYoungPeriod_data()
    {
        QTest::addColumn<int>("largest");
        QTest::addColumn<bool>("shown");
        QTest::newRow("no voucher") << 0 << true;
        QTest::newRow("98") << 98 << true;
        QTest::newRow("99") << 99 << false;
    }
    void termsForYoungPeriod()
    {
        QFETCH(int, largest);
        QFETCH(bool, shown);
        sql(QStringLiteral("DELETE FROM Account"));
        if (largest)
            sql(QStringLiteral("INSERT INTO Account (SanadNum, Date1, UserID) VALUES (?, 14030101, 1)"),
                {largest});
        bool seen = false;
        QString reminder;
        ModalScript script;
        if (shown) {
            // Without the tick the reminder shows and the window stays.
            script
                .then("korvalis::TTermsForm1",
                      [](QWidget *w) { w->findChild<QPushButton *>(QStringLiteral("BitBtn1"))->click(); })
                .then("korvalis::TMB",
                      [&](QWidget *w) {
                          reminder = label(static_cast<TMB *>(w));
                          button(static_cast<TMB *>(w), "OK")->click();
                      })
                .then("korvalis::TTermsForm1", [&](QWidget *w) {
                    seen = true;
                    w->findChild<QCheckBox *>(QStringLiteral("CheckBox1"))->setChecked(true);
                    w->findChild<QPushButton *>(QStringLiteral("BitBtn1"))->click();
                });
        }
        m_main->showTermsWhenYoung();
        QCOMPARE(seen, shown);
        QVERIFY(!ApplicationTerminated());
        if (shown)
            QCOMPARE(reminder, QStringLiteral("لطفا ابتدا پذيرش مفاد فوق را تاييد نمائيد"));
    }

    // "انصراف", and Escape typed at the window with the box unticked, end
    // the program: the terms are never skipped.
    void termsCancelEndsTheProgram_data()
    {
        QTest::addColumn<bool>("escape");
        QTest::newRow("cancel button") << false;
        QTest::newRow("Escape") << true;
    }
    void termsCancelEndsTheProgram()
    {
        QFETCH(bool, escape);
        ModalScript script;
        script.then("korvalis::TTermsForm1", [escape](QWidget *w) {
            if (escape)
                QTest::keyClick(w->windowHandle(), Qt::Key_Escape);
            else
                QTest::mouseClick(w->findChild<QPushButton *>(QStringLiteral("BitBtn2")), Qt::LeftButton);
        });
        m_main->N258Click();
        QVERIFY(script.finished());
        QVERIFY(ApplicationTerminated());
    }

    void cancelledLoginEndsWithoutLogin()
    {
        ModalScript script;
        script.then("korvalis::TLogin", cancelLogin);
        runLogin1(script);
        QVERIFY(ApplicationTerminated());
        QCOMPARE(State.CurrentUserID, -1);
        QVERIFY(m_client.proxy().calls(QStringLiteral("Login")).isEmpty());
    }

    // The name typed in lower case reaches the server in upper case; the
    // working date inside the period goes to the server unasked.
    void loginSendsUpperCaseAndDate()
    {
        loginAdmin();
        const QList<RecordedCall> logins = m_client.proxy().calls(QStringLiteral("Login"));
        QCOMPARE(logins.size(), 1);
        QCOMPARE(logins[0].args.value(0).toString(), QStringLiteral("ADMIN"));
        const QList<RecordedCall> dates = m_client.proxy().calls(QStringLiteral("SetDate"));
        QCOMPARE(dates.size(), 1);
        QCOMPARE(dates[0].args.value(0).toInt(), 14030615);
        QCOMPARE(m_main->panelText(0), QStringLiteral("1403/06/15"));
        QVERIFY(!State.ProgrammerMode);
        QVERIFY(!ApplicationTerminated());
    }

    // A refused login shows its message and leaves the dialog open.
    void refusedLogin_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("liveElsewhere");
        QTest::addColumn<QString>("message");
        QTest::newRow("wrong password") << "admin"
                                        << "nope" << false << QStringLiteral("كلمه عبور يافت نشد");
        QTest::newRow("unknown operator") << "nobody"
                                          << "" << false << QStringLiteral("كلمه عبور يافت نشد");
        QTest::newRow("operator active") << "clerk"
                                         << "" << true << QStringLiteral("كاربر مورد نظر هم اكنون فعال است");
    }
    void refusedLogin()
    {
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(bool, liveElsewhere);
        QFETCH(QString, message);
        WireClient other;
        if (liveElsewhere) {
            QString error;
            QVERIFY2(other.connectToServer(QStringLiteral("127.0.0.1"), m_client.serverPort(),
                                           loadServerKey(serverKeyPath()), &error),
                     qPrintable(error));
            QVariantList args{QStringLiteral("CLERK"), QString()};
            QCOMPARE(other.call(QStringLiteral("Login"), args).toInt(), 2);
        }
        QString shown;
        QString focusAfter;
        ModalScript script;
        script.login(user, password)
            .then("korvalis::TMB",
                  [&](QWidget *w) {
                      shown = label(static_cast<TMB *>(w));
                      button(static_cast<TMB *>(w), "OK")->click();
                  })
            .then(
                "korvalis::TLogin",
                [&](QWidget *w) {
                    focusAfter = w->focusWidget()->objectName();
                    cancelLogin(w);
                },
                // once the login step has ended
                [](QWidget *w) {
                    return w->findChild<QPushButton *>(QStringLiteral("BitBtn1"))->isEnabled();
                });
        runLogin1(script);
        QCOMPARE(shown, message);
        QCOMPARE(focusAfter, QStringLiteral("Edit2"));
        QCOMPARE(m_client.proxy().calls(QStringLiteral("Login")).size(), 1);
        QVERIFY(m_client.proxy().calls(QStringLiteral("SetDate")).isEmpty());
    }

    // After "كلمه عبور يافت نشد" the password box is empty (as the
    // accessibility interface reads it) and has the focus; the right password
    // typed next logs in, never appended to the refused one.
    void refusedPasswordLeavesAnEmptyBox()
    {
        State.WorkingDate = 14030615;
        QString shown, left, read = QStringLiteral("?");
        bool focused = false;
        ModalScript script;
        script.login(QStringLiteral("keeper"), QStringLiteral("SESAM"))
            .then("korvalis::TMB",
                  [&](QWidget *w) {
                      shown = label(static_cast<TMB *>(w));
                      button(static_cast<TMB *>(w), "OK")->click();
                  })
            .then(
                "korvalis::TLogin",
                [&](QWidget *w) {
                    auto *box = w->findChild<QLineEdit *>(QStringLiteral("Edit2"));
                    left = box->text();
                    focused = w->focusWidget() == box;
                    read = QAccessible::queryAccessibleInterface(box)->text(QAccessible::Value);
                    QTest::keyClicks(box, QStringLiteral("SESAME"));
                    QTest::mouseClick(w->findChild<QPushButton *>(QStringLiteral("BitBtn1")), Qt::LeftButton);
                },
                [](QWidget *w) {
                    return w->findChild<QPushButton *>(QStringLiteral("BitBtn1"))->isEnabled();
                });
        runLogin1(script);
        QCOMPARE(shown, QStringLiteral("كلمه عبور يافت نشد"));
        QCOMPARE(left, QString());
        QVERIFY(focused);
        QCOMPARE(read, QString());
        QCOMPARE(State.CurrentUserID, 3);
        QCOMPARE(m_client.proxy().calls(QStringLiteral("Login")).size(), 2);
    }

    void doubleClickSendsOneLogin()
    {
        State.WorkingDate = 14030615;
        ModalScript script;
        script.then("korvalis::TLogin", [](QWidget *w) {
            QTest::keyClicks(w->findChild<QLineEdit *>(QStringLiteral("Edit1")), QStringLiteral("admin"));
            QPushButton *ok = w->findChild<QPushButton *>(QStringLiteral("BitBtn1"));
            QTest::mouseDClick(ok, Qt::LeftButton);
            ok->click();
        });
        runLogin1(script);
        QCOMPARE(State.CurrentUserID, 1);
        QCOMPARE(m_client.proxy().calls(QStringLiteral("Login")).size(), 1);
        QCOMPARE(m_client.proxy().calls(QStringLiteral("SetDate")).size(), 1);
    }

    // With the clock past the period the box offers its last day; a date
    // outside asks again; "خير" ends the program without a date sent.
    void dateOutsideThePeriod()
    {
        State.WorkingDate = 14040115;
        QStringList offered;
        ModalScript script;
        script.login()
            .then("korvalis::TMB",
                  [&](QWidget *w) {
                      auto *box = static_cast<TMB *>(w);
                      offered << edit(box)->text();
                      edit(box)->setText(QStringLiteral("1404/01/10"));
                      button(box, "Yes")->click();
                  })
            .then("korvalis::TMB", [&](QWidget *w) {
                auto *box = static_cast<TMB *>(w);
                offered << edit(box)->text();
                button(box, "No")->click();
            });
        runLogin1(script);
        QCOMPARE(offered, QStringList({QStringLiteral("1403/12/29"), QStringLiteral("1403/12/29")}));
        QVERIFY(ApplicationTerminated());
        QCOMPARE(m_client.proxy().calls(QStringLiteral("Login")).size(), 1);
        QVERIFY(m_client.proxy().calls(QStringLiteral("SetDate")).isEmpty());
    }

    // The first activation: a date inside the period chosen in the box, then
    // the status panels, the caption and the presence text on the server.
    void sessionStart()
    {
        sql(QStringLiteral("DELETE FROM Account"));
        sql(QStringLiteral("INSERT INTO Account (SanadNum, Date1, UserID) VALUES (99, 14030101, 1)"));
        State.SessionStarted = false;
        State.WorkingDate = 14040115;
        for (int i = 0; i < 5; ++i)
            m_main->setPanelText(i, QString());
        // The stored-report entries come with the session, not before it.
        const auto reportEntries = [this] {
            QStringList texts;
            for (QAction *a : m_main->findChild<QMenu *>(QStringLiteral("N174"))->actions()) {
                if (a->objectName().startsWith(QLatin1String("RPT")))
                    texts << a->text();
            }
            return texts;
        };
        const int logBefore = logEntries();
        ModalScript script;
        script.login().then("korvalis::TMB", [](QWidget *w) {
            edit(static_cast<TMB *>(w))->setText(QStringLiteral("1403/12/20"));
            button(static_cast<TMB *>(w), "Yes")->click();
        });
        m_main->FormActivate();
        QVERIFY(script.finished());
        QVERIFY2(reportEntries().contains(QStringLiteral("حواله انبار")),
                 qPrintable(reportEntries().join(u',')));
        QVERIFY(reportEntries().contains(QStringLiteral("رسيد انبار")));
        // A fresh session start writes nothing into the error log.
        QCOMPARE(logEntries() - logBefore, 0);
        QVERIFY(!ApplicationTerminated());
        QVERIFY(State.SessionStarted);
        QCOMPARE(m_client.proxy().calls(QStringLiteral("SetDate")).value(0).args.value(0).toInt(), 14031220);
        QCOMPARE(State.WorkingDate, 14031220);
        QCOMPARE(m_main->panelText(0), QStringLiteral("1403/12/20"));
        QCOMPARE(m_main->panelText(2), QStringLiteral("مدير سيستم ( مدير )"));
        QCOMPARE(m_main->panelText(3), QStringLiteral("انبار مرکزي"));
        QVERIFY(!m_main->panelText(4).isEmpty());
        QCOMPARE(State.ActiveStorageNo, 1);
        QCOMPARE(State.UserAccessLevel, 1);
        QVERIFY(State.UserIsAdministrator);
        QCOMPARE(m_main->windowTitle(), QStringLiteral("سيستم حسابداري نگارش 5 -- ") + kPeriodTitle);
        QCOMPARE(
            m_client.value(QStringLiteral("SELECT UseMessage FROM Operators WHERE UserID = 1")).toString(),
            QStringLiteral("سرويس گيرنده"));
        QVERIFY(!m_main->item(QStringLiteral("N173"))->isVisible());
        QVERIFY(m_main->item(QStringLiteral("N224"))->isEnabled());
        QVERIFY(!m_main->item(QStringLiteral("N223"))->isEnabled());
        // The session start switched the timer on; the tests tick it by hand.
        m_main->Timer1->stop();
    }

    // The picture guide runs the program its setting names; without one,
    // shared message 37 asks for the disc.
    void pictureGuide()
    {
        const QString key = QStringLiteral("Korvalis\\Other");
        QVERIFY(Registry().writeString(key, QStringLiteral("PictureGuide"), QString()));
        QString shown;
        onDialog([&](TMB *d) {
            shown = label(d);
            button(d, "OK")->click();
        });
        m_main->N170Click();
        QCOMPARE(shown,
                 QStringLiteral("لطفا CD حسابداري را درون درايو قرار داده و  راهنما را مجددا اجرا كنيد"));
        QVERIFY(Registry().writeString(key, QStringLiteral("PictureGuide"), QStringLiteral("true --guide")));
        bool asked = false;
        QTimer guard;
        guard.setInterval(0);
        connect(&guard, &QTimer::timeout, [&] {
            if (auto *d = qobject_cast<TMB *>(QApplication::activeModalWidget())) {
                asked = true;
                button(d, "OK")->click();
            }
        });
        guard.start();
        m_main->N170Click();
        QTest::qWait(20);
        QVERIFY(!asked);
    }

    // A window of the shell tells the server its caption when activated.
    void windowAnnouncesCaption()
    {
        TBaseForm window(m_main.get());
        window.setWindowTitle(QStringLiteral("پنجره آزمايشي"));
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QTRY_VERIFY(!m_client.proxy().calls(QStringLiteral("SetMyState")).isEmpty());
        QCOMPARE(m_client.proxy().calls(QStringLiteral("SetMyState")).last().args.value(0).toString(),
                 QStringLiteral("پنجره آزمايشي"));
    }

    // A failed save: logged, the pending work undone, client message 1 shown.
    void guardedSave()
    {
        TBaseForm window;
        bool undone = false;
        QString shown;
        onDialog([&](TMB *d) {
            shown = label(d);
            button(d, "OK")->click();
        });
        const int before = logEntries();
        const bool saved =
            window.saveGuarded([] { throw std::runtime_error("disk full"); }, [&] { undone = true; });
        QVERIFY(!saved);
        QVERIFY(undone);
        QCOMPARE(logEntries(), before + 1);
        QCOMPARE(shown, QStringLiteral("امكان ثبت اطلاعات وجود ندارد"));
        QVERIFY(window.saveGuarded([] {}));
    }

    void registry()
    {
        // A resident window is made once; a window of one command anew.
        QDialog *first = Windows().resident(QStringLiteral("TLogin"));
        QCOMPARE(Windows().resident(QStringLiteral("TLogin")), first);
        Windows().release(QStringLiteral("TLogin"));
        QVERIFY(!Windows().isResident(QStringLiteral("TTestForm")));
        // A window not built yet: shared message 49.
        QString shown;
        onDialog([&](TMB *d) {
            shown = label(d);
            button(d, "OK")->click();
        });
        QCOMPARE(Windows().show(QStringLiteral("TSelForm1")), -1);
        QCOMPARE(shown, QStringLiteral("اين بخش در وضعيت طراحي مي باشد."));
    }

    // F9 runs the active-storage command once wherever it is pressed; F8
    // opens the phone book from any window.
    void keysFromAnyWindow()
    {
        int &storages = m_storages, &phoneBooks = m_phoneBooks;
        Windows().add(QStringLiteral("TActiveStorageForm1"),
                      [this](QWidget *p) { return new CountingWindow(&m_storages, p); });
        Windows().add(QStringLiteral("TTelForm1"),
                      [this](QWidget *p) { return new CountingWindow(&m_phoneBooks, p); });
        // Keys are typed into a window, as the keyboard does.
        m_main->show();
        m_main->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_main.get()));
        QTest::keyClick(m_main->windowHandle(), Qt::Key_F9);
        QTRY_COMPARE(storages, 1);
        QTest::keyClick(m_main->windowHandle(), Qt::Key_F8);
        QTRY_COMPARE(phoneBooks, 1);

        TBaseForm other(m_main.get());
        auto *edit = new QLineEdit(&other);
        other.show();
        other.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&other));
        edit->setFocus();
        QTest::keyClick(other.windowHandle(), Qt::Key_F9);
        QTRY_COMPARE(storages, 2);
        QTest::keyClick(other.windowHandle(), Qt::Key_F8);
        QTRY_COMPARE(phoneBooks, 2);
        QTest::qWait(50);
        QCOMPARE(storages, 2);
        QCOMPARE(phoneBooks, 2);
    }

    // F12 typed at a window switches the key map once a press, both ways:
    // keys typed into a Persian field between the presses come out in the
    // map in force.
    void f12SwitchesOncePerPress()
    {
        TBaseForm window(m_main.get());
        auto *name = new QLineEdit(&window);
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        name->setFocus();
        TMB::SetPersian();
        const auto type = [&](Qt::Key key) { QTest::keyClick(window.windowHandle(), key); };
        type(Qt::Key_A);
        type(Qt::Key_F12);
        QVERIFY(TMB::IsEnglish());
        type(Qt::Key_A);
        type(Qt::Key_F12);
        QVERIFY(!TMB::IsEnglish());
        type(Qt::Key_A);
        type(Qt::Key_F12);
        type(Qt::Key_F12);
        type(Qt::Key_A);
        QCOMPARE(name->text(), QString::fromUtf16(u"\u0634a\u0634\u0634"));
        TMB::SetPersian();
    }

    // The wheel moves the focused grid's current row, up away from the user.
    void wheelMovesRow()
    {
        TBaseForm window(m_main.get());
        auto *grid = new QTableView(&window);
        QStandardItemModel model(5, 1);
        grid->setModel(&model);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        grid->setFocus();
        grid->setCurrentIndex(model.index(2, 0));
        const auto wheel = [&](int delta) {
            QWheelEvent e(QPointF(5, 5), grid->viewport()->mapToGlobal(QPointF(5, 5)), QPoint(),
                          QPoint(0, delta), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(grid->viewport(), &e);
        };
        wheel(120);
        QCOMPARE(grid->currentIndex().row(), 1);
        wheel(-120);
        wheel(-120);
        QCOMPARE(grid->currentIndex().row(), 3);
    }

    void heartbeatOnThe30thTick()
    {
        State.TickCount = 0;
        for (int i = 0; i < 29; ++i)
            m_main->Timer1Timer();
        QVERIFY(m_client.proxy().calls(QStringLiteral("Revalidate")).isEmpty());
        m_main->Timer1Timer();
        QCOMPARE(m_client.proxy().calls(QStringLiteral("Revalidate")).size(), 1);
        QVERIFY(!m_main->panelText(1).isEmpty());
    }

    // Exit asks only with the option on; the backup on exit runs only with
    // its option on and the backup menu offered.
    void exitQuestion()
    {
        QAction *ask = m_main->item(QStringLiteral("N168"));
        ask->setChecked(false);
        m_main->show();
        QVERIFY(m_main->close());
        m_main->show();
        ask->setChecked(true);
        QString question;
        onDialog([&](TMB *d) {
            question = label(d);
            button(d, "No")->click();
        });
        QVERIFY(!m_main->close());
        QCOMPARE(question, QStringLiteral("آيا از برنامه خارج مي شويد؟"));
        QVERIFY(m_main->isVisible());
        ask->setChecked(false);
    }

    void backUpOnExit_data()
    {
        QTest::addColumn<bool>("option");
        QTest::addColumn<bool>("menuEnabled");
        QTest::addColumn<bool>("menuVisible");
        QTest::addColumn<bool>("backedUp");
        QTest::newRow("on") << true << true << true << true;
        QTest::newRow("option off") << false << true << true << false;
        QTest::newRow("menu disabled") << true << false << true << false;
        QTest::newRow("menu hidden") << true << true << false << false;
    }
    void backUpOnExit()
    {
        QFETCH(bool, option);
        QFETCH(bool, menuEnabled);
        QFETCH(bool, menuVisible);
        QFETCH(bool, backedUp);
        m_backUps = 0;
        Windows().add(QStringLiteral("TBackUpForm1"),
                      [this](QWidget *p) { return new CountingWindow(&m_backUps, p); });
        m_main->item(QStringLiteral("N154"))->setChecked(option);
        m_main->item(QStringLiteral("N133"))->setEnabled(menuEnabled);
        m_main->item(QStringLiteral("N133"))->setVisible(menuVisible);
        State.CurrentUserID = 1;
        m_main->show();
        QVERIFY(m_main->close());
        QCOMPARE(m_backUps, backedUp ? 1 : 0);
        m_main->item(QStringLiteral("N154"))->setChecked(false);
        m_main->item(QStringLiteral("N133"))->setEnabled(true);
        m_main->item(QStringLiteral("N133"))->setVisible(true);
    }

    // Change of user: the server reconnects in the same mode, a new login
    // opens a session whose working date is the one chosen at the login.
    void changeOfUser()
    {
        State.WorkingDate = 14030710;
        ModalScript script;
        script.login();
        m_main->N138Click();
        QVERIFY(script.finished());
        QVERIFY(!ApplicationTerminated());
        const QList<RecordedCall> switches = m_client.proxy().calls(QStringLiteral("GotoBackUp"));
        QCOMPARE(switches.size(), 1);
        QCOMPARE(switches[0].args.value(0).toBool(), false);
        QCOMPARE(m_client.proxy().calls(QStringLiteral("Login")).size(), 1);
        QVERIFY(m_client.proxy().calls(QStringLiteral("GetDate")).isEmpty());
        QCOMPARE(State.WorkingDate, 14030710);
        QCOMPARE(m_client.proxy().calls(QStringLiteral("SetMyState")).last().args.value(0).toString(),
                 QStringLiteral("سرويس گيرنده"));
        QCOMPARE(m_main->windowTitle(), QStringLiteral("سيستم حسابداري نگارش 5 -- ") + kPeriodTitle);
    }

    // The first-login hint goes once more than five logins went through.
    void loginHint_data()
    {
        QTest::addColumn<int>("logins");
        QTest::addColumn<bool>("hintShown");
        QTest::newRow("5") << 5 << true;
        QTest::newRow("6") << 6 << false;
    }
    void loginHint()
    {
        QFETCH(int, logins);
        QFETCH(bool, hintShown);
        SaveToConfig(QStringLiteral("Login"), QStringLiteral("LoginCount"), QString::number(logins));
        TLogin login;
        login.show();
        QVERIFY(QTest::qWaitForWindowExposed(&login));
        QCOMPARE(login.findChild<QWidget *>(QStringLiteral("Memo1"))->isVisible(), hintShown);
        login.reject();
    }

    // The help window shows the home's page, or names the page it lacks;
    // a screen reader reads the page by its topic.
    void helpPage()
    {
        THelpForm1 help;
        auto *browser = help.findChild<QTextBrowser *>(QStringLiteral("WebBrowser1"));
        const auto heard = [browser] {
            return QAccessible::queryAccessibleInterface(browser)->text(QAccessible::Name);
        };
        const QString page = Home::file(QStringLiteral("help/Main.HTML"));
        help.navigate(page);
        QVERIFY(browser->toPlainText().contains(page));
        QCOMPARE(heard(), QStringLiteral("راهنما"));
        QVERIFY(QDir().mkpath(Home::file(QStringLiteral("help"))));
        QFile file(page);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QStringLiteral("<html><head><title>كار روزانه</title></head><body><p>راهنماي برنامه</p>"
                                  "<p><a href=\"other.html\">ديگر</a></p></body></html>")
                       .toUtf8());
        file.close();
        QFile other(Home::file(QStringLiteral("help/other.html")));
        QVERIFY(other.open(QIODevice::WriteOnly));
        other.write(
            QStringLiteral("<html><head><title>نسخه پشتيبان</title></head><body>ب</body></html>").toUtf8());
        other.close();
        help.navigate(page);
        QCOMPARE(browser->toPlainText(), QStringLiteral("راهنماي برنامه\nديگر"));
        QCOMPARE(heard(), QStringLiteral("كار روزانه"));
        // A link followed: the page it opens names the page.
        browser->setSource(QUrl(QStringLiteral("other.html")));
        QCOMPARE(heard(), QStringLiteral("نسخه پشتيبان"));
        QVERIFY(other.remove());
    }

    // The shipped pages land in the home's help/ once; an edited page stays
    // as the user left it; a window's page is found by its class.
    void helpPagesInstalled()
    {
        QDir(Home::file(QStringLiteral("help"))).removeRecursively();
        QVERIFY(installHelpPages() > 10);
        QVERIFY(QFile::exists(helpStartPage()));
        const QString backUpPage = Home::file(QStringLiteral("help/TBackUpForm1.html"));
        QVERIFY(QFile::exists(backUpPage));
        QFile edited(helpStartPage());
        QVERIFY(edited.open(QIODevice::WriteOnly | QIODevice::Truncate));
        edited.write("<p>edited</p>");
        edited.close();
        QVERIFY(QFile::remove(backUpPage));
        QCOMPARE(installHelpPages(), 1);
        QVERIFY(QFile::exists(backUpPage));
        QFile kept(helpStartPage());
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), QByteArray("<p>edited</p>"));

        THelpForm1 help;
        QCOMPARE(helpPageFor(&help), Home::file(QStringLiteral("help/THelpForm1.html")));
        QWidget plain;
        QCOMPARE(helpPageFor(&plain), helpStartPage());
        QCOMPARE(helpPageFor(nullptr), helpStartPage());
    }

    // A help/ folder that is a link is followed only when the home's owner
    // made it to a folder of the owner's: one leading to another account's
    // folder, or made by another account, has no page written through it,
    // and the reason names the link (the program's start is refused with
    // it, as the telephone program's is).
    void helpPagesNotThroughAForeignLink_data()
    {
        QTest::addColumn<bool>("otherOwner"); // the folder it leads to is another account's
        QTest::addColumn<bool>("otherMade");  // the link itself was made by another account
        QTest::newRow("the owner's folder elsewhere") << false << false;
        QTest::newRow("another account's folder") << true << false;
        QTest::newRow("made by another account") << false << true;
    }

    void helpPagesNotThroughAForeignLink()
    {
        QFETCH(bool, otherOwner);
        QFETCH(bool, otherMade);
        if ((otherOwner || otherMade) && ::geteuid() != 0)
            QSKIP("a file of another account is made only when the test runs as root");
        constexpr uid_t kOtherAccount = 65534;
        QTemporaryDir elsewhere;
        QVERIFY(elsewhere.isValid());
        const QString target = elsewhere.path() + QStringLiteral("/help");
        QVERIFY(QDir().mkpath(target));
        QFile start(target + QStringLiteral("/Main.HTML"));
        QVERIFY(start.open(QIODevice::WriteOnly));
        start.write("<p>elsewhere</p>");
        start.close();
        if (otherOwner)
            QVERIFY(::chown(QFile::encodeName(target).constData(), kOtherAccount, kOtherAccount) == 0);
        const QString help = Home::file(QStringLiteral("help"));
        QDir(help).removeRecursively();
        QVERIFY(QFile::link(target, help));
        const auto restored = qScopeGuard([&] {
            QFile::remove(help);
            installHelpPages();
        });
        if (otherMade)
            QVERIFY(::lchown(QFile::encodeName(help).constData(), kOtherAccount, kOtherAccount) == 0);

        QString refused;
        const int copied = installHelpPages(&refused);
        const QStringList written = QDir(target).entryList(QDir::Files);
        if (!otherOwner && !otherMade) {
            QVERIFY2(refused.isEmpty(), qPrintable(refused));
            QVERIFY(copied > 10);
            QVERIFY(written.contains(QStringLiteral("TBackUpForm1.html")));
        } else {
            QCOMPARE(copied, 0);
            QCOMPARE(written, QStringList{QStringLiteral("Main.HTML")});
            QVERIFY2(refused.contains(help) &&
                         refused.contains(otherMade ? QStringLiteral("made by another account") : target),
                     qPrintable(refused));
        }
        QCOMPARE(start.open(QIODevice::ReadOnly) ? start.readAll() : QByteArray(),
                 QByteArray("<p>elsewhere</p>"));
    }

    // A server that serves as many connections as it may answers "busy":
    // the program says so, rather than ask to go on without a server, and
    // ends when told not to try again.
    void busyServerSaidAsSuch()
    {
        QString error;
        const QByteArray key = loadServerKey(serverKeyPath(), &error);
        QVERIFY2(!key.isEmpty(), qPrintable(error));
        struct Idle : SessionHandler
        {
            QCborMap handle(const QCborMap &) override { return {}; }
        };
        WireServer full(key, [](const SessionInfo &) { return std::make_unique<Idle>(); });
        full.setMaxConnections(1);
        QVERIFY2(full.listen(0, &error), qPrintable(error));
        WireClient holder;
        QVERIFY2(holder.connectToServer(QStringLiteral("127.0.0.1"), full.serverPort(), key, &error),
                 qPrintable(error));

        TDM1 *const served = DM1;
        TDM1 refused;
        refused.ServerPort = full.serverPort();
        DM1 = &refused;
        const auto restore = qScopeGuard([served] { DM1 = served; });
        QString shown;
        ModalScript script;
        script.then(
            "korvalis::TMB",
            [&](QWidget *w) {
                shown = label(static_cast<TMB *>(w));
                button(static_cast<TMB *>(w), "No")->click();
            },
            [](QWidget *w) {
                return button(static_cast<TMB *>(w), "No") &&
                       button(static_cast<TMB *>(w), "No")->isVisible();
            });
        QVERIFY(!m_main->OpenServer());
        QTRY_VERIFY_WITH_TIMEOUT(script.finished(), 10000);
        QVERIFY2(shown.startsWith(
                     QStringLiteral("سرويس دهنده هم اكنون به حداكثر تعداد كاربران مجاز سرويس مي دهد")),
                 qPrintable(shown));
        QVERIFY(ApplicationTerminated());
    }

    // A server that runs but refuses the new session in its own words (its
    // disk has no room) is shown in those words with the question whether
    // to try again, never as a missing server; the program ends when told
    // not to.
    void refusedSessionSaidAsSuch()
    {
        QString error;
        const QByteArray key = loadServerKey(serverKeyPath(), &error);
        QVERIFY2(!key.isEmpty(), qPrintable(error));
        const QString full =
            QStringLiteral("دوره مالي باز نشد: روي ديسك سرويس دهنده جاي خالي نمانده است؛ روي آن "
                           "جا باز كنيد و دوباره وارد شويد.");
        struct Refusing : SessionHandler
        {
            QString text;
            QCborMap handle(const QCborMap &request) override
            {
                // Told as the server's own catalogue message (a period that
                // cannot be opened for want of space).
                QCborMap answer = wire::errorMap(QStringLiteral("server"), text,
                                                 request.value(QStringLiteral("id")).toInteger(-1));
                answer.insert(QStringLiteral("srv"), 26);
                return answer;
            }
        };
        WireServer refusing(key, [&](const SessionInfo &) {
            auto session = std::make_unique<Refusing>();
            session->text = full;
            return session;
        });
        QVERIFY2(refusing.listen(0, &error), qPrintable(error));

        TDM1 *const served = DM1;
        TDM1 refused;
        refused.ServerPort = refusing.serverPort();
        DM1 = &refused;
        const auto restore = qScopeGuard([served] { DM1 = served; });
        QString shown;
        ModalScript script;
        script.then(
            "korvalis::TMB",
            [&](QWidget *w) {
                shown = label(static_cast<TMB *>(w));
                button(static_cast<TMB *>(w), "No")->click();
            },
            [](QWidget *w) {
                return button(static_cast<TMB *>(w), "No") &&
                       button(static_cast<TMB *>(w), "No")->isVisible();
            });
        QVERIFY(!m_main->OpenServer());
        QTRY_VERIFY_WITH_TIMEOUT(script.finished(), 10000);
        QVERIFY2(shown.startsWith(full) && shown.endsWith(QStringLiteral("آيا دوباره سعي مي كنيد؟")),
                 qPrintable(shown));
        QVERIFY(ApplicationTerminated());
    }

    // The year-end steps chosen from the menu without a next period: the
    // server's refusal reaches the operator as client message 119, never as
    // the server's English with the period file's path.
    void yearEndWithoutNextPeriod_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::newRow("N215 chart and definitions") << QStringLiteral("N215");
        QTest::newRow("N216 balances") << QStringLiteral("N216");
        QTest::newRow("N256 final settings") << QStringLiteral("N256");
    }
    void yearEndWithoutNextPeriod()
    {
        QFETCH(QString, entry);
        QStringList texts;
        ModalScript script;
        if (entry == QLatin1String("N216"))
            script.box("Yes"); // carry the balances over?
        script.box("OK", &texts);
        QTimer::singleShot(0, m_main.get(), [this, entry] { m_main->item(entry)->trigger(); });
        QTRY_VERIFY_WITH_TIMEOUT(script.finished(), 15000);
        const QString shown = texts.value(0).section(u'|', 0, 0);
        QCOMPARE(shown, displayText(clientCatalogueEntry(ClientMessage::NoNextPeriod)->text(QString())));
        QVERIFY(!ApplicationTerminated());
    }

    // The server gone: the heartbeat that finds the connection lost logs it,
    // shows shared message 101 and the program ends, as every call does; an
    // unhandled error shows message 101, then its own text, and the program
    // ends.
    void serverStopped()
    {
        m_main->hide();
        m_client.proxy().cutAll();
        const int before = logEntries();
        State.TickCount = 29;
        QString lost;
        ModalScript heartbeat;
        heartbeat.then("korvalis::TMB", [&](QWidget *w) {
            lost = label(static_cast<TMB *>(w));
            button(static_cast<TMB *>(w), "OK")->click();
        });
        m_main->Timer1Timer();
        QTRY_VERIFY_WITH_TIMEOUT(heartbeat.finished(), 10000);
        QCOMPARE(lost, QStringLiteral("پاسخي از سرويس دهنده دريافت نگرديد."));
        QVERIFY(logEntries() > before);
        QVERIFY(ApplicationTerminated());

        resetTermination();
        QStringList shown;
        ModalScript script;
        script
            .then("korvalis::TMB",
                  [&](QWidget *w) {
                      shown << label(static_cast<TMB *>(w));
                      button(static_cast<TMB *>(w), "OK")->click();
                  })
            .then("korvalis::TMB", [&](QWidget *w) {
                shown << label(static_cast<TMB *>(w));
                button(static_cast<TMB *>(w), "OK")->click();
            });
        QTimer::singleShot(0, m_main.get(), [] { throw std::runtime_error("Something went wrong"); });
        QTRY_VERIFY_WITH_TIMEOUT(script.finished(), 10000);
        // A failure in technical words reads as message 73; its text goes to
        // the log.
        QCOMPARE(shown, QStringList({QStringLiteral("پاسخي از سرويس دهنده دريافت نگرديد."),
                                     QStringLiteral("امكان انجام عمليات مورد نظر وجود ندارد.")}));
        QVERIFY(ApplicationTerminated());
    }
};

int main(int argc, char *argv[])
{
    KorvalisApplication app(argc, argv);
    TstMainForm test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_mainform.moc"

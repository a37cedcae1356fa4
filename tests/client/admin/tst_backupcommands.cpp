// The backup window and backup mode, and the fiscal-period commands of the
// main window, against the real server program started by the test, through
// a proxy that records every operation the client calls.

#include "client/admin/backup/backupform1.h"
#include "client/admin/settings/otheroptionsform1.h"
#include "client/admin/windows.h"
#include "client/shell/application.h"
#include "client/shell/clientstate.h"
#include "client/shell/dm1.h"
#include "client/shell/login.h"
#include "client/shell/mainform.h"
#include "client/shell/settingsfile.h"
#include "client/shell/windowregistry.h"
#include "client/shell/windows.h"
#include "common/core/errorlog.h"
#include "common/core/home.h"
#include "common/core/jalali.h"
#include "common/ui/tmb.h"
#include "platform/core/datasources.h"
#include "platform/core/registry.h"
#include "platform/ui/fonts.h"
#include "server/db/perioddb.h"
#include "server/db/schema/template.h"
#include "tests/support/clientfixture.h"
#include "tests/support/dialogdriver.h"
#include "tests/support/modalscript.h"
#include "tests/support/persiankeys.h"

#include <QAccessible>
#include <QAction>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QSpinBox>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <memory>

using namespace korvalis;
using namespace testing;

namespace {

// Points the backup window at a folder and chooses a file of it.
void choose(QWidget *w, const QString &folder, const QString &file = QString())
{
    auto *form = static_cast<TBackUpForm1 *>(w);
    form->setFolder(folder);
    if (!file.isEmpty()) {
        auto *list = form->findChild<QListWidget *>(QStringLiteral("FileListBox1"));
        const auto found =
            list->model()->match(list->model()->index(0, 0), Qt::UserRole, file, 1, Qt::MatchExactly);
        QVERIFY(!found.isEmpty());
        list->setCurrentRow(found.first().row());
    }
}

void confirm(QWidget *w)
{
    w->findChild<QPushButton *>(QStringLiteral("BitBtn1"))->click();
}

QString screenDir()
{
    const QString dir = QDir::currentPath() + QStringLiteral("/screens");
    QDir().mkpath(dir);
    return dir;
}

} // namespace

class TstBackupCommands : public QObject
{
    Q_OBJECT

    ClientFixture m_client;
    QTemporaryDir m_user; // the operator's own folders
    std::unique_ptr<TMainForm> m_main;

    void run(ModalScript &script, const std::function<void()> &command)
    {
        command();
        QTRY_VERIFY_WITH_TIMEOUT(script.finished(), 15000);
    }

    // A backup made through the window; its path.
    QString makeBackUp(const QString &folder)
    {
        ModalScript script;
        script
            .then("korvalis::TBackUpForm1",
                  [&](QWidget *w) {
                      choose(w, folder);
                      confirm(w);
                  })
            .box("Yes")
            .box("OK");
        run(script, [&] { m_main->item(QStringLiteral("N134"))->trigger(); });
        const QList<RecordedCall> calls = m_client.proxy().calls(QStringLiteral("BackUpAcc"));
        return calls.isEmpty() ? QString() : calls.last().args.value(0).toString();
    }

private slots:
    void initTestCase()
    {
        setTerminateAction([] {});
        QString error;
        QVERIFY2(m_client.preparePeriod(QStringLiteral("سال مالي 1403"), 14030101, 14031229, &error),
                 qPrintable(error));
        QVERIFY2(m_client.startServer(&error, ClientFixture::Recorded), qPrintable(error));
        registerShellWindows();
        registerAdminWindows();
        m_main = std::make_unique<TMainForm>();
        m_main->setStartOnShow(false);
        m_main->Timer1->stop();
        State.WorkingDate = 14030615;
        ModalScript script;
        script.login();
        run(script, [&] { m_main->Login1(); });
        QCOMPARE(State.CurrentUserID, 1);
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

    // The window and its progress, as the operator sees them; the path field
    // has the group's caption as its accessible name in every task.
    void screenshots()
    {
        TBackUpForm1 form;
        form.setTask(TBackUpForm1::Task::BackUp);
        QCOMPARE(QAccessible::queryAccessibleInterface(form.findChild<QLineEdit *>(QStringLiteral("Edit1")))
                     ->text(QAccessible::Name),
                 QStringLiteral("تهيه نسخه پشتيبان در"));
        form.setTask(TBackUpForm1::Task::Restore);
        QCOMPARE(form.findChild<QLineEdit *>(QStringLiteral("Edit1"))->accessibleName(),
                 QStringLiteral("باز گرداندن اطلاعات پشتيبان از :"));
        QFile(m_user.path() + QStringLiteral("/BKDB14030615_9_5_0.db")).open(QIODevice::WriteOnly);
        choose(&form, m_user.path(), QStringLiteral("BKDB14030615_9_5_0.db"));
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QTest::qWait(200);
        QVERIFY(form.grab().save(screenDir() + QStringLiteral("/backupform1.png")));
        TCopyProgress progress;
        progress.UpdateProgress(40);
        QVERIFY(progress.isVisible());
        QCOMPARE(progress.ProgressBar1->value(), 40);
        QVERIFY(progress.grab().save(screenDir() + QStringLiteral("/copyprogress.png")));
        QFile::remove(m_user.path() + QStringLiteral("/BKDB14030615_9_5_0.db"));
    }

    // N134: question 81 with the path field, the server writes the copy into
    // the working day's folder, the progress window is gone afterwards.
    void backUpThroughTheWindow()
    {
        QStringList texts;
        ModalScript script;
        script
            .then("korvalis::TBackUpForm1",
                  [&](QWidget *w) {
                      choose(w, m_user.path());
                      confirm(w);
                  })
            .box("Yes", &texts)
            .box("OK", &texts);
        run(script, [&] { m_main->item(QStringLiteral("N134"))->trigger(); });
        const QString folder = m_user.path() + QStringLiteral("/Bk14030615/");
        QCOMPARE(m_client.proxy().calls(QStringLiteral("BackUpAcc")).value(0).args, QVariantList{folder});
        QCOMPARE(QDir(folder).entryList({QStringLiteral("BKDB14030615_*.db")}, QDir::Files).size(), 1);
        QVERIFY2(texts.value(0).contains(folder), qPrintable(texts.value(0)));
        // Made: the backup named by its file name, not its folder.
        const QString made =
            QDir(folder).entryList({QStringLiteral("BKDB14030615_*.db")}, QDir::Files).value(0);
        const QString done = texts.value(1).section(QLatin1Char('|'), 0, 0); // the text, not the caption
        QVERIFY2(done.startsWith(QStringLiteral("تهيه اطلاعات پشتيبان با موفقيت انجام شد")) &&
                     done.endsWith(made) && !done.contains(m_user.path()),
                 qPrintable(texts.value(1)));
        QVERIFY(QApplication::topLevelWidgets().size() > 0);
        for (QWidget *w : QApplication::topLevelWidgets())
            QVERIFY(!(w->inherits("korvalis::TCopyProgress") && w->isVisible()));
    }

    // A backup the server cannot make is told in Persian naming the folder
    // it could not make by its name, never the server's English or a path.
    void backUpFailureNamesTheFolder()
    {
        QStringList texts;
        ModalScript script;
        script
            .then("korvalis::TBackUpForm1",
                  [&](QWidget *w) {
                      choose(w, m_user.path() + QStringLiteral("/John's Books/gone"));
                      confirm(w);
                  })
            .box("Yes", &texts)
            .box("OK", &texts);
        run(script, [&] { m_main->item(QStringLiteral("N134"))->trigger(); });
        QCOMPARE(m_client.proxy().calls(QStringLiteral("BackUpAcc")).size(), 1);
        const QString shown = texts.value(1).section(QLatin1Char('|'), 0, 0);
        QVERIFY2(shown.startsWith(QStringLiteral("پوشه پشتيبان Bk14030615 ساخته نشد")), qPrintable(shown));
        QVERIFY2(!shown.contains(m_user.path()) && !shown.contains(QStringLiteral("John")),
                 qPrintable(shown));
    }

    // N135: the folder's databases are copied into BK/, the server switches
    // to the chosen copy, message 48 shows at the login, the document entries
    // are off; N135 again leaves backup mode and gives them back.
    void viewModeAndBack()
    {
        QVERIFY(QDir().mkpath(m_user.path() + QStringLiteral("/view")));
        QVERIFY(!makeBackUp(m_user.path() + QStringLiteral("/view")).isEmpty());
        const QString folder = m_user.path() + QStringLiteral("/view/Bk14030615");
        const QString file = QDir(folder).entryList({QStringLiteral("*.db")}, QDir::Files).value(0);
        QVERIFY(!file.isEmpty());
        m_client.proxy().clear();
        QStringList texts;
        ModalScript script;
        script
            .then("korvalis::TBackUpForm1",
                  [&](QWidget *w) {
                      choose(w, folder, file);
                      confirm(w);
                  })
            .box("Yes", &texts)
            .box("OK", &texts)
            .login();
        run(script, [&] { m_main->N135Click(); });
        QVERIFY(QFileInfo::exists(Home::dir(QStringLiteral("BK")) + QLatin1Char('/') + file));
        QCOMPARE(DataSources().dbq(DataSources::BackUp),
                 Home::dir(QStringLiteral("BK")) + QLatin1Char('/') + file);
        QCOMPARE(m_client.proxy().calls(QStringLiteral("GotoBackUp")).value(0).args, QVariantList{true});
        QVERIFY2(
            texts.value(1).startsWith(QStringLiteral("برنامه در حال استفاده از اطلاعات پشتيبان مي باشد")),
            qPrintable(texts.join(QLatin1Char('\n'))));
        for (const char *name : {"N3", "N17", "N11"})
            QVERIFY2(!m_main->item(QString::fromLatin1(name))->isEnabled(), name);
        for (const char *name :
             {"SpeedButton12", "SpeedButton15", "SpeedButton17", "SpeedButton18", "SpeedButton19"})
            QVERIFY2(!m_main->button(QString::fromLatin1(name))->isEnabled(), name);
        QVERIFY(m_main->button(QStringLiteral("SpeedButton1"))->isEnabled());

        // Leaving: no question, a new login on the active period.
        m_client.proxy().clear();
        ModalScript back;
        back.login();
        run(back, [&] { m_main->N135Click(); });
        QCOMPARE(m_client.proxy().calls(QStringLiteral("GotoBackUp")).value(0).args, QVariantList{false});
        for (const char *name : {"N3", "N17", "N11"})
            QVERIFY2(m_main->item(QString::fromLatin1(name))->isEnabled(), name);
        for (const char *name :
             {"SpeedButton12", "SpeedButton15", "SpeedButton17", "SpeedButton18", "SpeedButton19"})
            QVERIFY2(m_main->button(QString::fromLatin1(name))->isEnabled(), name);
    }

    // N221 of a file that is no period database: message 93, the period
    // stays; then the change of user logs in again.
    void restoreOfATextFileIsRefused()
    {
        const QString text = m_user.path() + QStringLiteral("/notes.db");
        QFile f(text);
        QVERIFY(f.open(QIODevice::WriteOnly) && f.write("not a database") > 0);
        f.close();
        QStringList texts;
        ModalScript script;
        script
            .then("korvalis::TBackUpForm1",
                  [&](QWidget *w) {
                      choose(w, m_user.path(), QStringLiteral("notes.db"));
                      confirm(w);
                  })
            .box("Yes", &texts)
            .box("Yes", &texts)
            .box("OK", &texts)
            .login();
        run(script, [&] { m_main->item(QStringLiteral("N221"))->trigger(); });
        QCOMPARE(m_client.proxy().calls(QStringLiteral("RestoreAcc")).value(0).args.value(0), QVariant(text));
        // Message 93 naming the chosen file by its name alone.
        const QString refused = texts.value(2).section(QLatin1Char('|'), 0, 0);
        QVERIFY2(refused.startsWith(QStringLiteral("امکان باز کردن فايل وجود ندارد")) &&
                     refused.endsWith(QStringLiteral("notes.db")) && !refused.contains(m_user.path()),
                 qPrintable(texts.join(QLatin1Char('\n'))));
        QCOMPARE(State.CurrentUserID, 1);
    }

    // N221 of another period's backup: the list shows the period each
    // file holds; the restore is refused naming both periods, no safety copy
    // is made and the period in use keeps its title.
    void restoreOfAnotherPeriodIsRefused()
    {
        const QString folder = m_user.path() + QStringLiteral("/other");
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(!makeBackUp(folder).isEmpty());
        const QString made = folder + QStringLiteral("/Bk14030615");
        const QString file = QDir(made).entryList({QStringLiteral("BKDB*.db")}, QDir::Files).value(0);
        const int period = QFileInfo(m_client.periodPath()).baseName().mid(8).toInt();
        QVERIFY2(file.endsWith(QStringLiteral("_P%1.db").arg(period)), qPrintable(file));
        {
            PeriodDb db;
            QVERIFY(db.open(made + QLatin1Char('/') + file));
            QVERIFY(
                db.exec("UPDATE info SET info = 'سال مالي 1402', StartDate = 14020101, EndDate = 14021229"));
        }
        m_client.proxy().clear();
        QStringList texts;
        QString listed;
        ModalScript script;
        script
            .then("korvalis::TBackUpForm1",
                  [&](QWidget *w) {
                      choose(w, made, file);
                      listed =
                          w->findChild<QListWidget *>(QStringLiteral("FileListBox1"))->currentItem()->text();
                      confirm(w);
                  })
            .box("Yes", &texts)
            .box("Yes", &texts)
            .box("OK", &texts)
            .login();
        run(script, [&] { m_main->item(QStringLiteral("N221"))->trigger(); });
        QCOMPARE(listed, QStringLiteral("%1   (دوره %2)").arg(file).arg(period));
        const QString refused = texts.value(2).section(QLatin1Char('|'), 0, 0);
        QVERIFY2(refused.contains(QStringLiteral("«سال مالي 1402» (1402/01/01 تا 1402/12/29)")) &&
                     refused.contains(QStringLiteral("«سال مالي 1403» (1403/01/01 تا 1403/12/29)")) &&
                     refused.contains(file),
                 qPrintable(texts.join(QLatin1Char('\n'))));
        QVERIFY(QDir(made).entryList({QStringLiteral("AccRestored*.db")}, QDir::Files).isEmpty());
        {
            // A connection of its own, closed again: an open one would hold the period.
            PeriodDb db;
            QVERIFY(db.open(m_client.periodPath()));
            QSqlQuery q(db.database());
            QVERIFY(q.exec(QStringLiteral("SELECT info FROM info")) && q.next());
            QCOMPARE(q.value(0).toString(), QStringLiteral("سال مالي 1403"));
        }
        QCOMPARE(State.CurrentUserID, 1);
    }

    // N221 with the backup's path typed into "مسير:", the keyboard in its
    // Persian map as at the start, and nothing chosen in the list: that file
    // comes back over the period (what was written after the backup is
    // gone), with the safety copy beside it.
    void restoreOfATypedPath()
    {
        const QString folder = m_user.path() + QStringLiteral("/typed");
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(!makeBackUp(folder).isEmpty());
        const QString made = folder + QStringLiteral("/Bk14030615");
        const QString backup = made + QLatin1Char('/') +
                               QDir(made).entryList({QStringLiteral("BKDB*.db")}, QDir::Files).value(0);
        QVERIFY2(QFileInfo(backup).isFile(), qPrintable(backup));
        const int party = m_client.newParty(QStringLiteral("پس از پشتيبان"), QStringLiteral("901"));
        QVERIFY(party > 0);
        m_client.proxy().clear();
        TMB::SetPersian();
        QStringList texts;
        ModalScript script;
        script
            .then("korvalis::TBackUpForm1",
                  [&](QWidget *w) {
                      auto *path = w->findChild<QLineEdit *>(QStringLiteral("Edit1"));
                      QTest::mouseClick(path, Qt::LeftButton);
                      QTest::keyClick(path, Qt::Key_A, Qt::ControlModifier);
                      QTest::keyClicks(path, backup);
                      QTest::mouseClick(w->findChild<QPushButton *>(QStringLiteral("BitBtn1")),
                                        Qt::LeftButton);
                  })
            .box("Yes", &texts)
            .box("Yes", &texts)
            .box("OK", &texts)
            .login();
        run(script, [&] { m_main->item(QStringLiteral("N221"))->trigger(); });
        QCOMPARE(m_client.proxy().calls(QStringLiteral("RestoreAcc")).value(0).args.value(0),
                 QVariant(backup));
        QVERIFY2(texts.value(2).startsWith(QStringLiteral("اطلاعات پشتيبان با موفقيت باز گردانده شد")),
                 qPrintable(texts.join(QLatin1Char('\n'))));
        QCOMPARE(QDir(made).entryList({QStringLiteral("AccRestored*.db")}, QDir::Files).size(), 1);
        PeriodDb db;
        QVERIFY(db.open(m_client.periodPath()));
        QSqlQuery q(db.database());
        QVERIFY(q.exec(QStringLiteral("SELECT COUNT(*) FROM Customers WHERE CID = %1").arg(party)) &&
                q.next());
        QCOMPARE(q.value(0).toInt(), 0);
    }

    // N224 answered "خير" in any of its boxes, or No to question 60 or 61,
    // creates nothing.
    void nextPeriodCancelled_data()
    {
        QTest::addColumn<int>("answered");
        for (int k = 0; k < 5; ++k)
            QTest::addRow("no at box %d", k + 1) << k;
    }
    void nextPeriodCancelled()
    {
        QFETCH(int, answered);
        ModalScript script;
        const QStringList typed{QStringLiteral("دوره 1404"), QStringLiteral("1404/01/01"),
                                QStringLiteral("1404/12/29")};
        for (int k = 0; k <= answered; ++k) {
            script.then("korvalis::TMB", [k, answered, typed](QWidget *w) {
                auto *d = static_cast<TMB *>(w);
                if (k < 3 && edit(d)) {
                    edit(d)->setText(typed.at(k));
                }
                button(d, k == answered ? "No" : "Yes")->click();
            });
        }
        run(script, [&] { m_main->N224Click(); });
        QVERIFY(m_client.proxy().calls(QStringLiteral("NewAcc")).isEmpty());
    }

    // "تنظيم تاريخ" typed by keys: a day that does not exist is refused with
    // the date fields' message and every operator keeps the working date;
    // Esfand 30 of a leap year is taken.
    void workingDateTyped_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("taken");
        QTest::newRow("Esfand 30 of a common year") << QStringLiteral("1404/12/30") << 0;
        QTest::newRow("Mehr 31") << QStringLiteral("1405/07/31") << 0;
        QTest::newRow("month 13") << QStringLiteral("1404/13/01") << 0;
        QTest::newRow("Esfand 30 of a leap year") << QStringLiteral("1403/12/30") << 14031230;
    }
    void workingDateTyped()
    {
        QFETCH(QString, typed);
        QFETCH(int, taken);
        State.WorkingDate = 14030615;
        DM1->call(u"SetDate", {{u"Date1", 14030615}});
        m_client.proxy().clear();
        QStringList texts;
        ModalScript script;
        script
            .then("korvalis::TMB",
                  [typed](QWidget *w) {
                      auto *d = static_cast<TMB *>(w);
                      QTest::mouseClick(edit(d), Qt::LeftButton);
                      QTest::keyClick(edit(d), Qt::Key_A, Qt::ControlModifier);
                      QTest::keyClick(edit(d), Qt::Key_Delete);
                      QTest::keyClicks(edit(d), typed);
                      QTest::mouseClick(button(d, "Yes"), Qt::LeftButton);
                  })
            .box(taken ? "Yes" : "OK", &texts);
        QTimer::singleShot(0, m_main.get(), [this] { m_main->item(QStringLiteral("N137"))->trigger(); });
        QTRY_VERIFY_WITH_TIMEOUT(script.finished(), 15000);
        const int expected = taken ? taken : 14030615;
        QCOMPARE(State.WorkingDate, expected);
        QCOMPARE(m_main->panelText(0), DateToStr1(expected));
        QCOMPARE(DM1->call(u"GetDate", {}).toInt(), expected);
        if (!taken) {
            // One message: the date fields' own, or the box's for a text
            // that is no date at all.
            QCOMPARE(texts.size(), 1);
            if (typed != QLatin1String("1404/13/01"))
                QCOMPARE(texts.value(0).section(u'|', 0, 0), QStringLiteral("تاريخ را صحيح وارد نمايد"));
            QVERIFY(m_client.proxy().calls(QStringLiteral("SetDate")).isEmpty());
        }
        DM1->call(u"SetDate", {{u"Date1", 14030615}});
        State.WorkingDate = 14030615;
    }

    // "ايجاد دوره مالي بعد" with an end before the start, or a day that does
    // not exist, is refused before the questions; nothing is made.
    void nextPeriodWithBadDates_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("end");
        QTest::newRow("end before start") << QStringLiteral("1406/01/01") << QStringLiteral("1405/06/01");
        QTest::newRow("no such end") << QStringLiteral("1404/01/01") << QStringLiteral("1404/12/30");
    }
    void nextPeriodWithBadDates()
    {
        QFETCH(QString, start);
        QFETCH(QString, end);
        const QStringList typed{QStringLiteral("1406"), start, end};
        const int files = QDir(Home::file(QStringLiteral("DB"))).entryList(QDir::Files).size();
        QStringList texts;
        ModalScript script;
        for (const QString &text : typed) {
            script.then("korvalis::TMB", [text](QWidget *w) {
                auto *d = static_cast<TMB *>(w);
                QTest::mouseClick(edit(d), Qt::LeftButton);
                QTest::keyClick(edit(d), Qt::Key_A, Qt::ControlModifier);
                QTest::keyClick(edit(d), Qt::Key_Delete);
                QTest::keyClicks(edit(d), text);
                QTest::mouseClick(button(d, "Yes"), Qt::LeftButton);
            });
        }
        script.box("OK", &texts);
        QAction *entry = m_main->item(QStringLiteral("N224"));
        QVERIFY(entry && entry->isEnabled());
        QTimer::singleShot(0, m_main.get(), [entry] { entry->trigger(); });
        QTRY_VERIFY_WITH_TIMEOUT(script.finished(), 15000);
        QCOMPARE(texts.value(0).section(u'|', 0, 0), QStringLiteral("تاريخ را صحيح وارد نمايد"));
        QVERIFY(m_client.proxy().calls(QStringLiteral("NewAcc")).isEmpty());
        QCOMPARE(QDir(Home::file(QStringLiteral("DB"))).entryList(QDir::Files).size(), files);
    }

    // N256: the average price of the stock on hand into MidP, 333.3333 for
    // 1000 over 3 units (bound as a number), 0 without stock; N216: the
    // stock's worth sent with the balances.
    void averagePricesBeforeTheYearEnd()
    {
        {
            PeriodDb db;
            QVERIFY(db.open(m_client.periodPath()));
            QSqlQuery q(db.database());
            for (const char *sql :
                 {"INSERT INTO Storage (ItemID, Kind, MidBuy, MidP) VALUES (1, 1, 0, 7), (2, 1, 50, 7)",
                  "INSERT INTO Account (SanadNum, Date1, UserID) VALUES (90, 14030301, 1)",
                  "INSERT INTO BuyFactor (FactNum, SanadNum, Rej) VALUES (90, 90, 0)",
                  "INSERT INTO BuyDet (FactNum, RowNum, ItemID, ItemNum, UnitPrice) VALUES (90, 1, 1, 1, "
                  "334), "
                  "(90, 2, 1, 2, 333)",
                  "INSERT INTO StoDet (SanadNum, RowNum, ItemID, StorageNo, ItemNum) VALUES (90, 1, 1, 1, "
                  "3)"})
                QVERIFY2(q.exec(QString::fromLatin1(sql)), sql);
        }
        // Without a next period the carrying over fails after the prices.
        try {
            m_main->N256Click();
        } catch (const std::exception &) {
        }
        QCOMPARE(m_client.proxy().calls(QStringLiteral("MoveStoToNext")).size(), 1);
        PeriodDb db;
        QVERIFY(db.open(m_client.periodPath()));
        QSqlQuery q(db.database());
        QVERIFY(q.exec(QStringLiteral("SELECT ItemID, MidP FROM Storage ORDER BY ItemID")));
        QVERIFY(q.next());
        QCOMPARE(q.value(1).toDouble(), 333.3333);
        QVERIFY(q.next());
        QCOMPARE(q.value(1).toDouble(), 0.0);

        // N216: the balances carried over with the whole stock's worth (the
        // second item has no stock).
        ModalScript script;
        script.box("Yes");
        try {
            run(script, [&] { m_main->N216Click(); });
        } catch (const std::exception &) {
        }
        QCOMPARE(m_client.proxy().calls(QStringLiteral("MoveAccToNext")).value(0).args.value(0).toDouble(),
                 1000.0);
        QVERIFY(q.exec(QStringLiteral("DELETE FROM StoDet WHERE SanadNum = 90")));
        QVERIFY(q.exec(QStringLiteral("DELETE FROM BuyDet WHERE FactNum = 90")));
        QVERIFY(q.exec(QStringLiteral("DELETE FROM BuyFactor WHERE FactNum = 90")));
        QVERIFY(q.exec(QStringLiteral("DELETE FROM Account WHERE SanadNum = 90")));
        QVERIFY(q.exec(QStringLiteral("DELETE FROM Storage")));
    }

    // The settings file carries every value with its type letter; read back,
    // each value is what it was. A line that is no number of its type makes
    // the import write nothing.
    void settingsFileRoundTrip()
    {
        Registry reg;
        const QString info = QStringLiteral("Korvalis\\Info");
        const QString factor = QStringLiteral("Korvalis\\Factor");
        QVERIFY(reg.writeString(info, QStringLiteral("ServerName"), QStringLiteral("سرور")));
        QVERIFY(reg.writeBool(info, QStringLiteral("BackUp"), true));
        QVERIFY(reg.writeInteger(factor, QStringLiteral("Copies"), 3));
        QVERIFY(reg.writeString(factor, QStringLiteral("Margin"), QStringLiteral("2.5")));
        const QString file = m_user.path() + QStringLiteral("/Korvalis Setting.Ini");
        QString error;
        QVERIFY2(exportSettings(file, &error), qPrintable(error));
        {
            QSettings ini(file, QSettings::IniFormat);
            QCOMPARE(ini.value(QStringLiteral("Info/SServerName")).toString(), QStringLiteral("سرور"));
            QCOMPARE(ini.value(QStringLiteral("Info/OBackUp")).toString(), QStringLiteral("1"));
            QCOMPARE(ini.value(QStringLiteral("Factor/ICopies")).toString(), QStringLiteral("3"));
            QCOMPARE(ini.value(QStringLiteral("Factor/FMargin")).toString(), QStringLiteral("2.5"));
        }
        QVERIFY(reg.writeString(info, QStringLiteral("ServerName"), QString()));
        QVERIFY(reg.writeBool(info, QStringLiteral("BackUp"), false));
        QVERIFY(reg.writeInteger(factor, QStringLiteral("Copies"), 1));
        QVERIFY2(importSettings(file, &error), qPrintable(error));
        QCOMPARE(reg.readString(info, QStringLiteral("ServerName")), QStringLiteral("سرور"));
        QCOMPARE(reg.readBool(info, QStringLiteral("BackUp")), true);
        QCOMPARE(reg.readInteger(factor, QStringLiteral("Copies")), 3);
        // Exported again, every line keeps its letter.
        const QString again = m_user.path() + QStringLiteral("/again.ini");
        QVERIFY(exportSettings(again, &error));
        QSettings first(file, QSettings::IniFormat);
        QSettings second(again, QSettings::IniFormat);
        QCOMPARE(second.allKeys(), first.allKeys());

        // A bad line anywhere: nothing is written.
        {
            QSettings ini(file, QSettings::IniFormat);
            ini.setValue(QStringLiteral("Info/SServerName"), QStringLiteral("other"));
            ini.setValue(QStringLiteral("Other/IPort"), QStringLiteral("abc"));
        }
        QVERIFY(!importSettings(file, &error));
        QVERIFY2(error.contains(QLatin1String("IPort")), qPrintable(error));
        QCOMPARE(reg.readString(info, QStringLiteral("ServerName")), QStringLiteral("سرور"));

        // A server location hides the backup menu at the next session.
        m_main->SetBackUp();
        QVERIFY(!m_main->item(QStringLiteral("N133"))->isVisible());
        QVERIFY(reg.writeString(info, QStringLiteral("ServerName"), QString()));
        QVERIFY(reg.writeBool(info, QStringLiteral("BackUp"), false));
        m_main->SetBackUp();
        QVERIFY(m_main->item(QStringLiteral("N133"))->isVisible());
    }

    // Other options: a percentage that is no figure is refused where it
    // stands (focused, selected, told through the accessibility interface)
    // and nothing is sent; otherwise every option goes to the server.
    void otherOptions()
    {
        TOtherOptionsForm1 form;
        form.show();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        auto *buy = form.findChild<QLineEdit *>(QStringLiteral("Edit1"));
        auto *save = form.findChild<QPushButton *>(QStringLiteral("BitBtn1"));
        typeOver(buy, QStringLiteral("."));
        QTest::mouseClick(save, Qt::LeftButton);
        QTRY_COMPARE(form.focusWidget(), buy);
        QCOMPARE(buy->selectedText(), buy->text());
        QCOMPARE(QAccessible::queryAccessibleInterface(buy)->text(QAccessible::Description),
                 TMB::FigureNotice(figures::signedFraction));
        QVERIFY(m_client.proxy().calls(QStringLiteral("SetOtherInfo")).isEmpty());

        typeOver(buy, QStringLiteral("12.5"));
        typeOver(form.findChild<QLineEdit *>(QStringLiteral("Edit2")), QStringLiteral("7"));
        auto *copies = form.findChild<QSpinBox *>(QStringLiteral("SpinEdit1"));
        copies->setFocus();
        QTest::keyClick(copies, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(copies, QStringLiteral("6"));
        clickOn(form.findChild<QRadioButton *>(QStringLiteral("RadioButton1")));
        QTest::mouseClick(save, Qt::LeftButton);
        QTRY_VERIFY(!m_client.proxy().calls(QStringLiteral("SetOtherInfo")).isEmpty());
        const QVariantList sent = m_client.proxy().calls(QStringLiteral("SetOtherInfo")).value(0).args;
        QCOMPARE(sent.value(0).toInt(), 6);
        QCOMPARE(sent.value(1).toDouble(), 12.5);
        QCOMPARE(sent.value(2).toDouble(), 7.0);
        QCOMPARE(m_client.proxy().calls(QStringLiteral("SetPaperA4")).value(0).args.value(0), QVariant(true));
        QVERIFY(State.PaperIsA4);
    }

    // Typed with the program's Persian key map on, the three spin boxes of
    // the other options take Persian digits: each keeps its figure after
    // Tab, and "تاييد" sends them.
    void otherOptionsSpinBoxesTakePersianDigits()
    {
        const PersianKeys persian;
        TOtherOptionsForm1 form;
        form.show();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        m_client.proxy().clear();
        const QList<std::pair<QString, QString>> typed{
            {QStringLiteral("طول دوره (ماه)"), QStringLiteral("۶")},
            {QStringLiteral("روزهاي كسري"), QStringLiteral("۱۵")},
            {QStringLiteral("روزهاي وصول"), QStringLiteral("۳۰")}};
        for (const auto &[caption, figure] : typed) {
            auto *box = byCaption<QSpinBox>(&form, caption);
            box->setFocus(Qt::MouseFocusReason);
            QTRY_VERIFY(box->hasFocus());
            QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
            typeKeys(box, figure);
            QTest::keyClick(box, Qt::Key_Tab);
            QTRY_VERIFY(!box->hasFocus());
        }
        QCOMPARE(byCaption<QSpinBox>(&form, QStringLiteral("طول دوره (ماه)"))->value(), 6);
        QCOMPARE(byCaption<QSpinBox>(&form, QStringLiteral("روزهاي كسري"))->text(), QStringLiteral("15"));
        QCOMPARE(byCaption<QSpinBox>(&form, QStringLiteral("روزهاي وصول"))->value(), 30);
        QTest::mouseClick(form.findChild<QPushButton *>(QStringLiteral("BitBtn1")), Qt::LeftButton);
        QTRY_VERIFY(!m_client.proxy().calls(QStringLiteral("SetOtherInfo")).isEmpty());
        const QVariantList sent = m_client.proxy().calls(QStringLiteral("SetOtherInfo")).value(0).args;
        QCOMPARE(sent.value(0).toInt(), 6);
        QCOMPARE(sent.value(3).toInt(), 15);
        QCOMPARE(sent.value(4).toInt(), 30);
    }

    // A percentage typed with the decimal mark a Persian keyboard gives (the
    // slash, the Persian decimal separator) is the fraction meant: "2/5" is
    // 2.5 %, never 25 %.
    void otherOptionsDecimalMarks()
    {
        TOtherOptionsForm1 form;
        form.show();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        auto *buy = form.findChild<QLineEdit *>(QStringLiteral("Edit1"));
        auto *sell = form.findChild<QLineEdit *>(QStringLiteral("Edit2"));
        typeOver(buy, QStringLiteral("2/5"));
        QCOMPARE(buy->text(), QStringLiteral("2.5"));
        typeOver(sell, QStringLiteral("7"));
        QTest::sendKeyEvent(QTest::Click, sell, Qt::Key_unknown, QString(QChar(0x066B)), Qt::NoModifier);
        QTest::keyClicks(sell, QStringLiteral("25"));
        QCOMPARE(sell->text(), QStringLiteral("7.25"));
        QTest::mouseClick(form.findChild<QPushButton *>(QStringLiteral("BitBtn1")), Qt::LeftButton);
        const QVariantList sent = m_client.proxy().calls(QStringLiteral("SetOtherInfo")).last().args;
        QCOMPARE(sent.value(1).toDouble(), 2.5);
        QCOMPARE(sent.value(2).toDouble(), 7.25);
    }

    // Another operator saves a sales percentage while the window is open:
    // the window's own change of it is refused with the server's message
    // naming the setting and its value now, and the window then shows the
    // options as stored; saved again from there, the save goes through.
    void otherOptionsChangedMeanwhile()
    {
        TOtherOptionsForm1 form;
        form.show();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        auto *sell = form.findChild<QLineEdit *>(QStringLiteral("Edit2"));
        QVariantList read{0, 0.0, 0.0, 0, 0};
        m_client.dm().call(QStringLiteral("GetOtherInfo"), read);
        const double theirs = read.at(2).toDouble() + 1.5;
        QVariantList other = read;
        other[2] = theirs;
        other += read;
        m_client.dm().call(QStringLiteral("SetOtherInfo"), other);

        typeOver(sell, QString::number(theirs + 3));
        QStringList texts;
        ModalScript script;
        script.box("OK", &texts);
        run(script, [&] {
            QTest::mouseClick(form.findChild<QPushButton *>(QStringLiteral("BitBtn1")), Qt::LeftButton);
        });
        QCOMPARE(texts.size(), 1);
        QVERIFY2(texts.at(0).contains(QStringLiteral("«درصد فروش»")) &&
                     texts.at(0).contains(u'«' + QString::number(theirs) + u'»'),
                 qPrintable(texts.at(0)));
        QVERIFY(form.isVisible());
        QCOMPARE(sell->text(), QString::number(theirs, 'f', 2));

        QTest::mouseClick(form.findChild<QPushButton *>(QStringLiteral("BitBtn1")), Qt::LeftButton);
        QTRY_VERIFY(!form.isVisible());
        QCOMPARE(form.result(), int(QDialog::Accepted));
        QVariantList now{0, 0.0, 0.0, 0, 0};
        m_client.dm().call(QStringLiteral("GetOtherInfo"), now);
        QCOMPARE(now.at(2).toDouble(), theirs);
    }

    // N249 asks question 118 twice; without a next period message 119.
    void switchWithoutNextPeriod()
    {
        QStringList texts;
        ModalScript script;
        script.box("Yes", &texts).box("Yes", &texts).box("OK", &texts);
        run(script, [&] { m_main->N249Click(); });
        QCOMPARE(texts.size(), 3);
        QCOMPARE(texts.at(0), texts.at(1));
        QVERIFY(m_client.proxy().calls(QStringLiteral("SetActiveAcc")).isEmpty());
    }

    // N205 asks eleven times as operator 1 (the first No ends it) and
    // nothing as another operator.
    void deleteFinancialDataAsks()
    {
        QStringList captions;
        ModalScript script;
        for (int k = 0; k < 10; ++k)
            script.box("Yes", &captions);
        script.box("No", &captions);
        run(script, [&] { m_main->N205Click(); });
        QCOMPARE(captions.size(), 11);
        QVERIFY(captions.first().endsWith(QStringLiteral("|توجه")));
        QVERIFY(captions.last().endsWith(QStringLiteral("|اخطار10")));
        QVERIFY(m_client.proxy().calls(QStringLiteral("DeleteMaliInfo")).isEmpty());

        State.CurrentUserID = 2;
        m_main->N205Click();
        State.CurrentUserID = 1;
        QVERIFY(m_client.proxy().calls(QStringLiteral("DeleteMaliInfo")).isEmpty());
    }
};

QTEST_MAIN(TstBackupCommands)
#include "tst_backupcommands.moc"

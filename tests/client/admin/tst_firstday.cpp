// The first day on a new home: the server program makes the template and
// the first period itself, and the administrator it seeds (the only operator)
// is given a password through "كاربر" > "تغيير رمز", typed and confirmed as a
// person does; a connection of its own then logs in with it. A period made by
// an earlier version, whose operator 1 has no last name, works the same.

#include "client/admin/windows.h"
#include "client/shell/accessibleinputs.h"
#include "client/shell/application.h"
#include "client/shell/clientstate.h"
#include "client/shell/login.h"
#include "client/shell/mainform.h"
#include "client/shell/windowregistry.h"
#include "client/shell/windows.h"
#include "common/core/jalali.h"
#include "tests/support/clientfixture.h"
#include "tests/support/modalscript.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <memory>

using namespace korvalis;
using namespace testing;
using namespace Qt::StringLiterals;

class TstFirstDay : public QObject
{
    Q_OBJECT

    ClientFixture m_client;
    std::unique_ptr<TMainForm> m_main;
    QVariant m_seededPassword;

    // The main menu's entry at the end of a path of captions.
    QAction *menuEntry(const QStringList &path)
    {
        QList<QAction *> entries = m_main->findChild<QMenuBar *>(u"MainMenu1"_s)->actions();
        QAction *found = nullptr;
        for (const QString &step : path) {
            found = nullptr;
            for (QAction *a : std::as_const(entries))
                if (plainCaption(a->text()).trimmed() == step)
                    found = a;
            if (!found)
                return nullptr;
            entries = found->menu() ? found->menu()->actions() : QList<QAction *>();
        }
        return found;
    }

private slots:
    void initTestCase()
    {
        setTerminateAction([] {});
        QString error;
        QVERIFY2(m_client.prepareHome(&error), qPrintable(error));
        QVERIFY2(m_client.startServer(&error), qPrintable(error));
        QVERIFY2(QFileInfo::exists(m_client.periodPath()), qPrintable(m_client.periodPath()));
        m_seededPassword = m_client.value(u"SELECT Password FROM Operators WHERE UserID = 1"_s);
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

    // Each case starts from the administrator as seeded: no password.
    void init()
    {
        resetTermination();
        QVERIFY(m_client.sql(u"UPDATE Operators SET Password = ? WHERE UserID = 1"_s, {m_seededPassword}));
        // The connection of the case before may still be leaving.
        QTRY_COMPARE_WITH_TIMEOUT(m_client.login(u"ADMIN"_s, QString()), 1, 15000);
        m_main->SetAccessLevel();
        QVERIFY(State.UserIsAdministrator);
    }

    void administratorsPassword_data()
    {
        QTest::addColumn<bool>("earlierPeriod");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("password");
        QTest::newRow("seeded") << false << u"first42"_s << u"FIRST42"_s;
        QTest::newRow("operator 1 without a last name") << true << u"Older7"_s << u"OLDER7"_s;
    }
    void administratorsPassword()
    {
        QFETCH(bool, earlierPeriod);
        QFETCH(QString, typed);
        QFETCH(QString, password);
        if (earlierPeriod) {
            QVERIFY(m_client.sql(u"UPDATE Operators SET LastName = '' WHERE UserID = 1"_s));
        } else {
            // The seed's only operator, every name of it filled.
            QCOMPARE(m_client.value(u"SELECT COUNT(*) FROM Operators"_s).toInt(), 1);
            QVERIFY(
                !m_client.value(u"SELECT LastName FROM Operators WHERE UserID = 1"_s).toString().isEmpty());
        }
        QAction *entry = menuEntry({u"كاربر"_s, u"تغيير رمز"_s});
        QVERIFY(entry);

        QStringList shown;
        ModalScript script;
        script
            .then("korvalis::TModifyUserForm1",
                  [&](QWidget *w) {
                      for (const char *name : {"Edit5", "Edit6"}) {
                          auto *edit = child<QLineEdit>(w, name);
                          QTest::mouseClick(edit, Qt::LeftButton);
                          QTest::keyClicks(edit, typed);
                      }
                      QTest::mouseClick(child<QPushButton>(w, "BitBtn1"), Qt::LeftButton);
                  })
            .box("Yes", &shown)
            .then("korvalis::TModifyUserForm1",
                  [](QWidget *w) { QTest::mouseClick(child<QPushButton>(w, "BitBtn2"), Qt::LeftButton); });
        entry->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(script.finished(), 15000);
        // The save's question, and no message after it.
        QCOMPARE(shown.size(), 1);
        QVERIFY2(shown.first().startsWith(u"آيا اطلاعات ثبت شود؟"_s), qPrintable(shown.first()));

        // The change of user: the empty password is refused now; a new
        // client logs in with the typed one.
        QCOMPARE(m_client.login(u"ADMIN"_s, QString()), -1);
        QCOMPARE(m_client.loginElsewhere(u"ADMIN"_s, password), 1);
        // The names stay as they were.
        QCOMPARE(m_client.value(u"SELECT LastName FROM Operators WHERE UserID = 1"_s).toString().isEmpty(),
                 earlierPeriod);
    }

    // An operator added in small letters is stored as typed and logs in by
    // the login box typing the same letters (the box sends them in capitals;
    // the server ignores letter case).
    void operatorInSmallLettersLogsIn()
    {
        QVERIFY(
            m_client.sql(u"INSERT OR REPLACE INTO AccessLevel (AccessLevel, AccessName, Access1, Access2) "
                         "VALUES (2, 'فروشنده', '', '')"_s));
        QAction *entry = menuEntry({u"كاربر"_s, u"تغيير رمز"_s});
        QVERIFY(entry);
        QStringList shown;
        ModalScript script;
        script
            .then("korvalis::TModifyUserForm1",
                  [&](QWidget *w) {
                      QTest::mouseClick(child<QWidget>(w, "DBGrid1"), Qt::LeftButton);
                      QTest::keyClick(child<QWidget>(w, "DBGrid1"), Qt::Key_Insert);
                      const std::pair<const char *, QString> typed[] = {{"DBEdit1", u"Rezaei"_s},
                                                                        {"DBEdit2", u"Ali"_s},
                                                                        {"DBEdit3", u"ali"_s},
                                                                        {"Edit5", u"pw7"_s},
                                                                        {"Edit6", u"pw7"_s}};
                      for (const auto &[name, text] : typed) {
                          auto *edit = child<QLineEdit>(w, name);
                          edit->setFocus(Qt::TabFocusReason);
                          QTest::keyClicks(edit, text);
                      }
                      auto *level = child<QComboBox>(w, "DBLookupComboBox1");
                      level->hidePopup();
                      level->setCurrentIndex(level->findData(2));
                      QTest::mouseClick(child<QPushButton>(w, "BitBtn1"), Qt::LeftButton);
                  })
            .box("Yes", &shown)
            .then("korvalis::TModifyUserForm1",
                  [](QWidget *w) { QTest::mouseClick(child<QPushButton>(w, "BitBtn2"), Qt::LeftButton); });
        entry->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(script.finished(), 15000);
        QCOMPARE(shown.size(), 1);
        const int id =
            m_client.value(u"SELECT UserID FROM Operators WHERE NicName = 'ali' COLLATE BINARY"_s).toInt();
        QVERIFY(id > 1);

        // The login box sends what is typed in capitals; the server finds
        // the operator stored in small letters.
        TLogin box;
        box.show();
        auto *name = child<QLineEdit>(&box, "Edit1");
        QTest::keyClicks(name, u"ali"_s);
        QCOMPARE(name->text(), u"ALI"_s);
        box.close();
        QCOMPARE(m_client.loginElsewhere(name->text(), u"PW7"_s), id);
    }
};

QTEST_MAIN(TstFirstDay)
#include "tst_firstday.moc"

// A shop's first year as README tells it, through the real client on a home
// under a Persian folder with a space, made by the server from its template:
// an operator saved without a level, a backup of the period in use restored
// after the period's title or dates were corrected (a question names both),
// a restore that changes the administrator's password, and the whole year
// end, after which the administrator logs in to the new period with the
// first period's password and an empty one is refused.

#include "client/admin/windows.h"
#include "client/shell/accessibleinputs.h"
#include "client/shell/application.h"
#include "client/shell/clientcatalogue.h"
#include "client/shell/clientstate.h"
#include "client/shell/dm1.h"
#include "client/shell/login.h"
#include "client/shell/mainform.h"
#include "client/shell/windowregistry.h"
#include "client/shell/windows.h"
#include "common/core/jalali.h"
#include "common/ui/catalogue.h"
#include "platform/core/datasources.h"
#include "server/db/perioddb.h"
#include "tests/support/clientfixture.h"
#include "tests/support/modalscript.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

using namespace korvalis;
using namespace testing;
using namespace Qt::StringLiterals;

namespace {

// The input of a window whose label reads `caption` (the input is the
// label's buddy), else the one named so for screen readers (the backup
// window's path field, named by its group's caption).
template <typename T> T *field(QWidget *window, const QString &caption)
{
    for (QLabel *l : window->findChildren<QLabel *>())
        if (auto *input = qobject_cast<T *>(l->buddy());
            input && plainCaption(l->text()).trimmed() == caption)
            return input;
    for (T *input : window->findChildren<T *>())
        if (input->accessibleName() == caption)
            return input;
    qFatal("no field \"%s\" in %s", qPrintable(caption), qPrintable(window->objectName()));
}

QLineEdit *lineField(QWidget *window, const QString &caption)
{
    return field<QLineEdit>(window, caption);
}

QPushButton *captionedButton(QWidget *window, const QString &caption)
{
    for (QPushButton *b : window->findChildren<QPushButton *>())
        if (plainCaption(b->text()).trimmed() == caption)
            return b;
    qFatal("no button \"%s\" in %s", qPrintable(caption), qPrintable(window->objectName()));
}

void clickButton(QWidget *window, const QString &caption)
{
    QTest::mouseClick(captionedButton(window, caption), Qt::LeftButton);
}

// A box's text without its title.
QString textOf(const QString &recorded)
{
    return recorded.section(u'|', 0, 0);
}

// A box of the utility form with an input: `text` typed over what it
// proposes, then "بلي".
void typeIntoBox(QWidget *w, const QString &text)
{
    auto *d = static_cast<TMB *>(w);
    typeOver(edit(d), text);
    QTest::mouseClick(button(d, "Yes"), Qt::LeftButton);
}

// A period's title and dates as the server names it in its messages.
QString periodShown(const QString &title, int start, int end)
{
    return u"«%1» (%2 تا %3)"_s.arg(title, DateToStr(start), DateToStr(end));
}

struct PeriodInfo
{
    QString title;
    int start = 0;
    int end = 0;
};

} // namespace

class TstFirstYear : public QObject
{
    Q_OBJECT

    ClientFixture m_client{u"دفاتر فروشگاه من"_s};
    QTemporaryDir m_user;
    std::unique_ptr<TMainForm> m_main;
    QVariant m_seededPassword;
    PeriodInfo m_first;
    int m_parties = 0;

    QString backupFolder(const QString &name) const
    {
        const QString folder = m_user.path() + u"/نسخه هاي پشتيبان/"_s + name;
        QDir().mkpath(folder);
        return folder;
    }

    void run(ModalScript &script, const std::function<void()> &command)
    {
        command();
        QTRY_VERIFY_WITH_TIMEOUT(script.finished(), 20000);
    }

    // One value of the period in use, read on a connection of its own that
    // is closed again (an open one would hold the period against a restore).
    QVariant periodValue(const QString &sql, const QVariantList &binds = {})
    {
        PeriodDb db;
        if (!db.open(DataSources().dbq(DataSources::Main)))
            qFatal("the period cannot be opened");
        QSqlQuery q(db.database());
        q.prepare(sql);
        for (const QVariant &b : binds)
            q.addBindValue(b);
        if (!q.exec() || !q.next())
            return QVariant();
        return q.value(0);
    }

    PeriodInfo periodInfo()
    {
        return {periodValue(u"SELECT info FROM info"_s).toString(),
                periodValue(u"SELECT StartDate FROM info"_s).toInt(),
                periodValue(u"SELECT EndDate FROM info"_s).toInt()};
    }

    // A backup of the period in use made through "تهيه نسخه پشتيبان" into
    // `folder` typed into its path field; the backup's path.
    QString backUp(const QString &folder)
    {
        ModalScript script;
        script
            .then("korvalis::TBackUpForm1",
                  [&](QWidget *w) {
                      typeOver(lineField(w, u"تهيه نسخه پشتيبان در"_s), folder);
                      clickButton(w, u"تاييد"_s);
                  })
            .box("Yes")
            .box("OK");
        run(script, [&] { m_main->item(u"N134"_s)->trigger(); });
        const QStringList made = QDir(folder).entryList({u"BKDB*.db"_s}, QDir::Files, QDir::Time);
        return made.isEmpty() ? QString() : folder + u'/' + made.first();
    }

    // "بازيابي اطلاعات پشتيبان" of `backup` typed into "مسير:", its two
    // questions answered yes; `then` answers what follows, the login that
    // ends it included.
    void restore(const QString &backup, const std::function<void(ModalScript &)> &then)
    {
        ModalScript script;
        script
            .then("korvalis::TBackUpForm1",
                  [&](QWidget *w) {
                      typeOver(lineField(w, u"باز گرداندن اطلاعات پشتيبان از :"_s), backup);
                      clickButton(w, u"تاييد"_s);
                  })
            .box("Yes")
            .box("Yes");
        then(script);
        run(script, [&] { m_main->item(u"N221"_s)->trigger(); });
        QCOMPARE(State.CurrentUserID, 1);
    }

    // The login box answered with a user name and a password typed over
    // what it holds, once it takes a click again (after a refused login its
    // button comes back only when the message is closed).
    static void logIn(ModalScript &script, const QString &password)
    {
        script.then(
            "korvalis::TLogin",
            [password](QWidget *w) {
                typeOver(lineField(w, u"نام اپراتوري:"_s), u"admin"_s);
                typeOver(lineField(w, u"كلمه عبور:"_s), password);
                clickButton(w, u"تاييد"_s);
            },
            [](QWidget *w) { return captionedButton(w, u"تاييد"_s)->isEnabled(); });
    }

    // Operator 1's password set over the server, as the operator window sets it.
    void setAdministratorsPassword(const QString &password)
    {
        DM1->call(u"SetPassword", {{u"UserID", 1}, {u"Password", password}});
    }

private slots:
    void initTestCase()
    {
        setTerminateAction([] {});
        QString error;
        QVERIFY2(m_client.prepareHome(&error), qPrintable(error));
        QVERIFY(Home::path().contains(u"دفاتر فروشگاه من"_s));
        QVERIFY2(m_client.startServer(&error), qPrintable(error));
        m_first = periodInfo();
        QVERIFY2(m_first.start > 0 && m_first.end > m_first.start, qPrintable(m_first.title));
        m_seededPassword = periodValue(u"SELECT Password FROM Operators WHERE UserID = 1"_s);
        registerShellWindows();
        registerAdminWindows();
        m_main = std::make_unique<TMainForm>();
        m_main->setStartOnShow(false);
        m_main->Timer1->stop();
        State.WorkingDate = m_first.start / 10000 * 10000 + 615;
        ModalScript script;
        script.login();
        run(script, [&] { m_main->Login1(); });
        QCOMPARE(State.CurrentUserID, 1);
        m_main->SetAccessLevel();
        QVERIFY(State.UserIsAdministrator);
    }

    void cleanupTestCase()
    {
        m_main.reset();
        Windows().releaseAll();
        m_client.stop();
    }

    void init() { resetTermination(); }

    // "كاربر" > "تغيير رمز", Insert in the list: an operator whose level was
    // not chosen is refused with its message and nothing is stored; with a
    // level chosen the same operator is saved and logs in.
    void operatorWithoutLevel()
    {
        {
            PeriodDb db;
            QVERIFY(db.open(DataSources().dbq(DataSources::Main)));
            QVERIFY(db.exec("INSERT OR REPLACE INTO AccessLevel (AccessLevel, AccessName, Access1, Access2) "
                            "VALUES (2, 'فروشنده', '', '')"));
        }
        const int before = periodValue(u"SELECT COUNT(*) FROM Operators"_s).toInt();
        QStringList shown;
        ModalScript script;
        // Typed once the window is the active one, as a person types into it.
        const auto isActive = [](QWidget *w) { return QApplication::activeWindow() == w; };
        const auto typeOperator = [](QWidget *w) {
            QTest::mouseClick(child<QWidget>(w, "DBGrid1"), Qt::LeftButton);
            QTest::keyClick(child<QWidget>(w, "DBGrid1"), Qt::Key_Insert);
            const std::pair<QString, QString> typed[] = {{u"نام خانوادگي:"_s, u"Rezaei"_s},
                                                         {u"نام:"_s, u"Ali"_s},
                                                         {u"نام اپراتوري:"_s, u"ali"_s},
                                                         {u"كلمه عبور:"_s, u"PW7"_s},
                                                         {u"تكرار كلمه عبور:"_s, u"PW7"_s}};
            for (const auto &[caption, text] : typed) {
                QLineEdit *edit = lineField(w, caption);
                QTest::mouseClick(edit, Qt::LeftButton);
                QTest::keyClicks(edit, text);
            }
        };
        script
            .then(
                "korvalis::TModifyUserForm1",
                [&](QWidget *w) {
                    typeOperator(w);
                    field<QComboBox>(w, u"سطح دسترسي:"_s)->hidePopup();
                    clickButton(w, u"تاييد"_s);
                },
                isActive)
            .box("OK", &shown)
            .then("korvalis::TModifyUserForm1",
                  [&](QWidget *w) {
                      // The level asked for, chosen by keys; then the
                      // operator saved again.
                      auto *level = field<QComboBox>(w, u"سطح دسترسي:"_s);
                      level->hidePopup();
                      while (level->currentData() != QVariant(2) &&
                             level->currentIndex() + 1 < level->count())
                          QTest::keyClick(level, Qt::Key_Down);
                      clickButton(w, u"تاييد"_s);
                  })
            .box("Yes", &shown)
            .then("korvalis::TModifyUserForm1", [](QWidget *w) { clickButton(w, u"انصراف"_s); });
        run(script, [&] { m_main->item(u"N26"_s)->trigger(); });
        QCOMPARE(textOf(shown.value(0)),
                 displayText(clientCatalogueEntry(ClientMessage::OperatorNeedsLevel)->text(QString())));
        QVERIFY2(textOf(shown.value(1)).startsWith(u"آيا اطلاعات ثبت شود؟"_s), qPrintable(shown.join(u'\n')));
        QCOMPARE(periodValue(u"SELECT COUNT(*) FROM Operators"_s).toInt(), before + 1);
        QCOMPARE(periodValue(u"SELECT AccessLevel FROM Operators WHERE NicName = 'ali'"_s).toInt(), 2);
        QVERIFY(m_client.loginElsewhere(u"ALI"_s, u"PW7"_s) > 1);
    }

    // A backup of the period in use, then the period's end date, start date
    // or title corrected through its menu command: the restore asks, naming
    // the period as the backup holds it and as it is now; agreed, the backup
    // comes back with its title and dates; not agreed, nothing changes.
    void restoreAfterCorrection_data()
    {
        QTest::addColumn<QString>("entry"); // the correcting command
        QTest::addColumn<int>("what");      // 0 the end date, 1 the start date, 2 the title
        QTest::addColumn<bool>("agreed");
        QTest::newRow("end date") << u"N241"_s << 0 << true;
        QTest::newRow("start date") << u"N240"_s << 1 << true;
        QTest::newRow("title") << u"N203"_s << 2 << true;
        QTest::newRow("end date, not agreed") << u"N241"_s << 0 << false;
    }
    void restoreAfterCorrection()
    {
        QFETCH(QString, entry);
        QFETCH(int, what);
        QFETCH(bool, agreed);
        const PeriodInfo held = periodInfo();
        const QString backup = backUp(backupFolder(QString::fromLatin1(QTest::currentDataTag())));
        QVERIFY2(QFileInfo::exists(backup), qPrintable(backup));
        // Written after the backup: gone once it is restored.
        const int party = m_client.newParty(u"پس از پشتيبان"_s, QString::number(++m_parties + 700));
        QVERIFY(party > 0);

        PeriodInfo corrected = held;
        QString typed;
        if (what == 0) {
            corrected.end = held.end - 1;
            typed = DateToStr(corrected.end);
        } else if (what == 1) {
            corrected.start = held.start + 1;
            typed = DateToStr(corrected.start);
        } else {
            corrected.title = held.title + u" اصلاح شده"_s;
            typed = corrected.title;
        }
        ModalScript correct;
        correct.then("korvalis::TMB", [typed](QWidget *w) { typeIntoBox(w, typed); })
            .box(what == 2 ? "OK" : "Yes");
        run(correct, [&] { m_main->item(entry)->trigger(); });
        const PeriodInfo now = periodInfo();
        QCOMPARE(now.title, corrected.title);
        QCOMPARE(now.start, corrected.start);
        QCOMPARE(now.end, corrected.end);

        QStringList shown;
        restore(backup, [&](ModalScript &script) {
            script.box(agreed ? "Yes" : "No", &shown);
            if (agreed)
                script.box("OK", &shown);
            logIn(script, QString());
        });
        const QString question = textOf(shown.value(0));
        QVERIFY2(question.contains(QFileInfo(backup).fileName()) &&
                     question.contains(periodShown(held.title, held.start, held.end)) &&
                     question.contains(periodShown(corrected.title, corrected.start, corrected.end)) &&
                     question.endsWith(u"آيا نسخه پشتيبان باز گردانده شود؟"_s),
                 qPrintable(shown.join(u'\n')));
        const PeriodInfo after = periodInfo();
        const PeriodInfo expected = agreed ? held : corrected;
        QCOMPARE(after.title, expected.title);
        QCOMPARE(after.start, expected.start);
        QCOMPARE(after.end, expected.end);
        QCOMPARE(periodValue(u"SELECT COUNT(*) FROM Customers WHERE CID = ?"_s, {party}).toInt(),
                 agreed ? 0 : 1);
        if (agreed)
            QVERIFY2(textOf(shown.value(1)).startsWith(u"اطلاعات پشتيبان با موفقيت باز گردانده شد"_s),
                     qPrintable(shown.join(u'\n')));
        // Only a restore that went ahead keeps a safety copy.
        QCOMPARE(QDir(QFileInfo(backup).absolutePath()).entryList({u"AccRestored*.db"_s}, QDir::Files).size(),
                 agreed ? 1 : 0);
        if (!agreed) {
            // The period as the first period was made, for the cases after.
            PeriodDb db;
            QVERIFY(db.open(DataSources().dbq(DataSources::Main)));
            QSqlQuery q(db.database());
            q.prepare(u"UPDATE info SET info = ?, StartDate = ?, EndDate = ?"_s);
            q.addBindValue(held.title);
            q.addBindValue(held.start);
            q.addBindValue(held.end);
            QVERIFY(q.exec());
        }
    }

    // A restore that changes the administrator's password says so before
    // the login: the password of the backup, or none; the login then takes
    // that one and refuses the one set since.
    void restoreChangesTheAdministratorsPassword_data()
    {
        QTest::addColumn<QString>("atBackup"); // empty: the seeded administrator without one
        QTest::addColumn<int>("message");
        QTest::newRow("backup taken before the password was set")
            << QString() << int(ClientMessage::RestoredEmptyAdminPassword);
        QTest::newRow("backup taken under another password")
            << u"OLD1"_s << int(ClientMessage::RestoredAdminPassword);
    }
    void restoreChangesTheAdministratorsPassword()
    {
        QFETCH(QString, atBackup);
        QFETCH(int, message);
        {
            PeriodDb db;
            QVERIFY(db.open(DataSources().dbq(DataSources::Main)));
            QSqlQuery q(db.database());
            q.prepare(u"UPDATE Operators SET Password = ? WHERE UserID = 1"_s);
            q.addBindValue(m_seededPassword);
            QVERIFY(q.exec());
        }
        if (!atBackup.isEmpty())
            setAdministratorsPassword(atBackup);
        const QString backup = backUp(backupFolder(QString::fromLatin1(QTest::currentDataTag())));
        QVERIFY2(QFileInfo::exists(backup), qPrintable(backup));
        setAdministratorsPassword(u"NEW2"_s);

        // Told, then the login: the password set since is refused, the
        // backup's taken.
        QStringList shown;
        restore(backup, [&](ModalScript &script) {
            script.box("OK", &shown).box("OK", &shown);
            logIn(script, u"NEW2"_s);
            script.box("OK", &shown);
            logIn(script, atBackup);
        });
        QCOMPARE(textOf(shown.value(1)),
                 displayText(clientCatalogueEntry(ClientMessage{message})->text(QString())));
        QCOMPARE(textOf(shown.value(2)),
                 displayText(clientCatalogueEntry(ClientMessage::PasswordNotFound)->text(QString())));
    }

    // The whole year end from the menu, as README lists it: the new period,
    // both carry steps, "تنظيمات نهائي دوره بعد" (which says it is done) and
    // the switch; then the administrator logs in to the new period with the
    // first period's password, an empty password is refused, and the other
    // operator logs in with his.
    void yearEndKeepsThePasswords()
    {
        setAdministratorsPassword(u"KV1405"_s);
        const int ali = periodValue(u"SELECT UserID FROM Operators WHERE NicName = 'ali'"_s).toInt();
        QVERIFY(ali > 1);
        const int year = m_first.start / 10000 + 1;
        const QString next = u"سال مالي %1"_s.arg(year);
        QStringList shown;
        ModalScript make;
        for (const QString &typed : {next, DateToStr(year * 10000 + 101), DateToStr(year * 10000 + 1229)})
            make.then("korvalis::TMB", [typed](QWidget *w) { typeIntoBox(w, typed); });
        make.box("Yes").box("Yes").box("OK");
        run(make, [&] { m_main->item(u"N224"_s)->trigger(); });
        const QString nextFile = periodValue(u"SELECT NextAcc FROM info"_s).toString();
        QVERIFY2(QFileInfo::exists(nextFile), qPrintable(nextFile));

        for (const char *step : {"N215", "N216", "N256"}) {
            ModalScript carry;
            if (QByteArray(step) == "N216")
                carry.box("Yes");
            carry.box("OK", &shown);
            run(carry, [&] { m_main->item(QString::fromLatin1(step))->trigger(); });
        }
        const QString done = displayText(catalogueEntry(SharedMessage::Done)->text(QString()));
        QCOMPARE(shown.size(), 3);
        for (const QString &text : std::as_const(shown))
            QCOMPARE(textOf(text), done);

        shown.clear();
        ModalScript change;
        change.box("Yes").box("Yes");
        logIn(change, QString());
        change.box("OK", &shown);
        logIn(change, u"KV1405"_s);
        // Today lies before the new period: the login asks for a day of it.
        change.box("Yes");
        run(change, [&] { m_main->item(u"N249"_s)->trigger(); });
        QCOMPARE(textOf(shown.value(0)),
                 displayText(clientCatalogueEntry(ClientMessage::PasswordNotFound)->text(QString())));
        QCOMPARE(State.CurrentUserID, 1);
        QCOMPARE(QFileInfo(DataSources().dbq(DataSources::Main)).canonicalFilePath(),
                 QFileInfo(nextFile).canonicalFilePath());
        QCOMPARE(periodInfo().title, next);

        // A new connection works in the new period too.
        QCOMPARE(m_client.loginElsewhere(u"ALI"_s, u"PW7"_s), ali);
        QCOMPARE(periodValue(u"SELECT AccessLevel FROM Operators WHERE UserID = ?"_s, {ali}).toInt(), 2);
        QCOMPARE(periodValue(u"SELECT AccessName FROM AccessLevel WHERE AccessLevel = 2"_s).toString(),
                 u"فروشنده"_s);
    }
};

QTEST_MAIN(TstFirstYear)
#include "tst_firstyear.moc"

// The telephone program's data module, settings and rules, without windows.

#include "common/core/home.h"
#include "common/core/jalali.h"
#include "phone/core/autostart.h"
#include "phone/core/dm1.h"
#include "phone/core/messages.h"
#include "phone/core/operatorchecks.h"
#include "phone/core/prompts.h"
#include "phone/core/settings.h"
#include "phone/core/utility.h"
#include "phone/core/wavefiles.h"
#include "platform/core/datasources.h"
#include "platform/core/line/linewave.h"
#include "platform/core/line/simline.h"
#include "platform/core/registry.h"
#include "platform/core/wavefile.h"
#include "recordpattern.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <memory>

using namespace teldrum;
using korvalis::DataSources;
using korvalis::Home;
using korvalis::Registry;
using Save = TDM1::Save;

// Each test slot runs on a new temporary home. init sets it up before every slot, and cleanup
// drops the data module afterwards. The helpers build logged-in modules, sample operators, and raw
// reads of the stored password column.
class TstPhoneCore : public QObject
{
    Q_OBJECT
private:
    // Temporary directory that Home points at for the running slot. Replacing it in init deletes
    // the previous slot's directory and everything in it.
    std::unique_ptr<QTemporaryDir> m_home;
    // Data module made by supervisor(). It is kept here so the reference that supervisor() returns
    // stays alive until cleanup or the next call.
    std::unique_ptr<TDM1> m_dm;

    // A data module on the fresh home, logged in as the first supervisor.
    TDM1 &supervisor()
    {
        QString error;
        // A second call replaces the earlier module, so each call starts from a new connection.
        m_dm = std::make_unique<TDM1>();
        // An empty first argument on a home with no database creates one whose first supervisor
        // has an empty password. The LoginUser call below depends on that, as
        // firstStartCreatesDatabaseAndSupervisor shows with a non-empty password.
        if (!m_dm->Connect(QString(), &error))
            qFatal("%s", qPrintable(error));
        // qFatal stops the whole run, not just this slot. Every caller needs a logged-in
        // supervisor to go on at all.
        if (m_dm->LoginUser(TDM1::kFirstUserName, QString()) != TDM1::kFirstUserID)
            qFatal("the first supervisor cannot log in");
        return *m_dm;
    }

    // Fixed last and first names, so tests that log in as this operator can compare DisplayName
    // against "last first". The level defaults to OperatorLevel unless a test asks for Supervisor.
    static Operator newOperator(const QString &nic, int level = OperatorLevel)
    {
        Operator op;
        op.LastName = QStringLiteral("رضايي");
        op.FirstName = QStringLiteral("علي");
        op.NicName = nic;
        op.AccessLevel = level;
        return op;
    }

    // Reads the Password column straight from the module's database instead of through TDM1, to
    // see what is really stored. The user ID is bound, not spliced in. A failed query or an absent
    // user gives an empty string.
    static QString storedPassword(const TDM1 &dm, int userId)
    {
        QSqlQuery q(dm.IVRDB());
        q.prepare(QStringLiteral("SELECT \"Password\" FROM \"Operators\" WHERE \"UserID\" = ?"));
        q.addBindValue(userId);
        return q.exec() && q.next() ? q.value(0).toString() : QString();
    }

private slots:
    void init()
    {
        // The module is dropped first so it closes its database before the next line deletes the
        // old home that holds the database file.
        m_dm.reset();
        m_home = std::make_unique<QTemporaryDir>();
        // Paths checked later, such as /DB/Teldrum.db and /sound, are built from this directory,
        // so the test stops if Home refuses it.
        QVERIFY(Home::setPath(m_home->path()));
    }

    // Runs after every slot, so no open module outlives the slot.
    void cleanup() { m_dm.reset(); }

    // ---- the utility form's readings ----------------------------------------------

    void numbers_data()
    {
        // Each row gives the typed text, the characters DeCodeNum keeps, and the value StrToInt1
        // reads from the same text.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("digits");
        QTest::addColumn<qint64>("value");
        // The point is dropped and its digits are kept, so "12.5" reads as 125, not 12.
        QTest::newRow("point keeps its digits") << "12.5"
                                                << "125" << qint64(125);
        // A minus with no digits keeps a "0" and gives value 0.
        QTest::newRow("lone minus") << "-"
                                    << "0" << qint64(0);
        // Only a minus in front counts; "5-" keeps "5".
        QTest::newRow("minus after the digits") << "5-"
                                                << "5" << qint64(5);
        QTest::newRow("leading minus") << "-1,234"
                                       << "-1234" << qint64(-1234);
        // Blanks and letters are dropped wherever they stand, so "  12 ab 3" joins to "123".
        QTest::newRow("blanks and words") << "  12 ab 3"
                                          << "123" << qint64(123);
        QTest::newRow("empty") << ""
                               << "" << qint64(0);
        QTest::newRow("hash and star") << "#12*"
                                       << "12" << qint64(12);
        // Twenty nines are kept as digits, but 10^20 does not fit in qint64, whose largest value
        // is about 9.2 × 10^18. StrToInt1 gives 0 for it.
        QTest::newRow("beyond 64 bits") << "99999999999999999999"
                                        << "99999999999999999999" << qint64(0);
    }
    void numbers()
    {
        QFETCH(QString, text);
        QFETCH(QString, digits);
        QFETCH(qint64, value);
        QCOMPARE(DeCodeNum(text), digits);
        QCOMPARE(StrToInt1(text), value);
    }

    // Dates are typed as year/month/day and read into one number, year*10000 + month*100 + day.
    // For example 1385/06/31 becomes 13850631. A refused date gives 0.
    void dates_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("date");
        // Months 7 to 12 stop at day 30 and month 6 accepts day 31, so the day limit depends on
        // the month.
        QTest::newRow("day 31 of month 7 refused") << "1385/07/31" << 0;
        QTest::newRow("day 31 of month 12 refused") << "1385/12/31" << 0;
        QTest::newRow("day 31 of month 6 accepted") << "1385/06/31" << 13850631;
        // A two-digit year 85 is read as 1385, and one-digit months and days are accepted.
        QTest::newRow("day 30 of month 7 accepted") << "85/7/30" << 13850730;
        QTest::newRow("year below 1300 refused") << "1299/01/01" << 0;
        // A zero month and day are not refused, and the year is kept with them.
        QTest::newRow("no date at all kept") << "1300/00/00" << 13000000;
    }
    void dates()
    {
        QFETCH(QString, typed);
        QFETCH(int, date);
        const korvalis::DateText read = StrToDate(typed);
        QCOMPARE(read.date, date);
        // The bad flag and the message must agree with the result: a refusal, seen as date 0, sets
        // both; a date that reads sets neither.
        QCOMPARE(read.bad, date == 0);
        QCOMPARE(read.message.isEmpty(), date != 0);
    }

    // The program's date is the shared calendar: right also on the days the
    // old month table got wrong (20 March 2004 was the first day of 1383).
    void todayConversion()
    {
        // Gregorian to the shared calendar: 25 December 2003 is 1382/10/04, written 13821004.
        QCOMPARE(korvalis::ConvertDate(QDate(2003, 12, 25)), 13821004);
        QCOMPARE(korvalis::ConvertDate(QDate(2004, 3, 21)), 13830102);
        // 20 and 21 March 2004 are checked as a pair, so a one-day slip at the start of the year
        // shows.
        QCOMPARE(korvalis::ConvertDate(QDate(2004, 3, 20)), 13830101);
        // DateToStr1 writes the month and day with two digits each: 13830102 becomes "1383/01/02".
        QCOMPARE(DateToStr1(13830102), QString("1383/01/02"));
        // The program's ReadDate must agree with the shared calendar's reading of today.
        QCOMPARE(ReadDate(), korvalis::ReadDate());
    }

    // ---- settings -----------------------------------------------------------------------

    void settingsOfAnEmptyRegistry()
    {
        Registry reg;
        // InitRegValues reads the settings and, as the checks below show, also creates the three
        // keys in an empty registry.
        const Settings s = InitRegValues(reg);
        // The greeting and help defaults are relative paths with backslashes. waveFile resolves
        // them under the home, letter case aside.
        QCOMPARE(s.Greeting, QString(".\\Sound\\Greeting1.Wav"));
        QCOMPARE(s.Help, QString(".\\Sound\\Greeting2.Wav"));
        QVERIFY(s.OutOfService.isEmpty() && s.Services.isEmpty() && s.About.isEmpty());
        QCOMPARE(s.MNo1, 0);
        QVERIFY(!s.M1Enable);
        QVERIFY(s.RingCount.isEmpty());
        QVERIFY(!s.StartUp && !s.Operator && !s.Price && !s.Mojudi && !s.SMandeh);
        // A registry with nothing written is not reported as in backup.
        QVERIFY(!IsInBackUp(reg));
        // The keys exist afterwards.
        for (const QString &key : {Keys::SoundPath, Keys::Modem, Keys::Other})
            QVERIFY(reg.keyExists(key));
    }

    void settingsRoundTrip()
    {
        Registry reg;
        // Starting from what InitRegValues gives ensures the keys exist before the three save
        // calls write into them.
        Settings s = InitRegValues(reg);
        s.Greeting = "/srv/prompts/hello.wav";
        s.About = ".\\Sound\\About.Wav";
        s.MNo1 = 2;
        s.M1Enable = true;
        s.RingCount = "3";
        s.StartUp = s.Price = s.SMandeh = true;
        // Each save function writes only its own key. All three are needed before reading back, or
        // part of s would come back as defaults.
        QVERIFY(saveSoundPaths(reg, s));
        QVERIFY(saveModem(reg, s));
        QVERIFY(saveOther(reg, s));
        const Settings r = InitRegValues(reg);
        QCOMPARE(r.Greeting, s.Greeting);
        QCOMPARE(r.About, s.About);
        QCOMPARE(r.MNo1, 2);
        QVERIFY(r.M1Enable);
        QCOMPARE(r.RingCount, QString("3"));
        QVERIFY(r.StartUp && r.Price && r.SMandeh && !r.Mojudi && !r.Operator);
        // Booleans are stored as 0 and 1.
        QCOMPARE(reg.readString(Keys::Other, "Price"), QString("1"));
        QCOMPARE(reg.readString(Keys::Other, "Mojudi"), QString("0"));
    }

    // Without a device number the answering flag and ring count stay unread.
    void modemWithoutDeviceNumber()
    {
        Registry reg;
        // M1Enable and RingCount are written while the device number MNo1 stays unset.
        // InitRegValues reads them only when a device number is present.
        QVERIFY(reg.writeInteger(Keys::Modem, "M1Enable", 1));
        QVERIFY(reg.writeString(Keys::Modem, "RingCount", "4"));
        const Settings s = InitRegValues(reg);
        QVERIFY(!s.M1Enable);
        QVERIFY(s.RingCount.isEmpty());
    }

    // The SIP lines as a person writes them into registry.ini (README): in
    // key order up to the first missing key, the port 5060 unless set.
    void sipLinesFromTheSettingsFile()
    {
        // The file is written by hand, the way a person would fill in the settings file, and
        // closed before the Registry opens it.
        QTemporaryDir dir;
        const QString file = dir.filePath("registry.ini");
        {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("[Teldrum]\n"
                    "SipLine1\\Name=Office\n"
                    "SipLine1\\Server=pbx.example.com\n"
                    "SipLine1\\User=201\n"
                    "SipLine1\\Password=s3cret\n"
                    "SipLine2\\LocalAddress=127.0.0.1\n"
                    "SipLine2\\LocalPort=5070\n"
                    "SipLine3\\LocalPort=70000\n"
                    "SipLine5\\LocalPort=5090\n");
        }
        // The registry is opened on an explicit file instead of the default one, so the SIP keys
        // under [Teldrum] are read from this file.
        const Registry reg(file);
        const QList<korvalis::SipAccount> lines = readSipLines(reg);
        QCOMPARE(lines.size(), 3);
        QCOMPARE(lines[0].displayName(), QString("Office"));
        QCOMPARE(lines[0].server, QString("pbx.example.com"));
        QCOMPARE(lines[0].user, QString("201"));
        QCOMPARE(lines[0].password, QString("s3cret"));
        QCOMPARE(lines[0].localPort, quint16(5060));
        // With no name set, displayName falls back to "SIP address:port" from the local address
        // and port.
        QCOMPARE(lines[1].displayName(), QString("SIP 127.0.0.1:5070"));
        // 70000 does not fit a 16-bit port, so the default 5060 is used, as it is when no port is
        // given.
        QCOMPARE(lines[2].localPort, quint16(5060)); // out of range
        QVERIFY(!lines[0].displayName().contains("s3cret"));
    }

    // ---- the program's own database ------------------------------------------------------

    void firstStartCreatesDatabaseAndSupervisor()
    {
        QString error;
        {
            TDM1 dm;
            // No database exists in the new home, so Connect creates one. The argument becomes the
            // first supervisor's password.
            QVERIFY2(dm.Connect("SECRET", &error), qPrintable(error));
            QVERIFY(dm.createdNow());
            QCOMPARE(dm.databasePath(), m_home->path() + "/DB/Teldrum.db");
            QCOMPARE(DataSources().dbq(DataSources::Phone), dm.databasePath());
            // 0x0077 covers every group and other permission flag in Qt's QFile::Permissions. None
            // may be set, so only the owner can read the database.
            QCOMPARE(QFileInfo(dm.databasePath()).permissions() & 0x0077, QFile::Permissions());
            const QList<Operator> ops = dm.operators();
            QCOMPARE(ops.size(), 1);
            QCOMPARE(ops[0].UserID, 1);
            QCOMPARE(ops[0].NicName, QString("ADMIN"));
            QCOMPARE(ops[0].AccessLevel, int(Supervisor));
            QVERIFY(!ops[0].FirstName.isEmpty() && !ops[0].LastName.isEmpty());
            // Hashed, never the password itself.
            const QString stored = storedPassword(dm, 1);
            // The stored form is a pbkdf2-sha256 string, and the test also checks that the typed
            // password does not appear in it.
            QVERIFY(stored.startsWith("pbkdf2-sha256$"));
            QVERIFY(!stored.contains("SECRET"));
            // The empty password is refused once a real one is set; -1 means no login.
            QCOMPARE(dm.LoginUser("ADMIN", ""), -1);
            QCOMPARE(dm.LoginUser("ADMIN", "SECRET"), 1);
            // The display name is the last name, a space, then the first name.
            QCOMPARE(dm.DisplayName(), ops[0].LastName + ' ' + ops[0].FirstName);
            QVERIFY(dm.isSupervisor());
        }
        // The second start opens the same database and creates nothing.
        TDM1 again;
        // The database already exists, so the argument is not used as a password. The first one
        // still logs in below, and no second operator is created.
        QVERIFY2(again.Connect("OTHER", &error), qPrintable(error));
        QVERIFY(!again.createdNow());
        QCOMPARE(again.operators().size(), 1);
        QCOMPARE(again.LoginUser("ADMIN", "SECRET"), 1);
    }

    void databaseThatCannotBeUsed_data()
    {
        // Each row names how the database file is prepared, and a piece of text the error message
        // must contain.
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("says");
        QTest::newRow("data source names a missing file") << "missing"
                                                          << "does not exist";
        QTest::newRow("empty file") << "empty"
                                    << "empty file";
        QTest::newRow("another program's database") << "foreign"
                                                    << "no table Operators";
        QTest::newRow("not a database") << "garbage"
                                        << "Teldrum.db";
    }
    void databaseThatCannotBeUsed()
    {
        QFETCH(QString, setup);
        QFETCH(QString, says);
        const QString file =
            m_home->path() + (setup == "missing" ? "/elsewhere/Teldrum.db" : "/DB/Teldrum.db");
        QVERIFY(DataSources().setDbq(DataSources::Phone, file));
        // The DB directory is made for every case, so a missing file, not a missing directory, is
        // what the missing case tests.
        QDir().mkpath(m_home->path() + "/DB");
        if (setup == "empty" || setup == "garbage") {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            if (setup == "garbage")
                f.write(QByteArray(4096, 'x'));
        } else if (setup == "foreign") {
            // An SQLite file with a table other than Operators, made on its own named connection
            // so the test's connection does not touch the module's.
            auto db = QSqlDatabase::addDatabase("QSQLITE", "foreign");
            db.setDatabaseName(file);
            QVERIFY(db.open());
            QSqlQuery(db).exec("CREATE TABLE Storage (ItemID INTEGER)");
            db.close();
            // The handle is cleared before removeDatabase, because Qt warns and keeps the
            // connection while a QSqlDatabase still refers to it.
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase("foreign");
        }
        // Snapshot of the file's bytes before Connect, used below to prove that the failed Connect
        // did not write to the file. For the missing case it is an empty array.
        const QByteArray before = QFileInfo::exists(file) ? [&] {
            QFile f(file);
            f.open(QIODevice::ReadOnly);
            return f.readAll();
        }() : QByteArray();

        TDM1 dm;
        QString error;
        // Connect must refuse each prepared file. It must not create a new database over it or
        // repair it.
        QVERIFY(!dm.Connect(QString(), &error));
        QVERIFY2(error.contains(says), qPrintable(error));
        QVERIFY2(error.contains(file), qPrintable(error)); // names the file
        QVERIFY(!dm.isConnected());
        // Nothing was made or changed.
        if (setup == "missing") {
            QVERIFY(!QFileInfo::exists(file));
        } else {
            QFile f(file);
            QVERIFY(f.open(QIODevice::ReadOnly));
            // The file must be byte for byte what it was before Connect was called.
            QCOMPARE(f.readAll(), before);
        }
    }

    // ---- login ----------------------------------------------------------------------------

    void login_data()
    {
        // Each row tries to log in as the added operator NAVID, whose password is PASS1.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("ok");
        QTest::newRow("right") << "NAVID"
                               << "PASS1" << true;
        QTest::newRow("wrong password") << "NAVID"
                                        << "PASS2" << false;
        QTest::newRow("empty password") << "NAVID"
                                        << "" << false;
        QTest::newRow("unknown name") << "NOBODY"
                                      << "PASS1" << false;
        // Names holding a quote, or holding SQL text, must simply fail to match; they must not
        // change which operator is found.
        QTest::newRow("quote in the name") << "O'NEIL"
                                           << "X" << false;
        QTest::newRow("injection") << "' OR '1'='1"
                                   << "" << false;
    }
    void login()
    {
        QFETCH(QString, name);
        QFETCH(QString, password);
        QFETCH(bool, ok);
        TDM1 &dm = supervisor();
        // NAVID is added while the first supervisor is logged in, so it gets ID 2.
        QCOMPARE(dm.AddOperator(newOperator("NAVID"), "PASS1"), Save::Saved);
        const int id = dm.LoginUser(name, password);
        if (ok) {
            // ID 1 is the first supervisor, so a successful login as NAVID must give a higher ID.
            QVERIFY(id > 1);
            QCOMPARE(dm.CurrentUserID(), id);
            QCOMPARE(dm.DisplayName(), QString("رضايي علي"));
            QVERIFY(!dm.isSupervisor());
        } else {
            // A failed login changes nothing: the supervisor stays logged in.
            QCOMPARE(id, -1);
            QCOMPARE(dm.CurrentUserID(), 1);
            QVERIFY(dm.isSupervisor());
        }
    }

    // ---- operators ----------------------------------------------------------------------------

    void newOperatorLogsInAtOnce()
    {
        TDM1 &dm = supervisor();
        // NextUserID gives the ID the next added operator will get: 2 on a new database, then 3
        // once one is added.
        QCOMPARE(dm.NextUserID(), 2);
        QCOMPARE(dm.AddOperator(newOperator("O'BRIEN", Supervisor), "PW"), Save::Saved);
        QCOMPARE(dm.NextUserID(), 3);
        const Operator op = dm.operators().last();
        QCOMPARE(op.UserID, 2);
        QCOMPARE(op.NicName, QString("O'BRIEN"));
        QCOMPARE(op.AccessLevel, int(Supervisor));
        // Gender is true for an operator whose Gender was never set, and a new operator is not
        // Connected.
        QVERIFY(op.Gender);
        QVERIFY(!op.Connected);
        // The name with a quote is stored as typed and logs in with it.
        QCOMPARE(dm.LoginUser("O'BRIEN", "PW"), 2);
    }

    void duplicateName_data()
    {
        // Names compared against NAVID, added first, and against the first supervisor, ADMIN.
        QTest::addColumn<QString>("second");
        QTest::newRow("same") << "NAVID";
        // The name check ignores letter case, so "navid" counts as NAVID.
        QTest::newRow("other letter case") << "navid";
        QTest::newRow("the first supervisor") << "ADMIN";
    }
    void duplicateName()
    {
        QFETCH(QString, second);
        TDM1 &dm = supervisor();
        QCOMPARE(dm.AddOperator(newOperator("NAVID"), "A"), Save::Saved);
        // The refused add leaves two operators: the first supervisor and NAVID.
        QCOMPARE(dm.AddOperator(newOperator(second), "B"), Save::DuplicateName);
        QCOMPARE(dm.operators().size(), 2);
        // Renaming another operator to a name in use is refused as well.
        Operator change = dm.operators().last();
        change.NicName = "ADMIN";
        // The rename is refused even though a new password is given.
        QCOMPARE(dm.ModifyOperator(change, "C"), Save::DuplicateName);
        // NAVID still logs in with its first password, so the refused change wrote nothing.
        QCOMPARE(dm.LoginUser("NAVID", "A"), 2);
    }

    // Only a supervisor adds operators or changes another operator's
    // password or anyone's level.
    void onlySupervisorsManageOperators()
    {
        TDM1 &dm = supervisor();
        QCOMPARE(dm.AddOperator(newOperator("OP1"), "P1"), Save::Saved);
        QCOMPARE(dm.AddOperator(newOperator("OP2"), "P2"), Save::Saved);
        // OP1 gets ID 2, OP2 gets ID 3. After this login the module acts as a plain operator.
        QCOMPARE(dm.LoginUser("OP1", "P1"), 2);
        QCOMPARE(dm.AddOperator(newOperator("OP3"), "P3"), Save::NotAllowed);

        // The list is in ID order: index 0 is ADMIN, 1 is OP1 (now logged in), 2 is OP2.
        const QList<Operator> ops = dm.operators();
        Operator other = ops[2];
        QCOMPARE(dm.ModifyOperator(other, "NEW"), Save::NotAllowed); // another's password
        Operator self = ops[1];
        self.AccessLevel = Supervisor;
        // Raising one's own level is refused, even with an empty password that would keep the old
        // one.
        QCOMPARE(dm.ModifyOperator(self, QString()), Save::NotAllowed); // own level
        // The level goes back to the stored one so only the password differs; that change is
        // allowed.
        self.AccessLevel = OperatorLevel;
        QCOMPARE(dm.ModifyOperator(self, "MINE"), Save::Saved); // own password
        QCOMPARE(dm.LoginUser("OP1", "MINE"), 2);
        // OP2's password, which OP1 was refused permission to change, still works.
        QCOMPARE(dm.LoginUser("OP2", "P2"), 3);
        QCOMPARE(dm.operators().size(), 3);

        // Nobody logged in: nothing changes.
        TDM1 fresh;
        QString error;
        QVERIFY(fresh.Connect(QString(), &error));
        QCOMPARE(fresh.AddOperator(newOperator("OP4"), "P"), Save::NotAllowed);
        QCOMPARE(fresh.ModifyOperator(ops[1], "P"), Save::NotAllowed);
    }

    // The last supervisor cannot be made an operator, by another supervisor
    // or by himself; with a second supervisor he can.
    void lastSupervisorStays()
    {
        TDM1 &dm = supervisor();
        Operator admin = dm.operators().at(0);
        admin.AccessLevel = OperatorLevel;
        // While ADMIN is the only supervisor, lowering it is refused and the stored level stays
        // Supervisor.
        QCOMPARE(dm.ModifyOperator(admin, QString()), Save::LastSupervisor);
        QCOMPARE(dm.operators().at(0).AccessLevel, int(Supervisor));
        QCOMPARE(dm.AddOperator(newOperator("BOSS", Supervisor), "B"), Save::Saved);
        // Once logged in as the second supervisor BOSS, ID 2, lowering ADMIN leaves one supervisor
        // and is allowed.
        QCOMPARE(dm.LoginUser("BOSS", "B"), 2);
        QCOMPARE(dm.ModifyOperator(admin, QString()), Save::Saved);
        Operator boss = dm.operators().at(1);
        boss.AccessLevel = OperatorLevel;
        // Now BOSS is the last supervisor, so lowering itself is refused, and the module stays a
        // supervisor.
        QCOMPARE(dm.ModifyOperator(boss, QString()), Save::LastSupervisor);
        QCOMPARE(dm.operators().at(1).AccessLevel, int(Supervisor));
        QVERIFY(dm.isSupervisor());
    }

    void changingAnOperator()
    {
        TDM1 &dm = supervisor();
        QCOMPARE(dm.AddOperator(newOperator("NAVID"), "OLD"), Save::Saved);
        Operator op = dm.operators().last();
        // The raw stored hash before the change, compared below to show that an empty password
        // leaves it untouched.
        const QString storedBefore = storedPassword(dm, op.UserID);

        // Empty password fields keep the password.
        op.LastName = "كريمي";
        op.AccessLevel = Supervisor;
        // A supervisor may raise another operator's level. The empty password keeps the stored
        // one.
        QCOMPARE(dm.ModifyOperator(op, QString()), Save::Saved);
        QCOMPARE(storedPassword(dm, op.UserID), storedBefore);
        QCOMPARE(dm.operators().last().LastName, QString("كريمي"));
        QCOMPARE(dm.operators().last().AccessLevel, int(Supervisor));

        // A new operator name needs a new password: the stored one belongs
        // to the old name.
        op.NicName = "NAVID2";
        // The name change is refused with NeedPassword, and the stored name stays NAVID.
        QCOMPARE(dm.ModifyOperator(op, QString()), Save::NeedPassword);
        QCOMPARE(dm.operators().last().NicName, QString("NAVID"));
        QCOMPARE(dm.ModifyOperator(op, "NEW"), Save::Saved);
        QCOMPARE(dm.LoginUser("NAVID2", "NEW"), op.UserID);
        // After the rename with a new password, the old name with the old password no longer logs
        // in.
        QCOMPARE(dm.LoginUser("NAVID", "OLD"), -1);
    }

    void firstOperatorKeepsItsNames()
    {
        TDM1 &dm = supervisor();
        Operator first = dm.operators().first();
        const Operator stored = first;
        // New names for operator 1 are ignored by ModifyOperator, while the new password in the
        // same call is saved.
        first.LastName = "X";
        first.FirstName = "Y";
        first.NicName = "ROOT";
        QCOMPARE(dm.ModifyOperator(first, "NEWPW"), Save::Saved);
        const Operator after = dm.operators().first();
        QCOMPARE(after.LastName, stored.LastName);
        QCOMPARE(after.FirstName, stored.FirstName);
        QCOMPARE(after.NicName, QString("ADMIN"));
        QCOMPARE(dm.LoginUser("ADMIN", "NEWPW"), 1);
    }

    // The windows' checks, in their order.
    void newOperatorChecks_data()
    {
        // Fields in OperatorInput's order. The message and focus columns give the first failing
        // check and the field it points to.
        QTest::addColumn<QStringList>("fields"); // last, first, nic, password, repeat
        QTest::addColumn<std::optional<Msg>>("message");
        QTest::addColumn<int>("focus");
        using F = Check::Field;
        // The name ADMIN is in use, and the passwords also differ, yet the name is reported. So
        // the name check comes before the password check.
        QTest::newRow("name in use first")
            << QStringList{"", "", "ADMIN", "A", "B"} << std::optional(Msg::DuplicateName) << int(F::NicName);
        // With a free name, differing passwords are reported before the empty last and first
        // names.
        QTest::newRow("passwords differ") << QStringList{"", "", "NEW", "A", "B"}
                                          << std::optional(Msg::PasswordsDiffer) << int(F::Password);
        QTest::newRow("last name empty") << QStringList{"", "b", "NEW", "A", "A"}
                                         << std::optional(Msg::FillAllDetails) << int(F::LastName);
        QTest::newRow("first name empty") << QStringList{"a", "", "NEW", "A", "A"}
                                          << std::optional(Msg::FillAllDetails) << int(F::FirstName);
        QTest::newRow("operator name empty")
            << QStringList{"a", "b", "", "", ""} << std::optional(Msg::FillAllDetails) << int(F::NicName);
        // Empty password fields do not stop a new operator here when the three names are filled.
        QTest::newRow("complete") << QStringList{"a", "b", "NEW", "", ""} << std::optional<Msg>()
                                  << int(F::None);
    }
    void newOperatorChecks()
    {
        QFETCH(QStringList, fields);
        QFETCH(std::optional<Msg>, message);
        QFETCH(int, focus);
        // checkNewOperator checks names against the module's database, which holds only ADMIN at
        // this point.
        TDM1 &dm = supervisor();
        const OperatorInput in{fields[0], fields[1], fields[2], fields[3], fields[4], OperatorLevel};
        const Check c = checkNewOperator(dm, in);
        QCOMPARE(c.message, message);
        QCOMPARE(int(c.focus), focus);
    }

    void operatorChangeChecks_data()
    {
        // userId picks the stored operator to change: 1 is ADMIN, 2 is NAVID, added in the test
        // body.
        QTest::addColumn<int>("userId");
        QTest::addColumn<QStringList>("fields");
        QTest::addColumn<std::optional<Msg>>("message");
        QTest::addColumn<int>("focus");
        using F = Check::Field;
        QTest::newRow("passwords differ") << 2 << QStringList{"", "", "NAVID", "A", "B"}
                                          << std::optional(Msg::PasswordsDiffer) << int(F::Password);
        QTest::newRow("last name empty") << 2 << QStringList{"", "b", "NAVID", "", ""}
                                         << std::optional(Msg::FillAllDetails) << int(F::LastName);
        // A renamed operator with empty password fields gets FillAllDetails on the password field
        // here, where ModifyOperator itself answers NeedPassword.
        QTest::newRow("renamed without password") << 2 << QStringList{"a", "b", "NEWNAME", "", ""}
                                                  << std::optional(Msg::FillAllDetails) << int(F::Password);
        QTest::newRow("name in use") << 2 << QStringList{"a", "b", "ADMIN", "P", "P"}
                                     << std::optional(Msg::DuplicateName) << int(F::NicName);
        QTest::newRow("password kept")
            << 2 << QStringList{"a", "b", "NAVID", "", ""} << std::optional<Msg>() << int(F::None);
        // Operator 1's names cannot be changed, so leaving them empty raises nothing.
        QTest::newRow("operator 1's typed names do not count")
            << 1 << QStringList{"", "", "NAVID", "", ""} << std::optional<Msg>() << int(F::None);
    }
    void operatorChangeChecks()
    {
        QFETCH(int, userId);
        QFETCH(QStringList, fields);
        QFETCH(std::optional<Msg>, message);
        QFETCH(int, focus);
        TDM1 &dm = supervisor();
        QCOMPARE(dm.AddOperator(newOperator("NAVID"), "P"), Save::Saved);
        // Relies on operators() listing by ID, with IDs 1 and 2 at indices 0 and 1.
        const Operator stored = dm.operators().at(userId - 1);
        const OperatorInput in{fields[0], fields[1], fields[2], fields[3], fields[4], stored.AccessLevel};
        const Check c = checkOperatorChange(dm, stored, in);
        QCOMPARE(c.message, message);
        QCOMPARE(int(c.focus), focus);
    }

    // ---- call log and the accounting database ------------------------------------------------

    void callLog()
    {
        TDM1 &dm = supervisor();
        // The code holds a quote, and a row for the next month is added, to test both storage and
        // the date range.
        QVERIFY(dm.AddRecord(14030105, "09121234567", QTime(10, 5, 7), "123'4", true));
        QVERIFY(dm.AddRecord(14030106, "", QTime(23, 59, 59), "77", false));
        QVERIFY(dm.AddRecord(14030201, "021", QTime(0, 0, 1), "8", true));
        // The range takes 14030105 to 14030131 and leaves out 14030201, so two rows come back, in
        // the order added.
        const QList<ReportRow> rows = dm.GetReport(14030105, 14030131);
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows[0].Time1, QTime(10, 5, 7));
        QCOMPARE(rows[0].CallerID, QString("09121234567"));
        QCOMPARE(rows[0].Code, QString("123'4"));
        // Kind1 gives one label when the last AddRecord argument was true and another when it was
        // false.
        QCOMPARE(rows[0].Kind1(), QString("اطلاعات كالا"));
        QCOMPARE(rows[1].Kind1(), QString("اطلاعات طرف حساب"));
        // ClearReport refuses any table name other than Report, including text that carries a
        // second statement. The operator count shows nothing was dropped.
        QVERIFY(!dm.ClearReport("Operators"));
        QVERIFY(!dm.ClearReport("Report; DROP TABLE Operators"));
        QCOMPARE(dm.operators().size(), 1);
        QVERIFY(dm.ClearReport("Report"));
        // After clearing, even a range from 0 to 99999999 finds no row.
        QVERIFY(dm.GetReport(0, 99999999).isEmpty());
    }

    void accountingIsReadOnly()
    {
        TDM1 &dm = supervisor();
        QString error;
        // With no data source set, opening the accounting database fails, and the error names the
        // accounting program.
        QVERIFY(!dm.openAccounting(&error));
        QVERIFY2(error.contains("Veltraxon4"), qPrintable(error));

        const QString file = m_home->path() + "/V4.db";
        {
            auto db = QSqlDatabase::addDatabase("QSQLITE", "v4");
            db.setDatabaseName(file);
            QVERIFY(db.open());
            QVERIFY(QSqlQuery(db).exec("CREATE TABLE Storage (ItemID INTEGER, BarCode TEXT, SelPrice REAL)"));
            QVERIFY(QSqlQuery(db).exec("INSERT INTO Storage VALUES (1, '100', 2500.5)"));
            // The local handle goes out of scope before removeDatabase below, so Qt has no
            // QSqlDatabase still using the "v4" connection.
            db.close();
        }
        QSqlDatabase::removeDatabase("v4");
        QVERIFY(DataSources().setDbq(DataSources::Veltraxon, file));
        QVERIFY2(dm.openAccounting(&error), qPrintable(error));
        // NTTac is the accounting connection that openAccounting opened on the file just made.
        QSqlQuery read(dm.NTTac());
        QVERIFY(read.exec("SELECT SelPrice FROM Storage WHERE BarCode = '100'") && read.next());
        QCOMPARE(read.value(0).toDouble(), 2500.5);
        // The read statement is finished before the write is tried, so it holds no open cursor on
        // the table.
        read.finish();
        QSqlQuery write(dm.NTTac());
        QVERIFY(!write.exec("DELETE FROM Storage"));
        // SQLite's error says readonly, so the connection itself refuses writes; the refusal does
        // not come from a missing table or bad SQL.
        QVERIFY(write.lastError().text().contains("readonly", Qt::CaseInsensitive));
    }

    // ---- files ------------------------------------------------------------------------------

    void waveFilesFoundWithoutCase()
    {
        QVERIFY(QDir().mkpath(m_home->path() + "/sound"));
        // Only an upper-case file in a lower-case folder exists, so every lookup below must match
        // letter case to find it.
        QFile f(m_home->path() + "/sound/GREETING1.wav");
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        // Backslashes and a leading ".\\" are read as a path relative to the home, and both folder
        // and file match regardless of letter case.
        QCOMPARE(waveFile(".\\Sound\\Greeting1.Wav"), m_home->path() + "/sound/GREETING1.wav");
        QCOMPARE(waveFile("Sound/greeting1.WAV"), m_home->path() + "/sound/GREETING1.wav");
        // An absolute path comes back unchanged.
        QCOMPARE(waveFile("/srv/x.wav"), QString("/srv/x.wav"));
        // With no file to match, the name keeps its given case, placed under the home with forward
        // slashes.
        QCOMPARE(waveFile(".\\Snd\\5.Wav"), m_home->path() + "/Snd/5.Wav");
        QVERIFY(waveFile("").isEmpty());
    }

    // An empty home misses every prompt; a file in any letter case counts.
    void missingPromptsOfAHome()
    {
        Settings settings;
        // Default Settings already require a fixed set that includes the greeting and the Snd
        // number prompts. In an empty home, every one of them is missing.
        const QStringList all = requiredPrompts(settings);
        QCOMPARE(missingPrompts(settings), all);
        QVERIFY(all.contains("Sound/Greeting1.Wav"));
        QVERIFY(all.contains("Snd/5.wav"));
        QVERIFY(all.contains("Snd/1000000000_1.Wav"));
        QVERIFY(QDir().mkpath(m_home->path() + "/sound"));
        QFile f(m_home->path() + "/sound/GREETING1.WAV");
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        // An upper-case GREETING1.WAV in a lower-case folder counts as present.
        QVERIFY(!missingPrompts(settings).contains("Sound/Greeting1.Wav"));
        settings.About = QStringLiteral(".\\Sound\\About.Wav");
        // Setting About adds its prompt to the required set, and it is missing until a file
        // exists.
        QVERIFY(missingPrompts(settings).contains("Sound/About.Wav"));
    }

    // scripts/make-prompts gives a home every prompt in the line's format,
    // and a second run keeps what is there (a recorded prompt stays).
    void makePromptsFillsAHome()
    {
        // The script needs both tools, so the test is skipped, not failed, on a machine without
        // them.
        if (QStandardPaths::findExecutable("espeak-ng").isEmpty() ||
            QStandardPaths::findExecutable("sox").isEmpty())
            QSKIP("espeak-ng and sox are not installed: run scripts/setup");
        QVERIFY(QDir().mkpath(m_home->path() + "/Sound"));
        QFile recorded(m_home->path() + "/Sound/Bye.Wav");
        QVERIFY(recorded.open(QIODevice::WriteOnly));
        // A hand-made Bye.Wav whose content is not a wave; the script must leave it as it is.
        recorded.write("recorded by the business");
        recorded.close();
        QProcess make;
        make.start(QStringLiteral(MAKE_PROMPTS_PATH), {m_home->path()});
        // The first run has up to 240 s, since it makes every prompt.
        QVERIFY(make.waitForFinished(240000));
        QVERIFY2(make.exitCode() == 0, make.readAllStandardError().constData());
        Settings settings;
        QCOMPARE(missingPrompts(settings), QStringList());
        // Each made prompt must decode as line audio with at least 400 samples. Bye.Wav is skipped
        // because it is the text file written above.
        for (const QString &name : requiredPrompts(settings)) {
            if (name == "Sound/Bye.Wav")
                continue;
            std::vector<std::int16_t> samples;
            QString error;
            QVERIFY2(korvalis::readLineWave(waveFile(name), samples, &error), qPrintable(error));
            QVERIFY2(samples.size() >= 400, qPrintable(name));
        }
        QVERIFY(recorded.open(QIODevice::ReadOnly));
        QCOMPARE(recorded.readAll(), QByteArray("recorded by the business"));
        recorded.close();
        make.start(QStringLiteral(MAKE_PROMPTS_PATH), {m_home->path()});
        QVERIFY(make.waitForFinished(60000));
        // The second run finds every prompt in place and reports that it made no file.
        QVERIFY2(make.readAllStandardOutput().contains("make-prompts: 0 file(s) made"), "files made again");
    }

    void autostartEntry()
    {
        QTemporaryDir config;
        // Points the autostart lookup at a temporary config directory so the user's real autostart
        // folder is not touched. It is unset again at the end.
        qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
        const QString entry = config.path() + "/autostart/teldrum.desktop";
        QCOMPARE(autostartEntryPath(), entry);
        // The program path holds a space, and an argument holds a space and a dollar sign, so the
        // quoting rules for desktop entries are exercised.
        QVERIFY(setAutostart(true, "/opt/kor valis/teldrum", {"--home", "/home/u/my home$1"}));
        QVERIFY(autostartEnabled());
        QFile f(entry);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(f.readAll());
        // Paths with spaces are quoted, and the dollar becomes backslash-backslash-dollar in the
        // file: a backslash to escape it in the quoted argument, then doubled for the entry's
        // string escaping.
        QVERIFY2(text.contains("Exec=\"/opt/kor valis/teldrum\" --home \"/home/u/my home\\\\$1\"\n"),
                 qPrintable(text));
        QVERIFY(text.startsWith("[Desktop Entry]\n"));
        QVERIFY(setAutostart(false, QString(), {}));
        QVERIFY(!QFileInfo::exists(entry));
        // Disabling again with no entry left still counts as success.
        QVERIFY(setAutostart(false, QString(), {})); // nothing to remove
        qunsetenv("XDG_CONFIG_HOME");
    }

    // ---- recordings ------------------------------------------------------------------------

    void recordingKilledMidMessage_data()
    {
        // The same kill-and-repair run is done for 16-bit samples and for mu-law.
        QTest::addColumn<bool>("ulaw");
        QTest::newRow("16-bit PCM") << false;
        QTest::newRow("mu-law") << true;
    }

    // A recorder killed by SIGKILL in the middle of a message leaves a file
    // that plays back every sample up to the last second as it stands, and
    // every sample written once repaired; a second repair finds nothing to do.
    void recordingKilledMidMessage()
    {
        QFETCH(bool, ulaw);
        // The file name has a leading minus, spaces and several dots, so the recorder and repair
        // must take it as it stands.
        const QString file = m_home->filePath("Messages/-0912 2026-1-2 3-4-5 0.wav");
        QVERIFY(QDir().mkpath(m_home->filePath("Messages")));
        QProcess child;
        // recordchild takes mu-law only for the word "ulaw"; "pcm" simply means not mu-law.
        child.start(QStringLiteral(RECORDCHILD_PATH), {file, ulaw ? "ulaw" : "pcm"});
        QVERIFY2(child.waitForStarted(), qPrintable(child.errorString()));
        // About 2.5 s of samples, then the kill.
        qint64 written = 0;
        QDeadlineTimer deadline(30000);
        // The child prints its running count after each 160-sample frame, so the last line read is
        // the latest count. 20000 samples is about 2.5 s at 160 samples per 20 ms.
        while (written < 20000 && !deadline.hasExpired()) {
            child.waitForReadyRead(1000);
            while (child.canReadLine())
                written = child.readLine().trimmed().toLongLong();
        }
        QVERIFY2(written >= 20000, child.readAllStandardError().constData());
        ::kill(pid_t(child.processId()), SIGKILL);
        QVERIFY(child.waitForFinished(10000));
        // CrashExit confirms that the child died from the signal and did not stop on an error of
        // its own.
        QCOMPARE(child.exitStatus(), QProcess::CrashExit);

        // Mu-law loses precision, so each expected sample is the pattern value passed through
        // encode and decode; 16-bit samples are compared as they are.
        const auto expected = [ulaw](qint64 i) {
            const std::int16_t s = recordedSample(i);
            return ulaw ? korvalis::uLawToLinear(korvalis::linearToULaw(s)) : s;
        };
        // Reads the file as line audio, requires at least atLeast samples, and requires every
        // sample read to match the pattern at its index.
        const auto check = [&](qint64 atLeast) {
            std::vector<std::int16_t> samples;
            QString error;
            QVERIFY2(korvalis::readLineWave(file, samples, &error), qPrintable(error));
            QVERIFY2(qint64(samples.size()) >= atLeast,
                     qPrintable(QString("%1 samples of %2").arg(samples.size()).arg(atLeast)));
            for (qint64 i = 0; i < qint64(samples.size()); ++i)
                if (samples[size_t(i)] != expected(i))
                    QFAIL(qPrintable(QString("sample %1 differs").arg(i)));
        };
        // Before repair, at least everything but the last 8000 samples (one second at this rate)
        // must already be readable.
        check(written - 8000); // as it stands: all but the last second
        // Repair reports true when it changed the file. After it, every sample the child reported
        // as written must be there.
        QVERIFY(korvalis::repairLineRecording(file));
        check(written); // repaired: everything written
        // A second repair finds nothing to change, and the folder-wide repair lists no file
        // repaired.
        QVERIFY(!korvalis::repairLineRecording(file));
        QCOMPARE(korvalis::repairLineRecordings(m_home->filePath("Messages")), QStringList());
    }

    // ---- the line --------------------------------------------------------------------------

    void simulatedLine()
    {
        using korvalis::ILine;
        // Each device name comes with the result its open will give, so the test can pick failing
        // devices.
        korvalis::SimLine line({{"voice", ILine::OpenError::None}, {"data", ILine::OpenError::NoVoice}});
        QCOMPARE(line.deviceNames(), QStringList({"voice", "data"}));
        QVERIFY(line.open(0));
        QCOMPARE(line.openDevice(), 0);
        // A failed open of device 1 leaves the line closed, even though device 0 had been opened,
        // and keeps the configured error.
        QVERIFY(!line.open(1));
        QCOMPARE(line.lastError(), ILine::OpenError::NoVoice);
        QVERIFY(!line.isOpen());
        // An index past the listed devices fails with Failed, not with a configured error.
        QVERIFY(!line.open(5));
        QCOMPARE(line.lastError(), ILine::OpenError::Failed);
    }
};

// Runs the tests on a core application without windows. The moc include is needed because the
// Q_OBJECT class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TstPhoneCore)
#include "tst_phonecore.moc"

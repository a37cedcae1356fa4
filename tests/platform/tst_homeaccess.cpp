// The home closed to other accounts at a program's start, with the links a
// home may hold: the books moved to another disk by a link are closed as the
// home is (or the start is refused, when they belong to another account);
// a link in place of a program's own file refuses the start and is never
// followed; other links are left alone. Where the machine allows it, another
// account tries to read the books before and after.

#include "common/core/errorlog.h"
#include "common/core/home.h"
#include "platform/core/datasources.h"
#include "platform/core/homeaccess.h"
#include "platform/core/serverkey.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>
#include <unistd.h>

using namespace korvalis;

namespace {

// An account with no rights of its own, to read as another account would.
constexpr uid_t kOtherAccount = 65534;

mode_t modeOf(const QString &path)
{
    struct stat st = {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
}

bool write(const QString &path, const QByteArray &bytes, mode_t mode)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        return false;
    f.close();
    return ::chmod(QFile::encodeName(path).constData(), mode) == 0;
}

QByteArray contents(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Why another account cannot be tried here (empty: it can).
QString noOtherAccount()
{
    if (::geteuid() != 0)
        return QStringLiteral("another account is tried only when the test runs as root");
    if (QStandardPaths::findExecutable(QStringLiteral("setpriv")).isEmpty())
        return QStringLiteral("setpriv (util-linux) is not installed");
    return QString();
}

// Whether the other account can read the file.
bool otherAccountReads(const QString &path)
{
    QProcess cat;
    cat.start(QStringLiteral("setpriv"),
              {QStringLiteral("--reuid=%1").arg(kOtherAccount),
               QStringLiteral("--regid=%1").arg(kOtherAccount), QStringLiteral("--clear-groups"),
               QStringLiteral("--"), QStringLiteral("cat"), path});
    return cat.waitForFinished(10000) && cat.exitStatus() == QProcess::NormalExit && cat.exitCode() == 0 &&
           !cat.readAllStandardOutput().isEmpty();
}

} // namespace

class TstHomeAccess : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_home;
    std::unique_ptr<QTemporaryDir> m_outside;

    QString home(const QString &relative) const { return m_home->path() + QLatin1Char('/') + relative; }
    QString outside(const QString &relative) const { return m_outside->path() + QLatin1Char('/') + relative; }

private slots:
    // A home of a server as it is after a start, opened to everyone, with
    // the folders outside it that the cases link to.
    void init()
    {
        m_home = std::make_unique<QTemporaryDir>();
        m_outside = std::make_unique<QTemporaryDir>();
        QVERIFY(m_home->isValid() && m_outside->isValid());
        QVERIFY(Home::setPath(m_home->path()));
        // Others may pass through to the folders the cases make.
        QVERIFY(::chmod(QFile::encodeName(m_outside->path()).constData(), 0755) == 0);
        QVERIFY(QDir().mkpath(home(QStringLiteral("DB"))));
        QVERIFY(write(home(QStringLiteral("DB/KORVALIS1.db")), "books", 0644));
        QVERIFY(write(home(QStringLiteral("server.key")), QByteArray(32, 'k'), 0644));
        QVERIFY(write(home(QStringLiteral("odbc.ini")), "[KORVALIS]\nDBQ=DB/KORVALIS1.db\n", 0644));
        QVERIFY(::chmod(QFile::encodeName(m_home->path()).constData(), 0755) == 0);
    }

    void cleanup()
    {
        m_home.reset();
        m_outside.reset();
    }

    // What each link leads to after a start: closed as the home is, left as
    // it was (a link not followed), or the start refused naming the link.
    void linksInTheHome_data()
    {
        QTest::addColumn<QString>("link");    // in the home, to a new folder or file outside it
        QTest::addColumn<bool>("folder");     // the link leads to a folder (holding a period file)
        QTest::addColumn<bool>("otherOwner"); // what it leads to belongs to another account
        QTest::addColumn<bool>("otherMade");  // the link itself was made by another account
        QTest::addColumn<QString>("outcome"); // "closed", "untouched", "refused"
        QTest::newRow("DB moved to another disk") << "DB" << true << false << false << "closed";
        QTest::newRow("a period file elsewhere") << "DB/KORVALIS2.db" << false << false << false << "closed";
        QTest::newRow("backups elsewhere") << "BK" << true << false << false << "closed";
        QTest::newRow("DB of another account") << "DB" << true << true << false << "refused";
        QTest::newRow("a period file linked by another account")
            << "DB/KORVALIS2.db" << false << false << true << "refused";
        QTest::newRow("server key") << "server.key" << false << false << false << "refused";
        QTest::newRow("server key of another account") << "server.key" << false << true << false << "refused";
        QTest::newRow("server's error log") << "ostravelErr.Txt" << false << false << false << "refused";
        QTest::newRow("telephone program's error log, other case")
            << "TELDRUMERR.TXT" << false << false << false << "refused";
        QTest::newRow("settings") << "registry.ini" << false << false << false << "refused";
        QTest::newRow("data sources") << "odbc.ini" << false << false << false << "refused";
        QTest::newRow("prompts shared") << "Sound" << true << false << false << "untouched";
    }

    void linksInTheHome()
    {
        QFETCH(QString, link);
        QFETCH(bool, folder);
        QFETCH(bool, otherOwner);
        QFETCH(bool, otherMade);
        QFETCH(QString, outcome);
        if ((otherOwner || otherMade) && ::geteuid() != 0)
            QSKIP("a file of another account is made only when the test runs as root");
        const QString target = outside(QStringLiteral("target"));
        const QString inside = folder ? target + QStringLiteral("/KORVALIS1.db") : target;
        if (folder)
            QVERIFY(QDir().mkpath(target) && ::chmod(QFile::encodeName(target).constData(), 0755) == 0);
        QVERIFY(write(inside, "elsewhere", 0644));
        if (otherOwner) {
            QVERIFY(::chown(QFile::encodeName(target).constData(), kOtherAccount, kOtherAccount) == 0);
            QVERIFY(::chown(QFile::encodeName(inside).constData(), kOtherAccount, kOtherAccount) == 0);
        }
        QFile::remove(home(link));
        QDir(home(link)).removeRecursively();
        QVERIFY(QFile::link(target, home(link)));
        if (otherMade)
            QVERIFY(::lchown(QFile::encodeName(home(link)).constData(), kOtherAccount, kOtherAccount) == 0);

        const HomeAccess access = tightenHomeAccess();
        if (outcome == QLatin1String("refused")) {
            QVERIFY2(
                access.failure.contains(home(link)) &&
                    access.failure.contains(otherMade ? QStringLiteral("made by another account") : target),
                qPrintable(access.failure));
        } else {
            QVERIFY2(access.failure.isEmpty(), qPrintable(access.failure));
            // The home itself is closed either way.
            QCOMPARE(modeOf(m_home->path()), mode_t(0700));
            QCOMPARE(modeOf(home(QStringLiteral("server.key"))), mode_t(0600));
        }
        const bool closed = outcome == QLatin1String("closed");
        QCOMPARE(modeOf(inside), mode_t(closed ? 0600 : 0644));
        if (folder)
            QCOMPARE(modeOf(target), mode_t(closed ? 0700 : 0755));
        if (closed)
            QVERIFY(access.tightened.contains(QStringLiteral("%1: 0644 -> 0600").arg(inside)));
        // Nothing was read or written through the link.
        QCOMPARE(contents(inside), QByteArray("elsewhere"));
        QVERIFY(QFileInfo(home(link)).isSymLink());
    }

    // The home, or a file or folder of a program's own in it, that another
    // account owns (it made the home under a shared folder, or planted the
    // file while the home was open): the start is refused naming it and the
    // command that gives it to the program's account, before anything of
    // the home is changed; a key of another account is never read.
    void otherAccountsOwnFilesRefused_data()
    {
        QTest::addColumn<QString>("entry");   // in the home ("" the home itself), given to another account
        QTest::addColumn<QString>("program"); // "server", "telephone" (its own folders), "client" (help/)
        QTest::newRow("the home") << ""
                                  << "server";
        QTest::newRow("server key") << "server.key"
                                    << "server";
        QTest::newRow("settings") << "registry.ini"
                                  << "server";
        QTest::newRow("books") << "DB"
                               << "server";
        QTest::newRow("backups") << "BK"
                                 << "telephone";
        QTest::newRow("recordings") << "Messages"
                                    << "telephone";
        QTest::newRow("help pages of the telephone program") << "help"
                                                             << "telephone";
        QTest::newRow("help pages of the client") << "help"
                                                  << "client";
    }

    void otherAccountsOwnFilesRefused()
    {
        QFETCH(QString, entry);
        QFETCH(QString, program);
        if (::geteuid() != 0)
            QSKIP("a file of another account is made only when the test runs as root");
        const QString path = entry.isEmpty() ? m_home->path() : home(entry);
        if (!QFileInfo::exists(path)) {
            if (entry == QLatin1String("registry.ini"))
                QVERIFY(write(path, "[Korvalis]\n", 0644));
            else
                QVERIFY(QDir().mkpath(path));
        }
        QVERIFY(::chown(QFile::encodeName(path).constData(), kOtherAccount, kOtherAccount) == 0);
        const QStringList ownFolders{QStringLiteral("Messages"), QStringLiteral("Sound"),
                                     QStringLiteral("help")};
        const QString failure =
            program == QLatin1String("client")
                ? ownFolderRefusal(entry)
                : tightenHomeAccess(program == QLatin1String("telephone") ? ownFolders : QStringList())
                      .failure;
        const bool folder = QFileInfo(path).isDir();
        QVERIFY2(failure.contains(path + (entry.isEmpty() ? QStringLiteral(" belongs") : QString())) &&
                     failure.contains(QStringLiteral("(user id %1)").arg(kOtherAccount)) &&
                     failure.contains(QStringLiteral("chown %1root '%2'")
                                          .arg(folder ? QStringLiteral("-R ") : QString(), path)),
                 qPrintable(failure));
        // Nothing was changed before the refusal.
        QCOMPARE(modeOf(home(QStringLiteral("server.key"))), mode_t(0644));
        if (entry == QLatin1String("server.key")) {
            QString why;
            QVERIFY(loadServerKey(path, &why).isEmpty());
            QVERIFY2(why.contains(QStringLiteral("another account")), qPrintable(why));
        }
    }

    // A program's error log is never opened through a link at its place:
    // the file it leads to is neither emptied nor written nor given
    // another mode.
    void errorLogNotThroughALink()
    {
        const QString victim = outside(QStringLiteral("victim.txt"));
        QVERIFY(write(victim, "another account's file", 0644));
        QVERIFY(QFile::link(victim, home(QStringLiteral("ostravelErr.Txt"))));
        QVERIFY(!startErrorLog(QStringLiteral("ostravel")));
        AddException(QStringLiteral("a line"));
        QCOMPARE(contents(victim), QByteArray("another account's file"));
        QCOMPARE(modeOf(victim), mode_t(0644));
        QVERIFY(tightenHomeAccess().failure.contains(QStringLiteral("ostravelErr.Txt")));
    }

    // Another account of the machine reads the books moved to another disk
    // before the start, and nothing of them after it.
    void otherAccountReadsNothing()
    {
        const QString why = noOtherAccount();
        if (!why.isEmpty())
            QSKIP(qPrintable(why));
        const QString books = outside(QStringLiteral("books"));
        QVERIFY(QDir().mkpath(books) && ::chmod(QFile::encodeName(books).constData(), 0755) == 0);
        QDir(home(QStringLiteral("DB"))).removeRecursively();
        QVERIFY(write(books + QStringLiteral("/KORVALIS1.db"), "the books", 0644));
        QVERIFY(QFile::link(books, home(QStringLiteral("DB"))));
        QVERIFY(otherAccountReads(books + QStringLiteral("/KORVALIS1.db")));
        QVERIFY(otherAccountReads(home(QStringLiteral("server.key"))));

        QCOMPARE(closeHomeToOthers(QStringLiteral("tst_homeaccess")), QString());
        for (const QString &path :
             {books + QStringLiteral("/KORVALIS1.db"), home(QStringLiteral("DB/KORVALIS1.db")),
              home(QStringLiteral("server.key")), home(QStringLiteral("odbc.ini"))})
            QVERIFY2(!otherAccountReads(path), qPrintable(path));
        // The owner still reads them.
        QCOMPARE(contents(home(QStringLiteral("DB/KORVALIS1.db"))), QByteArray("the books"));
    }
};

QTEST_GUILESS_MAIN(TstHomeAccess)
#include "tst_homeaccess.moc"

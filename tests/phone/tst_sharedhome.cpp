// The telephone program and the application server on one home: the server
// started on an empty home names its period as the books the telephone
// program reads, the program's start line says which file that is, and its
// lookups follow the server to the next period when the client switches.
// A source the administrator pointed at another file by hand stays.

#include "common/core/home.h"
#include "common/core/jalali.h"
#include "phone/core/dm1.h"
#include "platform/core/datasources.h"
#include "platform/core/handshake.h"
#include "platform/core/serverkey.h"
#include "platform/core/wire/client.h"
#include "tests/support/ostravelprocess.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <unistd.h>

using namespace korvalis;

class TstSharedHome : public QObject
{
    Q_OBJECT

    QTemporaryDir m_home;

    // What the telephone program printed when started on the home, until it
    // had printed `until` (on either output) or ended; it is stopped then.
    struct TeldrumRun
    {
        QString out;
        QString errors;
        int exitCode = -1;
        QString umask; // the program's umask while it ran ("0077"), empty when not seen
    };
    TeldrumRun runTeldrum(const QByteArray &until)
    {
        QProcess teldrum;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        teldrum.setProcessEnvironment(env);
        teldrum.start(QStringLiteral(TELDRUM_PATH), {QStringLiteral("--home"), m_home.path()});
        if (!teldrum.waitForStarted())
            return {QString(), teldrum.errorString(), -1, QString()};
        QByteArray out, err;
        QDeadlineTimer deadline(60000);
        while (!out.contains(until) && !err.contains(until) && !deadline.hasExpired() &&
               teldrum.state() == QProcess::Running) {
            teldrum.waitForReadyRead(500);
            out += teldrum.readAllStandardOutput();
            err += teldrum.readAllStandardError();
        }
        QString umask;
        QFile status(QStringLiteral("/proc/%1/status").arg(teldrum.processId()));
        if (teldrum.state() == QProcess::Running && status.open(QIODevice::ReadOnly)) {
            for (const QByteArray &line : status.readAll().split('\n'))
                if (line.startsWith("Umask:"))
                    umask = QString::fromLatin1(line.mid(6).trimmed());
        }
        teldrum.terminate();
        if (!teldrum.waitForFinished(15000))
            teldrum.kill();
        return {QString::fromUtf8(out + teldrum.readAllStandardOutput()),
                QString::fromUtf8(err + teldrum.readAllStandardError()), teldrum.exitCode(), umask};
    }

    // The "Accounting:" line the telephone program prints when it starts on
    // the home.
    QString teldrumAccountingLine()
    {
        const TeldrumRun run = runTeldrum("\nSettings:");
        for (const QString &line : run.out.split(QLatin1Char('\n')))
            if (line.startsWith(QLatin1String("Accounting:")))
                return line.mid(QStringLiteral("Accounting:").size()).trimmed();
        return run.out + run.errors;
    }

    // The home and every entry in it other accounts have a permission on.
    QStringList openToOthers()
    {
        QStringList open;
        QStringList paths{m_home.path()};
        QDirIterator it(m_home.path(), QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            paths << it.next();
        for (const QString &path : std::as_const(paths)) {
            const QFileInfo info(path);
            if (!info.isSymLink() &&
                (info.permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                                       QFile::ReadOther | QFile::WriteOther | QFile::ExeOther)))
                open << path;
        }
        return open;
    }

    static QVariant call(WireClient &c, const QString &op, QVariantList args = {})
    {
        return c.call(op, args);
    }

    // A party with the code and one voucher of `amount` on its account,
    // entered through the server as the client enters them.
    static void partyWithBalance(WireClient &c, const QString &code, qint64 amount)
    {
        const int cid =
            call(c, QStringLiteral("NewCustomer"),
                 {QStringLiteral("مشتري"), 1, QString(), QString(), QString(), QStringLiteral("0"), code, 1})
                .toInt();
        const int moien = call(c, QStringLiteral("GetCustomerMoien"), {cid}).toInt();
        QVERIFY(moien > 0);
        call(c, QStringLiteral("InitNewSanad"));
        call(c, QStringLiteral("AccDetailCatchAddRecord"),
             {1, -1, QString::number(amount), moien, 0, QStringLiteral("x")});
        call(c, QStringLiteral("AccDetailCatchAddRecord"),
             {2, -1, QString::number(-amount), 1001, 0, QStringLiteral("x")});
        QVERIFY(call(c, QStringLiteral("SaveCatchSanad")).toInt() > 0);
    }

    static void logIn(WireClient &c)
    {
        QVariantList login{QStringLiteral("ADMIN"), QString()};
        QCOMPARE(c.call(QStringLiteral("Login"), login).toInt(), 1);
    }

private slots:
    void booksFollowThePeriodInUse()
    {
        QVERIFY(m_home.isValid());
        QVERIFY(Home::setPath(m_home.path()));
        testing::OstravelProcess server;
        QString error;
        QVERIFY2(server.start(QStringLiteral(OSTRAVEL_BIN), m_home.path(), &error), qPrintable(error));

        // The server made the home and its first period; the telephone
        // program's books are that file, and its start line says so.
        const QString first = DataSources().dbq(DataSources::Main);
        QVERIFY2(QFileInfo(first).isFile(), qPrintable(first));
        QCOMPARE(DataSources().dbq(DataSources::Veltraxon), first);
        QCOMPARE(teldrumAccountingLine(), first + QStringLiteral(" ([Veltraxon4] of odbc.ini)"));

        const QByteArray key = loadServerKey(serverKeyPath(), &error);
        QVERIFY2(!key.isEmpty(), qPrintable(error));
        WireClient c;
        QVERIFY2(c.connectToServer(QStringLiteral("127.0.0.1"), server.port(), key, &error),
                 qPrintable(error));
        QVariantList hello{kHandshakeValue};
        c.call(QStringLiteral("ExportAll"), hello);
        logIn(c);
        partyWithBalance(c, QStringLiteral("105"), 1000);
        if (QTest::currentTestFailed())
            return;

        teldrum::TDM1 dm;
        QVERIFY2(dm.Connect(QString(), &error), qPrintable(error));
        qint64 balance = 0;
        QVERIFY2(dm.GetCredit(QStringLiteral("105"), &balance, &error), qPrintable(error));
        QCOMPARE(balance, qint64(1000));

        // The next period, made and switched to as the client's period
        // window and the year end's last step do; the operator logs in anew.
        const int year = ReadDate() / 10000 + 1;
        QVariantList made{QStringLiteral("next"), QString(), year * 10000 + 101, year * 10000 + 1229};
        QVERIFY(c.call(QStringLiteral("NewAcc"), made).toBool());
        const QString next = made.at(1).toString();
        QVERIFY(next != first);
        call(c, QStringLiteral("SetActiveAcc"), {next});
        logIn(c);
        // The operator's login sets a working date of the new year.
        call(c, QStringLiteral("SetDate"), {year * 10000 + 101});
        partyWithBalance(c, QStringLiteral("105"), 2500);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(DataSources().dbq(DataSources::Veltraxon), next);
        QVERIFY2(dm.GetCredit(QStringLiteral("105"), &balance, &error), qPrintable(error));
        QCOMPARE(balance, qint64(2500));

        // Books the administrator named by hand stay when the period changes.
        const QString byHand = QStringLiteral("/srv/books/KORVALIS9.db");
        QVERIFY(DataSources().setDbq(DataSources::Veltraxon, byHand));
        call(c, QStringLiteral("SetActiveAcc"), {first});
        logIn(c);
        QCOMPARE(DataSources().dbq(DataSources::Main), first);
        QCOMPARE(DataSources().dbq(DataSources::Veltraxon), byHand);
        dm.Close();
    }

    // A restore of the period while the telephone program runs: after a
    // call it holds no file, so the restore goes ahead with one safety copy;
    // in the middle of a call the restore is refused naming the program and
    // what to do, and leaves no safety copy.
    void restoreWithTheTelephoneProgramRunning()
    {
        QVERIFY(Home::setPath(m_home.path()));
        testing::OstravelProcess server;
        QString error;
        QVERIFY2(server.start(QStringLiteral(OSTRAVEL_BIN), m_home.path(), &error), qPrintable(error));
        const QByteArray key = loadServerKey(serverKeyPath(), &error);
        QVERIFY2(!key.isEmpty(), qPrintable(error));
        WireClient c;
        QVERIFY2(c.connectToServer(QStringLiteral("127.0.0.1"), server.port(), key, &error),
                 qPrintable(error));
        QVariantList hello{kHandshakeValue};
        c.call(QStringLiteral("ExportAll"), hello);
        logIn(c);
        // The telephone program reads the period in use.
        QVERIFY(DataSources().setDbq(DataSources::Veltraxon, DataSources().dbq(DataSources::Main)));
        teldrum::TDM1 dm;
        QVERIFY2(dm.Connect(QString(), &error), qPrintable(error));
        qint64 balance = 0;
        QVERIFY2(dm.GetCredit(QStringLiteral("105"), &balance, &error), qPrintable(error));

        QTemporaryDir outside;
        const QString backup = call(c, QStringLiteral("BackUpAcc"), {outside.path()}).toString();
        QVERIFY2(QFileInfo(backup).isFile(), qPrintable(backup));
        const auto safetyCopies = [&] {
            return QDir(outside.path()).entryList({QStringLiteral("AccRestored*")}, QDir::Files).size();
        };
        const auto restore = [&]() -> QString {
            try {
                call(c, QStringLiteral("RestoreAcc"), {backup, QString(), QString(), false, false});
            } catch (const ServerError &e) {
                return e.message();
            }
            return QString();
        };
        // After a call.
        QCOMPARE(restore(), QString());
        QCOMPARE(safetyCopies(), 1);
        // In the middle of one.
        {
            teldrum::TDM1::AccountingRead reading(dm);
            QVERIFY2(reading.ok(&error), qPrintable(error));
            QVERIFY2(dm.GetCredit(QStringLiteral("105"), &balance, &error), qPrintable(error));
            const QString refused = restore();
            QVERIFY2(refused.contains(QStringLiteral("teldrum")) &&
                         refused.contains(QStringLiteral("دوباره بازيابي كنيد")),
                     qPrintable(refused));
            QCOMPARE(safetyCopies(), 1);
        }
        // Once the call has ended.
        QCOMPARE(restore(), QString());
        QCOMPARE(safetyCopies(), 2);
        QVERIFY2(dm.GetCredit(QStringLiteral("105"), &balance, &error), qPrintable(error));
        dm.Close();
    }

    // The telephone program started alone on a home opened to every account
    // closes it as the server does, and says so; with a link in place of the
    // server's key it does not start, and names the link.
    void telephoneProgramClosesTheHome()
    {
        QVERIFY(Home::setPath(m_home.path()));
        QCOMPARE(QProcess::execute(QStringLiteral("chmod"),
                                   {QStringLiteral("-R"), QStringLiteral("go+rwX"), m_home.path()}),
                 0);
        QVERIFY(openToOthers().size() > 5);
        const TeldrumRun closing = runTeldrum("\nSettings:");
        const QString said = closing.errors;
        // What it makes from then on is its owner's alone.
        QCOMPARE(closing.umask, QStringLiteral("0077"));
        QVERIFY2(said.contains(QStringLiteral("teldrum: ")) &&
                     said.contains(QStringLiteral("open to other accounts")),
                 qPrintable(said));
        const QStringList left = openToOthers();
        QVERIFY2(left.isEmpty(), qPrintable(left.join(QLatin1Char('\n'))));

        QTemporaryDir elsewhere;
        const QString key = serverKeyPath();
        const QString moved = elsewhere.path() + QStringLiteral("/server.key");
        QVERIFY(QFile::rename(key, moved));
        QVERIFY(QFile::link(moved, key));
        const TeldrumRun refused = runTeldrum("symbolic link");
        QVERIFY(QFile::remove(key) && QFile::rename(moved, key));
        QVERIFY2(refused.errors.contains(QStringLiteral("%1 is a symbolic link").arg(key)),
                 qPrintable(refused.errors));
        QCOMPARE(refused.exitCode, 1);
    }

    // The folders the telephone program writes recordings in and reads its
    // prompts from are never reached through a link to another account's
    // folder, nor through a link another account made: the program does
    // not start, naming the link; through a link to a folder of the home's
    // owner it starts.
    void telephoneProgramRefusesForeignFolderLinks_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("made"); // "target": the folder is another's; "link": the link is
        QTest::newRow("Messages to another account's folder") << "Messages"
                                                              << "target";
        QTest::newRow("Sound to another account's folder") << "Sound"
                                                           << "target";
        QTest::newRow("help to another account's folder") << "help"
                                                          << "target";
        QTest::newRow("Messages made by another account") << "Messages"
                                                          << "link";
        QTest::newRow("Messages to the owner's folder") << "Messages"
                                                        << "";
    }
    void telephoneProgramRefusesForeignFolderLinks()
    {
        QFETCH(QString, name);
        QFETCH(QString, made);
        if (::geteuid() != 0)
            QSKIP("giving a folder to another account needs root");
        QVERIFY(Home::setPath(m_home.path()));
        const uid_t stranger = 65534;
        QTemporaryDir elsewhere;
        const QString target = elsewhere.path() + QStringLiteral("/") + name;
        QVERIFY(QDir().mkpath(target));
        if (made == QLatin1String("target"))
            QVERIFY(::chown(QFile::encodeName(target).constData(), stranger, stranger) == 0);
        const QString link = m_home.path() + QLatin1Char('/') + name;
        const QString kept = link + QStringLiteral(".kept");
        if (QFileInfo::exists(link))
            QVERIFY(QFile::rename(link, kept));
        QVERIFY(QFile::link(target, link));
        if (made == QLatin1String("link"))
            QVERIFY(::lchown(QFile::encodeName(link).constData(), stranger, stranger) == 0);
        const auto restore = qScopeGuard([&] {
            QFile::remove(link);
            if (QFileInfo::exists(kept))
                QFile::rename(kept, link);
        });
        const TeldrumRun run = runTeldrum(made.isEmpty() ? "\nSettings:" : "symbolic link");
        if (made.isEmpty()) {
            QVERIFY2(!run.errors.contains(QStringLiteral("symbolic link")), qPrintable(run.errors));
            QVERIFY2(run.out.contains(QStringLiteral("\nSettings:")), qPrintable(run.out + run.errors));
            return;
        }
        QVERIFY2(run.errors.contains(QStringLiteral("%1 is a symbolic link").arg(link)),
                 qPrintable(run.errors));
        QVERIFY2(run.errors.contains(QStringLiteral("another account")), qPrintable(run.errors));
        QCOMPARE(run.exitCode, 1);
    }
};

QTEST_GUILESS_MAIN(TstSharedHome)
#include "tst_sharedhome.moc"

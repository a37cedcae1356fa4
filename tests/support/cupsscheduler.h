#pragma once

// A CUPS scheduler of a test's own: its own configuration, port and spool in
// a temporary folder, as root or not, with the queues the test gives (each a
// PPD), every job's file kept in the spool. The test process's CUPS client
// (Qt's print dialog and engine, and the suite's print jobs) is pointed at it
// through CUPS_SERVER. Jobs go nowhere further: each queue passes the PDF it
// is sent to /dev/null, so what a test reads is the job as the program sent
// it.

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <csignal>
#include <sys/prctl.h>

namespace testing {

class CupsScheduler
{
public:
    struct Queue
    {
        QString name;
        QString ppd;           // the PPD's text
        bool accepting = true; // false: the queue refuses every job
    };

    ~CupsScheduler() { stop(); }

    // Starts cupsd with `queues`, the first the default, and points this
    // process's CUPS client at it. False, with the reason in *why (what is
    // missing, or cupsd's own words), when it cannot start.
    bool start(const QList<Queue> &queues, QString *why)
    {
        const QString cupsd = QStandardPaths::findExecutable(
            QStringLiteral("cupsd"),
            {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin"), QStringLiteral("/usr/bin")});
        if (cupsd.isEmpty()) {
            *why = QStringLiteral("cupsd is not installed (scripts/setup installs the package cups)");
            return false;
        }
        if (!m_dir.isValid()) {
            *why = QStringLiteral("no temporary folder for the scheduler");
            return false;
        }
        const QString root = m_dir.path();
        for (const char *sub : {"ppd", "spool/tmp", "cache", "state", "log"})
            QDir(root).mkpath(QString::fromLatin1(sub));
        QTcpServer probe;
        if (!probe.listen(QHostAddress::LocalHost, 0)) {
            *why = QStringLiteral("no free port for the scheduler");
            return false;
        }
        m_port = probe.serverPort();
        probe.close();

        write(QStringLiteral("cupsd.conf"),
              QStringLiteral("Listen 127.0.0.1:%1\nLogLevel warn\nBrowsing No\nWebInterface No\n"
                             "DefaultAuthType None\nPreserveJobFiles Yes\nPreserveJobHistory Yes\n"
                             "MaxJobs 0\nErrorPolicy abort-job\n"
                             "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                             "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n")
                  .arg(m_port));
        write(QStringLiteral("cups-files.conf"),
              QStringLiteral("ServerRoot %1\nRequestRoot %1/spool\nTempDir %1/spool/tmp\nCacheDir %1/cache\n"
                             "StateDir %1/state\nAccessLog %1/log/access_log\nErrorLog %1/log/error_log\n"
                             "PageLog %1/log/page_log\nServerBin /usr/lib/cups\nDataDir /usr/share/cups\n"
                             "FileDevice Yes\n")
                  .arg(root));
        QString printers;
        for (qsizetype i = 0; i < queues.size(); ++i) {
            const Queue &q = queues.at(i);
            write(QStringLiteral("ppd/%1.ppd").arg(q.name), q.ppd);
            const QString tag = i == 0 ? QStringLiteral("DefaultPrinter") : QStringLiteral("Printer");
            printers +=
                QStringLiteral("<%1 %2>\nInfo %2\nMakeModel %2\nDeviceURI file:///dev/null\nState Idle\n"
                               "Accepting %3\nShared No\n</%1>\n")
                    .arg(tag, q.name, q.accepting ? QStringLiteral("Yes") : QStringLiteral("No"));
        }
        write(QStringLiteral("printers.conf"), printers);

        m_process.setProgram(cupsd);
        m_process.setArguments({QStringLiteral("-f"), QStringLiteral("-c"),
                                root + QStringLiteral("/cupsd.conf"), QStringLiteral("-s"),
                                root + QStringLiteral("/cups-files.conf")});
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        // The scheduler ends with the test, however the test ends.
        m_process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
        m_process.start();
        if (!m_process.waitForStarted(10000)) {
            *why = QStringLiteral("cupsd did not start: ") + m_process.errorString();
            return false;
        }
        // Up once it takes a connection.
        const QDeadlineTimer deadline(30000);
        while (!deadline.hasExpired()) {
            QTcpSocket socket;
            socket.connectToHost(QHostAddress::LocalHost, m_port);
            if (socket.waitForConnected(500)) {
                qputenv("CUPS_SERVER", QByteArray("127.0.0.1:") + QByteArray::number(m_port));
                qputenv("IPP_PORT", QByteArray::number(m_port));
                // Nothing but the scheduler's default chooses the default.
                qunsetenv("PRINTER");
                qunsetenv("LPDEST");
                return true;
            }
            if (m_process.state() == QProcess::NotRunning)
                break;
            QThread::msleep(100);
        }
        *why = QStringLiteral("cupsd did not come up: ") + QString::fromUtf8(m_process.readAll()) +
               log(QStringLiteral("error_log"));
        stop();
        return false;
    }

    void stop()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.terminate();
        if (!m_process.waitForFinished(15000)) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }

    // The files of the jobs spooled so far ("d00001-001"...), in order.
    QStringList jobFiles() const
    {
        QStringList files = QDir(m_dir.path() + QStringLiteral("/spool"))
                                .entryList({QStringLiteral("d*-001")}, QDir::Files, QDir::Name);
        for (QString &f : files)
            f.prepend(m_dir.path() + QStringLiteral("/spool/"));
        return files;
    }

    // One of the scheduler's logs ("error_log"), for a failure's message.
    QString log(const QString &name) const
    {
        QFile f(m_dir.path() + QStringLiteral("/log/") + name);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

private:
    void write(const QString &name, const QString &text)
    {
        QFile f(m_dir.path() + QLatin1Char('/') + name);
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            f.write(text.toUtf8());
    }

    QTemporaryDir m_dir;
    QProcess m_process;
    quint16 m_port = 0;
};

} // namespace testing

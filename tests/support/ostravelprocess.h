#pragma once

// The application server as a program of its own, started by a test on a
// home folder and a port it picks, and stopped when the test ends. A test
// that kills it (a crash, a power cut) reaches the program through
// process().

#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QTest>

namespace testing {

class OstravelProcess
{
public:
    ~OstravelProcess() { stop(); }

    // Starts `ostravel --headless --home HOME --port 0` and waits for the
    // port it listens on. False, with its output in *error, when it does not
    // come up within 30 seconds.
    bool start(const QString &program, const QString &home, QString *error)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        m_process.setProcessEnvironment(env);
        m_process.setProgram(program);
        m_process.setArguments({QStringLiteral("--headless"), QStringLiteral("--home"), home,
                                QStringLiteral("--port"), QStringLiteral("0")});
        m_process.setProcessChannelMode(QProcess::SeparateChannels);
        m_process.start();
        if (!m_process.waitForStarted(10000)) {
            *error = m_process.errorString();
            return false;
        }
        const QRegularExpression listening(QStringLiteral("listening on 127\\.0\\.0\\.1:(\\d+)"));
        QByteArray out;
        QDeadlineTimer deadline(30000);
        while (!deadline.hasExpired()) {
            m_process.waitForReadyRead(200);
            out += m_process.readAllStandardOutput();
            const auto match = listening.match(QString::fromUtf8(out));
            if (match.hasMatch()) {
                m_port = quint16(match.captured(1).toUInt());
                return true;
            }
            if (m_process.state() == QProcess::NotRunning)
                break;
        }
        *error = QString::fromUtf8(out + m_process.readAllStandardError());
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

    quint16 port() const { return m_port; }
    QProcess &process() { return m_process; }

private:
    QProcess m_process;
    quint16 m_port = 0;
};

} // namespace testing

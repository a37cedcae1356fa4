// The machine-wide semaphore: one holder at a time across processes, timed
// waits, releases only by the holder, and recovery from a holder that was
// killed.

#include "platform/core/namedsemaphore.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <semaphore.h>

using namespace korvalis;

class TstNamedSemaphore : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    int m_serial = 0;

    // A name no other test (and no earlier run) has used.
    QString freshName()
    {
        return NamedSemaphore::nameFor(QStringLiteral("KorvalisTest%1").arg(++m_serial), m_dir.path());
    }
    // Each semaphore has a guard file of its own.
    QString guard(const QString &name) const { return m_dir.filePath(name.mid(1) + QStringLiteral(".lock")); }

    // Starts a copy of this program that takes the semaphore and keeps it
    // until it is killed.
    bool startHolder(QProcess &p, const QString &name)
    {
        p.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--hold"), name, guard(name)});
        return p.waitForReadyRead(5000) && p.readAll().startsWith("held");
    }

private slots:
    void cleanupTestCase()
    {
        for (int i = 1; i <= m_serial; ++i)
            ::sem_unlink(NamedSemaphore::nameFor(QStringLiteral("KorvalisTest%1").arg(i), m_dir.path())
                             .toUtf8()
                             .constData());
    }

    void names()
    {
        const QString a = NamedSemaphore::nameFor(QStringLiteral("Korvalis"),
                                                  QStringLiteral("/home/a/.local/share/korvalis"));
        QVERIFY(a.startsWith(QLatin1String("/Korvalis-")));
        QCOMPARE(a.size(), 10 + 16);
        QCOMPARE(NamedSemaphore::nameFor(QStringLiteral("Korvalis"),
                                         QStringLiteral("/home/a/.local/share/korvalis")),
                 a);
        QVERIFY(NamedSemaphore::nameFor(QStringLiteral("Korvalis"),
                                        QStringLiteral("/home/b/.local/share/korvalis")) != a);
        // Two spellings of one folder name one lock.
        QCOMPARE(NamedSemaphore::nameFor(QStringLiteral("K"), m_dir.path() + QStringLiteral("/.")),
                 NamedSemaphore::nameFor(QStringLiteral("K"), m_dir.path()));
    }

    void oneHolderAndOnlyTheHolderReleases()
    {
        const QString name = freshName();
        NamedSemaphore a(name, guard(name));
        NamedSemaphore b(name, guard(name));
        QVERIFY2(a.isOpen(), qPrintable(a.error()));
        QVERIFY(!a.release()); // nothing taken, nothing given back
        QVERIFY(a.acquire(0));
        QVERIFY(a.acquire(0)); // already held
        QVERIFY(!b.acquire(0));

        QElapsedTimer t;
        t.start();
        QVERIFY(!b.acquire(300));
        QVERIFY(t.elapsed() >= 280);
        QVERIFY(!b.release()); // a timed-out waiter cannot let a third one in
        NamedSemaphore c(name, guard(name));
        QVERIFY(!c.acquire(0));

        QVERIFY(a.release());
        QVERIFY(!a.release());
        QVERIFY(b.acquire(0));
        QVERIFY(!c.acquire(0)); // never more than one free count
    }

    void destroyedHolderReleases()
    {
        const QString name = freshName();
        {
            NamedSemaphore a(name, guard(name));
            QVERIFY(a.acquire(0));
        }
        NamedSemaphore b(name, guard(name));
        QVERIFY(b.acquire(0));
    }

    void otherProcesses()
    {
        // A live holder in another process is waited for, not overruled.
        const QString live = freshName();
        QProcess holder;
        QVERIFY(startHolder(holder, live));
        {
            NamedSemaphore s(live, guard(live));
            QVERIFY(!s.acquire(200));
        }
        holder.kill();
        holder.waitForFinished();

        // A holder killed while holding leaves a taken semaphore behind; the
        // next process to open it when nobody else uses it starts afresh.
        const QString stale = freshName();
        QProcess dead;
        QVERIFY(startHolder(dead, stale));
        dead.kill();
        dead.waitForFinished();
        sem_t *raw = ::sem_open(stale.toUtf8().constData(), 0);
        QVERIFY(raw != SEM_FAILED);
        QCOMPARE(::sem_trywait(raw), -1); // still taken
        ::sem_close(raw);
        NamedSemaphore s(stale, guard(stale));
        QVERIFY(s.acquire(0));
    }
};

int main(int argc, char *argv[])
{
    if (argc == 4 && std::strcmp(argv[1], "--hold") == 0) {
        NamedSemaphore s(QString::fromUtf8(argv[2]), QString::fromUtf8(argv[3]));
        if (!s.acquire(5000))
            return 2;
        std::puts("held");
        std::fflush(stdout);
        while (std::getchar() != EOF) {
        }
        return 0;
    }
    QCoreApplication app(argc, argv);
    TstNamedSemaphore t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_namedsemaphore.moc"

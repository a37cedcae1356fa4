// Postings on a period whose disk fills up, on a real small file system
// (a tmpfs mounted over the periods' folder): every request the disk has no
// room for is refused in Persian as a full disk, never in SQLite's English
// nor with the period's path; the error log says so once for the period,
// with the room left; every posting acknowledged is in the books; and
// postings go on as soon as there is room again.

#include "common/core/errorlog.h"
#include "common/core/home.h"
#include "tests/support/serverfixture.h"
#include "tests/support/servermessage.h"
#include "tests/support/smalldisk.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QScopeGuard>
#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

using namespace korvalis;
using namespace korvalis::test;

namespace {

const QList<Row> kVoucher{{1, 1001, 0, QStringLiteral("700"), QStringLiteral("a")},
                          {2, 1101, 0, QStringLiteral("-700"), QStringLiteral("b")}};

// The entries of the error log that contain `text`.
int logEntries(const QString &text)
{
    QFile log(errorLogPath());
    if (!log.open(QIODevice::ReadOnly))
        return 0;
    return int(QString::fromUtf8(log.readAll()).count(text));
}

// The full disk as the operators read it: in Persian, without a path.
bool saysDiskIsFull(const QString &message)
{
    static const QRegularExpression latin(QStringLiteral("[A-Za-z/]"));
    return message.contains(QStringLiteral("روي ديسك سرويس دهنده جاي خالي نمانده است")) &&
           !message.contains(latin);
}

} // namespace

class TstFullDisk : public QObject
{
    Q_OBJECT

    VoucherFixture m_f;
    std::unique_ptr<testing::SmallDisk> m_disk;

private slots:
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_f.start(4, &error), qPrintable(error));
        m_disk = std::make_unique<testing::SmallDisk>(Home::dir(QStringLiteral("DB")), 8 * 1024 * 1024);
        if (!m_disk->mounted())
            QSKIP(testing::SmallDisk::skipReason());
        QVERIFY(m_f.freshDb());
    }
    void cleanupTestCase()
    {
        m_f.stop();
        m_disk.reset();
    }

    // Four operators post while the disk fills: each goes on until the disk
    // refuses his posting, and is told so; a login meanwhile is answered
    // with the full disk too. Once room is made every operator posts again;
    // the books hold exactly the vouchers acknowledged. A second full disk
    // is logged again.
    void postingsOnAFullDisk()
    {
        QFile::remove(errorLogPath());
        constexpr int kOperators = 4;
        std::mutex mutex;
        QList<int> acknowledged;
        QStringList refusals;
        std::atomic<int> ready{0};
        std::atomic<bool> full{false};
        std::atomic<bool> room{false};
        std::vector<std::thread> operators;
        const auto finish = qScopeGuard([&] {
            full = room = true;
            for (std::thread &t : operators)
                t.join();
        });
        // Each operator on a connection of his own thread: one posting, then
        // postings until the disk refuses one, then one once there is room.
        for (int id = 2; id < 2 + kOperators; ++id) {
            operators.emplace_back([&, id] {
                auto client = m_f.login(id);
                const auto post = [&] {
                    int number = 0;
                    const QString message =
                        serverMessage([&] { number = saveCatch(*client, kVoucher).toInt(); });
                    const std::lock_guard lock(mutex);
                    if (message.isEmpty())
                        acknowledged.append(number);
                    else
                        refusals.append(message);
                    return message.isEmpty();
                };
                post();
                ++ready;
                while (!full)
                    std::this_thread::yield();
                for (int attempt = 0; attempt < 200 && post(); ++attempt) {
                }
                while (!room)
                    std::this_thread::yield();
                post();
            });
        }
        QTRY_COMPARE_WITH_TIMEOUT(ready.load(), kOperators, 20000);
        QVERIFY(m_disk->fill());
        full = true;
        const auto refused = [&] {
            const std::lock_guard lock(mutex);
            return refusals.size();
        };
        QTRY_COMPARE_WITH_TIMEOUT(refused(), kOperators, 60000);
        for (const QString &message : refusals)
            QVERIFY2(saysDiskIsFull(message), qPrintable(message));
        auto late = m_f.connect();
        QVariantList admin{QStringLiteral("ADMIN"), QStringLiteral("secret")};
        const QString login = serverMessage([&] { late->call(QStringLiteral("Login"), admin); });
        QVERIFY2(saysDiskIsFull(login), qPrintable(login));
        QCOMPARE(logEntries(QStringLiteral("No space left on the disk: a write of ") +
                            QFileInfo(m_f.dbPath()).canonicalFilePath()),
                 1);
        QCOMPARE(logEntries(QStringLiteral("database or disk is full")), 0);

        QVERIFY(m_disk->makeRoom());
        room = true;
        for (std::thread &t : std::exchange(operators, {}))
            t.join();
        QCOMPARE(refusals.size(), kOperators);
        QCOMPARE(logEntries(QStringLiteral("Room on the disk again")), 1);
        std::sort(acknowledged.begin(), acknowledged.end());
        QList<int> books;
        for (const QVariantList &row : m_f.rows(QStringLiteral("SELECT SanadNum FROM Account ORDER BY 1")))
            books.append(row.value(0).toInt());
        QCOMPARE(books, acknowledged);
        QVERIFY(books.size() >= 2 * kOperators);
        QCOMPARE(m_f.value(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));

        // Logged again when the disk fills again.
        QVERIFY(m_disk->fill());
        const QString again = serverMessage([&] { late->call(QStringLiteral("Login"), admin); });
        QVERIFY2(saysDiskIsFull(again), qPrintable(again));
        QCOMPARE(logEntries(QStringLiteral("No space left on the disk: a write of ")), 2);
        QVERIFY(m_disk->makeRoom());
    }
};

QTEST_GUILESS_MAIN(TstFullDisk)
#include "tst_fulldisk.moc"

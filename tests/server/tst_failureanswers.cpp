// What a client is told when a call fails: walked over the server's failure
// paths (a wrong call, a refused right, a file that cannot be had, SQLite's
// own refusal, a period that cannot be opened, a failed sync...), every
// answer is a catalogue message in Persian, names a file by its name alone
// where it is about one, and carries no folder of the machine and no
// English; the technical text stays in the server's error log.

#include "common/core/errorlog.h"
#include "common/core/home.h"
#include "common/ui/sharedmessages.h"
#include "platform/core/wire/client.h"
#include "server/db/refusal.h"
#include "tests/support/serverfixture.h"
#include "tests/support/syncdouble.h"

#include <QCborArray>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <cerrno>
#include <functional>
#include <optional>

using namespace korvalis;
using namespace korvalis::test;
using namespace Qt::StringLiterals;

namespace {

// A title without a Latin letter, so that any English in an answer is the
// server's own.
const QString kPeriodTitle = u"سال مالي ۱۴۰۵"_s;

QByteArray logBytes()
{
    QFile log(errorLogPath());
    return log.open(QIODevice::ReadOnly) ? log.readAll() : QByteArray();
}

// The failure `f` raised; none when it raised none.
std::optional<ServerError> failureOf(const std::function<void()> &f)
{
    try {
        f();
    } catch (const ServerError &e) {
        return e;
    }
    return std::nullopt;
}

} // namespace

class TstFailureAnswers : public QObject
{
    Q_OBJECT
    VoucherFixture m_f;
    QTemporaryDir m_outside; // a folder the operator chooses, outside the home

private slots:
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_f.start(2, &error), qPrintable(error));
    }
    void init()
    {
        QVERIFY(m_f.waitForSessions());
        QVERIFY(m_f.freshDb());
        m_f.rows(u"UPDATE info SET info = ?"_s, {kPeriodTitle});
    }
    void cleanupTestCase() { m_f.stop(); }

    void answersInTheCataloguesWords_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::addColumn<int>("shared");     // the shared catalogue's number, 0: none
        QTest::addColumn<int>("window");     // the client catalogue's number, 0: none
        QTest::addColumn<QString>("named");  // the file the answer names, empty: none
        QTest::addColumn<QString>("logged"); // what the error log gains, empty: not looked at
        const int cannotDoIt = messageNumber(SharedMessage::CannotDoIt);
        QTest::newRow("unknown operation") << "unknown operation" << cannotDoIt << 0 << ""
                                           << "Unknown name";
        QTest::newRow("argument count") << "argument count" << cannotDoIt << 0 << ""
                                        << "Invalid number";
        QTest::newRow("argument type") << "argument type" << cannotDoIt << 0 << ""
                                       << "Could not convert";
        QTest::newRow("not logged in") << "not logged in" << cannotDoIt << 0 << ""
                                       << "Not logged in";
        QTest::newRow("refused right") << "refused right" << messageNumber(SharedMessage::NoAccess) << 0 << ""
                                       << "NewAcc";
        QTest::newRow("unknown provider") << "unknown provider" << cannotDoIt << 0 << ""
                                          << "not exported";
        QTest::newRow("SQLite constraint") << "constraint" << cannotDoIt << 0 << ""
                                           << "UNIQUE constraint failed";
        QTest::newRow("period that cannot be opened") << "period unopened" << cannotDoIt << 0 << ""
                                                      << "file is not a database";
        QTest::newRow("restore of a missing file")
            << "restore missing" << messageNumber(SharedMessage::CannotOpenFile) << 0 << "none.db"
            << "does not exist";
        QTest::newRow("backup folder that cannot be made") << "backup folder" << 0 << 0 << "b"
                                                           << "Cannot create the backup folder";
        QTest::newRow("year end without a next period")
            << "no next period" << 0 << messageNumber(WindowMessage::NoNextPeriod) << ""
            << "names no next period";
        QTest::newRow("failed sync") << "failed sync" << 0 << 0 << ""
                                     << "";
    }
    void answersInTheCataloguesWords()
    {
        QFETCH(QString, failure);
        QFETCH(int, shared);
        QFETCH(int, window);
        QFETCH(QString, named);
        QFETCH(QString, logged);
        const QByteArray logBefore = logBytes();

        std::optional<ServerError> answer;
        if (failure == u"not logged in") {
            auto c = m_f.connect();
            answer = failureOf([&] { call(*c, u"GetMandeh"_s, {1001, 0}); });
        } else {
            auto admin = m_f.login(1);
            WireClient &c = *admin;
            if (failure == u"unknown operation") {
                answer = failureOf([&] { call(c, u"NoSuchOperation"_s); });
            } else if (failure == u"argument count") {
                answer = failureOf([&] { call(c, u"GetMandeh"_s, {1001}); });
            } else if (failure == u"argument type") {
                answer = failureOf([&] { call(c, u"GetMandeh"_s, {u"abc"_s, 0}); });
            } else if (failure == u"refused right") {
                m_f.rows(u"UPDATE Operators SET AccessLevel = 2 WHERE UserID = 2"_s);
                auto clerk = m_f.login(2);
                answer = failureOf([&] {
                    call(*clerk, u"NewAcc"_s, {u"دوره"_s, 14060101, 14061229, QString()});
                });
            } else if (failure == u"unknown provider") {
                QCborMap fetch{
                    {u"t"_s, u"fetch"_s}, {u"prov"_s, u"NoSuchDSP"_s}, {u"params"_s, QCborArray()}};
                answer = failureOf([&] { c.request(fetch); });
            } else if (failure == u"constraint") {
                // Two rows of one voucher under one row number.
                answer = failureOf([&] {
                    saveCatch(c, {{1, 1001, 0, u"100"_s, u"a"_s},
                                  {2, 1101, 0, u"-100"_s, u"b"_s},
                                  {2, 1401, 0, u"3"_s, u"c"_s}});
                });
            } else if (failure == u"period unopened") {
                const QString broken = Home::dir(u"DB"_s) + u"/KORVALIS90.db"_s;
                QFile file(broken);
                QVERIFY(file.open(QIODevice::WriteOnly) && file.write(QByteArray(4096, 'x')) == 4096);
                file.close();
                answer = failureOf([&] { call(c, u"SetActiveAcc"_s, {broken}); });
                QFile::remove(broken);
            } else if (failure == u"restore missing") {
                answer = failureOf([&] { call(c, u"RestoreAcc"_s, {m_outside.filePath(u"none.db"_s)}); });
            } else if (failure == u"backup folder") {
                answer = failureOf([&] { call(c, u"BackUpAcc"_s, {m_outside.filePath(u"a/b"_s)}); });
            } else if (failure == u"no next period") {
                answer = failureOf([&] { call(c, u"MovePrimaryData"_s); });
            } else if (failure == u"failed sync") {
                SyncFault full([](const QString &) { return ENOSPC; });
                answer = failureOf([&] {
                    saveCatch(c, {{1, 1001, 0, u"5"_s, u"a"_s}, {2, 1101, 0, u"-5"_s, u"b"_s}});
                });
            }
        }
        QVERIFY2(answer, "the call did not fail");
        const QString text = answer->message();
        QCOMPARE(answer->shared(), shared);
        QCOMPARE(answer->window(), window);
        QCOMPARE(answer->argument(), named);
        if (!named.isEmpty())
            QVERIFY2(text.contains(named), qPrintable(text));

        // Persian, without a folder of the machine, without English: what is
        // left once the file's name and the period's title are taken out has
        // no Latin letter.
        QVERIFY2(isPersianText(text), qPrintable(text));
        for (const QString &folder : {Home::path(), m_outside.path(), QDir::homePath()})
            QVERIFY2(!text.contains(folder) && !answer->argument().contains(folder), qPrintable(text));
        QVERIFY2(!answer->argument().contains(u'/'), qPrintable(answer->argument()));
        QString words = text;
        words.remove(named);
        words.remove(kPeriodTitle);
        QVERIFY2(!words.contains(QRegularExpression(u"[A-Za-z]"_s)), qPrintable(text));

        // The technical text went to the log instead.
        if (!logged.isEmpty())
            QVERIFY2(QString::fromUtf8(logBytes().mid(logBefore.size())).contains(logged),
                     qPrintable(QString::fromUtf8(logBytes().mid(logBefore.size()))));
    }

    // A row an apply could not write is told in the catalogue's words too.
    void applyRowErrorInPersian()
    {
        auto c = m_f.login(1);
        const QByteArray logBefore = logBytes();
        // A deletion without the row's old values.
        QCborMap old{{u"CID"_s, 999}, {u"CName"_s, u"x"_s}};
        QCborMap row{{u"op"_s, u"del"_s}, {u"old"_s, old}};
        QCborMap apply{{u"t"_s, u"apply"_s},
                       {u"prov"_s, u"CustomersDSP1"_s},
                       {u"maxErrors"_s, -1},
                       {u"delta"_s, QCborArray{row}}};
        const QCborMap reply = c->request(apply);
        const QCborArray errors = reply.value(u"errors"_s).toArray();
        QCOMPARE(errors.size(), 1);
        const QString text = errors.at(0).toMap().value(u"msg"_s).toString();
        QVERIFY2(isPersianText(text) && !text.contains(QRegularExpression(u"[A-Za-z/]"_s)), qPrintable(text));
        const QString logged = QString::fromUtf8(logBytes().mid(logBefore.size()));
        QVERIFY2(logged.contains(u"Missing original value"_s), qPrintable(logged + text));
    }
};

QTEST_GUILESS_MAIN(TstFailureAnswers)
#include "tst_failureanswers.moc"

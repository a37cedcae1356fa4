/*
 * Checks the password helpers: GetPassword1 and VerifyPassword1 hash the password alone, while
 * GetPassword and VerifyPassword also bind it to the exact user name. The stored text is a
 * '$'-separated PBKDF2-SHA256 record holding an iteration count, a salt and a hash, and a fresh
 * salt is drawn on each call. Cases cover round trips, case and empty input, refusal of any
 * altered record, records built here directly with QPasswordDigestor, and use from several threads
 * at once.
 */
#include "common/core/password.h"

#include <QTest>
#include <QtEndian>
#include <QtNetwork/QPasswordDigestor>
#include <atomic>
#include <thread>
#include <vector>

using namespace korvalis;

class TstPassword : public QObject
{
    Q_OBJECT
private slots:
    void storedFormIsTaggedSaltedAndNotThePassword()
    {
        const QString a = GetPassword1("ALI", "ABC");
        const QString b = GetPassword1("ALI", "ABC");
        // The record has four '$' fields: the tag, an iteration count of 100000, the salt and the
        // hash.
        QVERIFY(a.startsWith("pbkdf2-sha256$100000$"));
        QCOMPARE(a.split('$').size(), 4);
        QVERIFY(!a.contains("ABC"));
        QVERIFY(a != b); // a fresh salt each time
        QVERIFY(VerifyPassword1("ALI", "ABC", a));
        QVERIFY(VerifyPassword1("ALI", "ABC", b));
    }

    void verify_data()
    {
        // Both pairs of helpers must agree on every row: matching is case-sensitive and works on
        // non-ASCII text, and an empty password is stored and matches empty input.
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("match");
        QTest::newRow("same") << "SECRET12"
                              << "SECRET12" << true;
        QTest::newRow("wrong") << "SECRET12"
                               << "SECRET13" << false;
        QTest::newRow("case differs") << "SECRET"
                                      << "secret" << false;
        QTest::newRow("empty typed") << "SECRET"
                                     << "" << false;
        QTest::newRow("empty password kept") << ""
                                             << "" << true;
        QTest::newRow("persian") << QString::fromUtf8("رمز۱۲") << QString::fromUtf8("رمز۱۲") << true;
    }
    void verify()
    {
        QFETCH(QString, password);
        QFETCH(QString, typed);
        QFETCH(bool, match);
        QCOMPARE(VerifyPassword1("U", typed, GetPassword1("U", password)), match);
        QCOMPARE(VerifyPassword("U", typed, GetPassword("U", password)), match);
    }

    void userNameOnlyCountsForThePhoneForm()
    {
        const QString client = GetPassword1("ALI", "PW");
        QVERIFY(VerifyPassword1("REZA", "PW", client)); // renaming keeps the client password

        // The phone form depends on the exact name, case included, and does not verify as a client
        // form.
        const QString phone = GetPassword("ALI", "PW");
        QVERIFY(VerifyPassword("ALI", "PW", phone));
        QVERIFY(!VerifyPassword("REZA", "PW", phone));
        QVERIFY(!VerifyPassword("ali", "PW", phone));
        // Moving characters between name and password gives another hash.
        QVERIFY(!VerifyPassword("AL", "IPW", phone));
        QVERIFY(!VerifyPassword1("ALI", "PW", phone));
    }

    void tamperedOrForeignStoredTextIsRefused_data()
    {
        // Every row is built from one good record so that a single thing differs, and both
        // verifiers must refuse it. The hash was derived with 100000 rounds, so changing the count
        // alone breaks the match.
        const QString good = GetPassword1("U", "PW");
        const QStringList p = good.split('$');
        QTest::addColumn<QString>("stored");
        QTest::newRow("empty") << QString();
        QTest::newRow("old shift encoding") << "QV";
        QTest::newRow("typed in clear") << "PW";
        QTest::newRow("other tag") << "pbkdf2-sha1$" + p[1] + "$" + p[2] + "$" + p[3];
        QTest::newRow("fewer iterations") << p[0] + "$99999$" + p[2] + "$" + p[3];
        QTest::newRow("more iterations") << p[0] + "$100001$" + p[2] + "$" + p[3];
        QTest::newRow("huge iterations") << p[0] + "$2000000000$" + p[2] + "$" + p[3];
        QTest::newRow("iterations not a number") << p[0] + "$1e5$" + p[2] + "$" + p[3];
        QString salt = p[2];
        // Swapping the first character between 'A' and 'B' keeps the salt valid base64 but changes
        // its bytes; the edit to the hash at index 5 works the same way.
        salt[0] = salt[0] == 'A' ? 'B' : 'A';
        QTest::newRow("other salt") << p[0] + "$" + p[1] + "$" + salt + "$" + p[3];
        QString hash = p[3];
        hash[5] = hash[5] == 'A' ? 'B' : 'A';
        QTest::newRow("hash changed") << p[0] + "$" + p[1] + "$" + p[2] + "$" + hash;
        QTest::newRow("hash cut") << p[0] + "$" + p[1] + "$" + p[2] + "$" + p[3].left(40);
        QTest::newRow("bad base64") << p[0] + "$" + p[1] + "$" + p[2] + "$" + "!!" + p[3].mid(2);
        QTest::newRow("extra field") << good + "$x";
        // A trailing blank or an extra field is refused, so text around the record is not trimmed
        // or ignored.
        QTest::newRow("trailing space") << good + " ";
    }
    void tamperedOrForeignStoredTextIsRefused()
    {
        QFETCH(QString, stored);
        QVERIFY(!VerifyPassword1("U", "PW", stored));
        QVERIFY(!VerifyPassword("U", "PW", stored));
    }

    // Forms stored before are checked as they were made: the hash of a
    // stored form made here with Qt's own PBKDF2 (the bytes hashed are the
    // password, after the user name and its length for the phone's form).
    void formsMadeByQtsDerivationStillMatch_data()
    {
        QTest::addColumn<bool>("withName");
        QTest::addColumn<int>("iterations");
        QTest::newRow("operator, 100000 rounds") << false << 100000;
        QTest::newRow("phone operator, 100000 rounds") << true << 100000;
        QTest::newRow("operator, 100001 rounds") << false << 100001;
    }
    void formsMadeByQtsDerivationStillMatch()
    {
        QFETCH(bool, withName);
        QFETCH(int, iterations);
        const QString user = QString::fromUtf8("مدير");
        const QString password = QString::fromUtf8("رمز-ABC");
        QByteArray bytes;
        // The phone form hashes the name's UTF-8 byte count as four big-endian bytes, then the
        // name, then the password. That count is what keeps "AL" with "IPW" apart from "ALI" with
        // "PW".
        if (withName) {
            const QByteArray name = user.toUtf8();
            char length[4];
            qToBigEndian(quint32(name.size()), length);
            bytes = QByteArray(length, 4) + name;
        }
        bytes += password.toUtf8();
        // A fixed salt makes the record the same on every run; the salt and hash are written as
        // standard base64.
        const QByteArray salt = QByteArray::fromHex("00112233445566778899aabbccddeeff");
        const QByteArray hash =
            QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, bytes, salt, iterations, 32);
        const QString stored =
            QString("pbkdf2-sha256$%1$%2$%3")
                .arg(iterations)
                .arg(QString::fromLatin1(salt.toBase64()), QString::fromLatin1(hash.toBase64()));
        if (withName) {
            QVERIFY(VerifyPassword(user, password, stored));
            QVERIFY(!VerifyPassword(user + "x", password, stored));
        } else {
            QVERIFY(VerifyPassword1(user, password, stored));
            // A client record verifies under any user name.
            QVERIFY(VerifyPassword1("other", password, stored));
        }
        // Both verifiers must refuse a wrong password, whatever form the record has.
        QVERIFY(!VerifyPassword1(user, password + "x", stored));
        QVERIFY(!VerifyPassword(user, password + "x", stored));
    }

    void threadsHashAndVerifyAtOnce()
    {
        // Four threads each hash and check their own phone record at the same time. Misses go into
        // an atomic counter, which the main thread reads only after every join.
        std::atomic<int> failures = 0;
        std::vector<std::thread> workers;
        for (int t = 0; t < 4; ++t) {
            workers.emplace_back([t, &failures] {
                const QString pw = QString("P%1").arg(t);
                const QString stored = GetPassword(QString("U%1").arg(t), pw);
                if (!VerifyPassword(QString("U%1").arg(t), pw, stored) ||
                    VerifyPassword(QString("U%1").arg(t), pw + "x", stored))
                    ++failures;
            });
        }
        for (auto &w : workers)
            w.join();
        QCOMPARE(failures.load(), 0);
    }
};

QTEST_GUILESS_MAIN(TstPassword)
#include "tst_password.moc"

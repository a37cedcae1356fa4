// Vouchers over the socket: the manual voucher, corrections, deletions,
// reversals, pending rows and opening vouchers, the queries on vouchers, the
// voucher lock, failures inside a posting and postings of many sessions at
// once.

#include "common/core/errorlog.h"
#include "platform/core/namedsemaphore.h"
#include "server/posting/posting.h"
#include "server/session/tkorvalis.h"
#include "tests/support/serverfixture.h"
#include "tests/support/servermessage.h"

#include <QCborArray>
#include <QCborMap>
#include <QElapsedTimer>
#include <atomic>
#include <mutex>
#include <thread>

using namespace korvalis;
using namespace korvalis::test;

namespace {

const QString kReversal = QStringLiteral("سند معكوس");

// A handle of the test's own on the server's voucher lock.
std::unique_ptr<NamedSemaphore> lockProbe()
{
    return std::make_unique<NamedSemaphore>(TKorvalis::voucherLockName(), TKorvalis::voucherLockGuardFile());
}

} // namespace

class TstVouchers : public QObject
{
    Q_OBJECT

    VoucherFixture m_f;

    // Rows of a voucher: RowNum, MoienNo, TafziliNo, Cost, Descr.
    QList<QVariantList> voucherRows(int sanad)
    {
        return m_f.rows(
            QStringLiteral("SELECT RowNum, MoienNo, TafziliNo, Cost, COALESCE(Descr, '') FROM AccDetail "
                           "WHERE SanadNum = ? ORDER BY RowNum"),
            {sanad});
    }

    int count(const QString &table)
    {
        return m_f.value(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table)).toInt();
    }

private slots:
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_f.start(9, &error), qPrintable(error));
    }
    void cleanupTestCase() { m_f.stop(); }

    void init() { QVERIFY(m_f.freshDb()); }
    void cleanup()
    {
        QVERIFY(m_f.waitForSessions());
        TKorvalis::LockWaitMs = 20000;
        ServerState::ServerWorkingDate = kWorkingDate;
        QVERIFY(voucherLockFree());
    }

    void manualVoucherFromScratchRows()
    {
        m_f.inTheBooks({}, {{1101, 3}});
        m_f.scratchRow(2, 1, 1001, 0, 5000, QStringLiteral("دريافت 'نقدي'"));
        m_f.scratchRow(2, 2, 1101, 3, -5000, QString(""));
        m_f.scratchRow(2, 3, 1101, 0, 0, QStringLiteral("صفر"));
        m_f.scratchRow(3, 1, 1001, 0, 7, QStringLiteral("دیگری"));
        m_f.scratchRow(3, 2, 1101, 0, -7, QStringLiteral("دیگری"));

        auto c = m_f.login(2);
        QVERIFY(!call(*c, QStringLiteral("SaveTrashSanad")).isValid());
        // The first voucher of an empty period is 1; the header carries the
        // server's working date and the operator.
        QCOMPARE(m_f.rows(QStringLiteral("SELECT SanadNum, Date1, UserID FROM Account")),
                 (QList<QVariantList>{{1, kWorkingDate, 2}}));
        // Scratch rows move as they are: zero rows and empty descriptions too.
        QCOMPARE(voucherRows(1), (QList<QVariantList>{{1, 1001, 0, 5000, QStringLiteral("دريافت 'نقدي'")},
                                                      {2, 1101, 3, -5000, QString("")},
                                                      {3, 1101, 0, 0, QStringLiteral("صفر")}}));
        QCOMPARE(m_f.value(QStringLiteral("SELECT COUNT(*) FROM AccTrash WHERE UserID = 2")).toInt(), 0);
        QCOMPARE(m_f.value(QStringLiteral("SELECT COUNT(*) FROM AccTrash WHERE UserID = 3")).toInt(), 2);

        auto d = m_f.login(3);
        call(*d, QStringLiteral("SaveTrashSanad"));
        QCOMPARE(m_f.rows(QStringLiteral("SELECT SanadNum, UserID FROM Account ORDER BY SanadNum")),
                 (QList<QVariantList>{{1, 2}, {2, 3}}));
        QCOMPARE(voucherRows(2), (QList<QVariantList>{{1, 1001, 0, 7, QStringLiteral("دیگری")},
                                                      {2, 1101, 0, -7, QStringLiteral("دیگری")}}));
    }

    // Scratch rows that do not net to zero, or are all zero, are refused
    // with the editor's own message; nothing changes, the rows stay.
    void unbalancedVoucherRefused_data()
    {
        QTest::addColumn<QList<qlonglong>>("costs");
        QTest::addColumn<bool>("correction");
        QTest::newRow("unbalanced") << QList<qlonglong>{5000, -4000} << false;
        QTest::newRow("all zero") << QList<qlonglong>{0, 0} << false;
        QTest::newRow("no rows") << QList<qlonglong>{} << false;
        QTest::newRow("correction unbalanced") << QList<qlonglong>{1, 1} << true;
        QTest::newRow("correction all zero") << QList<qlonglong>{0} << true;
    }
    void unbalancedVoucherRefused()
    {
        QFETCH(QList<qlonglong>, costs);
        QFETCH(bool, correction);
        m_f.scratchRow(2, 1, 1001, 0, 800, QStringLiteral("a"));
        m_f.scratchRow(2, 2, 1101, 0, -800, QStringLiteral("b"));
        auto c = m_f.login(2);
        call(*c, QStringLiteral("SaveTrashSanad"));
        for (qsizetype i = 0; i < costs.size(); ++i)
            m_f.scratchRow(2, int(i + 1), 1001, 0, costs.at(i), QStringLiteral("x"));
        const QString before = QStringLiteral("SELECT (SELECT COUNT(*) FROM Account), (SELECT COUNT(*) FROM "
                                              "AccDetail), (SELECT COUNT(*) FROM AccDetailTrash), "
                                              "(SELECT COUNT(*) FROM AccTrash)");
        const QList<QVariantList> counts = m_f.rows(before);
        QCOMPARE(serverMessage([&] {
                     if (correction)
                         call(*c, QStringLiteral("SaveUpdateSanad"), {1});
                     else
                         call(*c, QStringLiteral("SaveTrashSanad"));
                 }),
                 VoucherWriter::UnbalancedMessage);
        QCOMPARE(m_f.rows(before), counts);
        QCOMPARE(voucherRows(1), (QList<QVariantList>{{1, 1001, 0, 800, QStringLiteral("a")},
                                                      {2, 1101, 0, -800, QStringLiteral("b")}}));
    }

    // The highest voucher number before the login: an integer column, NULL
    // in a period without vouchers.
    void highestVoucherNumberTyped()
    {
        const auto probe = [&] {
            auto c = m_f.connect();
            QCborMap r;
            r.insert(QLatin1String("t"), QLatin1String("fetch"));
            r.insert(QLatin1String("prov"), QLatin1String("DSP3"));
            r.insert(QLatin1String("stmt"), QLatin1String("GetNextSanadNum"));
            r.insert(QLatin1String("params"), QCborArray());
            const QCborMap packet = c->request(r);
            return std::pair(
                packet.value(QLatin1String("cols")).toArray().at(0).toMap().value(QLatin1String("ty")),
                packet.value(QLatin1String("rows")).toArray().at(0).toArray().at(0));
        };
        const auto [emptyType, none] = probe();
        QVERIFY(none.isNull());
        m_f.rows(QStringLiteral("INSERT INTO Account (SanadNum, Date1, UserID) VALUES (12, 14050101, 1)"));
        const auto [type, highest] = probe();
        QCOMPARE(highest.toInteger(), 12);
        QCOMPARE(emptyType, type);
        QVERIFY(type.toString().startsWith(u'i'));
    }

    // A working date that names no day is refused with the date fields'
    // message; the next voucher carries the date the server kept.
    void impossibleWorkingDateRefused_data()
    {
        QTest::addColumn<int>("date");
        QTest::newRow("Esfand 30 of a common year") << 14041230;
        QTest::newRow("Mehr 31") << 14050731;
        QTest::newRow("month 13") << 14041301;
        QTest::newRow("day 0") << 14041300;
        QTest::newRow("no date") << 0;
    }
    void impossibleWorkingDateRefused()
    {
        QFETCH(int, date);
        auto c = m_f.login(2);
        QCOMPARE(serverMessage([&] { call(*c, QStringLiteral("SetDate"), {date}); }),
                 QStringLiteral("تاريخ را صحيح وارد نمايد"));
        QCOMPARE(call(*c, QStringLiteral("GetDate")).toInt(), kWorkingDate);
        m_f.scratchRow(2, 1, 1001, 0, 800, QStringLiteral("a"));
        m_f.scratchRow(2, 2, 1101, 0, -800, QStringLiteral("b"));
        call(*c, QStringLiteral("SaveTrashSanad"));
        QCOMPARE(m_f.rows(QStringLiteral("SELECT Date1 FROM Account")),
                 (QList<QVariantList>{{kWorkingDate}}));
        // Esfand 30 of a leap year is a day.
        call(*c, QStringLiteral("SetDate"), {14031230});
        QCOMPARE(call(*c, QStringLiteral("GetDate")).toInt(), 14031230);
    }

    void correctionAndDeletion()
    {
        m_f.scratchRow(2, 1, 1001, 0, 800, QStringLiteral("a"));
        m_f.scratchRow(2, 2, 1101, 0, -800, QStringLiteral("b"));
        auto c2 = m_f.login(2);
        call(*c2, QStringLiteral("SaveTrashSanad"));

        // Corrected by another operator on another working date: the header
        // keeps its date and operator, the old rows go to the trash (kind 1).
        auto c3 = m_f.login(3);
        call(*c3, QStringLiteral("SetDate"), {14050320});
        call(*c3, QStringLiteral("AccTrashLoadSanad"), {1});
        m_f.rows(QStringLiteral("DELETE FROM AccTrash WHERE UserID = 3"));
        m_f.scratchRow(3, 1, 1001, 0, 900, QStringLiteral("c"));
        m_f.scratchRow(3, 2, 1101, 0, -600, QStringLiteral("d"));
        m_f.scratchRow(3, 3, 1605, 0, -300, QStringLiteral("e"));
        call(*c3, QStringLiteral("SaveUpdateSanad"), {1});
        QCOMPARE(m_f.rows(QStringLiteral("SELECT SanadNum, Date1, UserID FROM Account")),
                 (QList<QVariantList>{{1, kWorkingDate, 2}}));
        QCOMPARE(voucherRows(1), (QList<QVariantList>{{1, 1001, 0, 900, QStringLiteral("c")},
                                                      {2, 1101, 0, -600, QStringLiteral("d")},
                                                      {3, 1605, 0, -300, QStringLiteral("e")}}));
        const QString trash =
            QStringLiteral("SELECT SanadNum, RowNum, MoienNo, Cost, Descr, trashKind, UserID, Date1, "
                           "Time1 IS NOT NULL FROM AccDetailTrash ORDER BY RowNum");
        QCOMPARE(m_f.rows(trash),
                 (QList<QVariantList>{{1, 1, 1001, 800, QStringLiteral("a"), 1, 3, 14050320, 1},
                                      {1, 2, 1101, -800, QStringLiteral("b"), 1, 3, 14050320, 1}}));

        // Deleted from the viewer: the rows are copied above the earlier
        // copies (kind 0) and removed; the header stays, so the number is
        // never used again. An empty voucher deleted again changes nothing.
        QCOMPARE(showVoucher(*c3, 1), 3);
        call(*c3, QStringLiteral("DeleteSanad"), {1});
        QCOMPARE(voucherRows(1), QList<QVariantList>());
        QCOMPARE(m_f.rows(QStringLiteral("SELECT RowNum, MoienNo, Cost, trashKind FROM AccDetailTrash "
                                         "WHERE RowNum > 2 ORDER BY RowNum")),
                 (QList<QVariantList>{{3, 1001, 900, 0}, {4, 1101, -600, 0}, {5, 1605, -300, 0}}));
        call(*c3, QStringLiteral("DeleteSanad"), {1});
        QCOMPARE(count(QStringLiteral("AccDetailTrash")), 5);
        QCOMPARE(count(QStringLiteral("Account")), 1);
        m_f.scratchRow(3, 1, 1001, 0, 1, QStringLiteral("f"));
        m_f.scratchRow(3, 2, 1101, 0, -1, QStringLiteral("g"));
        call(*c3, QStringLiteral("SaveTrashSanad"));
        QCOMPARE(m_f.value(QStringLiteral("SELECT MAX(SanadNum) FROM Account")).toInt(), 2);
    }

    // Operator 2 opens voucher 1 for a correction; operator 3 corrects it
    // (to other figures, or to the same ones) or deletes it; operator 2's
    // save, unchanged, is refused in the editor's words and the voucher
    // stays as operator 3 left it. A correction saved once needs a new load.
    void correctionOverAnotherChangeRefused_data()
    {
        QTest::addColumn<QString>("other"); // what operator 3 does
        QTest::addColumn<QString>("reason");
        const QString again = QStringLiteral("آن را دوباره باز كنيد، امکان ثبت وجود ندارد.");
        QTest::newRow("corrected") << "SaveUpdateSanad"
                                   << QStringLiteral(
                                          "سند 1 پس از باز شدن توسط كاربر ديگري تغيير كرده است؛ ") +
                                          again;
        QTest::newRow("corrected to the same figures")
            << "same" << QStringLiteral("سند 1 پس از باز شدن توسط كاربر ديگري تغيير كرده است؛ ") + again;
        QTest::newRow("deleted") << "DeleteSanad"
                                 << QStringLiteral("سند 1 پس از باز شدن توسط كاربر ديگري حذف شده است؛ ") +
                                        again;
    }
    void correctionOverAnotherChangeRefused()
    {
        QFETCH(QString, other);
        QFETCH(QString, reason);
        m_f.scratchRow(2, 1, 1001, 0, 8000, QStringLiteral("a"));
        m_f.scratchRow(2, 2, 1101, 0, -8000, QStringLiteral("b"));
        auto a = m_f.login(2);
        call(*a, QStringLiteral("SaveTrashSanad"));
        call(*a, QStringLiteral("AccTrashLoadSanad"), {1});

        auto b = m_f.login(3);
        if (other == u"DeleteSanad") {
            showVoucher(*b, 1);
            call(*b, QStringLiteral("DeleteSanad"), {1});
        } else {
            call(*b, QStringLiteral("AccTrashLoadSanad"), {1});
            if (other == u"SaveUpdateSanad") {
                m_f.rows(QStringLiteral("DELETE FROM AccTrash WHERE UserID = 3"));
                m_f.scratchRow(3, 1, 1001, 0, 7500, QStringLiteral("c"), 1);
                m_f.scratchRow(3, 2, 1101, 0, -7500, QStringLiteral("d"), 1);
            }
            call(*b, QStringLiteral("SaveUpdateSanad"), {1});
        }
        const QString all = QStringLiteral("SELECT (SELECT COUNT(*) FROM Account), (SELECT COUNT(*) FROM "
                                           "AccDetailTrash), (SELECT group_concat(Cost || Descr) FROM "
                                           "(SELECT * FROM AccDetail ORDER BY SanadNum, RowNum))");
        const QList<QVariantList> left = m_f.rows(all);
        QCOMPARE(serverMessage([&] { call(*a, QStringLiteral("SaveUpdateSanad"), {1}); }), reason);
        QCOMPARE(m_f.rows(all), left);
        QVERIFY(voucherLockFree());

        // Loaded again, the correction goes through once; a second save
        // without a load is refused.
        call(*a, QStringLiteral("AccTrashLoadSanad"), {1});
        m_f.rows(QStringLiteral("DELETE FROM AccTrash WHERE UserID = 2"));
        m_f.scratchRow(2, 1, 1001, 0, 6000, QStringLiteral("e"), 1);
        m_f.scratchRow(2, 2, 1101, 0, -6000, QStringLiteral("f"), 1);
        call(*a, QStringLiteral("SaveUpdateSanad"), {1});
        QCOMPARE(voucherRows(1), (QList<QVariantList>{{1, 1001, 0, 6000, QStringLiteral("e")},
                                                      {2, 1101, 0, -6000, QStringLiteral("f")}}));
        m_f.scratchRow(2, 1, 1001, 0, 5000, QStringLiteral("g"), 1);
        m_f.scratchRow(2, 2, 1101, 0, -5000, QStringLiteral("h"), 1);
        QCOMPARE(serverMessage([&] { call(*a, QStringLiteral("SaveUpdateSanad"), {1}); }),
                 QStringLiteral("سند 1 براي اصلاح باز نشده است؛ ") +
                     QStringLiteral("آن را دوباره باز كنيد، امکان ثبت وجود ندارد."));
    }

    // Operator 2's viewer shows voucher 1; operator 3 corrects, deletes or
    // reverses it; operator 2's deletion or reversal is refused in Persian
    // and the voucher stays as operator 3 left it. Shown again, it goes
    // through. A voucher with rows the connection never showed is refused.
    void viewerChangeOverAnotherChangeRefused_data()
    {
        QTest::addColumn<QString>("mine");  // DeleteSanad or SanadReverse
        QTest::addColumn<QString>("other"); // what operator 3 does; empty: operator 2 never showed it
        QTest::addColumn<QString>("reason");
        const QString again = QStringLiteral("آن را دوباره باز كنيد، امکان ثبت وجود ندارد.");
        const QString changed =
            QStringLiteral("سند 1 پس از باز شدن توسط كاربر ديگري تغيير كرده است؛ ") + again;
        const QString deleted = QStringLiteral("سند 1 پس از باز شدن توسط كاربر ديگري حذف شده است؛ ") + again;
        const QString unseen = QStringLiteral("سند 1 براي مشاهده باز نشده است؛ ") + again;
        for (const char *mine : {"DeleteSanad", "SanadReverse"}) {
            QTest::addRow("%s after a correction", mine) << mine << "SaveUpdateSanad" << changed;
            QTest::addRow("%s after a deletion", mine) << mine << "DeleteSanad" << deleted;
            QTest::addRow("%s after a reversal", mine) << mine << "SanadReverse" << changed;
            QTest::addRow("%s never shown", mine) << mine << "" << unseen;
            // Another program changes the row on the live file, not
            // through the server: seen on the next call all the same.
            QTest::addRow("%s after a change outside the server", mine) << mine << "outside" << changed;
        }
    }
    void viewerChangeOverAnotherChangeRefused()
    {
        QFETCH(QString, mine);
        QFETCH(QString, other);
        QFETCH(QString, reason);
        m_f.scratchRow(2, 1, 1001, 0, 8000, QStringLiteral("a"));
        m_f.scratchRow(2, 2, 1101, 0, -8000, QStringLiteral("b"));
        auto a = m_f.login(2);
        call(*a, QStringLiteral("SaveTrashSanad"));
        if (!other.isEmpty())
            QCOMPARE(showVoucher(*a, 1), 2);

        auto b = m_f.login(3);
        if (other == u"SaveUpdateSanad") {
            call(*b, QStringLiteral("AccTrashLoadSanad"), {1});
            m_f.rows(QStringLiteral("DELETE FROM AccTrash WHERE UserID = 3"));
            m_f.scratchRow(3, 1, 1001, 0, 7500, QStringLiteral("c"), 1);
            m_f.scratchRow(3, 2, 1101, 0, -7500, QStringLiteral("d"), 1);
            call(*b, QStringLiteral("SaveUpdateSanad"), {1});
        } else if (other == u"outside") {
            m_f.rows(QStringLiteral("UPDATE AccDetail SET Descr = 'x' WHERE SanadNum = 1 AND RowNum = 1"));
        } else if (!other.isEmpty()) {
            showVoucher(*b, 1);
            call(*b, other, {1});
        }
        const QString all = QStringLiteral("SELECT (SELECT COUNT(*) FROM AccDetailTrash), (SELECT "
                                           "group_concat(RowNum || ':' || Cost || Descr) FROM (SELECT * FROM "
                                           "AccDetail ORDER BY SanadNum, RowNum))");
        const QList<QVariantList> left = m_f.rows(all);
        QCOMPARE(serverMessage([&] { call(*a, mine, {1}); }), reason);
        QCOMPARE(m_f.rows(all), left);

        // Shown again, the voucher as it is now is deleted or reversed.
        showVoucher(*a, 1);
        call(*a, mine, {1});
        if (mine == u"DeleteSanad" || other == u"DeleteSanad")
            QCOMPARE(voucherRows(1), QList<QVariantList>());
        else
            QCOMPARE(m_f.voucherSum(1), 0);
        QVERIFY(m_f.rows(all) != left || other == u"DeleteSanad");
    }

    void reversal_data()
    {
        QTest::addColumn<QList<QVariantList>>("rows");     // RowNum, MoienNo, Cost
        QTest::addColumn<QList<QVariantList>>("appended"); // RowNum, MoienNo, Cost
        QTest::newRow("rows 1 to 3") << QList<QVariantList>{{1, 1001, 100}, {2, 1101, -60}, {3, 1401, -40}}
                                     << QList<QVariantList>{
                                            {203, 1001, -100}, {204, 1101, 60}, {205, 1401, 40}};
        QTest::newRow("zero row leaves a gap")
            << QList<QVariantList>{{1, 1001, 100}, {2, 1101, 0}, {3, 1401, -100}}
            << QList<QVariantList>{{203, 1001, -100}, {205, 1401, 100}};
        QTest::newRow("200 + n taken")
            << QList<QVariantList>{{1, 1001, 100}, {2, 1101, -105}, {203, 1401, 5}}
            << QList<QVariantList>{{204, 1001, -100}, {205, 1101, 105}, {206, 1401, -5}};
        QTest::newRow("reversed before")
            << QList<QVariantList>{{1, 1001, 7}, {2, 1101, -7}, {202, 1001, -7}, {203, 1101, 7}}
            << QList<QVariantList>{{204, 1001, -7}, {205, 1101, 7}, {206, 1001, 7}, {207, 1101, -7}};
    }
    void reversal()
    {
        QFETCH(QList<QVariantList>, rows);
        QFETCH(QList<QVariantList>, appended);
        for (const QVariantList &r : rows)
            m_f.scratchRow(2, r.at(0).toInt(), r.at(1).toInt(), 0, r.at(2).toLongLong(),
                           QStringLiteral("سطر"));
        auto c = m_f.login(2);
        call(*c, QStringLiteral("SaveTrashSanad"));
        const bool netsToZero = QTest::currentDataTag() == QByteArray("reversed before");
        QCOMPARE(call(*c, QStringLiteral("SanadReverseExist"), {1}).toBool(), netsToZero);

        showVoucher(*c, 1);
        call(*c, QStringLiteral("SanadReverse"), {1});
        QList<QVariantList> expected;
        for (const QVariantList &r : rows)
            expected.append({r.at(0), r.at(1), r.at(2), QStringLiteral("سطر")});
        for (const QVariantList &r : appended)
            expected.append({r.at(0), r.at(1), r.at(2), kReversal});
        QCOMPARE(
            m_f.rows(QStringLiteral("SELECT RowNum, MoienNo, Cost, Descr FROM AccDetail WHERE SanadNum = 1 "
                                    "ORDER BY RowNum")),
            expected);
        QCOMPARE(call(*c, QStringLiteral("SanadReverseExist"), {1}).toBool(), true);
        // A voucher without rows counts as reversed.
        QCOMPARE(call(*c, QStringLiteral("SanadReverseExist"), {42}).toBool(), true);
    }

    void pendingRows()
    {
        m_f.inTheBooks({}, {{1101, 4}});
        auto c = m_f.login(2);
        call(*c, QStringLiteral("InitNewSanad"));
        const auto add = [&](int row, const QString &cost, int moien, int tafzili, const QString &descr) {
            call(*c, QStringLiteral("AccDetailCatchAddRecord"), {row, -1, cost, moien, tafzili, descr});
        };
        add(1, QStringLiteral("1,500"), 1001, 0, QStringLiteral("فروش 'نقد'"));
        add(2, QStringLiteral("0"), 1101, 0, QStringLiteral("هيچ")); // an amount of 0 adds nothing
        add(3, QStringLiteral("-1500"), 1101, 4, QString(""));
        add(4, QStringLiteral("99"), 1401, 0, QStringLiteral("حذف"));
        call(*c, QStringLiteral("AccDetailCatchDelRecord"), {-1, 4});
        call(*c, QStringLiteral("AccDetailCatchDelRecord"), {-1, 77});
        QCOMPARE(count(QStringLiteral("AccDetail")), 0); // nothing written before the save
        QCOMPARE(call(*c, QStringLiteral("SaveCatchSanad")).toInt(), 1);
        QCOMPARE(m_f.rows(QStringLiteral("SELECT SanadNum, Date1, UserID FROM Account")),
                 (QList<QVariantList>{{1, kWorkingDate, 2}}));
        QCOMPARE(voucherRows(1), (QList<QVariantList>{{1, 1001, 0, 1500, QStringLiteral("فروش 'نقد'")},
                                                      {3, 1101, 4, -1500, QString("")}}));

        // The rows went with the save: a second save writes nothing and
        // answers no number; adding needs a new start.
        QVERIFY(!call(*c, QStringLiteral("SaveCatchSanad")).isValid());
        QCOMPARE(count(QStringLiteral("Account")), 1);
        QCOMPARE(serverDetail([&] { add(1, QStringLiteral("5"), 1001, 0, QString()); }),
                 QStringLiteral("Cannot perform this operation on a closed dataset"));

        // A new start drops rows not saved.
        call(*c, QStringLiteral("InitNewSanad"));
        add(1, QStringLiteral("70"), 1001, 0, QStringLiteral("x"));
        call(*c, QStringLiteral("InitNewSanad"));
        add(1, QStringLiteral("-80"), 1101, 0, QStringLiteral("y"));
        QVERIFY(!serverDetail([&] {
                     add(2, QStringLiteral("99999999999999999999"), 1001, 0, QString());
                 }).isEmpty());
        // Text that is not a whole amount is refused, not read as 0 or cut.
        for (const char *bad : {"abc", "1.5", "1e3", ""})
            QCOMPARE(serverDetail([&] { add(2, QString::fromLatin1(bad), 1001, 0, QString()); }),
                     QStringLiteral("%1 is not a valid amount").arg(QString::fromLatin1(bad)));
        add(3, QStringLiteral("80"), 1001, 0, QStringLiteral("z"));
        QCOMPARE(call(*c, QStringLiteral("SaveCatchSanad")).toInt(), 2);
        QCOMPARE(voucherRows(2), (QList<QVariantList>{{1, 1101, 0, -80, QStringLiteral("y")},
                                                      {3, 1001, 0, 80, QStringLiteral("z")}}));
    }

    // The row calls of a voucher sent as one batch: every reply read in
    // order, the first failure thrown after them, the connection in step.
    void rowsSentAsOneBatch()
    {
        auto c = m_f.login(2);
        const auto rowCall = [](int row, const QString &cost, int moien) {
            return WireClient::Call{QStringLiteral("AccDetailCatchAddRecord"),
                                    {row, -1, cost, moien, 0, QStringLiteral("ردیف %1").arg(row)},
                                    {}};
        };
        QList<WireClient::Call> batch{
            {QStringLiteral("InitNewSanad"), {}, {}},
            rowCall(1, QStringLiteral("700"), 1001),
            rowCall(2, QStringLiteral("-700"), 1101),
            {QStringLiteral("GetMandehTO"), {kWorkingDate, 1001, 0, QString(), QString()}, {}}};
        c->callBatch(batch);
        QCOMPARE(batch.at(3).args.at(4).toString(), QStringLiteral("0")); // out values written back
        QCOMPARE(call(*c, QStringLiteral("SaveCatchSanad")).toInt(), 1);
        QCOMPARE(voucherRows(1), (QList<QVariantList>{{1, 1001, 0, 700, QStringLiteral("ردیف 1")},
                                                      {2, 1101, 0, -700, QStringLiteral("ردیف 2")}}));

        QList<WireClient::Call> failing{{QStringLiteral("InitNewSanad"), {}, {}},
                                        rowCall(1, QStringLiteral("abc"), 1001),
                                        rowCall(2, QStringLiteral("xyz"), 1101),
                                        rowCall(3, QStringLiteral("5"), 1401),
                                        rowCall(4, QStringLiteral("-5"), 1001)};
        QCOMPARE(serverDetail([&] { c->callBatch(failing); }), QStringLiteral("abc is not a valid amount"));
        // The calls after the failure ran; the next reply is the next call's.
        QCOMPARE(call(*c, QStringLiteral("SaveCatchSanad")).toInt(), 2);
        QCOMPARE(voucherRows(2), (QList<QVariantList>{{3, 1401, 0, 5, QStringLiteral("ردیف 3")},
                                                      {4, 1001, 0, -5, QStringLiteral("ردیف 4")}}));
    }

    // An opening step's save rewrites its whole voucher, so it carries the
    // step as its window read it: another window's save of the step in
    // between (or, for the parties' step, a party's opening balance stored
    // since) refuses it, and the voucher keeps the other window's balances.
    void openingStepSavedSinceRead_data()
    {
        QTest::addColumn<QString>("step");
        QTest::addColumn<QString>("between");
        QTest::newRow("cash and bank, saved by another window") << "L2"
                                                                << "saved";
        QTest::newRow("parties, saved by another window") << "L4"
                                                          << "saved";
        QTest::newRow("parties, a balance stored by another window") << "L4"
                                                                     << "balance";
        QTest::newRow("parties, nothing in between") << "L4" << QString();
    }
    void openingStepSavedSinceRead()
    {
        QFETCH(QString, step);
        QFETCH(QString, between);
        auto a = m_f.login(2);
        auto b = m_f.login(3);
        const auto save = [&](WireClient &c, const QString &read, const QString &cost) {
            call(c, QStringLiteral("InitNewSanad"));
            call(c, QStringLiteral("AccDetailCatchAddRecord"), {1, -1, cost, 1101, 0, QStringLiteral("a")});
            call(c, QStringLiteral("AccDetailCatchAddRecord"),
                 {2, -1, QStringLiteral("-") + cost, 1701, 0, QStringLiteral("b")});
            return call(c, QStringLiteral("SaveSanadFor"), {step, read}).toInt();
        };
        const QString readA = call(*a, QStringLiteral("OpeningAsRead"), {step}).toString();
        if (between == u"saved")
            save(*b, call(*b, QStringLiteral("OpeningAsRead"), {step}).toString(), QStringLiteral("500"));
        else if (between == u"balance")
            m_f.rows(QStringLiteral("UPDATE Customers SET Mojudi = 700 WHERE CID = 1"));
        const QList<QVariantList> afterB =
            m_f.rows(QStringLiteral("SELECT * FROM AccDetail ORDER BY RowNum"));
        const QString flag = QStringLiteral("SELECT %1 FROM Init").arg(step);
        const int flagAfterB = m_f.value(flag).toInt();

        const QString got = serverLogged([&] { save(*a, readA, QStringLiteral("900")); });
        if (between.isEmpty()) {
            QCOMPARE(got, QString());
            QCOMPARE(voucherRows(m_f.value(flag).toInt() - 1).first().at(3).toInt(), 900);
            return;
        }
        QVERIFY2(got.contains(QStringLiteral("was saved by another window")), qPrintable(got));
        QCOMPARE(m_f.rows(QStringLiteral("SELECT * FROM AccDetail ORDER BY RowNum")), afterB);
        QCOMPARE(m_f.value(flag).toInt(), flagAfterB);
        QVERIFY(voucherLockFree());
    }

    void openingVouchers()
    {
        auto c = m_f.login(2);
        QCOMPARE(saveCatch(*c, {{1, 1001, 0, "10", "a"}, {2, 1701, 0, "-10", "b"}}).toInt(), 1);

        // The step as its window reads it when it opens (none for a column
        // that is not a step's), carried with the save.
        const auto asRead = [&](const QString &field) {
            QString read;
            serverDetail([&] { read = call(*c, QStringLiteral("OpeningAsRead"), {field}).toString(); });
            return read;
        };
        const auto saveFor = [&](const QString &field, const QList<Row> &rows) {
            const QString read = asRead(field);
            call(*c, QStringLiteral("InitNewSanad"));
            for (const Row &r : rows)
                call(*c, QStringLiteral("AccDetailCatchAddRecord"),
                     {r.rowNum, -1, r.cost, r.moien, r.tafzili, r.descr});
            return call(*c, QStringLiteral("SaveSanadFor"), {field, read});
        };
        const QString init = QStringLiteral("SELECT L2, L4, L6 FROM Init");

        QCOMPARE(saveFor(QStringLiteral("L4"), {{1, 1101, 0, "500", "p"}, {2, 1701, 0, "-500", "q"}}).toInt(),
                 2);
        QCOMPARE(m_f.rows(init), (QList<QVariantList>{{0, 3, 0}}));
        QCOMPARE(saveCatch(*c, {{1, 1001, 0, "20", "c"}, {2, 1701, 0, "-20", "d"}}).toInt(), 3);

        // Saved again: the same voucher, its rows replaced without a copy to
        // the trash, Init unchanged.
        QCOMPARE(saveFor(QStringLiteral("L4"), {{1, 1101, 0, "700", "r"}, {2, 1701, 0, "-700", "s"}}).toInt(),
                 2);
        QCOMPARE(m_f.rows(init), (QList<QVariantList>{{0, 3, 0}}));
        QCOMPARE(voucherRows(2), (QList<QVariantList>{{1, 1101, 0, 700, QStringLiteral("r")},
                                                      {2, 1701, 0, -700, QStringLiteral("s")}}));
        QCOMPARE(count(QStringLiteral("AccDetailTrash")), 0);

        QCOMPARE(saveFor(QStringLiteral("l2"), {{1, 1001, 0, "30", "t"}, {2, 1701, 0, "-30", "t"}}).toInt(),
                 4);
        QCOMPARE(m_f.rows(init), (QList<QVariantList>{{5, 3, 0}}));

        // Only the three opening columns are accepted; nothing is written and
        // the lock stays free.
        for (const QString &field : {QStringLiteral("L1"), QStringLiteral("L2\" = 0, \"L4"), QString()}) {
            QVERIFY(!serverDetail([&] { saveFor(field, {{1, 1001, 0, "40", "u"}}); }).isEmpty());
            QVERIFY(voucherLockFree());
        }
        QCOMPARE(m_f.rows(init), (QList<QVariantList>{{5, 3, 0}}));
        QCOMPARE(count(QStringLiteral("Account")), 4);

        // Without open pending rows: no number, nothing written, lock free.
        call(*c, QStringLiteral("CloseDataSets"));
        QVERIFY(
            !call(*c, QStringLiteral("SaveSanadFor"), {QStringLiteral("L6"), asRead(QStringLiteral("L6"))})
                 .isValid());
        QVERIFY(voucherLockFree());
        QCOMPARE(count(QStringLiteral("Account")), 4);
    }

    void queries_data()
    {
        QTest::addColumn<QString>("op");
        QTest::addColumn<QVariantList>("args");
        QTest::addColumn<int>("expected");
        QTest::newRow("user of a voucher") << "GetSanadUserID" << QVariantList{1} << 3;
        QTest::newRow("user of no voucher") << "GetSanadUserID" << QVariantList{9} << 0;
        QTest::newRow("ledger of a row") << "GiveSanadNumGetMoienNo" << QVariantList{1, 2} << 1101;
        QTest::newRow("ledger of no row") << "GiveSanadNumGetMoienNo" << QVariantList{1, 3} << 0;
        QTest::newRow("ledger of a row, other name") << "GetMoienFromACCDetail" << QVariantList{1, 1} << 1001;
        QTest::newRow("ledger of no voucher") << "GetMoienFromACCDetail" << QVariantList{2, 1} << 0;
    }
    void queries()
    {
        QFETCH(QString, op);
        QFETCH(QVariantList, args);
        QFETCH(int, expected);
        auto c = m_f.login(3);
        QCOMPARE(saveCatch(*c, {{1, 1001, 0, "5", "a"}, {2, 1101, 0, "-5", "b"}}).toInt(), 1);
        QCOMPARE(call(*c, op, args).toInt(), expected);
    }

    void scratchRowDeletionIsTheOperatorsOwn()
    {
        m_f.scratchRow(2, 1, 1001, 0, 1, QStringLiteral("a"), 5);
        m_f.scratchRow(2, 2, 1001, 0, 2, QStringLiteral("b"), 5);
        m_f.scratchRow(3, 1, 1001, 0, 3, QStringLiteral("c"), 5);
        auto c = m_f.login(2);
        call(*c, QStringLiteral("AccTrashDelRecord"), {5, 1});
        QCOMPARE(m_f.rows(QStringLiteral("SELECT UserID, RowNum FROM AccTrash ORDER BY UserID, RowNum")),
                 (QList<QVariantList>{{2, 2}, {3, 1}}));
    }

    // The writers later postings use, called on a session of the test's own.
    void writersInsideOnePosting()
    {
        m_f.inTheBooks({}, {{1101, 2}});
        TKorvalis s;
        s.UserID = 4;
        int sanad = 0;
        {
            Posting p(s, Posting::Lock::Voucher);
            QVERIFY(s.LockHeld);
            QVERIFY(!voucherLockFree());
            VoucherWriter v(p);
            sanad = v.NewSanadRecord();
            v.AccDetailAddRecord(sanad, 1, QString(), 250, 0, 1001);
            v.AccDetailAddRecord(sanad, 2, QStringLiteral("تخفيف"), 0, 0, 5402); // a discount of 0: no row
            v.AccDetailAddRecord(sanad, 3, QStringLiteral("y"), -250, 2, 1101);
            p.commit();
            QVERIFY(!s.LockHeld);
            QVERIFY(voucherLockFree());
        }
        QCOMPARE(sanad, 1);
        QCOMPARE(m_f.rows(QStringLiteral("SELECT SanadNum, Date1, UserID FROM Account")),
                 (QList<QVariantList>{{1, kWorkingDate, 4}}));
        QCOMPARE(voucherRows(1), (QList<QVariantList>{{1, 1001, 0, 250, QStringLiteral("فاقد شرح")},
                                                      {3, 1101, 2, -250, QStringLiteral("y")}}));

        // A posting that fails half-way leaves nothing and gives the lock back.
        try {
            Posting p(s, Posting::Lock::Voucher);
            VoucherWriter v(p);
            const int n = v.NewSanadRecord();
            v.AccDetailAddRecord(n, 1, QStringLiteral("a"), 5, 0, 1001);
            throw std::runtime_error("failed half-way");
        } catch (const std::runtime_error &) {
        }
        QVERIFY(!s.LockHeld);
        QVERIFY(voucherLockFree());
        QCOMPARE(count(QStringLiteral("Account")), 1);
        QCOMPARE(count(QStringLiteral("AccDetail")), 2);

        // A posting cannot begin inside another; its failure leaves the outer
        // one its lock.
        {
            Posting outer(s, Posting::Lock::Voucher);
            QVERIFY_THROWS_EXCEPTION(std::runtime_error, Posting(s, Posting::Lock::Voucher));
            QVERIFY(s.LockHeld);
            QVERIFY(!voucherLockFree());
        }
        QVERIFY(voucherLockFree());

        // A voucher number is drawn in the lock's section only: a handler the
        // index does not mark as locking fails rather than write Account.
        {
            Posting p(s);
            QVERIFY_THROWS_EXCEPTION(std::logic_error, VoucherWriter(p).NewSanadRecord());
        }
        QCOMPARE(count(QStringLiteral("Account")), 1);
    }

    void postingsWaitForTheLock()
    {
        auto probe = lockProbe();
        QVERIFY(probe->acquire(0));
        std::atomic<int> number{0};
        std::thread t([&] {
            auto c = m_f.login(2);
            number = saveCatch(*c, {{1, 1001, 0, "5", "a"}, {2, 1101, 0, "-5", "b"}}).toInt();
        });
        QTest::qWait(500);
        QCOMPARE(number.load(), 0);
        QCOMPARE(count(QStringLiteral("Account")), 0);
        probe->release();
        QVERIFY(QTest::qWaitFor([&] { return number.load() != 0; }, 5000));
        t.join();
        QCOMPARE(number.load(), 1);
    }

    void timedOutWaitReleasesNothing()
    {
        TKorvalis::LockWaitMs = 300;
        auto probe = lockProbe();
        QVERIFY(probe->acquire(0));
        auto c = m_f.login(2);
        QElapsedTimer timer;
        timer.start();
        // The posting goes on without the lock after the wait...
        QCOMPARE(saveCatch(*c, {{1, 1001, 0, "5", "a"}, {2, 1101, 0, "-5", "b"}}).toInt(), 1);
        QVERIFY(timer.elapsed() >= 250);
        // ...and gives back nothing it did not take: the holder still holds it.
        QVERIFY(!voucherLockFree());
        probe->release();
        auto second = lockProbe();
        auto third = lockProbe();
        QVERIFY(second->acquire(0));
        QVERIFY(!third->acquire(0)); // one holder at most
        second->release();
    }

    void failedPostingLeavesNothing()
    {
        auto c = m_f.login(2);
        QCOMPARE(saveCatch(*c, {{1, 1001, 0, "5", "a"}, {2, 1101, 0, "-5", "b"}}).toInt(), 1);

        // Two pending rows with one key: the second row fails after the header
        // and the first row were written.
        const QString message = serverDetail([&] {
            saveCatch(*c, {{1, 1001, 0, "100", "a"}, {2, 1101, 0, "-100", "b"}, {2, 1401, 0, "3", "c"}});
        });
        QVERIFY2(message.contains(QLatin1String("UNIQUE constraint failed")), qPrintable(message));
        QVERIFY(voucherLockFree());
        QCOMPARE(count(QStringLiteral("Account")), 1);
        QCOMPARE(count(QStringLiteral("AccDetail")), 2);
        // The rows are kept; once mended the save draws the number the failed
        // one did not keep.
        call(*c, QStringLiteral("AccDetailCatchDelRecord"), {-1, 2});
        call(*c, QStringLiteral("AccDetailCatchAddRecord"),
             {3, -1, QStringLiteral("-103"), 1101, 0, QStringLiteral("d")});
        QCOMPARE(call(*c, QStringLiteral("SaveCatchSanad")).toInt(), 2);
        QCOMPARE(voucherRows(2), (QList<QVariantList>{{1, 1001, 0, 100, QStringLiteral("a")},
                                                      {2, 1401, 0, 3, QStringLiteral("c")},
                                                      {3, 1101, 0, -103, QStringLiteral("d")}}));

        // The manual voucher fails on a row left without a header at its new
        // number: rolled back, the scratch rows kept, the failure logged.
        m_f.rows(
            QStringLiteral("INSERT INTO AccDetail (SanadNum, RowNum, MoienNo, Cost) VALUES (3, 1, 1001, 9)"));
        m_f.scratchRow(2, 1, 1001, 0, 40, QStringLiteral("e"));
        m_f.scratchRow(2, 2, 1101, 0, -40, QStringLiteral("f"));
        const QString trashMessage = serverDetail([&] { call(*c, QStringLiteral("SaveTrashSanad")); });
        QVERIFY2(trashMessage.contains(QLatin1String("UNIQUE constraint failed")), qPrintable(trashMessage));
        QCOMPARE(count(QStringLiteral("Account")), 2);
        QCOMPARE(m_f.value(QStringLiteral("SELECT COUNT(*) FROM AccTrash WHERE UserID = 2")).toInt(), 2);
        QFile log(errorLogPath());
        QVERIFY(log.open(QIODevice::ReadOnly));
        QVERIFY(QString::fromUtf8(log.readAll()).contains(trashMessage));
        QVERIFY(voucherLockFree());
    }

    void heartbeatAndEndOfSessionGiveTheLockBack()
    {
        {
            TKorvalis s;
            QVERIFY(s.WaitForSingleObject1(1000));
            QVERIFY(!voucherLockFree());
            {
                // Not inside a transaction in progress.
                WriteTransaction tx(s.db());
                s.Revalidate();
                QVERIFY(s.LockHeld);
                QVERIFY(!voucherLockFree());
            }
            s.Revalidate();
            QVERIFY(!s.LockHeld);
            QVERIFY(voucherLockFree());

            // A second object that timed out holds nothing to give back.
            QVERIFY(s.WaitForSingleObject1(1000));
            TKorvalis other;
            QVERIFY(!other.WaitForSingleObject1(100));
            QVERIFY(other.LockHeld);
            QVERIFY(!other.ReleaseSemaphore1());
            QVERIFY(!voucherLockFree());
        }
        // The object ended while holding the lock.
        QVERIFY(voucherLockFree());
    }

    // Eight sessions post at once: six through pending rows (the locked
    // path) and two through scratch rows (the manual voucher, unlocked).
    void parallelPostings()
    {
        constexpr int kSessions = 8;
        constexpr int kEach = 25;
        std::mutex mutex;
        QStringList errors;
        QList<int> numbers;
        std::vector<std::thread> threads;
        // The detail accounts the sessions post to.
        QList<std::pair<int, int>> details;
        for (int t = 1; t < 6; ++t)
            details.append({1101, t});
        for (int k = 1; k < kEach; ++k)
            details.append({1701, k});
        m_f.inTheBooks({}, details);
        for (int t = 0; t < kSessions; ++t) {
            threads.emplace_back([&, t] {
                try {
                    const int user = t + 2;
                    auto c = m_f.login(user);
                    PeriodDb own;
                    if (t >= 6 && !own.open(m_f.dbPath()))
                        throw std::runtime_error("open");
                    for (int k = 0; k < kEach; ++k) {
                        const qint64 a = t * 1000 + k + 1;
                        const QString descr = QStringLiteral("%1/%2").arg(t).arg(k);
                        if (t < 6) {
                            const int n = saveCatch(*c, {{1, 1001, 0, QString::number(a), descr},
                                                         {2, 1101, t, QString::number(-a), descr},
                                                         {3, 1401, 0, QString::number(2 * a), descr},
                                                         {4, 1701, k, QString::number(-2 * a), descr}})
                                              .toInt();
                            std::lock_guard lock(mutex);
                            numbers.append(n);
                        } else {
                            QSqlQuery q(own.database());
                            for (int r = 1; r <= 4; ++r) {
                                q.prepare(QStringLiteral(
                                    "INSERT INTO AccTrash (UserID, RowNum, MoienNo, Cost, Descr) "
                                    "VALUES (?, ?, 1001, ?, ?)"));
                                q.addBindValue(user);
                                q.addBindValue(r);
                                q.addBindValue(r % 2 ? a * r : -a * (r - 1));
                                q.addBindValue(descr);
                                if (!q.exec())
                                    throw std::runtime_error(q.lastError().text().toStdString());
                            }
                            call(*c, QStringLiteral("SaveTrashSanad"));
                        }
                    }
                } catch (const std::exception &e) {
                    std::lock_guard lock(mutex);
                    errors.append(QString::fromUtf8(e.what()));
                }
            });
        }
        for (auto &t : threads)
            t.join();
        QVERIFY2(errors.isEmpty(), qPrintable(errors.join(QLatin1Char('\n'))));

        constexpr int kTotal = kSessions * kEach;
        QCOMPARE(m_f.rows(QStringLiteral("SELECT COUNT(*), MIN(SanadNum), MAX(SanadNum) FROM Account")),
                 (QList<QVariantList>{{kTotal, 1, kTotal}}));
        // Every voucher whole and balanced, written by one posting.
        QCOMPARE(m_f.value(QStringLiteral(
                               "SELECT COUNT(*) FROM (SELECT A.SanadNum FROM Account A "
                               "JOIN AccDetail D ON D.SanadNum = A.SanadNum GROUP BY A.SanadNum "
                               "HAVING COUNT(*) = 4 AND SUM(D.Cost) = 0 AND COUNT(DISTINCT D.Descr) = 1)"))
                     .toInt(),
                 kTotal);
        std::sort(numbers.begin(), numbers.end());
        QCOMPARE(std::adjacent_find(numbers.begin(), numbers.end()), numbers.end());
        QCOMPARE(numbers.size(), 6 * kEach);
        QCOMPARE(m_f.rows(QStringLiteral(
                     "SELECT UserID, COUNT(*) FROM Account WHERE UserID >= 8 GROUP BY UserID")),
                 (QList<QVariantList>{{8, kEach}, {9, kEach}}));
    }
};

QTEST_GUILESS_MAIN(TstVouchers)
#include "tst_vouchers.moc"

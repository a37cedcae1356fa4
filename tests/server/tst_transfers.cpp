// Bank transfers and pooled payments over the socket: the voucher rows, the
// transfer row and the issued cheque of each; an edit that moves a transfer
// to a new voucher, an edit refused because its cheque was cleared, the
// deletion, edits and deletions over another operator's change refused;
// payments with discounts, by cheque and posted again.

#include "platform/core/namedsemaphore.h"
#include "server/session/tkorvalis.h"
#include "tests/support/serverfixture.h"
#include "tests/support/servermessage.h"

using namespace korvalis;
using namespace korvalis::test;

namespace {

QString S(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

// A cleared cheque of the document's voucher, told as an invoice's is.
const QString kPassed = QStringLiteral("ديگر نزد صندوق نيست؛ امكان اصلاح يا حذف اين سند وجود ندارد.");

} // namespace

class TstTransfers : public QObject
{
    Q_OBJECT

    VoucherFixture m_f;
    std::unique_ptr<WireClient> m_c; // operator 2
    int m_party = 0, m_partyMoien = 0, m_bank = 0, m_bankMoien = 0;

    QList<QVariantList> voucherRows(int sanad)
    {
        return m_f.rows(QStringLiteral("SELECT RowNum, MoienNo, TafziliNo, Cost, Descr FROM AccDetail "
                                       "WHERE SanadNum = ? ORDER BY RowNum"),
                        {sanad});
    }
    int lastVoucher()
    {
        return m_f.value(QStringLiteral("SELECT COALESCE(MAX(SanadNum), 0) FROM Account")).toInt();
    }
    qint64 booksSum()
    {
        return m_f.value(QStringLiteral("SELECT COALESCE(SUM(Cost), 0) FROM AccDetail")).toLongLong();
    }
    QString moienName(int moien)
    {
        return m_f.value(QStringLiteral("SELECT MoienName FROM Moien WHERE Moien = ?"), {moien}).toString();
    }
    QList<QVariantList> cheques()
    {
        return m_f.rows(
            QStringLiteral("SELECT BankNo, Cost, CheckNum, PDate, PassDate, Descr, CMoien, CTafzili, "
                           "SanadNum, State FROM CheckOut WHERE CheckID > 1 ORDER BY CheckID"));
    }
    // Every table a transfer or a payment writes.
    QList<QVariantList> snapshot()
    {
        QList<QVariantList> all;
        for (const char *sql :
             {"SELECT * FROM Havaleh ORDER BY HNO", "SELECT * FROM Account ORDER BY SanadNum",
              "SELECT * FROM AccDetail ORDER BY SanadNum, RowNum", "SELECT COUNT(*) FROM AccDetailTrash",
              "SELECT * FROM CheckOut ORDER BY CheckID"})
            all += m_f.rows(QLatin1String(sql));
        return all;
    }

    QVariantList transferArgs(int cid, const QString &cost, int moien, const QString &descr)
    {
        return {cid, cost, 14050301, descr, S("ملت"), S("مركزي"), moien, 0};
    }
    void transferIn(int moien, const QString &cost, const QString &descr)
    {
        QVariantList a = transferArgs(m_party, cost, moien, descr);
        a << 1;
        call(*m_c, QStringLiteral("CreateNewHavalehIn"), a);
    }
    void transferOut(int moien, const QString &cost, const QString &descr, const QString &checkNum)
    {
        QVariantList a = transferArgs(m_party, cost, moien, descr);
        a << checkNum << 14050601 << 0;
        call(*m_c, QStringLiteral("CreateNewHavalehOut"), a);
    }

    // A payment window opens voucher `sanad` for a correction: its debit
    // row as the window reads it, over connection c.
    static void readPayment(WireClient &c, int sanad)
    {
        c.request(QCborMap{
            {QStringLiteral("t"), QStringLiteral("fetch")},
            {QStringLiteral("prov"), QStringLiteral("DSP1")},
            {QStringLiteral("stmt"), QStringLiteral("PayVoucherDebitRow")},
            {QStringLiteral("params"), QCborArray{QCborMap{{QStringLiteral("n"), QStringLiteral("SanadNum")},
                                                           {QStringLiteral("v"), sanad}}}}});
    }

private slots:
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_f.start(1, &error), qPrintable(error));
    }
    void cleanupTestCase() { m_f.stop(); }
    void init()
    {
        QVERIFY(m_f.freshDb());
        m_c = m_f.login(2);
        m_party =
            call(*m_c, QStringLiteral("NewCustomer"),
                 {S("الف"), 1, QString(), QString(), QString(), QStringLiteral("0"), QStringLiteral("7"), 1})
                .toInt();
        m_partyMoien =
            m_f.value(QStringLiteral("SELECT MoienNo FROM Customers WHERE CID = ?"), {m_party}).toInt();
        m_bank = call(*m_c, QStringLiteral("NewBank"),
                      {S("صادرات"), S("شعبه"), 1, QStringLiteral("99"), QString()})
                     .toInt();
        m_bankMoien = m_f.value(QStringLiteral("SELECT Moien FROM Bank WHERE BankNo = ?"), {m_bank}).toInt();
        QVERIFY(m_partyMoien > 0 && m_bankMoien > 0);
        // The detail accounts the tests post to.
        m_f.inTheBooks({}, {{m_bankMoien, 3}, {m_partyMoien, 1}, {m_partyMoien, 2}});
    }
    void cleanup()
    {
        m_c.reset();
        QVERIFY(m_f.waitForSessions());
        QVERIFY(voucherLockFree());
    }

    // Money in to the bank's account: the bank debited, the party credited
    // with its detail account; the transfer row under the next number.
    void transferInRows()
    {
        QVariantList a = transferArgs(m_party, QStringLiteral("1,500"), m_bankMoien, S("اجاره's"));
        a[7] = 3; // TafziliNo
        a << 1;   // CTafziliNO
        call(*m_c, QStringLiteral("CreateNewHavalehIn"), a);
        const int sanad = lastVoucher();
        const QString d = S("بابت حواله به شرح *اجاره's*");
        QCOMPARE(voucherRows(sanad),
                 (QList<QVariantList>{{1, m_bankMoien, 3, 1500, d}, {2, m_partyMoien, 1, -1500, d}}));
        QCOMPARE(m_f.rows(QStringLiteral("SELECT * FROM Havaleh")),
                 (QList<QVariantList>{
                     {1, m_party, 1500, 14050301, S("اجاره's"), S("ملت"), S("مركزي"), sanad, 1}}));
        QCOMPARE(m_f.value(QStringLiteral("SELECT Date1 FROM Account WHERE SanadNum = ?"), {sanad}).toInt(),
                 kWorkingDate);
        QVERIFY(cheques().isEmpty());
        transferIn(1001, QStringLiteral("10"), QString());
        QCOMPARE(m_f.value(QStringLiteral("SELECT MAX(HNO) FROM Havaleh")).toInt(), 2);
    }

    // Money out: from a bank by an issued cheque on 1801, from the cash box
    // straight.
    void transferOutRows()
    {
        transferOut(m_bankMoien, QStringLiteral("2000"), S("قسط"), QStringLiteral("C-1"));
        const int byCheque = lastVoucher();
        const QString d = S("بابت حواله به شرح *قسط*");
        QCOMPARE(voucherRows(byCheque),
                 (QList<QVariantList>{{1, 1801, 0, -2000, d}, {2, m_partyMoien, 0, 2000, d}}));
        QCOMPARE(cheques(), (QList<QVariantList>{{m_bank, 2000, QStringLiteral("C-1"), kWorkingDate, 14050601,
                                                  d, m_partyMoien, 0, byCheque, 0}}));
        QCOMPARE(m_f.value(QStringLiteral("SELECT Kind FROM Havaleh WHERE HNO = 1")).toInt(), 0);

        transferOut(1001, QStringLiteral("300"), S("نقد"), QStringLiteral("ignored"));
        const int byCash = lastVoucher();
        const QString d2 = S("بابت حواله به شرح *نقد*");
        QCOMPARE(voucherRows(byCash),
                 (QList<QVariantList>{{1, 1001, 0, -300, d2}, {2, m_partyMoien, 0, 300, d2}}));
        QCOMPARE(cheques().size(), 1);
        QCOMPARE(booksSum(), 0);
    }

    // An edit moves the transfer to a new voucher: the old rows to the trash,
    // the old open cheque replaced by the new one.
    void updateMovesToNewVoucher()
    {
        transferOut(m_bankMoien, QStringLiteral("2000"), S("قسط"), QStringLiteral("C-1"));
        const int old = lastVoucher();
        call(*m_c, QStringLiteral("UpdateHavaleh"),
             {1, m_party, QStringLiteral("2500"), 14050305, S("قسط دوم"), S("ملت"), S("مركزي"), m_bankMoien,
              0, QStringLiteral("C-2"), 14050701, 0, false, old});
        const int next = lastVoucher();
        QVERIFY(next > old);
        QVERIFY(voucherRows(old).isEmpty());
        QCOMPARE(m_f.value(QStringLiteral("SELECT COUNT(*) FROM Account WHERE SanadNum = ?"), {old}).toInt(),
                 1);
        QCOMPARE(
            m_f.rows(QStringLiteral("SELECT SanadNum, Cost, TrashKind FROM AccDetailTrash ORDER BY RowNum")),
            (QList<QVariantList>{{old, -2000, 1}, {old, 2000, 1}}));
        const QString d = S("بابت حواله به شرح *قسط دوم*");
        QCOMPARE(voucherRows(next),
                 (QList<QVariantList>{{1, 1801, 0, -2500, d}, {2, m_partyMoien, 0, 2500, d}}));
        QCOMPARE(cheques(), (QList<QVariantList>{{m_bank, 2500, QStringLiteral("C-2"), kWorkingDate, 14050701,
                                                  d, m_partyMoien, 0, next, 0}}));
        QCOMPARE(m_f.rows(QStringLiteral("SELECT Cost, Date1, SanadNum, Kind FROM Havaleh")),
                 (QList<QVariantList>{{2500, 14050305, next, 0}}));

        // Now incoming: the cheque goes with the outgoing rows.
        call(*m_c, QStringLiteral("UpdateHavaleh"),
             {1, m_party, QStringLiteral("700"), 14050305, S("x"), QString(), QString(), 1001, 0, QString(),
              0, 0, true, next});
        QVERIFY(cheques().isEmpty());
        QCOMPARE(voucherRows(lastVoucher()).size(), 2);
        QCOMPARE(m_f.value(QStringLiteral("SELECT Kind FROM Havaleh")).toInt(), 1);
        QCOMPARE(booksSum(), 0);
    }

    // Refused edits leave every table as it was and the lock free: the
    // transfer's cheque has been cleared; the voucher named is not the
    // transfer's; the transfer does not exist.
    void refusedEditsChangeNothing()
    {
        transferOut(m_bankMoien, QStringLiteral("2000"), S("قسط"), QStringLiteral("C-1"));
        const int sanad = lastVoucher();
        const int checkId =
            m_f.value(QStringLiteral("SELECT CheckID FROM CheckOut WHERE CheckID > 1")).toInt();
        call(*m_c, QStringLiteral("PassCheckOut"), {checkId, S("پاس")});
        const QList<QVariantList> before = snapshot();
        const auto edit = [&](int hno, int sanadNum) {
            return serverMessage([&] {
                call(*m_c, QStringLiteral("UpdateHavaleh"),
                     {hno, m_party, QStringLiteral("2500"), 14050305, S("y"), QString(), QString(),
                      m_bankMoien, 0, QStringLiteral("C-2"), 14050701, 0, false, sanadNum});
            });
        };
        QVERIFY(edit(1, sanad).endsWith(kPassed));
        QVERIFY(voucherLockFree());
        QCOMPARE(snapshot(), before);
        QVERIFY(!edit(1, sanad - 1).isEmpty());
        QVERIFY(!edit(9, sanad).isEmpty());
        QVERIFY(serverMessage([&] {
                    call(*m_c, QStringLiteral("DelHavale"), {1, sanad});
                }).endsWith(kPassed));
        QCOMPARE(snapshot(), before);
    }

    // A transfer or its cheque dated on a day that does not exist is refused
    // with the date fields' message; nothing is written.
    void impossibleDatesRefused_data()
    {
        QTest::addColumn<int>("date");
        QTest::addColumn<int>("chequeDate");
        QTest::newRow("transfer on Esfand 30 of a common year") << 14041230 << 14050601;
        QTest::newRow("cheque on Mehr 31") << 14050301 << 14050731;
    }
    void impossibleDatesRefused()
    {
        QFETCH(int, date);
        QFETCH(int, chequeDate);
        const QList<QVariantList> before = snapshot();
        QVariantList a = transferArgs(m_party, QStringLiteral("2000"), m_bankMoien, S("x"));
        a[2] = date;
        a << QStringLiteral("C-9") << chequeDate << 0;
        QCOMPARE(serverMessage([&] { call(*m_c, QStringLiteral("CreateNewHavalehOut"), a); }),
                 QStringLiteral("تاريخ را صحيح وارد نمايد"));
        QCOMPARE(snapshot(), before);
        QVERIFY(voucherLockFree());
    }

    // Operator 2's correction or deletion of a transfer that operator 1
    // corrected or deleted after operator 2's list showed it is refused in
    // Persian, and the transfer stays as operator 1 left it.
    void transferChangedMeanwhileRefused_data()
    {
        QTest::addColumn<bool>("deleted");  // what operator 1 did
        QTest::addColumn<bool>("deleting"); // what operator 2 does
        QTest::addColumn<QString>("reason");
        const QString end = S(" امکان ثبت وجود ندارد.");
        const QString changed =
            S("اين حواله پس از باز شدن توسط كاربر ديگري تغيير كرده است؛ آن را دوباره باز كنيد،") + end;
        const QString gone =
            S("اين حواله ديگر وجود ندارد (كاربر ديگري آن را حذف كرده است)؛ فهرست را دوباره باز كنيد،") + end;
        QTest::newRow("corrected, then corrected") << false << false << changed;
        QTest::newRow("deleted, then corrected") << true << false << gone;
        QTest::newRow("corrected, then deleted") << false << true << changed;
        QTest::newRow("deleted, then deleted") << true << true << gone;
    }
    void transferChangedMeanwhileRefused()
    {
        QFETCH(bool, deleted);
        QFETCH(bool, deleting);
        QFETCH(QString, reason);
        transferIn(1001, QStringLiteral("900"), S("الف"));
        const int sanad = lastVoucher();
        const auto edit = [&](WireClient &c, const QString &cost) {
            call(c, QStringLiteral("UpdateHavaleh"),
                 {1, m_party, cost, 14050305, S("y"), QString(), QString(), 1001, 0, QString(), 0, 0, true,
                  sanad});
        };
        const auto remove = [&](WireClient &c) { call(c, QStringLiteral("DelHavale"), {1, sanad}); };
        auto other = m_f.login(1);
        if (deleted)
            remove(*other);
        else
            edit(*other, QStringLiteral("1000"));
        const QList<QVariantList> before = snapshot();
        QCOMPARE(serverMessage([&] {
                     if (deleting)
                         remove(*m_c);
                     else
                         edit(*m_c, QStringLiteral("900"));
                 }),
                 reason);
        QCOMPARE(snapshot(), before);
        QVERIFY(voucherLockFree());
    }

    // Deletion: the transfer, its open cheque and its rows go; the header
    // stays; the books stay balanced.
    void deleteTransfer()
    {
        transferIn(1001, QStringLiteral("900"), S("الف"));
        transferOut(m_bankMoien, QStringLiteral("2000"), S("قسط"), QStringLiteral("C-1"));
        const int sanad = lastVoucher();
        QCOMPARE(call(*m_c, QStringLiteral("DelHavale"), {2, sanad}).toInt(), sanad);
        QVERIFY(voucherRows(sanad).isEmpty());
        QVERIFY(cheques().isEmpty());
        QCOMPARE(
            m_f.value(QStringLiteral("SELECT COUNT(*) FROM Account WHERE SanadNum = ?"), {sanad}).toInt(), 1);
        QCOMPARE(m_f.rows(QStringLiteral("SELECT HNO FROM Havaleh")), (QList<QVariantList>{{1}}));
        QCOMPARE(m_f.value(QStringLiteral("SELECT COUNT(*) FROM AccDetailTrash WHERE SanadNum = ?"), {sanad})
                     .toInt(),
                 2);
        QCOMPARE(booksSum(), 0);
    }

    void payPoolRows_data()
    {
        QTest::addColumn<QString>("discount");
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("discountMoien");
        QTest::newRow("none") << "0" << 2 << 0;
        QTest::newRow("granted") << "50" << 4 << 5402;
        QTest::newRow("received") << "-50" << 4 << 5302;
    }
    // Cash box 1001 pays the party 1000: the discount's rows follow the sign
    // of Takhfif.
    void payPoolRows()
    {
        QFETCH(QString, discount);
        QFETCH(int, rows);
        QFETCH(int, discountMoien);
        const int sanad = call(*m_c, QStringLiteral("PayPool"),
                               {1001, 0, m_partyMoien, 2, QStringLiteral("1000"), discount, QString(), 0,
                                S("بابت"), true, 0})
                              .toInt();
        QCOMPARE(sanad, lastVoucher());
        const QString route = S(" از ") + moienName(1001) + S(" به ") + moienName(m_partyMoien);
        QList<QVariantList> want{{1, 1001, 0, -1000, S("بابت") + route},
                                 {2, m_partyMoien, 2, 1000, S("بابت") + route}};
        if (discountMoien == 5402) {
            want << QVariantList{3, 5402, 0, 50, S("تخفيف بابت") + route}
                 << QVariantList{4, 1001, 0, -50, S("تخفيف * بابت")};
        } else if (discountMoien == 5302) {
            want << QVariantList{3, 5302, 0, -50, S("بابت*تخفيف ")}
                 << QVariantList{4, m_partyMoien, 2, 50, S("بابت*تخفيف ")};
        }
        QCOMPARE(voucherRows(sanad), want);
        QCOMPARE(voucherRows(sanad).size(), rows);
        QVERIFY(cheques().isEmpty()); // CheckEnable, but the sender is no bank
        QCOMPARE(booksSum(), 0);
    }

    // Paid by cheque from the bank with a discount, then posted again under
    // the same number: the rows and the open cheque are replaced.
    void payPoolByChequeAndAgain()
    {
        const QVariantList args{m_bankMoien,
                                0,
                                m_partyMoien,
                                0,
                                QStringLiteral("1000"),
                                QStringLiteral("40"),
                                QStringLiteral("P-9"),
                                14050801,
                                S("خريد"),
                                true,
                                0};
        const int sanad = call(*m_c, QStringLiteral("PayPool"), args).toInt();
        const QString route = S(" از ") + moienName(m_bankMoien) + S(" به ") + moienName(m_partyMoien);
        QCOMPARE(voucherRows(sanad), (QList<QVariantList>{{1, 1801, 0, -1000, S("خريد") + route},
                                                          {2, m_partyMoien, 0, 1000, S("خريد") + route},
                                                          {3, 5402, 0, 40, S("تخفيف خريد") + route},
                                                          {4, m_bankMoien, 0, -40, S("تخفيف * خريد")}}));
        QCOMPARE(cheques(), (QList<QVariantList>{{m_bank, 1000, QStringLiteral("P-9"), kWorkingDate, 14050801,
                                                  S("خريد"), m_partyMoien, 0, sanad, 0}}));

        QVariantList again = args;
        again[4] = QStringLiteral("1200");
        again[5] = QStringLiteral("0");
        again[6] = QStringLiteral("P-10");
        again[10] = sanad;
        readPayment(*m_c, sanad);
        QCOMPARE(call(*m_c, QStringLiteral("PayPool"), again).toInt(), sanad);
        QCOMPARE(voucherRows(sanad).size(), 2);
        QCOMPARE(m_f.rows(QStringLiteral("SELECT Cost, CheckNum, SanadNum FROM CheckOut WHERE CheckID > 1")),
                 (QList<QVariantList>{{1200, QStringLiteral("P-10"), sanad}}));
        QCOMPARE(m_f.value(QStringLiteral("SELECT COUNT(*) FROM AccDetailTrash WHERE SanadNum = ?"), {sanad})
                     .toInt(),
                 4);
        QCOMPARE(booksSum(), 0);

        // Once its cheque is cleared the payment is not posted again.
        call(*m_c, QStringLiteral("PassCheckOut"),
             {m_f.value(QStringLiteral("SELECT CheckID FROM CheckOut WHERE CheckID > 1")).toInt(), S("پاس")});
        const QList<QVariantList> before = snapshot();
        readPayment(*m_c, sanad);
        QVERIFY(serverMessage([&] { call(*m_c, QStringLiteral("PayPool"), again); }).endsWith(kPassed));
        QCOMPARE(snapshot(), before);
    }

    // PayPool2 with no voucher posts a new one and answers nothing; with its
    // number it re-posts into it; a voucher that does not exist is refused.
    void payPool2()
    {
        QVERIFY(!call(*m_c, QStringLiteral("PayPool2"),
                      {1001, 0, m_partyMoien, 0, QStringLiteral("600"), S("ش"), -1})
                     .isValid());
        const int sanad = lastVoucher();
        QCOMPARE(voucherRows(sanad).size(), 2);
        readPayment(*m_c, sanad);
        call(*m_c, QStringLiteral("PayPool2"),
             {m_partyMoien, 0, 1001, 0, QStringLiteral("70"), S("ش"), sanad});
        QCOMPARE(lastVoucher(), sanad);
        QCOMPARE(
            m_f.rows(QStringLiteral("SELECT MoienNo, Cost FROM AccDetail WHERE SanadNum = ? ORDER BY RowNum"),
                     {sanad}),
            (QList<QVariantList>{{m_partyMoien, -70}, {1001, 70}}));
        const QList<QVariantList> before = snapshot();
        QVERIFY(!serverDetail([&] {
                     call(*m_c, QStringLiteral("PayPool2"),
                          {1001, 0, m_partyMoien, 0, QStringLiteral("600"), S("ش"), sanad + 50});
                 }).isEmpty());
        QCOMPARE(snapshot(), before);
    }

    // A payment corrected in its window is written only over the voucher as
    // the window read it: corrected or deleted by another operator since,
    // or never read on this connection, the correction is refused with the
    // reason and the voucher stays as the other left it.
    void paymentCorrectionOverAnotherChangeRefused_data()
    {
        QTest::addColumn<QString>("meanwhile");
        QTest::addColumn<QString>("reason");
        const QString end = S(" امکان ثبت وجود ندارد.");
        QTest::newRow("corrected by another")
            << "correct"
            << S("سند %1 پس از باز شدن توسط كاربر ديگري تغيير كرده است؛ آن را دوباره باز كنيد،") + end;
        QTest::newRow("deleted by another")
            << "delete"
            << S("سند %1 پس از باز شدن توسط كاربر ديگري حذف شده است؛ آن را دوباره باز كنيد،") + end;
        QTest::newRow("never read here")
            << "unread" << S("سند %1 براي مشاهده باز نشده است؛ آن را دوباره باز كنيد،") + end;
        QTest::newRow("nothing in between") << "nothing" << QString();
    }
    void paymentCorrectionOverAnotherChangeRefused()
    {
        QFETCH(QString, meanwhile);
        QFETCH(QString, reason);
        call(*m_c, QStringLiteral("PayPool2"), {1001, 0, m_partyMoien, 0, QStringLiteral("600"), S("ش"), -1});
        const int sanad = lastVoucher();
        auto other = m_f.login(1);
        if (meanwhile != QLatin1String("unread"))
            readPayment(*m_c, sanad);
        if (meanwhile == QLatin1String("correct")) {
            readPayment(*other, sanad);
            call(*other, QStringLiteral("PayPool2"),
                 {1001, 0, m_partyMoien, 0, QStringLiteral("650"), S("د"), sanad});
        } else if (meanwhile == QLatin1String("delete")) {
            showVoucher(*other, sanad);
            call(*other, QStringLiteral("DeleteSanad"), {sanad});
        }
        const QList<QVariantList> before = snapshot();
        const QString told = serverMessage([&] {
            call(*m_c, QStringLiteral("PayPool2"),
                 {1001, 0, m_partyMoien, 0, QStringLiteral("700"), S("ش"), sanad});
        });
        if (reason.isEmpty()) {
            QCOMPARE(told, QString());
            QCOMPARE(m_f.rows(QStringLiteral("SELECT Cost FROM AccDetail WHERE SanadNum = ? ORDER BY RowNum"),
                              {sanad}),
                     (QList<QVariantList>{{-700}, {700}}));
            return;
        }
        QCOMPARE(told, reason.arg(sanad));
        QCOMPARE(snapshot(), before);
        QVERIFY(voucherLockFree());
    }
};

QTEST_GUILESS_MAIN(TstTransfers)
#include "tst_transfers.moc"

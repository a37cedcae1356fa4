// Received and issued cheques over the socket: each movement's voucher and
// fields, movements refused from a wrong state, cancellations left to the
// operator who wrote the voucher, clients racing on one cheque, deletion,
// corrections, the control log and the small queries.

#include "platform/core/registry.h"
#include "server/session/serverstate.h"
#include "server/session/tkorvalis.h"
#include "tests/support/serverfixture.h"
#include "tests/support/servermessage.h"

#include <atomic>
#include <thread>

using namespace korvalis;
using namespace korvalis::test;

namespace {

// Slashed text of the working date. issuedChequeLife appends it to the expected description of a
// cancellation.
const QString kToday = QStringLiteral("1405/03/15");

// Builds a QString from a UTF-8 literal. It is used for the expected Persian texts and titles.
QString S(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

} // namespace

// The server is started once, with 9 as passed. Before each test, init makes a fresh database,
// logs in operator 2 on m_c, and creates two customers and a bank through the server's own calls.
// The tests then check vouchers, cheque rows and snapshots straight from the database.
class TstCheques : public QObject
{
    Q_OBJECT

    VoucherFixture m_f;
    // m_c is created again in every init and reset in cleanup, so the fixture can see operator 2's
    // session end.
    std::unique_ptr<WireClient> m_c; // operator 2
    // The CIDs of the two customers from NewCustomer, and the ledger numbers their Customers rows
    // carry.
    int m_party = 0, m_partyMoien = 0, m_other = 0, m_otherMoien = 0;
    // The bank number that NewBank answers, and the ledger number stored on that bank's row.
    int m_bank = 0, m_bankMoien = 0;

    // Rows are ordered by RowNum, so whole vouchers can be compared as lists. A voucher with no
    // rows gives an empty list.
    QList<QVariantList> voucherRows(int sanad)
    {
        return m_f.rows(QStringLiteral("SELECT RowNum, MoienNo, TafziliNo, Cost, Descr FROM AccDetail "
                                       "WHERE SanadNum = ? ORDER BY RowNum"),
                        {sanad});
    }
    // Sums the ledger over every voucher and detail account. COALESCE turns the sum of no rows
    // into 0.
    qint64 balance(int moien)
    {
        return m_f
            .value(QStringLiteral("SELECT COALESCE(SUM(Cost), 0) FROM AccDetail WHERE MoienNo = ?"), {moien})
            .toLongLong();
    }
    // The highest voucher number. Tests read it right after a call to find the voucher that call
    // wrote. On an empty Account table it gives 0.
    int lastVoucher()
    {
        return m_f.value(QStringLiteral("SELECT COALESCE(MAX(SanadNum), 0) FROM Account")).toInt();
    }
    // The cheque's movement fields, in the order of the SELECT. When no row has that CheckID,
    // value(0) gives an empty list.
    QVariantList checkIn(int id)
    {
        return m_f
            .rows(QStringLiteral("SELECT State, Date1, SanadNum, PSanadNum, BHesabNo, SelCID, SelSanadNum "
                                 "FROM CheckIn WHERE CheckID = ?"),
                  {id})
            .value(0);
    }
    // Same as checkIn for issued cheques. CMoien and CTafzili are the payee account that the
    // cheque keeps.
    QVariantList checkOut(int id)
    {
        return m_f
            .rows(QStringLiteral("SELECT State, Date1, SanadNum, PSanadNum, CMoien, CTafzili FROM CheckOut "
                                 "WHERE CheckID = ?"),
                  {id})
            .value(0);
    }
    // Everything a movement could change.
    QList<QVariantList> snapshot()
    {
        // Both cheque tables, every voucher header and row, and the count of trashed rows, joined
        // into one list. Two equal snapshots show that a refused call wrote nothing.
        QList<QVariantList> all = m_f.rows(QStringLiteral("SELECT * FROM CheckIn ORDER BY CheckID"));
        all += m_f.rows(QStringLiteral("SELECT * FROM CheckOut ORDER BY CheckID"));
        all += m_f.rows(QStringLiteral("SELECT * FROM Account ORDER BY SanadNum"));
        all += m_f.rows(QStringLiteral("SELECT * FROM AccDetail ORDER BY SanadNum, RowNum"));
        all += m_f.rows(QStringLiteral("SELECT COUNT(*) FROM AccDetailTrash"));
        return all;
    }

    // A received cheque of 1000 from the party; answers its CheckID.
    int addCheckIn(WireClient &c, const QString &num = QStringLiteral("77"))
    {
        // The cheque's amount goes as the text "1000", and 5 is the party's detail account that
        // init put in the books. AddCheckIn answers the registration voucher, and the CheckID is
        // then looked up through that voucher.
        const int sanad =
            call(c, QStringLiteral("AddCheckIn"),
                 {m_party, QStringLiteral("ملت 'ب'"), num, QStringLiteral("مركزي"), QStringLiteral("12-3"),
                  QStringLiteral("1000"), 14050310, 14050320, QStringLiteral("اول"), 5})
                .toInt();
        return m_f.value(QStringLiteral("SELECT CheckID FROM CheckIn WHERE SanadNum = ?"), {sanad}).toInt();
    }
    int addCheckOut(WireClient &c, const QString &num = QStringLiteral("88"))
    {
        // An issued cheque of 400 on m_bank to the party's detail account 5. As in addCheckIn, the
        // CheckID is found through the voucher that AddCheckOut answers.
        const int sanad =
            call(c, QStringLiteral("AddCheckOut"),
                 {m_bank, QStringLiteral("400"), num, 14050310, 14050316, QStringLiteral("دوم"), m_party, 5})
                .toInt();
        return m_f.value(QStringLiteral("SELECT CheckID FROM CheckOut WHERE SanadNum = ?"), {sanad}).toInt();
    }

    // The cheque as a correction window reads it (column AsRead of
    // "CheckInForCorrection" / "CheckOutForCorrection"), over connection c.
    static QString asRead(WireClient &c, bool issued, int id)
    {
        // A raw fetch request to provider DSP1, using the correction statement for the chosen
        // direction, with CheckID as the only parameter.
        const QCborMap reply = c.request(QCborMap{
            {QStringLiteral("t"), QStringLiteral("fetch")},
            {QStringLiteral("prov"), QStringLiteral("DSP1")},
            {QStringLiteral("stmt"),
             issued ? QStringLiteral("CheckOutForCorrection") : QStringLiteral("CheckInForCorrection")},
            {QStringLiteral("params"), QCborArray{QCborMap{{QStringLiteral("n"), QStringLiteral("CheckID")},
                                                           {QStringLiteral("v"), id}}}}});
        const QCborArray rows = reply.value(QStringLiteral("rows")).toArray();
        // The last column of the first row is read as AsRead. An empty reply gives an empty
        // string.
        return rows.isEmpty() ? QString() : rows.first().toArray().last().toString();
    }
    // The cheque as the register lists it (column AsRead of "CheckPassDSP1"
    // over the cheques of one direction), over connection c; empty when it
    // is not listed.
    static QString listedAsRead(WireClient &c, bool issued, int id)
    {
        // Dates 0 to 99999999 let any date through. S1 to S4 pick the cheques of one direction by
        // state: received uses -1 and 4, issued uses 0 and 4, and the others are set to 99.
        QCborArray params;
        const auto param = [&](const char *name, int v) {
            params.append(
                QCborMap{{QStringLiteral("n"), QString::fromLatin1(name)}, {QStringLiteral("v"), v}});
        };
        param("d1", 0);
        param("d2", 99999999);
        param("S1", issued ? 99 : -1);
        param("S2", issued ? 99 : 4);
        param("S3", issued ? 0 : 99);
        param("S4", issued ? 4 : 99);
        param("Cost", 0);
        param("PassDate", 1);
        const QCborMap reply = c.request(QCborMap{{QStringLiteral("t"), QStringLiteral("fetch")},
                                                  {QStringLiteral("prov"), QStringLiteral("CheckPassDSP1")},
                                                  {QStringLiteral("params"), params}});
        // The CheckID and AsRead columns are found by name in the reply. If either is missing, the
        // cheque counts as not listed.
        qsizetype idAt = -1, readAt = -1;
        const QCborArray cols = reply.value(QStringLiteral("cols")).toArray();
        for (qsizetype i = 0; i < cols.size(); ++i) {
            const QString name = cols.at(i).toMap().value(QStringLiteral("n")).toString();
            if (name == u"CheckID")
                idAt = i;
            else if (name == u"AsRead")
                readAt = i;
        }
        if (idAt < 0 || readAt < 0)
            return {};
        // Every row is scanned for the CheckID, and the AsRead of the first match is returned.
        for (const QCborValue &row : reply.value(QStringLiteral("rows")).toArray())
            if (row.toArray().at(idAt).toInteger() == id)
                return row.toArray().at(readAt).toString();
        return {};
    }
    // A deletion from the register, carrying the cheque as listed.
    void deleteListed(WireClient &c, bool issued, int id, int sanad)
    {
        // The deletion carries the AsRead text from the register list.
        // deletionOverAnotherOperatorsChange shows that a stale text gets the deletion refused.
        const QString read = listedAsRead(c, issued, id);
        call(c, QStringLiteral("Deletecheck"),
             {id, issued ? QStringLiteral("CheckOut") : QStringLiteral("CheckIn"), sanad, read});
    }
    // A received cheque's correction as its window sends it, carrying what
    // it read.
    void updateCheckIn(WireClient &c, int id, const QVariantList &details, const QString &read)
    {
        // The id goes first, then the correction fields, then the read text last.
        call(c, QStringLiteral("UpdateCheckInInfo"), QVariantList{id} + details + QVariantList{read});
    }
    void modifyCheckOut(WireClient &c, int id, const QVariantList &details, const QString &read)
    {
        call(c, QStringLiteral("ModifyCheckOut"), QVariantList{id} + details + QVariantList{read});
    }

private slots:
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_f.start(9, &error), qPrintable(error));
    }
    void cleanupTestCase() { m_f.stop(); }

    void init()
    {
        // Parties and the bank are made through server calls. Their ledger numbers are therefore
        // read back from the Customers and Bank rows rather than assumed.
        QVERIFY(m_f.freshDb());
        m_c = m_f.login(2);
        const auto party = [&](const QString &name) {
            return call(*m_c, QStringLiteral("NewCustomer"),
                        {name, 1, QString(), QString(), QString(), QStringLiteral("0"), name, 1})
                .toInt();
        };
        m_party = party(QStringLiteral("الف"));
        m_other = party(QStringLiteral("ب"));
        m_partyMoien =
            m_f.value(QStringLiteral("SELECT MoienNo FROM Customers WHERE CID = ?"), {m_party}).toInt();
        m_otherMoien =
            m_f.value(QStringLiteral("SELECT MoienNo FROM Customers WHERE CID = ?"), {m_other}).toInt();
        m_bank = call(*m_c, QStringLiteral("NewBank"),
                      {QStringLiteral("صادرات"), QStringLiteral("شعبه"), 1, QStringLiteral("99"), QString()})
                     .toInt();
        m_bankMoien = m_f.value(QStringLiteral("SELECT Moien FROM Bank WHERE BankNo = ?"), {m_bank}).toInt();
        // A value of 0 would mean one of the lookups found no row.
        QVERIFY(m_partyMoien > 0 && m_otherMoien > 0 && m_bankMoien > 0);
        // The detail account the cheques name.
        m_f.inTheBooks({}, {{m_partyMoien, 5}, {m_otherMoien, 2}});
    }
    void cleanup()
    {
        // m_c is reset before waitForSessions so operator 2's session can end. The working date is
        // then restored, because receivedChequeLife changes it.
        m_c.reset();
        QVERIFY(m_f.waitForSessions());
        ServerState::ServerWorkingDate = kWorkingDate;
    }

    // A cheque whose date of receipt or issue is 0 names no day: refused with
    // the date fields' message, as the cheque windows refuse it, and nothing
    // is written.
    void chequeDatedZeroRefused_data()
    {
        QTest::addColumn<bool>("issued");
        QTest::newRow("AddCheckIn") << false;
        QTest::newRow("AddCheckOut") << true;
    }
    void chequeDatedZeroRefused()
    {
        QFETCH(bool, issued);
        // The snapshot is taken before the call, so the comparison after it covers every table the
        // refused call could touch.
        const QList<QVariantList> before = snapshot();
        const QString said = serverMessage([&] {
            if (issued)
                call(*m_c, QStringLiteral("AddCheckOut"),
                     {m_bank, QStringLiteral("400"), QStringLiteral("88"), 0, 14050316, QStringLiteral("دوم"),
                      m_party, 5});
            else
                call(*m_c, QStringLiteral("AddCheckIn"),
                     {m_party, QStringLiteral("ملت"), QStringLiteral("77"), QStringLiteral("مركزي"),
                      QStringLiteral("12-3"), QStringLiteral("1000"), 0, 14050320, QStringLiteral("اول"), 5});
        });
        // The exact text is compared for both directions.
        QCOMPARE(said, QStringLiteral("تاريخ را صحيح وارد نمايد"));
        QCOMPARE(snapshot(), before);
    }

    // One received cheque of 1000 goes through every movement and its cancellation. At the end the
    // balances of 1401, 1402 and the bank ledger are back where they began.
    void receivedChequeLife()
    {
        const int id = addCheckIn(*m_c);
        const int reg = lastVoucher();
        const QString regDescr = S("بابت چك شماره 77 اول");
        // Registration credits the party on detail 5 and debits 1401 by 1000. Both rows carry the
        // same description.
        QCOMPARE(voucherRows(reg),
                 (QList<QVariantList>{{1, m_partyMoien, 5, -1000, regDescr}, {2, 1401, 0, 1000, regDescr}}));
        QCOMPARE(m_f.rows(QStringLiteral("SELECT CID, BankName, ShobehName, AccNum, CheckNum, Cost, PDate, "
                                         "PassDate, State, Descr, SanadNum FROM CheckIn WHERE CheckID = ?"),
                          {id}),
                 (QList<QVariantList>{{m_party, S("ملت 'ب'"), S("مركزي"), S("12-3"), S("77"), 1000, 14050310,
                                       14050320, 0, S("اول"), reg}}));
        // CheckInExist needs bank, branch and number all to match. "7" does not match "77", and a
        // number carrying quote marks and extra text finds nothing.
        QCOMPARE(call(*m_c, QStringLiteral("CheckInExist"), {S("ملت 'ب'"), S("مركزي"), S("77")}).toInt(), 1);
        QCOMPARE(call(*m_c, QStringLiteral("CheckInExist"), {S("ملت 'ب'"), S("مركزي"), S("7")}).toInt(), 0);
        QCOMPARE(call(*m_c, QStringLiteral("CheckInExist"), {S("ملت 'ب'"), S("مركزي"), S("77' OR '1'='1")})
                     .toInt(),
                 0);
        // These balances are saved so the round trip of deposit and cancellation can be checked
        // against them.
        const qint64 inHand = balance(1401), bank = balance(m_bankMoien);

        // Deposit with the bank for collection.
        call(*m_c, QStringLiteral("bhesabcheck"), {id, m_bankMoien});
        // The deposit writes a new voucher that moves 1000 from 1401 to 1402.
        const int dep = lastVoucher();
        const QString depDescr = S("بابت  گذاشتن چك شماره 77 به حساب ") + S("صادرات99");
        // The bank ledger's name is the bank name joined to the "99" given to NewBank, and the
        // deposit description ends with that name.
        QCOMPARE(m_f.value(QStringLiteral("SELECT MoienName FROM Moien WHERE Moien = ?"), {m_bankMoien})
                     .toString(),
                 S("صادرات99"));
        QCOMPARE(voucherRows(dep),
                 (QList<QVariantList>{{1, 1402, 0, 1000, depDescr}, {2, 1401, 0, -1000, depDescr}}));
        // After the deposit the cheque is in state -1 with the working date. PSanadNum is the
        // deposit voucher and BHesabNo is the bank ledger.
        QCOMPARE(checkIn(id), (QVariantList{-1, kWorkingDate, reg, dep, m_bankMoien, 0, 0}));

        // Cleared from collection: 1402 is credited.
        call(*m_c, QStringLiteral("PassCheckIn"), {id, m_bankMoien, S("واريز")});
        const int pass = lastVoucher();
        const QString passDescr = S("واريز بابت وصول چك شماره 77");
        // Clearing from collection writes a new voucher that debits the bank and credits 1402.
        // PSanadNum then moves to the clearing voucher.
        QCOMPARE(voucherRows(pass),
                 (QList<QVariantList>{{1, m_bankMoien, 0, 1000, passDescr}, {2, 1402, 0, -1000, passDescr}}));
        QCOMPARE(checkIn(id).mid(0, 4), (QVariantList{1, kWorkingDate, reg, pass}));

        // Cancelled: back in collection, with the deposit voucher again.
        ServerState::ServerWorkingDate = 14050318;
        // The working date is moved first so the cancellation can be told apart: its description
        // ends in 1405/03/18, and Date1 becomes 14050318.
        call(*m_c, QStringLiteral("UnpassCheckIn"), {id});
        const QString unpass = S("انصراف از وصول چك 77 در1405/03/18");
        // Cancelling writes no new voucher. It adds the reversing rows 202 and 203 to the clearing
        // voucher, and the cheque goes back to state -1 with PSanadNum on the deposit voucher.
        QCOMPARE(voucherRows(pass), (QList<QVariantList>{{1, m_bankMoien, 0, 1000, passDescr},
                                                         {2, 1402, 0, -1000, passDescr},
                                                         {202, m_bankMoien, 0, -1000, unpass},
                                                         {203, 1402, 0, 1000, unpass}}));
        QCOMPARE(checkIn(id), (QVariantList{-1, 14050318, reg, dep, m_bankMoien, 0, 0}));

        // The deposit cancelled: every balance as before the deposit.
        call(*m_c, QStringLiteral("unbhesabcheck"), {id});
        const QString undep = S("انصراف از گذاشتن چك شماره 77 به حساب ") + S("صادرات99") + S(" در1405/03/18");
        // Cancelling the deposit also adds rows 202 and 203, this time to the deposit voucher. The
        // cheque is back in state 0 with BHesabNo 0. lastVoucher is still the clearing voucher,
        // which shows that no voucher was added.
        QCOMPARE(voucherRows(dep).mid(2),
                 (QList<QVariantList>{{202, 1402, 0, -1000, undep}, {203, 1401, 0, 1000, undep}}));
        QCOMPARE(checkIn(id).mid(0, 5), (QVariantList{0, 14050318, reg, dep, 0}));
        QCOMPARE(balance(1401), inHand);
        QCOMPARE(balance(1402), 0);
        QCOMPARE(balance(m_bankMoien), bank);
        QCOMPARE(lastVoucher(), pass);

        // Cleared from hand: 1401 is credited; cancelled back to 0.
        call(*m_c, QStringLiteral("PassCheckIn"), {id, 1001, QString()});
        const int pass2 = lastVoucher();
        // Clearing a cheque held in hand, state 0, credits 1401 on row 2 instead of 1402.
        QCOMPARE(voucherRows(pass2).value(1).mid(0, 4), (QVariantList{2, 1401, 0, -1000}));
        call(*m_c, QStringLiteral("UnpassCheckIn"), {id});
        // After the cancel the cheque is in hand again, but PSanadNum keeps the second clearing
        // voucher.
        QCOMPARE(checkIn(id).mid(0, 5), (QVariantList{0, 14050318, reg, pass2, 0}));
        QCOMPARE(balance(1401), inHand);

        // Endorsed to the other party, and back from it.
        call(*m_c, QStringLiteral("SelCheck"), {m_other, id});
        const int sel = lastVoucher();
        const QString selDescr = S("بابت فروش چك شماره 77");
        // Endorsement debits the other party on detail 0 and credits 1401.
        QCOMPARE(voucherRows(sel),
                 (QList<QVariantList>{{1, m_otherMoien, 0, 1000, selDescr}, {2, 1401, 0, -1000, selDescr}}));
        // Joining mid(0, 1) and mid(5) gives State, SelCID and SelSanadNum: state 2, endorsed to
        // m_other, by the endorsement voucher.
        QCOMPARE(checkIn(id).mid(0, 1) + checkIn(id).mid(5), (QVariantList{2, m_other, sel}));
        call(*m_c, QStringLiteral("RejectCheck"), {id});
        const int rej = lastVoucher();
        const QString rejDescr = S("بابت برگشت چك شماره 77");
        // The return writes a new voucher that reverses the endorsement. The cheque goes back to
        // state 0; SelCID keeps the other party and SelSanadNum becomes the return voucher.
        QCOMPARE(voucherRows(rej),
                 (QList<QVariantList>{{1, m_otherMoien, 0, -1000, rejDescr}, {2, 1401, 0, 1000, rejDescr}}));
        QCOMPARE(checkIn(id).mid(0, 1) + checkIn(id).mid(5), (QVariantList{0, m_other, rej}));
        QCOMPARE(balance(1401), inHand);
    }

    void issuedChequeLife()
    {
        const int id = addCheckOut(*m_c);
        const int reg = lastVoucher();
        const QString regDescr = S("بابت چك شماره 88 دوم");
        // Registration debits the payee on detail 5 and credits 1801 by 400.
        QCOMPARE(voucherRows(reg),
                 (QList<QVariantList>{{1, m_partyMoien, 5, 400, regDescr}, {2, 1801, 0, -400, regDescr}}));
        // The cheque keeps the detail account it was registered with.
        QCOMPARE(
            m_f.rows(QStringLiteral("SELECT BankNo, Cost, CheckNum, PDate, PassDate, Descr FROM CheckOut "
                                    "WHERE CheckID = ?"),
                     {id}),
            (QList<QVariantList>{{m_bank, 400, S("88"), 14050310, 14050316, S("دوم")}}));
        // State 0, Date1 and PSanadNum both 0, the registration voucher, and the payee account
        // m_partyMoien/5 kept on the cheque.
        QCOMPARE(checkOut(id), (QVariantList{0, 0, reg, 0, m_partyMoien, 5}));
        QCOMPARE(call(*m_c, QStringLiteral("CheckOutExist"), {m_bank, S("88")}).toInt(), 1);

        call(*m_c, QStringLiteral("PassCheckOut"), {id, S("بانك")});
        const int pass = lastVoucher();
        const QString passDescr = S("بانك بابت وصول چك شماره 88");
        // Clearing credits the bank ledger and debits 1801. The text given to the call is put in
        // front of the description.
        QCOMPARE(voucherRows(pass),
                 (QList<QVariantList>{{1, m_bankMoien, 0, -400, passDescr}, {2, 1801, 0, 400, passDescr}}));
        QCOMPARE(checkOut(id).mid(0, 4), (QVariantList{1, kWorkingDate, reg, pass}));

        call(*m_c, QStringLiteral("UnpassCheckOut"), {id});
        const QString unpass = S("انصراف از وصول چك 88 در") + kToday;
        // The cancellation adds rows 202 and 203 to the clearing voucher. Once the bank ledger's
        // rows have been reversed it is back at 0.
        QCOMPARE(voucherRows(pass).mid(2),
                 (QList<QVariantList>{{202, m_bankMoien, 0, 400, unpass}, {203, 1801, 0, -400, unpass}}));
        QCOMPARE(checkOut(id).mid(0, 4), (QVariantList{0, kWorkingDate, reg, pass}));
        QCOMPARE(balance(m_bankMoien), 0);

        // Bounced: the payee is credited on its detail account, no bank row.
        call(*m_c, QStringLiteral("DirectRejectCheckOut"), {id});
        const int rej = lastVoucher();
        const QString rejDescr = S("بابت برگشت چك شماره 88");
        // The bounce writes a new voucher that credits the payee on detail account 5 and debits
        // 1801, with no bank row. The cheque takes state 4 and 1801 nets to 0.
        QCOMPARE(voucherRows(rej),
                 (QList<QVariantList>{{1, m_partyMoien, 5, -400, rejDescr}, {2, 1801, 0, 400, rejDescr}}));
        QCOMPARE(checkOut(id)[0].toInt(), 4);
        QCOMPARE(balance(1801), 0);

        // Opening cheque: 1701 against 1801.
        call(*m_c, QStringLiteral("AddInitCheckOut"),
             {m_bank, QStringLiteral("50"), S("89"), 14050310, 14050330, S("ش"), m_party});
        const QString initDescr = S("بابت چك شماره 89 ش");
        // An opening issued cheque debits 1701 instead of a party and credits 1801 by 50. No
        // detail account is given, so CTafzili is 0.
        QCOMPARE(voucherRows(lastVoucher()),
                 (QList<QVariantList>{{1, 1701, 0, 50, initDescr}, {2, 1801, 0, -50, initDescr}}));
        QCOMPARE(
            m_f.rows(QStringLiteral("SELECT CMoien, CTafzili, State FROM CheckOut WHERE CheckNum = '89'")),
            (QList<QVariantList>{{m_partyMoien, 0, 0}}));
    }

    // Each row gives a direction, the state forced onto the cheque, and a movement that must be
    // refused from that state. State 99 replaces the cheque with CheckID 999, which does not
    // exist.
    void movementFromWrongStateChangesNothing_data()
    {
        QTest::addColumn<bool>("received");
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("op");
        QTest::newRow("deposit from collection") << true << -1 << "bhesabcheck";
        QTest::newRow("deposit cleared") << true << 1 << "bhesabcheck";
        QTest::newRow("deposit endorsed") << true << 2 << "bhesabcheck";
        QTest::newRow("cancel deposit in hand") << true << 0 << "unbhesabcheck";
        QTest::newRow("cancel deposit cleared") << true << 1 << "unbhesabcheck";
        QTest::newRow("clear cleared") << true << 1 << "PassCheckIn";
        QTest::newRow("clear endorsed") << true << 2 << "PassCheckIn";
        QTest::newRow("clear bounced") << true << 4 << "PassCheckIn";
        QTest::newRow("cancel clearing in hand") << true << 0 << "UnpassCheckIn";
        QTest::newRow("cancel clearing in collection") << true << -1 << "UnpassCheckIn";
        QTest::newRow("endorse in collection") << true << -1 << "SelCheck";
        QTest::newRow("endorse cleared") << true << 1 << "SelCheck";
        QTest::newRow("return in hand") << true << 0 << "RejectCheck";
        QTest::newRow("delete cleared") << true << 1 << "Deletecheck";
        QTest::newRow("clear issued cleared") << false << 1 << "PassCheckOut";
        QTest::newRow("clear issued bounced") << false << 4 << "PassCheckOut";
        QTest::newRow("cancel issued outstanding") << false << 0 << "UnpassCheckOut";
        QTest::newRow("bounce issued cleared") << false << 1 << "DirectRejectCheckOut";
        QTest::newRow("bounce issued bounced") << false << 4 << "DirectRejectCheckOut";
        QTest::newRow("delete issued cleared") << false << 1 << "Deletecheck";
        QTest::newRow("missing received cheque") << true << 99 << "PassCheckIn";
        QTest::newRow("missing issued cheque") << false << 99 << "PassCheckOut";
    }
    void movementFromWrongStateChangesNothing()
    {
        QFETCH(bool, received);
        QFETCH(int, state);
        QFETCH(QString, op);
        // The state and PSanadNum are written straight into the table, so every state can be set
        // up without making the movements that lead to it.
        int id = received ? addCheckIn(*m_c) : addCheckOut(*m_c);
        const int sanad = lastVoucher();
        if (state == 99)
            id = 999;
        else
            m_f.rows(QStringLiteral("UPDATE %1 SET State = ?, PSanadNum = ? WHERE CheckID = ?")
                         .arg(received ? "CheckIn" : "CheckOut"),
                     {state, sanad, id});
        // Most movements take only the id. Deletecheck carries the register text, and listedAsRead
        // takes the issued flag, which is the negation of received.
        QVariantList args{id};
        if (op == "bhesabcheck")
            args = {id, m_bankMoien};
        else if (op == "PassCheckIn")
            args = {id, m_bankMoien, QString()};
        else if (op == "SelCheck")
            args = {m_other, id};
        else if (op == "PassCheckOut")
            args = {id, QString()};
        else if (op == "Deletecheck")
            args = {id, received ? QStringLiteral("CheckIn") : QStringLiteral("CheckOut"), sanad,
                    listedAsRead(*m_c, !received, id)};
        const QList<QVariantList> before = snapshot();
        // serverMessage captures the refusal text, and its wording is checked just below.
        const QString message = serverMessage([&] { call(*m_c, op, args); });
        // Another operator may have moved the cheque since the list was
        // read: the operator is told the state it has now, in Persian. A
        // cheque in hand was endorsed to nobody: that is what is told of its
        // return by an endorsee.
        if (op == "RejectCheck" && state == 0)
            QCOMPARE(
                message,
                S("چك شماره %1 نزد صندوق است و به كسي واگذار نشده است؛ چك واگذار نشده از سوي "
                  "گيرنده آن برگشت نمي خورد.")
                    .arg(m_f.value(S("SELECT CheckNum FROM CheckIn WHERE CheckID = ?"), {id}).toString()));
        else
            QVERIFY2(state == 99 ? !message.isEmpty()
                                 : message.startsWith(S("وضعيت چك")) && message.contains(S("وضعيت كنوني آن")),
                     qPrintable(message));
        // Whatever the message was, nothing may have been written.
        QCOMPARE(snapshot(), before);
    }

    void onlyTheWriterCancels()
    {
        // The deposit is made by operator 2, and operator 3 is refused when trying to cancel it.
        const int id = addCheckIn(*m_c);
        call(*m_c, QStringLiteral("bhesabcheck"), {id, m_bankMoien});
        auto other = m_f.login(3);
        QList<QVariantList> before = snapshot();
        QCOMPARE(serverMessage([&] { call(*other, QStringLiteral("unbhesabcheck"), {id}); }),
                 S("اين عمليات را تنها به حساب گذارنده چك مي تواند انجام دهد"));
        QCOMPARE(snapshot(), before);
        // Operator 2 then clears this received cheque and a new issued one. Operator 3's attempts
        // to cancel either clearing must be refused with the same text, leaving the snapshot
        // unchanged.
        call(*m_c, QStringLiteral("PassCheckIn"), {id, m_bankMoien, QString()});
        const int out = addCheckOut(*m_c);
        call(*m_c, QStringLiteral("PassCheckOut"), {out, QString()});
        before = snapshot();
        for (const QVariantList &a : {QVariantList{QStringLiteral("UnpassCheckIn"), id},
                                      QVariantList{QStringLiteral("UnpassCheckOut"), out}})
            QCOMPARE(serverMessage([&] { call(*other, a[0].toString(), {a[1]}); }),
                     S("اين عمليات را تنها وصول كننده چك مي تواند انجام دهد"));
        QCOMPARE(snapshot(), before);
    }

    // Eight operators, 3 to 10, each clear the same cheque from their own thread and connection at
    // once. Exactly one may succeed: one voucher is added, the bank ledger holds 1000 once, and
    // the cheque is in state 1.
    void eightClientsClearOneCheque()
    {
        const int id = addCheckIn(*m_c);
        const int vouchers = lastVoucher();
        // The counters are atomic because all the threads add to them at the same time.
        std::atomic<int> cleared = 0, refused = 0;
        std::vector<std::thread> threads;
        for (int t = 0; t < 8; ++t)
            threads.emplace_back([&, t] {
                auto c = m_f.login(t + 3); // operator 2 is logged in already
                const QString m = serverDetail([&] {
                    call(*c, QStringLiteral("PassCheckIn"), {id, m_bankMoien, QString()});
                });
                (m.isEmpty() ? cleared : refused) += 1;
            });
        // All threads are joined before the counts are read, so the counts are final.
        for (auto &t : threads)
            t.join();
        QCOMPARE(cleared.load(), 1);
        QCOMPARE(refused.load(), 7);
        QCOMPARE(lastVoucher(), vouchers + 1);
        QCOMPARE(balance(m_bankMoien), 1000);
        QCOMPARE(checkIn(id)[0].toInt(), 1);
    }

    void controlLogInOrder()
    {
        // GetRowCCtrl gives the next free log row: 1 on an empty log, and 4 after the three
        // entries below.
        QCOMPARE(call(*m_c, QStringLiteral("GetRowCCtrl")).toInt(), 1);
        const int id = addCheckIn(*m_c);
        // SelectCC gives the cheque's registration voucher, and 0 for a CheckID that has no
        // cheque.
        const int reg = call(*m_c, QStringLiteral("SelectCC"), {id}).toInt();
        QCOMPARE(reg, lastVoucher());
        QCOMPARE(call(*m_c, QStringLiteral("SelectCC"), {999}).toInt(), 0);
        const QStringList texts{S("گذاشتن چك به حساب  صادرات"), S("وصول چك"), S("انصراف از وصول چك")};
        call(*m_c, QStringLiteral("bhesabcheck"), {id, m_bankMoien});
        // Log entries take the cheque, voucher, text, direction and date. true is stored as
        // CheckIO 1 and false as 0.
        call(*m_c, QStringLiteral("InsertToCheckCtrl"), {id, reg, texts[0], true, 14050315});
        call(*m_c, QStringLiteral("PassCheckIn"), {id, m_bankMoien, QString()});
        call(*m_c, QStringLiteral("InsertToCheckCtrl"), {id, reg, texts[1], true, 14050316});
        const int out = addCheckOut(*m_c);
        // The voucher number 7 is stored as sent, whatever the issued cheque's own voucher is.
        call(*m_c, QStringLiteral("InsertToCheckCtrl"), {out, 7, texts[2], false, 14050317});
        QCOMPARE(
            m_f.rows(QStringLiteral("SELECT row, CheckID, descr, SanadNum, CheckIO, dateflow FROM CheckCtrl "
                                    "ORDER BY row")),
            (QList<QVariantList>{{1, id, texts[0], reg, 1, 14050315},
                                 {2, id, texts[1], reg, 1, 14050316},
                                 {3, out, texts[2], 7, 0, 14050317}}));
        QCOMPARE(call(*m_c, QStringLiteral("GetRowCCtrl")).toInt(), 4);

        // No log row for a cheque not in the books.
        QCOMPARE(serverMessage([&] {
                     call(*m_c, QStringLiteral("InsertToCheckCtrl"), {999, reg, texts[0], false, 14050317});
                 }),
                 S("چك پرداختي شماره 999 در دفتر نيست، امکان ثبت وجود ندارد."));
        // The newest issued cheque deleted, the next one takes its number
        // with no history of the one deleted.
        const int outSanad =
            m_f.value(QStringLiteral("SELECT SanadNum FROM CheckOut WHERE CheckID = ?"), {out}).toInt();
        // Deleting the newest issued cheque frees its CheckID, and the next AddCheckOut answers
        // the same id. No issued-direction log row remains for that id, while both received
        // entries stay.
        deleteListed(*m_c, true, out, outSanad);
        QCOMPARE(addCheckOut(*m_c, QStringLiteral("89")), out);
        QCOMPARE(m_f.value(QStringLiteral("SELECT COUNT(*) FROM CheckCtrl WHERE CheckIO = 0 AND CheckID = ?"),
                           {out})
                     .toInt(),
                 0);
        QCOMPARE(m_f.value(QStringLiteral("SELECT COUNT(*) FROM CheckCtrl WHERE CheckIO = 1")).toInt(), 2);
    }

    void registrationLeavesPendingChequesAlone()
    {
        // A filter of -1 holds the dependent cheques for a document still being prepared. Each
        // table's first cheque is one of these, so every later cheque must have a voucher number
        // above 0.
        call(*m_c, QStringLiteral("SetCheckInFilter"), {-1});
        call(*m_c, QStringLiteral("AddDependentCheckIn"),
             {m_party, S("ب"), S("1"), S("ش"), S("2"), QStringLiteral("300"), 14050310, 14050320, QString()});
        call(*m_c, QStringLiteral("SetCheckOutFilter"), {-1});
        call(*m_c, QStringLiteral("AddDependentCheckOut"),
             {m_bank, QStringLiteral("60"), S("5"), 14050310, 14050320, QString(), m_partyMoien, 0, -1});
        addCheckIn(*m_c);
        addCheckOut(*m_c);
        // The opening received cheque debits 1401 and credits 1701 by 70.
        call(*m_c, QStringLiteral("AddInitCheckIn"),
             {m_party, S("ب"), S("9"), S("ش"), S("2"), QStringLiteral("70"), 14050310, 14050320, S("ا")});
        QCOMPARE(m_f.value(QStringLiteral("SELECT COUNT(*) FROM CheckIn WHERE SanadNum <= 0 AND CheckID > 1"))
                     .toInt(),
                 0);
        QCOMPARE(
            m_f.value(QStringLiteral("SELECT COUNT(*) FROM CheckOut WHERE SanadNum <= 0 AND CheckID > 1"))
                .toInt(),
            0);
        const QString initDescr = S("بابت چك شماره 9 ا");
        QCOMPARE(voucherRows(lastVoucher()),
                 (QList<QVariantList>{{1, 1701, 0, -70, initDescr}, {2, 1401, 0, 70, initDescr}}));
        // Still pending for the document being prepared.
        QCOMPARE(call(*m_c, QStringLiteral("CheckInSum")).toLongLong(), 300);
        QCOMPARE(call(*m_c, QStringLiteral("CheckOutSum")).toLongLong(), 60);
    }

    void deletionAndCorrection()
    {
        const int id = addCheckIn(*m_c);
        const int reg = lastVoucher();
        QList<QVariantList> before = snapshot();
        const QString listed = listedAsRead(*m_c, false, id);
        QVERIFY(!listed.isEmpty());
        // Deletion is refused for a wrong table name, for a voucher other than the cheque's own,
        // and for voucher 0. Each attempt must leave the snapshot unchanged.
        for (const QVariantList &a : {QVariantList{id, QStringLiteral("Customers"), reg, listed},
                                      QVariantList{id, QStringLiteral("CheckIn"), reg - 1, listed},
                                      QVariantList{id, QStringLiteral("CheckIn"), 0, listed}}) {
            QVERIFY(!serverDetail([&] { call(*m_c, QStringLiteral("Deletecheck"), a); }).isEmpty());
            QCOMPARE(snapshot(), before);
        }

        // Correction with the voucher rebuilt: party row on detail 0.
        updateCheckIn(*m_c, id,
                      {m_other, S("ملي"), S("78"), S("ش"), S("1"), QStringLiteral("1200"), 14050311, 14050321,
                       S("دو"), true, reg},
                      asRead(*m_c, false, id));
        // The correction passes true and the cheque's voucher, which rebuilds that voucher for the
        // other party on detail 0 with 1200 and a new description. The two replaced rows go to
        // AccDetailTrash with trashKind 1.
        const QString descr = S("بابت چك شماره 78 دو");
        QCOMPARE(voucherRows(reg),
                 (QList<QVariantList>{{1, m_otherMoien, 0, -1200, descr}, {2, 1401, 0, 1200, descr}}));
        QCOMPARE(m_f.value(QStringLiteral(
                               "SELECT COUNT(*) FROM AccDetailTrash WHERE SanadNum = ? AND trashKind = 1"),
                           {reg})
                     .toInt(),
                 2);
        // The cheque row takes the new party, bank, number and amount.
        QCOMPARE(
            m_f.rows(QStringLiteral("SELECT CID, BankName, CheckNum, Cost FROM CheckIn WHERE CheckID = ?"),
                     {id}),
            (QList<QVariantList>{{m_other, S("ملي"), S("78"), 1200}}));
        // Another voucher than the cheque's own is never rebuilt.
        QVERIFY(!serverDetail([&] {
                     updateCheckIn(*m_c, id,
                                   {m_other, S("ملي"), S("78"), S("ش"), S("1"), QStringLiteral("1"), 0, 0,
                                    QString(), true, reg - 1},
                                   asRead(*m_c, false, id));
                 }).isEmpty());

        // Deletion from the register removes the cheque and its voucher's rows, but the voucher's
        // Account header stays.
        deleteListed(*m_c, false, id, reg);
        QCOMPARE(voucherRows(reg), QList<QVariantList>());
        QCOMPARE(m_f.value(QStringLiteral("SELECT COUNT(*) FROM CheckIn WHERE CheckID = ?"), {id}).toInt(),
                 0);
        QCOMPARE(m_f.value(QStringLiteral("SELECT COUNT(*) FROM Account WHERE SanadNum = ?"), {reg}).toInt(),
                 1);

        // Issued: corrected on 1701 kept for an opening cheque, then deleted.
        call(*m_c, QStringLiteral("AddInitCheckOut"),
             {m_bank, QStringLiteral("50"), S("89"), 14050310, 14050330, S("ش"), m_party});
        const int init = lastVoucher();
        // init is the opening cheque's voucher, and the cheque's CheckID is looked up through it.
        const int out =
            m_f.value(QStringLiteral("SELECT CheckID FROM CheckOut WHERE SanadNum = ?"), {init}).toInt();
        // The correction names the other party's ledger on detail 2 and must succeed. The voucher
        // keeps 1701 on its debit side and takes 55 and the new number.
        QVERIFY(serverDetail([&] {
                    modifyCheckOut(*m_c, out,
                                   {m_bank, QStringLiteral("55"), S("90"), 14050311, 14050331, S("ت"),
                                    m_otherMoien, 2, init, true},
                                   asRead(*m_c, true, out));
                }).isEmpty());
        const QString outDescr = S("بابت چك شماره 90");
        QCOMPARE(voucherRows(init),
                 (QList<QVariantList>{{1, 1701, 0, 55, outDescr}, {2, 1801, 0, -55, outDescr}}));
        // The cheque's payee fields become the other party's ledger and detail account 2.
        QCOMPARE(checkOut(out).mid(4), (QVariantList{m_otherMoien, 2}));
        // TelCheckInfo naming CheckOut answers a null QVariant for this voucher, while the same
        // call naming CheckIn fails.
        QCOMPARE(
            call(*m_c, QStringLiteral("TelCheckInfo"), {init, QStringLiteral("CheckOut"), 0, QString(), 0}),
            QVariant());
        QVERIFY(!serverDetail([&] {
                     call(*m_c, QStringLiteral("TelCheckInfo"),
                          {init, QStringLiteral("CheckIn"), 0, QString(), 0});
                 }).isEmpty());
        deleteListed(*m_c, true, out, init);
        QCOMPARE(voucherRows(init), QList<QVariantList>());
    }

    // A voucher that is not the cheque's own (a third row on it, as an
    // invoice's voucher has) is neither deleted nor rewritten, and neither
    // is a deposited cheque's.
    void foreignVoucherNeverRewritten()
    {
        const int id = addCheckIn(*m_c);
        const int reg = lastVoucher();
        // A third row of 0 on 1001 is added to the registration voucher, so the voucher holds more
        // than the cheque's own two rows.
        m_f.rows(QStringLiteral("INSERT INTO AccDetail (SanadNum, RowNum, MoienNo, TafziliNo, Cost, Descr) "
                                "VALUES (?, 3, 1001, 0, 0, 'x')"),
                 {reg});
        const QList<QVariantList> before = snapshot();
        // Both the deletion and the correction are refused, and the snapshot shows that nothing
        // was written.
        QVERIFY(!serverDetail([&] { deleteListed(*m_c, false, id, reg); }).isEmpty());
        QVERIFY(!serverDetail([&] {
                     updateCheckIn(*m_c, id,
                                   {m_other, S("ملي"), S("78"), S("ش"), S("1"), QStringLiteral("9"), 0, 0,
                                    QString(), true, reg},
                                   asRead(*m_c, false, id));
                 }).isEmpty());
        QCOMPARE(snapshot(), before);

        const int second = addCheckIn(*m_c, QStringLiteral("79"));
        const int reg2 = lastVoucher();
        // A second cheque is deposited. A correction against its own registration voucher is then
        // refused too, and nothing changes.
        call(*m_c, QStringLiteral("bhesabcheck"), {second, m_bankMoien});
        const QList<QVariantList> deposited = snapshot();
        QVERIFY(!serverDetail([&] {
                     updateCheckIn(*m_c, second,
                                   {m_party, S("ملت"), S("79"), S("ش"), S("1"), QStringLiteral("5"), 0, 0,
                                    QString(), true, reg2},
                                   asRead(*m_c, false, second));
                 }).isEmpty());
        QCOMPARE(snapshot(), deposited);
    }

    // Operator 2 opens a cheque's correction; operator 3 corrects the same
    // cheque, moves it on or deletes it; operator 2's save is refused in
    // Persian and the cheque stays as operator 3 left it. A change to
    // another cheque, or none, lets the save through, and so does one that
    // left the cheque's row as it was read.
    void correctionOverAnotherOperatorsChange_data()
    {
        QTest::addColumn<bool>("issued");
        QTest::addColumn<QString>("meanwhile");
        QTest::addColumn<bool>("refused");
        for (const bool issued : {false, true}) {
            const char *kind = issued ? "issued, " : "received, ";
            // Each row name joins the direction and the case. The "correct back" case sets the
            // amount to 900 and then back to the registered amount, so the cheque reads again as
            // operator 2 opened it.
            const auto row = [&](const char *tag, const char *meanwhile, bool refused) {
                QTest::newRow((QByteArray(kind) + tag).constData()) << issued << meanwhile << refused;
            };
            row("corrected", "correct", true);
            // The row reads as it was read: nothing of it would be undone.
            row("corrected and back to what it was", "correct back", false);
            row("moved on", "move", true);
            row("deleted", "delete", true);
            row("another cheque corrected", "correct other", false);
            row("nothing in between", "", false);
        }
    }
    void correctionOverAnotherOperatorsChange()
    {
        QFETCH(bool, issued);
        QFETCH(QString, meanwhile);
        QFETCH(bool, refused);
        // The first cheque is the one both operators work on. The second cheque, with another
        // number, is the target of the "correct other" case.
        const int id = issued ? addCheckOut(*m_c) : addCheckIn(*m_c);
        const int reg = lastVoucher();
        const int other =
            issued ? addCheckOut(*m_c, QStringLiteral("89")) : addCheckIn(*m_c, QStringLiteral("78"));
        const int otherReg = lastVoucher();
        // Each correction rewrites the cheque's own voucher with the amount.
        const auto correct = [&](WireClient &c, int cheque, int voucher, const QString &cost) {
            const QString read = asRead(c, issued, cheque);
            if (issued)
                modifyCheckOut(
                    c, cheque,
                    {m_bank, cost, S("88"), 14050310, 14050316, S("دوم"), m_partyMoien, 5, voucher, true},
                    read);
            else
                updateCheckIn(c, cheque,
                              {m_party, S("ملت 'ب'"), S("77"), S("مركزي"), S("12-3"), cost, 14050310,
                               14050320, S("اول"), true, voucher},
                              read);
        };
        // Operator 2's read is taken before operator 3 logs in and acts. The later save carries
        // this text.
        const QString opened = asRead(*m_c, issued, id);
        QVERIFY(!opened.isEmpty());
        auto b = m_f.login(3);
        if (meanwhile == "correct") {
            correct(*b, id, reg, QStringLiteral("900"));
        } else if (meanwhile == "correct back") {
            correct(*b, id, reg, QStringLiteral("900"));
            correct(*b, id, reg, issued ? QStringLiteral("400") : QStringLiteral("1000"));
        } else if (meanwhile == "move") {
            if (issued)
                call(*b, QStringLiteral("PassCheckOut"), {id, QString()});
            else
                call(*b, QStringLiteral("bhesabcheck"), {id, m_bankMoien});
        } else if (meanwhile == "delete") {
            deleteListed(*b, issued, id, reg);
        } else if (meanwhile == "correct other") {
            correct(*b, other, otherReg, QStringLiteral("700"));
        }
        const QList<QVariantList> before = snapshot();
        // Operator 2 saves the amount 650 against the cheque's own voucher, carrying the text read
        // before operator 3 acted.
        const auto save = [&] {
            const QVariantList details =
                issued ? QVariantList{m_bank,   QStringLiteral("650"), S("88"), 14050310, 14050316,
                                      S("دوم"), m_partyMoien,          5,       reg,      true}
                       : QVariantList{
                             m_party,  S("ملت 'ب'"), S("77"),  S("مركزي"), S("12-3"), QStringLiteral("650"),
                             14050310, 14050320,     S("اول"), true,       reg};
            if (issued)
                modifyCheckOut(*m_c, id, details, opened);
            else
                updateCheckIn(*m_c, id, details, opened);
        };
        const QString message = serverMessage(save);
        // An accepted save sets Cost to 650 and rebuilds the voucher as two rows of 650, so the
        // absolute amounts sum to 1300.
        if (!refused) {
            QCOMPARE(message, QString());
            QCOMPARE(m_f.value(QStringLiteral("SELECT Cost FROM %1 WHERE CheckID = ?")
                                   .arg(issued ? "CheckOut" : "CheckIn"),
                               {id})
                         .toLongLong(),
                     650);
            QCOMPARE(
                m_f.value(QStringLiteral("SELECT SUM(ABS(Cost)) FROM AccDetail WHERE SanadNum = ?"), {reg})
                    .toLongLong(),
                1300);
            return;
        }
        // A deleted cheque gets its own message with the CheckID in it. Every other refused case
        // gets the text saying the cheque changed after it was opened.
        QCOMPARE(message,
                 meanwhile == "delete"
                     ? S("چك %1 وجود ندارد؛ ممكن است كاربر ديگري آن را حذف كرده باشد.").arg(id)
                     : S("اين چك پس از باز شدن توسط كاربر ديگري تغيير كرده است؛ آن را دوباره باز كنيد، "
                         "امکان ثبت وجود ندارد."));
        QCOMPARE(snapshot(), before);
        // The refusal must also leave voucherLockFree true.
        QVERIFY(voucherLockFree());
    }

    // Operator 2 lists the register; operator 3 corrects a cheque, moves it
    // on or deletes it; operator 2's deletion from the stale list is refused
    // in Persian, writing nothing: the cheque and its voucher stay as
    // operator 3 left them. With nothing in between the cheque goes.
    void deletionOverAnotherOperatorsChange_data()
    {
        QTest::addColumn<bool>("issued");
        QTest::addColumn<QString>("meanwhile");
        QTest::addColumn<QString>("refusal");
        for (const bool issued : {false, true}) {
            const QByteArray kind = issued ? "issued, " : "received, ";
            // refusal holds the start of the expected message, and an empty refusal means the
            // deletion goes through. The "deleted" text has %1, which is filled with the CheckID
            // when it is checked.
            QTest::newRow(kind + "corrected")
                << issued << "correct"
                << S("اين چك پس از باز شدن توسط كاربر ديگري تغيير كرده است؛ آن را دوباره باز كنيد، "
                     "امکان ثبت وجود ندارد.");
            QTest::newRow(kind + "moved on") << issued << "move" << S("وضعيت چك");
            QTest::newRow(kind + "deleted") << issued << "delete" << S("چك %1 وجود ندارد");
            QTest::newRow(kind + "nothing in between") << issued << "" << QString();
        }
    }
    void deletionOverAnotherOperatorsChange()
    {
        QFETCH(bool, issued);
        QFETCH(QString, meanwhile);
        QFETCH(QString, refusal);
        const int id = issued ? addCheckOut(*m_c) : addCheckIn(*m_c);
        const int reg = lastVoucher();
        // The list is read before operator 3 acts. Its text must equal what the correction window
        // reads for the same cheque.
        const QString listed = listedAsRead(*m_c, issued, id);
        // The register lists the cheque as its correction window reads it.
        QCOMPARE(listed, asRead(*m_c, issued, id));
        auto b = m_f.login(3);
        if (meanwhile == "correct") {
            const QString read = asRead(*b, issued, id);
            if (issued)
                modifyCheckOut(*b, id,
                               {m_bank, QStringLiteral("900"), S("88"), 14050310, 14050316, S("دوم"),
                                m_partyMoien, 5, reg, true},
                               read);
            else
                updateCheckIn(*b, id,
                              {m_party, S("ملت 'ب'"), S("77"), S("مركزي"), S("12-3"), QStringLiteral("900"),
                               14050310, 14050320, S("اول"), true, reg},
                              read);
        } else if (meanwhile == "move") {
            if (issued)
                call(*b, QStringLiteral("PassCheckOut"), {id, QString()});
            else
                call(*b, QStringLiteral("bhesabcheck"), {id, m_bankMoien});
        } else if (meanwhile == "delete") {
            deleteListed(*b, issued, id, reg);
        }
        const QList<QVariantList> before = snapshot();
        const QString message = serverMessage([&] {
            call(*m_c, QStringLiteral("Deletecheck"),
                 {id, issued ? QStringLiteral("CheckOut") : QStringLiteral("CheckIn"), reg, listed});
        });
        const QString table = issued ? QStringLiteral("CheckOut") : QStringLiteral("CheckIn");
        const int left =
            m_f.value(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE CheckID = ?").arg(table), {id}).toInt();
        // With nothing in between, the cheque row and all its voucher rows are gone.
        if (refusal.isEmpty()) {
            QCOMPARE(message, QString());
            QCOMPARE(left, 0);
            QCOMPARE(voucherRows(reg), QList<QVariantList>());
            return;
        }
        // Only the start of the message is compared, with %1 replaced by the CheckID where the
        // expected text has it.
        QVERIFY2(message.startsWith(refusal.contains(u"%1") ? refusal.arg(id) : refusal),
                 qPrintable(message));
        QCOMPARE(snapshot(), before);
        QVERIFY(voucherLockFree());
        // After the refused deletion the cheque still shows operator 3's 900. Its voucher holds
        // two rows of 900, so the absolute sum is 1800.
        if (meanwhile == "correct") {
            QCOMPARE(m_f.value(QStringLiteral("SELECT Cost FROM %1 WHERE CheckID = ?").arg(table), {id})
                         .toLongLong(),
                     900);
            QCOMPARE(
                m_f.value(QStringLiteral("SELECT SUM(ABS(Cost)) FROM AccDetail WHERE SanadNum = ?"), {reg})
                    .toLongLong(),
                1800);
        }
    }

    void dueTodayAndBankWarning()
    {
        // PCheckExist is false with no issued cheques and for one due after the working date. It
        // turns true once PassDate equals the working date.
        QCOMPARE(call(*m_c, QStringLiteral("PCheckExist")).toBool(), false);
        const int out = addCheckOut(*m_c); // 400 due on 14050316, one day ahead
        QCOMPARE(call(*m_c, QStringLiteral("PCheckExist")).toBool(), false);
        m_f.rows(QStringLiteral("UPDATE CheckOut SET PassDate = ? WHERE CheckID = ?"), {kWorkingDate, out});
        QCOMPARE(call(*m_c, QStringLiteral("PCheckExist")).toBool(), true);
        // PassDate is moved to 14050318, three days after the working date, for the bank warning
        // checks.
        m_f.rows(QStringLiteral("UPDATE CheckOut SET PassDate = 14050318 WHERE CheckID = ?"), {out});

        // N2 absent: three days ahead; the bank holds nothing, so it is short.
        QCOMPARE(call(*m_c, QStringLiteral("BankWarning")).toString(), S(" . صادرات 99"));
        // With N2 at 2 the cheque due in three days falls outside the window, so there is no
        // warning. At 3 it is inside again.
        Registry().writeInteger(ServerKeys::Other, QStringLiteral("N2"), 2);
        QCOMPARE(call(*m_c, QStringLiteral("BankWarning")).toString(), QString());
        Registry().writeInteger(ServerKeys::Other, QStringLiteral("N2"), 3);
        // A balance equal to the cheques due is enough.
        m_f.rows(QStringLiteral("INSERT INTO Account (SanadNum) VALUES (500)"));
        // Voucher 500 puts 400 on the bank ledger, exactly the cheque's amount, and that clears
        // the warning.
        m_f.rows(QStringLiteral("INSERT INTO AccDetail (SanadNum, RowNum, MoienNo, TafziliNo, Cost) "
                                "VALUES (500, 1, ?, 0, 400)"),
                 {m_bankMoien});
        QCOMPARE(call(*m_c, QStringLiteral("BankWarning")).toString(), QString());
        // MoienIsBank answers 1 for the bank's own ledger.
        QCOMPARE(call(*m_c, QStringLiteral("MoienIsBank"), {m_bankMoien}).toInt(), 1);
    }
};

QTEST_GUILESS_MAIN(TstCheques)
#include "tst_cheques.moc"

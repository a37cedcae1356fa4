// Parties, party groups and bank accounts over the socket, and the invoice
// print settings and lookups: ledger accounts created with them, deletions
// that leave used accounts alone, quoted names, balances up to an invoice.

#include "platform/core/asread.h"
#include "platform/core/registry.h"
#include "server/session/menurights.h"
#include "tests/support/serverfixture.h"
#include "tests/support/servermessage.h"

#include <barrier>
#include <mutex>
#include <thread>
#include <vector>

using namespace korvalis;
using namespace korvalis::test;
using namespace Qt::StringLiterals;

// Each slot starts from a fresh period database, with the party-code counter back at zero and the
// invoice offset removed from the registry (see init). The private helpers build the data the
// slots need: vouchers written straight into the tables, party group 3, parties with codes C1, C2
// and so on, and a bank with ledger account 4001. They also build the "as read" arguments that the
// server's change and delete calls compare against the stored rows before writing anything.
class TstParties : public QObject
{
    Q_OBJECT

    VoucherFixture m_f;

    // Writes one voucher straight into the tables, without the server. It adds the Account header
    // for `sanad` on date 14050301 by user 1, then one AccDetail row per entry of `rows`, with
    // TafziliNo 0 and description 'x'. Each entry is {MoienNo, Cost}. For example, voucher(1,
    // {{coll * 100 + 1, 500}, {1001, -500}}) gives rows 1 and 2, which balance to zero.
    void voucher(int sanad, const QList<QList<qint64>> &rows)
    {
        // The header goes in before its detail rows. Every later balance and in-use check finds
        // the voucher through this SanadNum.
        m_f.rows(QStringLiteral("INSERT INTO Account (SanadNum, Date1, UserID) VALUES (?, 14050301, 1)"),
                 {sanad});
        // The counter is pre-incremented in the loop, so RowNum starts at 1 for each voucher. Each
        // entry must hold at least two numbers: the first is bound as MoienNo and the second as
        // Cost.
        int rowNum = 0;
        for (const QList<qint64> &r : rows)
            m_f.rows(
                QStringLiteral("INSERT INTO AccDetail (SanadNum, RowNum, MoienNo, TafziliNo, Cost, Descr) "
                               "VALUES (?, ?, ?, 0, ?, 'x')"),
                {sanad, ++rowNum, r.at(0), r.at(1)});
    }

    // A party group 3 with its own account group; answers the account group.
    int group(WireClient &c)
    {
        // The arguments are the group number 3, its name, the code 77 (checked below as
        // Coll.Code), false (true deletes the group), the discount 5 (DarsadTakhfif), and then the
        // group as read: name, code and discount. Those last three are empty and zero because the
        // group is new.
        call(c, QStringLiteral("InsertUpdateCustGroup"),
             {3, QStringLiteral("عمده"), 77, false, 5, QString(), 0, 0});
        // Callers derive each party's ledger account from this Coll value: the n-th party added to
        // the group gets coll * 100 + n.
        return m_f.value(QStringLiteral("SELECT Coll FROM CustGroup WHERE CGID = 3")).toInt();
    }

    // A party of group 3; the codes run C1, C2, ... as the parties are added.
    int newCustomer(WireClient &c, const QString &name, const QString &cost = QStringLiteral("0"))
    {
        // m_codes is pre-incremented, so the first party of a test gets code C1, the next C2, and
        // so on. The CID comes back as an int. In a fresh period the first party gets 2, because
        // party 1 already exists.
        return call(c, QStringLiteral("NewCustomer"),
                    partyArgs(name, QStringLiteral("C%1").arg(++m_codes), cost))
            .toInt();
    }
    // This is the argument order NewCustomer takes: name, gender 1, telephone "021", address,
    // MName, credit (stored as ValidateNo), code, and group 3. It differs from loadedParty's
    // order, which puts the code first. Group 3 must already exist, so call group() first.
    static QVariantList partyArgs(const QString &name, const QString &code,
                                  const QString &cost = QStringLiteral("0"))
    {
        // `cost` travels as text. newCustomerGetsItsLedgerAccount shows "-9000000000" stored as
        // the 64-bit integer -9000000000.
        return {name, 1, QStringLiteral("021"), QStringLiteral("تهران"), QStringLiteral("م"), cost, code, 3};
    }
    // init resets this to zero before every slot, so codes stay predictable (C1 for the first
    // party of each test).
    int m_codes = 0;
    // The details of the first party newCustomer adds (code C1), as a window
    // read them: the Loaded arguments of SaveCustomer.
    // Party `cid` given number `to` as another program sends it: the row the
    // parties' provider serves, sent back with its number changed.
    static void renumberParty(WireClient &c, int cid, int to)
    {
        // This is the full party list, with no parameters. The row sent back in the delta must
        // match a served row column for column.
        const QCborMap packet = c.request(QCborMap{{QStringLiteral("t"), QStringLiteral("fetch")},
                                                   {QStringLiteral("prov"), QStringLiteral("CustomersDSP1")},
                                                   {QStringLiteral("params"), QCborArray()}});
        // Each column entry is a map whose "n" holds the column's name. The name is used to pair
        // every row value with its column.
        const QCborArray cols = packet.value(QStringLiteral("cols")).toArray();
        // `old` stays empty when no row carries CID `cid`, and the check below then fails. If
        // several rows matched, the last one would win.
        QCborMap old;
        for (const QCborValue &row : packet.value(QStringLiteral("rows")).toArray()) {
            QCborMap values;
            for (qsizetype i = 0; i < cols.size(); ++i)
                values.insert(cols.at(i).toMap().value(QStringLiteral("n")), row.toArray().at(i));
            if (values.value(QStringLiteral("CID")).toInteger() == cid)
                old = values;
        }
        // Without a matching row there is nothing to send back as the old values, so the test
        // stops here.
        QVERIFY(!old.isEmpty());
        // This is an "upd" delta whose old values are the row exactly as served, and whose new
        // values change only CID to `to`. maxErrors is 0, so no failed row is tolerated.
        const QCborMap reply = c.request(
            QCborMap{{QStringLiteral("t"), QStringLiteral("apply")},
                     {QStringLiteral("prov"), QStringLiteral("CustomersDSP1")},
                     {QStringLiteral("maxErrors"), 0},
                     {QStringLiteral("delta"),
                      QCborArray{QCborMap{{QStringLiteral("op"), QStringLiteral("upd")},
                                          {QStringLiteral("old"), old},
                                          {QStringLiteral("new"), QCborMap{{QStringLiteral("CID"), to}}}}}}});
        // A reply count of 0 is what this helper accepts as a successful renumbering.
        // saveOrDeleteCustomerOverAnotherChange then checks that the party stands under the new
        // number.
        QCOMPARE(reply.value(QStringLiteral("count")).toInteger(), 0);
    }

    // These are seven values in window order: code, name, gender 1, telephone, address, MName and
    // credit "0". saveOrDeleteCustomerOverAnotherChange indexes them 0 to 6. The defaults match
    // the first party that newCustomer adds (code C1, group 3). For the second party, pass code
    // C2.
    static QVariantList loadedParty(const QString &name, const QString &code = QStringLiteral("C1"))
    {
        return {code,
                name,
                1,
                QStringLiteral("021"),
                QStringLiteral("تهران"),
                QStringLiteral("م"),
                QStringLiteral("0")};
    }

    // A catalogue statement through the command-text provider: the rows of a
    // read, the number of changed rows of a write.
    static QCborMap statement(WireClient &c, const char *type, const char *name,
                              std::initializer_list<std::pair<const char *, QCborValue>> params = {})
    {
        // Each parameter becomes a {n, v} map, in the order given. An empty list sends an empty
        // array.
        QCborArray a;
        for (const auto &[n, v] : params)
            a.append(QCborMap{{QStringLiteral("n"), QString::fromLatin1(n)}, {QStringLiteral("v"), v}});
        // The command-text provider DSP1 runs the catalogue statement named `name`. `type` is
        // "fetch" for a read and "exec" for a write.
        return c.request(QCborMap{{QStringLiteral("t"), QString::fromLatin1(type)},
                                  {QStringLiteral("prov"), QStringLiteral("DSP1")},
                                  {QStringLiteral("stmt"), QString::fromLatin1(name)},
                                  {QStringLiteral("params"), a}});
    }
    // Returns the first column of the first row, or an invalid QVariant when no row comes back.
    // The existence checks (PartyInUse, CollHasMoien, StGroupUsed, BankInUse) rely on that by
    // testing isValid().
    static QVariant first(WireClient &c, const char *name,
                          std::initializer_list<std::pair<const char *, QCborValue>> params = {})
    {
        const QCborArray rows = statement(c, "fetch", name, params).value(QStringLiteral("rows")).toArray();
        // An empty result gives QVariant(), not 0. This keeps "no row" apart from a row whose
        // value is zero, such as MoienVoucherRows answering 0.
        return rows.isEmpty() ? QVariant() : rows.first().toArray().first().toVariant();
    }
    // For an "exec", the reply's "rows" holds the number of changed rows. bankVisibility reads 0
    // as a refused hide and 1 as a stored one.
    static qint64 changes(WireClient &c, const char *name,
                          std::initializer_list<std::pair<const char *, QCborValue>> params)
    {
        return statement(c, "exec", name, params).value(QStringLiteral("rows")).toInteger();
    }

    // Adds bank "B1", branch "Br", branch number 12, account "AC-9" and an address. In a fresh
    // period this is bank 1 with ledger account 4001, named "B1AC-9" (the bank name followed by
    // the account number).
    int bankWithAccount(WireClient &c)
    {
        return call(c, QStringLiteral("NewBank"),
                    {QStringLiteral("B1"), QStringLiteral("Br"), 12, QStringLiteral("AC-9"),
                     QStringLiteral("Addr")})
            .toInt();
    }

    // The bank account as its window reads it from the bank list (BankDSP1)
    // and sends it with its save; empty when the list lacks it.
    static QString bankAsRead(WireClient &c, int bankNo)
    {
        // No "params" entry is sent. BankDSP1 serves every bank, and the helper picks the wanted
        // row out of the full list.
        const QCborMap packet = c.request(QCborMap{{QStringLiteral("t"), QStringLiteral("fetch")},
                                                   {QStringLiteral("prov"), QStringLiteral("BankDSP1")}});
        // The column names are kept in order, so a column's position in each row is found by
        // indexOf on its name.
        QStringList names;
        for (const QCborValue &col : packet.value(QStringLiteral("cols")).toArray())
            names << col.toMap().value(QStringLiteral("n")).toString();
        // Only the row whose BankNo equals `bankNo` is used. Rows of other banks are skipped.
        for (const QCborValue &r : packet.value(QStringLiteral("rows")).toArray()) {
            const QCborArray row = r.toArray();
            if (row.at(names.indexOf(u"BankNo"_s)).toInteger() != bankNo)
                continue;
            // First the text columns named in kBankAsReadTexts, then the numeric columns in
            // kBankAsReadNumbers, each rendered as text. Each number goes through toLongLong
            // before QString::number, so the text is always a whole number.
            QStringList read;
            for (const char *name : kBankAsReadTexts)
                read << row.at(names.indexOf(QLatin1String(name))).toVariant().toString();
            for (const char *name : kBankAsReadNumbers)
                read << QString::number(row.at(names.indexOf(QLatin1String(name))).toVariant().toLongLong());
            // The joined text is what UpdateBank and DeleteBank carry as the bank as read. The
            // server refuses when it no longer matches the stored row.
            return joinAsRead(read);
        }
        // An empty result means the list has no such bank. bankChangedMeanwhile checks that it got
        // a non-empty one before going on.
        return QString();
    }
    // UpdateBank as the bank window sends it: name, branch, branch number,
    // account number, address, the 12 layout values, ledger account and
    // the bank account as read.
    static QVariantList bankChange(int bankNo, const QString &name, int length, const QString &read)
    {
        // These are the six leading values: bank number, name, branch "Br", branch number "12",
        // account "AC-9" and address. `length` follows as the first of the 12 layout values.
        // banks() shows that the first layout value is stored as Length.
        QVariantList a{bankNo, name, u"Br"_s, u"12"_s, u"AC-9"_s, u"Addr"_s, length};
        // Eleven zeros (layout values 2 to 12) complete the twelve. Only the name and Length vary
        // between bankChangedMeanwhile's cases.
        for (int i = 2; i <= 12; ++i)
            a << 0;
        // The ledger account 4001 and the as-read text close the list, for 20 arguments in all.
        // This is the same shape banks() builds by hand.
        return a << 4001 << read;
    }

private slots:
    // If the fixture fails to start, the whole run stops and its error text is printed.
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_f.start(1, &error), qPrintable(error));
    }
    // Stops what initTestCase started, once after the last slot.
    void cleanupTestCase() { m_f.stop(); }
    // Runs before every slot. It gives each slot a fresh database and restarts party codes at C1.
    // It also deletes the registry's LeftPos, so printSettings reads offset 0 whatever an earlier
    // slot or run stored there.
    void init()
    {
        QVERIFY(m_f.freshDb());
        m_codes = 0;
        Registry reg;
        reg.deleteValue(QStringLiteral("Korvalis\\Factor"), QStringLiteral("LeftPos"));
    }
    // Waits for the server's sessions to finish before the next init replaces the database. This
    // matters after twoPartyAddsAtOnce, whose two threads each log in.
    void cleanup() { QVERIFY(m_f.waitForSessions()); }

    // Covers the party group's account group (Coll name, kind 0, code 77), the next party number,
    // two parties with ledger accounts coll * 100 + 1 and coll * 100 + 2, lookups by a quoted
    // name, and a change that leaves the ledger account's name alone.
    void newCustomerGetsItsLedgerAccount()
    {
        auto c = m_f.login(1);
        const int coll = group(*c);
        QCOMPARE(m_f.rows(QStringLiteral("SELECT CGName, DarsadTakhfif FROM CustGroup WHERE CGID = 3")),
                 (QList<QVariantList>{{QStringLiteral("عمده"), 5}}));
        QCOMPARE(m_f.rows(QStringLiteral("SELECT CollName, Kind, Code FROM Coll WHERE Coll = ?"), {coll}),
                 (QList<QVariantList>{{QStringLiteral("عمده"), 0, 77}}));
        // The empty period holds party 1, the miscellaneous party.
        QCOMPARE(call(*c, QStringLiteral("NextCID")).toInt(), 2);
        // The name holds single quotes, so any statement that pasted it into SQL text would break.
        // GetCID and CustomerNameExist below must still find it.
        const QString name = QStringLiteral("علي 'رضايي'");
        // A credit of -9000000000 does not fit in 32 bits. The row check below expects exactly
        // qint64(-9000000000).
        QCOMPARE(newCustomer(*c, name, QStringLiteral("-9000000000")), 2);
        QCOMPARE(newCustomer(*c, QStringLiteral("ب")), 3);
        // This is the first party added to the group, so its ledger account is coll * 100 + 1.
        // Party 3 gets coll * 100 + 2, which is checked further down.
        const int moien = coll * 100 + 1;
        QCOMPARE(
            m_f.rows(QStringLiteral("SELECT CName, Gender, TelNo, Address, MName, ValidateNo, MoienNo, Code, "
                                    "CGID, Cvisible FROM Customers WHERE CID = 2")),
            (QList<QVariantList>{{name, 1, QStringLiteral("021"), QStringLiteral("تهران"),
                                  QStringLiteral("م"), qint64(-9000000000), moien, QStringLiteral("C1"), 3,
                                  1}}));
        QCOMPARE(m_f.value(QStringLiteral("SELECT MoienName FROM Moien WHERE Moien = ? AND Coll = ?"),
                           {moien, coll})
                     .toString(),
                 name);
        // GetCustomerMoien must answer the same account that the Customers row stores as MoienNo.
        QCOMPARE(call(*c, QStringLiteral("GetCustomerMoien"), {2}).toInt(), moien);
        // Names with a quote are found like any other.
        QCOMPARE(call(*c, QStringLiteral("CustomerNameExist"), {name}).toInt(), 1);
        QCOMPARE(call(*c, QStringLiteral("GetCID"), {name}).toInt(), 2);
        // An unknown name gives 0, not an error.
        QCOMPARE(call(*c, QStringLiteral("GetCID"), {QStringLiteral("none")}).toInt(), 0);

        // The new details come in NewCustomer's order, except that the code comes before the
        // group: name, gender 0, telephone, address, MName, credit "1,000", code "C2", group 3.
        // Then come party 3 as read. The credit's thousands separator is dropped, so 1000 is
        // stored.
        call(*c, QStringLiteral("UpdateCustomers"),
             QVariantList{QStringLiteral("ج"), 0, QStringLiteral("09"), QStringLiteral("a"),
                          QStringLiteral("b"), QStringLiteral("1,000"), QStringLiteral("C2"), 3} +
                 loadedParty(QStringLiteral("ب"), QStringLiteral("C2")));
        // The party row takes all the new values, but its ledger account keeps the name it was
        // created with (checked next).
        QCOMPARE(m_f.rows(QStringLiteral(
                     "SELECT CName, Gender, TelNo, ValidateNo, Code FROM Customers WHERE CID = 3")),
                 (QList<QVariantList>{
                     {QStringLiteral("ج"), 0, QStringLiteral("09"), 1000, QStringLiteral("C2")}}));
        // The account keeps its name.
        QCOMPARE(
            m_f.value(QStringLiteral("SELECT MoienName FROM Moien WHERE Moien = ?"), {moien + 1}).toString(),
            QStringLiteral("ب"));
    }

    // Two operators ask whether a party exists, both hear it does not, and
    // both add it at once: one party is added with its ledger account, the
    // other call is refused with the new-party window's own message. Two
    // parties of their own names and codes, both windows having shown the
    // same next number, each get a number and a ledger account of their own.
    void twoPartyAddsAtOnce_data()
    {
        // `names` and `codes` hold one entry per thread, and `refusal` is the message the losing
        // add must get (empty when both adds go through).
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QStringList>("codes");
        QTest::addColumn<QString>("refusal");
        // Different names and codes: both parties are added. Each must get its own CID and its own
        // ledger account, although both windows showed 2.
        QTest::newRow("two parties") << QStringList{"رضا", "علي"} << QStringList{"10", "11"} << QString();
        // The same name twice: one add goes through and the other gets the name-taken refusal.
        QTest::newRow("one name") << QStringList{"رضا", "رضا"} << QStringList{"10", "11"}
                                  << u"طرف حساب مورد نظر موجود است"_s;
        // Different names but the same code "10": the second add gets the code-taken refusal.
        QTest::newRow("one code") << QStringList{"رضا", "علي"} << QStringList{"10", "10"}
                                  << u"کد مورد نظر هم اکنون موجود است"_s;
    }
    // Two threads log in as users 1 and 2. Each asks whether its name exists and reads NextCID,
    // then waits at the barrier, so both adds start only after both have asked. Sorting the
    // answers makes the result independent of which thread wins: the empty success sorts before
    // the refusal text.
    void twoPartyAddsAtOnce()
    {
        QFETCH(QStringList, names);
        QFETCH(QStringList, codes);
        QFETCH(QString, refusal);
        // The group is created on a session of its own before the threads start. Both threads add
        // parties to group 3.
        const int coll = group(*m_f.login(1));
        // Two participants: neither thread passes arrive_and_wait until the other has made both of
        // its reads.
        std::barrier asked(2);
        // Guards `answers` and `nextShown`, which both threads append to.
        std::mutex mutex;
        QStringList answers;  // each a CID or a refusal
        QList<int> nextShown; // the next number each window showed
        std::vector<std::thread> sessions;
        for (int t = 0; t < 2; ++t)
            sessions.emplace_back([&, t] {
                QString answer;
                try {
                    // Users 1 and 2 give two separate sessions, so the adds really run side by
                    // side on the server.
                    auto c = m_f.login(t + 1);
                    // A non-zero answer means the name already exists. That thread then answers
                    // "listed" instead of adding, and the comparison below fails.
                    const int listed = call(*c, QStringLiteral("CustomerNameExist"), {names.at(t)}).toInt();
                    // Both threads must see 2 here, since neither has added yet. The comparison
                    // against {2, 2} below proves that the reads happened before either add.
                    const int shown = call(*c, QStringLiteral("NextCID")).toInt();
                    {
                        std::lock_guard lock(mutex);
                        nextShown << shown;
                    }
                    // Holding both threads here makes the two NewCustomer calls race. Without it,
                    // one thread could add before the other asked, and the test would cover only
                    // the plain refusal.
                    asked.arrive_and_wait();
                    // serverMessage gives an empty text when the call goes through, so a
                    // successful add answers "". The loser answers the server's refusal text.
                    answer = listed != 0 ? u"listed"_s : serverMessage([&] {
                        call(*c, QStringLiteral("NewCustomer"), partyArgs(names.at(t), codes.at(t)));
                    });
                } catch (const std::exception &e) {
                    answer = QString::fromUtf8(e.what());
                }
                std::lock_guard lock(mutex);
                answers << answer;
            });
        for (std::thread &t : sessions)
            t.join();
        // Thread order is not fixed, so the answers are sorted: the empty success first, then the
        // refusal or a second empty text.
        answers.sort();
        QCOMPARE(answers, (QStringList{QString(), refusal}));
        // Both windows showed the same next number, yet no two parties may end up with one CID.
        QCOMPARE(nextShown, (QList<int>{2, 2}));
        // Two parties when both adds succeed, one when the second is refused.
        const int added = refusal.isEmpty() ? 2 : 1;
        // Party 1 is excluded: the count covers only the parties the threads added.
        QCOMPARE(m_f.value(QStringLiteral("SELECT COUNT(*) FROM Customers WHERE CID > 1")).toInt(), added);
        // Each added party must have a ledger account under the group's Coll, carrying its own
        // name. The join requires both the account number and the name to match.
        QCOMPARE(m_f.rows(QStringLiteral("SELECT c.CName, c.Code FROM Customers c JOIN Moien m "
                                         "ON m.Moien = c.MoienNo AND m.MoienName = c.CName WHERE m.Coll = ?"),
                          {coll})
                     .size(),
                 added);
        // The added parties must not share a ledger account. With two adds, two distinct MoienNo
        // values are expected.
        QCOMPARE(
            m_f.value(QStringLiteral("SELECT COUNT(DISTINCT MoienNo) FROM Customers WHERE CID > 1")).toInt(),
            added);
        // No ledger account is left over from the refused add: the group's Coll holds exactly one
        // account per added party.
        QCOMPARE(m_f.value(QStringLiteral("SELECT COUNT(*) FROM Moien WHERE Coll = ?"), {coll}).toInt(),
                 added);
    }

    // A party's code sent in Persian or Arabic-Indic digits, by whatever
    // client, is stored in Latin ones and is one code with them: "40" or
    // "٤٠" after "۴۰" is refused, and so is "50" after a code stored as "۵۰"
    // before; a party's code changed to one another party has is refused
    // and the party keeps its own.
    void codeInEitherDigits()
    {
        // Party codes are compared after converting Persian and Arabic-Indic digits to Latin ones.
        // Both the add and the change are checked, including against a code already stored in
        // Persian digits.
        auto c = m_f.login(1);
        group(*c);
        // Persian digits for forty: the party gets CID 2, and its code is stored as "40" (checked
        // next).
        QCOMPARE(call(*c, QStringLiteral("NewCustomer"), partyArgs(u"الف"_s, u"۴۰"_s)).toInt(), 2);
        QCOMPARE(m_f.value(QStringLiteral("SELECT Code FROM Customers WHERE CID = 2")).toString(), u"40"_s);
        const QString taken = u"کد مورد نظر هم اکنون موجود است"_s;
        // Latin digits, Arabic-Indic digits, and Persian digits with spaces around them are each
        // refused as the same code. So the spaces are trimmed before comparing.
        for (const QString &code : {u"40"_s, u"٤٠"_s, u" ۴۰ "_s})
            QCOMPARE(serverMessage([&] { call(*c, QStringLiteral("NewCustomer"), partyArgs(u"ب"_s, code)); }),
                     taken);
        // Written straight into the table, bypassing the server, to mimic a code stored in Persian
        // digits before codes were converted.
        m_f.rows(QStringLiteral("UPDATE Customers SET Code = '۵۰' WHERE CID = 2"));
        // "50" in Latin digits must still collide with the stored Persian "۵۰", so the stored
        // codes are converted before comparing as well.
        QCOMPARE(serverMessage([&] { call(*c, QStringLiteral("NewCustomer"), partyArgs(u"ب"_s, u"50"_s)); }),
                 taken);
        // A free code goes through: party 3 with code "60".
        QCOMPARE(call(*c, QStringLiteral("NewCustomer"), partyArgs(u"ب"_s, u"60"_s)).toInt(), 3);
        // Party 3, read with code 60, tries to change to code "50", which party 2 holds in Persian
        // digits. The change is refused.
        QCOMPARE(serverMessage([&] {
                     call(*c, QStringLiteral("UpdateCustomers"),
                          QVariantList{u"ب"_s, 1, u"021"_s, u"تهران"_s, u"م"_s, u"0"_s, u"50"_s, 3} +
                              loadedParty(u"ب"_s, u"60"_s));
                 }),
                 taken);
        // The refused change leaves party 3's own code in place.
        QCOMPARE(m_f.value(QStringLiteral("SELECT Code FROM Customers WHERE CID = 3")).toString(), u"60"_s);
        // Its own code, stored in Persian digits, is saved again in Latin ones.
        call(*c, QStringLiteral("UpdateCustomers"),
             QVariantList{u"الف"_s, 1, u"021"_s, u"تهران"_s, u"م"_s, u"0"_s, u"50"_s, 2} +
                 loadedParty(u"الف"_s, u"۵۰"_s));
        // Party 2, read with its Persian-digit code, is saved with "50". The stored code becomes
        // the Latin "50", and the code counts as its own, not taken.
        QCOMPARE(m_f.value(QStringLiteral("SELECT Code FROM Customers WHERE CID = 2")).toString(), u"50"_s);
    }

    // Party 2's account holds a voucher row, so its deletion is refused, while unused party 3 and
    // its ledger account are deleted. The group then cannot be deleted while an account stands
    // under it, but renaming it renames the account group too.
    void deleteCustomerOnlyWithoutVouchers()
    {
        auto c = m_f.login(1);
        const int coll = group(*c);
        newCustomer(*c, QStringLiteral("الف"));
        newCustomer(*c, QStringLiteral("ب"));
        // Voucher 1 puts 500 on party 2's account (coll * 100 + 1) against 1001. The refusal names
        // voucher 1.
        voucher(1, {{coll * 100 + 1, 500}, {1001, -500}});
        QCOMPARE(serverMessage([&] {
                     call(*c, QStringLiteral("DeleteCustomer"), QVariantList{2} + loadedParty(u"الف"_s));
                 }),
                 QStringLiteral("اين طرف حساب در سند شماره 1 آمده است و حذف نمي شود، امکان ثبت وجود ندارد."));
        // Party 3 is read with code C2, since it was the second party newCustomer added.
        call(*c, QStringLiteral("DeleteCustomer"), QVariantList{3} + loadedParty(u"ب"_s, u"C2"_s));
        QCOMPARE(m_f.rows(QStringLiteral("SELECT CID FROM Customers WHERE CID > 1")),
                 (QList<QVariantList>{{2}}));
        // Only party 2's ledger account remains under the group's Coll. Party 3's account went
        // with it.
        QCOMPARE(m_f.rows(QStringLiteral("SELECT Moien FROM Moien WHERE Coll = ?"), {coll}),
                 (QList<QVariantList>{{coll * 100 + 1}}));
        // The group stays while a ledger account stands under it.
        QVERIFY(serverMessage([&] {
                    // true marks a deletion. The name and code are empty because a deletion takes
                    // only the number. The refusal is checked with startsWith, so only its opening
                    // text is fixed.
                    call(*c, QStringLiteral("InsertUpdateCustGroup"),
                         {3, QString(), 0, true, 0, QString(), 0, 0});
                }).startsWith(QStringLiteral("طرف حسابهاي اين گروه در دفتر حساب دارند")));
        QCOMPARE(m_f.value(QStringLiteral("SELECT COUNT(*) FROM CustGroup WHERE CGID = 3")).toInt(), 1);
        // Renamed: the account group with it.
        call(*c, QStringLiteral("InsertUpdateCustGroup"),
             {3, QStringLiteral("خرده"), 78, false, 9, QString(), 0, 0});
        QCOMPARE(m_f.rows(QStringLiteral("SELECT CollName, Code FROM Coll WHERE Coll = ?"), {coll}),
                 (QList<QVariantList>{{QStringLiteral("خرده"), 78}}));
    }

    // A party goes only while no document names it, whether or not the
    // document wrote a voucher row on its account: the server refuses naming
    // the document and deletes nothing, and the parties window's statement
    // (which enables "حذف") says the same. {cid} is the party, {moien} its
    // account.
    void deleteCustomerRefusedWhileNamed_data()
    {
        // `use` is an INSERT whose {cid} and {moien} placeholders are filled in by the test.
        // `named` is the document the refusal must name (empty when the party is unused).
        QTest::addColumn<QString>("use");
        QTest::addColumn<QString>("named");
        QTest::newRow("unused") << QString() << QString();
        // A voucher row on the party's account, without any document table naming the party.
        QTest::newRow("voucher row") << "INSERT INTO AccDetail (SanadNum, RowNum, MoienNo, TafziliNo, Cost) "
                                        "VALUES (4, 1, {moien}, 0, 500)"
                                     << "سند شماره 4";
        // An opening cheque received from the party. Its State is 0 and no voucher row is written
        // here.
        QTest::newRow("opening cheque, posted against 1701")
            << "INSERT INTO CheckIn (CheckID, CID, CheckNum, Cost, State) VALUES (901, {cid}, '3301', "
               "3000000, 0)"
            << "چك دريافتي شماره 3301";
        // A cheque received from party 1 and passed on to this party through SelCID.
        QTest::newRow("received cheque passed on to it")
            << "INSERT INTO CheckIn (CheckID, CID, SelCID, CheckNum, Cost, State) "
               "VALUES (902, 1, {cid}, '3302', 100, 2)"
            << "چك دريافتي شماره 3302";
        // An issued cheque that names the party only through CMoien, its ledger account.
        QTest::newRow("issued cheque")
            << "INSERT INTO CheckOut (CheckID, BankNo, CheckNum, Cost, CMoien, State) "
               "VALUES (903, 1, '44', 2000000, {moien}, 0)"
            << "چك پرداختي شماره 44";
        // An open pre-invoice (Pre1 = 1) for the party.
        QTest::newRow("open pre-invoice") << "INSERT INTO SelFactor (FactNum, CID, Pre1) VALUES (7, {cid}, 1)"
                                          << "پيش فاكتور شماره 7";
        QTest::newRow("instalment plan") << "INSERT INTO Aghsat (AghsatID, CID) VALUES (3, {cid})"
                                         << "اقساط شماره 3";
        QTest::newRow("transfer") << "INSERT INTO Havaleh (HNO, CID, Cost) VALUES (6, {cid}, 100)"
                                  << "حواله شماره 6";
    }
    // Each case's refusal carries the document from `named`. PartyInUse, run through the
    // catalogue, must agree with the server about whether the party is in use. When it is, neither
    // the party nor its ledger account may be deleted.
    void deleteCustomerRefusedWhileNamed()
    {
        QFETCH(QString, use);
        QFETCH(QString, named);
        auto c = m_f.login(1);
        // The party is the first in group 3, so its ledger account is the group's Coll times 100,
        // plus 1.
        const int moien = group(*c) * 100 + 1;
        const int cid = newCustomer(*c, QStringLiteral("الف"));
        // With no `use`, the party stays unused and its deletion must go through.
        if (!use.isEmpty())
            m_f.rows(QString(use)
                         .replace(u"{cid}"_s, QString::number(cid))
                         .replace(u"{moien}"_s, QString::number(moien)));
        // PartyInUse returns a row only when some document names the party. The window uses this
        // to enable the delete, so an invalid first value must mean unused.
        QCOMPARE(first(*c, "PartyInUse", {{"MoienNo", moien}, {"CID", cid}}).isValid(), !named.isEmpty());
        // The party is read as loadedParty gives it, which matches the row newCustomer stored.
        const QString message = serverMessage(
            [&] { call(*c, QStringLiteral("DeleteCustomer"), QVariantList{cid} + loadedParty(u"الف"_s)); });
        if (named.isEmpty())
            QCOMPARE(message, QString());
        else
            QCOMPARE(message,
                     QStringLiteral("اين طرف حساب در %1 آمده است و حذف نمي شود، امکان ثبت وجود ندارد.")
                         .arg(named));
        // Expects one remaining row when refused and none when deleted, for both the party and its
        // ledger account.
        const int left = named.isEmpty() ? 0 : 1;
        QCOMPARE(m_f.value(QStringLiteral("SELECT COUNT(*) FROM Customers WHERE CID = ?"), {cid}).toInt(),
                 left);
        QCOMPARE(m_f.value(QStringLiteral("SELECT COUNT(*) FROM Moien WHERE Moien = ?"), {moien}).toInt(),
                 left);
    }

    // Items, storages and bank accounts deleted through their providers (the
    // item and storage windows have no delete of their own) go only while
    // no document names them; the refusal names it and nothing is deleted.
    void deleteThroughProviderRefusedWhileNamed_data()
    {
        // `provider` serves the row to delete, `key` is that row's number column, `use` holds the
        // inserts that name it, and `named` is the start of the refusal text (empty when the row
        // is unused).
        QTest::addColumn<QString>("provider");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QStringList>("use");
        QTest::addColumn<QString>("named");
        // Pre-invoice 7 for party 1. The next statement adds its row for item 1 in storage 1.
        const QString preInvoice =
            QStringLiteral("INSERT INTO SelFactor (FactNum, CID, Pre1) VALUES (7, 1, 1)");
        const QString preInvoiceRow = QStringLiteral(
            "INSERT INTO SelDet (FactNum, RowNum, ItemID, StorageNo, ItemNum) VALUES (7, 1, 1, 1, 2)");
        // Row 1 of stock document 5, for item 1 in storage 1. Two cases use it, one for the item
        // and one for the storage.
        const QString stockRow = QStringLiteral(
            "INSERT INTO StoDet (SanadNum, RowNum, ItemID, StorageNo, ItemNum) VALUES (5, 1, 1, 1, 3)");
        // Nothing names item 1, so the delete must go through.
        QTest::newRow("unused item") << "StorageDSP1"
                                     << "ItemID" << QStringList{} << QString();
        QTest::newRow("item on a pre-invoice")
            << "StorageDSP1"
            << "ItemID" << QStringList{preInvoice, preInvoiceRow} << "اين كالا در پيش فاكتور شماره 7";
        QTest::newRow("item on a stock row")
            << "StorageDSP1"
            << "ItemID" << QStringList{stockRow} << "اين كالا در سند انبار شماره 5";
        QTest::newRow("storage on a stock row")
            << "StNameDSP1"
            << "StorageNo" << QStringList{stockRow} << "اين انبار در سند انبار شماره 5";
        // BHesabNo 4001 is the ledger account of bank 1, which the test creates. A cheque
        // deposited there names the bank account.
        QTest::newRow("bank account of a received cheque deposited to it")
            << "BankDSP1"
            << "BankNo"
            << QStringList{"INSERT INTO CheckIn (CheckID, CID, CheckNum, Cost, State, BHesabNo) "
                           "VALUES (3, 1, '91', 100, 1, 4001)"}
            << "اين حساب بانكي در چك دريافتي شماره 91";
    }
    // Creates item 1, storage 1 and bank 1, adds the case's inserts, then sends the row back as
    // the provider served it, as a "del" delta. The refusal text is the case's `named` followed by
    // a fixed ending. The row must remain exactly when it was named.
    void deleteThroughProviderRefusedWhileNamed()
    {
        QFETCH(QString, provider);
        QFETCH(QString, key);
        QFETCH(QStringList, use);
        QFETCH(QString, named);
        auto c = m_f.login(1);
        // Item 1 is added straight into the table so that every case has a row with key 1 to
        // delete.
        m_f.rows(QStringLiteral(
            "INSERT INTO Storage (ItemID, ItemName, Model, Unit1, Unit2, Div1, Kind, SVisible) "
            "VALUES (1, 'پيچ', 'M6', 'عدد', 'بسته', 10, 1, 1)"));
        // OR IGNORE keeps a storage 1 that is already present instead of failing the insert.
        m_f.rows(QStringLiteral("INSERT OR IGNORE INTO StName (StorageNo, StName) VALUES (1, 'اصلي')"));
        // Bank 1 with ledger account 4001 is created in every case, so the bank case has its row
        // and the other cases have nothing to refuse on it.
        bankWithAccount(*c);
        for (const QString &sql : use)
            m_f.rows(sql);
        // The table holding each key is picked by an SQL CASE over `key`: Storage for ItemID,
        // StName for StorageNo, and Bank otherwise.
        const QString table =
            m_f.value(
                   QStringLiteral("SELECT CASE ? WHEN 'ItemID' THEN 'Storage' WHEN 'StorageNo' THEN 'StName' "
                                  "ELSE 'Bank' END"),
                   {key})
                .toString();
        // The row as the provider serves it, sent back deleted.
        const QCborMap packet = c->request(QCborMap{{QStringLiteral("t"), QStringLiteral("fetch")},
                                                    {QStringLiteral("prov"), provider},
                                                    {QStringLiteral("params"), QCborArray()}});
        // As in renumberParty, row values are paired with column names, and the row whose key is 1
        // becomes the old values. It stays empty if the provider does not serve it.
        const QCborArray cols = packet.value(QStringLiteral("cols")).toArray();
        QCborMap old;
        for (const QCborValue &row : packet.value(QStringLiteral("rows")).toArray()) {
            QCborMap values;
            for (qsizetype i = 0; i < cols.size(); ++i)
                values.insert(cols.at(i).toMap().value(QStringLiteral("n")), row.toArray().at(i));
            if (values.value(key).toInteger() == 1)
                old = values;
        }
        QVERIFY(!old.isEmpty());
        // A "del" delta carries only the old values. maxErrors 0 allows no failed row, so a
        // refusal reaches the caller as a server message.
        const QString message = serverMessage([&] {
            c->request(QCborMap{
                {QStringLiteral("t"), QStringLiteral("apply")},
                {QStringLiteral("prov"), provider},
                {QStringLiteral("maxErrors"), 0},
                {QStringLiteral("delta"), QCborArray{QCborMap{{QStringLiteral("op"), QStringLiteral("del")},
                                                              {QStringLiteral("old"), old}}}}});
        });
        // Unused: an empty message. Named: exactly `named` followed by the fixed ending.
        if (named.isEmpty())
            QCOMPARE(message, QString());
        else
            QCOMPARE(message, named + QStringLiteral(" آمده است و حذف نمي شود، امکان ثبت وجود ندارد."));
        // The row is still there (1) when refused, and gone (0) when deleted.
        QCOMPARE(m_f.value(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = 1").arg(table, key)).toInt(),
                 named.isEmpty() ? 0 : 1);
    }

    // No posting is taken for a ledger account or a party that is not in
    // the books: refused naming it, nothing written. The calls before the
    // last prepare it on the same connection.
    void postingOnWhatIsNotInTheBooks_data()
    {
        // Each call is a list whose first value is the method name and whose remaining values are
        // its arguments. `reason` is the refusal text before its fixed ending.
        QTest::addColumn<QList<QVariantList>>("calls");
        QTest::addColumn<QString>("reason");
        // A new voucher with two balanced rows: 500 on ledger account 9999, which is not in the
        // chart, and -500 on 1001. The save is refused, naming 9999.
        QTest::newRow("voucher row on ledger account 9999")
            << QList<QVariantList>{{u"InitNewSanad"_s},
                                   {u"AccDetailCatchAddRecord"_s, 1, -1, "500", 9999, 0, "d"},
                                   {u"AccDetailCatchAddRecord"_s, 2, -1, "-500", 1001, 0, "d"},
                                   {u"SaveCatchSanad"_s}}
            << "حساب معين 9999 در دفتر نيست،";
        // One call: an opening cheque of party 99, which does not exist.
        QTest::newRow("opening cheque of party 99")
            << QList<QVariantList>{{u"AddInitCheckIn"_s, 99, u"ملي"_s, "3301", u"مركزي"_s, "12", "3000000",
                                    14050301, 14050320, "d"}}
            << "طرف حساب شماره 99 در دفتر نيست،";
    }
    // All calls but the last run normally. The last must be refused with `reason` plus the fixed
    // ending. Afterwards the row counts of Account, AccDetail and CheckIn must equal those taken
    // before the first call, so nothing the earlier calls prepared was written either.
    void postingOnWhatIsNotInTheBooks()
    {
        QFETCH(QList<QVariantList>, calls);
        QFETCH(QString, reason);
        auto c = m_f.login(1);
        // Counts the header, detail and received-cheque rows in one query, so a single comparison
        // covers all three tables.
        const auto books = [&] {
            return m_f.rows(
                QStringLiteral("SELECT (SELECT COUNT(*) FROM Account), (SELECT COUNT(*) FROM AccDetail), "
                               "(SELECT COUNT(*) FROM CheckIn)"));
        };
        const QList<QVariantList> before = books();
        // Stops one short of the end: every preparing call must succeed, and only the last one is
        // expected to fail.
        for (qsizetype i = 0; i + 1 < calls.size(); ++i)
            call(*c, calls.at(i).first().toString(), calls.at(i).mid(1));
        const QVariantList last = calls.last();
        // The refusal is the case's reason followed by the same fixed ending that the other
        // refusals use.
        QCOMPARE(serverMessage([&] { call(*c, last.first().toString(), last.mid(1)); }),
                 reason + QStringLiteral(" امکان ثبت وجود ندارد."));
        QCOMPARE(books(), before);
    }

    // The cheque register keeps a cheque whose party, bank or ledger
    // account row is gone (a book from before deletes were guarded): its
    // amount is still in 1401 or 1801, so it stays listed, its name empty.
    void chequeRegisterKeepsChequeOfAPartyGone()
    {
        auto c = m_f.login(1);
        // A received cheque of party 99, which does not exist. Its amount and pass date must still
        // put it in the register.
        m_f.rows(
            QStringLiteral("INSERT INTO CheckIn (CheckID, CID, BankName, CheckNum, Cost, PassDate, State) "
                           "VALUES (901, 99, 'ملي', '3301', 3000000, 14050320, 0)"));
        // An issued cheque on bank 77 and ledger account 9999, neither of which exists.
        m_f.rows(
            QStringLiteral("INSERT INTO CheckOut (CheckID, BankNo, CheckNum, Cost, PassDate, CMoien, State) "
                           "VALUES (902, 77, '44', 2000000, 14050321, 9999, 0)"));
        // Each parameter is set wide (dates 1 to 99999999, and the S bounds from -1 to 4), so that
        // neither cheque is filtered out.
        QCborArray params;
        for (const auto &[n, v] : std::initializer_list<std::pair<const char *, int>>{{"d1", 1},
                                                                                      {"d2", 99999999},
                                                                                      {"S1", -1},
                                                                                      {"S2", 4},
                                                                                      {"S3", -1},
                                                                                      {"S4", 4},
                                                                                      {"Cost", 1},
                                                                                      {"PassDate", 0}})
            params.append(QCborMap{{QStringLiteral("n"), QString::fromLatin1(n)}, {QStringLiteral("v"), v}});
        const QCborMap packet = c->request(QCborMap{{QStringLiteral("t"), QStringLiteral("fetch")},
                                                    {QStringLiteral("prov"), QStringLiteral("CheckPassDSP1")},
                                                    {QStringLiteral("params"), params}});
        const QCborArray cols = packet.value(QStringLiteral("cols")).toArray();
        // -1 until a column of that name is found. Each assignment keeps the earlier position when
        // the name does not match.
        qsizetype idColumn = -1, nameColumn = -1, costColumn = -1;
        for (qsizetype i = 0; i < cols.size(); ++i) {
            const QString n = cols.at(i).toMap().value(QStringLiteral("n")).toString();
            idColumn = n == u"CheckID" ? i : idColumn;
            nameColumn = n == u"CName" ? i : nameColumn;
            costColumn = n == u"Cost" ? i : costColumn;
        }
        // Only the id, name and amount of each row are kept, in the order the provider sent them.
        QList<QVariantList> listed;
        for (const QCborValue &row : packet.value(QStringLiteral("rows")).toArray())
            listed.append({row.toArray().at(idColumn).toVariant(), row.toArray().at(nameColumn).toVariant(),
                           row.toArray().at(costColumn).toVariant()});
        // Both cheques are listed, 902 before 901, each with an empty name and its full amount.
        QCOMPARE(listed, (QList<QVariantList>{{902, QString(), 2000000}, {901, QString(), 3000000}}));
    }

    // The permanent save renames the party and its ledger account together;
    // when the account cannot be renamed, the party keeps its old row too.
    void saveCustomerRenamesBoth()
    {
        // A permanent save of party 2 renames both the party and its ledger account. Then a
        // trigger blocks every Moien update, and the next save must fail with the party untouched
        // too. Finally, a save on a party that does not exist gets the deleted-meanwhile refusal.
        auto c = m_f.login(1);
        const int coll = group(*c);
        newCustomer(*c, QStringLiteral("الف"));
        const int moien = coll * 100 + 1;
        // These are seven values in loadedParty's order: code "15", a name with a quote, gender 2,
        // telephone, address, MName, and a credit of 2500000000, which does not fit in 32 bits.
        const QVariantList saved{QStringLiteral("15"),        QStringLiteral("A'B"), 2,
                                 QStringLiteral("09"),        QStringLiteral("x"),   QStringLiteral("y"),
                                 QStringLiteral("2500000000")};
        // The arguments are the CID, the new values, and the party as read. The as-read part
        // matches what newCustomer stored.
        call(*c, QStringLiteral("SaveCustomer"),
             QVariantList{2} + saved + loadedParty(QStringLiteral("الف")));
        QCOMPARE(
            m_f.rows(QStringLiteral("SELECT Code, CName, Gender, TelNo, Address, MName, ValidateNo, "
                                    "MoienNo, CGID FROM Customers WHERE CID = 2")),
            (QList<QVariantList>{{QStringLiteral("15"), QStringLiteral("A'B"), 2, QStringLiteral("09"),
                                  QStringLiteral("x"), QStringLiteral("y"), qint64(2500000000), moien, 3}}));
        QCOMPARE(m_f.value(QStringLiteral("SELECT MoienName FROM Moien WHERE Moien = ?"), {moien}).toString(),
                 QStringLiteral("A'B"));

        // The trigger aborts any update of Moien with the text 'ledger locked', so the ledger
        // account cannot be renamed.
        m_f.rows(QStringLiteral("CREATE TRIGGER NoRename BEFORE UPDATE ON Moien BEGIN "
                                "SELECT RAISE(ABORT, 'ledger locked'); END"));
        // After the first save, `saved` is the stored row, so it serves as the new values and as
        // the as-read values. Index 2 is the name (index 0 is the CID), and it is changed so the
        // save has something to rename.
        QVariantList again = QVariantList{2} + saved + saved;
        again[2] = QStringLiteral("ج");
        // The trigger's text reaches the caller in the detail, which shows that the failure came
        // from the ledger account's rename.
        QVERIFY(serverDetail([&] {
                    call(*c, QStringLiteral("SaveCustomer"), again);
                }).contains(QLatin1String("ledger locked")));
        // The party keeps its name, so its update was undone along with the failed account rename.
        QCOMPARE(m_f.value(QStringLiteral("SELECT CName FROM Customers WHERE CID = 2")).toString(),
                 QStringLiteral("A'B"));
        QCOMPARE(m_f.value(QStringLiteral("SELECT MoienName FROM Moien WHERE Moien = ?"), {moien}).toString(),
                 QStringLiteral("A'B"));
        // Party 99 does not exist, so there is nothing to match the as-read values against. The
        // refusal treats it as deleted meanwhile.
        QCOMPARE(serverMessage([&] {
                     call(*c, QStringLiteral("SaveCustomer"),
                          QVariantList{99, "", "n", 0, "", "", "", "0"} + loadedParty(QStringLiteral("n")));
                 }),
                 u"طرف حساب شماره 99 پس از خوانده شدن توسط كاربر ديگري حذف شده است؛ فهرست را دوباره بخوانيد، "
                 u"امکان ثبت وجود ندارد."_s);
    }

    // A party's change (the parties window's, or UpdateCustomers of a caller
    // without a window) or deletion is made only over the party as it was
    // read: changed by another operator in between, each is refused in
    // Persian and the party stays as the other left it; deleted in between,
    // the changes are refused and the deletion has nothing left to do.
    void saveOrDeleteCustomerOverAnotherChange_data()
    {
        // B's save changes one detail of the loaded party (Code, CName,
        // Gender, Tel, Addr, Moarref, Cost by position); -1 deletes it.
        QTest::addColumn<int>("field");
        // `value` replaces the loaded party's detail at `field`. It is unused for the deletion,
        // and for -2 it is the new number.
        QTest::addColumn<QVariant>("value");
        // The refusal that A's save and change must both get. The deleted cases also decide how
        // A's deletion is answered.
        QTest::addColumn<QString>("refusal");
        const QString changed =
            u"طرف حساب شماره 2 پس از خوانده شدن توسط كاربر ديگري تغيير كرده است؛ فهرست را "
            u"دوباره بخوانيد، امکان ثبت وجود ندارد."_s;
        QTest::newRow("code") << 0 << QVariant(u"C7"_s) << changed;
        // "Ali" against the stored "ali" counts as a change, so letter case is not ignored when
        // the server compares the party as read.
        QTest::newRow("name, letters of another case") << 1 << QVariant(u"Ali"_s) << changed;
        QTest::newRow("gender") << 2 << QVariant(2) << changed;
        QTest::newRow("telephone") << 3 << QVariant(u"026"_s) << changed;
        QTest::newRow("introducer") << 5 << QVariant(u"ن"_s) << changed;
        QTest::newRow("credit limit") << 6 << QVariant(u"900"_s) << changed;
        const QString gone = u"طرف حساب شماره 2 پس از خوانده شدن توسط كاربر ديگري حذف شده است؛ فهرست را "
                             u"دوباره بخوانيد، امکان ثبت وجود ندارد."_s;
        // -1: B deletes party 2 before A saves.
        QTest::newRow("deleted") << -1 << QVariant() << gone;
        // Given number 952 through the parties' provider: no longer under 2.
        QTest::newRow("renumbered") << -2 << QVariant(952) << gone;
    }
    // A and B both read party 2 as loadedParty gives it. B deletes it, renumbers it, or saves one
    // changed detail. A's SaveCustomer and UpdateCustomers, both made over the old reading, must
    // be refused, and no row of Customers or Moien may change.
    void saveOrDeleteCustomerOverAnotherChange()
    {
        QFETCH(int, field);
        QFETCH(QVariant, value);
        QFETCH(QString, refusal);
        auto a = m_f.login(1);
        auto b = m_f.login(2);
        group(*a);
        newCustomer(*a, QStringLiteral("ali"));
        // A and B read party 2 as it is now; B saves a change or deletes it.
        const QVariantList loaded = loadedParty(QStringLiteral("ali"));
        // B deletes party 2 using the same as-read values that A holds.
        if (field == -1) {
            call(*b, QStringLiteral("DeleteCustomer"), QVariantList{2} + loaded);
        } else if (field == -2) {
            // B gives party 2 the number 952 through the provider. The check that follows confirms
            // the party now stands under 952.
            renumberParty(*b, 2, value.toInt());
            QCOMPARE(
                m_f.value(QStringLiteral("SELECT CName FROM Customers WHERE CID = ?"), {value}).toString(),
                QStringLiteral("ali"));
        } else {
            // B's copy differs from the reading in one detail only, and B's save goes through
            // because B's as-read values are current.
            QVariantList changed = loaded;
            changed[field] = value;
            call(*b, QStringLiteral("SaveCustomer"), QVariantList{2} + changed + loaded);
        }
        // Both tables are snapshotted after B's change and before A's attempts. Every refusal must
        // leave them exactly like this.
        const QList<QVariantList> before = m_f.rows(QStringLiteral("SELECT * FROM Customers ORDER BY CID"));
        const QList<QVariantList> accounts = m_f.rows(QStringLiteral("SELECT * FROM Moien ORDER BY Moien"));
        // A saves new values over the old reading. B's change makes that reading stale, so the
        // save is refused.
        QCOMPARE(serverMessage([&] {
                     call(*a, QStringLiteral("SaveCustomer"),
                          QVariantList{2, "C1", "Reza", 1, "021", "تهران", "م", "0"} + loaded);
                 }),
                 refusal);
        // UpdateCustomers takes the details in its own order, with the code and group last, and
        // the same stale reading. It must be refused with the same text.
        QCOMPARE(serverMessage([&] {
                     call(*a, QStringLiteral("UpdateCustomers"),
                          QVariantList{"Reza", 1, "021", "تهران", "م", "0", "C1", 2} + loaded);
                 }),
                 refusal);
        // Neither refused call wrote anything, to the party or to its ledger account.
        QCOMPARE(m_f.rows(QStringLiteral("SELECT * FROM Customers ORDER BY CID")), before);
        QCOMPARE(m_f.rows(QStringLiteral("SELECT * FROM Moien ORDER BY Moien")), accounts);
        // Deleted, there is nothing left to delete; renumbered, the party
        // stands and is not deleted by the number it had.
        QCOMPARE(serverMessage([&] { call(*a, QStringLiteral("DeleteCustomer"), QVariantList{2} + loaded); }),
                 field == -1 ? QString() : refusal);
        // Whether A's deletion found nothing or was refused, both tables are still as B left them.
        QCOMPARE(m_f.rows(QStringLiteral("SELECT * FROM Customers ORDER BY CID")), before);
        QCOMPARE(m_f.rows(QStringLiteral("SELECT * FROM Moien ORDER BY Moien")), accounts);
    }

    // Party groups number on from the highest, whatever gaps lie below.
    void partyGroupStatements()
    {
        // Group numbers come after the highest group. The catalogue's checks for an account under
        // the Coll, for the group list, and for voucher rows on an account follow what the test
        // adds.
        auto c = m_f.login(1);
        // A fresh period gives 2, so its highest group is 1.
        QCOMPARE(first(*c, "NextCustGroupNo").toInt(), 2);
        const int coll = group(*c);
        // Group 4 is added with code 11 and no discount, directly after group 3.
        call(*c, QStringLiteral("InsertUpdateCustGroup"),
             {4, QStringLiteral("بدهكاران"), 11, false, 0, QString(), 0, 0});
        // The next number is 5, one past the highest (4).
        QCOMPARE(first(*c, "NextCustGroupNo").toInt(), 5);
        // No ledger account stands under group 3's Coll until a party is added, so the statement
        // returns no row.
        QVERIFY(!first(*c, "CollHasMoien", {{"Coll", coll}}).isValid());
        newCustomer(*c, QStringLiteral("الف"));
        // After the first party, it returns that party's account, coll * 100 + 1.
        QCOMPARE(first(*c, "CollHasMoien", {{"Coll", coll}}).toInt(), coll * 100 + 1);
        // The list holds the period's own group plus groups 3 and 4, in that order.
        const QCborArray list =
            statement(*c, "fetch", "CustGroupList").value(QStringLiteral("rows")).toArray();
        QCOMPARE(list.size(), 3);
        // The third row is group 4. Its column 4 holds code 11, which was passed when the group
        // was added.
        QCOMPARE(list.at(2).toArray().at(0).toInteger(), 4);
        QCOMPARE(list.at(2).toArray().at(4).toInteger(), 11);
        // 0 before voucher 1 and 1 after it: the statement counts the voucher rows on the account.
        QCOMPARE(first(*c, "MoienVoucherRows", {{"MoienNo", coll * 100 + 1}}).toInt(), 0);
        voucher(1, {{coll * 100 + 1, 500}, {1001, -500}});
        QCOMPARE(first(*c, "MoienVoucherRows", {{"MoienNo", coll * 100 + 1}}).toInt(), 1);
    }

    // Two operators read the same next group number and each add a group
    // (the window sends an add as -1): two groups, each with its own name,
    // discount and accounts; the first one's account group is not renamed.
    // A change names an existing number and carries the group as read: one
    // over another operator's change or deletion is refused in Persian.
    void twoGroupWindowsAtOnce_data()
    {
        // false runs the case for party groups, true runs it for item groups. The two take
        // different argument lists.
        QTest::addColumn<bool>("items");
        QTest::newRow("party groups") << false;
        QTest::newRow("item groups") << true;
    }
    // A and B both read the same next group number, and both add a group (sent as -1). A's group
    // takes that number and B's takes the next. A then changes its group, and B's change or
    // deletion over the old reading is refused. After A deletes B's group, B's change is refused
    // as deleted.
    void twoGroupWindowsAtOnce()
    {
        QFETCH(bool, items);
        auto a = m_f.login(1);
        auto b = m_f.login(2);
        // The catalogue statement that gives the next group number for the chosen kind.
        const char *next = items ? "NextStGroupNo" : "NextCustGroupNo";
        // `shown` is the number both windows displayed before either added a group.
        const int shown = first(*a, next).toInt();
        QCOMPARE(first(*b, next).toInt(), shown);
        const QString op = items ? u"InsertUpdateStGroup"_s : u"InsertUpdateCustGroup"_s;
        // An item group takes -1, its name, the delete flag, and the name as read. A party group
        // also takes the code 11, its discount, and the code and discount as read. A new group's
        // as-read values are empty or zero.
        const auto add = [&](WireClient &c, const QString &name, int discount) {
            call(c, op,
                 items ? QVariantList{-1, name, false, QString()}
                       : QVariantList{-1, name, 11, false, discount, QString(), 0, 0});
        };
        // A adds first, so A's group takes `shown` and B's takes `shown` + 1 (both checked below).
        add(*a, u"عمده فروشان"_s, 10);
        add(*b, u"مشتريان ويژه"_s, 0);
        if (items) {
            // Each item group is stored under its own number with its own name.
            QCOMPARE(m_f.rows(u"SELECT TafziliNo, GroupName FROM StGroups WHERE TafziliNo > 0 "
                              "ORDER BY TafziliNo"_s),
                     (QList<QVariantList>{{shown, u"عمده فروشان"_s}, {shown + 1, u"مشتريان ويژه"_s}}));
            // Each item group gets a detail account with its own name under each of 1601, 5101 and
            // 5201: six rows for the two groups.
            QCOMPARE(m_f.rows(u"SELECT MoienNo, TafziliNo, TafziliName FROM Tafzili WHERE TafziliNo >= ? "
                              "AND MoienNo IN (1601, 5101, 5201) ORDER BY TafziliNo, MoienNo"_s,
                              {shown}),
                     (QList<QVariantList>{{1601, shown, u"عمده فروشان"_s},
                                          {5101, shown, u"عمده فروشان"_s},
                                          {5201, shown, u"عمده فروشان"_s},
                                          {1601, shown + 1, u"مشتريان ويژه"_s},
                                          {5101, shown + 1, u"مشتريان ويژه"_s},
                                          {5201, shown + 1, u"مشتريان ويژه"_s}}));
            // A renames its group, sending the name it read.
            call(*a, op, {shown, u"ابزار"_s, false, u"عمده فروشان"_s});
            QCOMPARE(m_f.value(u"SELECT GroupName FROM StGroups WHERE TafziliNo = ?"_s, {shown}).toString(),
                     u"ابزار"_s);
            // B read the group before A renamed it: its rename and its
            // deletion are refused and A's title stays.
            const QString changed =
                u"گروه كالاي %1 پس از خوانده شدن توسط كاربر ديگري تغيير كرده است؛ فهرست را "
                u"دوباره بخوانيد، امکان ثبت وجود ندارد."_s.arg(shown);
            // B's rename still carries the old name, which no longer matches after A's rename, so
            // it is refused.
            QCOMPARE(serverMessage([&] {
                         call(*b, op, {shown, u"رنگ"_s, false, u"عمده فروشان"_s});
                     }),
                     changed);
            // B's deletion, over the same stale name, is refused the same way.
            QCOMPARE(serverMessage([&] {
                         call(*b, op, {shown, QString(), true, u"عمده فروشان"_s});
                     }),
                     changed);
            // The group and its three detail accounts all keep A's name: four rows in all.
            QCOMPARE(
                m_f.rows(u"SELECT GroupName FROM StGroups WHERE TafziliNo = ? UNION ALL SELECT TafziliName "
                         "FROM Tafzili WHERE TafziliNo = ? AND MoienNo IN (1601, 5101, 5201)"_s,
                         {shown, shown}),
                (QList<QVariantList>{{u"ابزار"_s}, {u"ابزار"_s}, {u"ابزار"_s}, {u"ابزار"_s}}));
            // A deletes the other group: B's rename does not bring it back.
            call(*a, op, {shown + 1, QString(), true, u"مشتريان ويژه"_s});
            // After A deleted `shown` + 1, B's rename gets the deleted refusal for that number.
            QCOMPARE(serverMessage([&] {
                         call(*b, op, {shown + 1, u"رنگ"_s, false, u"مشتريان ويژه"_s});
                     }),
                     u"گروه كالاي %1 پس از خوانده شدن توسط كاربر ديگري حذف شده است؛ فهرست را دوباره بخوانيد، "
                     u"امکان ثبت وجود ندارد."_s.arg(shown + 1));
            // The refused rename did not bring back the deleted group's detail accounts.
            QCOMPARE(
                m_f.value(u"SELECT COUNT(*) FROM Tafzili WHERE TafziliNo = ? AND MoienNo IN (1601, 5101, "
                          "5201)"_s,
                          {shown + 1})
                    .toInt(),
                0);
        } else {
            // Each party group has its own account group, named like it. The discounts are 10 and
            // 0, as each window sent them.
            QCOMPARE(m_f.rows(u"SELECT g.CGID, g.CGName, g.DarsadTakhfif, c.CollName FROM CustGroup g "
                              "JOIN Coll c ON c.Coll = g.Coll WHERE g.CGID >= ? ORDER BY g.CGID"_s,
                              {shown}),
                     (QList<QVariantList>{{shown, u"عمده فروشان"_s, 10, u"عمده فروشان"_s},
                                          {shown + 1, u"مشتريان ويژه"_s, 0, u"مشتريان ويژه"_s}}));
            // A sets the name and discount 12, and reads back the name, code 11 and discount 10 as
            // A read them.
            call(*a, op, {shown, u"عمده"_s, 11, false, 12, u"عمده فروشان"_s, 11, 10});
            QCOMPARE(m_f.rows(u"SELECT CGName, DarsadTakhfif FROM CustGroup WHERE CGID = ?"_s, {shown}),
                     (QList<QVariantList>{{u"عمده"_s, 12}}));
            // B read the group before A changed its discount: B's rename
            // (with the discount B read) and B's deletion are refused, and
            // A's discount stays.
            const QString changed =
                u"گروه طرف حساب %1 پس از خوانده شدن توسط كاربر ديگري تغيير كرده است؛ فهرست را "
                u"دوباره بخوانيد، امکان ثبت وجود ندارد."_s.arg(shown);
            // B's rename carries discount 10 as read, while 12 is now stored, so it is refused.
            QCOMPARE(serverMessage([&] {
                         call(*b, op, {shown, u"عمده فروشان"_s, 21, false, 10, u"عمده فروشان"_s, 11, 10});
                     }),
                     changed);
            QCOMPARE(serverMessage([&] {
                         call(*b, op, {shown, QString(), 0, true, 0, u"عمده فروشان"_s, 11, 10});
                     }),
                     changed);
            // The account group took A's name and keeps code 11.
            QCOMPARE(m_f.rows(u"SELECT g.CGName, g.DarsadTakhfif, c.CollName, c.Code FROM CustGroup g "
                              "JOIN Coll c ON c.Coll = g.Coll WHERE g.CGID = ?"_s,
                              {shown}),
                     (QList<QVariantList>{{u"عمده"_s, 12, u"عمده"_s, 11}}));
            // A deletes the other group: B's change does not bring it back.
            call(*a, op, {shown + 1, QString(), 0, true, 0, u"مشتريان ويژه"_s, 11, 0});
            QCOMPARE(serverMessage([&] {
                         call(*b, op, {shown + 1, u"ويژه"_s, 11, false, 5, u"مشتريان ويژه"_s, 11, 0});
                     }),
                     u"گروه طرف حساب %1 پس از خوانده شدن توسط كاربر ديگري حذف شده است؛ فهرست را دوباره "
                     u"بخوانيد، امکان ثبت وجود ندارد."_s.arg(shown + 1));
            // The refused change did not bring back the deleted group.
            QCOMPARE(m_f.value(u"SELECT COUNT(*) FROM CustGroup WHERE CGID = ?"_s, {shown + 1}).toInt(), 0);
        }
    }

    // The next item group is free under every ledger account whose detail
    // accounts are groups, 5101 among them.
    void itemGroupNumbers()
    {
        // A fresh period holds only group 0. The next item group number must be free among the
        // detail accounts under each ledger account whose detail accounts are groups.
        auto c = m_f.login(1);
        QCOMPARE(m_f.rows(QStringLiteral("SELECT TafziliNo, GroupName FROM StGroups")),
                 (QList<QVariantList>{{0, QStringLiteral("عمومي")}}));
        // With only group 0 in place, the next is 1.
        QCOMPARE(first(*c, "NextStGroupNo").toInt(), 1);
        // A detail account 7 under 1502 raises the next number to 8, so 1502 counts among those
        // ledger accounts.
        m_f.rows(QStringLiteral("INSERT INTO Tafzili (MoienNo, TafziliNo, TafziliName, TafziliCode) "
                                "VALUES (1502, 7, 'x', '7')"));
        QCOMPARE(first(*c, "NextStGroupNo").toInt(), 8);
        // A detail account 8 under 5101 raises it to 9.
        m_f.rows(QStringLiteral("INSERT INTO Tafzili (MoienNo, TafziliNo, TafziliName, TafziliCode) "
                                "VALUES (5101, 8, 'x', '8')"));
        QCOMPARE(first(*c, "NextStGroupNo").toInt(), 9);
        // Item group 9 creates its detail accounts under 1601, 5101 and 5201, and the next number
        // becomes 10.
        call(*c, QStringLiteral("InsertUpdateStGroup"), {9, QStringLiteral("Tools"), false, QString()});
        QCOMPARE(m_f.rows(QStringLiteral("SELECT MoienNo FROM Tafzili WHERE TafziliNo = 9 ORDER BY MoienNo")),
                 (QList<QVariantList>{{1601}, {5101}, {5201}}));
        QCOMPARE(first(*c, "NextStGroupNo").toInt(), 10);
        // No row while nothing uses group 9.
        QVERIFY(!first(*c, "StGroupUsed", {{"TafziliNo", 9}}).isValid());
        // A voucher row on its sales detail account keeps it, as the server's
        // delete does.
        voucher(3, {{5101, 500}, {1001, -500}});
        m_f.rows(QStringLiteral("UPDATE AccDetail SET TafziliNo = 9 WHERE MoienNo = 5101"));
        // The statement returns 3, the number of the voucher that uses the group.
        QCOMPARE(first(*c, "StGroupUsed", {{"TafziliNo", 9}}).toInt(), 3);
        m_f.rows(QStringLiteral("DELETE FROM AccDetail"));
        // With the voucher rows gone, an item of group 9 keeps it in use. The statement now
        // returns the item's number, 4.
        m_f.rows(QStringLiteral(
            "INSERT INTO Storage (ItemID, ItemName, TafziliNo, SVisible) VALUES (4, 'i', 9, 1)"));
        QCOMPARE(first(*c, "StGroupUsed", {{"TafziliNo", 9}}).toInt(), 4);
    }

    void depositSubAccountOnce()
    {
        // The sub-account is created once, however often it is asked for. It is refused for a
        // missing party or for an account that has left the chart.
        auto c = m_f.login(1);
        group(*c);
        newCustomer(*c, QStringLiteral("الف"));
        // Two calls in a row, and each must answer 1 in its third argument.
        for (int i = 0; i < 2; ++i) {
            // CID 2, then false, then an output slot that the call fills through the argument
            // list.
            QVariantList a{2, false, 0};
            c->call(QStringLiteral("NaghdiOrAmaniCustomer"), a);
            QCOMPARE(a.at(2).toInt(), 1);
        }
        // One detail account only: the second call found the first one instead of adding another.
        QCOMPARE(m_f.rows(QStringLiteral("SELECT TafziliNo, TafziliName, TafziliCode FROM Tafzili")),
                 (QList<QVariantList>{{1, QStringLiteral("اماني"), QStringLiteral("1")}}));
        // With true, the output is 0 and no detail account is added.
        QVariantList cash{2, true, 1};
        c->call(QStringLiteral("NaghdiOrAmaniCustomer"), cash);
        QCOMPARE(cash.at(2).toInt(), 0);
        // No sub-account for a party not in the books, nor under a ledger
        // account gone from the chart.
        QCOMPARE(serverMessage([&] {
                     call(*c, QStringLiteral("NaghdiOrAmaniCustomer"), {9, false, 0});
                 }),
                 u"طرف حساب شماره 9 در دفتر نيست، امکان ثبت وجود ندارد."_s);
        newCustomer(*c, QStringLiteral("ب"));
        const int moien = m_f.value(QStringLiteral("SELECT MoienNo FROM Customers WHERE CID = 3")).toInt();
        // Party 3's ledger account is removed from the chart, so the next call must be refused,
        // naming that account.
        m_f.rows(QStringLiteral("DELETE FROM Moien WHERE Moien = ?"), {moien});
        QCOMPARE(serverMessage([&] {
                     call(*c, QStringLiteral("NaghdiOrAmaniCustomer"), {3, false, 0});
                 }),
                 u"حساب معين %1 در دفتر نيست، امکان ثبت وجود ندارد."_s.arg(moien));
        // Neither refusal wrote a detail account, so the count stays at one.
        QCOMPARE(m_f.value(QStringLiteral("SELECT COUNT(*) FROM Tafzili")).toInt(), 1);
    }

    void banks()
    {
        // Covers a bank with quotes in its name and branch: its ledger account, a lookup, a
        // balance beyond 32 bits, and a change that renames its account.
        auto c = m_f.login(1);
        const QString bank = QStringLiteral("ملت 'مركزي'");
        // The first bank of a fresh period gets number 1.
        QCOMPARE(
            call(*c, QStringLiteral("NewBank"),
                 {bank, QStringLiteral("شعبه 'الف'"), 12, QStringLiteral("123-4"), QStringLiteral("آدرس")})
                .toInt(),
            1);
        // Ledger account 4001 under Coll 40, named as the bank name followed by the account
        // number. The branch number is stored as the text "12", and the bank is visible.
        QCOMPARE(
            m_f.rows(QStringLiteral("SELECT b.Moien, m.Coll, m.MoienName, b.ShobehNo, b.Bvisible FROM Bank b "
                                    "JOIN Moien m ON m.Moien = b.Moien")),
            (QList<QVariantList>{{4001, 40, bank + QStringLiteral("123-4"), QStringLiteral("12"), 1}}));
        // Found only when the name, branch and account all match. The next check changes only the
        // branch and gets 0.
        QCOMPARE(call(*c, QStringLiteral("BankExist"),
                      {bank, QStringLiteral("شعبه 'الف'"), QStringLiteral("123-4")})
                     .toInt(),
                 1);
        QCOMPARE(call(*c, QStringLiteral("BankExist"), {bank, QStringLiteral("x"), QStringLiteral("123-4")})
                     .toInt(),
                 0);
        // 7000000000 does not fit in 32 bits. The balance must come back whole.
        voucher(1, {{4001, 7000000000}, {1001, -7000000000}});
        QCOMPARE(call(*c, QStringLiteral("GetBankMojudi"), {1}).toDouble(), 7000000000.0);

        // Bank 1's new name, branch, branch number "13", account "9" and address come first, ahead
        // of the layout values.
        QVariantList upd{1,
                         QStringLiteral("صادرات"),
                         QStringLiteral("ش"),
                         QStringLiteral("13"),
                         QStringLiteral("9"),
                         QStringLiteral("a")};
        // Layout values 1 to 12. The first is stored as Length, the 11th as CName1Top and the 12th
        // as CName1Right (checked below).
        for (int i = 1; i <= 12; ++i)
            upd << i;
        // Ledger account 4001, then the bank as the window read it, so the change is made over the
        // current row.
        upd << 4001 << bankAsRead(*c, 1);
        c->call(QStringLiteral("UpdateBank"), upd);
        QCOMPARE(
            m_f.rows(QStringLiteral("SELECT BankName, AccNum, Length, CName1Top, CName1Right FROM Bank")),
            (QList<QVariantList>{{QStringLiteral("صادرات"), QStringLiteral("9"), 1, 11, 12}}));
        // The ledger account is renamed to the new name followed by the new account number "9".
        QCOMPARE(m_f.value(QStringLiteral("SELECT MoienName FROM Moien WHERE Moien = 4001")).toString(),
                 QStringLiteral("صادرات9"));
    }

    // A hide mark is stored at once, and only at a zero balance.
    void bankVisibility()
    {
        // A hide goes through only when the ledger account's balance is zero. A show always goes
        // through.
        auto c = m_f.login(1);
        QCOMPARE(bankWithAccount(*c), 1);
        QCOMPARE(m_f.value(QStringLiteral("SELECT MoienName FROM Moien WHERE Moien = 4001")).toString(),
                 QStringLiteral("B1AC-9"));
        // 300 stays on 4001, so the hide changes no row and Bvisible stays 1.
        voucher(1, {{4001, 300}, {1001, -300}});
        QCOMPARE(changes(*c, "SetBankVisible", {{"Visible", false}, {"BankNo", 1}}), 0);
        QCOMPARE(m_f.value(QStringLiteral("SELECT Bvisible FROM Bank")).toInt(), 1);
        // The second voucher brings 4001 back to zero, so the hide now changes one row.
        voucher(2, {{4001, -300}, {1001, 300}});
        QCOMPARE(changes(*c, "SetBankVisible", {{"Visible", false}, {"BankNo", 1}}), 1);
        QCOMPARE(m_f.value(QStringLiteral("SELECT Bvisible FROM Bank")).toInt(), 0);
        QCOMPARE(changes(*c, "SetBankVisible", {{"Visible", true}, {"BankNo", 1}}), 1);
        QCOMPARE(m_f.value(QStringLiteral("SELECT Bvisible FROM Bank")).toInt(), 1);
    }

    // A bank account goes only while nothing uses it; its ledger account
    // stays in the chart either way.
    void deleteBank_data()
    {
        // `use` is an insert that makes bank 1 or its account 4001 in use. `refusal` is text that
        // the refusal must contain.
        QTest::addColumn<QString>("use");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("unused") << QString() << QString();
        // An issued cheque with State 0 on bank 1.
        QTest::newRow("uncleared issued cheque")
            << "INSERT INTO CheckOut (CheckID, BankNo, CheckNum, Cost, State) VALUES (2, 1, '5', 100, 0)"
            << "اين حساب بانكي در چك پرداختي شماره 5";
        // A voucher row with a Cost of 0 still counts as using the account.
        QTest::newRow("voucher row") << "INSERT INTO AccDetail (SanadNum, RowNum, MoienNo, TafziliNo, Cost) "
                                        "VALUES (1, 1, 4001, 0, 0)"
                                     << "اين حساب بانكي در سند شماره 1";
        QTest::newRow("received cheque deposited to it")
            << "INSERT INTO CheckIn (CheckID, CID, CheckNum, Cost, State, BHesabNo) VALUES (3, 1, '91', 100, "
               "1, 4001)"
            << "اين حساب بانكي در چك دريافتي شماره 91";
    }
    // BankInUse must agree with the server's refusal. The bank row is deleted only when unused,
    // and ledger account 4001 stays in the chart in every case.
    void deleteBank()
    {
        QFETCH(QString, use);
        QFETCH(QString, refusal);
        auto c = m_f.login(1);
        bankWithAccount(*c);
        if (!use.isEmpty())
            m_f.rows(use);
        QCOMPARE(first(*c, "BankInUse", {{"Moien", 4001}, {"BankNo", 1}}).isValid(), !use.isEmpty());
        // The full detail text is captured, and the refusal only needs to contain `refusal`.
        const QString message = serverDetail([&] {
            call(*c, QStringLiteral("DeleteBank"), {1, bankAsRead(*c, 1)});
        });
        QVERIFY2(refusal.isEmpty() ? message.isEmpty() : message.contains(refusal), qPrintable(message));
        // Bank 1 remains (1) when used and is gone (0) when unused.
        QCOMPARE(m_f.value(QStringLiteral("SELECT COUNT(*) FROM Bank")).toInt(), use.isEmpty() ? 0 : 1);
        QCOMPARE(m_f.value(QStringLiteral("SELECT COUNT(*) FROM Moien WHERE Moien = 4001")).toInt(), 1);
    }

    // Operator 1 opens the bank window; operator 2 renames the bank account,
    // changes its cheque layout or deletes it; operator 1's save or delete
    // is refused in Persian and the bank stays as operator 2 left it. A
    // hide, which neither writes, or nothing in between lets them through.
    void bankChangedMeanwhile_data()
    {
        // `remove` picks whether operator 1 deletes or saves. `meanwhile` is what operator 2 does
        // in between, and `reason` is the refusal operator 1 must get (empty when it goes
        // through).
        QTest::addColumn<bool>("remove");
        QTest::addColumn<QString>("meanwhile");
        QTest::addColumn<QString>("reason");
        const QString changed =
            u"اين حساب بانكي پس از باز شدن توسط كاربر ديگري تغيير كرده است؛ فهرست را دوباره باز كنيد، امکان "
            u"ثبت وجود ندارد."_s;
        const QString gone = u"اين حساب بانكي ديگر وجود ندارد (كاربر ديگري آن را حذف كرده است)؛ فهرست را "
                             u"دوباره باز كنيد، امکان ثبت وجود ندارد."_s;
        // Each of the five cases runs once for a save and once for a delete: ten rows.
        for (const bool remove : {false, true}) {
            const QByteArray kind = remove ? "delete, " : "save, ";
            QTest::newRow(kind + "renamed") << remove << "rename" << changed;
            QTest::newRow(kind + "layout changed") << remove << "layout" << changed;
            QTest::newRow(kind + "deleted") << remove << "delete" << gone;
            QTest::newRow(kind + "hidden") << remove << "hide" << QString();
            QTest::newRow(kind + "nothing in between") << remove << QString() << QString();
        }
    }
    // Operator 1 reads bank 1, operator 2 acts on it with a fresh reading of its own, and operator
    // 1 then deletes the bank or saves it as "B3" with Length 5 using the old reading.
    void bankChangedMeanwhile()
    {
        QFETCH(bool, remove);
        QFETCH(QString, meanwhile);
        QFETCH(QString, reason);
        auto a = m_f.login(1);
        auto b = m_f.login(2);
        QCOMPARE(bankWithAccount(*a), 1);
        // The bank as operator 1 read it, before operator 2 does anything.
        const QString opened = bankAsRead(*a, 1);
        QVERIFY(!opened.isEmpty());
        // A rename to "B2", or a Length of 170 under the same name. Both change the stored row
        // that the old reading is compared with.
        if (meanwhile == "rename")
            call(*b, QStringLiteral("UpdateBank"), bankChange(1, u"B2"_s, 0, bankAsRead(*b, 1)));
        else if (meanwhile == "layout")
            call(*b, QStringLiteral("UpdateBank"), bankChange(1, u"B1"_s, 170, bankAsRead(*b, 1)));
        else if (meanwhile == "delete")
            call(*b, QStringLiteral("DeleteBank"), {1, bankAsRead(*b, 1)});
        else if (meanwhile == "hide")
            QCOMPARE(changes(*b, "SetBankVisible", {{"Visible", false}, {"BankNo", 1}}), 1);
        // The bank's name, Length, Bvisible and the name of its ledger account, taken together in
        // one row.
        const auto bank = [&] {
            return m_f.rows(QStringLiteral("SELECT B.BankName, B.Length, B.Bvisible, M.MoienName FROM Bank B "
                                           "JOIN Moien M ON M.Moien = B.Moien"));
        };
        // The state after operator 2, which any refusal must leave as it is.
        const QList<QVariantList> before = bank();
        const QString message = serverMessage([&] {
            if (remove)
                call(*a, QStringLiteral("DeleteBank"), {1, opened});
            else
                call(*a, QStringLiteral("UpdateBank"), bankChange(1, u"B3"_s, 5, opened));
        });
        QCOMPARE(message, reason);
        // Refused: nothing moved. The account is named "B2AC-9" after operator 2's rename,
        // otherwise "B1AC-9".
        if (!reason.isEmpty()) {
            QCOMPARE(bank(), before);
            QCOMPARE(m_f.value(QStringLiteral("SELECT MoienName FROM Moien WHERE Moien = 4001")).toString(),
                     meanwhile == "rename" ? u"B2AC-9"_s : u"B1AC-9"_s);
        } else if (remove) {
            // Operator 1's deletion went through, so the join finds no bank.
            QCOMPARE(bank(), QList<QVariantList>());
        } else {
            // The save went through. The bank is "B3" with Length 5 and its account is "B3AC-9",
            // while a hide by operator 2 stays in place (Bvisible 0).
            QCOMPARE(bank(), (QList<QVariantList>{{u"B3"_s, 5, meanwhile == "hide" ? 0 : 1, u"B3AC-9"_s}}));
        }
    }

    // The master-data changes need their menu items; a new party does not.
    void menuRights_data()
    {
        // `forbidden` is stored as level 2's Access1. `refused` lists the calls that must get
        // exactly the menu-right refusal, and every other call must get some other answer.
        QTest::addColumn<QString>("forbidden");
        QTest::addColumn<QStringList>("refused");
        QTest::newRow("bank window") << "0156"
                                     << QStringList{"UpdateBank", "DeleteBank", "SetBankVisible", "BankDSP1"};
        QTest::newRow("parties window") << "0143" << QStringList{"SaveCustomer", "DeleteCustomer"};
        // Only the party-group code is forbidden here, and NewCustomer must still be allowed.
        QTest::newRow("party groups, new party still allowed") << "0144" << QStringList{};
        QTest::newRow("party groups and new party") << "01440142" << QStringList{"InsertUpdateCustGroup"};
        QTest::newRow("item groups and new goods") << "01470146" << QStringList{"InsertUpdateStGroup"};
        QTest::newRow("new bank") << "0155" << QStringList{"NewBank"};
        QTest::newRow("new bank and bank window")
            << "01550156" << QStringList{"NewBank", "UpdateBank", "DeleteBank", "SetBankVisible", "BankDSP1"};
    }
    // Operator 2 is put on access level 2 with the case's forbidden text, and each call is made as
    // operator 2.
    void menuRights()
    {
        QFETCH(QString, forbidden);
        QFETCH(QStringList, refused);
        // Level 2 is added with Access1 set to the case's text and an empty Access2.
        m_f.rows(QStringLiteral("INSERT INTO AccessLevel (AccessLevel, AccessName, Access1, Access2) "
                                "VALUES (2, 'فروش', ?, '')"),
                 {forbidden});
        m_f.rows(QStringLiteral("UPDATE Operators SET AccessLevel = 2 WHERE UserID = 2"));
        // Past the opening, whose bank step serves every level.
        m_f.rows(QStringLiteral("UPDATE Init SET Completed = 1"));
        auto c = m_f.login(2);
        // A refused call must give exactly menuRightRefusal(). An allowed call may still fail for
        // other reasons (a missing party or bank), but not with that text.
        const auto check = [&](const QString &name, const std::function<void()> &f) {
            const QString message = serverDetail(f);
            if (refused.contains(name))
                QVERIFY2(message == menuRightRefusal(), qPrintable(name + ": " + message));
            else
                QVERIFY2(message != menuRightRefusal(), qPrintable(name + ": " + message));
        };
        // Allowed in every row, since no case lists NewCustomer.
        check("NewCustomer", [&] { newCustomer(*c, QStringLiteral("الف")); });
        // Party 2 may not exist, since the group call may have been refused. Only the reason for a
        // refusal matters here.
        check("SaveCustomer", [&] {
            call(*c, QStringLiteral("SaveCustomer"),
                 QVariantList{2, "", "n", 0, "", "", "", "0"} + loadedParty(QStringLiteral("n")));
        });
        check("DeleteCustomer",
              [&] { call(*c, QStringLiteral("DeleteCustomer"), QVariantList{99} + loadedParty(u"n"_s)); });
        // The same call group() makes, judged by the menu right alone.
        check("InsertUpdateCustGroup", [&] { group(*c); });
        check("InsertUpdateStGroup", [&] {
            call(*c, QStringLiteral("InsertUpdateStGroup"), {5, QStringLiteral("g"), false, QString()});
        });
        check("NewBank", [&] { bankWithAccount(*c); });
        // Same shape as in banks(): six leading values, twelve layout values, then the ledger
        // account and an empty as-read text.
        QVariantList upd{1,
                         QStringLiteral("b"),
                         QStringLiteral("s"),
                         QStringLiteral("1"),
                         QStringLiteral("a"),
                         QStringLiteral("d")};
        for (int i = 1; i <= 12; ++i)
            upd << i;
        upd << 4001 << QString();
        check("UpdateBank", [&] { c->call(QStringLiteral("UpdateBank"), upd); });
        check("SetBankVisible", [&] { changes(*c, "SetBankVisible", {{"Visible", true}, {"BankNo", 1}}); });
        // Bank 99 does not exist, so an allowed call fails for another reason.
        check("DeleteBank", [&] { call(*c, QStringLiteral("DeleteBank"), {99, QString()}); });
        // An apply with an empty delta to BankDSP1 is still refused when the bank window is
        // forbidden.
        check("BankDSP1", [&] {
            c->request(QCborMap{{QStringLiteral("t"), QStringLiteral("apply")},
                                {QStringLiteral("prov"), QStringLiteral("BankDSP1")},
                                {QStringLiteral("delta"), QCborArray()}});
        });
    }

    void balanceUpToAnInvoice()
    {
        // Party 2's account takes 100, 250 and -40 on vouchers 1, 2 and 3. Sales invoice 7 sits on
        // voucher 2 and purchase invoice 7 on voucher 3.
        auto c = m_f.login(1);
        const int coll = group(*c);
        newCustomer(*c, QStringLiteral("الف"));
        const int moien = coll * 100 + 1;
        voucher(1, {{moien, 100}, {1001, -100}});
        voucher(2, {{moien, 250}, {1001, -250}});
        voucher(3, {{moien, -40}, {1001, 40}});
        m_f.rows(QStringLiteral("INSERT INTO SelFactor (FactNum, SanadNum) VALUES (7, 2)"));
        m_f.rows(QStringLiteral("INSERT INTO BuyFactor (FactNum, SanadNum) VALUES (7, 3)"));
        // The full balance: 100 + 250 - 40 = 310.
        QCOMPARE(call(*c, QStringLiteral("CustomerCharge"), {2}).toDouble(), 310.0);
        // 100 is voucher 1 alone.
        QCOMPARE(call(*c, QStringLiteral("CustomerChargeToFactor"), {2, 7, false, false}).toDouble(), 100.0);
        // 350 is voucher 1 plus voucher 2, the sales invoice's own voucher: 100 + 250.
        QCOMPARE(call(*c, QStringLiteral("CustomerChargeToFactor"), {2, 7, true, false}).toDouble(), 350.0);
        // 310 takes in voucher 3, the purchase invoice's voucher, as well.
        QCOMPARE(call(*c, QStringLiteral("CustomerChargeToFactor"), {2, 7, true, true}).toDouble(), 310.0);
        // An unknown party gives 0, not an error.
        QCOMPARE(call(*c, QStringLiteral("CustomerCharge"), {99}).toDouble(), 0.0);
    }

    void invoiceLookups()
    {
        // The invoice numbers are looked up by voucher. -1 means none of the tables searched has
        // that voucher.
        auto c = m_f.login(1);
        m_f.rows(QStringLiteral("INSERT INTO SelFactor (FactNum, SanadNum) VALUES (5, 10)"));
        m_f.rows(QStringLiteral("INSERT INTO SelRej (FactNum, SanadNum) VALUES (6, 11)"));
        m_f.rows(QStringLiteral("INSERT INTO BuyRej (FactNum, SanadNum) VALUES (8, 12)"));
        // Voucher 10 belongs to sales invoice 5.
        QCOMPARE(call(*c, QStringLiteral("GetSelFactNum"), {10}).toInt(), 5);
        // Voucher 11 is a sales return, and it is found by the same call: 6.
        QCOMPARE(call(*c, QStringLiteral("GetSelFactNum"), {11}).toInt(), 6);
        // Voucher 12 belongs to a purchase return, which this call does not search: -1.
        QCOMPARE(call(*c, QStringLiteral("GetSelFactNum"), {12}).toInt(), -1);
        // The purchase call finds the purchase return 8 on voucher 12.
        QCOMPARE(call(*c, QStringLiteral("GetBuyFactNum"), {12}).toInt(), 8);
        QCOMPARE(call(*c, QStringLiteral("GetBuyFactNum"), {10}).toInt(), -1);
    }

    // Kept in one test: the settings file is shared by the whole run.
    void printSettings()
    {
        // Covers the invoice print settings, the offset and the closing message, all in the
        // registry under Korvalis\Factor.
        auto c = m_f.login(1);
        // Nothing saved yet: empty texts, the flags as sent, offset 0.
        QVariantList get{QStringLiteral("x"),
                         QStringLiteral("y"),
                         QStringLiteral("z"),
                         true,
                         false,
                         true,
                         false,
                         true,
                         false,
                         true,
                         false,
                         true,
                         QStringLiteral("w")};
        // A copy of the values sent, so the flags can be compared after the call overwrites the
        // list.
        const QVariantList sent = get;
        // The getter writes its 13 outputs back into `get`.
        c->call(QStringLiteral("GetFactorProperties"), get);
        // The three texts come back empty when nothing is saved, not as "x", "y", "z".
        QCOMPARE(get.mid(0, 3), (QVariantList{QString(), QString(), QString()}));
        QCOMPARE(get.at(12).toString(), QString());
        // Flags 3 to 11 come back as they were sent.
        QCOMPARE(get.mid(3, 9), sent.mid(3, 9));
        // 0 because init deleted LeftPos.
        QCOMPARE(call(*c, QStringLiteral("GetFactLeftPos")).toInt(), 0);
        // The offset is stored even before any other setting.
        call(*c, QStringLiteral("SetFactLeftPos"), {-35});
        QCOMPARE(call(*c, QStringLiteral("GetFactLeftPos")).toInt(), -35);

        // Other is the 11th argument of the setter and the 12th output of the getter.
        call(*c, QStringLiteral("SetFactorProperties"),
             {QStringLiteral("فروشگاه"), QStringLiteral("دوم"), QStringLiteral("تلفن"), true, false, true,
              false, true, false, true, true, false, QStringLiteral("هزينه")});
        // Thirteen empty slots for the getter to fill.
        QVariantList back(13);
        c->call(QStringLiteral("GetFactorProperties"), back);
        // The setter sent true, false at positions 10 and 11. They come back as false, true: each
        // appears in the other's slot.
        QCOMPARE(back,
                 (QVariantList{QStringLiteral("فروشگاه"), QStringLiteral("دوم"), QStringLiteral("تلفن"), true,
                               false, true, false, true, false, true, false, true, QStringLiteral("هزينه")}));
        // The second text is stored in the registry value named "SenondRow".
        QCOMPARE(Registry().readString(QStringLiteral("Korvalis\\Factor"), QStringLiteral("SenondRow")),
                 QStringLiteral("دوم"));

        call(*c, QStringLiteral("SaveFactMessage"), {QStringLiteral("با تشكر")});
        // The message comes back exactly as saved.
        QCOMPARE(call(*c, QStringLiteral("GetFactMessage")).toString(), QStringLiteral("با تشكر"));

        // A key that lost one of its flags fails the getter.
        Registry().deleteValue(QStringLiteral("Korvalis\\Factor"), QStringLiteral("Mandeh"));
        // Thirteen slots as before. With Mandeh gone, the getter fails before filling them.
        QVariantList broken(13);
        // The detail names the missing value exactly.
        QCOMPARE(serverDetail([&] { c->call(QStringLiteral("GetFactorProperties"), broken); }),
                 QStringLiteral("Invalid data type for 'Mandeh'"));
    }
};

// Runs the slots under a core application with no GUI.
QTEST_GUILESS_MAIN(TstParties)
#include "tst_parties.moc"

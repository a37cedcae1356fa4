// What the books name stays, over the socket, with a second connection
// that names the record between the first one's read and its delete: a
// group, ledger or detail account, an operator, an item or a party group is
// deleted (by its operation or through its provider) only while no row
// names it, refused otherwise in Persian naming the row, nothing deleted;
// an add into a group another operator deleted is refused; a new number
// passes over the numbers rows still name.

#include "tests/support/serverfixture.h"
#include "tests/support/servermessage.h"

#include <QCborArray>
#include <QCborMap>

using namespace korvalis;
using namespace korvalis::test;
using namespace Qt::StringLiterals;

namespace {

// One step: an operation and its arguments; {"sql", text} a statement on
// the period file (a row an older book holds, or another program wrote);
// {"stmt", name, param, value, ...} a statement of the catalogue (what it
// answers: the rows written); {"fetch", name} a statement of the catalogue
// read (what it answers: its first value);
// {"apply", provider, column, value, ...} the provider's row of those
// values sent back deleted; {"change", provider, column, value, changed,
// new value} the row of that value sent back with one column changed.
using Steps = QList<QVariantList>;

// Checks that the server refuses to delete or renumber master records that other rows still name,
// including rows held only in another connection's memory. It also checks that writes which depend
// on a group or number that changed meanwhile are refused, and that new numbers skip numbers still
// named. Operators log in as separate wire clients through the shared fixture. The `run`
// dispatcher turns each step list into direct SQL, a catalogue statement, a fetch, a provider
// delta or an operation call. Each case compares the message the server sent back, and the row
// counts, before and after the guarded write. `kCannotSave` is the common tail appended to every
// refusal text these cases expect.
const QString kCannotSave = QStringLiteral(" امکان ثبت وجود ندارد.");

// Builds a request map of type, provider and params, and adds the `stmt` key only when a statement
// is named, so plain operations send none. It returns the server's whole answer map.
QCborMap request(WireClient &c, const QString &type, const QString &provider, const QCborArray &params = {},
                 const QString &statement = QString())
{
    QCborMap r{{u"t"_s, type}, {u"prov"_s, provider}, {u"params"_s, params}};
    if (!statement.isEmpty())
        r.insert(u"stmt"_s, statement);
    return c.request(r);
}

// A step's result as text (the last value an operation answers).
QString run(VoucherFixture &f, WireClient &c, const QVariantList &step)
{
    // The step's first element picks the request kind; every remaining element is that kind's
    // arguments.
    const QString what = step.first().toString();
    // SQL goes straight to the period file through the fixture, bypassing the server, and answers
    // empty text. A case whose last step is SQL must therefore spell its number in the reason
    // rather than use `{last}`.
    if (what == u"sql"_s) {
        f.rows(step.at(1).toString());
        return QString();
    }
    if (what == u"stmt"_s) {
        QCborArray params;
        // Arguments after the statement name are taken as name/value pairs. For example,
        // `AccDetailCatchInsert` with 16 elements yields seven params, starting at index 2 and
        // stepping by 2 while `i + 1` is in range. A trailing unpaired name is dropped.
        for (qsizetype i = 2; i + 1 < step.size(); i += 2)
            params.append(
                QCborMap{{u"n"_s, step.at(i).toString()}, {u"v"_s, QCborValue::fromVariant(step.at(i + 1))}});
        // An exec answers how many rows the statement wrote, and that count becomes the step's
        // text.
        return QString::number(
            request(c, u"exec"_s, u"DSP1"_s, params, step.at(1).toString()).value(u"rows"_s).toInteger());
    }
    // Reads the first column of the first row. Out-of-range `at()` gives an undefined CBOR value
    // whose `toInteger()` is 0, so an empty result reads as "0".
    if (what == u"fetch"_s)
        return QString::number(request(c, u"fetch"_s, u"DSP1"_s, {}, step.at(1).toString())
                                   .value(u"rows"_s)
                                   .toArray()
                                   .at(0)
                                   .toArray()
                                   .at(0)
                                   .toInteger());
    // Looks up the provider's current row matching the step's column/value pairs, then sends it
    // back as the `old` image of a one-row delta.
    if (what == u"apply"_s || what == u"change"_s) {
        const QString provider = step.at(1).toString();
        // A change names its row by the first column and value alone.
        const qsizetype keys = what == u"change"_s ? 4 : step.size();
        QCborMap old;
        for (const QCborMap &values : providerRows(c, provider)) {
            bool match = true;
            for (qsizetype i = 2; i + 1 < keys; i += 2)
                match = match && values.value(step.at(i).toString()).toVariant().toString() ==
                                     step.at(i + 1).toString();
            // Later matches overwrite earlier ones, so the last matching row listed is the one
            // sent back.
            if (match)
                old = values;
        }
        // `qFatal` aborts the whole test run, not just the case, when the provider lists no
        // matching row.
        if (old.isEmpty())
            qFatal("no row of %s to send back", qPrintable(provider));
        // The row starts as a delete; a change replaces the `op` with "upd" and adds a `new` map
        // holding only the one changed column.
        QCborMap row{{u"op"_s, u"del"_s}, {u"old"_s, old}};
        if (what == u"change"_s) {
            row.insert(u"op"_s, u"upd"_s);
            row.insert(u"new"_s, QCborMap{{step.at(4).toString(), QCborValue::fromVariant(step.at(5))}});
        }
        // The delta goes with `maxErrors` 0 and its reply is discarded. Callers see a refusal only
        // through `serverMessage` wrapped around `run`.
        c.request(QCborMap{
            {u"t"_s, u"apply"_s}, {u"prov"_s, provider}, {u"maxErrors"_s, 0}, {u"delta"_s, QCborArray{row}}});
        return QString();
    }
    // Any other first element is an operation name, called with the remaining elements as
    // arguments. Its answer as text is what `removeWhatBNamed` substitutes for `{last}`.
    return call(c, what, step.mid(1)).toString();
}

} // namespace

// One fixture is started for the whole class. `init` gives each case a fresh book plus
// `records()`, and `cleanup` checks that no session or voucher lock outlives a case.
class TstMasterUse : public QObject
{
    Q_OBJECT

    VoucherFixture m_f;

    // Every case starts from these records, none of them named: detail
    // account 1605/3, ledger account 1206 of group 12, account group 19,
    // party group 2 (its account group 20), item 1 in storage 1.
    void records()
    {
        // These rows are written straight into the period file, not through the server, so no
        // server-side check sees them being added.
        m_f.rows(u"INSERT INTO Tafzili (MoienNo, TafziliNo, TafziliName, TafziliCode, Tvisible) "
                 "VALUES (1605, 3, 'حمل', '3', 1)"_s);
        m_f.rows(u"INSERT INTO Moien (Moien, Coll, MoienName, MoienCode, mvisible) "
                 "VALUES (1206, 12, 'اجاره', '1206', 1)"_s);
        // Group 20 is inserted here so party group 2 on the next line can stand on it, and so the
        // "account group of a party group" case has something naming 20.
        m_f.rows(u"INSERT INTO Coll (Coll, CollName, CollCode, cvisible) VALUES (19, 'ساير', '19', 1), "
                 "(20, 'عمده', '20', 1)"_s);
        m_f.rows(u"INSERT INTO CustGroup (CGID, CGName, Coll, DarsadTakhfif) VALUES (2, 'عمده', 20, 0)"_s);
        m_f.rows(u"INSERT INTO Storage (ItemID, ItemName, Model, Unit1, Div1, TafziliNo, SVisible) "
                 "VALUES (1, 'پيچ', 'M6', 'عدد', 1, 0, 1)"_s);
        // Storage 2 is the one the pre-invoice steps put item 1 into, and the one the storage
        // delete cases remove.
        m_f.rows(u"INSERT INTO StName (StorageNo, StName) VALUES (2, 'فرعي')"_s);
    }

    // B's steps name the record, A's step removes it (or renumbers it).
    void removeWhatBNamed(const Steps &named, const QVariantList &remove, const QString &reason,
                          const QString &count)
    {
        // Both connections stay open until this function returns, so rows B holds only in memory
        // still exist when A's delete runs.
        auto a = m_f.login(1);
        auto b = m_f.login(3);
        QString last;
        // Only the final step's answer is kept. For example, after `SaveCatchSanad` it is the
        // saved voucher's number, which replaces `{last}` in the expected reason.
        for (const QVariantList &step : named)
            last = run(m_f, *b, step);
        // `serverMessage` yields the text the server sent back during A's step, or empty text when
        // the step went through.
        const QString told = serverMessage([&] { run(m_f, *a, remove); });
        // A refusal is expected as the reason with `{last}` filled in, then the shared clause and
        // `kCannotSave`; an empty reason expects no message at all.
        QCOMPARE(told, reason.isEmpty() ? QString()
                                        : QString(reason).replace(u"{last}"_s, last) +
                                              u" آمده است و حذف نمي شود،"_s + kCannotSave);
        // The count query must find 0 rows after a delete or renumber that went through and 1
        // after a refusal, so a refused write has to leave the old key in place.
        QCOMPARE(m_f.value(count).toInt(), reason.isEmpty() ? 0 : 1);
    }

private slots:
    // A fixture that cannot start fails the whole class, with the fixture's own error text as the
    // message.
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_f.start(2, &error), qPrintable(error));
    }
    void cleanupTestCase() { m_f.stop(); }
    // A fresh book per case keeps one case's vouchers, scratch rows and new numbers from naming
    // records in the next.
    void init()
    {
        QVERIFY(m_f.freshDb());
        records();
    }
    // A case that leaves a session open or the voucher lock held fails here rather than disturbing
    // the following case.
    void cleanup()
    {
        QVERIFY(m_f.waitForSessions());
        QVERIFY(voucherLockFree());
    }

    // The administrator (A) deletes a record operator 3 (B) has just named:
    // refused with the row named ("{last}": what B's last step answered),
    // nothing deleted; the same delete of a record nothing names goes.
    void deleteOfWhatIsNamed_data()
    {
        QTest::addColumn<Steps>("named");         // B's steps
        QTest::addColumn<QVariantList>("remove"); // A's delete
        QTest::addColumn<QString>("reason");      // empty: deleted
        QTest::addColumn<QString>("count");       // the record's rows left

        // Detail account 3 is counted under ledger 1605 only, since detail numbers repeat under
        // different ledger accounts.
        const QString detail = u"SELECT COUNT(*) FROM Tafzili WHERE MoienNo = 1605 AND TafziliNo = 3"_s;
        const QVariantList tafziliDel{u"TafziliDel"_s, 3, 1605};
        // Opens a voucher and adds two rows of 700000 and -700000 on 1605/3 and 1001/0, then
        // saves. The save's answer is the voucher number that fills `{last}`.
        const Steps postToDetail{{u"InitNewSanad"_s},
                                 {u"AccDetailCatchAddRecord"_s, 1, -1, u"700000"_s, 1605, 3, u"d"_s},
                                 {u"AccDetailCatchAddRecord"_s, 2, -1, u"-700000"_s, 1001, 0, u"d"_s},
                                 {u"SaveCatchSanad"_s}};
        // With nothing naming it, the delete goes through and the count expects 0.
        QTest::newRow("detail account, unnamed") << Steps{} << tafziliDel << QString() << detail;
        QTest::newRow("detail account posted to")
            << postToDetail << tafziliDel << u"اين حساب تفصيلي در سند شماره {last}"_s << detail;
        // The same refusal must come when the delete arrives as a provider delta matching both
        // MoienNo 1605 and TafziliNo 3, not just through the operation.
        QTest::newRow("detail account posted to, by provider")
            << postToDetail
            << QVariantList{u"apply"_s, u"TafziliDSP1"_s, u"MoienNo"_s, 1605, u"TafziliNo"_s, 3}
            << u"اين حساب تفصيلي در سند شماره {last}"_s << detail;
        // A kept row of deleted voucher 8 is enough to keep the detail account, even though no
        // live voucher names it.
        QTest::newRow("detail account in a kept row")
            << Steps{{u"sql"_s, u"INSERT INTO AccDetailTrash (SanadNum, RowNum, MoienNo, TafziliNo, Cost) "
                                "VALUES (8, 1, 1605, 3, 50)"_s}}
            << tafziliDel << u"اين حساب تفصيلي در سابقه سند شماره 8"_s << detail;
        // A scratch row with `sanadNum` 0 written through the catalogue, with no voucher saved,
        // still names the account for B's connection.
        QTest::newRow("detail account in the voucher editor")
            << Steps{{u"stmt"_s, u"AccDetailCatchInsert"_s, u"RowNum"_s, 1, u"MoienNo"_s, 1605,
                      u"TafziliNo"_s, 3, u"Cost"_s, u"50"_s, u"Descr"_s, u"d"_s, u"sanadNum"_s, 0}}
            << tafziliDel << u"اين حساب تفصيلي در سند در دست ثبت كاربر OP3"_s << detail;
        // An issued cheque names the account through its CMoien/CTafzili pair; the refusal quotes
        // the cheque's number, 44.
        QTest::newRow("detail account of an issued cheque")
            << Steps{{u"sql"_s,
                      u"INSERT INTO CheckOut (CheckID, BankNo, CheckNum, Cost, CMoien, CTafzili, State) "
                      "VALUES (9, 1, '44', 100, 1605, 3, 0)"_s}}
            << tafziliDel << u"اين حساب تفصيلي در چك پرداختي شماره 44"_s << detail;
        // `SetHesabNo` makes 1605/3 operator 3's cash box, and that alone must keep the account.
        QTest::newRow("detail account of an operator's cash box")
            << Steps{{u"SetHesabNo"_s, 1605, 3}} << tafziliDel << u"اين حساب تفصيلي در صندوق كاربر OP3"_s
            << detail;
        // Adding a new item group (id -1) gives it a detail account. The case expects that to be
        // detail account 1 under ledger 5101, so that pair is both deleted and counted.
        QTest::newRow("detail account of an item group")
            << Steps{{u"InsertUpdateStGroup"_s, -1, u"لوازم"_s, false, QString()}}
            << QVariantList{u"TafziliDel"_s, 1, 5101} << u"اين حساب تفصيلي در گروه كالاي شماره 1"_s
            << u"SELECT COUNT(*) FROM Tafzili WHERE MoienNo = 5101 AND TafziliNo = 1"_s;

        const QString ledger = u"SELECT COUNT(*) FROM Moien WHERE Moien = 1206"_s;
        const QVariantList moienDel{u"MoienDel"_s, 1206};
        // Same shape as `postToDetail` but posted on ledger 1206 with no detail account, for 500
        // and -500.
        const Steps postToLedger{{u"InitNewSanad"_s},
                                 {u"AccDetailCatchAddRecord"_s, 1, -1, u"500"_s, 1206, 0, u"d"_s},
                                 {u"AccDetailCatchAddRecord"_s, 2, -1, u"-500"_s, 1001, 0, u"d"_s},
                                 {u"SaveCatchSanad"_s}};
        QTest::newRow("ledger account, unnamed") << Steps{} << moienDel << QString() << ledger;
        QTest::newRow("ledger account posted to")
            << postToLedger << moienDel << u"اين حساب معين در سند شماره {last}"_s << ledger;
        QTest::newRow("ledger account posted to, by provider")
            << postToLedger << QVariantList{u"apply"_s, u"MoienDSP1"_s, u"Moien"_s, 1206}
            << u"اين حساب معين در سند شماره {last}"_s << ledger;
        // A party row whose MoienNo is 1206 keeps the ledger account; the refusal quotes party
        // number 5.
        QTest::newRow("ledger account of a party")
            << Steps{{u"sql"_s,
                      u"INSERT INTO Customers (CID, CName, MoienNo, CGID) VALUES (5, 'p', 1206, 1)"_s}}
            << moienDel << u"اين حساب معين در طرف حساب شماره 5"_s << ledger;
        QTest::newRow("ledger account of a party, by provider")
            << Steps{{u"sql"_s,
                      u"INSERT INTO Customers (CID, CName, MoienNo, CGID) VALUES (5, 'p', 1206, 1)"_s}}
            << QVariantList{u"apply"_s, u"MoienDSP1"_s, u"Moien"_s, 1206}
            << u"اين حساب معين در طرف حساب شماره 5"_s << ledger;
        QTest::newRow("ledger account of a bank account")
            << Steps{{u"sql"_s, u"INSERT INTO Bank (BankNo, BankName, Moien) VALUES (6, 'b', 1206)"_s}}
            << moienDel << u"اين حساب معين در حساب بانكي شماره 6"_s << ledger;
        QTest::newRow("ledger account of a loan")
            << Steps{{u"sql"_s, u"INSERT INTO Loan (LoanID, LoanName, MoienNo) VALUES (3, 'l', 1206)"_s}}
            << moienDel << u"اين حساب معين در وام شماره 3"_s << ledger;
        QTest::newRow("ledger account of a fixed asset")
            << Steps{{u"sql"_s,
                      u"INSERT INTO ConstProperty (PropNO, PropName, MoienNO) VALUES (4, 'a', 1206)"_s}}
            << moienDel << u"اين حساب معين در دارايي ثابت شماره 4"_s << ledger;
        // The catalogue's `NewTafzili` adds a detail account under 1206, which the reason expects
        // to be number 1.
        QTest::newRow("ledger account with a detail account under it")
            << Steps{{u"stmt"_s, u"NewTafzili"_s, u"MoienNo"_s, 1206, u"TafziliName"_s, u"t"_s}} << moienDel
            << u"اين حساب معين در حساب تفصيلي شماره 1 زير آن"_s << ledger;
        // A cash box on ledger 1206 with detail 0 keeps the ledger account as well.
        QTest::newRow("ledger account of an operator's cash box")
            << Steps{{u"SetHesabNo"_s, 1206, 0}} << moienDel << u"اين حساب معين در صندوق كاربر OP3"_s
            << ledger;
        // The fixed accounts the server posts to by number, unused or not.
        QTest::newRow("fixed ledger account")
            << Steps{} << QVariantList{u"MoienDel"_s, 1501} << u"اين حساب معين در حسابهاي ثابت برنامه"_s
            << u"SELECT COUNT(*) FROM Moien WHERE Moien = 1501"_s;
        // Neither 1501 nor 1702 is inserted by `records`, so the expected count of 1 afterwards
        // relies on the fresh book already holding these fixed accounts.
        QTest::newRow("fixed ledger account, by provider")
            << Steps{} << QVariantList{u"apply"_s, u"MoienDSP1"_s, u"Moien"_s, 1702}
            << u"اين حساب معين در حسابهاي ثابت برنامه"_s
            << u"SELECT COUNT(*) FROM Moien WHERE Moien = 1702"_s;
        QTest::newRow("fixed account group")
            << Steps{} << QVariantList{u"CollDel"_s, 15} << u"اين حساب كل در حسابهاي ثابت برنامه"_s
            << u"SELECT COUNT(*) FROM Coll WHERE Coll = 15"_s;
        // The scratch row's foreign key stops the provider's delete before
        // the check after the rows could tell it.
        QTest::newRow("ledger account in the voucher editor, by provider")
            << Steps{{u"stmt"_s, u"AccDetailCatchInsert"_s, u"RowNum"_s, 1, u"MoienNo"_s, 1206,
                      u"TafziliNo"_s, 0, u"Cost"_s, u"50"_s, u"Descr"_s, u"d"_s, u"sanadNum"_s, 0}}
            << QVariantList{u"apply"_s, u"MoienDSP1"_s, u"Moien"_s, 1206}
            << u"اين حساب معين در سند در دست ثبت كاربر OP3"_s << ledger;

        // Group 19 starts with nothing under it; the next rows name it only through B's steps.
        const QString group = u"SELECT COUNT(*) FROM Coll WHERE Coll = 19"_s;
        QTest::newRow("account group, unnamed")
            << Steps{} << QVariantList{u"CollDel"_s, 19} << QString() << group;
        // `NewMoien` adds a ledger account under group 19 and answers its number, which becomes
        // `{last}` in the refusal.
        QTest::newRow("account group with a ledger account under it")
            << Steps{{u"NewMoien"_s, 19, u"اجاره"_s}} << QVariantList{u"CollDel"_s, 19}
            << u"اين حساب كل در حساب معين شماره {last} زير آن"_s << group;
        QTest::newRow("account group with a ledger account under it, by provider")
            << Steps{{u"NewMoien"_s, 19, u"اجاره"_s}}
            << QVariantList{u"apply"_s, u"CollDSP1"_s, u"Coll"_s, 19}
            << u"اين حساب كل در حساب معين شماره {last} زير آن"_s << group;
        // Group 20 is already named by party group 2 from `records`, so the case needs no steps.
        QTest::newRow("account group of a party group")
            << Steps{} << QVariantList{u"CollDel"_s, 20} << u"اين حساب كل در گروه طرف حساب شماره 2"_s
            << u"SELECT COUNT(*) FROM Coll WHERE Coll = 20"_s;

        // The provider delete targets operator 3 while that operator is logged in as B.
        const QString operator3 = u"SELECT COUNT(*) FROM Operators WHERE UserID = 3"_s;
        const QVariantList deleteOperator3{u"apply"_s, u"OperatorsDSP1"_s, u"UserID"_s, 3};
        QTest::newRow("operator, unnamed") << Steps{} << deleteOperator3 << QString() << operator3;
        // Reuses the ledger voucher B saves, so B is named as the voucher's writer.
        QTest::newRow("operator who wrote a voucher")
            << postToLedger << deleteOperator3 << u"اين كاربر در سند شماره {last}"_s << operator3;
        // A sale row in the entry buffer, with no invoice saved, must keep its operator; the
        // reason names row 1.
        QTest::newRow("operator entering a sale")
            << Steps{{u"ClearSeltrashFactor"_s, -1, false},
                     {u"NewSelDetTrash"_s, -1, 1, 1, 1, 2.0, u"1000"_s, u"0"_s, QString()}}
            << deleteOperator3 << u"اين كاربر در رديف 1 فاكتور فروش در دست ثبت"_s << operator3;

        const QString item = u"SELECT COUNT(*) FROM Storage WHERE ItemID = 1"_s;
        const QVariantList deleteItem{u"apply"_s, u"StorageDSP1"_s, u"ItemID"_s, 1};
        QTest::newRow("item, unnamed") << Steps{} << deleteItem << QString() << item;
        // Rows a connection holds in memory alone: operator 3's open
        // pre-invoice (the open-invoice buffer), his opening voucher's
        // collected rows.
        const Steps preInvoice{{u"ClearSelFactor"_s, -1},
                               {u"NewSelDet"_s, -1, 1, 2, 1, 2.0, u"1000"_s, u"0"_s, QString()}};
        const QString inPreInvoice = u"در پيش فاكتور يا ارسال كالاي در دست ثبت كاربر OP3"_s;
        QTest::newRow("item in another operator's open pre-invoice")
            << preInvoice << deleteItem << u"اين كالا "_s + inPreInvoice << item;
        const QString storage = u"SELECT COUNT(*) FROM StName WHERE StorageNo = 2"_s;
        const QVariantList deleteStorage{u"apply"_s, u"StNameDSP1"_s, u"StorageNo"_s, 2};
        QTest::newRow("storage, unnamed") << Steps{} << deleteStorage << QString() << storage;
        QTest::newRow("storage in another operator's open pre-invoice")
            << preInvoice << deleteStorage << u"اين انبار "_s + inPreInvoice << storage;
        // Once `DelSelRow` removes row 1, the buffer names nothing, so the delete goes through and
        // the count expects 0.
        QTest::newRow("item of a row taken out of the open pre-invoice")
            << (preInvoice + Steps{{u"DelSelRow"_s, 1}}) << deleteItem << QString() << item;
        // An unsaved voucher row added through the operation gets the same refusal as the scratch
        // row written through the catalogue.
        QTest::newRow("detail account in another operator's opening voucher")
            << Steps{{u"InitNewSanad"_s}, {u"AccDetailCatchAddRecord"_s, 1, -1, u"700000"_s, 1605, 3, u"d"_s}}
            << tafziliDel << u"اين حساب تفصيلي در سند در دست ثبت كاربر OP3"_s << detail;
        // A stock count that is started but unsaved keeps its item.
        QTest::newRow("item in another operator's stock count being entered")
            << Steps{{u"StartSTG"_s, 1}, {u"NewSTG"_s, 1, 1, 1, 1, 7.0, QString()}} << deleteItem
            << u"اين كالا در انبارگرداني شماره 1"_s << item;
        QTest::newRow("item in another operator's sale being entered")
            << Steps{{u"ClearSeltrashFactor"_s, -1, false},
                     {u"NewSelDetTrash"_s, -1, 1, 1, 1, 2.0, u"1000"_s, u"0"_s, QString()}}
            << deleteItem << u"اين كالا در فاكتور فروش در دست ثبت كاربر OP3"_s << item;

        // A party goes with its ledger account: what names the account
        // keeps the party.
        QTest::newRow("party whose account a deleted voucher's kept row names")
            << Steps{{u"NewCustomer"_s, u"رضا"_s, 1, QString(), QString(), QString(), u"0"_s, u"C9"_s, 1},
                     {u"sql"_s, u"INSERT INTO AccDetailTrash (SanadNum, RowNum, MoienNo, TafziliNo, Cost) "
                                "VALUES (8, 1, 1102, 0, 50)"_s}}
            << QVariantList{u"DeleteCustomer"_s, 2,         u"C9"_s,   u"رضا"_s, 1,
                            QString(),           QString(), QString(), u"0"_s}
            << u"اين حساب معين در سابقه سند شماره 8"_s << u"SELECT COUNT(*) FROM Customers WHERE CID = 2"_s;

        // Party group 2 is named by nothing until a party row points its CGID at it.
        const QString partyGroup = u"SELECT COUNT(*) FROM CustGroup WHERE CGID = 2"_s;
        // The same call with its flag set is used as the party group's delete here and in
        // `addIntoADeletedGroup`.
        const QVariantList deleteGroup2{
            u"InsertUpdateCustGroup"_s, 2, QString(), 0, true, 0, u"عمده"_s, 0, 0};
        QTest::newRow("party group, unnamed") << Steps{} << deleteGroup2 << QString() << partyGroup;
        // The party stands on ledger 1101 and group 2, so only the group link is what keeps group
        // 2.
        QTest::newRow("party group of a party")
            << Steps{{u"sql"_s,
                      u"INSERT INTO Customers (CID, CName, MoienNo, CGID) VALUES (5, 'p', 1101, 2)"_s}}
            << deleteGroup2 << u"اين گروه طرف حساب در طرف حساب شماره 5"_s << partyGroup;
    }
    // Runs each data row through the shared B-names, A-removes sequence.
    void deleteOfWhatIsNamed()
    {
        QFETCH(Steps, named);
        QFETCH(QVariantList, remove);
        QFETCH(QString, reason);
        QFETCH(QString, count);
        removeWhatBNamed(named, remove, reason, count);
    }

    // Operator 3's open pre-invoice keeps its item and storage: the
    // administrator's deletes are refused, nothing deleted, and the
    // pre-invoice then saves. A pre-invoice left unsaved goes with its
    // connection, and then names nothing.
    void openPreInvoiceKeepsWhatItNames()
    {
        auto a = m_f.login(1);
        auto b = m_f.login(3);
        // B opens a pre-invoice with item 1 in storage 2, quantity 2, at a unit price of 4000, and
        // keeps it unsaved.
        call(*b, u"ClearSelFactor"_s, {-1});
        call(*b, u"NewSelDet"_s, {-1, 1, 2, 1, 2.0, u"4000"_s, u"0"_s, QString()});
        // Both refusals share this tail and differ only in the noun naming the record.
        const QString tail =
            u" در پيش فاكتور يا ارسال كالاي در دست ثبت كاربر OP3 آمده است و حذف نمي شود،"_s + kCannotSave;
        QCOMPARE(serverMessage([&] {
                     run(m_f, *a, {u"apply"_s, u"StorageDSP1"_s, u"ItemID"_s, 1});
                 }),
                 u"اين كالا"_s + tail);
        QCOMPARE(serverMessage([&] {
                     run(m_f, *a, {u"apply"_s, u"StNameDSP1"_s, u"StorageNo"_s, 2});
                 }),
                 u"اين انبار"_s + tail);
        // After both refusals, neither the item nor the storage may be gone.
        QCOMPARE(m_f.value(u"SELECT COUNT(*) FROM Storage WHERE ItemID = 1"_s).toInt(), 1);
        QCOMPARE(m_f.value(u"SELECT COUNT(*) FROM StName WHERE StorageNo = 2"_s).toInt(), 1);

        // Saving B's pre-invoice after the refused deletes must still succeed and answer a
        // positive invoice number.
        const int saved =
            call(*b, u"NewPreSelFactor"_s, {-1, 1, u"متفرقه"_s, kWorkingDate, u"8000"_s, u"0"_s}).toInt();
        QVERIFY(saved > 0);
        // The saved row must carry the same item, storage and quantity, showing the refused
        // deletes left B's buffer intact.
        QCOMPARE(m_f.rows(u"SELECT ItemID, StorageNo, ItemNum FROM SelDet WHERE FactNum = ?"_s, {saved}),
                 (QList<QVariantList>{{1, 2, 2.0}}));

        // An unsaved pre-invoice of an item nothing else names.
        m_f.rows(u"INSERT INTO Storage (ItemID, ItemName, Model, Unit1, Div1, TafziliNo, SVisible) "
                 "VALUES (2, 'مهره', 'M6', 'عدد', 1, 0, 1)"_s);
        // Item 2 is added straight into the book, so only B's second open pre-invoice names it.
        call(*b, u"ClearSelFactor"_s, {-1});
        call(*b, u"NewSelDet"_s, {-1, 2, 1, 1, 1.0, u"100"_s, u"0"_s, QString()});
        const QVariantList deleteItem2{u"apply"_s, u"StorageDSP1"_s, u"ItemID"_s, 2};
        // While B's connection lives, its in-memory row alone is enough to refuse the delete.
        QCOMPARE(serverMessage([&] { run(m_f, *a, deleteItem2); }), u"اين كالا"_s + tail);
        // Closing B's client ends its connection, and its unsaved buffer goes with it.
        b.reset();
        // Session teardown is awaited for up to 5000 ms until only A remains; deleting earlier
        // could still find B's buffer.
        QVERIFY(QTest::qWaitFor([&] { return m_f.server().sessionCount() == 1; }, 5000));
        // With B's session gone nothing names item 2, so the delete goes through and the row is
        // removed.
        QCOMPARE(serverMessage([&] { run(m_f, *a, deleteItem2); }), QString());
        QCOMPARE(m_f.value(u"SELECT COUNT(*) FROM Storage WHERE ItemID = 2"_s).toInt(), 0);
    }

    // A key changed through a provider is the delete of the old key: the
    // administrator renumbers a record operator 3 has just named; refused
    // with the row named, the old key kept; a record nothing names takes
    // its new number.
    void keyChangeOfWhatIsNamed_data()
    {
        QTest::addColumn<Steps>("named");
        QTest::addColumn<QVariantList>("change");
        QTest::addColumn<QString>("reason"); // empty: renumbered
        QTest::addColumn<QString>("count");  // rows of the old key left

        // One sale row in B's entry buffer, referring to item 1 and storage 1.
        const Steps enterSale{{u"ClearSeltrashFactor"_s, -1, false},
                              {u"NewSelDetTrash"_s, -1, 1, 1, 1, 2.0, u"1000"_s, u"0"_s, QString()}};
        const QString item = u"SELECT COUNT(*) FROM Storage WHERE ItemID = 1"_s;
        // Renumbering item 1 to 9611 through the provider counts as deleting key 1.
        const QVariantList renumberItem{u"change"_s, u"StorageDSP1"_s, u"ItemID"_s, 1, u"ItemID"_s, 9611};
        QTest::newRow("item, unnamed") << Steps{} << renumberItem << QString() << item;
        QTest::newRow("item in a sale being entered")
            << enterSale << renumberItem << u"اين كالا در فاكتور فروش در دست ثبت كاربر OP3"_s << item;
        // The expected count of 1 for storage 1 relies on the fresh book holding that storage,
        // since `records` adds only storage 2.
        QTest::newRow("storage in a sale being entered")
            << enterSale << QVariantList{u"change"_s, u"StNameDSP1"_s, u"StorageNo"_s, 1, u"StorageNo"_s, 9}
            << u"اين انبار در فاكتور فروش در دست ثبت كاربر OP3"_s
            << u"SELECT COUNT(*) FROM StName WHERE StorageNo = 1"_s;
        const Steps postToLedger{{u"InitNewSanad"_s},
                                 {u"AccDetailCatchAddRecord"_s, 1, -1, u"500"_s, 1206, 0, u"d"_s},
                                 {u"AccDetailCatchAddRecord"_s, 2, -1, u"-500"_s, 1001, 0, u"d"_s},
                                 {u"SaveCatchSanad"_s}};
        QTest::newRow("ledger account posted to")
            << postToLedger << QVariantList{u"change"_s, u"MoienDSP1"_s, u"Moien"_s, 1206, u"Moien"_s, 9206}
            << u"اين حساب معين در سند شماره {last}"_s << u"SELECT COUNT(*) FROM Moien WHERE Moien = 1206"_s;
        // A fixed ledger account keeps its number even when nothing has posted to it.
        QTest::newRow("fixed ledger account")
            << Steps{} << QVariantList{u"change"_s, u"MoienDSP1"_s, u"Moien"_s, 1501, u"Moien"_s, 1509}
            << u"اين حساب معين در حسابهاي ثابت برنامه"_s
            << u"SELECT COUNT(*) FROM Moien WHERE Moien = 1501"_s;
        QTest::newRow("ledger account in the voucher editor")
            << Steps{{u"stmt"_s, u"AccDetailCatchInsert"_s, u"RowNum"_s, 1, u"MoienNo"_s, 1206,
                      u"TafziliNo"_s, 0, u"Cost"_s, u"50"_s, u"Descr"_s, u"d"_s, u"sanadNum"_s, 0}}
            << QVariantList{u"change"_s, u"MoienDSP1"_s, u"Moien"_s, 1206, u"Moien"_s, 9206}
            << u"اين حساب معين در سند در دست ثبت كاربر OP3"_s
            << u"SELECT COUNT(*) FROM Moien WHERE Moien = 1206"_s;
        // A change matches on its first pair only, so this row is found by TafziliNo 3 alone. The
        // count stays confined to ledger 1605.
        QTest::newRow("detail account posted to")
            << Steps{{u"InitNewSanad"_s},
                     {u"AccDetailCatchAddRecord"_s, 1, -1, u"700"_s, 1605, 3, u"d"_s},
                     {u"AccDetailCatchAddRecord"_s, 2, -1, u"-700"_s, 1001, 0, u"d"_s},
                     {u"SaveCatchSanad"_s}}
            << QVariantList{u"change"_s, u"TafziliDSP1"_s, u"TafziliNo"_s, 3, u"TafziliNo"_s, 55}
            << u"اين حساب تفصيلي در سند شماره {last}"_s
            << u"SELECT COUNT(*) FROM Tafzili WHERE MoienNo = 1605 AND TafziliNo = 3"_s;
        // A saved sales invoice 7 names party 41, so renumbering the party to 941 is refused.
        QTest::newRow("party of a sales invoice")
            << Steps{{u"sql"_s,
                      u"INSERT INTO Customers (CID, CName, MoienNo, CGID) VALUES (41, 'p', 1101, 1)"_s},
                     {u"sql"_s, u"INSERT INTO SelFactor (FactNum, CID, Pre1) VALUES (7, 41, 0)"_s}}
            << QVariantList{u"change"_s, u"CustomersDSP1"_s, u"CID"_s, 41, u"CID"_s, 941}
            << u"اين طرف حساب در فاكتور فروش شماره 7"_s << u"SELECT COUNT(*) FROM Customers WHERE CID = 41"_s;
        // An issued cheque on bank account 6 keeps that number; the refusal quotes its cheque
        // number, Q5.
        QTest::newRow("bank account of an issued cheque")
            << Steps{{u"sql"_s, u"INSERT INTO Bank (BankNo, BankName, Moien) VALUES (6, 'b', 1206)"_s},
                     {u"sql"_s, u"INSERT INTO CheckOut (CheckID, BankNo, CheckNum, Cost, SanadNum, State) "
                                "VALUES (5, 6, 'Q5', 100, 0, 0)"_s}}
            << QVariantList{u"change"_s, u"BankDSP1"_s, u"BankNo"_s, 6, u"BankNo"_s, 9}
            << u"اين حساب بانكي در چك پرداختي شماره Q5"_s << u"SELECT COUNT(*) FROM Bank WHERE BankNo = 6"_s;
    }
    // A key change takes the same path as a delete, with the change step in A's place.
    void keyChangeOfWhatIsNamed()
    {
        QFETCH(Steps, named);
        QFETCH(QVariantList, change);
        QFETCH(QString, reason);
        QFETCH(QString, count);
        removeWhatBNamed(named, change, reason, count);
    }

    // Operator 3 lists the groups and opens a new party or item (or moves a
    // party to another group); the administrator deletes the group
    // meanwhile; the write is refused naming the group, nothing written.
    void addIntoADeletedGroup_data()
    {
        QTest::addColumn<QVariantList>("deleteGroup");
        QTest::addColumn<QVariantList>("add");
        QTest::addColumn<QString>("reason");
        // B adds a party into group 2 after A has deleted that group.
        QTest::newRow("party into a deleted party group")
            << QVariantList{u"InsertUpdateCustGroup"_s, 2, QString(), 0, true, 0, u"عمده"_s, 0, 0}
            << QVariantList{u"NewCustomer"_s, u"رضا"_s, 1,       QString(), QString(),
                            QString(),        u"0"_s,   u"C9"_s, 2}
            << u"گروه طرف حساب شماره 2 در دفتر نيست،"_s;
        // Item group 4 is the one A adds at the start of every case, then deletes here before B's
        // new item names it.
        QTest::newRow("item into a deleted item group")
            << QVariantList{u"InsertUpdateStGroup"_s, 4, QString(), true, u"لوازم"_s}
            << QVariantList{u"NewItem"_s, u"مهره"_s, u"M8"_s, u"عدد"_s,  QString(), 1.0,  0.0, 0.0,
                            u"0"_s,       u"0"_s,    0.0,     QString(), 1,         5101, 4,   0.0}
            << u"گروه كالاي شماره 4 در دفتر نيست،"_s;
        // Moving party 1 into the deleted group through the provider must be refused just like
        // adding a new party there.
        QTest::newRow("party moved into a deleted party group, by provider")
            << QVariantList{u"InsertUpdateCustGroup"_s, 2, QString(), 0, true, 0, u"عمده"_s, 0, 0}
            << QVariantList{u"change"_s, u"CustomersDSP1"_s, u"CID"_s, 1, u"CGID"_s, 2}
            << u"گروه طرف حساب شماره 2 در دفتر نيست،"_s;
        QTest::newRow("ledger account into a deleted account group")
            << QVariantList{u"CollDel"_s, 19} << QVariantList{u"NewMoien"_s, 19, u"اجاره"_s}
            << u"حساب كل شماره 19 در دفتر نيست،"_s;
        QTest::newRow("party moved onto a deleted ledger account, by provider")
            << QVariantList{u"MoienDel"_s, 1206}
            << QVariantList{u"change"_s, u"CustomersDSP1"_s, u"CID"_s, 1, u"MoienNo"_s, 1206}
            << u"طرف حساب شماره 1 بر حساب معين 1206 است كه در دفتر نيست،"_s;
        // A scratch voucher row on the deleted ledger account is refused at the catalogue
        // statement.
        QTest::newRow("voucher row on a deleted ledger account")
            << QVariantList{u"MoienDel"_s, 1206} << QVariantList{u"stmt"_s,      u"AccDetailCatchInsert"_s,
                                                                 u"RowNum"_s,    1,
                                                                 u"MoienNo"_s,   1206,
                                                                 u"TafziliNo"_s, 0,
                                                                 u"Cost"_s,      u"50"_s,
                                                                 u"Descr"_s,     u"d"_s,
                                                                 u"sanadNum"_s,  0}
            << u"حساب معين 1206 در دفتر نيست،"_s;
        QTest::newRow("detail account under a deleted ledger account")
            << QVariantList{u"MoienDel"_s, 1206}
            << QVariantList{u"stmt"_s, u"NewTafzili"_s, u"MoienNo"_s, 1206, u"TafziliName"_s, u"حمل"_s}
            << u"حساب معين 1206 در دفتر نيست،"_s;
        // An older book lost a ledger account the item groups' detail
        // accounts stand under: a new group is not added there.
        QTest::newRow("item group under a deleted ledger account")
            << QVariantList{u"sql"_s, u"DELETE FROM Moien WHERE Moien = 1601"_s}
            << QVariantList{u"InsertUpdateStGroup"_s, -1, u"ابزار"_s, false, QString()}
            << u"حساب تفصيلي 5 بر حساب معين 1601 است كه در دفتر نيست،"_s;
    }
    void addIntoADeletedGroup()
    {
        QFETCH(QVariantList, deleteGroup);
        QFETCH(QVariantList, add);
        QFETCH(QString, reason);
        auto a = m_f.login(1);
        auto b = m_f.login(3);
        // A adds item group 4 before B reads anything, so the item case has a group to delete.
        run(m_f, *a, {u"InsertUpdateStGroup"_s, 4, u"لوازم"_s, false, QString()});
        // The snapshot counts the master tables and concatenates every party's CGID and MoienNo,
        // so an edit that changes a party's group or account shows up as well as an add.
        const auto books = [&] {
            return m_f.rows(u"SELECT (SELECT COUNT(*) FROM Customers), (SELECT COUNT(*) FROM Moien), "
                            "(SELECT COUNT(*) FROM Storage), (SELECT COUNT(*) FROM Coll), "
                            "(SELECT GROUP_CONCAT(CGID) FROM Customers), (SELECT GROUP_CONCAT(MoienNo) FROM "
                            "Customers), (SELECT COUNT(*) FROM StGroups), (SELECT COUNT(*) FROM Tafzili), "
                            "(SELECT COUNT(*) FROM AccTrash)"_s);
        };
        // B reads the party groups first, expecting two, so its later write is based on a list
        // that A's delete then makes stale.
        QCOMPARE(request(*b, u"fetch"_s, u"DSP1"_s, {}, u"CustGroupList"_s).value(u"rows"_s).toArray().size(),
                 2);
        run(m_f, *a, deleteGroup);
        // Taken after A's delete, so only B's write is compared against it.
        const QList<QVariantList> before = books();
        // Unlike the delete refusals, this text is the reason followed directly by `kCannotSave`.
        QCOMPARE(serverMessage([&] { run(m_f, *b, add); }), reason + kCannotSave);
        QCOMPARE(books(), before);
    }

    // A number read before the write that another connection took
    // meanwhile: another operator's detail account of the number a new
    // item group was given, a scratch row of the number the same operator
    // wrote from another window. Refused naming the number ("{n}": the value of
    // `numberSql` after the other write), nothing written.
    void numberTakenMeanwhile_data()
    {
        QTest::addColumn<int>("otherOperator");
        QTest::addColumn<QVariantList>("other");
        QTest::addColumn<QVariantList>("add"); // an argument "{n}" is the number
        QTest::addColumn<QString>("numberSql");
        QTest::addColumn<QString>("told");
        QTest::addColumn<QString>("count");
        // Operator 1 adds a detail account under 5101, and its number becomes `{n}`. B then asks
        // for an item group of that number, which would need the same detail account.
        QTest::newRow("item group numbered as a new detail account")
            << 1 << QVariantList{u"stmt"_s, u"NewTafzili"_s, u"MoienNo"_s, 5101, u"TafziliName"_s, u"حمل"_s}
            << QVariantList{u"InsertUpdateStGroup"_s, u"{n}"_s, u"ابزار"_s, false, QString()}
            << u"SELECT MAX(TafziliNo) FROM Tafzili WHERE MoienNo = 5101"_s
            << u"حساب تفصيلي شماره {n} زير حساب معين 5101 هم اكنون ثبت شده است؛ ممكن است كاربر ديگري آن را "
               "ثبت كرده باشد. اطلاعات را دوباره بخوانيد."_s
            << u"SELECT (SELECT COUNT(*) FROM StGroups) * 1000 + (SELECT COUNT(*) FROM Tafzili)"_s;
        const QVariantList scratchRow{u"stmt"_s,      u"AccDetailCatchInsert"_s,
                                      u"RowNum"_s,    1,
                                      u"MoienNo"_s,   1206,
                                      u"TafziliNo"_s, 0,
                                      u"Cost"_s,      u"50"_s,
                                      u"Descr"_s,     u"d"_s,
                                      u"sanadNum"_s,  0};
        // Operator 3 writes the same scratch row twice on one connection. `SELECT 1` makes `{n}`
        // the row number 1, and the count holds the scratch rows times 1000 plus their cost.
        QTest::newRow("scratch row of a number written from another window")
            << 3 << scratchRow << scratchRow << u"SELECT 1"_s
            << u"رديف {n} سند در دست ثبت شما هم اكنون ثبت شده است (شايد از پنجره ديگري)؛ سند در دست ثبت را "
               "دوباره بخوانيد."_s
            << u"SELECT COUNT(*) * 1000 + SUM(Cost) FROM AccTrash"_s;
    }
    void numberTakenMeanwhile()
    {
        QFETCH(int, otherOperator);
        QFETCH(QVariantList, other);
        QFETCH(QVariantList, add);
        QFETCH(QString, numberSql);
        QFETCH(QString, told);
        QFETCH(QString, count);
        // Operator 3's other window shares its connection.
        auto b = m_f.login(3);
        auto a = otherOperator == 3 ? nullptr : m_f.login(otherOperator);
        run(m_f, a ? *a : *b, other);
        // The number is read after the other write, so it is the one that write just took.
        const QString n = m_f.value(numberSql).toString();
        // Any argument equal to "{n}" becomes that number as an integer. `add` is this case's own
        // fetched copy.
        for (QVariant &v : add)
            if (v == QVariant(u"{n}"_s))
                v = n.toInt();
        // Taken after the other write, so only B's refused write is compared against it.
        const QVariant before = m_f.value(count);
        QCOMPARE(serverMessage([&] { run(m_f, *b, add); }), QString(told).replace(u"{n}"_s, n));
        QCOMPARE(m_f.value(count), before);
    }

    // A new number is never one that rows still name, here those of an older
    // book whose record was deleted before deletes were guarded, or of a
    // deleted asset whose changes of value stay: the next detail account,
    // ledger account, account group, party or item group, party, bank
    // account, item and fixed asset pass over them, and the number a
    // window shows before the add ("next") is the one given.
    void newNumbersPassOverNamedOnes_data()
    {
        QTest::addColumn<QString>("older");
        QTest::addColumn<QVariantList>("next");
        QTest::addColumn<QVariantList>("add");
        QTest::addColumn<QString>("number");
        QTest::addColumn<int>("expected");
        // Voucher row 1 names detail account 7 under 1605, which has only detail account 3. The
        // new detail account must be 8, not 4.
        QTest::newRow("detail account")
            << u"INSERT INTO AccDetail (SanadNum, RowNum, MoienNo, TafziliNo, Cost) VALUES (1, 1, 1605, 7, 700000)"_s
            << QVariantList{}
            << QVariantList{u"stmt"_s, u"NewTafzili"_s, u"MoienNo"_s, 1605, u"TafziliName"_s, u"تازه"_s}
            << u"SELECT TafziliNo FROM Tafzili WHERE MoienNo = 1605 AND TafziliName = 'تازه'"_s << 8;
        // Only the voucher row names 1201; the new ledger account under group 12 is expected to be
        // 1202.
        QTest::newRow("ledger account")
            << u"INSERT INTO AccDetail (SanadNum, RowNum, MoienNo, TafziliNo, Cost) VALUES (1, 1, 1201, 0, 500)"_s
            << QVariantList{} << QVariantList{u"NewMoien"_s, 12, u"تازه"_s}
            << u"SELECT Moien FROM Moien WHERE MoienName = 'تازه'"_s << 1202;
        // A ledger account 2101 standing on group 21 makes the next account group 22.
        QTest::newRow("account group")
            << u"INSERT INTO Moien (Moien, Coll, MoienName) VALUES (2101, 21, 'x')"_s << QVariantList{}
            << QVariantList{u"NewColl"_s, u"تازه"_s, 0, 0}
            << u"SELECT Coll FROM Coll WHERE CollName = 'تازه'"_s << 22;
        // A party names group 6, so both the group number shown before the add and the one given
        // are expected to be 7.
        QTest::newRow("party group")
            << u"INSERT INTO Customers (CID, CName, MoienNo, CGID) VALUES (5, 'p', 1101, 6)"_s
            << QVariantList{u"fetch"_s, u"NextCustGroupNo"_s}
            << QVariantList{u"InsertUpdateCustGroup"_s, -1, u"تازه"_s, 11, false, 0, QString(), 0, 0}
            << u"SELECT CGID FROM CustGroup WHERE CGName = 'تازه'"_s << 7;
        // An item standing on detail account 5 makes the next item group 6, both as previewed and
        // as added.
        QTest::newRow("item group")
            << u"INSERT INTO Storage (ItemID, ItemName, Model, Div1, TafziliNo) VALUES (2, 'x', 'y', 1, 5)"_s
            << QVariantList{u"fetch"_s, u"NextStGroupNo"_s}
            << QVariantList{u"InsertUpdateStGroup"_s, -1, u"تازه"_s, false, QString()}
            << u"SELECT TafziliNo FROM StGroups WHERE GroupName = 'تازه'"_s << 6;
        // A pre-invoice names party 7, so `NextCID` and the new party must both be 8.
        QTest::newRow("party named by a pre-invoice")
            << u"INSERT INTO SelFactor (FactNum, CID, Pre1) VALUES (4, 7, 1)"_s << QVariantList{u"NextCID"_s}
            << QVariantList{u"NewCustomer"_s, u"تازه"_s, 1,       QString(), QString(),
                            QString(),        u"0"_s,    u"C9"_s, 1}
            << u"SELECT CID FROM Customers WHERE CName = 'تازه'"_s << 8;
        // A received cheque passed to party 7 (`SelCID`) names it just as a pre-invoice does, so
        // the new party is 8.
        QTest::newRow("party named by a received cheque it was passed to")
            << u"INSERT INTO CheckIn (CheckID, CID, SelCID, CheckNum, Cost, State) VALUES (9, 1, 7, '44', 100, 0)"_s
            << QVariantList{u"NextCID"_s}
            << QVariantList{u"NewCustomer"_s, u"تازه"_s, 1,       QString(), QString(),
                            QString(),        u"0"_s,    u"C9"_s, 1}
            << u"SELECT CID FROM Customers WHERE CName = 'تازه'"_s << 8;
        // An issued cheque from bank account 4 makes the new bank account 5.
        QTest::newRow("bank account")
            << u"INSERT INTO CheckOut (CheckID, BankNo, CheckNum, Cost, CMoien, CTafzili, State) "
               "VALUES (9, 4, '44', 100, 1605, 3, 0)"_s
            << QVariantList{} << QVariantList{u"NewBank"_s, u"تازه"_s, u"مركزي"_s, 12, u"123-4"_s, QString()}
            << u"SELECT BankNo FROM Bank WHERE BankName = 'تازه'"_s << 5;
        // A sale row of item 9 makes `GetNextItemID` and the new item both 10.
        QTest::newRow("item")
            << u"INSERT INTO SelDet (FactNum, RowNum, ItemID, StorageNo, ItemNum, UnitPrice) "
               "VALUES (4, 1, 9, 1, 1, 1000)"_s
            << QVariantList{u"GetNextItemID"_s}
            << QVariantList{u"NewItem"_s, u"تازه"_s, u"M8"_s, u"عدد"_s,  QString(), 1.0,  0.0, 0.0,
                            u"0"_s,       u"0"_s,    0.0,     QString(), 1,         5101, 0,   0.0}
            << u"SELECT ItemID FROM Storage WHERE ItemName = 'تازه'"_s << 10;
        // A fixed asset's change-of-value row for asset 3 remains, so the new asset is 4.
        QTest::newRow("fixed asset")
            << u"INSERT INTO Destroy (PropNo, DestNo, SanadNum, DestCost) VALUES (3, 1, 0, 100)"_s
            << QVariantList{} << QVariantList{u"AddProperty"_s, 1206, 1001, 1000.0, 1405,  u"تازه"_s,
                                              QString(),        0,    0,    0,      false, QString(),
                                              QString()}
            << u"SELECT PropNO FROM ConstProperty WHERE PropName = 'تازه'"_s << 4;
    }
    void newNumbersPassOverNamedOnes()
    {
        QFETCH(QString, older);
        QFETCH(QVariantList, next);
        QFETCH(QVariantList, add);
        QFETCH(QString, number);
        QFETCH(int, expected);
        // The older row is written before anyone logs in, as a row another program or an older
        // book left.
        m_f.rows(older);
        auto a = m_f.login(1);
        // A case with no preview step checks only the number the add gives.
        if (!next.isEmpty())
            QCOMPARE(run(m_f, *a, next).toInt(), expected);
        // The add's own answer is not used; the number is read back from the book by name.
        run(m_f, *a, add);
        QCOMPARE(m_f.value(number).toInt(), expected);
    }
};

// Runs the test class without a GUI application object.
QTEST_GUILESS_MAIN(TstMasterUse)
#include "tst_masteruse.moc"

// The books' rules over the socket, as a peer program calls the server and as
// two operators meet: every document that breaks a rule of the books is
// refused with window message 121 naming the document and the rule, and
// nothing is written; the same document with agreeing parts is accepted.

#include "server/session/tkorvalis.h"
#include "tests/support/serverfixture.h"
#include "tests/support/servermessage.h"

#include <QCborArray>
#include <QCborMap>

using namespace korvalis;
using namespace korvalis::test;
using namespace Qt::StringLiterals;

namespace {

// The party name given to the sale, purchase, pre-invoice and guarantee builders below; the tests
// pass it as a plain string and never check it back.
const QString kParty = QStringLiteral("متفرقه");
// Tail of a refusal as the client shows it. Expected messages are the rule's own text followed by
// this, so a reason table entry ends at its comma and this suffix is added in the test body. Note
// the leading space. The deleted-sale instalment test compares its message without it.
const QString kCannotSave = QStringLiteral(" امکان ثبت وجود ندارد.");

// One call: an operation and its arguments, or "sql:" and a statement the
// test runs on the period file itself (the book as another path left it).
using Calls = QList<QVariantList>;

// Cash, cheques and credit of a document's final amount.
struct Paid
{
    // Cash has no default, so a brace list of one value sets cash alone and leaves cheques and
    // credit at "0". For example, {u"3000"_s} means 3,000 cash, 0 in cheques and 0 on credit.
    QString cash;
    QString cheques = QStringLiteral("0");
    QString credit = QStringLiteral("0");
};

// Builds a NewSelFactor call whose argument order must match what the server reads. Only total,
// the three settlement parts, date, customer and takhfif vary here. For example, sale("30000",
// {"0", "30000"}) sends 0 cash, 30,000 in cheques and 0 credit. The server then needs received
// cheques summing to 30,000.
QVariantList sale(const QString &total, const Paid &paid, int date = 14050310, int cid = 1,
                  const QString &takhfif = QStringLiteral("0"))
{
    // Positions: the -1 comes before the customer, then party, date and total; one "0" sits
    // between total and cash; takhfif follows credit. The remaining trailing values are the same
    // for each sale these tests send.
    return {u"NewSelFactor"_s, -1,      cid, kParty, date,  total, u"0"_s,    paid.cash, paid.cheques,
            paid.credit,       takhfif, 0,   u"0"_s, false, 0,     QString(), 0};
}
// The whole total goes to cash, so settlement agrees with the header by construction. A refusal of
// a cashSale call therefore comes from the rows, the date or the bounds, not from settlement.
QVariantList cashSale(const QString &total, int date = 14050310)
{
    // Brace-initialises Paid with cash only (see Paid).
    return sale(total, {total}, date);
}
// The date is fixed at 14050310. Only total and settlement vary between the purchase tests.
QVariantList purchase(const QString &total, const Paid &paid)
{
    return {u"NewBuyFactor"_s, 1,           kParty, 14050310, u"-1"_s,  total, u"0"_s,   paid.cash,
            paid.cheques,      paid.credit, u"0"_s, false,    u"F-1"_s, 0,     QString()};
}
// Sent before the saleRow calls of each sale preparation here. The rows added after it are the
// ones the following sale header saves.
const QVariantList kOpenSale{u"ClearSeltrashFactor"_s, -1, false};
// The purchase counterpart of kOpenSale, sent before purchaseRow calls.
const QVariantList kOpenPurchase{u"ClearBuytrashFactor"_s, -1, false};
// Storage and row default to 1. A second row must pass row 2 explicitly, as the two-row cases do.
// The count is a double so that 2e9 and 1e300 reach the server as numbers, not text.
QVariantList saleRow(int item, double num, const QString &price, int storage = 1, int row = 1)
{
    // The price travels as text; the "0" after it is a fixed value of every sale row built here.
    return {u"NewSelDetTrash"_s, -1, item, storage, row, num, price, u"0"_s, QString()};
}
// Like saleRow but without the "0" slot after the price. The server's purchase row call takes one
// argument fewer.
QVariantList purchaseRow(int item, double num, const QString &price, int storage = 1, int row = 1)
{
    return {u"NewBuyDetTrash"_s, -1, item, storage, row, num, price, QString()};
}
// A received cheque waiting for the document being prepared.
QVariantList receivedCheque(const QString &cost, int passDate = 14050601)
{
    // Sent before the document header, so the header's cheque part has a cheque to match. A sale
    // of 30,000 on cheques with this cheque of 30,000 is accepted. The same cheque with a
    // credit-only header is refused, because the cheque part 0 is not the cheques' 30,000.
    return {u"AddDependentCheckIn"_s,
            1,
            u"ملت"_s,
            u"C7"_s,
            u"مركزي"_s,
            u"77"_s,
            cost,
            14050301,
            passDate,
            u"فروش"_s};
}
// Rows of the connection's open invoice buffer (the stock documents and the
// pre-invoices take theirs from it).
QVariantList bufferRow(int item, int storage, double num, const QString &price = u"0"_s, int row = 1,
                       int factNum = -1)
{
    // The row number is passed twice, as a number and as its text in the last slot. factNum -1
    // targets the buffer being prepared. The pre-invoice test passes 1 to add a row to pre-invoice
    // 1 once it is loaded.
    return {u"NewSelDet"_s, factNum, item, storage, row, num, price, u"0"_s, QString::number(row)};
}
// Opens the connection's invoice buffer before bufferRow calls. Transfers, stock increases,
// production sends and new pre-invoices take their rows from it.
const QVariantList kOpenBuffer{u"ClearSelFactor"_s, -1};
// Pre-invoice 1: 2 of item 1 at 49,000 (98,000) saved from the buffer.
const Calls kPreInvoice{kOpenBuffer,
                        bufferRow(1, 1, 2, u"49000"_s),
                        {u"NewPreSelFactor"_s, 1, 1, kParty, 14050310, u"98000"_s, u"0"_s}};
// Loads saved pre-invoice 1. In itemDeletedWhileInAnOpenPreInvoice, sending it again drops the
// unsaved row of item 3. After that the delete of item 3 goes through.
const QVariantList kOpenPreInvoice{u"SetSelSaveTables"_s, 1};
// Registers pre-invoice 1 as a sale dated 14050311. With no discount or other costs, the total
// must equal the rows' 98,000: 40,000 is refused. The settlement parts must add up to it and be
// backed by cheques: 68,000 cash + 30,000 cheque is accepted only with a 30,000 cheque sent first.
QVariantList registerPreInvoice(const QString &total, const Paid &paid)
{
    return {u"SavePreSelFactor"_s, 1,           1,      kParty, 14050311, total, u"0"_s, paid.cash,
            paid.cheques,          paid.credit, u"0"_s, 0,      u"0"_s,   0};
}
// Sender and receiver are ledger accounts, each with detail 0. The shown rules: cost above 0,
// sender not equal to receiver, the receiver in the chart, and discount not above cost. 50 off
// 1,000 is accepted; 2,000 off 1,000 is refused.
QVariantList payPool(int sender, int receiver, const QString &cost, const QString &discount = u"0"_s)
{
    return {u"PayPool"_s, sender, 0, receiver, 0, cost, discount, QString(), 0, u"بابت"_s, false, 0};
}
// moien is the account on the other side of the transfer. 1001 by default is accepted, 9999 is not
// in the chart, and 1101 is refused as a transfer from an account to itself. The date defaults to
// a valid day; 0 is refused.
QVariantList transferIn(const QString &cost, int moien = 1001, int date = 14050310)
{
    return {u"CreateNewHavalehIn"_s, 1, cost, date, u"اجاره"_s, u"ملت"_s, u"مركزي"_s, moien, 0, 0};
}
// Same account rules as transferIn but a different argument layout and no date parameter. Only the
// account and cost vary.
QVariantList transferOut(const QString &cost, int moien = 1001)
{
    return {u"CreateNewHavalehOut"_s,
            1,
            cost,
            14050310,
            u"اجاره"_s,
            u"ملت"_s,
            u"مركزي"_s,
            moien,
            0,
            QString(),
            0,
            0};
}
// One plan line: number, cost and due date. The tests send the numbers 1 and 2 in order, before
// the sale header that uses the plan.
QVariantList instalment(int no, const QString &cost, int date)
{
    return {u"NewAghsatDet"_s, no, cost, date, false, QString(), u"قسط"_s, 77};
}
// An instalment sale of 3 of item 1 at 2,000 (6,000): 1,000 in cash, 5,000
// financed, 5,600 in the plan of two instalments sent before it.
const Calls kOpenInstalmentSale{kOpenSale, {u"ClearAghsat"_s}};
// The header's figures fit together: 3 × 2,000 = 6,000 total, 1,000 cash, 5,000 financed, and a
// plan of 5,600 in 2 instalments of 2,800. The plan lines sent before it must add up to that, each
// above zero and on a real calendar day.
const QVariantList kInstalmentSale{u"NewAghsatiSelFactor"_s,
                                   -1,
                                   1,
                                   kParty,
                                   14050310,
                                   u"6000"_s,
                                   u"0"_s,
                                   u"1000"_s,
                                   u"5000"_s,
                                   u"0"_s,
                                   u"0"_s,
                                   u"5600"_s,
                                   2,
                                   u"2800"_s,
                                   u"اقساط"_s,
                                   1601,
                                   0,
                                   u"0"_s,
                                   u"فاكتور"_s};
// The header's rows: 3 of item 1 at 2,000, which is the header's 6,000.
const QVariantList kInstalmentRows = saleRow(1, 3, u"2000"_s);
// Opens the sale and clears the plan, then numbers the given instalments from 1 in list order and
// appends the rows. The header is left out: callers append kInstalmentSale or a correction. For
// example, {{-22000, …}, {27600, …}} still sums to 5,600 but fails because instalment 1 is not
// above zero.
Calls instalmentSaleWithPlan(const QList<std::pair<QString, int>> &plan)
{
    Calls calls = kOpenInstalmentSale;
    // Incremented before use, so the first instalment is number 1, as the refusals name it.
    int no = 0;
    for (const auto &[cost, date] : plan)
        calls.append(instalment(++no, cost, date));
    // The rows go after the plan; both are in place before the header call arrives.
    calls.append(kInstalmentRows);
    return calls;
}
// The sale the returns are made of: 2 of item 1 at 1,500, in cash (voucher 1).
const Calls kSaleToReturn{kOpenSale,
                          saleRow(1, 2, u"1500"_s),
                          cashSale(u"3000"_s),
                          {u"SetSelRejTables"_s, 1, 1},
                          {u"RejectSelDet"_s, 1, 1, 1.0}};
// Returns against voucher 1 as kSaleToReturn left it: 1 of the 2 units at 1,500, so the rows come
// to 1,500. Total plus takhfif must equal the rows (1,300 + 200 is accepted, 800 + 0 is refused).
// The total must not be negative (-500 with 2,000 off is refused). The settlement parts must add
// up to the total. The date defaults to 14050320.
QVariantList saleReturn(const QString &total, const Paid &paid, const QString &takhfif = u"0"_s,
                        int date = 14050320)
{
    // "S-5" and the two trailing "0" values are the same for each return built here.
    return {u"NewSelRejFactor"_s, 1,           kParty,  u"S-5"_s, date,  total, paid.cash,
            paid.cheques,         paid.credit, takhfif, u"0"_s,   u"0"_s};
}
// The purchase the returns are made of: 2 of item 1 at 300, in cash (voucher 1).
const Calls kPurchaseToReturn{kOpenPurchase,
                              purchaseRow(1, 2, u"300"_s),
                              purchase(u"600"_s, {u"600"_s}),
                              {u"SetBuyRejTables"_s, 1, 1},
                              {u"RejectBuyDet"_s, 1, 1, 1.0}};
// Returns against purchase voucher 1 after kPurchaseToReturn rejected 1 of its 2 units at 300, so
// the rows come to 300. 300 paid in full is accepted. 300 settled with only 100 cash is refused,
// because the parts must add up to the total.
QVariantList purchaseReturn(const QString &total, const Paid &paid, int date = 14050320)
{
    return {u"NewBuyRejFactor"_s, 1,           1,      date,   total,   paid.cash,
            paid.cheques,         paid.credit, u"0"_s, u"0"_s, u"F-1"_s};
}
// Date and return date must be calendar days. Cost must be above zero: 0.4 is refused too, and
// reported as 0. The remaining values are fixed for each guarantee built here.
QVariantList guarantee(int date, int returnDate, double cost = 100.0)
{
    return {u"AddNewZemanat"_s, 0, u"ضمانت"_s, 2, true, u"Z1"_s, cost,     date,
            returnDate,         0, QString(),  1, 3,    kParty,  QString()};
}
// The cost is sent in two positions. 1,000 is accepted. 0 is refused as not above zero. 1e300 is
// refused as past the bound and reported as 9,223,372,036,854,775,807, the largest signed 64-bit
// integer.
QVariantList loan(double cost)
{
    return {u"AddNewLoan"_s, cost, 1001, cost, 1, 0, 0, u"وام"_s, u"بانك"_s, 0, u"0"_s, 0, QString()};
}
// An issued cheque of 400 on bank account `bank`.
QVariantList issuedCheque(int bank)
{
    // The cheque number is "88" and the amount 400. The bank account must be one the books hold: 9
    // is refused, while 1 is accepted once kNewBank has created it on the fresh database.
    return {u"AddCheckOut"_s, bank, u"400"_s, u"88"_s, 14050310, 14050316, u"دوم"_s, 1, 0};
}
// Creates the bank account that the accepted issued-cheque case then names as 1.
const QVariantList kNewBank{u"NewBank"_s, u"صادرات"_s, u"شعبه"_s, 1, u"99"_s, QString()};
// Stock-taking 1 of storage 1: 10 of item 1 counted, then applied.
const Calls kPostedCount{{u"NewSTG"_s, 1, 1, 1, 1, 10.0, QString()},
                         {u"NewMasterSTG"_s, 1, 1, 14050320, QString(), 5401}};
// The amount bound as the server prints it in refusals. A voucher row of 1,000,000,000,000,000 is
// accepted; one more is refused.
const QString kBound = u"1,000,000,000,000,000 ريال"_s;
// A voucher of the given rows (ledger account, detail account, amount).
Calls voucher(const QList<std::tuple<int, int, QString>> &rows)
{
    // InitNewSanad starts the voucher; the rows follow numbered from 1. Positive amounts are
    // debits and negative ones credits (500 against -500 balances). Saving is the separate
    // kSaveVoucher call, so the refused or accepted step is the save alone.
    Calls calls{{u"InitNewSanad"_s}};
    int n = 0;
    for (const auto &[moien, tafzili, cost] : rows)
        calls.append({u"AccDetailCatchAddRecord"_s, ++n, -1, cost, moien, tafzili, u"d"_s});
    return calls;
}
// Saves the voucher built by the preceding voucher() calls on the same connection.
const QVariantList kSaveVoucher{u"SaveCatchSanad"_s};

} // namespace

// Runs each case against one server fixture started once for the class and given a fresh database
// before each test function and data row. Operators log in by number: 2 and 3 prepare documents,
// and 1 sends item-list changes.
class TstBookRules : public QObject
{
    Q_OBJECT

    VoucherFixture m_f;

    // Dispatches one call by its first element. A "sql:" prefix runs the statement on the period
    // file through the fixture, bypassing the server's rules. A "stmt:" prefix sends a catalogue
    // statement through the DSP1 provider. Anything else goes to call() as an operation name with
    // the remaining elements as its arguments.
    void run(WireClient &c, const QVariantList &one)
    {
        const QString op = one.value(0).toString();
        if (op.startsWith(u"sql:")) {
            // mid(4) strips "sql:". The list's other elements are bound as the statement's
            // parameters, and the rows returned are discarded.
            m_f.rows(op.mid(4), one.mid(1));
        } else if (op.startsWith(u"stmt:")) {
            // A catalogue statement and its parameters, name and value.
            QCborArray params;
            // Walks the pairs after the statement name: name at i, value at i + 1. An unpaired
            // last element is skipped because i + 1 must be in range. The STGDeleteRow calls carry
            // ten elements after the name, which gives five parameters.
            for (qsizetype i = 1; i + 1 < one.size(); i += 2)
                params.append(QCborMap{{u"n"_s, one.at(i).toString()},
                                       {u"v"_s, QCborValue::fromVariant(one.at(i + 1))}});
            // mid(5) strips "stmt:", leaving the catalogue statement's name as "stmt".
            c.request(QCborMap{
                {u"t"_s, u"exec"_s}, {u"prov"_s, u"DSP1"_s}, {u"params"_s, params}, {u"stmt"_s, op.mid(5)}});
        } else
            call(c, op, one.mid(1));
    }

    // Every table the calls could write.
    QList<QVariantList> books()
    {
        // Snapshot of every table listed here, rows concatenated table by table. Ordering by the
        // first two columns makes two snapshots of unchanged tables compare equal. A write to a
        // table missing from this list would go unseen by the before/after comparisons.
        QList<QVariantList> all;
        for (const char *table :
             {"Account",      "AccDetail",   "SelFactor", "SelDet",       "BuyFactor",     "BuyDet",
              "SelRej",       "SelRejDet",   "BuyRej",    "StoDet",       "StorageMojudi", "STGMaster",
              "STGardani",    "ConvertItem", "CheckIn",   "CheckOut",     "Havaleh",       "Aghsat",
              "AghsatDetail", "Loan",        "LoanGhest", "LoanGhestDet", "Zemanat",       "Storage",
              "Coll",         "Moien",       "Tafzili",   "StGroups"})
            all += m_f.rows(QStringLiteral("SELECT * FROM %1 ORDER BY 1, 2").arg(QLatin1String(table)));
        // The tests compare the whole list: equal means nothing was written, and unequal means
        // some listed table changed.
        return all;
    }

    // The count of item in storage from StorageMojudi, read straight from the database rather than
    // through the server.
    double stock(int item, int storage)
    {
        return m_f
            .value(QStringLiteral("SELECT Num FROM StorageMojudi WHERE ItemID = ? AND StorageNo = ?"),
                   {item, storage})
            .toDouble();
    }

    // Operator 1 sends the item back through the item list (StorageDSP1), as
    // the items window sends it: deleted, or with the given columns changed.
    // The reply's refusal, told as the client tells it; empty when applied.
    QString applyItem(int item, const QCborMap &changed = {})
    {
        // A fresh login as operator 1 for each call, a session apart from the operators 2 and 3
        // who prepare documents. The open-document refusal therefore names another user's
        // document.
        auto c = m_f.login(1);
        QCborMap old;
        // Reads the provider's rows and keeps the one whose ItemID matches. The provider receives
        // it whole as "old" to find the record.
        for (const QCborMap &values : providerRows(*c, u"StorageDSP1"_s)) {
            if (values.value(u"ItemID"_s).toInteger() == item)
                old = values;
        }
        // Aborts the whole run, not only the current test, when the item is missing from the
        // provider's rows.
        if (old.isEmpty())
            qFatal("no item %d to send back", item);
        // With no changed columns the row is a delete; otherwise it is an update carrying only the
        // changed columns as "new".
        QCborMap row{{u"op"_s, changed.isEmpty() ? u"del"_s : u"upd"_s}, {u"old"_s, old}};
        if (!changed.isEmpty())
            row.insert(u"new"_s, changed);
        // serverMessage returns what the client would show for the request: empty when the delta
        // was applied, or the refusal text otherwise.
        return serverMessage([&] {
            // maxErrors 0 means the single row of the delta either applies or the request is
            // refused.
            c->request(QCborMap{{u"t"_s, u"apply"_s},
                                {u"prov"_s, u"StorageDSP1"_s},
                                {u"maxErrors"_s, 0},
                                {u"delta"_s, QCborArray{row}}});
        });
    }

private slots:
    // Starts the server fixture once for all tests; the error text reports why the start failed.
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_f.start(2, &error), qPrintable(error));
    }
    void cleanupTestCase() { m_f.stop(); }
    // Each test function and each data row start from a fresh database. The stocks seeded here
    // carry the worked numbers below. Item 2's 5 in storage 1 makes a transfer of 7 reach -2, and
    // makes the second of two transfers of 5 reach -5.
    void init()
    {
        QVERIFY(m_f.freshDb());
        // Goods 1 (cost 100, 20 in storage 1) and 2 (cost 50, 5 in storage
        // 1), service 3 (its income on 6001), in the general item group;
        // storage 2; a second cash box 1006 without detail accounts.
        m_f.rows(u"INSERT INTO Storage (ItemID, ItemName, Model, Unit1, Kind, MidBuy, MoienNo, TafziliNo, "
                 "SVisible) VALUES (1, 'پيچ', 'M6', 'عدد', 1, 100, 0, 0, 1), "
                 "(2, 'مهره', '', 'عدد', 1, 50, 0, 0, 1), (3, 'نصب', '', '', 0, 0, 6001, 0, 1)"_s);
        // Storage 2 is the only storage added. Storages 7 and 9 named by refused cases are not.
        m_f.rows(u"INSERT INTO StName (StorageNo, StName) VALUES (2, 'انبار دو')"_s);
        // Item 1 has 20 and item 2 has 5, both in storage 1. The pre-invoice test checks that item
        // 1 is still at 20 after its refused registration.
        m_f.rows(u"INSERT INTO StorageMojudi (ItemID, StorageNo, Num) VALUES (1, 1, 20), (2, 1, 5)"_s);
        // 1006 and 6001 are added to the chart; 1145 and 9999, named by refused cases, are not.
        m_f.rows(u"INSERT INTO Moien (Moien, Coll, MoienName, MoienCode, mvisible) "
                 "VALUES (1006, 10, 'صندوق دو', '1006', 1), (6001, 16, 'درآمد خدمات', '6001', 1)"_s);
    }
    // Waits for the server's sessions to finish, then requires the voucher lock to be free. A call
    // that left the lock held fails the test that made it.
    void cleanup()
    {
        QVERIFY(m_f.waitForSessions());
        QVERIFY(voucherLockFree());
    }

    // Each row sends its prepare calls, then the single refused call. The expected reason is the
    // rule text alone; the test body adds kCannotSave.
    void refusedAndNothingWritten_data()
    {
        QTest::addColumn<Calls>("prepare");
        QTest::addColumn<QVariantList>("refused");
        QTest::addColumn<QString>("reason"); // the argument of message 121

        // Vouchers.
        QTest::newRow("voucher that does not balance")
            << voucher({{1001, 0, u"10000"_s}, {1101, 0, u"-9000"_s}}) << kSaveVoucher
            << u"سند شماره 1 تراز نيست: جمع بدهكار و بستانكار آن 1,000 است،"_s;
        // 1006 was added without detail accounts, so a row on detail 77 under it is refused even
        // though the voucher balances.
        QTest::newRow("voucher row on a detail account not in the chart")
            << voucher({{1006, 77, u"500"_s}, {1001, 0, u"-500"_s}}) << kSaveVoucher
            << u"رديف 1 سند شماره 1 بر حساب تفصيلي 77 از معين 1006 است كه در دفتر حسابها نيست،"_s;
        // The customer row is written straight to the period file with ledger account 1145, which
        // the chart lacks. The credit sale to customer 7 is refused naming that voucher row, row 3
        // of voucher 1.
        QTest::newRow("sale to a party whose ledger account is gone")
            << Calls{{u"sql:INSERT INTO Customers (CID, CName, MoienNo, CGID, Cvisible) "
                      "VALUES (7, 'رضا', 1145, 1, 1)"_s},
                     kOpenSale,
                     saleRow(1, 1, u"26000"_s)}
            << sale(u"26000"_s, {u"0"_s, u"0"_s, u"26000"_s}, 14050310, 7)
            << u"رديف 3 سند شماره 1 بر حساب معين 1145 است كه در دفتر حسابها نيست،"_s;

        // The chart: an item group writes its detail accounts under 1601,
        // 5101 and 5201; one of them gone, the group is not added.
        QTest::newRow("item group under a ledger account not in the chart")
            << Calls{{u"sql:DELETE FROM Moien WHERE Moien = 1601"_s}}
            << QVariantList{u"InsertUpdateStGroup"_s, -1, u"لوازم"_s, false, QString()}
            << u"حساب تفصيلي 1 بر حساب معين 1601 است كه در دفتر نيست،"_s;

        // Invoice rows.
        QTest::newRow("sale of an item not in the books")
            << Calls{kOpenSale, saleRow(9999, 2, u"5000"_s)} << cashSale(u"10000"_s)
            << u"كالاي شماره 9999 در رديف 1 فاكتور فروش شماره 1 در دفتر كالاها نيست،"_s;
        // The purchase counterpart: item 9999 is not in Storage.
        QTest::newRow("purchase of an item not in the books")
            << Calls{kOpenPurchase, purchaseRow(9999, 2, u"5000"_s)} << purchase(u"10000"_s, {u"10000"_s})
            << u"كالاي شماره 9999 در رديف 1 فاكتور خريد شماره 1 در دفتر كالاها نيست،"_s;
        // The price and total agree (1 × 1,000). Only the storage, 7, is unknown.
        QTest::newRow("sale from storage 7")
            << Calls{kOpenSale, saleRow(1, 1, u"1000"_s, 7)} << cashSale(u"1000"_s)
            << u"انبار شماره 7 در رديف 1 فاكتور فروش شماره 1 در دفتر انبارها نيست،"_s;
        // The rows come to 3 × 1,000 + (-2) × 1,000 = 1,000, which is the header's total. The only
        // broken rule is row 2's count.
        QTest::newRow("sale row of -2 units")
            << Calls{kOpenSale, saleRow(1, 3, u"1000"_s), saleRow(2, -2, u"1000"_s, 1, 2)}
            << cashSale(u"1000"_s) << u"تعداد رديف 2 فاكتور فروش شماره 1 (-2) بايد بيشتر از صفر باشد،"_s;
        // 3 × 1,000 + 0 × 1,000 = 3,000 equals the header, so only the zero count of row 2 is
        // refused.
        QTest::newRow("sale row of 0 units")
            << Calls{kOpenSale, saleRow(1, 3, u"1000"_s), saleRow(2, 0, u"1000"_s, 1, 2)}
            << cashSale(u"3000"_s) << u"تعداد رديف 2 فاكتور فروش شماره 1 (0) بايد بيشتر از صفر باشد،"_s;
        // Purchase rows 3 × 1,000 and -2 × 1,000 sum to the header's 1,000; the count of row 2 is
        // refused.
        QTest::newRow("purchase row of -2 units")
            << Calls{kOpenPurchase, purchaseRow(1, 3, u"1000"_s), purchaseRow(2, -2, u"1000"_s, 1, 2)}
            << purchase(u"1000"_s, {u"1000"_s})
            << u"تعداد رديف 2 فاكتور خريد شماره 1 (-2) بايد بيشتر از صفر باشد،"_s;
        // -500 × 2 + 2,000 × 1 = 1,000 matches the header, so only the negative price of row 1 is
        // refused.
        QTest::newRow("sale row at a negative price")
            << Calls{kOpenSale, saleRow(1, 2, u"-500"_s), saleRow(2, 1, u"2000"_s, 1, 2)}
            << cashSale(u"1000"_s) << u"في رديف 1 فاكتور فروش شماره 1 (-500) منفي است،"_s;

        // Headers against their rows and their settlement.
        QTest::newRow("sale with a cheque part and no cheque")
            << Calls{kOpenSale, saleRow(1, 1, u"30000"_s)} << sale(u"30000"_s, {u"0"_s, u"30000"_s})
            << u"مبلغ چك فاكتور فروش شماره 1 (30,000) با جمع چكهاي ثبت شده با آن (0) برابر نيست،"_s;
        // The mirror of the previous row: a 30,000 cheque is received but the header puts
        // everything on credit, so the cheque part 0 does not match the cheques' 30,000.
        QTest::newRow("sale with a cheque and no cheque part")
            << Calls{kOpenSale, saleRow(1, 1, u"30000"_s), receivedCheque(u"30000"_s)}
            << sale(u"30000"_s, {u"0"_s, u"0"_s, u"30000"_s})
            << u"مبلغ چك فاكتور فروش شماره 1 (0) با جمع چكهاي ثبت شده با آن (30,000) برابر نيست،"_s;
        // Purchase with 3,000 in cheques and no cheque sent: the cheque rule holds for purchases
        // too.
        QTest::newRow("purchase with a cheque part and no cheque")
            << Calls{kOpenPurchase, purchaseRow(1, 1, u"3000"_s)} << purchase(u"3000"_s, {u"0"_s, u"3000"_s})
            << u"مبلغ چك فاكتور خريد شماره 1 (3,000) با جمع چكهاي ثبت شده با آن (0) برابر نيست،"_s;
        // Cash sale 1 of 3,000 is saved and reopened, then corrected to 3,000 in cheques with no
        // cheque. The correction is checked like a new sale. The accepted counterpart puts 1,000
        // in cash and 2,000 on credit.
        QTest::newRow("sale correction with a cheque part and no cheque")
            << Calls{kOpenSale,
                     saleRow(1, 1, u"3000"_s),
                     cashSale(u"3000"_s),
                     {u"ClearSeltrashFactor"_s, 1, false}}
            << QVariantList{u"UpdateSelFactor1"_s,
                            1,
                            1,
                            kParty,
                            14050310,
                            u"3000"_s,
                            u"0"_s,
                            u"0"_s,
                            u"3000"_s,
                            u"0"_s,
                            u"0"_s,
                            0,
                            u"0"_s,
                            0,
                            QString()}
            << u"مبلغ چك فاكتور فروش شماره 1 (3,000) با جمع چكهاي ثبت شده با آن (0) برابر نيست،"_s;
        // Two of item 1 at 49,000 make 98,000, so a pre-invoice of 50,000 is refused.
        QTest::newRow("pre-invoice of 50,000 for rows of 98,000")
            << Calls{kOpenBuffer, bufferRow(1, 1, 2, u"49000"_s)}
            << QVariantList{u"NewPreSelFactor"_s, 1, 1, kParty, 14050310, u"50000"_s, u"0"_s}
            << u"مبلغ تمام شده پيش فاكتور شماره 1 با رديفهاي آن نمي خواند: مبلغ تمام شده (50,000) با تخفيف "
               u"(0) منهاي ساير هزينه ها (0) بايد برابر جمع رديفها (98,000) باشد،"_s;
        // Pre-invoice 1 is saved at 98,000 and loaded; registering it at 40,000 is refused against
        // the same 98,000 of rows.
        QTest::newRow("pre-invoice registered with 40,000 for rows of 98,000")
            << kPreInvoice + Calls{kOpenPreInvoice} << registerPreInvoice(u"40000"_s, {u"40000"_s})
            << u"مبلغ تمام شده فاكتور فروش شماره 1 با رديفهاي آن نمي خواند: مبلغ تمام شده (40,000) با "
               u"تخفيف (0) منهاي ساير هزينه ها (0) بايد برابر جمع رديفها (98,000) باشد،"_s;
        // The total is right (68,000 + 30,000 = 98,000), but no cheque of 30,000 was sent.
        QTest::newRow("pre-invoice registered with a cheque part and no cheque")
            << kPreInvoice + Calls{kOpenPreInvoice}
            << registerPreInvoice(u"98000"_s, {u"68000"_s, u"30000"_s})
            << u"مبلغ چك فاكتور فروش شماره 1 (30,000) با جمع چكهاي ثبت شده با آن (0) برابر نيست،"_s;
        // A date of 0 is reported as 1300/00/00.
        QTest::newRow("sale dated 0") << Calls{kOpenSale, saleRow(1, 1, u"1000"_s)} << cashSale(u"1000"_s, 0)
                                      << u"تاريخ فاكتور فروش شماره 1 (1300/00/00) روزي از تقويم نيست،"_s;

        // Returns.
        QTest::newRow("sales return leaving the customer owing more")
            << kSaleToReturn << saleReturn(u"-500"_s, {u"-500"_s}, u"2000"_s)
            << u"مبلغ تمام شده برگشت از فروش فاكتور شماره 1 (-500) منفي است،"_s;
        // The rows are 1 unit at 1,500; a total of 800 with no deduction does not reach them.
        QTest::newRow("sales return whose header is not its rows")
            << kSaleToReturn << saleReturn(u"800"_s, {u"800"_s})
            << u"مبلغ تمام شده برگشت از فروش فاكتور شماره 1 با رديفهاي آن نمي خواند: مبلغ تمام شده (800) با "
               u"كسورات (0) منهاي ساير هزينه ها (0) بايد برابر جمع رديفها (1,500) باشد،"_s;
        // 1404/12/30 is refused as not a day of the calendar, as with the loan and guarantee cases
        // below.
        QTest::newRow("sales return dated 1404/12/30")
            << kSaleToReturn << saleReturn(u"1500"_s, {u"1500"_s}, u"0"_s, 14041230)
            << u"تاريخ برگشت از فروش فاكتور شماره 1 (1404/12/30) روزي از تقويم نيست،"_s;
        QTest::newRow("sales return dated 0")
            << kSaleToReturn << saleReturn(u"1500"_s, {u"1500"_s}, u"0"_s, 0)
            << u"تاريخ برگشت از فروش فاكتور شماره 1 (1300/00/00) روزي از تقويم نيست،"_s;
        // The rows are 1 unit at 300; 50 with no deduction is refused.
        QTest::newRow("purchase return whose header is not its rows")
            << kPurchaseToReturn << purchaseReturn(u"50"_s, {u"50"_s})
            << u"مبلغ تمام شده برگشت از خريد فاكتور شماره 1 با رديفهاي آن نمي خواند: مبلغ تمام شده (50) با "
               u"كسورات (0) منهاي ساير هزينه ها (0) بايد برابر جمع رديفها (300) باشد،"_s;
        // The total of 300 agrees with the rows; only the settlement, 100 + 0 + 0, falls short of
        // it.
        QTest::newRow("purchase return settled below its final amount")
            << kPurchaseToReturn << purchaseReturn(u"300"_s, {u"100"_s})
            << u"جمع نقد (100)، چك (0) و مانده (0) برگشت از خريد فاكتور شماره 1 با مبلغ تمام شده آن (300) "
               u"برابر نيست،"_s;

        // Stock documents.
        QTest::newRow("transfer into storage 9")
            << Calls{kOpenBuffer, bufferRow(1, 1, 5)} << QVariantList{u"SendItemTo"_s, 9}
            << u"انبار مقصد انتقال بين انبارها (سند شماره 1) (شماره 9) در دفتر انبارها نيست،"_s;
        // Storage 1 holds the buffer row and is also the destination.
        QTest::newRow("transfer into its own storage")
            << Calls{kOpenBuffer, bufferRow(1, 1, 5)} << QVariantList{u"SendItemTo"_s, 1}
            << u"در انتقال بين انبارها (سند شماره 1) كالاي شماره 1 از انبار 1 به همان انبار فرستاده مي شود،"_s;
        // The count of -5 is refused before the stock of item 1 is looked at.
        QTest::newRow("transfer of -5")
            << Calls{kOpenBuffer, bufferRow(1, 1, -5)} << QVariantList{u"SendItemTo"_s, 2}
            << u"مقدار كالاي شماره 1 در انتقال بين انبارها (سند شماره 1) (-5) بايد بيشتر از صفر باشد،"_s;
        // Item 2 has 5 in storage 1; sending 7 would leave 5 - 7 = -2.
        QTest::newRow("transfer of more than the source holds")
            << Calls{kOpenBuffer, bufferRow(2, 1, 7)} << QVariantList{u"SendItemTo"_s, 2}
            << u"پس از انتقال بين انبارها (سند شماره 1) موجودي كالاي شماره 2 در انبار 1 به -2 مي رسد و منفي "
               u"مي شود،"_s;
        // The stock increase refuses a negative count.
        QTest::newRow("stock increase of -4")
            << Calls{kOpenBuffer, bufferRow(1, 1, -4)} << QVariantList{u"AddFreeItem"_s}
            << u"مقدار كالاي شماره 1 در افزايش موجودي (سند شماره 1) (-4) منفي است،"_s;
        QTest::newRow("sent into production -5")
            << Calls{kOpenBuffer, bufferRow(1, 1, -5)} << QVariantList{u"SendToProduce"_s}
            << u"مقدار كالاي شماره 1 در ارسال به واحد توليد (سند شماره 1) (-5) منفي است،"_s;
        // No preparation. The stock rows name voucher 9999, which does not exist.
        QTest::newRow("stock rows on voucher 9999, not in the books")
            << Calls{} << QVariantList{u"AddSubMojudi"_s, 1, 1, 5.0, 9999, u"x"_s}
            << u"رديف 1 گردش انبار بر سند شماره 9999 است كه در دفتر نيست،"_s;
        QTest::newRow("count of -10") << Calls{} << QVariantList{u"NewSTG"_s, 1, 1, 1, 1, -10.0, QString()}
                                      << u"مقدار شمارش شده كالاي شماره 1 در رديف 1 انبارگرداني شماره 1 (-10) "
                                         u"منفي است،"_s;
        // The conversion row is written directly on voucher -2 with item 9999. OkConvert then
        // refuses it, naming voucher 1, and writes nothing.
        QTest::newRow("conversion of item 9999")
            << Calls{{u"sql:INSERT INTO ConvertItem (SanadNum, ItemID, StorageNo, ItemNum, UnitPrice, Descr) "
                      "VALUES (-2, 9999, 1, 1, 3000, 'x')"_s}}
            << QVariantList{u"OkConvert"_s, -1}
            << u"كالاي شماره 9999 در تبديل كالاي سند شماره 1 در دفتر كالاها نيست،"_s;
        // A conversion replaces only a conversion: a purchase's voucher
        // would lose its rows and its stock.
        QTest::newRow("conversion over a purchase's voucher")
            << Calls{kOpenPurchase, purchaseRow(1, 2, u"300"_s), purchase(u"600"_s, {u"600"_s})}
            << QVariantList{u"OkConvert"_s, 1} << u"سند شماره 1 سند تبديل كالا نيست،"_s;

        // Payments and money transfers.
        QTest::newRow("payment to ledger account 9999")
            << Calls{} << payPool(1001, 9999, u"1000"_s)
            << u"حساب معين 9999 پرداخت (سند شماره 1) در دفتر حسابها نيست،"_s;
        // The variant without a discount slot, held to the same ledger-account rule with the same
        // message.
        QTest::newRow("plain payment to ledger account 9999")
            << Calls{} << QVariantList{u"PayPool2"_s, 1001, 0, 9999, 0, u"1000"_s, u"بابت"_s, 0}
            << u"حساب معين 9999 پرداخت (سند شماره 1) در دفتر حسابها نيست،"_s;
        // A payment must be above zero: 0 is refused.
        QTest::newRow("payment of 0") << Calls{} << payPool(1001, 1101, u"0"_s)
                                      << u"مبلغ پرداخت (سند شماره 1) (0) بايد بيشتر از صفر باشد،"_s;
        // -30,000 is refused by the same rule, printed with grouping.
        QTest::newRow("payment of -30,000")
            << Calls{} << payPool(1001, 1101, u"-30000"_s)
            << u"مبلغ پرداخت (سند شماره 1) (-30,000) بايد بيشتر از صفر باشد،"_s;
        // Sender and receiver are both 1001 with detail 0.
        QTest::newRow("payment to itself")
            << Calls{} << payPool(1001, 1001, u"1000"_s)
            << u"در پرداخت (سند شماره 1) حساب پرداخت كننده و دريافت كننده يكي است (معين 1001، تفصيلي 0)،"_s;
        // A discount of 2,000 is above the payment of 1,000.
        QTest::newRow("payment with a discount above it")
            << Calls{} << payPool(1001, 1101, u"1000"_s, u"2000"_s)
            << u"تخفيف پرداخت (سند شماره 1) (2,000) از مبلغ آن (1,000) بيشتر است،"_s;
        // The refused account is named on row 1 of the voucher the transfer would write.
        QTest::newRow("transfer in to ledger account 9999")
            << Calls{} << transferIn(u"1000"_s, 9999)
            << u"رديف 1 سند شماره 1 بر حساب معين 9999 است كه در دفتر حسابها نيست،"_s;
        // The transfer out fails on the same chart check as the transfer in.
        QTest::newRow("transfer out of ledger account 9999")
            << Calls{} << transferOut(u"1000"_s, 9999)
            << u"رديف 1 سند شماره 1 بر حساب معين 9999 است كه در دفتر حسابها نيست،"_s;
        // A transfer of 0 is refused.
        QTest::newRow("transfer of 0")
            << Calls{} << transferIn(u"0"_s) << u"مبلغ حواله شماره 1 (0) بايد بيشتر از صفر باشد،"_s;
        // A negative transfer out is refused.
        QTest::newRow("transfer of -70,000") << Calls{} << transferOut(u"-70000"_s)
                                             << u"مبلغ حواله شماره 1 (-70,000) بايد بيشتر از صفر باشد،"_s;
        // With 1101 as the other account, the transfer is refused as running from an account to
        // the same account.
        QTest::newRow("transfer between the party's account and itself")
            << Calls{} << transferIn(u"1000"_s, 1101) << u"حواله شماره 1 از يك حساب به همان حساب است،"_s;
        // A date of 0 is refused and printed as 1300/00/00.
        QTest::newRow("transfer dated 0") << Calls{} << transferIn(u"1000"_s, 1001, 0)
                                          << u"تاريخ حواله شماره 1 (1300/00/00) روزي از تقويم نيست،"_s;
        // A received cheque with cost "0".
        QTest::newRow("cheque of 0") << Calls{} << QVariantList{u"AddCheckIn"_s, 1,       u"ملت"_s, u"C5"_s,
                                                                u"مركزي"_s,      u"77"_s, u"0"_s,   14050301,
                                                                14050601,        u"x"_s,  0}
                                     << u"مبلغ چك (0) بايد بيشتر از صفر باشد،"_s;
        // Cost 500 but due date 0.
        QTest::newRow("cheque due 0")
            << Calls{} << QVariantList{u"AddCheckIn"_s, 1,        u"ملت"_s, u"C5"_s, u"مركزي"_s, u"77"_s,
                                       u"500"_s,        14050301, 0,        u"x"_s,  0}
            << u"تاريخ سررسيد چك دريافتي شماره C5 (1300/00/00) روزي از تقويم نيست،"_s;

        // Instalments, loans and guarantees.
        QTest::newRow("instalment of -22,000")
            << instalmentSaleWithPlan({{u"-22000"_s, 14050410}, {u"27600"_s, 14050510}}) << kInstalmentSale
            << u"مبلغ قسط 1 طرح اقساط شماره 1 (-22,000) بايد بيشتر از صفر باشد،"_s;
        // The plan still sums to 5,600, but instalment 1 is 0.
        QTest::newRow("instalment of 0")
            << instalmentSaleWithPlan({{u"0"_s, 14050410}, {u"5600"_s, 14050510}}) << kInstalmentSale
            << u"مبلغ قسط 1 طرح اقساط شماره 1 (0) بايد بيشتر از صفر باشد،"_s;
        // Each day becomes the expected text by year/month/day, with month and day padded to two
        // digits. For example, 14050731 gives 1405/07/31, and 14050010 gives 1405/00/10. 0 is
        // special-cased to 1300/00/00, which is how the server prints it; the arithmetic would
        // give 0/00/00.
        for (const int day : {14050731, 14041230, 14050010, 0})
            QTest::addRow("instalment due %d", day)
                << instalmentSaleWithPlan({{u"2800"_s, 14050410}, {u"2800"_s, day}}) << kInstalmentSale
                << u"تاريخ قسط 2 طرح اقساط شماره 1 (%1) روزي از تقويم نيست،"_s.arg(
                       day == 0 ? u"1300/00/00"_s
                                : u"%1/%2/%3"_s.arg(day / 10000)
                                      .arg(day / 100 % 100, 2, 10, QChar(u'0'))
                                      .arg(day % 100, 2, 10, QChar(u'0')));
        // Instalment sale 1 is saved with a valid plan, reopened, and given a new plan whose
        // instalment 1 is 0. The correction (dated 14050312) is refused by the same instalment
        // rule.
        QTest::newRow("instalment of 0 in a correction")
            << instalmentSaleWithPlan({{u"2800"_s, 14050410}, {u"2800"_s, 14050510}}) +
                   Calls{kInstalmentSale,
                         {u"ClearSeltrashFactor"_s, 1, false},
                         {u"ClearAghsat"_s},
                         instalment(1, u"0"_s, 14050410),
                         instalment(2, u"5600"_s, 14050510)}
            << QVariantList{u"UpdateAghsatiSelFactor"_s,
                            1,
                            1,
                            kParty,
                            14050312,
                            u"6000"_s,
                            u"0"_s,
                            u"1000"_s,
                            u"5000"_s,
                            u"0"_s,
                            u"0"_s,
                            u"5600"_s,
                            2,
                            u"2800"_s,
                            u"اقساط"_s,
                            1601,
                            0,
                            u"0"_s,
                            u"اصلاح"_s}
            << u"مبلغ قسط 1 طرح اقساط شماره 1 (0) بايد بيشتر از صفر باشد،"_s;
        // Plan lines of a loan starting on 1404/12/30 are refused; the accepted case starts on
        // 14050131.
        QTest::newRow("loan plan from 1404/12/30")
            << Calls{} << QVariantList{u"AddNewLoanGhestDet"_s, 2, 14041230, 1000.0, 0}
            << u"تاريخ قسط 1 وام (1404/12/30) روزي از تقويم نيست،"_s;
        // A start date of 0 is refused.
        QTest::newRow("loan plan from 0") << Calls{} << QVariantList{u"AddNewLoanGhestDet"_s, 2, 0, 1000.0, 0}
                                          << u"تاريخ قسط 1 وام (1300/00/00) روزي از تقويم نيست،"_s;
        // Guarantee dated 0, with a valid return date.
        QTest::newRow("guarantee dated 0")
            << Calls{} << guarantee(0, 14050601) << u"تاريخ ضمانت شماره 1 (1300/00/00) روزي از تقويم نيست،"_s;
        // Valid date, return date 1404/12/30.
        QTest::newRow("guarantee returned 1404/12/30")
            << Calls{} << guarantee(14050101, 14041230)
            << u"تاريخ برگشت ضمانت شماره 1 (1404/12/30) روزي از تقويم نيست،"_s;
        // Three costs, each refused. 0 and 0.4 are both reported as 0; -30000 as -30,000.
        for (const double cost : {0.0, 0.4, -30000.0})
            QTest::addRow("guarantee of %g", cost)
                << Calls{} << guarantee(14050101, 14050601, cost)
                << u"مبلغ ضمانت شماره 1 (%1) بايد بيشتر از صفر باشد،"_s.arg(cost < 0 ? u"-30,000"_s : u"0"_s);
        // A loan of 0 is refused as not above zero.
        QTest::newRow("loan of 0") << Calls{} << loan(0) << u"مبلغ وام شماره 1 (0) بايد بيشتر از صفر باشد،"_s;
        // 1e300 is reported clamped to the largest signed 64-bit integer and refused against
        // kBound.
        QTest::newRow("loan of 1e300") << Calls{} << loan(1e300)
                                       << u"مبلغ وام شماره 1 (9,223,372,036,854,775,807) از حد دفتر (%1) "
                                          u"بيرون است،"_s.arg(kBound);

        // Figures past what the books add up.
        QTest::newRow("voucher of 2^63-1 each way")
            << voucher({{1006, 0, u"9223372036854775807"_s}, {1001, 0, u"-9223372036854775807"_s}})
            << kSaveVoucher
            << u"مبلغ رديف 1 سند شماره 1 (9,223,372,036,854,775,807) از حد دفتر (%1) بيرون است،"_s.arg(
                   kBound);
        // Each row of 2^62 is already past the bound, so row 1 is refused. The two debits
        // together, 2^63, would not fit a signed 64-bit integer.
        QTest::newRow("voucher of 2^62 twice against -2^63")
            << voucher({{1006, 0, u"4611686018427387904"_s},
                        {1006, 0, u"4611686018427387904"_s},
                        {1001, 0, u"-9223372036854775808"_s}})
            << kSaveVoucher
            << u"مبلغ رديف 1 سند شماره 1 (4,611,686,018,427,387,904) از حد دفتر (%1) بيرون است،"_s.arg(
                   kBound);
        // 1 past the largest accepted row amount (see "voucher at the bound").
        QTest::newRow("voucher row one past the bound")
            << voucher({{1006, 0, u"1000000000000001"_s}, {1001, 0, u"-1000000000000001"_s}}) << kSaveVoucher
            << u"مبلغ رديف 1 سند شماره 1 (1,000,000,000,000,001) از حد دفتر (%1) بيرون است،"_s.arg(kBound);
        {
            // Eleven debits and credits of the largest amount.
            QList<std::tuple<int, int, QString>> rows;
            // Eleven pairs at the row bound. Each row is accepted on its own and the voucher
            // balances, but the debits sum to 11 × 10^15.
            for (int i = 0; i < 11; ++i)
                rows << std::tuple(1006, 0, u"1000000000000000"_s)
                     << std::tuple(1001, 0, u"-1000000000000000"_s);
            // The debit total is held to its own bound of 10^16, printed here in place of kBound.
            QTest::newRow("voucher whose debits pass the bound")
                << voucher(rows) << kSaveVoucher
                << u"جمع بدهكار سند شماره 1 (11,000,000,000,000,000) از حد دفتر (10,000,000,000,000,000 "
                   u"ريال) "
                   u"بيرون است،"_s;
        }
        // 2e9 units is past the count bound of 10^9 units. The count is printed without grouping.
        QTest::newRow("sale of 2e9 units")
            << Calls{kOpenSale, saleRow(1, 2e9, u"1"_s)}
            << sale(u"2000000000"_s, {u"0"_s, u"0"_s, u"2000000000"_s})
            << u"تعداد رديف 1 فاكتور فروش شماره 1 (2000000000) از حد دفتر (1,000,000,000 واحد) بيرون است،"_s;
        // 1e300 units is printed as 1e+300. The header's 1,000 is never compared because the count
        // is refused first.
        QTest::newRow("sale of 1e300 units")
            << Calls{kOpenSale, saleRow(1, 1e300, u"1"_s)} << sale(u"1000"_s, {u"0"_s, u"0"_s, u"1000"_s})
            << u"تعداد رديف 1 فاكتور فروش شماره 1 (1e+300) از حد دفتر (1,000,000,000 واحد) بيرون است،"_s;
        // A price of 2 × 10^15 per unit is past kBound.
        QTest::newRow("sale at a price past the bound")
            << Calls{kOpenSale, saleRow(1, 1, u"2000000000000000"_s)} << cashSale(u"2000000000000000"_s)
            << u"في رديف 1 فاكتور فروش شماره 1 (2,000,000,000,000,000) از حد دفتر (%1) بيرون است،"_s.arg(
                   kBound);
        // The count (10^6) and the price (2 × 10^9) are each inside their bounds, but their
        // product 2 × 10^15 is not. The accepted "sale row at the bounds" uses 10^6 × 10^9 =
        // 10^15.
        QTest::newRow("sale row worth more than the bound")
            << Calls{kOpenSale, saleRow(1, 1000000, u"2000000000"_s)} << cashSale(u"2000000000000000"_s)
            << u"مبلغ رديف 1 فاكتور فروش شماره 1 (1000000 × 2,000,000,000) از حد دفتر (%1) بيرون است،"_s.arg(
                   kBound);

        // Cheques name a bank account of the books.
        QTest::newRow("issued cheque on bank account 9")
            << Calls{} << issuedCheque(9)
            << u"چك پرداختي شماره 88 بر حساب بانكي شماره 9 است كه در دفتر نيست،"_s;

        // A stock-taking once applied.
        QTest::newRow("count applied twice")
            << kPostedCount << QVariantList{u"NewMasterSTG"_s, 1, 1, 14050321, QString(), 5401}
            << u"اين انبارگرداني پيش از اين ثبت شده است؛ پنجره را دوباره باز كنيد،"_s;
        // Once stock-taking 1 is applied, deleting its row through the catalogue statement is
        // refused. Before it is applied, the same statement is accepted.
        QTest::newRow("row deleted from an applied count")
            << kPostedCount
            << QVariantList{u"stmt:STGDeleteRow"_s, u"STGID"_s, 1,          u"RowNum"_s, 1, u"ItemID"_s, 1,
                            u"StorageNo"_s,         1,          u"Descr"_s, QString()}
            << u"رديفهاي انبارگرداني شماره 1 پس از ثبت آن تغيير نمي كند،"_s;
    }
    // Operator 2 sends the preparation. The snapshot is taken after it, so only writes by the
    // refused call could break the comparison. The message must be the reason plus kCannotSave.
    // Nothing in the listed tables may change, and the voucher lock must be free again.
    void refusedAndNothingWritten()
    {
        QFETCH(Calls, prepare);
        QFETCH(QVariantList, refused);
        QFETCH(QString, reason);
        auto c = m_f.login(2);
        for (const QVariantList &one : prepare)
            run(*c, one);
        const QList<QVariantList> before = books();
        // The whole refusal text is compared, so any change in wording or numbers fails the row.
        QCOMPARE(serverMessage([&] { run(*c, refused); }), reason + kCannotSave);
        QCOMPARE(books(), before);
        QVERIFY(voucherLockFree());
    }

    // The same documents with agreeing parts: accepted, and every voucher
    // they wrote balances.
    void acceptedWhenThePartsAgree_data()
    {
        // The same builders with figures that agree; here the test body checks for no message at
        // all.
        QTest::addColumn<Calls>("prepare");
        QTest::addColumn<QVariantList>("accepted");

        QTest::newRow("balanced voucher")
            << voucher({{1006, 0, u"500"_s}, {1001, 0, u"-500"_s}}) << kSaveVoucher;
        // 3 × 1,000 + 1 × 500 = 3,500, paid in cash.
        QTest::newRow("sale of two goods")
            << Calls{kOpenSale, saleRow(1, 3, u"1000"_s), saleRow(2, 1, u"500"_s, 1, 2)}
            << cashSale(u"3500"_s);
        // Item 3 is a service with income on 6001, which init adds to the chart.
        QTest::newRow("sale of a service") << Calls{kOpenSale, saleRow(3, 1, u"700"_s)} << cashSale(u"700"_s);
        QTest::newRow("sale with its cheque")
            << Calls{kOpenSale, saleRow(1, 1, u"30000"_s), receivedCheque(u"30000"_s)}
            << sale(u"30000"_s, {u"0"_s, u"30000"_s});
        // Rows of 3,000 with a takhfif of 200 give a total of 2,800, settled as 800 cash + 2,000
        // credit.
        QTest::newRow("sale with a discount")
            << Calls{kOpenSale, saleRow(1, 1, u"3000"_s)}
            << sale(u"2800"_s, {u"800"_s, u"0"_s, u"2000"_s}, 14050310, 1, u"200"_s);
        // 2 × 1,500 = 3,000, all on credit.
        QTest::newRow("purchase on credit") << Calls{kOpenPurchase, purchaseRow(1, 2, u"1500"_s)}
                                            << purchase(u"3000"_s, {u"0"_s, u"0"_s, u"3000"_s});
        // The correction keeps 3,000 but settles it as 1,000 cash + 2,000 credit, with no cheque
        // part.
        QTest::newRow("sale correction") << Calls{kOpenSale,
                                                  saleRow(1, 1, u"3000"_s),
                                                  cashSale(u"3000"_s),
                                                  {u"ClearSeltrashFactor"_s, 1, false}}
                                         << QVariantList{u"UpdateSelFactor1"_s,
                                                         1,
                                                         1,
                                                         kParty,
                                                         14050310,
                                                         u"3000"_s,
                                                         u"0"_s,
                                                         u"1000"_s,
                                                         u"0"_s,
                                                         u"2000"_s,
                                                         u"0"_s,
                                                         0,
                                                         u"0"_s,
                                                         0,
                                                         QString()};
        // 2 × 49,000 = 98,000, the pre-invoice's total.
        QTest::newRow("pre-invoice") << Calls{kOpenBuffer, bufferRow(1, 1, 2, u"49000"_s)}
                                     << QVariantList{u"NewPreSelFactor"_s, 1,     1, kParty, 14050310,
                                                     u"98000"_s,           u"0"_s};
        // The 30,000 cheque is sent after the pre-invoice is loaded, matching the cheque part;
        // 68,000 + 30,000 = 98,000.
        QTest::newRow("pre-invoice registered with its cheque")
            << kPreInvoice + Calls{kOpenPreInvoice, receivedCheque(u"30000"_s)}
            << registerPreInvoice(u"98000"_s, {u"68000"_s, u"30000"_s});
        QTest::newRow("sales return") << kSaleToReturn << saleReturn(u"1500"_s, {u"1500"_s});
        // 1,300 + 200 deduction = 1,500 of rows; settled as 300 cash + 1,000 credit.
        QTest::newRow("sales return with a deduction")
            << kSaleToReturn << saleReturn(u"1300"_s, {u"300"_s, u"0"_s, u"1000"_s}, u"200"_s);
        QTest::newRow("purchase return") << kPurchaseToReturn << purchaseReturn(u"300"_s, {u"300"_s});
        // All 5 of item 2 go to storage 2, leaving 0 in storage 1. That is allowed, unlike -2.
        QTest::newRow("transfer between storages")
            << Calls{kOpenBuffer, bufferRow(2, 1, 5)} << QVariantList{u"SendItemTo"_s, 2};
        QTest::newRow("stock increase")
            << Calls{kOpenBuffer, bufferRow(1, 1, 4)} << QVariantList{u"AddFreeItem"_s};
        QTest::newRow("sent into production")
            << Calls{kOpenBuffer, bufferRow(1, 1, 5)} << QVariantList{u"SendToProduce"_s};
        QTest::newRow("count of 10") << Calls{} << QVariantList{u"NewSTG"_s, 1, 1, 1, 1, 10.0, QString()};
        // A conversion on voucher -2: 2 of item 1 out and 1 of item 2 in, both items in the books.
        QTest::newRow("conversion")
            << Calls{{u"sql:INSERT INTO ConvertItem (SanadNum, ItemID, StorageNo, ItemNum, UnitPrice, Descr) "
                      "VALUES (-2, 1, 1, -2, 1000, 'a'), (-2, 2, 1, 1, 2500, 'b')"_s}}
            << QVariantList{u"OkConvert"_s, -1};
        QTest::newRow("payment with a discount") << Calls{} << payPool(1001, 1101, u"1000"_s, u"50"_s);
        QTest::newRow("transfer in") << Calls{} << transferIn(u"1000"_s);
        QTest::newRow("transfer out") << Calls{} << transferOut(u"1000"_s);
        QTest::newRow("cheque") << Calls{} << QVariantList{u"AddCheckIn"_s, 1,       u"ملت"_s, u"C5"_s,
                                                           u"مركزي"_s,      u"77"_s, u"500"_s, 14050301,
                                                           14050601,        u"x"_s,  0};
        // Two instalments of 2,800 make the header's 5,600.
        QTest::newRow("instalment sale")
            << instalmentSaleWithPlan({{u"2800"_s, 14050410}, {u"2800"_s, 14050510}}) << kInstalmentSale;
        QTest::newRow("loan plan") << Calls{}
                                   << QVariantList{u"AddNewLoanGhestDet"_s, 2, 14050131, 1000.0, 0};
        QTest::newRow("guarantee") << Calls{} << guarantee(14050101, 14050601);
        QTest::newRow("loan") << Calls{} << loan(1000);
        QTest::newRow("voucher at the bound")
            << voucher({{1006, 0, u"1000000000000000"_s}, {1001, 0, u"-1000000000000000"_s}}) << kSaveVoucher;
        // The count of 10^6 units and the product of exactly 10^15 are both at their bounds.
        QTest::newRow("sale row at the bounds")
            << Calls{kOpenSale, saleRow(1, 1000000, u"1000000000"_s)} << cashSale(u"1000000000000000"_s);
        // The bank created by kNewBank is account 1 on the fresh database, which is what
        // issuedCheque(1) names.
        QTest::newRow("issued cheque on a bank account of the books") << Calls{kNewBank} << issuedCheque(1);
        // The count is entered but not applied, so its row can still be deleted.
        QTest::newRow("row deleted from a count not yet applied")
            << Calls{{u"NewSTG"_s, 1, 1, 1, 1, 10.0, QString()}}
            << QVariantList{u"stmt:STGDeleteRow"_s, u"STGID"_s, 1,          u"RowNum"_s, 1, u"ItemID"_s, 1,
                            u"StorageNo"_s,         1,          u"Descr"_s, QString()};
        // Unlike the refused case, 1601 is left in the chart.
        QTest::newRow("item group") << Calls{}
                                    << QVariantList{u"InsertUpdateStGroup"_s, -1, u"لوازم"_s, false,
                                                    QString()};
    }
    // Accepted means no message and a change in at least one listed table. The AccDetail query
    // also lists any voucher whose amounts do not sum to zero, and an empty result means each
    // voucher balances.
    void acceptedWhenThePartsAgree()
    {
        QFETCH(Calls, prepare);
        QFETCH(QVariantList, accepted);
        auto c = m_f.login(2);
        for (const QVariantList &one : prepare)
            run(*c, one);
        const QList<QVariantList> before = books();
        QCOMPARE(serverMessage([&] { run(*c, accepted); }), QString());
        QVERIFY(books() != before);
        // Grouping by SanadNum covers vouchers from earlier preparation steps as well as the
        // accepted call's.
        QCOMPARE(
            m_f.rows(u"SELECT SanadNum, SUM(Cost) FROM AccDetail GROUP BY SanadNum HAVING SUM(Cost) <> 0"_s),
            QList<QVariantList>());
    }

    // Two operators each prepare a transfer of the last 5 units of item 2
    // from storage 1 (each window saw 5 there when its row was added): the
    // first is posted, the second would leave -5 and is refused.
    void lastUnitsTransferredTwice()
    {
        // Two operators, each on its own connection with its own invoice buffer.
        auto a = m_f.login(2);
        auto b = m_f.login(3);
        // Both buffers get the 5 units of item 2 before either transfer is sent, so both were
        // prepared against the same 5.
        for (WireClient *c : {a.get(), b.get()}) {
            run(*c, kOpenBuffer);
            run(*c, bufferRow(2, 1, 5));
        }
        // Operator 2's transfer to storage 2 posts first and takes storage 1 to 0.
        QCOMPARE(serverMessage([&] { call(*a, u"SendItemTo"_s, {2}); }), QString());
        const QList<QVariantList> before = books();
        // The second transfer would be voucher 2 and take the stock to 0 - 5 = -5.
        QCOMPARE(
            serverMessage([&] { call(*b, u"SendItemTo"_s, {2}); }),
            u"پس از انتقال بين انبارها (سند شماره 2) موجودي كالاي شماره 2 در انبار 1 به -5 مي رسد و منفي "
            u"مي شود،"_s +
                kCannotSave);
        QCOMPARE(books(), before);
        // After both calls, storage 1 holds 0 and storage 2 holds the 5 moved by the first
        // transfer alone.
        QCOMPARE(stock(2, 1), 0.0);
        QCOMPARE(stock(2, 2), 5.0);
    }

    // Two operators collect the same instalment of 2,800: the second
    // collection would be above what remains.
    void oneInstalmentCollectedTwice()
    {
        // Operator 2 saves instalment sale 1 with two instalments of 2,800.
        auto a = m_f.login(2);
        for (const QVariantList &one : instalmentSaleWithPlan({{u"2800"_s, 14050410}, {u"2800"_s, 14050510}}))
            run(*a, one);
        run(*a, kInstalmentSale);
        auto b = m_f.login(3);
        // The same collection arguments go to both operators; 2,800 is the full amount of
        // instalment 1.
        const QVariantList collect{1, 1, 0, 2800.0, 1101, 1001, 0, u"وصول"_s, 0, u"0"_s, 1607};
        // The first collection's reply is not checked; the Completed check below shows it took
        // effect.
        call(*a, u"GetGhest"_s, collect);
        const QList<QVariantList> before = books();
        // A second 2,800 would bring the collected amount to 5,600 against the instalment's 2,800.
        QCOMPARE(serverMessage([&] { call(*b, u"GetGhest"_s, collect); }),
                 u"دريافتي قسط 1 طرح اقساط شماره 1 (5,600) از مبلغ آن (2,800) بيشتر است،"_s + kCannotSave);
        QCOMPARE(books(), before);
        // Completed holds only the first collection.
        QCOMPARE(m_f.value(u"SELECT Completed FROM AghsatDetail WHERE GhestNo = 1"_s).toLongLong(), 2800);
    }

    // Operator A has pre-invoice 1 open and adds a row of item 3 to it:
    // operator B's delete of item 3 (nothing in the books names it yet) is
    // refused naming A's open document. A row of an item deleted before it
    // was added: A's registration is refused naming the item, nothing
    // written (before, the voucher carried the row's money without a sales
    // row).
    void itemDeletedWhileInAnOpenPreInvoice()
    {
        // Operator 2 saves pre-invoice 1 from the buffer, then loads it.
        auto a = m_f.login(2);
        for (const QVariantList &one : kPreInvoice)
            run(*a, one);
        run(*a, kOpenPreInvoice);
        // Row 2 of item 3, a service, at 60,000, added to loaded pre-invoice 1 (factNum 1) but not
        // saved.
        run(*a, bufferRow(3, 1, 1, u"60000"_s, 2, 1));
        // Operator 1's delete of item 3 is refused because an open document of OP2 names it.
        QCOMPARE(applyItem(3),
                 u"اين كالا در پيش فاكتور يا ارسال كالاي در دست ثبت كاربر OP2 آمده است و حذف نمي شود،"_s +
                     kCannotSave);
        // Item 3 is still in Storage after the refusal.
        QCOMPARE(m_f.value(u"SELECT COUNT(*) FROM Storage WHERE ItemID = 3"_s).toInt(), 1);
        // Reloading pre-invoice 1 leaves only its saved row, so nothing open names item 3 any
        // more.
        run(*a, kOpenPreInvoice);
        // The delete now goes through.
        QCOMPARE(applyItem(3), QString());
        // The row of the deleted item is added again to the open pre-invoice.
        run(*a, bufferRow(3, 1, 1, u"60000"_s, 2, 1));
        const QList<QVariantList> before = books();
        // 98,000 + 60,000 = 158,000 matches the rows, so the refusal comes from item 3 missing
        // from the books.
        QCOMPARE(serverMessage([&] { run(*a, registerPreInvoice(u"158000"_s, {u"158000"_s})); }),
                 u"كالاي شماره 3 در رديف 2 فاكتور فروش شماره 1 در دفتر كالاها نيست،"_s + kCannotSave);
        QCOMPARE(books(), before);
        // Item 1 still has 20: the refused registration did not take the pre-invoice's 2 units.
        QCOMPARE(stock(1, 1), 20.0);
    }

    // Goods that have moved through the storages stay goods: made a service,
    // the undoing of their rows (a deleted or replaced document) would skip
    // the figures and leave stock no movement explains. Goods that never
    // moved may become a service.
    void goodsThatMovedStayGoods()
    {
        // A purchase of 2 of item 1 gives it movement in the storages.
        auto c = m_f.login(2);
        for (const QVariantList &one :
             Calls{kOpenPurchase, purchaseRow(1, 2, u"300"_s), purchase(u"600"_s, {u"600"_s})})
            run(*c, one);
        const QList<QVariantList> before = books();
        // Making item 1 a service (Kind 0) is refused.
        QCOMPARE(applyItem(1, QCborMap{{u"Kind"_s, 0}}),
                 u"كالاي شماره 1 در انبارها گردش دارد و خدمت نمي شود،"_s + kCannotSave);
        // Item 2 is refused as well, though the purchase above names only item 1.
        QCOMPARE(applyItem(2, QCborMap{{u"Kind"_s, 0}}),
                 u"كالاي شماره 2 در انبارها گردش دارد و خدمت نمي شود،"_s + kCannotSave);
        // Both refusals leave the listed tables unchanged.
        QCOMPARE(books(), before);
        // Service 3 made goods and a service again: nothing of it was stocked.
        QCOMPARE(applyItem(3, QCborMap{{u"Kind"_s, 1}}), QString());
        QCOMPARE(applyItem(3, QCborMap{{u"Kind"_s, 0}}), QString());
        // The second update left Kind at 0.
        QCOMPARE(m_f.value(u"SELECT Kind FROM Storage WHERE ItemID = 3"_s).toInt(), 0);
    }

    // A column takes a number of its type alone, so that the rules and the
    // writers read the same value; the server's own figures of an item are
    // moved by the documents alone.
    void itemColumnsThroughTheProvider_data()
    {
        // Each row changes one column of item 1 through the item provider. An empty reason means
        // the update applies.
        QTest::addColumn<QString>("column");
        QTest::addColumn<QCborValue>("value");
        QTest::addColumn<QString>("reason"); // empty: applied
        // Kind takes an integer, so text is refused.
        QTest::newRow("kind as a text") << u"Kind"_s << QCborValue(u"خدمت"_s)
                                        << u"ستون Kind از Storage عدد صحيح مي گيرد و «خدمت» عدد صحيح نيست،"_s;
        // 0.4 is not an integer, so it is refused even though it is a number.
        QTest::newRow("kind of 0.4") << u"Kind"_s << QCborValue(0.4)
                                     << u"ستون Kind از Storage عدد صحيح مي گيرد و «0.4» عدد صحيح نيست،"_s;
        QTest::newRow("selling price as a text")
            << u"SelPrice"_s << QCborValue(u"گران"_s)
            << u"ستون SelPrice از Storage عدد صحيح مي گيرد و «گران» عدد صحيح نيست،"_s;
        // MinNum takes any number, not only integers, so only text is refused.
        QTest::newRow("least stock as a text")
            << u"MinNum"_s << QCborValue(u"x"_s) << u"ستون MinNum از Storage عدد مي گيرد و «x» عدد نيست،"_s;
        // PNum and MidP are refused whatever the value, since the server keeps them from the
        // documents.
        for (const char *kept : {"PNum", "MidP"})
            QTest::addRow("%s", kept)
                << QString::fromLatin1(kept) << QCborValue(777)
                << u"ستون %1 را سرويس دهنده از روي اسناد نگه مي دارد و دستي تغيير نمي كند،"_s.arg(
                       QLatin1String(kept));
        // An integer selling price is applied.
        QTest::newRow("selling price") << u"SelPrice"_s << QCborValue(1200) << QString();
        // 2.5 is applied to Div1, unlike 0.4 on Kind.
        QTest::newRow("unit ratio of 2.5") << u"Div1"_s << QCborValue(2.5) << QString();
    }
    // Each row starts after a purchase of item 1. The item sent back therefore has movement in the
    // storages, and applyItem finds it by ItemID 1.
    void itemColumnsThroughTheProvider()
    {
        QFETCH(QString, column);
        QFETCH(QCborValue, value);
        QFETCH(QString, reason);
        auto c = m_f.login(2);
        for (const QVariantList &one :
             Calls{kOpenPurchase, purchaseRow(1, 2, u"300"_s), purchase(u"600"_s, {u"600"_s})})
            run(*c, one);
        const QList<QVariantList> before = books();
        // Refusals carry the kCannotSave tail; applied changes return an empty message.
        QCOMPARE(applyItem(1, QCborMap{{column, value}}),
                 reason.isEmpty() ? QString() : reason + kCannotSave);
        // An applied change must show up in the listed tables (Storage among them); a refused one
        // must leave them as they were.
        if (reason.isEmpty())
            QVERIFY(books() != before);
        else
            QCOMPARE(books(), before);
    }

    // An instalment of a sale deleted since is not collected: refused in
    // GetGhest's own words, nothing written.
    void instalmentOfADeletedSale()
    {
        // Instalment sale 1 is saved with its two-instalment plan, as in
        // oneInstalmentCollectedTwice.
        auto a = m_f.login(2);
        for (const QVariantList &one : instalmentSaleWithPlan({{u"2800"_s, 14050410}, {u"2800"_s, 14050510}}))
            run(*a, one);
        run(*a, kInstalmentSale);
        // Reopens sale 1 and then deletes it, so its instalments are gone before the collection.
        call(*a, u"ClearSeltrashFactor"_s, {1, true});
        call(*a, u"DeleteFactor"_s, {1, 1});
        const QList<QVariantList> before = books();
        // The same collection arguments as oneInstalmentCollectedTwice.
        const QVariantList collect{1, 1, 0, 2800.0, 1101, 1001, 0, u"وصول"_s, 0, u"0"_s, 1607};
        // This refusal is GetGhest's own text, compared without the kCannotSave tail.
        QCOMPARE(serverMessage([&] { call(*a, u"GetGhest"_s, collect); }),
                 u"قسط 1 وجود ندارد؛ ممكن است كاربر ديگري فاكتور آن را اصلاح يا حذف كرده باشد."_s);
        QCOMPARE(books(), before);
    }
};

// Builds a main() with a non-GUI application object for the test class. The moc include below
// supplies the Q_OBJECT code for a class declared in this .cpp.
QTEST_GUILESS_MAIN(TstBookRules)
#include "tst_bookrules.moc"

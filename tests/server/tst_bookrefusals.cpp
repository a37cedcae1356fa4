// What the books refuse over the socket, each with the reason and nothing
// changed: new invoices without rows or whose header disagrees with their
// rows, invoices (new, corrected, registered from a pre-invoice) whose
// settlement does not add up to their final amount, a second party, bank
// account, item, group or ledger account of a name the books list already,
// documents prepared with nothing in them (they would be a voucher header
// alone), and calls naming what does not exist: a ledger account, a
// storage, a date, a voucher, an item group in use.

#include "platform/core/namedsemaphore.h"
#include "server/session/tkorvalis.h"
#include "tests/support/serverfixture.h"
#include "tests/support/servermessage.h"

#include <QCborArray>
#include <QCborMap>

using namespace korvalis;
using namespace korvalis::test;
using namespace Qt::StringLiterals;

namespace {

// The party name every invoice helper puts in its header; each expected message below is matched
// by containment, so it must keep the server's exact characters, including which of the two forms
// of kaf and yeh it uses.
const QString kParty = QStringLiteral("متفرقه");
// Message 3 of the sales window.
const QString kFillEverything = QStringLiteral("قبل از ثبت پرونده ابتدا كليه مشخصات آن را وارد كنيد.");
// Expected for stock-takings dated on a day that does not exist: month 13, 99999999 and the 30th
// of 1404/12 in the rows below.
const QString kWrongDate = QStringLiteral("تاريخ را صحيح وارد نمايد");
// Message 121 of the invoice windows, with the reason.
const QString kNegativeFinal = QStringLiteral("مبلغ تمام شده فاکتور منفي مي باشد، امکان ثبت وجود ندارد.");
// Expected whenever cash plus cheques plus credit differs from the invoice's final amount, whether
// the sum is too high or too low.
const QString kUnsettled =
    QStringLiteral("جمع مبلغ نقد، چك و مانده با مبلغ تمام شده فاکتور برابر نمي باشد، امکان ثبت وجود ندارد.");
// The windows' messages for what is listed already.
const QString kPartyExists = QStringLiteral("طرف حساب مورد نظر موجود است");
// Expected both for a code another party holds and for an empty code, which the miscellaneous
// party already has in a fresh database.
const QString kCodeExists = QStringLiteral("کد مورد نظر هم اکنون موجود است");
const QString kBankExists = QStringLiteral("حساب مورد نظر قبلاً معرفي شده است");
const QString kItemExists = QStringLiteral("كالاي مورد نظر موجود است");
const QString kRowExists = QStringLiteral("رديف اطلاعاتي مورد نظر هم اکنون موجود است.");

// One call: the operation (or "stmt:" and a catalogue statement, whose
// arguments alternate name and value) and its arguments.
using Calls = QList<QVariantList>;

// Cash, cheques and credit; none: all of the final amount in cash.
using Settlement = QStringList;

// Builds a NewSelFactor call whose arguments are positional. Index 2 is the party number and index
// 4 the date, which the refusal rows overwrite. Indices 5 to 10 hold final amount, other amounts,
// cash, cheques, credit and discount. Amounts travel as decimal strings, so one can exceed the
// 64-bit range.
QVariantList sale(const QString &total, const QString &other, const QString &takhfif,
                  const Settlement &paid = {})
{
    // An empty settlement puts the whole final amount in cash, so the default always adds up: a
    // total of 3000 gives {3000, 0, 0}.
    const Settlement p = paid.isEmpty() ? Settlement{total, "0", "0"} : paid;
    return {QStringLiteral("NewSelFactor"),
            -1,
            1,
            kParty,
            14050310,
            total,
            other,
            p.at(0),
            p.at(1),
            p.at(2),
            takhfif,
            0,
            QStringLiteral("0"),
            false,
            0,
            QString(),
            0};
}
// The purchase counterpart with its own order: the date sits at index 3, where the period row
// overwrites it. Final amount, other amounts, settlement and discount follow at indices 5 to 10,
// and "F-1" is the same string purchaseCorrection sends.
QVariantList purchase(const QString &total, const QString &other, const QString &takhfif,
                      const Settlement &paid = {})
{
    // Same default as sale: all of the final amount in cash.
    const Settlement p = paid.isEmpty() ? Settlement{total, "0", "0"} : paid;
    return {QStringLiteral("NewBuyFactor"),
            1,
            kParty,
            14050310,
            QStringLiteral("-1"),
            total,
            other,
            p.at(0),
            p.at(1),
            p.at(2),
            takhfif,
            false,
            QStringLiteral("F-1"),
            0,
            QString()};
}
// An instalment sale of 900 in three instalments of 300, on credit unless
// paid otherwise.
QVariantList instalmentSale(const Settlement &paid = {"0", "0", "900"})
{
    // Final amount 900, three instalments of 300 and no discount are fixed, so only the settlement
    // varies. The default puts all 900 on credit so that it adds up.
    return {QStringLiteral("NewAghsatiSelFactor"),
            -1,
            1,
            kParty,
            14050310,
            "900",
            "0",
            paid.at(0),
            paid.at(1),
            paid.at(2),
            "0",
            "900",
            3,
            300,
            QString(),
            0,
            0,
            "0",
            QString()};
}
// The corrections of sale 10 and purchase 1 (the first of each the tests
// post), settled as given.
QVariantList saleCorrection(const Settlement &paid)
{
    // Holds the final amount at 3000 with no other amounts or discount, matching the prepared rows
    // of 2 x 1,500, so the settlement alone decides the answer.
    return {QStringLiteral("UpdateSelFactor1"),
            10,
            1,
            kParty,
            14050310,
            "3000",
            "0",
            paid.at(0),
            paid.at(1),
            paid.at(2),
            "0",
            0,
            "0",
            0,
            QString()};
}
QVariantList purchaseCorrection(const Settlement &paid)
{
    // A different layout from saleCorrection: the date is at index 4, "F-1" at 5, the final amount
    // at 6 and the settlement at 8 to 10.
    return {QStringLiteral("UpdateBuyFactor"),
            1,
            1,
            kParty,
            14050310,
            "F-1",
            "3000",
            "0",
            paid.at(0),
            paid.at(1),
            paid.at(2),
            "0",
            0};
}
// Only name and code vary, which are the two fields the duplicate checks compare.
QVariantList newParty(const QString &name, const QString &code)
{
    return {QStringLiteral("NewCustomer"), name, 1, QString(), QString(), QString(), "0", code, 1};
}
// Bank name, account number and the other fields are fixed, so sending the same branch twice
// repeats the whole account.
QVariantList newBank(const QString &branch)
{
    return {QStringLiteral("NewBank"), QStringLiteral("ملت"), branch, 12, QStringLiteral("123-4"), QString()};
}
// Starts the scratch for a new sale (-1); every refused new sale runs it before any sale rows are
// added.
const QVariantList kOpenSale{QStringLiteral("ClearSeltrashFactor"), -1, false};
const QVariantList kOpenPurchase{QStringLiteral("ClearBuytrashFactor"), -1, false};
// With 10 in place of -1, the same operation starts the correction of sale 10; the next line does
// the same for purchase 1.
const QVariantList kOpenSaleCorrection{QStringLiteral("ClearSeltrashFactor"), 10, false};
const QVariantList kOpenPurchaseCorrection{QStringLiteral("ClearBuytrashFactor"), 1, false};
// One scratch row of the new sale: num units at price. The settlement rows use 2 x 1,500 = 3,000.
QVariantList saleRow(double num, const QString &price)
{
    return {QStringLiteral("NewSelDetTrash"), -1, 1, 1, 1, num, price, QStringLiteral("0"), QString()};
}
// One field shorter than saleRow: it has no "0" string between the price and the last field.
QVariantList purchaseRow(double num, const QString &price)
{
    return {QStringLiteral("NewBuyDetTrash"), -1, 1, 1, 1, num, price, QString()};
}

} // namespace

// Runs each refusal over the socket as operator 2 and compares every written table before and
// after, so a partial write is caught as well as a wrong message.
class TstBookRefusals : public QObject
{
    Q_OBJECT

    VoucherFixture m_f;

    // Builds an exec request for provider DSP3 from alternating names and values; with an odd
    // count, the last element is dropped by the i + 1 bound.
    static QCborMap statement(const QString &name, const QVariantList &namesAndValues)
    {
        QCborMap r;
        r.insert(QLatin1String("t"), QLatin1String("exec"));
        r.insert(QLatin1String("prov"), QLatin1String("DSP3"));
        r.insert(QLatin1String("stmt"), name);
        QCborArray list;
        for (qsizetype i = 0; i + 1 < namesAndValues.size(); i += 2) {
            QCborMap p;
            p.insert(QLatin1String("n"), namesAndValues.at(i).toString());
            // Each value goes over as CBOR converted from its QVariant, so ints stay ints and
            // strings stay strings.
            p.insert(QLatin1String("v"), QCborValue::fromVariant(namesAndValues.at(i + 1)));
            list.append(p);
        }
        r.insert(QLatin1String("params"), list);
        return r;
    }

    // Dispatches one call: "stmt:" entries go as catalogue statements, and all others go through
    // call with the operation name split off.
    static void run(WireClient &c, const QVariantList &one)
    {
        const QString op = one.value(0).toString();
        // mid(5) strips the five characters of "stmt:", leaving the statement name.
        if (op.startsWith(u"stmt:"))
            c.request(statement(op.mid(5), one.mid(1)));
        else
            call(c, op, one.mid(1));
    }

    // Every table these calls could write.
    QList<QVariantList> books()
    {
        // Reads all 21 tables ordered by their first two columns, so two snapshots taken around a
        // refusal compare row by row. The fixed table order keeps the concatenated lists
        // comparable.
        QList<QVariantList> all;
        for (const char *table :
             {"Account", "AccDetail", "AccTrash", "SelFactor",     "SelDet",  "SelTrash",  "BuyFactor",
              "BuyDet",  "BuyTrash",  "StoDet",   "StorageMojudi", "Storage", "STGMaster", "StGroups",
              "Tafzili", "Customers", "Bank",     "CustGroup",     "Coll",    "Moien",     "BarCode"})
            all += m_f.rows(QStringLiteral("SELECT * FROM %1 ORDER BY 1, 2").arg(QLatin1String(table)));
        return all;
    }

private slots:
    // Starts the fixture once for all rows; if start fails, its error text becomes the failure
    // message.
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_f.start(1, &error), qPrintable(error));
    }
    void cleanupTestCase() { m_f.stop(); }
    // Each row starts from a fresh database with the same seeded rows, so nothing one row writes
    // can reach the next.
    void init()
    {
        QVERIFY(m_f.freshDb());
        // Item 1 in item group 3, item 2 in none; group 5 is used by a
        // voucher row of its detail account under 5101; a pre-invoice waits
        // without a voucher; the operator has scratch rows and a counted
        // stock-taking 4.
        m_f.rows(QStringLiteral("INSERT INTO Storage (ItemID, ItemName, Model, "
                                "Unit1, Kind, MidBuy, MoienNo, "
                                "TafziliNo, SVisible) VALUES (1, 'پيچ', 'M6', "
                                "'عدد', 1, 100, 1502, 3, 1), "
                                "(2, 'مهره', '', 'عدد', 1, 100, 1502, 0, 1)"));
        // Item 1 holds 10 units in storage 1.
        m_f.rows(QStringLiteral("INSERT INTO StorageMojudi (ItemID, StorageNo, "
                                "Num) VALUES (1, 1, 10)"));
        // Groups 3 and 5 are listed; the duplicate-title row reuses group 3's title under number
        // 6.
        m_f.rows(QStringLiteral("INSERT INTO StGroups (TafziliNo, GroupName) "
                                "VALUES (3, 'ابزار'), (5, 'رنگ')"));
        m_f.rows(QStringLiteral("INSERT INTO Account (SanadNum, Date1, UserID) "
                                "VALUES (1, 14050301, 2)"));
        // Voucher 1 balances at 100 and -100. Its row on 5101 with detail 5 is what refuses the
        // deletion of item group 5.
        m_f.rows(QStringLiteral("INSERT INTO AccDetail (SanadNum, RowNum, MoienNo, TafziliNo, Cost, "
                                "Descr) VALUES "
                                "(1, 1, 5101, 5, 100, 'x'), (1, 2, 1001, 0, -100, 'x')"));
        // Sale 9 with voucher 0 and Pre1 set is the pre-invoice that SavePreSelFactor tries to
        // register; that row prepares nothing of its own.
        m_f.rows(QStringLiteral("INSERT INTO SelFactor (FactNum, SanadNum, Pre1) VALUES (9, 0, 1)"));
        // Stock-taking 4 counted 7 of item 1 in storage 1; the NewMasterSTG rows pass 4 as their
        // second argument.
        m_f.rows(QStringLiteral("INSERT INTO STGardani (STGID, RowNum, ItemID, "
                                "StorageNo, ItemNum, Descr) "
                                "VALUES (4, 1, 1, 1, 7, '')"));
        // A scratch row for operator 2, the one every test logs in as. The voucher rows must still
        // count as nothing prepared with it present.
        m_f.scratchRow(2, 1, 1001, 0, 50, QStringLiteral("s"));
    }
    // Waits for the sessions to end, then checks that no refused call left the voucher lock held
    // into the next row.
    void cleanup()
    {
        QVERIFY(m_f.waitForSessions());
        QVERIFY(voucherLockFree());
    }

    void refusedAndNothingChanged_data()
    {
        // These run before the first snapshot, so what they write belongs to the state that must
        // stay unchanged.
        QTest::addColumn<Calls>("prepare");
        QTest::addColumn<QVariantList>("refused");
        QTest::addColumn<QString>("message"); // contained in the answer

        // New invoices: no rows, the window's own message.
        QTest::newRow("sale without rows") << Calls{kOpenSale} << sale("0", "0", "0") << kFillEverything;
        // Settled fully in cash at 5000 and still refused, because it has no rows.
        QTest::newRow("sale of a cash receipt without rows")
            << Calls{kOpenSale} << sale("5000", "0", "0") << kFillEverything;
        QTest::newRow("instalment sale without rows")
            << Calls{kOpenSale} << instalmentSale() << kFillEverything;
        QTest::newRow("purchase without rows")
            << Calls{kOpenPurchase} << purchase("900", "0", "0") << kFillEverything;
        // The header against the rows (2 x 1,500 = 3,000).
        QTest::newRow("sale total above its rows")
            << Calls{kOpenSale, saleRow(2, "1500")} << sale("3100", "0", "0")
            << "با رديفهاي آن نمي خواند: مبلغ تمام شده (3,100) با تخفيف (0) منهاي ساير هزينه ها (0) بايد "
               "برابر "
               "جمع رديفها (3,000) باشد،";
        // The header must satisfy total + discount - other = rows. Here 3,000 + 0 - 100 = 2,900,
        // against rows of 3,000.
        QTest::newRow("sale other amounts not in its total")
            << Calls{kOpenSale, saleRow(2, "1500")} << sale("3000", "100", "0")
            << "منهاي ساير هزينه ها (100)";
        // 3,000 + 200 - 0 = 3,200, against rows of 3,000.
        QTest::newRow("sale discount not taken off")
            << Calls{kOpenSale, saleRow(2, "1500")} << sale("3000", "0", "200") << "با تخفيف (200)";
        // 2,999 against rows of 3,000; only the opening of the message is matched.
        QTest::newRow("purchase total below its rows")
            << Calls{kOpenPurchase, purchaseRow(2, "1500")} << purchase("2999", "0", "0")
            << "فاكتور خريد شماره 1 با رديفهاي آن نمي خواند";

        // The settlement against the final amount (rows of 3,000; the
        // instalment sale's cheques are its instalments).
        const Calls saleOf3000{kOpenSale, saleRow(2, "1500")};
        const Calls purchaseOf3000{kOpenPurchase, purchaseRow(2, "1500")};
        // The header agrees with its rows (-100 + 3,100 - 0 = 3,000) and cash equals the final
        // amount, so only its sign is refused.
        QTest::newRow("sale with a negative final amount")
            << saleOf3000 << sale("-100", "0", "3100", {"-100", "0", "0"}) << kNegativeFinal;
        QVariantList saleOfNoParty = sale("3000", "0", "0");
        // Index 2 is the party number; 99 is not among the parties of a fresh database.
        saleOfNoParty[2] = 99;
        QTest::newRow("sale for a party not in the books")
            << saleOf3000 << saleOfNoParty
            << QStringLiteral("طرف حساب شماره 99 در دفتر نيست، امکان ثبت وجود ندارد.");
        // An invoice is dated inside its period (1405/01/01 to 1405/12/29).
        QVariantList saleOfTheNextYear = sale("3000", "0", "0");
        // Index 4 is a sale's date; 1406/01/05 lies past the period's last day.
        saleOfTheNextYear[4] = 14060105;
        QTest::newRow("sale dated in the next period")
            << saleOf3000 << saleOfTheNextYear
            << QStringLiteral("A document dated 14060105 lies outside the period 14050101 to 14051229");
        QVariantList purchaseOfTheYearBefore = purchase("3000", "0", "0");
        // A purchase's date sits at index 3, not at index 4 as in a sale.
        purchaseOfTheYearBefore[3] = 14041220;
        QTest::newRow("purchase dated in the period before")
            << purchaseOf3000 << purchaseOfTheYearBefore
            << QStringLiteral("A document dated 14041220 lies outside the period");
        // 2,000 + 0 + 1,500 = 3,500, against a final amount of 3,000.
        QTest::newRow("sale settled above its final amount")
            << saleOf3000 << sale("3000", "0", "0", {"2000", "0", "1500"}) << kUnsettled;
        // 1,000 + 0 + 1,000 = 2,000, against 3,000.
        QTest::newRow("sale settled below its final amount")
            << saleOf3000 << sale("3000", "0", "0", {"1000", "0", "1000"}) << kUnsettled;
        // Two times (2^63 - 1) plus 3,002 is 2^64 + 3,000, so the sum wrapped to 64 bits would
        // equal the final amount of 3,000; the row expects a refusal anyway.
        QTest::newRow("sale settled by amounts adding up only past 64 bits")
            << saleOf3000 << sale("3000", "0", "0", {"9223372036854775807", "9223372036854775807", "3002"})
            << kUnsettled;
        // Rows of 3 x 300 = 900, but cheques of 900 plus credit of 900 come to 1,800.
        QTest::newRow("instalment sale settled above its final amount")
            << Calls{kOpenSale, saleRow(3, "300")} << instalmentSale({"0", "900", "900"}) << kUnsettled;
        // 3,000 + 0 + 100 = 3,100, against 3,000.
        QTest::newRow("purchase settled above its final amount")
            << purchaseOf3000 << purchase("3000", "0", "0", {"3000", "0", "100"}) << kUnsettled;
        // The prepare posts the sale with its rows and opens its correction; the correction then
        // settles only 2,000.
        QTest::newRow("sale correction settled below its final amount")
            << saleOf3000 + Calls{sale("3000", "0", "0"), kOpenSaleCorrection}
            << saleCorrection({"1000", "0", "1000"}) << kUnsettled;
        // The final amount of -1 with a discount of 3,001 still matches rows of 3,000, and a cash
        // amount of -1 settles it, so only the negative final amount is refused.
        QTest::newRow("purchase correction with a negative final amount")
            << purchaseOf3000 + Calls{purchase("3000", "0", "0"), kOpenPurchaseCorrection}
            << QVariantList{QStringLiteral("UpdateBuyFactor"),
                            1,
                            1,
                            kParty,
                            14050310,
                            "F-1",
                            "-1",
                            "0",
                            "-1",
                            "0",
                            "0",
                            "3001",
                            0}
            << kNegativeFinal;
        // 3,000 + 0 + 1 = 3,001, against 3,000.
        QTest::newRow("purchase correction settled above its final amount")
            << purchaseOf3000 + Calls{purchase("3000", "0", "0"), kOpenPurchaseCorrection}
            << purchaseCorrection({"3000", "0", "1"}) << kUnsettled;
        // Registers the seeded pre-invoice 9 with a final amount of 3,000 but only 1,000 in cash,
        // so nothing needs preparing.
        QTest::newRow("pre-invoice registered with a settlement below its final amount")
            << Calls{} << QVariantList{QStringLiteral("SavePreSelFactor"),
                                       9,
                                       1,
                                       kParty,
                                       14050310,
                                       "3000",
                                       "0",
                                       "1000",
                                       "0",
                                       "0",
                                       "0",
                                       0,
                                       "0",
                                       0}
            << kUnsettled;

        // A second of what the books list, by the windows' own check.
        QTest::newRow("party of a name listed")
            << Calls{newParty(u"رضا"_s, u"10"_s)} << newParty(u"رضا"_s, u"11"_s) << kPartyExists;
        // A new name whose code 10 is already held.
        QTest::newRow("party of a code listed")
            << Calls{newParty(u"رضا"_s, u"10"_s)} << newParty(u"علي"_s, u"10"_s) << kCodeExists;
        // An empty code is refused as taken, because the miscellaneous party already has it.
        QTest::newRow("party of the empty code of the miscellaneous party")
            << Calls{} << newParty(u"علي"_s, QString()) << kCodeExists;
        // The identical call made twice.
        QTest::newRow("bank account listed")
            << Calls{newBank(u"مركزي"_s)} << newBank(u"مركزي"_s) << kBankExists;
        // The name and model of seeded item 1; the unit ratio of 1.0 is valid, so only the
        // duplicate refuses.
        QTest::newRow("item of a name and model listed") << Calls{}
                                                         << QVariantList{QStringLiteral("NewItem"),
                                                                         u"پيچ"_s,
                                                                         "M6",
                                                                         u"عدد"_s,
                                                                         QString(),
                                                                         1.0,
                                                                         0.0,
                                                                         0.0,
                                                                         "10",
                                                                         "10",
                                                                         0.0,
                                                                         QString(),
                                                                         1,
                                                                         5101,
                                                                         3,
                                                                         1.0}
                                                         << kItemExists;
        // Model M8 is not listed, so only the ratio of 0.0 at index 5 refuses it.
        QTest::newRow("item whose unit ratio is 0")
            << Calls{}
            << QVariantList{QStringLiteral("NewItem"),
                            u"پيچ"_s,
                            "M8",
                            u"عدد"_s,
                            u"بسته"_s,
                            0.0,
                            0.0,
                            0.0,
                            "10",
                            "10",
                            0.0,
                            QString(),
                            1,
                            5101,
                            3,
                            1.0}
            << QStringLiteral("نسبت دو واحد بايد بيشتر از صفر باشد، امکان ثبت وجود ندارد.");
        // The title is already in the fresh database; no row here seeds it.
        QTest::newRow("party group of a title listed")
            << Calls{} << QVariantList{QStringLiteral("InsertUpdateCustGroup"),
                                       2,
                                       u"عمومي"_s,
                                       21,
                                       false,
                                       0,
                                       QString(),
                                       0,
                                       0}
            << kRowExists;
        // Group 6 is new but takes group 3's title.
        QTest::newRow("item group of a title listed")
            << Calls{} << QVariantList{QStringLiteral("InsertUpdateStGroup"), 6, u"ابزار"_s, false, QString()}
            << kRowExists;
        // The title already exists in group 10 of the fresh database.
        QTest::newRow("ledger account of a title in its group")
            << Calls{} << QVariantList{QStringLiteral("NewMoien"), 10, u"صندوق"_s} << kRowExists;

        // Documents prepared with nothing.
        QTest::newRow("voucher of no pending rows")
            << Calls{{QStringLiteral("InitNewSanad")}} << QVariantList{QStringLiteral("SaveCatchSanad")}
            << "No voucher rows are prepared";
        // The added row belongs to voucher 40, and the seeded scratch row is not for a new
        // voucher, so neither counts as prepared.
        QTest::newRow("voucher of rows for other vouchers only")
            << Calls{{QStringLiteral("InitNewSanad")},
                     {QStringLiteral("AccDetailCatchAddRecord"), 1, 1, QStringLiteral("40"), 1001, 0, "d"}}
            << QVariantList{QStringLiteral("SaveCatchSanad")} << "No voucher rows are prepared";
        // Each of the four runs after the scratch of sale -1 is cleared, leaving it no rows to act
        // on.
        for (const char *op : {"SendToProduce", "GetFromProduce", "RejectFromProduce", "AddFreeItem"})
            QTest::newRow(op) << Calls{{QStringLiteral("ClearSelFactor"), -1}}
                              << QVariantList{QLatin1String(op)} << "No rows are prepared";
        // No prepare: the seeded data has no rows for this operation.
        QTest::newRow("SendItemTo") << Calls{} << QVariantList{QStringLiteral("SendItemTo"), 1}
                                    << "No rows are prepared";

        // Names of what does not exist.
        QTest::newRow("detail account under no ledger account")
            << Calls{} << QVariantList{QStringLiteral("stmt:NewTafzili"), "MoienNo", 9999, "TafziliName", "t"}
            << u"حساب معين 9999 در دفتر نيست، امکان ثبت وجود ندارد."_s;
        // Storage 9 does not exist; storage 1 in the next rows does.
        QTest::newRow("stock-taking of no storage")
            << Calls{} << QVariantList{QStringLiteral("NewMasterSTG"), 9, 4, 14050320, QString(), 8101}
            << u"انبار شماره 9 در دفتر انبارها نيست، امکان ثبت وجود ندارد."_s;
        QTest::newRow("stock-taking on month 13")
            << Calls{} << QVariantList{QStringLiteral("NewMasterSTG"), 1, 4, 14031399, QString(), 8101}
            << kWrongDate;
        QTest::newRow("stock-taking on 99999999")
            << Calls{} << QVariantList{QStringLiteral("NewMasterSTG"), 1, 4, 99999999, QString(), 8101}
            << kWrongDate;
        // 1404/12 has no 30th day, so the date check refuses it.
        QTest::newRow("stock-taking on the 30th of 1404/12")
            << Calls{} << QVariantList{QStringLiteral("NewMasterSTG"), 1, 4, 14041230, QString(), 8101}
            << kWrongDate;
        QTest::newRow("voucher load of no voucher")
            << Calls{} << QVariantList{QStringLiteral("AccTrashLoadSanad"), 77}
            << "Voucher 77 does not exist";
        QTest::newRow("origin of voucher 0")
            << Calls{} << QVariantList{QStringLiteral("VoucherOrigin"), 0} << "Voucher 0 does not exist";
        // Deletion is the true fourth argument; group 0 itself is refused.
        QTest::newRow("item group 0 deleted")
            << Calls{} << QVariantList{QStringLiteral("InsertUpdateStGroup"), 0, QString(), true, QString()}
            << "Item group 0 cannot be deleted";
        // Group 3 holds item 1.
        QTest::newRow("item group of items deleted")
            << Calls{} << QVariantList{QStringLiteral("InsertUpdateStGroup"), 3, QString(), true, QString()}
            << "كالاهايي در اين گروه هستند";
        // Group 5 has voucher 1's row on detail account 5.
        QTest::newRow("item group of voucher rows deleted")
            << Calls{} << QVariantList{QStringLiteral("InsertUpdateStGroup"), 5, QString(), true, QString()}
            << "اسنادي بر حسابهاي تفصيلي اين گروه";
    }
    void refusedAndNothingChanged()
    {
        QFETCH(Calls, prepare);
        QFETCH(QVariantList, refused);
        QFETCH(QString, message);
        // Operator 2 owns the seeded scratch row.
        auto c = m_f.login(2);
        for (const QVariantList &one : prepare)
            run(*c, one);
        const QList<QVariantList> before = books();
        // serverDetail captures the error text the refused call brings back.
        const QString got = serverDetail([&] { run(*c, refused); });
        // Contains, not equals: most expected messages are only a fragment of the reason.
        QVERIFY2(got.contains(message), qPrintable(got));
        // All 21 tables must be unchanged, down to every row.
        QCOMPARE(books(), before);
        // A refusal must also release the voucher lock it took.
        QVERIFY(voucherLockFree());
    }

    // The header as the windows send it (final amount, other amounts, the
    // discount or a surcharge as a negative one) agrees with its rows, each
    // rounded halves to even: 2.5 x 333 = 832.5 -> 832, with 1 x 400: 1,232.
    void headerAgreeingWithRowsPosts_data()
    {
        QTest::addColumn<bool>("purchase");
        QTest::addColumn<QString>("total");
        QTest::addColumn<QString>("other");
        QTest::addColumn<QString>("takhfif");
        QTest::newRow("sale, plain") << false << "1232"
                                     << "0"
                                     << "0";
        QTest::newRow("sale, other amounts and a discount") << false << "1282"
                                                            << "100"
                                                            << "50";
        QTest::newRow("sale, surcharge") << false << "1300"
                                         << "0"
                                         << "-68";
        QTest::newRow("purchase, other amounts and a discount") << true << "1282"
                                                                << "100"
                                                                << "50";
    }
    // Posts a header agreeing with the rows and checks the stored final amount. Rows: 2.5 x 333
    // rounds from 832.5 to 832, and 832 + 400 = 1,232. The data rows give 1,232, 1,282 + 50 - 100,
    // and 1,300 - 68.
    void headerAgreeingWithRowsPosts()
    {
        QFETCH(bool, purchase);
        QFETCH(QString, total);
        QFETCH(QString, other);
        QFETCH(QString, takhfif);
        auto c = m_f.login(2);
        if (purchase) {
            run(*c, kOpenPurchase);
            run(*c, purchaseRow(2.5, QStringLiteral("333")));
            // The second row gives a second line of one unit at 400, differing from purchaseRow in
            // two of the fields it fixes at 1.
            run(*c, {QStringLiteral("NewBuyDetTrash"), -1, 2, 1, 2, 1.0, QStringLiteral("400"), QString()});
            // ::purchase is qualified because the local bool named purchase hides the helper;
            // mid(1) drops the operation name, which call takes separately.
            const int n =
                call(*c, QStringLiteral("NewBuyFactor"), ::purchase(total, other, takhfif).mid(1)).toInt();
            // Reading TotalPrice back shows that the invoice posted with the total exactly as
            // sent.
            QCOMPARE(m_f.value(QStringLiteral("SELECT TotalPrice FROM BuyFactor WHERE FactNum = ?"), {n}),
                     QVariant(total.toLongLong()));
        } else {
            run(*c, kOpenSale);
            run(*c, saleRow(2.5, QStringLiteral("333")));
            run(*c, {QStringLiteral("NewSelDetTrash"), -1, 2, 1, 2, 1.0, QStringLiteral("400"),
                     QStringLiteral("0"), QString()});
            // mid(1) drops the operation name, which call takes separately.
            const int n =
                call(*c, QStringLiteral("NewSelFactor"), sale(total, other, takhfif).mid(1)).toInt();
            QCOMPARE(m_f.value(QStringLiteral("SELECT TotalPrice FROM SelFactor WHERE FactNum = ?"), {n}),
                     QVariant(total.toLongLong()));
        }
    }
};

// Runs the tests without a GUI, since they only talk to the server over sockets.
QTEST_GUILESS_MAIN(TstBookRefusals)
#include "tst_bookrefusals.moc"

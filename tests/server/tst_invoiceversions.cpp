// A correction or a return is saved only over the invoice as its connection
// opened it: operator A opens a sale or purchase, operator B deletes,
// corrects or returns it, and A's save is refused with the reason, leaving
// B's change in the books as B saved it.

#include "platform/core/namedsemaphore.h"
#include "server/session/tkorvalis.h"
#include "tests/support/serverfixture.h"
#include "tests/support/servermessage.h"

using namespace korvalis;
using namespace korvalis::test;

namespace {

// Party name passed to every invoice, correction and return in this file, so a save by either
// connection names the same party as the invoice it works on.
const QString kParty = QStringLiteral("متفرقه");

} // namespace

// Each test logs in two connections on one fixture database: A, the one whose save or deletion is
// checked, and B, which changes invoice 1 in between. Each test starts from a fresh database in
// init, so invoice 1 is always the first one made.
class TstInvoiceVersions : public QObject
{
    Q_OBJECT

    VoucherFixture m_f;

    // Reads the RowNum of the given item in SelDet or BuyDet. The return windows address a row by
    // this number, so the number must be read from the table rather than assumed. Only invoice 1
    // exists and it lists each item once, so the query matches one row.
    int rowNum(const char *table, int item)
    {
        return m_f
            .value(QStringLiteral("SELECT RowNum FROM %1 WHERE ItemID = ?").arg(QLatin1String(table)), {item})
            .toInt();
    }
    // Reads the sale's voucher number, which the sale return and the sale deletion both take. It
    // must be read before the sale is deleted, because the row goes with the deletion.
    int saleVoucher()
    {
        return m_f.value(QStringLiteral("SELECT SanadNum FROM SelFactor WHERE FactNum = 1")).toInt();
    }
    // Reads the purchase's voucher number, which opening a purchase return needs.
    int buyVoucher()
    {
        return m_f.value(QStringLiteral("SELECT SanadNum FROM BuyFactor WHERE FactNum = 1")).toInt();
    }

    // Sale 1: 2 of item 1 at 1500 and 1 of item 2 at 400, paid in cash.
    void sale(WireClient &c)
    {
        // Clearing with -1 and false starts an empty working copy for a new invoice. The same call
        // with 1 and true is what opens invoice 1 for a correction.
        call(c, QStringLiteral("ClearSeltrashFactor"), {-1, false});
        // The working-copy rows set the totals passed below: 2 × 1500 + 1 × 400 = 3400, all of it
        // in cash.
        call(c, QStringLiteral("NewSelDetTrash"),
             {-1, 1, 1, 1, 2.0, QStringLiteral("1500"), QStringLiteral("0"), QString()});
        call(c, QStringLiteral("NewSelDetTrash"),
             {-1, 2, 1, 2, 1.0, QStringLiteral("400"), QStringLiteral("0"), QString()});
        // The new invoice must come back as number 1; every later step in these tests addresses
        // invoice 1.
        QCOMPARE(call(c, QStringLiteral("NewSelFactor"),
                      {-1, 1, kParty, 14050310, QStringLiteral("3400"), QStringLiteral("0"),
                       QStringLiteral("3400"), QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0"),
                       0, QStringLiteral("0"), false, 0, QStringLiteral("شرح"), 0})
                     .toInt(),
                 1);
    }
    // Purchase 1: 2 of item 1 at 300 and 3 of item 2 at 100, paid in cash.
    void purchase(WireClient &c)
    {
        // Same scheme as the sale: clear the working copy, add the rows, save. The totals are 2 ×
        // 300 + 3 × 100 = 900.
        call(c, QStringLiteral("ClearBuytrashFactor"), {-1, false});
        call(c, QStringLiteral("NewBuyDetTrash"), {-1, 1, 1, 1, 2.0, QStringLiteral("300"), QString()});
        call(c, QStringLiteral("NewBuyDetTrash"), {-1, 2, 1, 2, 3.0, QStringLiteral("100"), QString()});
        QCOMPARE(call(c, QStringLiteral("NewBuyFactor"),
                      {1, kParty, 14050310, QStringLiteral("-1"), QStringLiteral("900"), QStringLiteral("0"),
                       QStringLiteral("900"), QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0"),
                       false, QStringLiteral("F-77"), 0, QStringLiteral("شرح")})
                     .toInt(),
                 1);
    }

    // What a connection opens and saves, as the windows do it.
    void openSaleCorrection(WireClient &c) { call(c, QStringLiteral("ClearSeltrashFactor"), {1, true}); }
    // Saves invoice 1 with the same 3400 total but a different value in the field that held
    // 14050310, and a new description. correctionNeedsItsOpening reads that description back to
    // see that the save went through.
    void saveSaleCorrection(WireClient &c)
    {
        call(c, QStringLiteral("UpdateSelFactor1"),
             {1, 1, kParty, 14050311, QStringLiteral("3400"), QStringLiteral("0"), QStringLiteral("3400"),
              QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0"), 0, QStringLiteral("0"), 0,
              QStringLiteral("اصلاح")});
    }
    // Opening a purchase for a correction or for a deletion is this one call. It differs from
    // starting a new purchase only in its arguments.
    void openPurchaseCorrection(WireClient &c) { call(c, QStringLiteral("ClearBuytrashFactor"), {1, true}); }
    void savePurchaseCorrection(WireClient &c)
    {
        // Re-saves purchase 1 with its 900 total and the same supplier number, so the save changes
        // nothing that a later comparison would catch except the one changed field.
        call(c, QStringLiteral("UpdateBuyFactor"),
             {1, 1, kParty, 14050311, QStringLiteral("F-77"), QStringLiteral("900"), QStringLiteral("0"),
              QStringLiteral("900"), QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0"), 0});
    }
    // Opening a sale return takes the sale's voucher number and then marks one unit of item 1's
    // row as returned. The row number is read at this moment, from whatever SelDet holds now.
    void openSaleReturn(WireClient &c)
    {
        call(c, QStringLiteral("SetSelRejTables"), {1, saleVoucher()});
        call(c, QStringLiteral("RejectSelDet"), {1, rowNum("SelDet", 1), 1.0});
    }
    void saveSaleReturn(WireClient &c)
    {
        // The amounts are one unit of item 1 at its 1500 sale price.
        call(c, QStringLiteral("NewSelRejFactor"),
             {1, kParty, QStringLiteral("1"), 14050320, QStringLiteral("1500"), QStringLiteral("1500"),
              QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0"),
              QStringLiteral("0")});
    }
    // The purchase return opens the same way: it takes the purchase's voucher number and marks one
    // unit of item 1's row.
    void openPurchaseReturn(WireClient &c)
    {
        call(c, QStringLiteral("SetBuyRejTables"), {1, buyVoucher()});
        call(c, QStringLiteral("RejectBuyDet"), {1, rowNum("BuyDet", 1), 1.0});
    }
    void savePurchaseReturn(WireClient &c)
    {
        // The amounts are one unit of item 1 at its 300 purchase price.
        call(c, QStringLiteral("NewBuyRejFactor"),
             {1, 1, 14050320, QStringLiteral("300"), QStringLiteral("300"), QStringLiteral("0"),
              QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("1")});
    }

    // Maps a test label to its opening steps. Any label other than the first three runs the
    // purchase return, so the labels in the data tables must match these strings exactly.
    void open(const QString &what, WireClient &c)
    {
        if (what == u"sale correction")
            openSaleCorrection(c);
        else if (what == u"purchase correction")
            openPurchaseCorrection(c);
        else if (what == u"sale return")
            openSaleReturn(c);
        else
            openPurchaseReturn(c);
    }
    // Maps the same labels to their save calls, with the same fallthrough to the purchase return.
    void save(const QString &what, WireClient &c)
    {
        if (what == u"sale correction")
            saveSaleCorrection(c);
        else if (what == u"purchase correction")
            savePurchaseCorrection(c);
        else if (what == u"sale return")
            saveSaleReturn(c);
        else
            savePurchaseReturn(c);
    }

    // Every table a correction, deletion or return writes.
    QList<QVariantList> snapshot()
    {
        // Rows are ordered by stable keys so that two snapshots of unchanged tables compare equal.
        // AccDetailTrash is compared only by its row count.
        QList<QVariantList> all;
        for (const char *sql :
             {"SELECT * FROM SelFactor", "SELECT * FROM BuyFactor", "SELECT * FROM SelDet ORDER BY RowNum",
              "SELECT * FROM BuyDet ORDER BY RowNum", "SELECT * FROM SelRej", "SELECT * FROM SelRejDet",
              "SELECT * FROM BuyRej", "SELECT * FROM Account ORDER BY SanadNum",
              "SELECT * FROM AccDetail ORDER BY SanadNum, RowNum", "SELECT COUNT(*) FROM AccDetailTrash",
              "SELECT * FROM StoDet ORDER BY SanadNum, RowNum",
              "SELECT * FROM StorageMojudi ORDER BY ItemID"})
            all += m_f.rows(QLatin1String(sql));
        // Tables are concatenated in a fixed order, so comparing two snapshots catches a change in
        // any of them.
        return all;
    }

    // ---- deletions ----------------------------------------------------------------

    // Invoice 1 of a kind the windows delete: a sale, a purchase, the sales
    // window's return to a supplier (a sale with Rej), the purchase window's
    // return from a customer (a purchase with Rej), an instalment sale and a
    // pre-invoice.
    void make(const QString &kind, WireClient &c)
    {
        // Each branch leaves invoice 1 of its kind in the books, made on A. The QCOMPARE inside
        // checks that the number really is 1.
        if (kind == u"sale") {
            sale(c);
        } else if (kind == u"purchase") {
            purchase(c);
        } else if (kind == u"return to supplier") {
            // The same sale path as sale(), but with only item 1 (2 × 1500 = 3000) and the flag
            // before the last two arguments set to true.
            call(c, QStringLiteral("ClearSeltrashFactor"), {-1, false});
            call(c, QStringLiteral("NewSelDetTrash"),
                 {-1, 1, 1, 1, 2.0, QStringLiteral("1500"), QStringLiteral("0"), QString()});
            QCOMPARE(call(c, QStringLiteral("NewSelFactor"),
                          {-1, 1, kParty, 14050310, QStringLiteral("3000"), QStringLiteral("0"),
                           QStringLiteral("3000"), QStringLiteral("0"), QStringLiteral("0"),
                           QStringLiteral("0"), 0, QStringLiteral("0"), true, 0, QString(), 0})
                         .toInt(),
                     1);
        } else if (kind == u"return from customer") {
            // The purchase path with only item 1 (2 × 300 = 600), the same flag set to true, and
            // its own supplier number.
            call(c, QStringLiteral("ClearBuytrashFactor"), {-1, false});
            call(c, QStringLiteral("NewBuyDetTrash"), {-1, 1, 1, 1, 2.0, QStringLiteral("300"), QString()});
            QCOMPARE(
                call(c, QStringLiteral("NewBuyFactor"),
                     {1, kParty, 14050310, QStringLiteral("-1"), QStringLiteral("600"), QStringLiteral("0"),
                      QStringLiteral("600"), QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0"),
                      true, QStringLiteral("F-78"), 0, QString()})
                    .toInt(),
                1);
        } else if (kind == u"instalment sale") {
            // 3 of item 1 at 2000: 1000 in cash, 5000 in two instalments.
            call(c, QStringLiteral("ClearSeltrashFactor"), {-1, false});
            // The Aghsat working list is cleared before the two rows of 2500 are added. Each row
            // gets 14050410 + 100 × its number, giving 14050510 and 14050610.
            call(c, QStringLiteral("ClearAghsat"));
            for (int no : {1, 2})
                call(c, QStringLiteral("NewAghsatDet"),
                     {no, QStringLiteral("2500"), 14050410 + 100 * no, false, QString(), QString(), 0});
            // 3 × 2000 = 6000 in total. The 1000 in cash plus the 5000 spread over the two rows of
            // 2500 make up the 6000.
            call(c, QStringLiteral("NewSelDetTrash"),
                 {-1, 1, 1, 1, 3.0, QStringLiteral("2000"), QStringLiteral("0"), QString()});
            // The arguments carry the same split: 6000 in total, 1000 in cash, 5000 over 2 rows of
            // 2500 each.
            QCOMPARE(call(c, QStringLiteral("NewAghsatiSelFactor"),
                          {-1, 1, kParty, 14050310, QStringLiteral("6000"), QStringLiteral("0"),
                           QStringLiteral("1000"), QStringLiteral("5000"), QStringLiteral("0"),
                           QStringLiteral("0"), QStringLiteral("5000"), 2, QStringLiteral("2500"),
                           QStringLiteral("اقساط"), 1607, 0, QStringLiteral("0"), QString()})
                         .toInt(),
                     1);
        } else {
            // A price offer: 4 of item 1 at 15000, no stock taken out.
            call(c, QStringLiteral("ClearSelFactor"), {-1});
            // This branch writes through NewSelDet rather than the working copy. deletedAsOpened
            // checks that stock is unchanged right after this invoice is made.
            call(c, QStringLiteral("NewSelDet"),
                 {-1, 1, 1, 1, 4.0, QStringLiteral("15000"), QStringLiteral("0"), QString()});
            // The total is 4 × 15000 = 60000.
            QCOMPARE(call(c, QStringLiteral("NewPreSelFactor"),
                          {1, 1, kParty, 14050310, QStringLiteral("60000"), QStringLiteral("0")})
                         .toInt(),
                     1);
        }
    }
    // The kinds deleted and corrected through the purchase calls. Every other kind goes through
    // the sale calls.
    static bool isPurchaseKind(const QString &kind)
    {
        return kind == u"purchase" || kind == u"return from customer";
    }
    // Opens invoice 1 in its window for a deletion, and deletes it.
    void openToDelete(const QString &kind, WireClient &c)
    {
        // A purchase and a return from a customer are opened through the purchase correction;
        // every other kind, the pre-invoice included, through the sale correction.
        if (isPurchaseKind(kind))
            openPurchaseCorrection(c);
        else
            openSaleCorrection(c);
    }
    void deleteInvoice(const QString &kind, WireClient &c)
    {
        // The flag is true only for the return from a customer. The sale voucher is read before
        // DeleteFactor runs, so it is still there to read.
        if (isPurchaseKind(kind))
            call(c, QStringLiteral("DeleteBuyFactor"), {1, kind != u"purchase"});
        else
            call(c, QStringLiteral("DeleteFactor"), {1, saleVoucher()});
    }
    // What another operator does to invoice 1 in between.
    void changeInvoice(const QString &kind, const QString &change, WireClient &c)
    {
        // B opens and deletes invoice 1 through the same calls A uses, so A's later deletion finds
        // it already gone.
        if (change == u"deleted") {
            openToDelete(kind, c);
            deleteInvoice(kind, c);
        } else if (change == u"returned") {
            // One unit of item 1 back, at its price on the invoice.
            const bool purchase = isPurchaseKind(kind);
            // The open step fixes which row is returned. The price is then read from the invoice's
            // own row, for example 1500 on a sale or 300 on a purchase, so the return matches the
            // invoice.
            open(purchase ? QStringLiteral("purchase return") : QStringLiteral("sale return"), c);
            const QString price =
                m_f.value(QStringLiteral("SELECT UnitPrice FROM %1 WHERE FactNum = 1 AND ItemID = 1")
                              .arg(purchase ? QLatin1String("BuyDet") : QLatin1String("SelDet")))
                    .toString();
            if (purchase)
                call(c, QStringLiteral("NewBuyRejFactor"),
                     {1, 1, 14050320, price, price, QStringLiteral("0"), QStringLiteral("0"),
                      QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("1")});
            else
                call(c, QStringLiteral("NewSelRejFactor"),
                     {1, kParty, QStringLiteral("1"), 14050320, price, price, QStringLiteral("0"),
                      QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0")});
        } else if (change == u"collected") {
            // The AghsatID is read from Aghsat, which holds one row after the instalment sale.
            // This branch ignores the kind, so it is only used with the instalment sale.
            call(c, QStringLiteral("GetGhest"),
                 {m_f.value(QStringLiteral("SELECT AghsatID FROM Aghsat")).toInt(), 1, 1, 2500.0, 1101, 1001,
                  0, QStringLiteral("وصول"), 0, QStringLiteral("0"), 6102});
        } else if (kind == u"pre-invoice") {
            // Registered as a sale.
            call(c, QStringLiteral("SetSelSaveTables"), {1});
            // The branches are tested in this order on purpose: "changed" on a pre-invoice
            // registers it here before the correction branches below are reached. Registering it
            // takes 4 units of item 1 out of stock.
            call(c, QStringLiteral("SavePreSelFactor"),
                 {1, 1, kParty, 14050311, QStringLiteral("60000"), QStringLiteral("0"),
                  QStringLiteral("60000"), QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0"), 0,
                  QStringLiteral("0"), 0});
        } else if (isPurchaseKind(kind)) {
            // Corrected: the same rows, paid in cash, another supplier's number.
            openPurchaseCorrection(c);
            // The total is summed from B's working copy, read with UserID 3, the number B passes
            // to login. This makes the correction save exactly the rows it opened.
            const QString t =
                m_f.value(QStringLiteral("SELECT SUM(ItemNum * UnitPrice) FROM BuyTrash WHERE UserID = 3 AND "
                                         "FactNum = 1"))
                    .toString();
            // The rows and total are kept, and the supplier number changes to F-79. That change is
            // what A's later deletion sees as a change by another operator.
            call(c, QStringLiteral("UpdateBuyFactor"),
                 {1, 1, kParty, 14050311, QStringLiteral("F-79"), t, QStringLiteral("0"), t,
                  QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0"), 0});
        } else {
            // Corrected into a cash sale of its rows.
            openSaleCorrection(c);
            // Summed as an integer, then turned into the string the save takes. For the plain sale
            // this gives 3400, for the return to a supplier 3000 and for the instalment sale 6000.
            const qint64 total = m_f.value(QStringLiteral("SELECT SUM(ItemNum * UnitPrice) FROM SelTrash "
                                                          "WHERE UserID = 3 AND FactNum = 1"))
                                     .toLongLong();
            const QString t = QString::number(total);
            call(c, QStringLiteral("UpdateSelFactor1"),
                 {1, 1, kParty, 14050311, t, QStringLiteral("0"), t, QStringLiteral("0"), QStringLiteral("0"),
                  QStringLiteral("0"), 0, QStringLiteral("0"), 0, QStringLiteral("اصلاح")});
        }
    }
    // Item id and quantity per item. This is used where only the stock level matters, not the
    // whole snapshot.
    QList<QVariantList> stock()
    {
        return m_f.rows(QStringLiteral("SELECT ItemID, Num FROM StorageMojudi ORDER BY ItemID"));
    }

private slots:
    void initTestCase()
    {
        QString error;
        // The fixture's error text is shown if it fails to start.
        QVERIFY2(m_f.start(2, &error), qPrintable(error));
    }
    void cleanupTestCase() { m_f.stop(); }
    void init()
    {
        // Two items are set up, each with 10 in store 1. The stock figures checked below (10, or 6
        // after 4 leave) start from these numbers.
        QVERIFY(m_f.freshDb());
        m_f.rows(QStringLiteral("INSERT INTO Storage (ItemID, ItemName, Model, Unit1, Kind, MidBuy, MoienNo, "
                                "TafziliNo, SVisible) VALUES (1, 'پيچ', 'M6', 'عدد', 1, 1000, 1502, 3, 1), "
                                "(2, 'مهره', 'M6', 'عدد', 1, 250, 1502, 3, 1)"));
        m_f.rows(QStringLiteral(
            "INSERT INTO StorageMojudi (ItemID, StorageNo, Num) VALUES (1, 1, 10), (2, 1, 10)"));
        m_f.inTheBooks({3});
    }
    void cleanup()
    {
        // Every test must end with all sessions finished and voucherLockFree true. This holds for
        // refused saves and deletions as well.
        QVERIFY(m_f.waitForSessions());
        QVERIFY(voucherLockFree());
    }

    // A opens, B changes the invoice, A saves: refused, B's change stays.
    void savedOverAChangedInvoice_data()
    {
        QTest::addColumn<QString>("what");   // what A opens and saves
        QTest::addColumn<QString>("change"); // what B does in between
        QTest::addColumn<QString>("message");
        const QString deleted = QStringLiteral("was deleted after it was opened");
        const QString changed = QStringLiteral("was changed by another operator");
        // The second column picks B's action. "delete sale" and "delete purchase" are handled in
        // the test itself; every other value is run through open and save.
        QTest::newRow("sale correction, deleted") << "sale correction"
                                                  << "delete sale" << deleted;
        QTest::newRow("sale correction, corrected") << "sale correction"
                                                    << "sale correction" << changed;
        QTest::newRow("sale correction, returned") << "sale correction"
                                                   << "sale return" << changed;
        QTest::newRow("sale return, deleted") << "sale return"
                                              << "delete sale" << deleted;
        QTest::newRow("sale return, returned") << "sale return"
                                               << "sale return" << changed;
        QTest::newRow("purchase correction, deleted") << "purchase correction"
                                                      << "delete purchase" << deleted;
        QTest::newRow("purchase correction, corrected") << "purchase correction"
                                                        << "purchase correction" << changed;
        QTest::newRow("purchase return, deleted") << "purchase return"
                                                  << "delete purchase" << deleted;
        QTest::newRow("purchase return, returned") << "purchase return"
                                                   << "purchase return" << changed;
    }
    // A opens first, then B acts. The snapshot after B is what A's refused save must leave
    // untouched.
    void savedOverAChangedInvoice()
    {
        QFETCH(QString, what);
        QFETCH(QString, change);
        QFETCH(QString, message);
        auto a = m_f.login(2);
        auto b = m_f.login(3);
        if (what.startsWith(u"sale"))
            sale(*a);
        else
            purchase(*a);
        open(what, *a);

        // B opens the invoice for a deletion before deleting it, as A's own deletion must.
        if (change == u"delete sale") {
            openSaleCorrection(*b);
            call(*b, QStringLiteral("DeleteFactor"), {1, saleVoucher()});
        } else if (change == u"delete purchase") {
            openPurchaseCorrection(*b);
            call(*b, QStringLiteral("DeleteBuyFactor"), {1, false});
        } else {
            open(change, *b);
            save(change, *b);
        }
        const QList<QVariantList> afterB = snapshot();

        // serverDetail runs A's save and returns the server's text, which is checked for the
        // reason.
        const QString got = serverDetail([&] { save(what, *a); });
        QVERIFY2(got.contains(message), qPrintable(got));
        // The reason must also name A's operation: for "sale return", section 1 is "return"; for
        // "purchase correction", it is "correction".
        QVERIFY2(got.contains(what.section(QLatin1Char(' '), 1)), qPrintable(got));
        QCOMPARE(snapshot(), afterB);

        // Opened again, the invoice as it is now is saved.
        if (!change.startsWith(u"delete")) {
            // Opening again loads the invoice as B left it, and this save must go through. This
            // step is skipped after a deletion, because nothing is left to open.
            open(what, *a);
            save(what, *a);
        }
    }

    // A correction of an invoice this connection never opened is refused, and
    // so is saving it a second time without opening it again (its working
    // copy went into the invoice).
    void correctionNeedsItsOpening()
    {
        // Only A logs in; the refusals come from A's own openings, not from another operator.
        auto a = m_f.login(2);
        sale(*a);
        const QList<QVariantList> before = snapshot();
        // No opening has been made yet, so the server refuses the save and the tables stay as they
        // were.
        const QString got = serverDetail([&] { saveSaleCorrection(*a); });
        QVERIFY2(got.contains(QStringLiteral("was not opened for a correction")), qPrintable(got));
        QCOMPARE(snapshot(), before);

        // After an opening, the same save is accepted and writes the new description.
        openSaleCorrection(*a);
        saveSaleCorrection(*a);
        QCOMPARE(m_f.value(QStringLiteral("SELECT Descr FROM SelFactor WHERE FactNum = 1")).toString(),
                 QStringLiteral("اصلاح"));
        const QList<QVariantList> corrected = snapshot();
        // The opening was used up by the first save, so saving again is refused.
        QVERIFY(serverDetail([&] { saveSaleCorrection(*a); }).contains(QStringLiteral("was not opened")));
        QCOMPARE(snapshot(), corrected);
        // The refused second save leaves the sale's two rows as they were, neither dropped nor
        // doubled.
        QCOMPARE(m_f.value(QStringLiteral("SELECT COUNT(*) FROM SelDet WHERE FactNum = 1")).toInt(), 2);
    }

    // A opens an invoice for a deletion; B changes, returns or deletes it (or
    // collects an instalment of it); A's "بلي" is refused with the reason and
    // B's work stays in the books as B left it (stock, vouchers, returns).
    void deletedOverAChangedInvoice_data()
    {
        // Data for each kind: changed and deleted, plus returned for every kind except the
        // pre-invoice. That gives 17 rows, and the collected instalment makes 18.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("message");
        const QString changed = QStringLiteral("was changed by another operator");
        const QString returned = QStringLiteral("has a return");
        const QString deleted = QStringLiteral("is deleted already");
        for (const char *kind : {"sale", "purchase", "return to supplier", "return from customer",
                                 "instalment sale", "pre-invoice"}) {
            const QString k = QLatin1String(kind);
            QTest::addRow("%s, changed", kind) << k << "changed" << changed;
            QTest::addRow("%s, deleted", kind) << k << "deleted" << deleted;
            if (k != u"pre-invoice")
                QTest::addRow("%s, returned", kind) << k << "returned" << returned;
        }
        QTest::newRow("instalment sale, collected") << "instalment sale"
                                                    << "collected"
                                                    << "has been collected";
    }
    void deletedOverAChangedInvoice()
    {
        QFETCH(QString, kind);
        QFETCH(QString, change);
        QFETCH(QString, message);
        auto a = m_f.login(2);
        auto b = m_f.login(3);
        // A makes the invoice and opens it for a deletion before B acts, so A's opening predates
        // B's change.
        make(kind, *a);
        openToDelete(kind, *a);
        changeInvoice(kind, change, *b);
        const QList<QVariantList> afterB = snapshot();
        // The AghsatDetail rows are not in snapshot(), so they are kept and compared on their own.
        const QList<QVariantList> plans =
            m_f.rows(QStringLiteral("SELECT * FROM AghsatDetail ORDER BY GhestNo"));

        // Told with window message 121 in Persian; the detail in the log.
        const QString got = serverLogged([&] { deleteInvoice(kind, *a); });
        QVERIFY2(got.contains(message), qPrintable(got));
        QCOMPARE(snapshot(), afterB);
        QCOMPARE(m_f.rows(QStringLiteral("SELECT * FROM AghsatDetail ORDER BY GhestNo")), plans);
        // A refused deletion must leave voucherLockFree true before cleanup checks it again.
        QVERIFY(voucherLockFree());
    }

    // Without a second operator each kind is deleted as its window opened
    // it, once: its stock comes back (a pre-invoice took none and puts none
    // back), and a second deletion, opened again, is refused.
    void deletedAsOpened_data()
    {
        // One row per kind that make() knows.
        QTest::addColumn<QString>("kind");
        for (const char *kind : {"sale", "purchase", "return to supplier", "return from customer",
                                 "instalment sale", "pre-invoice"})
            QTest::newRow(kind) << QString::fromLatin1(kind);
    }
    void deletedAsOpened()
    {
        QFETCH(QString, kind);
        // There is no second login: these refusals come from A's own openings alone.
        auto a = m_f.login(2);
        const QList<QVariantList> before = stock();
        make(kind, *a);
        if (kind == u"pre-invoice")
            QCOMPARE(stock(), before);
        // Never opened on this connection: refused.
        QVERIFY(serverLogged([&] { deleteInvoice(kind, *a); }).contains(QStringLiteral("was not opened")));
        openToDelete(kind, *a);
        deleteInvoice(kind, *a);
        // After the deletion, stock is back where it was before make(). For a pre-invoice this
        // holds because none was taken out. No AccDetail rows are left under voucher 1.
        QCOMPARE(stock(), before);
        QCOMPARE(m_f.value(QStringLiteral("SELECT COUNT(*) FROM AccDetail WHERE SanadNum = 1")).toInt(), 0);
        // The opening went with the deletion; opened again, it is gone.
        QVERIFY(serverLogged([&] { deleteInvoice(kind, *a); }).contains(QStringLiteral("was not opened")));
        // Opening the deleted invoice goes through, but the deletion then reports that it is
        // already gone, and stock does not change again.
        openToDelete(kind, *a);
        QVERIFY(
            serverLogged([&] { deleteInvoice(kind, *a); }).contains(QStringLiteral("is deleted already")));
        QCOMPARE(stock(), before);
    }

    // A pre-invoice is registered only as the registration window opened it:
    // deleted or registered by another operator in between, the
    // registration is refused and writes nothing.
    void preInvoiceRegisteredAsOpened_data()
    {
        // An empty change means B does nothing; an empty message means the registration must
        // succeed.
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("message");
        QTest::newRow("deleted") << "deleted"
                                 << "was deleted after it was opened";
        QTest::newRow("registered") << "changed"
                                    << "is not a pre-invoice";
        QTest::newRow("nothing") << QString() << QString();
    }
    void preInvoiceRegisteredAsOpened()
    {
        QFETCH(QString, change);
        QFETCH(QString, message);
        auto a = m_f.login(2);
        auto b = m_f.login(3);
        make(QStringLiteral("pre-invoice"), *a);
        // A opens the registration after making the pre-invoice and before B acts.
        call(*a, QStringLiteral("SetSelSaveTables"), {1});
        if (!change.isEmpty())
            changeInvoice(QStringLiteral("pre-invoice"), change, *b);
        const QList<QVariantList> afterB = snapshot();
        const QString got = serverDetail([&] {
            call(*a, QStringLiteral("SavePreSelFactor"),
                 {1, 1, kParty, 14050312, QStringLiteral("60000"), QStringLiteral("0"),
                  QStringLiteral("60000"), QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0"), 0,
                  QStringLiteral("0"), 0});
        });
        if (message.isEmpty()) {
            QCOMPARE(got, QString());
            // With no change, the server returns no detail, and item 1 goes from 10 to 6, the 4
            // units of the pre-invoice.
            QCOMPARE(stock().first(), (QVariantList{1, 6.0}));
            return;
        }
        QVERIFY2(got.contains(message), qPrintable(got));
        QCOMPARE(snapshot(), afterB);
        // After B's deletion, item 1 stays at 10. After B's registration, it is at 6, and A's
        // refused registration takes nothing more.
        QCOMPARE(stock().first(), (QVariantList{1, change == u"deleted" ? 10.0 : 6.0}));
    }
};

// Runs the tests with a non-GUI application object. The moc include after it is needed because the
// Q_OBJECT class is defined in this .cpp file.
QTEST_GUILESS_MAIN(TstInvoiceVersions)
#include "tst_invoiceversions.moc"

// Saved sales invoices in the sales window against the real server program:
// the worked sale (invoice 41) corrected and confirmed again, numbers that
// are no saved invoice, invoices with returns, deletion, borrowing the rows
// of a purchase or a sale, and the purchase-return mode.

#include "client/parts/edits/dateedit.h"
#include "client/parts/edits/numberedits.h"
#include "client/parts/items/selectitem.h"
#include "client/shell/windowregistry.h"
#include "client/trade/windows.h"
#include "platform/core/dataset/clientdataset.h"
#include "tests/client/trade/salefixture.h"

#include <QAction>
#include <QComboBox>
#include <QMenu>
#include <QTimer>

using namespace korvalis;
using namespace testing;
using namespace Qt::StringLiterals;

namespace {

const QString kParty = u"رضايي"_s;
const QString kNoSuchRow = u"رديف اطلاعاتي مورد نظر وجود ندارد."_s;

// The cheque window as the sales window reaches it: each cheque asked for is
// entered for the amount asked, a pending cheque of the connection.
class ChequeDouble : public QDialog
{
    Q_OBJECT
public:
    using QDialog::QDialog;
    static inline QList<qint64> asked;
    Q_INVOKABLE void SetTopCheck() {}
    Q_INVOKABLE double TopCheck() const { return 0; }
    Q_INVOKABLE bool NewDependentCheck(const QString &, int PartyId, qint64 Amount, bool)
    {
        asked << Amount;
        DM1->AddDependentCheckIn({.CustomerId = PartyId,
                                  .BankName = u"بانك ب"_s,
                                  .CheckNum = u"778899"_s,
                                  .SHobehName = u"شعبه دو"_s,
                                  .AccNum = u"0202"_s,
                                  .Cost = Amount,
                                  .PDate = State.WorkingDate,
                                  .PassDate = 14030915,
                                  .Descr = QString()});
        return true;
    }
};

} // namespace

class TstSaleCorrections : public QObject
{
    Q_OBJECT

    SaleFixture f;
    QList<QVariantList> m_voucher74;

    TSelForm1 &form() { return *f.form; }
    template <typename T> T *w(const char *name) { return f.w<T>(name); }
    QString party() { return w<TDBLookupFrame1>("DBLookupFrame11")->Edit1->text(); }
    // The invoice's description (the entry line has an Edit13 of its own).
    QString descr() { return child<QLineEdit>(w<QFrame>("Panel4"), "Edit13")->text(); }
    QList<QVariantList> voucher(int sanad)
    {
        return f.rows(u"SELECT RowNum, MoienNo, TafziliNo, Cost, Descr FROM AccDetail WHERE SanadNum = ? "
                      "ORDER BY RowNum"_s,
                      {sanad});
    }
    // Runs a button of the window after the invoice number box is answered
    // with `typed` and the boxes after it with `answers`; what they showed.
    QStringList withNumber(const QString &typed, void (TSelForm1::*button)(),
                           const QStringList &answers = {u"OK"_s})
    {
        QStringList shown;
        SaleFixture::typeNumber(typed, answers, &shown);
        (form().*button)();
        [] { QTRY_VERIFY_WITH_TIMEOUT(!QApplication::activeModalWidget(), 20000); }();
        return shown;
    }

    // ---- another operator between the opening and "بلي" ----------------------------

    // A new sale of 3 of item 205 at 8,500 in cash, or a pre-invoice of 4
    // at 15,000, through the calls the windows make; its number.
    int newInvoice(bool preInvoice)
    {
        TDM1 &dm = f.m_client.dm();
        if (preInvoice) {
            QVariantList open{-1};
            const int next = dm.call(u"ClearSelFactor"_s, open).toInt();
            QVariantList row{-1, 205, 1, 1, 4.0, u"15000"_s, u"4200"_s, QString()};
            dm.call(u"NewSelDet"_s, row);
            QVariantList header{next, 31, kParty, 14030903, u"60000"_s, u"0"_s};
            return dm.call(u"NewPreSelFactor"_s, header).toInt();
        }
        QVariantList open{-1, false};
        dm.call(u"ClearSeltrashFactor"_s, open);
        QVariantList row{-1, 205, 1, 1, 3.0, u"8500"_s, u"4200"_s, QString()};
        dm.call(u"NewSelDetTrash"_s, row);
        QVariantList sale{-1,     31,     kParty, 14030903, u"25500"_s, u"0"_s, u"25500"_s, u"0"_s,
                          u"0"_s, u"0"_s, 0,      u"0"_s,   false,      0,      QString(),  0};
        return dm.call(u"NewSelFactor"_s, sale).toInt();
    }
    // What operator 8 does to invoice n between its opening and "بلي".
    static void change(WireClient &other, const QString &what, int n, int sanad)
    {
        const auto run = [&](const char *op, QVariantList args) {
            other.call(QString::fromLatin1(op), args);
        };
        if (what == u"returned") {
            // 2 of the 3 units back, on credit.
            run("SetSelRejTables", {n, sanad});
            run("RejectSelDet", {n, 1, 2.0});
            run("NewSelRejFactor", {31, kParty, QString::number(n), 14030903, u"17000"_s, u"0"_s, u"0"_s,
                                    u"17000"_s, u"0"_s, u"0"_s, u"0"_s});
        } else if (what == u"corrected") {
            // 3 units made 4.
            run("ClearSeltrashFactor", {n, true});
            run("DelSelTrashRow", {n, 1});
            run("NewSelDetTrash", {n, 205, 1, 1, 4.0, u"8500"_s, u"4200"_s, QString()});
            run("UpdateSelFactor1", {n, 31, kParty, 14030903, u"34000"_s, u"0"_s, u"34000"_s, u"0"_s, u"0"_s,
                                     u"0"_s, 0, u"0"_s, 0, QString()});
        } else if (what == u"deleted") {
            run("ClearSeltrashFactor", {n, true});
            run("DeleteFactor", {n, sanad});
        }
    }

private slots:
    void initTestCase()
    {
        QString error;
        QVERIFY2(f.prepare(&error), qPrintable(error));
        QCOMPARE(f.workedSale(), 41);
        m_voucher74 = voucher(74);
        QCOMPARE(m_voucher74.size(), 9);
        registerTradeWindows();
        Windows().add(u"TCheckInForm1"_s, [](QWidget *parent) { return new ChequeDouble(parent); });
    }
    void cleanupTestCase()
    {
        f.form.reset();
        Windows().releaseAll();
        f.m_client.stop();
    }
    void init() { ChequeDouble::asked.clear(); }
    void cleanup()
    {
        f.form.reset();
        QVariantList none;
        f.m_client.dm().call(u"CancelCheckInUpdates"_s, none);
        QVERIFY(f.m_client.sql(u"DELETE FROM SelTrash"_s));
    }

    // Invoice 41 opened with its money as saved and confirmed: the same
    // number, the same voucher rows, its cheque entered again, then a fresh
    // temporary invoice.
    void correction()
    {
        f.openWindow();
        QCOMPARE(withNumber(u"41"_s, &TSelForm1::BitBtn6Click, {}), QStringList());
        QCOMPARE(form().CurFactNum, 41);
        QCOMPARE(w<QLineEdit>("Edit2")->text(), u"41"_s);
        QCOMPARE(form().rows()->RecordCount(), 2);
        QCOMPARE(w<DateEdit>("Edit1")->date(), 14030901);
        QCOMPARE(party(), kParty);
        QCOMPARE(descr(), u"فروش اول"_s);
        QCOMPARE(form().NextRowNum, 3); // the two lines of 206 are one row
        // The money as saved: the rows' 33,832 and other amounts of 1,500,
        // settled at 34,000 in cash, a cheque and credit.
        QStringList money;
        for (const char *name : {"Edit12", "Edit6", "Edit7", "Edit8", "Edit9", "Edit10", "Edit11"})
            money << w<MoneyEdit>(name)->text();
        QCOMPARE(money, (QStringList{u"1,500"_s, u"35,332"_s, u"34,000"_s, u"1,332"_s, u"12,000"_s,
                                     u"16,000"_s, u"6,000"_s}));
        QStringList shown;
        answer({u"Yes"_s, u"No"_s}, &shown);
        form().BitBtn2Click();
        QTRY_VERIFY_WITH_TIMEOUT(!QApplication::activeModalWidget(), 20000);
        QCOMPARE(shown, (QStringList{u"آيا اطلاعات ثبت شود؟"_s, u"آيا فاكتور شماره 41 چاپ شود؟"_s}));
        QCOMPARE(ChequeDouble::asked, QList<qint64>{16000});
        QCOMPARE(
            f.callsOf(u"UpdateSelFactor1"_s),
            QStringList{u"UpdateSelFactor1(41, 31, رضايي, 14030901, 34000, 1500, 12000, 16000, 6000, 1332, "
                        "0, 0, 0, فروش اول)"_s});
        QCOMPARE(f.callsOf(u"NewSelFactor"_s), QStringList());
        QCOMPARE(f.rows(u"SELECT SanadNum, TotalPrice, CheckPrice FROM SelFactor WHERE FactNum = 41"_s),
                 (QList<QVariantList>{{74, 34000, 16000}}));
        QCOMPARE(voucher(74), m_voucher74);
        QCOMPARE(f.rows(u"SELECT COUNT(*) FROM CheckIn WHERE SanadNum = 74"_s), (QList<QVariantList>{{1}}));
        QCOMPARE(
            f.rows(u"SELECT ItemID, Num FROM StorageMojudi WHERE ItemID IN (205, 206) ORDER BY ItemID"_s),
            (QList<QVariantList>{{205, 9.0}, {206, 4.0}}));
        // On to a fresh temporary invoice; no working copy left.
        QVERIFY(form().CurFactNum < 0);
        QCOMPARE(w<QLineEdit>("Edit2")->text(), u"42"_s);
        QCOMPARE(form().rows()->RecordCount(), 0);
        QCOMPARE(f.rows(u"SELECT COUNT(*) FROM SelTrash WHERE FactNum > 0"_s), (QList<QVariantList>{{0}}));
    }

    // Anything but a saved invoice's positive number: shared message 23,
    // and temporary invoice -3 keeps its row, for correction and deletion.
    void notSaved_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("deletion");
        for (const char *typed : {"-3", "0", "99"}) {
            QTest::addRow("correct %s", typed) << QString::fromLatin1(typed) << false;
            QTest::addRow("delete %s", typed) << QString::fromLatin1(typed) << true;
        }
    }
    void notSaved()
    {
        QFETCH(QString, typed);
        QFETCH(bool, deletion);
        QVERIFY(
            f.m_client.sql(u"INSERT INTO SelTrash (UserID, RowNum, ItemID, StorageNo, ItemNum, UnitPrice, "
                           "MidPrice, Descr, FactNum) VALUES (3, 1, 206, 1, 1, 3000, 1830.75, '', -3)"_s));
        f.openWindow();
        const QStringList shown =
            withNumber(typed, deletion ? &TSelForm1::BitBtn1Click : &TSelForm1::BitBtn6Click);
        QCOMPARE(shown, QStringList{kNoSuchRow});
        QCOMPARE(f.rows(u"SELECT FactNum, ItemID FROM SelTrash WHERE UserID = 3"_s),
                 (QList<QVariantList>{{-3, 206}}));
        for (const QString &c : f.callsOf(u"ClearSeltrashFactor"_s))
            QVERIFY2(c.endsWith(u"false)"_s), qPrintable(c));
        QVERIFY(form().CurFactNum < 0);
    }

    // An invoice with returns is neither corrected nor deleted.
    void withReturns_data()
    {
        QTest::addColumn<bool>("deletion");
        QTest::addRow("correct") << false;
        QTest::addRow("delete") << true;
    }
    void withReturns()
    {
        QFETCH(bool, deletion);
        QVERIFY(f.m_client.sql(u"INSERT INTO SelRej (FactNum, CID, CName) VALUES (40, 33, 'صفر')"_s));
        f.openWindow();
        const QStringList shown =
            withNumber(u"40"_s, deletion ? &TSelForm1::BitBtn1Click : &TSelForm1::BitBtn6Click);
        QVERIFY(f.m_client.sql(u"DELETE FROM SelRej"_s));
        QCOMPARE(shown, QStringList{u"رديف اطلاعاتي مورد نظر داراي سند مرجوعي مي باشد."_s});
        QCOMPARE(f.callsOf(u"DeleteFactor"_s), QStringList());
        QVERIFY(form().CurFactNum < 0);
        QCOMPARE(f.rows(u"SELECT TotalPrice, SanadNum FROM SelFactor WHERE FactNum = 40"_s),
                 (QList<QVariantList>{{100, 73}}));
    }

    // Purchase 12 copied at its prices with cost 0, sales invoice 12's
    // party shown; twice gives two temporary invoices; a negative number
    // copies nothing.
    void borrowing()
    {
        f.openWindow();
        QVERIFY(form().PopupMenu1->findChild<QAction *>(u"N1"_s));
        QCOMPARE(withNumber(u"12"_s, &TSelForm1::N1Click, {}), QStringList());
        const int first = form().CurFactNum;
        QVERIFY(first < 0);
        QCOMPARE(
            f.rows(u"SELECT RowNum, ItemID, ItemNum, UnitPrice, MidPrice, Descr FROM SelTrash "
                   "WHERE FactNum = ? ORDER BY RowNum"_s,
                   {first}),
            (QList<QVariantList>{{1, 207, 2.0, 9500, 0.0, u"يك"_s}, {4, 205, 5.0, 4000, 0.0, QString()}}));
        QCOMPARE(party(), u"بدهكار"_s);
        QCOMPARE(descr(), u"دوازده"_s);
        QCOMPARE(w<DateEdit>("Edit1")->date(), 14030710);
        QCOMPARE(form().NextRowNum, 5);
        QCOMPARE(w<MoneyEdit>("Edit6")->text(), u"39,000"_s);

        QCOMPARE(withNumber(u"12"_s, &TSelForm1::N1Click, {}), QStringList());
        const int second = form().CurFactNum;
        QVERIFY(second < 0 && second != first);
        QCOMPARE(f.rows(u"SELECT FactNum, COUNT(*) FROM SelTrash GROUP BY FactNum ORDER BY FactNum DESC"_s),
                 (QList<QVariantList>{{first, 2}, {second, 2}}));

        // From sale 41: its cost prices; no sales invoice -5: message 23.
        QCOMPARE(withNumber(u"41"_s, &TSelForm1::N2Click, {}), QStringList());
        QCOMPARE(f.rows(u"SELECT RowNum, ItemID, MidPrice FROM SelTrash WHERE FactNum = ? ORDER BY RowNum"_s,
                        {form().CurFactNum}),
                 (QList<QVariantList>{{1, 205, 4200.0}, {2, 206, 1830.75}}));
        QCOMPARE(party(), kParty);
        QCOMPARE(withNumber(u"-5"_s, &TSelForm1::N1Click), QStringList{kNoSuchRow});
        QCOMPARE(form().rows()->RecordCount(), 0);
        QCOMPARE(form().NextRowNum, 1);
    }

    // The window opened for a return to a supplier: its caption, Rej True,
    // the goods' revenue on 5301.
    void purchaseReturn()
    {
        // Purchase 12's rows on a new return for party 33, in cash.
        f.openWindow();
        form().RejMode = true;
        form().Init();
        QCOMPARE(form().windowTitle(), u"برگشت از خريد"_s);
        QCOMPARE(withNumber(u"12"_s, &TSelForm1::N1Click, {}), QStringList());
        w<TDBLookupFrame1>("DBLookupFrame11")->Edit1->setText(u"صفر"_s);
        form().DBLookupFrame11Panel1Exit();
        form().DBLookupFrame11Exit();
        QStringList shown;
        answer({u"Yes"_s, u"No"_s}, &shown);
        form().BitBtn2Click();
        QTRY_VERIFY_WITH_TIMEOUT(!QApplication::activeModalWidget(), 20000);
        QCOMPARE(shown.size(), 2);
        const QStringList saved = f.callsOf(u"NewSelFactor"_s);
        QCOMPARE(saved.size(), 1);
        QVERIFY2(saved.first().startsWith(u"NewSelFactor(-"_s) &&
                     saved.first().contains(u", 39000, 0, 39000, 0, 0, 0, 0, 0, true, "_s),
                 qPrintable(saved.first()));
        const int sanad =
            f.m_client
                .value(u"SELECT SanadNum FROM SelFactor WHERE FactNum = (SELECT MAX(FactNum) FROM "
                       "SelFactor)"_s)
                .toInt();
        QCOMPARE(f.rows(u"SELECT MoienNo, SUM(Cost) FROM AccDetail WHERE SanadNum = ? AND MoienNo = 5301 "
                        "GROUP BY MoienNo"_s,
                        {sanad}),
                 (QList<QVariantList>{{5301, -39000}}));
    }

    // Deletion shows the invoice first: No keeps it; Yes empties its header
    // and rows, drops its voucher rows and brings the stock back.
    void deletion()
    {
        f.openWindow();
        const QString question = u"آيا فاكتور شماره 41 و كليه اسناد وابسته حذف شوند؟"_s;
        int rowsShown = -1;
        QTimer probe;
        QObject::connect(&probe, &QTimer::timeout, [&] {
            if (QApplication::activeModalWidget() && form().CurFactNum == 41)
                rowsShown = form().rows()->RecordCount();
        });
        probe.start(1);
        QCOMPARE(withNumber(u"41"_s, &TSelForm1::BitBtn1Click, {u"No"_s}), QStringList{question});
        QCOMPARE(rowsShown, 2);
        QCOMPARE(f.callsOf(u"DeleteFactor"_s), QStringList());
        QCOMPARE(voucher(74), m_voucher74);
        QVERIFY(form().CurFactNum < 0);

        QCOMPARE(withNumber(u"41"_s, &TSelForm1::BitBtn1Click, {u"Yes"_s}), QStringList{question});
        QCOMPARE(f.callsOf(u"DeleteFactor"_s), QStringList{u"DeleteFactor(41, 74)"_s});
        QCOMPARE(f.rows(u"SELECT TotalPrice, OtherPrices, NaghdPrice, CheckPrice, Nesieh, Takhfif FROM "
                        "SelFactor WHERE FactNum = 41"_s),
                 (QList<QVariantList>{{0, 0, 0, 0, 0, 0}}));
        QCOMPARE(f.rows(u"SELECT COUNT(*) FROM SelDet WHERE FactNum = 41"_s), (QList<QVariantList>{{0}}));
        QCOMPARE(voucher(74), QList<QVariantList>());
        QCOMPARE(
            f.rows(u"SELECT ItemID, Num FROM StorageMojudi WHERE ItemID IN (205, 206) ORDER BY ItemID"_s),
            (QList<QVariantList>{{205, 7.0}, {206, 6.5}})); // 5 of 205 went back to the supplier
        QVERIFY(form().CurFactNum < 0);
    }

    // "حذف" of invoice n by real events: the number typed, and while the
    // question shows, operator 8 returns, corrects or deletes the invoice;
    // then "بلي". The deletion is refused in Persian and operator 8's work
    // stays in the books: the stock, the return, the corrected rows, the
    // voucher. Without operator 8 the invoice is deleted, and a
    // pre-invoice's deletion leaves the stock as it was (it took nothing).
    void deletionBesideAnotherOperator_data()
    {
        QTest::addColumn<bool>("preInvoice");
        QTest::addColumn<QString>("what");
        QTest::addColumn<QString>("reason"); // "%1" the invoice, "%2" the return's voucher
        QTest::addColumn<double>("sold");    // units of item 205 out of stock afterwards
        QTest::newRow("returned") << false << "returned"
                                  << u"فاكتور %1 داراي سند مرجوعي (سند شماره %2) مي باشد و حذف نمي شود،"_s
                                  << 1.0;
        QTest::newRow("corrected")
            << false << "corrected"
            << u"فاكتور %1 پس از باز شدن توسط كاربر ديگري تغيير كرده است؛ آن را دوباره "
               "باز كنيد،"_s
            << 4.0;
        QTest::newRow("deleted") << false << "deleted"
                                 << u"فاكتور %1 پس از باز شدن توسط كاربر ديگري حذف شده است،"_s << 0.0;
        QTest::newRow("alone") << false << QString() << QString() << 0.0;
        QTest::newRow("pre-invoice alone") << true << QString() << QString() << 0.0;
        QTest::newRow("pre-invoice registered")
            << true << "registered"
            << u"فاكتور %1 پس از باز شدن توسط كاربر ديگري تغيير كرده است؛ آن "
               "را دوباره باز كنيد،"_s
            << 4.0;
    }
    void deletionBesideAnotherOperator()
    {
        QFETCH(bool, preInvoice);
        QFETCH(QString, what);
        QFETCH(QString, reason);
        QFETCH(double, sold);
        WireClient other; // operator 8, cash box 1003/2
        loginOperator(f.m_client, other, 8, 1003);
        const QString stock = u"SELECT Num FROM StorageMojudi WHERE ItemID = 205 AND StorageNo = 1"_s;
        const double before = f.m_client.value(stock).toDouble();
        const int n = newInvoice(preInvoice);
        const int sanad =
            f.m_client.value(u"SELECT SanadNum FROM SelFactor WHERE FactNum = ?"_s, {n}).toInt();
        QCOMPARE(f.m_client.value(stock).toDouble(), preInvoice ? before : before - 3);
        const auto books = [&] {
            return f.rows(
                u"SELECT 'stock', Num FROM StorageMojudi WHERE ItemID = 205 "
                "UNION ALL SELECT 'header', TotalPrice || ' ' || Pre1 FROM SelFactor WHERE FactNum = ?1 "
                "UNION ALL SELECT 'row', ItemNum FROM SelDet WHERE FactNum = ?1 "
                "UNION ALL SELECT 'return', SanadNum FROM SelRej WHERE FactNum = ?1 "
                "UNION ALL SELECT 'voucher', COUNT(*) || ' ' || SUM(ABS(Cost)) FROM AccDetail "
                "WHERE SanadNum = ?2"_s,
                {n, sanad});
        };

        f.openWindow();
        QStringList shown;
        QList<QVariantList> afterOther;
        onDialog([&](TMB *number) {
            typeKeys(edit(number), QString::number(n));
            onDialog(
                [&](TMB *question) {
                    shown << label(question);
                    if (what == u"registered") {
                        QVariantList open{n};
                        other.call(u"SetSelSaveTables"_s, open);
                        QVariantList save{n,      31,     kParty, 14030903, u"60000"_s, u"0"_s, u"60000"_s,
                                          u"0"_s, u"0"_s, u"0"_s, 0,        u"0"_s,     0};
                        other.call(u"SavePreSelFactor"_s, save);
                    } else {
                        change(other, what, n, sanad);
                    }
                    afterOther = books();
                    if (!reason.isEmpty())
                        answer({u"OK"_s}, &shown, question, true);
                    QTest::mouseClick(button(question, "Yes"), Qt::LeftButton);
                },
                number);
            QTest::mouseClick(button(number, "OK"), Qt::LeftButton);
        });
        QTest::mouseClick(buttonOf(f.form.get(), u"حذف"_s), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!QApplication::activeModalWidget() && !shown.isEmpty(), 20000);
        QTRY_COMPARE_WITH_TIMEOUT(shown.size(), reason.isEmpty() ? 1 : 2, 20000);
        QCOMPARE(shown.first(), u"آيا فاكتور شماره %1 و كليه اسناد وابسته حذف شوند؟"_s.arg(n));
        QCOMPARE(f.callsOf(u"DeleteFactor"_s), QStringList{u"DeleteFactor(%1, %2)"_s.arg(n).arg(sanad)});
        QCOMPARE(f.m_client.value(stock).toDouble(), before - sold);
        if (reason.isEmpty()) {
            QCOMPARE(f.rows(u"SELECT TotalPrice, COUNT(D.RowNum) FROM SelFactor H LEFT JOIN SelDet D "
                            "ON D.FactNum = H.FactNum WHERE H.FactNum = ?"_s,
                            {n}),
                     (QList<QVariantList>{{0, 0}}));
        } else {
            const int returned =
                f.m_client.value(u"SELECT SanadNum FROM SelRej WHERE FactNum = ?"_s, {n}).toInt();
            const QString told = reason.contains(u"%2"_s) ? reason.arg(n).arg(returned) : reason.arg(n);
            QCOMPARE(shown.at(1), told + u" امکان ثبت وجود ندارد."_s);
            QCOMPARE(books(), afterOther);
        }
        QVERIFY(form().CurFactNum < 0);
    }
};

QTEST_MAIN(TstSaleCorrections)
#include "tst_salecorrections.moc"

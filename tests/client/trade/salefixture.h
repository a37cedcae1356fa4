/*
 * Prepares the data for the sales-window tests and drives them. Call prepare first: it writes the
 * parties, goods, stock and borrowable documents, then passes them to preparePeriod1403.
 * workedSale replays, on the logged-in data module, the calls that save the worked sale.
 * openWindow clears the call log and shows a fresh sales window, so callsOf reports only the calls
 * made from that point on. typeNumber has to be called before the step that raises the number box,
 * because it only queues a handler.
 */
#pragma once

// What the tests of saved sales invoices and instalment sales share: the
// period of 1403 with the sales window's parties, goods and stock, the
// server program recorded at the client's connection, operator 3 logged in,
// and the worked sale saved as invoice 41 of voucher 74 (two goods in three
// lines, other amounts, a discount, cash, a cheque and credit). Purchase 12
// (rows 1 and 4) and sales invoice 12's header, without rows, are there to
// be borrowed from.

#include "client/shell/clientstate.h"
#include "client/shell/dblookupframe1.h"
#include "client/trade/invoices/selform1.h"
#include "common/core/password.h"
#include "tests/client/trade/invoicetesting.h"
#include "tests/support/clientfixture.h"
#include "tests/support/dialogdriver.h"

#include <QTest>

namespace testing {

class SaleFixture
{
public:
    bool prepare(QString *error)
    {
        using namespace Qt::StringLiterals;
        const QStringList data{
            u"INSERT OR IGNORE INTO StName (StorageNo, StName) VALUES (1, 'انبار مركزي')"_s,
            u"INSERT OR REPLACE INTO Moien (Moien, Coll, MoienName, MoienCode, mvisible) "
            "VALUES (1003, 10, 'صندوق فروشگاه', '03', 1), (1108, 11, 'رضايي', '08', 1), "
            "(1109, 11, 'بدهكار', '09', 1), (1110, 11, 'صفر', '10', 1)"_s,
            u"INSERT OR REPLACE INTO Tafzili (MoienNo, TafziliNo, TafziliName, Tvisible) "
            "VALUES (1003, 2, 'صندوق 2', 1)"_s,
            u"INSERT INTO Customers (CID, CName, MoienNo, ValidateNo, Code, CGID, Cvisible, Address, TelNo) "
            "VALUES (31, 'رضايي', 1108, 0, '310', 0, 1, 'خيابان يك', '021'), "
            "(32, 'بدهكار', 1109, 1000, '320', 0, 1, '', ''), (33, 'صفر', 1110, 0, '330', 0, 1, '', '')"_s,
            u"INSERT INTO Account (SanadNum, Date1, UserID) VALUES (72, 14030801, 1), (73, 14030802, 1)"_s,
            u"INSERT INTO SelFactor (FactNum, CID, CName, Date1, SanadNum, TotalPrice, Descr) "
            "VALUES (40, 33, 'صفر', 14030802, 73, 100, ''), (12, 32, 'بدهكار', 14030710, 0, 0, 'دوازده')"_s,
            u"INSERT INTO Storage (ItemID, ItemName, Model, Unit1, Unit2, Div1, Kind, MidBuy, SelPrice, "
            "CollSelPrice, MoienNo, TafziliNo, SVisible) VALUES "
            "(205, 'پيچ', 'M8', 'عدد', 'بسته', 1, 1, 4200, 9000, 8000, 1502, 4, 1), "
            "(206, 'مهره', 'M8', 'عدد', 'بسته', 1, 1, 1830.75, 3500, 3000, 1502, 5, 1), "
            "(207, 'لامپ', 'LED', 'عدد', 'جعبه', 12, 1, 5000, 11000, 10500, 1502, 6, 1)"_s,
            u"INSERT INTO BuyFactor (FactNum, CID, CName, Date1, Rej) VALUES (12, 33, 'صفر', 14030701, 0)"_s,
            u"INSERT INTO BuyDet (FactNum, RowNum, ItemID, StorageNo, ItemNum, UnitPrice, Descr) VALUES "
            "(12, 1, 207, 1, 2, 9500, 'يك'), (12, 4, 205, 1, 5, 4000, '')"_s,
            u"INSERT INTO SelDet (FactNum, RowNum, ItemID, StorageNo, ItemNum, UnitPrice) VALUES "
            "(40, 1, 207, 1, 1, 10900)"_s,
            u"INSERT INTO StorageMojudi (ItemID, StorageNo, Num) VALUES (205, 1, 12), (206, 1, 6.5), "
            "(207, 1, 30)"_s,
            u"INSERT OR IGNORE INTO StGroups (TafziliNo, GroupName) VALUES (4, 'پيچ'), (5, 'مهره'), (6, 'لامپ')"_s,
        };
        // Operator 3 with cash box 1003 and detail 2. preparePeriod1403 checks that detail 2 was
        // loaded, which is why the Tafzili row 1003/2 is written above. Working date 1403/09/03.
        // Any failure leaves its message in *error and returns false.
        return preparePeriod1403(m_client, 3, 1003, data, 14030903, error);
    }

    // The worked sale saved as invoice 41 (voucher 74) through the calls
    // the sales window makes; the number it got.
    int workedSale()
    {
        using namespace Qt::StringLiterals;
        korvalis::TDM1 &dm = m_client.dm();
        QVariantList open{-1, false};
        dm.call(u"ClearSeltrashFactor"_s, open);
        // Two goods in three lines: item 205 once (3 at 8500), and item 206 split over rows 2 and
        // 3 (2 and 0.5 at 3333). The third column is the storage number and the fourth the row
        // number.
        for (QVariantList row : {QVariantList{-1, 205, 1, 1, 3.0, u"8500"_s, u"4200"_s, QString()},
                                 QVariantList{-1, 206, 1, 2, 2.0, u"3333"_s, u"1830.75"_s, QString()},
                                 QVariantList{-1, 206, 1, 3, 0.5, u"3333"_s, u"1830.75"_s, QString()}})
            dm.call(u"NewSelDetTrash"_s, row);
        // The cheque of 16,000 from party 31, written 1403/09/03 and due 1403/09/15. The 16000 in
        // the sale header below is the same amount.
        dm.AddDependentCheckIn({.CustomerId = 31,
                                .BankName = u"بانك ب"_s,
                                .CheckNum = u"778899"_s,
                                .SHobehName = u"شعبه دو"_s,
                                .AccNum = u"0202"_s,
                                .Cost = 16000,
                                .PDate = 14030903,
                                .PassDate = 14030915,
                                .Descr = QString()});
        QVariantList cash{31, true, 0};
        // The call puts its answer in slot 2 of cash. The sale header passes that value on, so
        // this call has to come before NewSelFactor.
        dm.call(u"NaghdiOrAmaniCustomer"_s, cash);
        // Header of the sale for party 31 "رضايي", dated 1403/09/01, with the amounts as strings.
        // The last element, 41, is the invoice number asked for.
        QVariantList sale{-1,
                          31,
                          u"رضايي"_s,
                          14030901,
                          u"34000"_s,
                          u"1500"_s,
                          u"12000"_s,
                          u"16000"_s,
                          u"6000"_s,
                          u"1332"_s,
                          0,
                          u"0"_s,
                          false,
                          cash.value(2).toInt(),
                          u"فروش اول"_s,
                          41};
        // Returns the number the server gave the invoice, so a test can compare it with 41.
        return dm.call(u"NewSelFactor"_s, sale).toInt();
    }

    void openWindow()
    {
        // Clears the log, so calls made by prepare or workedSale do not show up in the window's
        // calls.
        m_client.proxy().clear();
        form = std::make_unique<korvalis::TSelForm1>();
        // Gives the window default Options instead of whatever its own readOptions would supply.
        form->readOptions = [] { return korvalis::TInvoiceForm::Options{}; };
        form->resize(1180, 700);
        form->show();
        // A window that never appears only produces a warning. The test goes on, and its own
        // checks fail later.
        if (!QTest::qWaitForWindowExposed(form.get()))
            qWarning("the sales window was not shown");
    }
    template <typename T> T *w(const char *name) { return testing::child<T>(form.get(), name); }

    // The invoice-number box answered with `typed`, then the boxes that
    // follow with `answers`; what those showed into *shown.
    static void typeNumber(const QString &typed, const QStringList &answers, QStringList *shown)
    {
        // The handler runs later, when the box opens, so it captures by value. The QStringList
        // that shown points to must outlive that box.
        onDialog([=](korvalis::TMB *d) {
            edit(d)->setText(typed);
            // Queues the answers for the boxes that follow before OK is clicked, so they are
            // already waiting when clicking OK raises them.
            answer(answers, shown, d, true);
            button(d, "OK")->click();
        });
    }

    QStringList callsOf(const QString &op)
    {
        QStringList out;
        // Each recorded call is rendered as text like "Name(arg, ...)", with reals shown to one
        // decimal place.
        for (const RecordedCall &c : m_client.proxy().calls(op))
            out << callText(c);
        return out;
    }
    QList<QVariantList> rows(const QString &statement, const QVariantList &binds = {})
    {
        return m_client.records(statement, binds);
    }

    ClientFixture m_client;
    // The fixture owns the window. Calling openWindow again replaces it and destroys the previous
    // one.
    std::unique_ptr<korvalis::TSelForm1> form;
};

} // namespace testing

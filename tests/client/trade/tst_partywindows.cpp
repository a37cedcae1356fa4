// Parties, party groups and bank accounts on the client: the checks of the
// windows in their order, the hide and show items and the party-group
// chooser's filter text without widgets; then the windows against the real
// server program, rows read back from the period file.

#include "client/parts/grid/gridbinding.h"
#include "client/shell/dm1.h"
#include "client/trade/choosers.h"
#include "client/trade/parties/bankmodifyform1.h"
#include "client/trade/parties/customergroupform1.h"
#include "client/trade/parties/modifycustomerform1.h"
#include "client/trade/parties/newbankform1.h"
#include "client/trade/parties/newcustomerform1.h"
#include "client/trade/parties/partyentries.h"
#include "common/ui/tmb.h"
#include "platform/ui/persiankeymap.h"
#include "tests/client/trade/tradefixture.h"
#include "tests/support/persiankeys.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTableView>
#include <optional>

using namespace korvalis;
using namespace testing;
using namespace Qt::StringLiterals;

// Registers the two field enumerations with Qt's meta-type system, so QTest::addColumn and QFETCH
// can carry PartyField and BankField values in the data-driven cases below.
Q_DECLARE_METATYPE(PartyField)
Q_DECLARE_METATYPE(BankField)

class TstPartyWindows : public QObject
{
    Q_OBJECT

    TradeFixture m_f;

    // Puts a grid's cursor on the row whose column `column` holds `value`.
    // Makes current the grid row whose `field` (shown or not) holds `value`.
    static bool goTo(QWidget &w, const char *field, const QVariant &value)
    {
        // The grid is found by the object name DBGrid1, and its model is cast to GridBinding
        // without a check, so every window passed here must bind its grid through a GridBinding.
        // Returns false when no row matches, or when the click did not make the matched row
        // current.
        auto *grid = child<QTableView>(w, "DBGrid1");
        auto *rows = static_cast<GridBinding *>(grid->model());
        // Rows are compared through the binding by field name rather than by grid column, so a
        // hidden key such as CID still matches. The first matching row wins, and QVariant equality
        // decides, so an int cid matches a stored integer.
        for (int r = 0; r < rows->rowCount(); ++r) {
            if (rows->value(r, field) == value) {
                // Clicked in its first column shown, as the mouse picks a row.
                activateAgain(&w);
                // Leading columns may be hidden, and a hidden column has no visual rectangle to
                // click, so the click goes to the first column that is shown.
                int shown = 0;
                while (grid->isColumnHidden(shown))
                    ++shown;
                const QModelIndex at = rows->index(r, shown);
                // The row is scrolled into view first; a row below the visible area would give a
                // rectangle outside the viewport, and the click would miss it.
                grid->scrollTo(at);
                QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(at).center());
                // Success is judged by the grid's current row after the click, not by the click
                // itself, so callers can wrap the call in QVERIFY and fail when the window ignored
                // the mouse.
                return grid->currentIndex().row() == r;
            }
        }
        return false;
    }
    // The grid column of a field.
    static int column(QWidget &w, const QString &field)
    {
        // Finds a column by matching the header data at role Qt::UserRole + 1 against the field
        // name, ignoring case. It returns -1 when no header matches, which would yield invalid
        // indexes in the caller.
        auto *grid = child<QTableView>(w, "DBGrid1");
        for (int c = 0; c < grid->model()->columnCount(); ++c)
            if (grid->model()
                    ->headerData(c, Qt::Horizontal, Qt::UserRole + 1)
                    .toString()
                    .compare(field, Qt::CaseInsensitive) == 0)
                return c;
        return -1;
    }

private slots:
    // The fixture is started once for the whole class, so every case shares one server and period
    // file. Later cases use rows earlier ones left: changeParty finds the "Ali" made by newParty,
    // deleteFollowsWhatNamesTheParty finds the "Reza" that changeParty renamed, and changeBank
    // opens on the bank that newBank stored.
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_f.start(&error), qPrintable(error));
    }
    // Stopped once, after the last case; no per-case cleanup removes rows, so the cases stay bound
    // to their declared order.
    void cleanupTestCase() { m_f.stop(); }

    // The checks stop at the first failure; the server's lookups are asked
    // only as far as the order reaches.
    void newPartyChecks_data()
    {
        // Each row gives the entry typed and the expected outcome: the kind is an index with -1
        // for none, the message is a shared message number with 0 for no failure, and asked lists
        // the lookups in the order they must run.
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("address");
        QTest::addColumn<int>("message");
        QTest::addColumn<PartyField>("field");
        QTest::addColumn<QStringList>("asked");
        // Code 15 is the one the code stub calls taken, so message 85 on the code comes back
        // although the name is also empty and no kind is set. Only the code lookup runs, which
        // shows the code check comes first.
        QTest::newRow("code taken, before everything else")
            << "15"
            << "" << -1 << "" << 85 << PartyField::Code << QStringList{"code"};
        // Code 16 is free and "Ali" is the name the name stub calls taken. Both lookups run, and
        // message 5 falls on the name.
        QTest::newRow("name taken") << "16"
                                    << "Ali" << 0 << "X" << 5 << PartyField::Name
                                    << QStringList{"code", "name"};
        // The name lookup is still asked, with the empty name, before message 3 is reported for
        // the name; the expected lookups are the same as for a taken name.
        QTest::newRow("empty name") << "16"
                                    << "" << 0 << "X" << 3 << PartyField::Name << QStringList{"code", "name"};
        // All text is present but the kind index is -1, so message 3 lands on the kind after both
        // lookups.
        QTest::newRow("no kind") << "16"
                                 << "Reza" << -1 << "X" << 3 << PartyField::Kind
                                 << QStringList{"code", "name"};
        // The address is checked after the kind: kind 2 is set, so the empty address is what gives
        // message 3.
        QTest::newRow("empty address")
            << "16"
            << "Reza" << 2 << "" << 3 << PartyField::Address << QStringList{"code", "name"};
        // No failure: the message is absent (compared as 0), the field is None, and both lookups
        // still run.
        QTest::newRow("all well") << "16"
                                  << "Reza" << 2 << "X" << 0 << PartyField::None
                                  << QStringList{"code", "name"};
    }
    void newPartyChecks()
    {
        QFETCH(QString, code);
        QFETCH(QString, name);
        QFETCH(int, kind);
        QFETCH(QString, address);
        QFETCH(int, message);
        QFETCH(PartyField, field);
        QFETCH(QStringList, asked);
        // Each stub appends its tag when called, so the case sees which server lookups ran and in
        // what order.
        QStringList lookups;
        PartyEntry e;
        e.Code = code;
        e.CName = name;
        e.Gender = kind;
        e.Addr = address;
        // The stubs stand for the server: the code lookup reports taken only for "15" and the name
        // lookup only for "Ali".
        const PartyCheck c = firstFailingNewPartyCheck(
            e,
            [&](const QString &v) {
                lookups << "code";
                return v == QLatin1String("15");
            },
            [&](const QString &v) {
                lookups << "name";
                return v == QLatin1String("Ali");
            });
        // The message is optional; an absent one maps to 0, so the all-well row compares against
        // 0.
        QCOMPARE(c.message ? messageNumber(*c.message) : 0, message);
        QCOMPARE(c.field, field);
        QCOMPARE(lookups, asked);
    }

    // Hiding is offered only for a visible party whose balance is exactly zero; a debit of 5 and a
    // credit of -5 both block it. A hidden party can only be shown again.
    void hideAndShowItems_data()
    {
        QTest::addColumn<bool>("visible");
        QTest::addColumn<qint64>("balance");
        QTest::addColumn<bool>("hide");
        QTest::addColumn<bool>("show");
        QTest::newRow("visible, zero balance") << true << qint64(0) << true << false;
        QTest::newRow("visible, debit balance") << true << qint64(5) << false << false;
        QTest::newRow("visible, credit balance") << true << qint64(-5) << false << false;
        QTest::newRow("hidden") << false << qint64(0) << false << true;
    }
    void hideAndShowItems()
    {
        QFETCH(bool, visible);
        QFETCH(qint64, balance);
        QFETCH(bool, hide);
        QFETCH(bool, show);
        // The two flags come back together from the visibility and the balance; no window or
        // server is involved.
        const HideShowItems items = hideShowItems(visible, balance);
        QCOMPARE(items.hide, hide);
        QCOMPARE(items.show, show);
    }

    // The chooser answers the terms in the order the rows were picked, or the
    // current row alone.
    void chooserFilter()
    {
        // Three picked numbers, current row 1101: the filter joins "Coll=" terms with OR in the
        // order picked (1105, 1102, 1107), not sorted, and the current row is left out.
        const ChooserResult three = chooserResult(QStringLiteral("Coll"), {1105, 1102, 1107}, 1101);
        QCOMPARE(three.filter, QStringLiteral("Coll=1105 OR Coll=1102 OR Coll=1107"));
        QCOMPARE(three.numbers, (QList<int>{1105, 1102, 1107}));
        // With nothing picked, the current row 1101 alone becomes the one term and the one number.
        const ChooserResult none = chooserResult(QStringLiteral("Coll"), {}, 1101);
        QCOMPARE(none.filter, QStringLiteral("Coll=1101"));
        QCOMPARE(none.numbers, QList<int>{1101});
    }

    void partyGroupEntry()
    {
        // true gives account code 11 and false gives 21; partyGroups later expects code 11 on the
        // group made with RadioButton1.
        QCOMPARE(custGroupCode(true), 11);
        QCOMPARE(custGroupCode(false), 21);
        CustGroupEntry group;
        // An empty entry fails with shared message 2; giving it a name is enough to clear every
        // check.
        QVERIFY(firstFailingCustGroupCheck(group) == SharedMessage{2});
        group.CGName = QStringLiteral("عمده");
        QVERIFY(!firstFailingCustGroupCheck(group));
        // The slash is read as a decimal separator ("2/5" is 2.5), empty text is 0, and a comma
        // gives no value at all rather than 2 or 25.
        QCOMPARE(discountPercent(QStringLiteral("12")), 12.0);
        QCOMPARE(discountPercent(QString()), 0.0);
        QCOMPARE(discountPercent(QStringLiteral("2/5")), 2.5);
        QVERIFY(!discountPercent(QStringLiteral("2,5")));
    }

    void newBankChecks_data()
    {
        // The existence answer comes from a stub returning the row's flag, so no server is asked.
        QTest::addColumn<bool>("exists");
        QTest::addColumn<QStringList>("entry"); // bank, branch, branch code, account, address
        QTest::addColumn<int>("message");
        QTest::addColumn<BankField>("field");
        const QStringList good{"B1", "Br", "12", "AC-9", "Addr"};
        // With every field filled, an existing account fails with message 7 on the account number.
        QTest::newRow("exists, on the account number") << true << good << 7 << BankField::AccNum;
        QTest::newRow("all well") << false << good << 0 << BankField::None;
        QTest::newRow("no bank name")
            << false << QStringList{"", "Br", "12", "AC-9", "Addr"} << 3 << BankField::BankName;
        QTest::newRow("no branch") << false << QStringList{"B1", "", "12", "AC-9", "Addr"} << 3
                                   << BankField::ShobehName;
        // The branch code must be a positive whole number that fits in 32 bits: 0, letters, and
        // the 11-digit 99999999999 each give message 3 on ShobehNo.
        QTest::newRow("branch code 0")
            << false << QStringList{"B1", "Br", "0", "AC-9", "Addr"} << 3 << BankField::ShobehNo;
        QTest::newRow("branch code of letters")
            << false << QStringList{"B1", "Br", "abc", "AC-9", "Addr"} << 3 << BankField::ShobehNo;
        QTest::newRow("branch code beyond 32 bits")
            << false << QStringList{"B1", "Br", "99999999999", "AC-9", "Addr"} << 3 << BankField::ShobehNo;
        // An empty account number passes the new-bank checks, while bankSaveChecks below refuses
        // the same gap on AccNum.
        QTest::newRow("no account number is no fault")
            << false << QStringList{"B1", "Br", "12", "", "Addr"} << 0 << BankField::None;
        QTest::newRow("no address") << false << QStringList{"B1", "Br", "12", "AC-9", ""} << 3
                                    << BankField::Addr;
    }
    void newBankChecks()
    {
        QFETCH(bool, exists);
        QFETCH(QStringList, entry);
        QFETCH(int, message);
        QFETCH(BankField, field);
        // The entry is built from the list in the order given in the column note: bank, branch,
        // branch code, account, address.
        const BankEntry e{entry[0], entry[1], entry[2], entry[3], entry[4]};
        const BankCheck c = firstFailingNewBankCheck(e, [&] { return exists; });
        QCOMPARE(c.message ? messageNumber(*c.message) : 0, message);
        QCOMPARE(c.field, field);
    }

    void bankSaveChecks()
    {
        // A complete entry passes, and an empty account fails on AccNum. With branch name, code,
        // account and address all empty, the branch name is reported, so it is checked before the
        // other three.
        QVERIFY(!firstFailingBankSaveCheck({"B", "S", "1", "A", "D"}).message);
        QCOMPARE(firstFailingBankSaveCheck({"B", "S", "1", "", "D"}).field, BankField::AccNum);
        QCOMPARE(firstFailingBankSaveCheck({"B", "", "", "", ""}).field, BankField::ShobehName);
    }

    // A new window starts with no kind: confirmed without one, message 3,
    // no party, and the focus on the kind.
    void newPartyKindRequired()
    {
        // The window is shown and must be active before typing, because the key and mouse events
        // are sent to the focused widget.
        Tnewcustomerform1 form;
        form.show();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        auto *kind = child<QComboBox>(form, "ComboBox1");
        // A fresh window starts with no kind selected (index -1), which is the case this test
        // drives.
        QCOMPARE(kind->currentIndex(), -1);
        QTest::keyClicks(child<QLineEdit>(form, "Edit2"), QStringLiteral("Sara"));
        QTest::keyClicks(child<QLineEdit>(form, "Edit4"), QStringLiteral("Y"));
        QStringList shown;
        // The answer is queued before the click because the message box is modal; the click does
        // not return until the box is dismissed, and shown collects its text.
        answer({"OK"}, &shown);
        QTest::mouseClick(child<QPushButton>(form, "BitBtn1"), Qt::LeftButton);
        // Polled rather than compared at once, since the focus reaches the kind only after the box
        // closes.
        QTRY_COMPARE(form.focusWidget(), kind);
        QCOMPARE(shown, QStringList{QStringLiteral("قبل از ثبت پرونده ابتدا كليه مشخصات آن را وارد كنيد.")});
        QCOMPARE(m_f.value(QStringLiteral("SELECT COUNT(*) FROM Customers WHERE CName = 'Sara'")).toInt(), 0);
        form.close();
    }

    // A new party: its ledger account under its group's account, named after
    // it; a code or name already there is refused, the code first.
    void newParty()
    {
        // On opening, the window proposes code 2 and group 1 for the period as the fixture left
        // it.
        Tnewcustomerform1 form;
        form.show();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        QCOMPARE(child<QLineEdit>(form, "Edit1")->text(), QStringLiteral("2"));
        QCOMPARE(child<QComboBox>(form, "DBLookupComboBox1")->currentData().toInt(), 1);
        // Only code, name, kind entry 0 and address are set; the other fields keep what the window
        // put there.
        const auto fill = [&](const QString &code, const QString &name) {
            typeOver(child<QLineEdit>(form, "Edit1"), code);
            typeOver(child<QLineEdit>(form, "Edit2"), name);
            chooseEntry(child<QComboBox>(form, "ComboBox1"), 0);
            typeOver(child<QLineEdit>(form, "Edit4"), QStringLiteral("X"));
        };
        fill(QStringLiteral("15"), QStringLiteral("Ali"));
        saveShot(&form, "newcustomerform1");
        QStringList shown;
        answer({"Yes"}, &shown);
        clickOn(child<QPushButton>(form, "BitBtn1"));
        // The confirmation names the party being saved.
        QCOMPARE(shown, QStringList{QStringLiteral("آيا اطلاعات Ali ثبت شود؟")});
        // Checks the stored row: code 15, kind 0, address X, group 1 and visible. Joined on
        // MoienNo, its ledger account lies under Coll 11 and carries the party's name.
        QCOMPARE(m_f.rows(QStringLiteral("SELECT C.Code, C.Gender, C.Address, C.CGID, C.Cvisible, M.Coll, "
                                         "M.MoienName FROM Customers C JOIN Moien M ON M.Moien = C.MoienNo "
                                         "WHERE C.CName = 'Ali'")),
                 (QList<QVariantList>{
                     {QStringLiteral("15"), 0, QStringLiteral("X"), 1, 1, 11, QStringLiteral("Ali")}}));
        // Reset for the next party.
        QCOMPARE(child<QLineEdit>(form, "Edit2")->text(), QString());
        // After a save the name is cleared and the next code, 3, is proposed.
        QCOMPARE(child<QLineEdit>(form, "Edit1")->text(), QStringLiteral("3"));

        shown.clear();
        // Code 15 again with an empty name: the taken-code message comes first, as in the first
        // data row.
        fill(QStringLiteral("15"), QString());
        answer({"OK"}, &shown);
        clickOn(child<QPushButton>(form, "BitBtn1"));
        // A name with an apostrophe is saved, so the quote must reach the server intact; code 17
        // with the same name is then refused as a taken name.
        fill(QStringLiteral("16"), QStringLiteral("A'B"));
        answer({"Yes"});
        clickOn(child<QPushButton>(form, "BitBtn1"));
        fill(QStringLiteral("17"), QStringLiteral("A'B"));
        answer({"OK"}, &shown);
        clickOn(child<QPushButton>(form, "BitBtn1"));
        QCOMPARE(shown, (QStringList{QStringLiteral("کد مورد نظر هم اکنون موجود است"),
                                     QStringLiteral("طرف حساب مورد نظر موجود است")}));
        // The SQL literal doubles the quote. Exactly one party means the second "A'B" stored
        // nothing.
        QCOMPARE(m_f.value(QStringLiteral("SELECT COUNT(*) FROM Customers WHERE CName = 'A''B'")).toInt(), 1);
        form.close();
    }

    // "ثبت دائم" renames the party and its ledger account together, or
    // neither; a hide mark at a zero balance is stored with it, "انصراف"
    // drops it.
    void changeParty()
    {
        // The party made by newParty; cid > 1 rules out a missing row, which would read as 0.
        const int cid = m_f.value(QStringLiteral("SELECT CID FROM Customers WHERE CName = 'Ali'")).toInt();
        QVERIFY(cid > 1);
        TModifyCustomerForm1 form;
        form.show();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        // Selected by CID, which need not be a shown column.
        QVERIFY(goTo(form, "CID", cid));
        QCOMPARE(child<QLineEdit>(form, "DBEdit2")->text(), QStringLiteral("Ali"));
        typeOver(child<QLineEdit>(form, "DBEdit2"), QStringLiteral("Reza"));
        saveShot(&form, "modifycustomerform1");
        QStringList shown;
        // Two answers: Yes to the question and OK to the result, so shown.value(1) is the result
        // text.
        answer({"Yes", "OK"}, &shown);
        clickOn(child<QPushButton>(form, "BitBtn3"));
        QCOMPARE(shown.value(1), QStringLiteral("تغييرات مورد نظر ثبت شد"));
        QCOMPARE(m_f.rows(QStringLiteral("SELECT C.CName, M.MoienName FROM Customers C JOIN Moien M "
                                         "ON M.Moien = C.MoienNo WHERE C.CID = ?"),
                          {cid}),
                 (QList<QVariantList>{{QStringLiteral("Reza"), QStringLiteral("Reza")}}));

        // The ledger account cannot be renamed: message 3, neither changes.
        m_f.rows(QStringLiteral("CREATE TRIGGER NoRename BEFORE UPDATE ON Moien BEGIN "
                                "SELECT RAISE(ABORT, 'locked'); END"));
        // A trigger that aborts every update on Moien is in place, so the account rename fails.
        // The party's own name must stay "Reza" too, which shows the two updates go together.
        QVERIFY(goTo(form, "CID", cid));
        typeOver(child<QLineEdit>(form, "DBEdit2"), QStringLiteral("Hasan"));
        shown.clear();
        answer({"Yes", "OK"}, &shown);
        clickOn(child<QPushButton>(form, "BitBtn3"));
        // The trigger is dropped right after the click so later steps can update Moien again.
        m_f.rows(QStringLiteral("DROP TRIGGER NoRename"));
        QCOMPARE(shown.value(1), QStringLiteral("قبل از ثبت پرونده ابتدا كليه مشخصات آن را وارد كنيد."));
        QCOMPARE(m_f.rows(QStringLiteral("SELECT C.CName, M.MoienName FROM Customers C JOIN Moien M "
                                         "ON M.Moien = C.MoienNo WHERE C.CID = ?"),
                          {cid}),
                 (QList<QVariantList>{{QStringLiteral("Reza"), QStringLiteral("Reza")}}));

        // Another operator changes the party's telephone after the list was
        // read: the rename is refused in Persian, the party keeps the other's
        // change, and the window shows the party as stored.
        QVERIFY(goTo(form, "CID", cid));
        typeOver(child<QLineEdit>(form, "DBEdit2"), QStringLiteral("Hasan"));
        // Written straight to the period file after the list was read and the name typed, so the
        // window holds a stale copy. The refusal names the party by its cid.
        m_f.rows(QStringLiteral("UPDATE Customers SET TelNo = '0999' WHERE CID = ?"), {cid});
        shown.clear();
        answer({"Yes", "OK"}, &shown);
        clickOn(child<QPushButton>(form, "BitBtn3"));
        QCOMPARE(shown.value(1),
                 QStringLiteral("طرف حساب شماره %1 پس از خوانده شدن توسط كاربر ديگري تغيير كرده "
                                "است؛ فهرست را دوباره بخوانيد، امکان ثبت وجود ندارد.")
                     .arg(cid));
        QCOMPARE(
            m_f.rows(QStringLiteral("SELECT C.CName, C.TelNo, M.MoienName FROM Customers C JOIN Moien M "
                                    "ON M.Moien = C.MoienNo WHERE C.CID = ?"),
                     {cid}),
            (QList<QVariantList>{{QStringLiteral("Reza"), QStringLiteral("0999"), QStringLiteral("Reza")}}));
        // After the refusal the fields show the stored row, the other operator's telephone
        // included.
        QCOMPARE(child<QLineEdit>(form, "DBEdit2")->text(), QStringLiteral("Reza"));
        QCOMPARE(child<QLineEdit>(form, "DBEdit3")->text(), QStringLiteral("0999"));

        // Hidden, then dropped by "انصراف"; hidden again and stored.
        QVERIFY(goTo(form, "CID", cid));
        // Menu item N5 marks the party hidden in the window only; "انصراف" (BitBtn4) drops the
        // mark, and Cvisible stays 1.
        popupMenuOn(child<QTableView>(form, "DBGrid1"), "N5");
        answer({"Yes"});
        clickOn(child<QPushButton>(form, "BitBtn4"));
        QCOMPARE(m_f.value(QStringLiteral("SELECT Cvisible FROM Customers WHERE CID = ?"), {cid}).toInt(), 1);
        QVERIFY(goTo(form, "CID", cid));
        popupMenuOn(child<QTableView>(form, "DBGrid1"), "N5");
        // Called without an item, popupMenuOn gives the names the menu offers; after hiding, N7 is
        // offered.
        QVERIFY(popupMenuOn(child<QTableView>(form, "DBGrid1")).contains(QStringLiteral("N7")));
        answer({"Yes", "OK"});
        clickOn(child<QPushButton>(form, "BitBtn3"));
        QCOMPARE(m_f.value(QStringLiteral("SELECT Cvisible FROM Customers WHERE CID = ?"), {cid}).toInt(), 0);
        form.close();
    }

    // The credit limit typed with the client's Persian key map on, grouped
    // as it is typed: "395,0000" is refused where it stands and "ثبت" stores
    // nothing (never 3,950,000); "۵۰۰۰۰۰۰" in a new party is 5,000,000;
    // typed over a stored 800,000,000 in the change window (all selected,
    // then the keys), "۷۰۰۰۰۰۰" is 7,000,000.
    void creditLimitAsTyped()
    {
        {
            // Kept in its own scope so the new-party window is destroyed before the stored limit
            // is read and the change window opens.
            Tnewcustomerform1 form;
            form.show();
            QVERIFY(QTest::qWaitForWindowActive(&form));
            typeOver(child<QLineEdit>(form, "Edit1"), QStringLiteral("18"));
            typeOver(child<QLineEdit>(form, "Edit2"), QStringLiteral("Naser"));
            chooseEntry(child<QComboBox>(form, "ComboBox1"), 0);
            typeOver(child<QLineEdit>(form, "Edit4"), QStringLiteral("X"));
            auto *limit = child<QLineEdit>(form, "Edit6");
            // Held in an optional so the Persian key map can be turned off by reset() before the
            // confirmation box is answered.
            std::optional<PersianKeys> persian(std::in_place);
            // Typing "395,000" and then one more 0 leaves "395,0000": the grouping is not redone,
            // so the text is never read as 3,950,000.
            typeOver(limit, QStringLiteral("395,000"));
            QCOMPARE(limit->text(), QStringLiteral("395,000"));
            QTest::keyClicks(limit, QStringLiteral("0"));
            QCOMPARE(limit->text(), QStringLiteral("395,0000"));
            // The refusal is told through the field's accessible description, carrying the amount
            // notice.
            QCOMPARE(limit->accessibleDescription(), TMB::FigureNotice(figures::amount));
            {
                // While the watch lives no dialog may appear: the save is refused on the field
                // itself and the focus stays on it.
                const DialogWatch noBox;
                QTest::mouseClick(child<QPushButton>(form, "BitBtn1"), Qt::LeftButton);
                QCOMPARE(form.focusWidget(), limit);
                QVERIFY(!noBox.shown());
            }
            QCOMPARE(limit->text(), QStringLiteral("395,0000"));
            QCOMPARE(
                m_f.value(QStringLiteral("SELECT COUNT(*) FROM Customers WHERE CName = 'Naser'")).toInt(), 0);
            // Persian digits typed over the field are grouped as Latin "5,000,000".
            typeOver(limit, QStringLiteral("۵۰۰۰۰۰۰"));
            QCOMPARE(limit->text(), QStringLiteral("5,000,000"));
            persian.reset();
            answer({"Yes"});
            QTest::mouseClick(child<QPushButton>(form, "BitBtn1"), Qt::LeftButton);
            // Polled for up to 20 seconds until the party is in the period file.
            QTRY_VERIFY_WITH_TIMEOUT(
                m_f.value(QStringLiteral("SELECT COUNT(*) FROM Customers WHERE CName = 'Naser'")).toInt() ==
                    1,
                20000);
            form.close();
        }
        QCOMPARE(
            m_f.value(QStringLiteral("SELECT ValidateNo FROM Customers WHERE CName = 'Naser'")).toLongLong(),
            5000000);

        // Set directly so the change window opens on a stored limit of 800,000,000, shown grouped.
        m_f.rows(QStringLiteral("UPDATE Customers SET ValidateNo = 800000000 WHERE CName = 'Naser'"));
        const int cid = m_f.value(QStringLiteral("SELECT CID FROM Customers WHERE CName = 'Naser'")).toInt();
        TModifyCustomerForm1 form;
        form.show();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        QVERIFY(goTo(form, "CID", cid));
        const PersianKeys persian;
        auto *limit = child<QLineEdit>(form, "DBEdit6");
        QCOMPARE(limit->text(), QStringLiteral("800,000,000"));
        // The misgrouped text survives Tab unchanged, and the save click puts the focus back on
        // it.
        typeOver(limit, QStringLiteral("395,0000"));
        QTest::keyClick(limit, Qt::Key_Tab);
        QCOMPARE(limit->text(), QStringLiteral("395,0000"));
        QTest::mouseClick(child<QPushButton>(form, "BitBtn3"), Qt::LeftButton);
        QCOMPARE(form.focusWidget(), limit);
        // Read through the accessibility interface, as assistive technology would read it.
        QCOMPARE(QAccessible::queryAccessibleInterface(limit)->text(QAccessible::Description),
                 TMB::FigureNotice(figures::amount));
        QCOMPARE(
            m_f.value(QStringLiteral("SELECT ValidateNo FROM Customers WHERE CID = ?"), {cid}).toLongLong(),
            800000000);

        // All selected by a click and Ctrl+A, then the keys a Persian
        // keyboard sends.
        QTest::mouseClick(limit, Qt::LeftButton);
        typeOver(limit, QStringLiteral("۷۰۰۰۰۰۰"));
        QTest::keyClick(limit, Qt::Key_Tab);
        // Tab leaves the Persian-digit entry as "7,000,000".
        QCOMPARE(limit->text(), QStringLiteral("7,000,000"));
        saveShot(&form, "modifycustomerform1-creditlimit");
        QStringList shown;
        answer({"Yes", "OK"}, &shown);
        QTest::mouseClick(child<QPushButton>(form, "BitBtn3"), Qt::LeftButton);
        // Waits until both boxes, the question and the result, have been answered.
        QTRY_COMPARE_WITH_TIMEOUT(shown.size(), 2, 20000);
        QCOMPARE(shown.value(1), QStringLiteral("تغييرات مورد نظر ثبت شد"));
        QCOMPARE(
            m_f.value(QStringLiteral("SELECT ValidateNo FROM Customers WHERE CID = ?"), {cid}).toLongLong(),
            7000000);
        form.close();
    }

    // "حذف" follows the server's rule: disabled while only an opening cheque
    // names the party (no voucher row stands on its account), enabled once
    // nothing does.
    void deleteFollowsWhatNamesTheParty()
    {
        // The party that changeParty renamed to "Reza".
        const int cid = m_f.value(QStringLiteral("SELECT CID FROM Customers WHERE CName = 'Reza'")).toInt();
        QVERIFY(cid > 1);
        TModifyCustomerForm1 form;
        form.show();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        QVERIFY(goTo(form, "CID", cid));
        auto *grid = child<QTableView>(form, "DBGrid1");
        // N1 is the delete item. The menu is read again on each call, so it follows the rows as
        // they change.
        QVERIFY(popupMenuOn(grid).contains(QStringLiteral("N1")));
        // An opening cheque naming the party: the delete item disappears and comes back once the
        // cheque row is removed.
        m_f.rows(QStringLiteral("INSERT INTO CheckIn (CheckID, CID, CheckNum, Cost, State) "
                                "VALUES (901, ?, '3301', 3000000, 0)"),
                 {cid});
        QVERIFY(!popupMenuOn(grid).contains(QStringLiteral("N1")));
        m_f.rows(QStringLiteral("DELETE FROM CheckIn WHERE CheckID = 901"));
        QVERIFY(popupMenuOn(grid).contains(QStringLiteral("N1")));
        form.close();
    }

    // Groups number on from the highest; a debtor group's account has code
    // 11; three picked groups give three terms in the order picked.
    void partyGroups()
    {
        // Groups 5 and 7 on ledger groups 91 and 92 make 7 the highest number, so the next is 8.
        m_f.rows(QStringLiteral("INSERT INTO Coll (Coll, CollName, Kind, Code, CollCode) VALUES "
                                "(91, 'g5', 0, 21, '91'), (92, 'g7', 0, 21, '92')"));
        m_f.rows(QStringLiteral("INSERT INTO CustGroup (CGID, CGName, Coll, DarsadTakhfif) VALUES "
                                "(5, 'g5', 91, 0), (7, 'g7', 92, 0)"));
        TCustomerGroupForm1 form;
        int next = 0;
        // The steps are handed to whenShown before AddRemove runs the window; the Escape at the
        // end closes it, and the results are read after AddRemove returns.
        whenShown(form, [&] {
            next = form.nextNumber();
            typeOver(child<QLineEdit>(form, "Edit1"), QStringLiteral("Debtors"));
            // RadioButton1 chooses the kind whose account gets code 11, and Edit3 takes the 4 %
            // discount.
            clickOn(child<QWidget>(form, "RadioButton1"));
            typeOver(child<QLineEdit>(form, "Edit3"), QStringLiteral("4"));
            answer({"Yes"});
            clickOn(child<QPushButton>(form, "BitBtn1"));
            saveShot(&form, "customergroupform1");
            QTest::keyClick(&form, Qt::Key_Escape);
        });
        form.AddRemove();
        QCOMPARE(next, 8);
        // Group 8 stored with name, discount 4 and its ledger group's code 11.
        QCOMPARE(m_f.rows(QStringLiteral("SELECT G.CGName, G.DarsadTakhfif, C.Code FROM CustGroup G "
                                         "JOIN Coll C ON C.Coll = G.Coll WHERE G.CGID = 8")),
                 (QList<QVariantList>{{QStringLiteral("Debtors"), 4, 11}}));

        // Group 1's ledger group is read first, since its number is not fixed by this test.
        const QVariant coll2 = m_f.value(QStringLiteral("SELECT Coll FROM CustGroup WHERE CGID = 1"));
        whenShown(form, [&] {
            auto *grid = child<QTableView>(form, "DBGrid1");
            // The key column is found by header role, so each row's CGID can be read whether shown
            // or not; clicks go to the first shown column.
            const int key = column(form, QStringLiteral("CGID"));
            int shown = 0;
            while (grid->isColumnHidden(shown))
                ++shown;
            // Group 5 clicked, then 1 and 7 added with Ctrl held.
            for (const auto &[cgid, held] : {std::pair{5, Qt::NoModifier}, std::pair{1, Qt::ControlModifier},
                                             std::pair{7, Qt::ControlModifier}}) {
                // Each wanted group is clicked in turn, 5 plainly and then 1 and 7 with Ctrl, so
                // all three end up selected in that order.
                for (int r = 0; r < grid->model()->rowCount(); ++r)
                    if (grid->model()->index(r, key).data(Qt::EditRole).toInt() == cgid)
                        QTest::mouseClick(grid->viewport(), Qt::LeftButton, held,
                                          grid->visualRect(grid->model()->index(r, shown)).center());
            }
            // BitBtn5 ends the choice, closing the window that SelectColl opened.
            clickOn(child<QPushButton>(form, "BitBtn5"));
        });
        QString filter;
        QList<int> colls;
        // SelectColl returns true and lists the ledger groups in pick order, 91, group 1's, then
        // 92, with the filter terms in that same order.
        QVERIFY(form.SelectColl(filter, &colls));
        QCOMPARE(colls, (QList<int>{91, coll2.toInt(), 92}));
        QCOMPARE(filter, QStringLiteral("Coll=91 OR Coll=%1 OR Coll=92").arg(coll2.toInt()));
    }

    // The group's discount as a Persian keyboard types it: "2/5", "2٫5" and
    // "۲٫۵" are 2.5 %, stored so and shown so when the group is read again;
    // "2,5" and "150" are refused where they stand (its notice read through the
    // accessibility interface) and no group is stored.
    void groupDiscountAsTyped_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("taken");
        QTest::newRow("slash") << QStringLiteral("2/5") << true;
        QTest::newRow("Persian separator") << QStringLiteral("2٫5") << true;
        QTest::newRow("Persian digits") << QStringLiteral("۲٫۵") << true;
        QTest::newRow("comma") << QStringLiteral("2,5") << false;
        QTest::newRow("past 100") << QStringLiteral("150") << false;
    }
    void groupDiscountAsTyped()
    {
        QFETCH(QString, typed);
        QFETCH(bool, taken);
        // Each data row names its group after its tag, so lookups by title never meet another
        // row's group.
        const QString title = QStringLiteral("Discount %1").arg(QString::fromLatin1(QTest::currentDataTag()));
        TCustomerGroupForm1 form;
        QStringList shown;
        QString shownAgain, notice;
        bool focused = false;
        whenShown(form, [&] {
            typeOver(child<QLineEdit>(form, "Edit1"), title);
            auto *discount = child<QLineEdit>(form, "Edit3");
            typeOver(discount, typed);
            // An accepted entry shows as "2.5" before saving; Yes is queued only then, since a
            // refused entry raises no box.
            if (taken) {
                QCOMPARE(discount->text(), QStringLiteral("2.5"));
                answer({"Yes"}, &shown);
            }
            QTest::mouseClick(child<QPushButton>(form, "BitBtn1"), Qt::LeftButton);
            if (taken) {
                QTRY_COMPARE_WITH_TIMEOUT(shown.size(), 1, 20000);
                const int cgid =
                    m_f.value(QStringLiteral("SELECT CGID FROM CustGroup WHERE CGName = ?"), {title}).toInt();
                // Read again by selecting the new group and choosing N1, so shownAgain is the
                // stored value as loaded.
                QVERIFY(goTo(form, "CGID", cgid));
                popupMenuOn(child<QTableView>(form, "DBGrid1"), "N1");
                shownAgain = discount->text();
            } else {
                // Refused: the notice, the focus and the unchanged text are taken while the window
                // is still open.
                notice = QAccessible::queryAccessibleInterface(discount)->text(QAccessible::Description);
                focused = form.focusWidget() == discount;
                shownAgain = discount->text();
            }
            QTest::keyClick(&form, Qt::Key_Escape);
        });
        form.AddRemove();
        const QList<QVariantList> stored =
            m_f.rows(QStringLiteral("SELECT DarsadTakhfif FROM CustGroup WHERE CGName = ?"), {title});
        if (taken) {
            // Stored as the real 2.5; a refused entry leaves no row.
            QCOMPARE(stored, (QList<QVariantList>{{2.5}}));
            QCOMPARE(shownAgain, QStringLiteral("2.5"));
        } else {
            QVERIFY(stored.isEmpty());
            QCOMPARE(notice, TMB::FigureNotice(figures::percentage));
            QVERIFY(focused);
            QCOMPARE(shownAgain, typed);
        }
    }

    // A group title another operator saved while this window was open: the
    // server refuses it and the window says why ("exists"), not only that
    // nothing was saved; one group keeps the title.
    void groupTitleTakenMeanwhile()
    {
        TCustomerGroupForm1 form;
        QStringList shown;
        whenShown(form, [&] {
            // Inserted after the window is shown, so its list does not contain the title typed
            // next.
            m_f.rows(QStringLiteral("INSERT INTO Coll (Coll, CollName, Kind, Code, CollCode) VALUES "
                                    "(93, 'Wholesale', 0, 21, '93')"));
            m_f.rows(QStringLiteral("INSERT INTO CustGroup (CGID, CGName, Coll, DarsadTakhfif) VALUES "
                                    "(40, 'Wholesale', 93, 0)"));
            typeOver(child<QLineEdit>(form, "Edit1"), QStringLiteral("Wholesale"));
            answer({"Yes", "OK"}, &shown);
            QTest::mouseClick(child<QPushButton>(form, "BitBtn1"), Qt::LeftButton);
            QTRY_COMPARE_WITH_TIMEOUT(shown.size(), 2, 20000);
            saveShot(&form, "customergroupform1-title-taken");
            QTest::keyClick(&form, Qt::Key_Escape);
        });
        form.AddRemove();
        // The second box gives the exists reason; a count of 1 means no second group was stored.
        QCOMPARE(shown.value(1), QStringLiteral("رديف اطلاعاتي مورد نظر هم اکنون موجود است."));
        QCOMPARE(
            m_f.value(QStringLiteral("SELECT COUNT(*) FROM CustGroup WHERE CGName = 'Wholesale'")).toInt(),
            1);
    }

    // A new bank account and its ledger account; the same again is refused,
    // as is a branch code that is no number.
    void newBank()
    {
        Tnewbankform1 form;
        form.show();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        // The bank name goes in through the combo box's edit text; the other four fields are typed
        // over.
        const auto fill = [&](const QString &branchNo) {
            child<QComboBox>(form, "ComboBox1")->setEditText(QStringLiteral("B1"));
            typeOver(child<QLineEdit>(form, "Edit1"), QStringLiteral("Br"));
            typeOver(child<QLineEdit>(form, "Edit2"), branchNo);
            typeOver(child<QLineEdit>(form, "Edit3"), QStringLiteral("AC-9"));
            typeOver(child<QLineEdit>(form, "Edit4"), QStringLiteral("Addr"));
        };
        fill(QStringLiteral("12"));
        saveShot(&form, "newbankform1");
        answer({"Yes"});
        clickOn(child<QPushButton>(form, "BitBtn1"));
        // Branch code kept as text "12"; the ledger account lies under Coll 40 and is named by
        // bank and account joined, "B1AC-9".
        QCOMPARE(m_f.rows(QStringLiteral("SELECT B.ShobehNo, M.Coll, M.MoienName FROM Bank B JOIN Moien M "
                                         "ON M.Moien = B.Moien")),
                 (QList<QVariantList>{{QStringLiteral("12"), 40, QStringLiteral("B1AC-9")}}));
        QStringList shown;
        // First the same account again, refused as existing; then branch code 0 with a new
        // account, refused with message 3.
        for (const QString &branch : {QStringLiteral("12"), QStringLiteral("0")}) {
            fill(branch);
            if (branch != QLatin1String("12"))
                typeOver(child<QLineEdit>(form, "Edit3"), QStringLiteral("AC-10"));
            answer({"OK"}, &shown);
            clickOn(child<QPushButton>(form, "BitBtn1"));
        }
        QCOMPARE(shown,
                 (QStringList{QStringLiteral("حساب مورد نظر قبلاً معرفي شده است"),
                              QStringLiteral("قبل از ثبت پرونده ابتدا كليه مشخصات آن را وارد كنيد.")}));
        // A branch code that is no whole number, typed with the client's
        // Persian key map on, is refused where it stands, never read as
        // -1234, 35 or 125.
        PersianKeyMap::instance()->setPersian();
        // The guard puts the English map back even if a check ends the test early, so later cases
        // do not run with Persian keys.
        const auto english = qScopeGuard([] { PersianKeyMap::instance()->setEnglish(); });
        auto *branchCode = child<QLineEdit>(form, "Edit2");
        // Each text is refused with no box: the focus stays on the field, the text is kept in its
        // mapped form, and the whole-number notice is set.
        for (const QString &branch : {u"12-34"_s, u"7-1"_s, u"3/5"_s, u"۱۲/۵"_s}) {
            fill(QStringLiteral("12"));
            typeOver(child<QLineEdit>(form, "Edit3"), QStringLiteral("AC-11"));
            typeOver(branchCode, branch);
            clickOn(child<QPushButton>(form, "BitBtn1"));
            QVERIFY(!QApplication::activeModalWidget());
            QCOMPARE(form.focusWidget(), branchCode);
            QCOMPARE(branchCode->text(), figureText(branch));
            QCOMPARE(branchCode->accessibleDescription(), TMB::FigureNotice(figures::whole));
        }
        // Only the first bank stands after every refusal.
        QCOMPARE(m_f.value(QStringLiteral("SELECT COUNT(*) FROM Bank")).toInt(), 1);
        form.close();
    }

    // A rename renames the ledger account; a layout value that is no whole
    // number stores nothing; a hide is in the period file at once; a bank
    // with an issued cheque is not deleted; a deleted bank's account stays.
    void changeBank()
    {
        TBankModifyForm1 form;
        form.show();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        // The window opens on the bank newBank stored; DBEdit10 feeds the Length column.
        QCOMPARE(child<QLineEdit>(form, "DBEdit1")->text(), QStringLiteral("B1"));
        typeOver(child<QLineEdit>(form, "DBEdit1"), QStringLiteral("B2"));
        typeOver(child<QLineEdit>(form, "DBEdit10"), QStringLiteral("170"));
        saveShot(&form, "bankmodifyform1");
        answer({"Yes"});
        clickOn(child<QPushButton>(form, "BitBtn2"));
        // The rename reaches the ledger account, "B2AC-9".
        QCOMPARE(m_f.rows(QStringLiteral("SELECT B.BankName, B.Length, M.MoienName FROM Bank B JOIN Moien M "
                                         "ON M.Moien = B.Moien")),
                 (QList<QVariantList>{{QStringLiteral("B2"), 170, QStringLiteral("B2AC-9")}}));

        // Another operator changes the account while the window shows it:
        // the save is refused with the reason and stores nothing; dropping
        // the changes reads the account again.
        m_f.rows(QStringLiteral("UPDATE Bank SET BankAddress = 'Elsewhere'"));
        // The address was changed behind the window, so this save must be refused.
        typeOver(child<QLineEdit>(form, "DBEdit1"), QStringLiteral("B9"));
        QStringList refused;
        answer({"Yes", "OK"}, &refused);
        clickOn(child<QPushButton>(form, "BitBtn2"));
        QCOMPARE(refused.value(1),
                 QStringLiteral("اين حساب بانكي پس از باز شدن توسط كاربر ديگري تغيير كرده است؛ "
                                "فهرست را دوباره باز كنيد، امکان ثبت وجود ندارد."));
        // The stored row keeps B2 and the other operator's address; BitBtn4 then drops the changes
        // and reads it again.
        QCOMPARE(m_f.rows(QStringLiteral("SELECT BankName, BankAddress FROM Bank")),
                 (QList<QVariantList>{{QStringLiteral("B2"), QStringLiteral("Elsewhere")}}));
        answer({"Yes"});
        clickOn(child<QPushButton>(form, "BitBtn4"));
        QCOMPARE(child<QLineEdit>(form, "DBEdit4")->text(), QStringLiteral("Elsewhere"));

        // A layout position that is no whole number is refused where it
        // stands, before anything is asked: nothing is stored.
        typeOver(child<QLineEdit>(form, "DBEdit1"), QStringLiteral("B3"));
        auto *layout = child<QLineEdit>(form, "DBEdit11");
        // "1x" is refused before any question: no box, the focus on the field, and the
        // signed-whole notice. B3 is not stored.
        typeOver(layout, QStringLiteral("1x"));
        clickOn(child<QPushButton>(form, "BitBtn2"));
        QVERIFY(!QApplication::activeModalWidget());
        QCOMPARE(form.focusWidget(), layout);
        QCOMPARE(layout->accessibleDescription(), TMB::FigureNotice(figures::signedWhole));
        QCOMPARE(m_f.value(QStringLiteral("SELECT BankName FROM Bank")).toString(), QStringLiteral("B2"));
        QCOMPARE(layout->text(), QStringLiteral("1x"));
        answer({"Yes"});
        // Dropping the changes brings back the stored name B2.
        clickOn(child<QPushButton>(form, "BitBtn4"));
        QCOMPARE(child<QLineEdit>(form, "DBEdit1")->text(), QStringLiteral("B2"));

        // N1 hides and N3 shows; each is in the period file at once, with no save.
        popupMenuOn(child<QTableView>(form, "DBGrid1"), "N1");
        QCOMPARE(m_f.value(QStringLiteral("SELECT Bvisible FROM Bank")).toInt(), 0);
        popupMenuOn(child<QTableView>(form, "DBGrid1"), "N3");
        QCOMPARE(m_f.value(QStringLiteral("SELECT Bvisible FROM Bank")).toInt(), 1);

        m_f.rows(QStringLiteral("INSERT INTO CheckOut (CheckID, BankNo, CheckNum, Cost, State) "
                                "VALUES (2, 1, '5', 100, 0)"));
        // An issued cheque on bank 1 takes N4 off the menu.
        QVERIFY(!popupMenuOn(child<QTableView>(form, "DBGrid1")).contains(QStringLiteral("N4")));
        // Should the cheque come between the menu and the choice, the
        // deletion itself refuses.
        answer({"Yes", "OK"});
        // N4Click is called directly, past the menu, and the bank stays.
        form.N4Click();
        QCOMPARE(m_f.value(QStringLiteral("SELECT COUNT(*) FROM Bank")).toInt(), 1);
        m_f.rows(QStringLiteral("DELETE FROM CheckOut WHERE CheckID = 2"));
        // The account number is read before deleting, so it can be shown still present afterwards.
        const int moien = m_f.value(QStringLiteral("SELECT Moien FROM Bank")).toInt();
        answer({"Yes"});
        popupMenuOn(child<QTableView>(form, "DBGrid1"), "N4");
        QCOMPARE(m_f.value(QStringLiteral("SELECT COUNT(*) FROM Bank")).toInt(), 0);
        QCOMPARE(m_f.value(QStringLiteral("SELECT COUNT(*) FROM Moien WHERE Moien = ?"), {moien}).toInt(), 1);
        form.close();
    }

    void bankLayoutIsWholeNumbers()
    {
        QList<QString> typed;
        for (int i = 1; i <= 12; ++i)
            typed << QString::number(i * 10);
        // Twelve whole numbers give the list in order; one bad entry, "1x", empty or "7-1",
        // empties the whole result.
        QCOMPARE(bankLayout(typed).value(), (QList<int>{10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120}));
        typed[3] = QStringLiteral("1x");
        QVERIFY(!bankLayout(typed));
        typed[3] = QString();
        QVERIFY(!bankLayout(typed));
        typed[3] = QStringLiteral("7-1");
        QVERIFY(!bankLayout(typed));
        typed[3] = QStringLiteral("-۱۵");
        // A minus with Persian digits is read as -15 at its place.
        QCOMPARE(bankLayout(typed).value().value(3), -15);
    }

    // A code is one code in whatever digits it is typed (the program's
    // Persian key map on): "۱۰" after "10" is refused as taken, and a party
    // saved as "۲۰" is stored as "20" and found by either form. A code
    // stored in Persian digits before is taken as well.
    void partyCodeInEitherDigits()
    {
        const PersianKeys persian;
        Tnewcustomerform1 form;
        form.show();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        // Yes is answered when no list is given, expecting a save; OK is answered otherwise,
        // expecting a refusal.
        const auto add = [&](const QString &code, const QString &name, QStringList *shown) {
            typeOver(child<QLineEdit>(form, "Edit1"), code);
            typeOver(child<QLineEdit>(form, "Edit2"), name);
            chooseEntry(child<QComboBox>(form, "ComboBox1"), 0);
            typeOver(child<QLineEdit>(form, "Edit4"), u"ق"_s);
            answer({shown ? "OK" : "Yes"}, shown);
            clickOn(child<QPushButton>(form, "BitBtn1"));
        };
        add(u"10"_s, u"ده"_s, nullptr);
        QStringList shown;
        // "۱۰" clashes with the stored "10"; the field keeps the Persian text and the focus.
        add(u"۱۰"_s, u"ده دوم"_s, &shown);
        QCOMPARE(shown, QStringList{u"کد مورد نظر هم اکنون موجود است"_s});
        QCOMPARE(child<QLineEdit>(form, "Edit1")->text(), u"۱۰"_s);
        QCOMPARE(form.focusWidget(), child<QLineEdit>(form, "Edit1"));
        add(u"۲۰"_s, u"بيست"_s, nullptr);
        // Codes are stored in Latin digits: "۲۰" became "20", and the refused party is absent.
        QCOMPARE(m_f.rows(u"SELECT CName, Code FROM Customers WHERE CName IN ('ده', 'ده دوم', 'بيست') "
                          "ORDER BY Code"_s),
                 (QList<QVariantList>{{u"ده"_s, u"10"_s}, {u"بيست"_s, u"20"_s}}));
        QString name;
        // The lookup finds the party by the Persian form and by the Latin form alike.
        DM1->GetCustomerName(u"۲۰"_s, name);
        QCOMPARE(name, u"بيست"_s);
        DM1->GetCustomerName(u"20"_s, name);
        QCOMPARE(name, u"بيست"_s);

        // Written before codes were saved in Latin digits.
        m_f.rows(u"UPDATE Customers SET Code = '۳۰' WHERE CName = 'بيست'"_s);
        // A code written directly in Persian digits is still found by "30", and a new "30" is
        // refused as taken.
        DM1->GetCustomerName(u"30"_s, name);
        QCOMPARE(name, u"بيست"_s);
        shown.clear();
        add(u"30"_s, u"سي"_s, &shown);
        QCOMPARE(shown, QStringList{u"کد مورد نظر هم اکنون موجود است"_s});
        QCOMPARE(m_f.value(u"SELECT COUNT(*) FROM Customers WHERE CName = 'سي'"_s).toInt(), 0);
        form.close();
    }
};

// QTEST_MAIN creates the application object the windows need and runs the private slots in
// declaration order, the order these cases rely on.
QTEST_MAIN(TstPartyWindows)
#include "tst_partywindows.moc"

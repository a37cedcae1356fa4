// The widget-free rules of the payment and transfer windows: the transfer
// window's eighteen faces, the forecast of new balances, the order of the
// payment and receipt checks, the transfer list's order.

#include "client/ledger/payments/payrules.h"

#include <QTest>

using namespace korvalis::payments;
using namespace Qt::StringLiterals;

class TstPayRules : public QObject
{
    Q_OBJECT

private slots:
    // The eighteen sets of the main menu (destination group, source group,
    // fixed destination, fixed source, cheques allowed): only the cheque
    // transfers whose source is the banks' group offer the cheque panel;
    // the fixed opening-balance account 1701 is no bank's.
    void faces_data()
    {
        // Columns to and from are group numbers, toMoien and fromMoien are fixed accounts (0 means
        // none), cheque feeds allowCheque, and panel and fixed are the face values each row
        // expects.
        QTest::addColumn<int>("to");
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("toMoien");
        QTest::addColumn<int>("fromMoien");
        QTest::addColumn<bool>("cheque");
        QTest::addColumn<bool>("panel");
        QTest::addColumn<bool>("fixed");
        // Only three rows expect the panel: N110, N181 and N187. Each has from 40, cheque true and
        // no fixed source. The same pairs with cheque false (N186, N180, Payment) expect no panel,
        // and N178, with 40 only as the destination, expects none either.
        QTest::newRow("N178") << 40 << 10 << 0 << 0 << true << false << false;
        QTest::newRow("N110") << 10 << 40 << 0 << 0 << true << true << false;
        QTest::newRow("N186") << 10 << 40 << 0 << 0 << false << false << false;
        QTest::newRow("N42") << 10 << 10 << 0 << 0 << true << false << false;
        QTest::newRow("N179") << 12 << 10 << 0 << 0 << true << false << false;
        QTest::newRow("N183") << 11 << 10 << 0 << 0 << true << false << false;
        QTest::newRow("N184") << 10 << 11 << 0 << 0 << true << false << false;
        QTest::newRow("N181") << 40 << 40 << 0 << 0 << true << true << false;
        QTest::newRow("N180") << 40 << 40 << 0 << 0 << false << false << false;
        QTest::newRow("N187") << 12 << 40 << 0 << 0 << true << true << false;
        QTest::newRow("Payment") << 12 << 40 << 0 << 0 << false << false << false;
        QTest::newRow("N229") << 11 << 40 << 0 << 0 << false << false << false;
        // Each of the last six rows fixes 1701 on one side, so each expects fixed true. N197 and
        // N198 pair it with group 40 but with cheque false, so their panel stays off.
        QTest::newRow("N191") << 11 << 17 << 0 << 1701 << true << false << true;
        QTest::newRow("N192") << 17 << 11 << 1701 << 0 << true << false << true;
        QTest::newRow("N193") << 10 << 17 << 0 << 1701 << true << false << true;
        QTest::newRow("N194") << 17 << 10 << 1701 << 0 << true << false << true;
        QTest::newRow("N197") << 40 << 17 << 0 << 1701 << false << false << true;
        QTest::newRow("N198") << 17 << 40 << 1701 << 0 << false << false << true;
    }
    void faces()
    {
        QFETCH(int, to);
        QFETCH(int, from);
        QFETCH(int, toMoien);
        QFETCH(int, fromMoien);
        QFETCH(bool, cheque);
        PayArgs args;
        args.receiverColl = to;
        args.senderColl = from;
        args.receiverMoien = toMoien;
        args.senderMoien = fromMoien;
        args.allowCheque = cheque;
        // The second argument is false for every row here; faceWithFixedBankSource shows what true
        // changes.
        const PayFace face = payFace(args, false);
        QTEST(face.chequePanel, "panel");
        QTEST(face.fixedAccount, "fixed");
        // A side is expected to be editable exactly when no fixed account is given for it, so
        // every 1701 row locks that side.
        QCOMPARE(face.destinationEnabled, toMoien == 0);
        QCOMPARE(face.sourceEnabled, fromMoien == 0);
    }

    // With a fixed source 4001 in group 40 and cheques allowed, the boolean argument of payFace
    // alone decides the panel: true shows it, false hides it.
    void faceWithFixedBankSource()
    {
        PayArgs args;
        args.receiverColl = 12;
        args.senderColl = 40;
        args.senderMoien = 4001;
        args.allowCheque = true;
        QVERIFY(payFace(args, true).chequePanel);
        QVERIFY(!payFace(args, false).chequePanel);
    }

    void forecast_data()
    {
        // Each side carries whether it is announced, its group and its new balance; panel and the
        // expected sentence follow.
        QTest::addColumn<bool>("toShown");
        QTest::addColumn<int>("toColl");
        QTest::addColumn<qint64>("toBalance");
        QTest::addColumn<bool>("fromShown");
        QTest::addColumn<int>("fromColl");
        QTest::addColumn<qint64>("fromBalance");
        QTest::addColumn<bool>("panel");
        QTest::addColumn<QString>("text");
        // Group 11 balances carry a side word. 1,000,000 reads as a debit, 0 reads as a credit,
        // and -3,000,000,000 prints unsigned as a credit. That last value exceeds 32 bits, hence
        // qint64.
        QTest::newRow("party debit") << true << 11 << qint64(1000000) << false << 17 << qint64(0) << false
                                     << u"با ثبت اين سند مانده A 1,000,000 بدهکار  خواهد شد.\n\n"_s;
        QTest::newRow("party at zero") << true << 11 << qint64(0) << false << 17 << qint64(0) << false
                                       << u"با ثبت اين سند مانده A 0 بستانکار  خواهد شد.\n\n"_s;
        QTest::newRow("party credit") << true << 11 << qint64(-3000000000) << false << 0 << qint64(0) << false
                                      << u"با ثبت اين سند مانده A 3,000,000,000 بستانکار  خواهد شد.\n\n"_s;
        // Two group 10 sides print signed with separators and no side word (-500 and 1,200),
        // joined by a line holding only "و".
        QTest::newRow("cash to cash") << true << 10 << qint64(-500) << true << 10 << qint64(1200) << false
                                      << u"با ثبت اين سند مانده A -500\nو\nمانده B 1,200 خواهد شد.\n\n"_s;
        QTest::newRow("source only") << false << 12 << qint64(5) << true << 40 << qint64(7) << false
                                     << u"با ثبت اين سند مانده B 7 خواهد شد.\n\n"_s;
        // With the cheque panel on, only the destination sentence appears even though both sides
        // are announced.
        QTest::newRow("cheque: destination only") << true << 40 << qint64(10) << true << 40 << qint64(-10)
                                                  << true << u"با ثبت اين سند مانده A 10 خواهد شد.\n\n"_s;
        // With neither side announced, the expected text is an empty QString rather than a bare
        // sentence.
        QTest::newRow("nothing announced")
            << false << 12 << qint64(1) << false << 17 << qint64(1) << false << QString();
    }
    void forecast()
    {
        QFETCH(bool, toShown);
        QFETCH(int, toColl);
        QFETCH(qint64, toBalance);
        QFETCH(bool, fromShown);
        QFETCH(int, fromColl);
        QFETCH(qint64, fromBalance);
        QFETCH(bool, panel);
        // The names A and B mark which side's balance reached the sentence.
        QTEST(payForecast({toShown, u"A"_s, toColl, toBalance}, {fromShown, u"B"_s, fromColl, fromBalance},
                          panel),
              "text");
    }

    // The checks in their order: each row fixes the one failure named.
    void payChecks_data()
    {
        // Change names the one field the row breaks; field is the PayField expected first,
        // compared as an int.
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("receipt");
        QTest::addColumn<int>("field");
        QTest::newRow("complete") << QString() << false << int(PayField::None);
        QTest::newRow("no amount") << u"amount"_s << false << int(PayField::Amount);
        QTest::newRow("group typed over") << u"coll"_s << false << int(PayField::Coll);
        QTest::newRow("ledger list empty") << u"moienList"_s << false << int(PayField::Moien);
        QTest::newRow("cash text empty") << u"cash"_s << false << int(PayField::Cash);
        QTest::newRow("cheque number") << u"chequeNum"_s << false << int(PayField::ChequeNum);
        QTest::newRow("cheque date") << u"chequeDate"_s << false << int(PayField::ChequeDate);
        QTest::newRow("cash too low") << u"low"_s << false << int(PayField::Balance);
        // A bank cash account with a complete cheque passes even at a shown balance of 0, so the
        // balance check is not applied there.
        QTest::newRow("bank not tested") << u"lowBank"_s << false << int(PayField::None);
        // The payer group 40 fails only for a receipt; the same entry as a payment is the passing
        // base.
        QTest::newRow("receipt from bank") << u"payerBank"_s << true << int(PayField::BankPayer);
        // For a receipt, a balance of 800,000 under the amount of 1,000,000 passes.
        QTest::newRow("receipt: balance not tested") << u"low"_s << true << int(PayField::None);
    }
    void payChecks()
    {
        QFETCH(QString, change);
        QFETCH(bool, receipt);
        // The base entry passes every check. The typed texts equal the current choices, no list is
        // empty, and the shown balance of 1,200,000 covers the amount of 1,000,000.
        PayEntry e;
        e.receipt = receipt;
        e.amount = 1000000;
        e.collText = e.collCurrent = u"G"_s;
        e.collListEmpty = false;
        e.moienText = e.moienCurrent = u"T2"_s;
        e.moienListEmpty = false;
        e.counterColl = 12;
        e.cashText = e.cashCurrent = u"T1"_s;
        e.cashListEmpty = false;
        e.shownBalance = 1200000;
        if (change == u"amount")
            e.amount = 0;
        else if (change == u"coll")
            e.collText = u"Gx"_s;
        else if (change == u"moienList")
            e.moienListEmpty = true;
        else if (change == u"cash")
            e.cashText.clear();
        else if (change == u"chequeNum" || change == u"chequeDate") {
            // The chequeNum row leaves the number empty. The chequeDate row supplies "77" but
            // leaves chequeDateValid as constructed, so it expects the date check to fail next.
            e.cashIsBank = e.chequeEnabled = true;
            e.chequeNum = change == u"chequeNum" ? QString() : u"77"_s;
        } else if (change == u"low")
            e.shownBalance = 800000;
        else if (change == u"lowBank") {
            e.shownBalance = 0;
            e.cashIsBank = e.chequeEnabled = e.chequeDateValid = true;
            e.chequeNum = u"7"_s;
        } else if (change == u"payerBank")
            e.counterColl = 40;
        QFETCH(int, field);
        // Both enums are compared as ints because the data column holds int.
        QCOMPARE(int(firstFailingCheck(e)), field);
    }

    // The money transfer checks in their order; the balance and cheque
    // only for an outgoing transfer.
    void havalehChecks_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("outgoing");
        QTest::addColumn<int>("field");
        // Outgoing is true where the balance or cheque check must be reached, and false where the
        // break lies in the branch or account.
        QTest::newRow("complete") << QString() << true << int(HavalehField::None);
        QTest::newRow("no parties") << u"party"_s << true << int(HavalehField::Party);
        QTest::newRow("date") << u"date"_s << true << int(HavalehField::Date);
        QTest::newRow("branch") << u"branch"_s << false << int(HavalehField::Branch);
        QTest::newRow("account") << u"account"_s << false << int(HavalehField::Account);
        QTest::newRow("cheque number") << u"cheque"_s << true << int(HavalehField::ChequeNum);
        QTest::newRow("cash too low") << u"low"_s << true << int(HavalehField::Balance);
        QTest::newRow("incoming: no balance") << u"low"_s << false << int(HavalehField::None);
    }
    void havalehChecks()
    {
        QFETCH(QString, change);
        QFETCH(bool, outgoing);
        HavalehEntry e;
        e.outgoing = outgoing;
        // Each field is set from change so that only the named one breaks. For low, a balance of
        // 100 is set against an amount of 500.
        e.partyListEmpty = change == u"party";
        e.dateValid = change != u"date";
        e.amount = 500;
        e.bankName = u"ملي"_s;
        e.branch = change == u"branch" ? QString() : u"B"_s;
        e.accountText = change == u"account" ? QString() : u"T1"_s;
        e.shownBalance = change == u"low" ? 100 : 1000;
        // A bank account with the cheque enabled and its date valid, but no cheque number, fails
        // as ChequeNum before the balance is checked.
        if (change == u"cheque")
            e.accountIsBank = e.chequeEnabled = e.chequeDateValid = true;
        QFETCH(int, field);
        QCOMPARE(int(firstFailingCheck(e)), field);
    }

    // Neither the amount nor the date column clicked: by name.
    void listOrder()
    {
        // Indexes 0 and 3 are expected to give D plus C equal to 0, index 1 gives C 1, index 2
        // gives D 1, and index 3 also gives highlighted 0.
        QCOMPARE(havalehOrder(0).D + havalehOrder(0).C, 0);
        QCOMPARE(havalehOrder(1).C, 1);
        QCOMPARE(havalehOrder(2).D, 1);
        const HavalehOrder bank = havalehOrder(3);
        QCOMPARE(bank.D + bank.C, 0);
        QCOMPARE(bank.highlighted, 0);
    }
};

// The rules need no widgets, so the tests run under a core application without a GUI.
QTEST_GUILESS_MAIN(TstPayRules)
#include "tst_payrules.moc"

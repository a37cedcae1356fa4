/*
 * Window-free payment rules that read only their arguments. payFace turns the Pay arguments into
 * enabled sides, a fixed-account flag and the cheque panel. payForecast builds the balance
 * sentence shown before the save question. The two firstFailingCheck overloads return the first
 * field to correct in a fixed order, and havalehOrder maps a clicked column to sort flags.
 */
#include "client/ledger/payments/payrules.h"

#include "common/core/numbers.h"

#include <QtGlobal>

namespace korvalis::payments {

namespace {

bool isCashOrBank(int coll)
{
    return coll == 10 || coll == 40;
}

} // namespace

PayFace payFace(const PayArgs &args, bool fixedSourceIsBank)
{
    PayFace f;
    // A nonzero moien fixes that side, and fixedAccount is true when either side is fixed.
    f.destinationEnabled = args.receiverMoien == 0;
    f.sourceEnabled = args.senderMoien == 0;
    f.fixedAccount = !f.destinationEnabled || !f.sourceEnabled;
    // With cheques allowed, a fixed sender needs a bank ledger and an open sender needs group 40.
    // For example, senderMoien 0 and senderColl 40 show the panel.
    f.chequePanel = args.allowCheque && (args.senderMoien != 0 ? fixedSourceIsBank : args.senderColl == 40);
    return f;
}

QString forecastBalance(int coll, qint64 balance)
{
    // Groups 10 and 40 show the signed figure alone. Others show 500 with one suffix, while -500
    // shows 500 and 0 shows 0 with the other.
    if (isCashOrBank(coll))
        return IntToStr1(balance);
    if (balance > 0)
        return IntToStr1(balance) + QStringLiteral(" بدهکار ");
    return IntToStr1(qAbs(balance)) + QStringLiteral(" بستانکار ");
}

QString payForecast(const ForecastSide &destination, const ForecastSide &source, bool chequePanel)
{
    QString text;
    if (destination.announced)
        text = QStringLiteral("با ثبت اين سند مانده ") + destination.title + QLatin1Char(' ') +
               forecastBalance(destination.coll, destination.newBalance);
    // With the cheque panel showing, the source line is left out. When both lines appear, they are
    // joined by a separate middle line.
    if (!chequePanel && source.announced) {
        if (text.isEmpty())
            text = QStringLiteral("با ثبت اين سند ");
        else
            text += QStringLiteral("\nو\n");
        text += QStringLiteral("مانده ") + source.title + QLatin1Char(' ') +
                forecastBalance(source.coll, source.newBalance);
    }
    // The closing phrase is added only when some line was written; otherwise the result is empty.
    if (!text.isEmpty())
        text += QStringLiteral(" خواهد شد.\n\n");
    return text;
}

PayField firstFailingCheck(const PayEntry &e)
{
    // The first failure wins: amount, group, ledger, then cash box. A receipt then ends with the
    // group-40 test, while a payment goes on to the cheque and balance tests.
    if (e.amount == 0)
        return PayField::Amount;
    if (e.collText.isEmpty() || e.collListEmpty || e.collText != e.collCurrent)
        return PayField::Coll;
    if (e.moienCurrent.isEmpty() || e.moienListEmpty || e.moienText != e.moienCurrent)
        return PayField::Moien;
    if (e.cashText.isEmpty() || e.cashListEmpty || e.cashText != e.cashCurrent)
        return PayField::Cash;
    if (e.receipt)
        return e.counterColl == 40 ? PayField::BankPayer : PayField::None;
    if (e.chequeEnabled && e.chequeNum.isEmpty())
        return PayField::ChequeNum;
    if (e.chequeEnabled && !e.chequeDateValid)
        return PayField::ChequeDate;
    // Only a cash box that isn't a bank is balance-checked. A shown 500 against an amount of 600
    // returns Balance.
    if (!e.cashIsBank && e.shownBalance < e.amount)
        return PayField::Balance;
    return PayField::None;
}

HavalehField firstFailingCheck(const HavalehEntry &e)
{
    if (e.partyListEmpty)
        return HavalehField::Party;
    if (!e.dateValid)
        return HavalehField::Date;
    if (e.amount == 0)
        return HavalehField::Amount;
    if (e.bankName.isEmpty())
        return HavalehField::Bank;
    if (e.branch.isEmpty())
        return HavalehField::Branch;
    if (e.accountText.isEmpty())
        return HavalehField::Account;
    // An incoming entry passes once the account text is filled.
    if (!e.outgoing)
        return HavalehField::None;
    if (e.chequeEnabled && e.chequeNum.isEmpty())
        return HavalehField::ChequeNum;
    if (e.chequeEnabled && !e.chequeDateValid)
        return HavalehField::ChequeDate;
    if (!e.accountIsBank && e.shownBalance < e.amount)
        return HavalehField::Balance;
    return HavalehField::None;
}

HavalehOrder havalehOrder(int column)
{
    HavalehOrder o;
    // Column 1 sets C and column 2 sets D. Any other column leaves both at their defaults and
    // highlights 0.
    if (column == 1)
        o.C = 1;
    else if (column == 2)
        o.D = 1;
    o.highlighted = column == 1 || column == 2 ? column : 0;
    return o;
}

} // namespace korvalis::payments

// The data module's cheque printing: the cheque's values and its bank
// account's layout come from the server's statements; the cheque print
// window lays them out.

#include "client/print/printcheckform1.h"
#include "client/shell/dm1.h"
#include "common/core/jalali.h"
#include "common/core/numbers.h"
#include "common/ui/sharedmessages.h"
#include "common/ui/tmb.h"

namespace korvalis {

namespace {

// Closes the scratch dataset however the print ends.
struct ClosesAfter
{
    // Not owned: the guard only closes the dataset.
    ClientDataSet *ds;
    ~ClosesAfter() { ds->Close(); }
};

// A bank row without a length or a width has no layout, so nothing is printed.
bool hasLayout(ClientDataSet &row)
{
    return !row.IsEmpty() && row.FieldByName(QStringLiteral("Length")).AsInteger() != 0 &&
           row.FieldByName(QStringLiteral("Width")).AsInteger() != 0;
}

// Asks, then prints the cheque on the layout of the bank row the dataset
// stands on.
void printOnLayout(ClientDataSet &bank, int date, qint64 amount, const QString &payee,
                   const QString &checkNum)
{
    const QString question =
        QStringLiteral("چک شماره ") + checkNum + QStringLiteral(" به مبلغ ") + IntToStr1(amount);
    // When the question is declined, nothing is printed.
    if (!MB->CreateError(SharedMessage::PrintQuestion, question))
        return;
    // Each value is read by field name from the bank row the dataset currently stands on.
    auto at = [&bank](const char *name) { return bank.FieldByName(QString::fromLatin1(name)).AsInteger(); };
    TPrintCheckForm1 form;
    // Positions go in Right/Top pairs. The date is passed in two text forms and the amount through
    // GetNum and IntToStr1.
    form.PrintCheck(at("Length"), at("Width"), at("Date1Right"), at("Date1Top"), at("Date2Right"),
                    at("Date2Top"), at("Price1Right"), at("Price1Top"), at("Price2Right"), at("Price2Top"),
                    at("CName1Right"), at("CName1Top"), DateToStr1(date), GetDateString(date), GetNum(amount),
                    IntToStr1(amount), payee);
}

} // namespace

// Returns false when there is no row or no layout. It returns true once the question is asked,
// even when it is declined.
bool TDM1::PrintCheck(int CheckID)
{
    ClientDataSet *ds = ClientDataSet1;
    // Set up before Close, so the dataset is closed on every return.
    ClosesAfter closes{ds};
    ds->Close();
    ds->setCommandText(QStringLiteral("PrintCheckRow"));
    ds->ParamByName(QStringLiteral("CheckID")).setValue(CheckID);
    ds->Open();
    if (!hasLayout(*ds))
        return false;
    printOnLayout(*ds, ds->FieldByName(QStringLiteral("PassDate")).AsInteger(),
                  ds->FieldByName(QStringLiteral("Cost")).AsInt64(),
                  ds->FieldByName(QStringLiteral("MoienName")).AsString(),
                  ds->FieldByName(QStringLiteral("CheckNum")).AsString());
    return true;
}

void TDM1::PrintCheckBySanad(int SanadNum)
{
    // The inner scope closes ClientDataSet1 before PrintCheck reuses it.
    int checkId = 0;
    {
        ClientDataSet *ds = ClientDataSet1;
        ClosesAfter closes{ds};
        ds->Close();
        ds->setCommandText(QStringLiteral("PrintCheckBySanad"));
        ds->ParamByName(QStringLiteral("SanadNum")).setValue(SanadNum);
        ds->Open();
        if (!ds->IsEmpty())
            checkId = ds->Fields().at(0)->AsInteger();
    }
    // No row, or a non-positive id, prints nothing.
    if (checkId > 0)
        PrintCheck(checkId);
}

// The layout comes from the bank's row; the date, amount, payee and number come from the caller.
void TDM1::PrintCheckByDetail(int BankNo, int Date, qint64 Amount, const QString &Payee,
                              const QString &CheckNum)
{
    ClientDataSet *ds = ClientDataSet1;
    ClosesAfter closes{ds};
    ds->Close();
    ds->setCommandText(QStringLiteral("PrintCheckBank"));
    ds->ParamByName(QStringLiteral("BankNo")).setValue(BankNo);
    ds->Open();
    if (hasLayout(*ds))
        printOnLayout(*ds, Date, Amount, Payee, CheckNum);
}

} // namespace korvalis

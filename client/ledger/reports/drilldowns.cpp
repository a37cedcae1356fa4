#include "client/ledger/reports/drilldowns.h"

#include "client/shell/dm1.h"
#include "client/shell/windowregistry.h"
#include "common/core/numbers.h"
#include "common/ui/sharedmessages.h"
#include "common/ui/tmb.h"

#include <QDialog>

namespace korvalis {

namespace {

// Runs `method(number)` on the window; shared message 49 when the window is
// not built.
void openWith(const char *className, const char *method, int number)
{
    const bool built = Windows().use(QLatin1String(className), [&](QDialog &w) {
        QMetaObject::invokeMethod(&w, method, Q_ARG(int, number));
    });
    if (!built)
        MB->CreateError(SharedMessage::NotBuilt, QString());
}

int callNumber(const char *operation, int sanad)
{
    QVariantList args{sanad};
    return DM1->call(QLatin1String(operation), args).toInt();
}

} // namespace

void showInvoicesOf(int sanad, bool cheques)
{
    if (const int sale = callNumber("GetSelFactNum", sanad); sale >= 1) {
        openWith("TSelFactorRptForm1", "ShowFactor", sale);
        return;
    }
    if (const int purchase = callNumber("GetBuyFactNum", sanad); purchase >= 1) {
        openWith("TBuyFactorRptForm1", "ShowFactor", purchase);
        return;
    }
    if (!cheques)
        return;
    QString text;
    DM1->GetCheckInInfoByPassSanad(sanad, text);
    if (text.isEmpty())
        DM1->GetCheckOutInfoByPassSanad(sanad, text);
    if (!text.isEmpty())
        MB->ShowMessage(text);
}

void showVoucher(int sanad)
{
    openWith("TSanadViewForm1", "SanadView", sanad);
}

void showTurnoverOf(int moien)
{
    openWith("TAccRoundRptForm1", "SHowReportFor", moien);
}

void showGroupTurnoverOf(int coll)
{
    openWith("TAccCollRptForm1", "SHowReportFor", coll);
}

DebitCredit mandehTo(int date, int moien, int detail)
{
    QVariantList args{date, moien, detail, QString(), QString()};
    DM1->call(QStringLiteral("GetMandehTO"), args);
    return {StrToInt1(args.value(3).toString()), StrToInt1(args.value(4).toString())};
}

DebitCredit collMandehTo(int date, int coll)
{
    QVariantList args{date, coll, QString(), QString()};
    DM1->call(QStringLiteral("GetCollMandehTo"), args);
    return {StrToInt1(args.value(2).toString()), StrToInt1(args.value(3).toString())};
}

} // namespace korvalis

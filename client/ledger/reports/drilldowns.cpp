/*
 * Opens detail windows from report rows through the window registry, calling a named slot with a
 * number. It also wraps the data-module balance calls and the print-form choice that the account
 * reports share. turnoverPrintOf gathers a turnover's rows and totals into the print structure and
 * puts the dataset back on its current record.
 */
#include "client/ledger/reports/drilldowns.h"

#include "client/parts/report/totalsbar.h"
#include "client/print/accountreports.h"
#include "client/shell/dm1.h"
#include "client/shell/windowregistry.h"
#include "common/core/jalali.h"
#include "common/core/numbers.h"
#include "common/ui/sharedmessages.h"
#include "common/ui/tmb.h"

#include <QDialog>
#include <QLabel>
#include <QRadioButton>

namespace korvalis {

namespace {

// Runs `method(number)` on the window; shared message 49 when the window is
// not built.
void openWith(const char *className, const char *method, int number)
{
    // invokeMethod finds the method by name at run time and returns false, ignored here, when the
    // window has no such invokable.
    Windows().use(QLatin1String(className),
                  [&](QDialog &w) { QMetaObject::invokeMethod(&w, method, Q_ARG(int, number)); });
}

} // namespace

void showInvoicesOf(int sanad, bool cheques)
{
    // Invoice numbers below 1 mean none; a voucher with both a sales and a purchase invoice opens
    // only the sales one.
    if (const int sale = DM1->call(u"GetSelFactNum", {{u"SanadNum", sanad}}).toInt(); sale >= 1) {
        openWith("TSelFactorRptForm1", "ShowFactor", sale);
        return;
    }
    if (const int purchase = DM1->call(u"GetBuyFactNum", {{u"SanadNum", sanad}}).toInt(); purchase >= 1) {
        openWith("TBuyFactorRptForm1", "ShowFactor", purchase);
        return;
    }
    if (!cheques)
        return;
    // The received-cheque lookup runs first; the issued-cheque one runs only when that left the
    // text empty.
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
    const CallResult r =
        DM1->call(u"GetMandehTO", {{u"Date1", date}, {u"Moien1", moien}, {u"Tafzili1", detail}});
    // The two totals come back as text out-parameters and are converted with StrToInt1.
    return {StrToInt1(r.out<QString>(u"Bed")), StrToInt1(r.out<QString>(u"Bes"))};
}

DebitCredit collMandehTo(int date, int coll)
{
    const CallResult r = DM1->call(u"GetCollMandehTo", {{u"Date1", date}, {u"Coll1", coll}});
    return {StrToInt1(r.out<QString>(u"Bed")), StrToInt1(r.out<QString>(u"Bes"))};
}

bool choosePrintForm(bool *first)
{
    // *first is set before the dialog so it holds a defined value even when the lambda does not
    // run.
    bool confirmed = false;
    *first = true;
    Windows().use(QStringLiteral("TAmaniOrNaghdiForm1"), [&](QDialog &w) {
        // The bool result of SelectOne comes back through Q_RETURN_ARG; the radio button is read
        // afterwards, since it keeps its checked state after the dialog closes.
        QMetaObject::invokeMethod(
            &w, "SelectOne", Q_RETURN_ARG(bool, confirmed), Q_ARG(QString, QStringLiteral("چاپ")),
            Q_ARG(QString, QStringLiteral("فرم 1")), Q_ARG(QString, QStringLiteral("فرم 2")));
        if (auto *r = w.findChild<QRadioButton *>(QStringLiteral("RadioButton1")))
            *first = r->isChecked();
    });
    return confirmed;
}

TurnoverPrint turnoverPrintOf(ClientDataSet &ds, const TotalsBar &totals)
{
    TurnoverPrint p;
    p.from = DateToStr1(ds.ParamByName(QStringLiteral("D1")).AsInteger());
    p.to = DateToStr1(ds.ParamByName(QStringLiteral("D2")).AsInteger());
    if (ds.Active()) {
        // The current record is kept and restored after walking every row, so the caller's grid
        // stays where it was; a record number of 0 or less is not restored.
        const int keep = ds.RecNo();
        for (ds.First(); !ds.Eof(); ds.Next()) {
            QStringList row;
            // Each printed row holds these six fields as text, in this order.
            for (const char *f : {"Date11", "Descr", "Bed", "Bes", "Mandeh", "SanadNum"})
                row << ds.FieldByName(QLatin1String(f)).AsString();
            p.rows << row;
        }
        if (keep > 0)
            ds.setRecNo(keep);
    }
    // totals.amount is dereferenced directly, so the totals bar has to carry every one of these
    // labels.
    const auto text = [&totals](const char *name) { return totals.amount(name)->text(); };
    p.beforeDebit = text("Label10");
    p.beforeCredit = text("Label11");
    p.debit = text("Label12");
    p.credit = text("Label13");
    p.balanceDebit = text("Label14");
    p.balanceCredit = text("Label15");
    return p;
}

} // namespace korvalis

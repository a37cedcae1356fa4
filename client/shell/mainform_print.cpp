// The main window's print commands: the narrow sales receipt and the
// print-layout editor.

#include "client/print/printconfigform1.h"
#include "client/print/reportprinting.h"
#include "client/print/salesreceipt.h"
#include "client/shell/clientstate.h"
#include "client/shell/dm1.h"
#include "client/shell/mainform.h"
#include "client/shell/windowregistry.h"

namespace korvalis {

SalesReceipt TMainForm::salesReceipt(int FactNum)
{
    SalesReceipt receipt;
    receipt.factNum = FactNum;
    DM1->Get12Row(receipt.firstRow, receipt.secondRow);

    ClientDataSet *ds = DM1->ClientDataSet1;
    ds->Close();
    ds->setCommandText(QStringLiteral("PrintFactorBuyer"));
    ds->ParamByName(QStringLiteral("FactNum")).setValue(FactNum);
    ds->Open();
    if (!ds->IsEmpty()) {
        receipt.buyer = ds->FieldByName(QStringLiteral("CName")).AsString();
        receipt.date = ds->FieldByName(QStringLiteral("Date1")).AsInteger();
    }
    ds->Close();

    ds->setCommandText(QStringLiteral("PrintFactorRows"));
    ds->ParamByName(QStringLiteral("FactNum")).setValue(FactNum);
    ds->Open();
    for (ds->First(); !ds->Eof(); ds->Next())
        receipt.rows.append({ds->FieldByName(QStringLiteral("Name1")).AsString(),
                             ds->FieldByName(QStringLiteral("Num")).AsFloat(),
                             ds->FieldByName(QStringLiteral("Price1")).AsFloat()});
    ds->Close();

    receipt.currencyUnit = State.CurrencyUnitName;
    receipt.closing = DM1->call(u"GetFactMessage", {}).toString();
    return receipt;
}

void TMainForm::PrintFactor(int FactNum)
{
    SalesReceiptReport report(salesReceipt(FactNum));
    printReport(report, false, false, MainForm);
}

void TMainForm::PrintConfig(QWidget *Form)
{
    TPrintConfigForm1 editor(this);
    editor.CreateComponents(Form);
    if (editor.exec() == QDialog::Accepted)
        editor.SavePrintFormInfo(Form);
}

// The custom-width invoice's global instance (made and scaled at 2.587 when
// absent) goes to the layout editor; then it is freed, so that the next
// print builds it afresh with the layout file as saved.
void TMainForm::N254Click()
{
    const QString layout = QStringLiteral("TDynamicfactorForm1");
    if (Windows().use(layout, [this](QDialog &form) { PrintConfig(&form); }))
        Windows().release(layout);
}

} // namespace korvalis

/*
 * Prints payment, cheque and purchase slips. Each Print* method starts from headed(), which fills
 * the header rows, the working date and the logo, then sets the number, title and body through the
 * slip helper functions. print() stores the slip in m_last and sends a PaySlipReport to TestOutput
 * when that is set, otherwise to the preview or printer chosen in State.Print.preview.
 */
#include "client/ledger/cheques/printpayform.h"

#include "client/shell/clientstate.h"
#include "client/shell/dm1.h"
#include "common/core/errorlog.h"
#include "common/core/home.h"
#include "common/core/jalali.h"
#include "common/ui/sharedmessages.h"
#include "common/ui/tmb.h"

#include <QTime>

namespace korvalis {

// While null, slips go to PrinterOutput; when set, print() sends them here instead.
ReportOutput *TPrintPayForm::TestOutput = nullptr;

TPrintPayForm::TPrintPayForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("PrintPayForm"));
}

PaySlip TPrintPayForm::headed() const
{
    PaySlip slip;
    // A failing call is logged by the data module and leaves the rows empty.
    DM1->Get12Row(slip.firstRow, slip.secondRow);
    slip.date = DateToStr1(State.WorkingDate);
    // The logo is searched without regard to case in Home::path(). If it is missing or unreadable,
    // the problem is logged and the slip still prints.
    const QString file = Home::findNoCase(Home::path(), QStringLiteral("DUV.BMP"));
    if (file.isEmpty() || !slip.logo.load(file))
        AddException(QStringLiteral("The slip's logo %1 cannot be read; the slip prints without it")
                         .arg(Home::file(QStringLiteral("DUV.BMP"))));
    return slip;
}

void TPrintPayForm::print(const PaySlip &slip)
{
    // The slip is stored before output, so m_last holds it on both the test path and the printer
    // path.
    m_last = slip;
    PaySlipReport report(slip);
    if (TestOutput) {
        TestOutput->print(report);
        return;
    }
    PrinterOutput(State.Print.preview, false, parentWidget()).print(report);
}

void TPrintPayForm::PrintPay(const QString &AmountText, const QString &ForText, const QString &PartyName,
                             const QString &ChequeNum, int Number, int ChequeDate, bool IsPayment)
{
    PaySlip slip = headed();
    // The number prints as plain decimal digits.
    slip.number = QString::number(Number);
    slip.title = paymentSlipTitle(IsPayment);
    slip.body = QStringList{paymentSlipBody(AmountText, ForText, PartyName, ChequeNum, DateToStr1(ChequeDate),
                                            IsPayment, State.CurrencyUnitName)};
    print(slip);
}

void TPrintPayForm::PrintCheck(const QString &CheckNum, const QString &CostText, const QString &Bank,
                               const QString &Branch, const QString &AccNum, const QString &PartyName,
                               const QString &DueDate, const QString &PayDate, const QString &Descr,
                               const QString &NumberText, bool IsIssued)
{
    PaySlip slip = headed();
    slip.number = NumberText;
    slip.title = chequeSlipTitle(IsIssued);
    slip.body = QStringList{chequeSlipBody(CheckNum, CostText, Bank, Branch, AccNum, PartyName, DueDate,
                                           PayDate, Descr, IsIssued, State.CurrencyUnitName)};
    print(slip);
}

void TPrintPayForm::PrintBuy(const QString &AmountText, const QString &OperatorName,
                             const QString &NumberText)
{
    // If the user declines the question, nothing is built or printed.
    if (!MB->CreateError(SharedMessage::PrintQuestion, QStringLiteral("رسيد ثبت فاکتور")))
        return;
    PaySlip slip = headed();
    // Purchase receipts are unframed. Their first row is the business name and the second row is
    // empty, replacing the rows headed() read.
    slip.framed = false;
    DM1->GetName(slip.firstRow);
    slip.secondRow.clear();
    slip.number = NumberText;
    slip.title = purchaseSlipTitle();
    QString descr;
    MB->ReadInfo(QString(), QStringLiteral("شرح"), QStringLiteral("STRING"), descr);
    // The current time prints as hh:mm:ss beside the typed description.
    slip.body =
        purchaseSlipBody(AmountText, OperatorName, QTime::currentTime().toString(QStringLiteral("hh:mm:ss")),
                         descr, State.CurrencyUnitName);
    print(slip);
}

} // namespace korvalis

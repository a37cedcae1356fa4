#pragma once

#include "client/print/payslipreport.h"

#include <QDialog>

namespace korvalis {

// The printed slips of payments and receipts, cheques and purchases, filled
// and printed (or previewed, by the main-menu option N238) at once. A
// resident form that never shows itself; its callers reach it through the
// registry ("TPrintPayForm").
class TPrintPayForm : public QDialog
{
    Q_OBJECT
public:
    explicit TPrintPayForm(QWidget *parent = nullptr);

    // Where the slips go instead of the printer (tests record them).
    static ReportOutput *TestOutput;

    // A money payment (IsPayment) or receipt, Number the posting's voucher;
    // ChequeNum empty when no cheque moved the money.
    Q_INVOKABLE void PrintPay(const QString &AmountText, const QString &ForText, const QString &PartyName,
                              const QString &ChequeNum, int Number, int ChequeDate, bool IsPayment);
    // An issued (IsIssued) or received cheque, the values as typed.
    void PrintCheck(const QString &CheckNum, const QString &CostText, const QString &Bank,
                    const QString &Branch, const QString &AccNum, const QString &PartyName,
                    const QString &DueDate, const QString &PayDate, const QString &Descr,
                    const QString &NumberText, bool IsIssued);
    // A purchase invoice's registration, after shared message 30 and a
    // description the operator types.
    Q_INVOKABLE void PrintBuy(const QString &AmountText, const QString &OperatorName,
                              const QString &NumberText);

    // The last slip filled (tests).
    const PaySlip &lastSlip() const { return m_last; }

private:
    // The header rows (invoice print settings), the working date and the logo.
    PaySlip headed() const;
    void print(const PaySlip &slip);

    PaySlip m_last;
};

} // namespace korvalis

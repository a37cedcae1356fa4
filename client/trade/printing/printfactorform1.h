#pragma once

#include "client/print/invoicebands.h"
#include "client/shell/baseform.h"

namespace korvalis {

// The sales invoice's printing: the A4/roll layout (QuickRep1) and the A5
// layout (QuickRep2) as labels of the window (never shown), and PrintFactor,
// which every sales window reaches through the registry:
//
//     Windows().use(u"TPrintFactorForm1"_s, [&](QDialog &w) {
//         QMetaObject::invokeMethod(&w, "PrintFactor", Q_ARG(int, FactNum), Q_ARG(bool, false));
//     });
//
// Resident.
class TPrintFactorForm1 : public TBaseForm
{
    Q_OBJECT
public:
    explicit TPrintFactorForm1(QWidget *parent = nullptr);

    // Prints sales invoice FactNum (0: the one under the cursor of the open
    // SelFactorQuery1) on the paper of the print properties; unless Silent
    // the print-properties dialog asks first, and anything but its OK ends
    // the print. The custom width goes to TDynamicfactorForm1's instance.
    Q_INVOKABLE void PrintFactor(int FactNum, bool Silent);

    QWidget *QuickRep1 = nullptr;
    QWidget *QuickRep2 = nullptr;

private:
    void printFixed(InvoiceLayoutKind kind, int FactNum, int copies, int top, int printerIndex);
};

} // namespace korvalis

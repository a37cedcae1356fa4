#pragma once

#include "client/print/invoicebands.h"

#include <QDialog>

namespace korvalis {

class ClientDataSet;

// The custom-width invoice: a 75 mm strip (QuickRep2) scaled to the width of
// the paper, whose captions and fonts "PrintSetting.INI" (section
// "DynamicfactorForm1") can override. Its elements are labels of the window
// (never shown), so that the layout editor and TMB::LoadPrintFormInfo reach
// them by name.
//
// One global instance serves every print: made when absent, reused at the
// same scale, rebuilt at another; whoever frees it clears the reference.
class TDynamicfactorForm1 : public QDialog
{
    Q_OBJECT
public:
    explicit TDynamicfactorForm1(QWidget *parent = nullptr);
    ~TDynamicfactorForm1() override;

    // Scales the design (once on a fresh instance), then applies
    // "PrintSetting.INI", whose font sizes are absolute.
    Q_INVOKABLE void SetScale(double Scale);
    double layoutScale() const { return m_scale; }

    // Prints invoice FactNum (0: the one under FactorSet's cursor) Copies
    // times, each a job of its own (a preview once when the main window's
    // option asks for it); Top in mm, PrinterIndex -1 the default printer;
    // Kind names the invoice ("فروش", "خريد", "برگشت از فروش"). A number
    // above 0 closes FactorSet afterwards. No rows, no print.
    Q_INVOKABLE void PrintFactor(int FactNum, int Copies, int Top, int PrinterIndex,
                                 korvalis::ClientDataSet *FactorSet, korvalis::ClientDataSet *DetailSet,
                                 const QString &Kind);

    // The layout as its labels hold it now.
    QList<BandElement> elements() const;
    QWidget *QuickRep2 = nullptr;

    // ---- the global instance ----------------------------------------------------
    static TDynamicfactorForm1 *instance();
    // The instance for a print at `scale`: made and scaled when absent,
    // rebuilt when its scale differs, else reused unchanged.
    static TDynamicfactorForm1 &instanceAt(double scale);
    // The instance as it is, made and scaled at `scale` only when absent.
    static TDynamicfactorForm1 &instanceOr(double scale);
    // Frees the instance (an error while freeing is logged) and clears it.
    static void releaseInstance();

private:
    double m_scale = 1;
};

} // namespace korvalis

#pragma once

#include "client/shell/baseform.h"
#include "client/trade/printing/printproperties.h"

#include <memory>

namespace Ui {
class PrintPropertyForm1;
}

namespace korvalis {

// The print-properties dialog ("تنضيمات چاپ"): printer, paper kind (only
// "ساير" can be chosen; a stored A4/roll or A5 still selects its layout),
// paper width, top margin and copies, kept per user under
// "Korvalis\PrintProperty". Resident.
class TPrintPropertyForm1 : public TBaseForm
{
    Q_OBJECT
public:
    explicit TPrintPropertyForm1(QWidget *parent = nullptr);
    ~TPrintPropertyForm1() override;

    std::unique_ptr<Ui::PrintPropertyForm1> ui;

    // Fills the printers and loads the stored values into the controls
    // (also run without showing the dialog). Registry errors are logged.
    void FormShow();
    // The controls as properties.
    PrintProperties properties() const;
    int PaperKind() const;

public slots:
    void BitBtn1Click(); // store and close with OK
    void BitBtn2Click(); // cancel

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void paperKindChanged();
    void showWidthHint();
};

} // namespace korvalis

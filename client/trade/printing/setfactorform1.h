#pragma once

#include "client/print/invoicereport.h"
#include "client/shell/baseform.h"

#include <memory>

namespace Ui {
class SetFactorForm1;
}

namespace korvalis {

// The invoice print settings ("تنظيم فاكتور"): the header lines, the
// telephone, which amounts print, the full form or data only, the title of
// the other costs and the footer message, all kept by the server; a live
// sample beside them shows what the options do. Resident; shown modally from
// the main menu (N80) and the opening checklist.
class TSetFactorForm1 : public TBaseForm
{
    Q_OBJECT
public:
    explicit TSetFactorForm1(QWidget *parent = nullptr);
    ~TSetFactorForm1() override;

    std::unique_ptr<Ui::SetFactorForm1> ui;

    // Loads the stored options and footer into the controls; a failure is
    // logged and leaves the rest as it was.
    void FormShow();
    // The controls as options.
    InvoiceOptions options() const;

public slots:
    // Stores the options and the footer; a failure goes to the general
    // handler, and the window closes all the same.
    void BitBtn2Click();
    void BitBtn3Click(); // close without saving

protected:
    void showEvent(QShowEvent *event) override;

private:
    void updateSample();
};

} // namespace korvalis

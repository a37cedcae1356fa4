#pragma once

#include "client/shell/baseform.h"

#include <memory>

class QAction;
class QMenu;

namespace Ui {
class SerialRptForm1;
}

namespace korvalis {

class ClientDataSet;
class GridBinding;

// Tracking of serial numbers ("پيگيري شماره سريالهاي اجناس", menu item
// N151): where the serials of a purchase invoice, of a sales invoice or one
// serial came from and went to, with both parties ("نامعلوم" for the side
// not known), and the invoices themselves through the invoice reports.
class TSerialRptForm1 : public TBaseForm
{
    Q_OBJECT
public:
    explicit TSerialRptForm1(QWidget *parent = nullptr);
    ~TSerialRptForm1() override;

    std::unique_ptr<Ui::SerialRptForm1> ui;
    QMenu *PopupMenu1 = nullptr;
    QAction *N1 = nullptr; // "مشاهده فاکتور خريد"
    QAction *N3 = nullptr; // "مشاهده فاکتور فروش"

    // The report's rows (open once it has run).
    ClientDataSet *report() const { return m_report.get(); }

public slots:
    void BitBtn2Click();      // run the report
    void RadioButton1Click(); // all three buttons: only the chosen edit is enabled
    void BitBtn3Click();      // the purchase invoice of the row (also N1)
    void BitBtn4Click();      // the sales invoice of the row (also N3)

private:
    void showInvoice(const char *field, const QString &window);

    std::unique_ptr<ClientDataSet> m_report;
    GridBinding *m_grid = nullptr;
};

} // namespace korvalis

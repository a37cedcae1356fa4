#pragma once

#include "client/ledger/reports/closingstatements.h"
#include "client/parts/report/reportform.h"

class QGroupBox;
class QStandardItemModel;
class QTabWidget;

namespace korvalis {

class DateEdit;
struct TarazNamehPrint;

// "ترازنامه و صورتحساب سود و زيان": for a date range, the profit-and-loss
// statement (the cost of goods sold in DBGrid1, the operating account in
// DBGrid2) and the balance sheet at the end date (assets in DBGrid3,
// liabilities and capital in DBGrid4, each with its added rows and total).
// The statement's lines are in-memory tables (StTemp, SoodTemp). Printing
// always previews: the balance sheet when its page is shown, else the
// statement. Made for one use.
class TTaraznamehForm1 : public TReportForm
{
    Q_OBJECT
public:
    explicit TTaraznamehForm1(QWidget *parent = nullptr);
    ~TTaraznamehForm1() override;

    DateEdit *Edit1, *Edit2;
    QPushButton *BitBtn1, *BitBtn2, *BitBtn3, *BitBtn6;
    QTabWidget *PageControl1;
    QWidget *TabSheet1, *TabSheet2;
    QTableView *DBGrid2, *DBGrid3, *DBGrid4;
    QStandardItemModel *StTemp, *SoodTemp, *Assets, *Liabilities;

    // What the last run computed.
    const ClosingStatements &statements() const { return m_statements; }
    // What "چاپ" prints with the page now shown.
    TarazNamehPrint printData() const;

public slots:
    void BitBtn3Click(); // run
    void BitBtn1Click(); // print

protected:
    void showEvent(QShowEvent *event) override;
    void done(int result) override;

private:
    void run(QWidget *starter);
    void fill();

    ClosingStatements m_statements;
};

} // namespace korvalis

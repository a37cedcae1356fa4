#pragma once

#include "client/parts/report/reportform.h"
#include "client/trade/reports/stockreportrules.h"

class QLineEdit;
class QStandardItemModel;
class QTabWidget;
class QToolButton;

namespace korvalis {

class DateEdit;
class TDBLookupFrame1;

// "شاخص کالا/فاکتور فروش": the profit of a range of sales invoices, of one
// party's sales, or of one item over a period, as a short statement of
// lines in the in-memory table StTemp (Name1 50, Cost1 20, Sum1 20
// characters), made anew for every statement.
class TItemIndexForm1 : public TReportForm
{
    Q_OBJECT
public:
    explicit TItemIndexForm1(QWidget *parent = nullptr);
    ~TItemIndexForm1() override;

    DateEdit *Edit1, *Edit2;
    QTabWidget *PageControl1; // party, invoice range, item
    TDBLookupFrame1 *DBLookupFrame11;
    QLineEdit *Edit4, *Edit6; // first and last invoice
    QLineEdit *Edit3;         // item number
    QToolButton *SpeedButton1;
    QLineEdit *Edit5; // what is reported
    QPushButton *BitBtn1, *BitBtn2, *BitBtn3, *BitBtn6;
    QStandardItemModel *StTemp;

    enum Page
    {
        PartyPage = 0,
        InvoicePage = 1,
        ItemPage = 2
    };

    // The statement's lines as shown.
    QList<stockreports::StatementLine> lines() const;

public slots:
    void BitBtn3Click(); // run
    void BitBtn1Click(); // print
    void SpeedButton1Click();

protected:
    void showEvent(QShowEvent *event) override;
    void done(int result) override;

private:
    QList<stockreports::StatementLine> invoiceRangeStatement(int from, int to);
    QList<stockreports::StatementLine> partyStatement(int from, int to);
    QList<stockreports::StatementLine> itemStatement(int from, int to);
    void fill(const QList<stockreports::StatementLine> &lines);
};

} // namespace korvalis

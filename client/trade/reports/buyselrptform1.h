#pragma once

#include "client/parts/report/reportform.h"
#include "client/trade/reports/stockreportrules.h"

class QCheckBox;
class QLabel;
class QRadioButton;

namespace korvalis {

class DateEdit;
class StockItemEntry;
class TDBLookupFrame1;
struct BuySelPrint;

// "گزارش خريد و فروش": the purchases and sales of one item over a date
// range, invoice by invoice or summed per party, with the totals of
// quantity, amount and gross profit; a double click opens an invoice row's
// invoice; the monthly chart of purchases and sales; printed through the
// purchase and sales layout.
class TBuySelRptForm1 : public TReportForm
{
    Q_OBJECT
public:
    explicit TBuySelRptForm1(QWidget *parent = nullptr);
    ~TBuySelRptForm1() override;

    TDBLookupFrame1 *DBLookupFrame12, *DBLookupFrame13;
    DateEdit *Edit4, *Edit5;
    QCheckBox *CheckBox1, *CheckBox2;                                        // purchases, sales
    QRadioButton *RadioButton1, *RadioButton2;                               // invoice by invoice, per party
    QRadioButton *RadioButton3, *RadioButton4, *RadioButton5, *RadioButton6; // sort
    QPushButton *BitBtn1, *BitBtn2, *BitBtn3, *BitBtn5, *BitBtn6;
    QLabel *Label10, *Label11, *Label15, *Label12, *Label13, *Label16;
    StockItemEntry *Entry;

    BuySelPrint buySelPrint() const;

public slots:
    void BitBtn1Click(); // run
    void BitBtn2Click(); // print
    void BitBtn5Click(); // chart
    void applyFilter();
    void DBGrid1DblClick();

protected:
    void showEvent(QShowEvent *event) override;
    void done(int result) override;

private:
    void setTotals();
    int m_item = 0;
};

} // namespace korvalis

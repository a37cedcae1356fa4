#pragma once

#include "client/parts/report/reportform.h"

class QComboBox;
class QLabel;

namespace korvalis {

class DateEdit;
class StockItemEntry;
class TDBLookupFrame1;
struct MainPrint;

// "گزارش انبار", the item card: every stock movement of one item in one
// storage over a date range, the stock before the range and a running
// balance; a double click opens the movement's sales or purchase invoice,
// N3 its whole voucher; printed on the item-card bands of the main print
// layout; exported.
class TStorageRptForm1 : public TReportForm
{
    Q_OBJECT
public:
    explicit TStorageRptForm1(QWidget *parent = nullptr);
    ~TStorageRptForm1() override;

    QComboBox *DBLookupComboBox1; // storages the operator may use
    TDBLookupFrame1 *DBLookupFrame12, *DBLookupFrame13;
    DateEdit *Edit4, *Edit5;
    QPushButton *BitBtn1, *BitBtn2, *BitBtn3, *BitBtn6;
    QLabel *Label2; // the stock before the range
    StockItemEntry *Entry;

    // What the print shows (the item-card bands).
    MainPrint mainPrint() const;

public slots:
    void BitBtn1Click(); // run
    void BitBtn2Click(); // print

protected:
    void showEvent(QShowEvent *event) override;
    void done(int result) override;

private:
    void setBalances(int itemId, int storage, int from);
};

} // namespace korvalis

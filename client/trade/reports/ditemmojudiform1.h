#pragma once

#include "client/parts/report/reportform.h"

class QLabel;
class QLineEdit;

namespace korvalis {

// "موجودي ريالي انبار", the stock value: every item in stock in the active
// storage (or in all) with its value at purchase and production prices
// (SumMid, from the one-pass valuation over all storages) and at its sale
// price, and the two totals; a group filter recomputes the totals.
class TDItemMojudiForm1 : public TReportForm
{
    Q_OBJECT
public:
    explicit TDItemMojudiForm1(QWidget *parent = nullptr);
    ~TDItemMojudiForm1() override;

    QPushButton *Button1; // the scope: "كليه انبارها" while the active storage is listed
    QLineEdit *Edit1, *Edit2;
    QPushButton *BitBtn1, *BitBtn2, *BitBtn3, *BitBtn4, *BitBtn6;
    QLabel *Label2, *Label4; // the totals at purchase and at sale prices

    ClientDataSet *dataSet() const { return m_items; }
    bool allStorages() const { return m_all; }

public slots:
    void Button1Click(); // switch the scope and list again
    void BitBtn2Click(); // search
    void BitBtn3Click(); // print
    void BitBtn4Click(); // item groups

protected:
    void showEvent(QShowEvent *event) override;
    void done(int result) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void list();
    void setTotals();

    ClientDataSet *m_items;
    bool m_all = false;
};

} // namespace korvalis

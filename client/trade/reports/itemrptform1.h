#pragma once

#include "client/parts/report/reportform.h"
#include "client/trade/reports/stockreportrules.h"

class QCheckBox;
class QLineEdit;
class QRadioButton;

namespace korvalis {

// "گزارشات اجناس", the item list in four views (stock, items below their
// minimum, above their maximum, stock at the production unit), over every
// storage or the active one, per storage or summed. The views are filters
// on the fetched rows; the menu ticks RadioButton1-3 before showing it.
// Resident.
class TItemRptForm1 : public TReportForm
{
    Q_OBJECT
public:
    explicit TItemRptForm1(QWidget *parent = nullptr);
    ~TItemRptForm1() override;

    QRadioButton *RadioButton1, *RadioButton2, *RadioButton3, *RadioButton4; // views
    QRadioButton *RadioButton5, *RadioButton6;                               // all storages, the active one
    QCheckBox *CheckBox1;                                                    // per storage
    QPushButton *BitBtn1, *BitBtn2, *BitBtn3, *BitBtn6;
    QLineEdit *Edit1; // search by name

    ClientDataSet *dataSet() const { return m_items; }
    stockreports::ItemView view() const;

public slots:
    void BitBtn3Click(); // run
    void BitBtn1Click(); // print
    void applyView();
    void Edit1Change();

protected:
    void showEvent(QShowEvent *event) override;
    void done(int result) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void openModal(const QString &className, const std::function<void(QDialog &)> &prepare = {});

    ClientDataSet *m_items;
};

} // namespace korvalis

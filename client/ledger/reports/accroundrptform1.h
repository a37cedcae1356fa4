#pragma once

#include "client/parts/report/reportform.h"

class QCheckBox;
class QLabel;
class QGroupBox;
class QRadioButton;
class QToolButton;

namespace korvalis {

class AccountLookups;
class DateEdit;
class MoneyEdit;
struct TurnoverPrint;

// "وضعيت گردش يك حساب": the turnover of one ledger account, optionally of one
// of its detail accounts, over a date range: every voucher row with its
// running balance, the turnover before the range, the totals and the
// balance. Rows are marked with a click and filtered by mark and amount;
// printed on its own layout or through the grid printer; exported and
// charted. Resident.
class TAccRoundRptForm1 : public TReportForm
{
    Q_OBJECT
public:
    explicit TAccRoundRptForm1(QWidget *parent = nullptr);
    ~TAccRoundRptForm1() override;

    AccountLookups *lookups() const { return m_lookups; }
    QCheckBox *CheckBox1;
    DateEdit *Edit1, *Edit2;
    QPushButton *BitBtn1, *BitBtn2, *BitBtn3, *BitBtn6, *BitBtn7;
    QToolButton *SpeedButton1;
    QGroupBox *GroupBox1;
    QRadioButton *RadioButton1, *RadioButton2, *RadioButton3;
    MoneyEdit *Edit3, *Edit4;
    QPushButton *BitBtn4, *BitBtn5;

    // The report of a ledger account: its group and name in the lookups,
    // then the window shows modally (the report runs when asked).
    Q_INVOKABLE void SHowReportFor(int moien);
    // The lookups set to the account without showing (what SHowReportFor
    // does before it shows).
    void chooseAccount(int moien);
    // The detail account chosen: -1 for the whole ledger account.
    int chosenDetail() const { return m_detail; }

    // What "فرم 1" prints.
    TurnoverPrint turnoverPrint() const;

public slots:
    void BitBtn1Click(); // run
    void CheckBox1Click();
    void BitBtn4Click(); // apply the filter
    void BitBtn5Click(); // leave the filter
    void BitBtn2Click(); // print
    void BitBtn6Click(); // chart
    void BitBtn7Click(); // export
    void showFilterBox();

protected:
    void showEvent(QShowEvent *event) override;
    void done(int result) override;

private:
    void SetFilter();
    QLabel *label(const char *name) const;

    AccountLookups *m_lookups;
    int m_detail = -1;
    report::RowFilter m_filter;
};

} // namespace korvalis

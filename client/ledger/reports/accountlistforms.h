#pragma once

// The account lists of the turnover family: per ledger account of a group
// (TAccCollMoienRptForm1), per detail account of a ledger account
// (TAccMoienTafziliRptForm1) and per group (TAccCollRoundRpt1), each with
// the net turnover of a date range that starts on the first day of the
// working year. Each is made for one use.

#include "client/parts/report/reportform.h"

class QToolButton;

namespace korvalis {

class AccountLookups;
class DateEdit;
struct AccountListPrint;

// "وضعيت گردش كلي يك حساب كل": the ledger accounts of one group with their net
// turnover and the total as a balance text; the accounts hidden from the
// access level are left out.
class TAccCollMoienRptForm1 : public TReportForm
{
    Q_OBJECT
public:
    explicit TAccCollMoienRptForm1(QWidget *parent = nullptr);
    ~TAccCollMoienRptForm1() override;

    AccountLookups *lookups() const { return m_lookups; }
    DateEdit *Edit1, *Edit2;
    QPushButton *BitBtn1, *BitBtn2, *BitBtn3, *BitBtn6;

public slots:
    void BitBtn3Click(); // run
    void BitBtn1Click(); // print
    void DBGrid1DblClick();

protected:
    void showEvent(QShowEvent *event) override;
    void done(int result) override;

private:
    AccountLookups *m_lookups;
};

// "وضعيت گردش حسابهاي تفضيلي": the detail accounts of one ledger account with
// their net turnover, the rows without one as "بدون تفضيلي", and the total.
class TAccMoienTafziliRptForm1 : public TReportForm
{
    Q_OBJECT
public:
    explicit TAccMoienTafziliRptForm1(QWidget *parent = nullptr);
    ~TAccMoienTafziliRptForm1() override;

    AccountLookups *lookups() const { return m_lookups; }
    DateEdit *Edit1, *Edit2;
    QPushButton *BitBtn1, *BitBtn2, *BitBtn3, *BitBtn6;
    QToolButton *SpeedButton1;
    ClientDataSet *rows() const { return m_rows; }
    AccountListPrint listPrint() const;

public slots:
    void BitBtn3Click(); // run
    void BitBtn1Click(); // print
    void N1Click();      // the turnover of the ledger account

protected:
    void showEvent(QShowEvent *event) override;
    void done(int result) override;

private:
    AccountLookups *m_lookups;
    ClientDataSet *m_rows;
};

// "وضعيت گردش حسابهاي كل": every group with its net turnover on the debit or
// the credit side, and the two totals; leads to the general ledger and to
// the profit-and-loss chart.
class TAccCollRoundRpt1 : public TReportForm
{
    Q_OBJECT
public:
    explicit TAccCollRoundRpt1(QWidget *parent = nullptr);
    ~TAccCollRoundRpt1() override;

    DateEdit *Edit1, *Edit2;
    QPushButton *BitBtn1, *BitBtn2, *BitBtn3, *BitBtn4, *BitBtn6;
    AccountListPrint listPrint() const;

public slots:
    void BitBtn3Click(); // run
    void BitBtn1Click(); // print
    void BitBtn4Click(); // chart
    void DBGrid1DblClick();

protected:
    void showEvent(QShowEvent *event) override;
    void done(int result) override;
};

} // namespace korvalis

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

// What the three lists share: the date range (Edit1, Edit2) from the first
// day of the working year to the working date with the run button after it
// (BitBtn3), and the bottom row: export (BitBtn6), print (BitBtn1), a list's
// own buttons, exit (BitBtn2).
class TAccountListForm : public TReportForm
{
    Q_OBJECT
public:
    DateEdit *Edit1 = nullptr, *Edit2 = nullptr;
    QPushButton *BitBtn1 = nullptr, *BitBtn2 = nullptr, *BitBtn3 = nullptr, *BitBtn6 = nullptr;

public slots:
    virtual void BitBtn3Click() = 0; // run
    virtual void BitBtn1Click() = 0; // print

protected:
    using TReportForm::TReportForm;
    // The range edits and the run button in the top panel from `column`.
    void addRange(int column);
    // The bottom row, the buttons `more` adds between print and exit; run,
    // print, export and exit connected.
    void addListButtons(const std::function<void()> &more = {});
    // The range from the first day of the working year to the working date.
    void resetRange();
    // Reads the range (nothing more when it is not valid); then, busy, opens
    // `ds` again on it (D1, D2) and on `params`, and runs `shown` on the rows.
    void openRange(ClientDataSet *ds, const QList<std::pair<const char *, QVariant>> &params,
                   const std::function<void()> &shown);
};

// "وضعيت گردش كلي يك حساب كل": the ledger accounts of one group with their net
// turnover and the total as a balance text; the accounts hidden from the
// access level are left out.
class TAccCollMoienRptForm1 : public TAccountListForm
{
    Q_OBJECT
public:
    explicit TAccCollMoienRptForm1(QWidget *parent = nullptr);
    ~TAccCollMoienRptForm1() override;

    AccountLookups *lookups() const { return m_lookups; }

public slots:
    void BitBtn3Click() override; // run
    void BitBtn1Click() override; // print
    void DBGrid1DblClick();

protected:
    void showEvent(QShowEvent *event) override;
    void done(int result) override;

private:
    AccountLookups *m_lookups;
};

// "وضعيت گردش حسابهاي تفضيلي": the detail accounts of one ledger account with
// their net turnover, the rows without one as "بدون تفضيلي", and the total.
class TAccMoienTafziliRptForm1 : public TAccountListForm
{
    Q_OBJECT
public:
    explicit TAccMoienTafziliRptForm1(QWidget *parent = nullptr);
    ~TAccMoienTafziliRptForm1() override;

    AccountLookups *lookups() const { return m_lookups; }
    QToolButton *SpeedButton1;
    ClientDataSet *rows() const { return m_rows; }
    AccountListPrint listPrint() const;

public slots:
    void BitBtn3Click() override; // run
    void BitBtn1Click() override; // print
    void N1Click();               // the turnover of the ledger account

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
class TAccCollRoundRpt1 : public TAccountListForm
{
    Q_OBJECT
public:
    explicit TAccCollRoundRpt1(QWidget *parent = nullptr);
    ~TAccCollRoundRpt1() override;

    QPushButton *BitBtn4;
    AccountListPrint listPrint() const;

public slots:
    void BitBtn3Click() override; // run
    void BitBtn1Click() override; // print
    void BitBtn4Click();          // chart
    void DBGrid1DblClick();

protected:
    void showEvent(QShowEvent *event) override;
    void done(int result) override;
};

} // namespace korvalis

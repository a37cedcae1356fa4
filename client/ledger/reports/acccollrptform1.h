#pragma once

#include "client/parts/report/reportform.h"

namespace korvalis {

class AccountLookups;
class DateEdit;
struct GroupTurnoverPrint;

// "وضعيت گردش حساب كل", the general ledger: every voucher row of the ledger
// accounts of one group over a date range, with the turnover before the
// range, the totals and the balance. Made for one use.
class TAccCollRptForm1 : public TReportForm
{
    Q_OBJECT
public:
    explicit TAccCollRptForm1(QWidget *parent = nullptr);
    ~TAccCollRptForm1() override;

    AccountLookups *lookups() const { return m_lookups; }
    DateEdit *Edit1, *Edit2;
    QPushButton *BitBtn1, *BitBtn2, *BitBtn3, *BitBtn4, *BitBtn6;

    // The report of group `coll`: the group chosen, then the window shows
    // modally.
    Q_INVOKABLE void SHowReportFor(int coll);
    GroupTurnoverPrint groupPrint() const;

public slots:
    void BitBtn3Click(); // run
    void BitBtn1Click(); // print
    void BitBtn6Click(); // chart

protected:
    void showEvent(QShowEvent *event) override;
    void done(int result) override;

private:
    int currentSanad() const;
    AccountLookups *m_lookups;
};

} // namespace korvalis

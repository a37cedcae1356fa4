#pragma once

#include "client/ledger/parties/partyrules.h"
#include "client/parts/report/reportform.h"

class QCheckBox;
class QGroupBox;
class QLineEdit;

namespace korvalis {

// "اطلاعات طرف حسابها": every party with its code, address, telephone,
// introducer and group, filtered by party groups, by the beginning of the
// name and of the introducer's name. Resident; keeps the groups chosen last.
class TCustomerViewForm1 : public TReportForm
{
    Q_OBJECT
public:
    explicit TCustomerViewForm1(QWidget *parent = nullptr);
    ~TCustomerViewForm1() override;

    QGroupBox *GroupBox1;
    QCheckBox *CheckBox1;
    QLineEdit *Edit1, *Edit2;
    QPushButton *BitBtn1, *BitBtn2, *BitBtn6;
    ClientDataSet *ClientDataSet1;

    // The groups chosen with "بر اساس گروه" (tests set them directly).
    void setGroupCondition(const QString &condition);
    const PartyListFilter &filter() const { return m_filter; }

public slots:
    void CheckBox1Click();
    void SetFilter();
    void BitBtn2Click(); // print
    void N1Click();      // correct the parties
    void N3Click();      // the party's turnover

protected:
    void showEvent(QShowEvent *event) override;
    void done(int result) override;

private:
    PartyListFilter m_filter;
};

} // namespace korvalis

#pragma once

#include "client/shell/baseform.h"

#include <memory>

namespace Ui {
class BrowseAccForm1;
}

namespace korvalis {

class GridBinding;

// "دوره هاي مالي": the period files (LoadInfo, DM1.info) with the active
// period's row in $FFCAFF and the default period's in $FFC1C1 (the default
// colour wins). " دوره مالي فعال" (BitBtn1) makes the chosen period the
// session's active one (SetActiveAcc, which logs the session out) and closes
// with OK: the main menu's N207 then runs the change of user. " دوره مالي پيش
// فرض" (BitBtn4) makes it the default (SetDefaultAcc) and redraws the list;
// "ايجاد دوره مالي جديد..." (BitBtn3) has no action, so it is shown disabled
// and out of the tab order (a new period is made by the main menu's N224);
// "انصراف" (BitBtn2) closes.
class TBrowseAccForm1 : public TBaseForm
{
    Q_OBJECT
public:
    explicit TBrowseAccForm1(QWidget *parent = nullptr);
    ~TBrowseAccForm1() override;

    std::unique_ptr<Ui::BrowseAccForm1> ui;

    // The row colours, for a period file.
    QString activePeriod() const { return m_active; }
    QString defaultPeriod() const { return m_default; }

public slots:
    void BitBtn1Click();
    void BitBtn4Click();

protected:
    void showEvent(QShowEvent *event) override;
    void done(int result) override;

private:
    QString chosen() const;
    void readMarks();

    GridBinding *m_binding = nullptr;
    QString m_active;
    QString m_default;
};

} // namespace korvalis

#pragma once

#include "phone/ui/phonedialog.h"

#include <memory>

namespace Ui {
class ModifyUserForm1;
}

namespace teldrum {

class TDM1;
class OperatorsModel;

// The operator-details window: the operators in a grid; the chosen one's
// names, level and a new password. Operator 1 keeps its names; an operator
// who is not a supervisor changes only his own password and names.
class TModifyUserForm1 : public PhoneDialog
{
    Q_OBJECT
public:
    explicit TModifyUserForm1(TDM1 &dm, QWidget *parent = nullptr);
    ~TModifyUserForm1() override;

protected:
    void showEvent(QShowEvent *event) override;

private slots:
    void BitBtn1Click();
    void rowChosen();

private:
    void reset();
    int chosenRow() const;

    std::unique_ptr<Ui::ModifyUserForm1> ui;
    TDM1 &m_dm;
    OperatorsModel *m_model = nullptr;
};

} // namespace teldrum

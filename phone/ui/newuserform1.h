#pragma once

#include "phone/ui/phonedialog.h"

#include <memory>

namespace Ui {
class NewUserForm1;
}

namespace teldrum {

class TDM1;
class OperatorsModel;

// The new-operator window (supervisors only): names, operator name, the
// password twice and the access level, with the operators listed beside
// for reading. OK checks the input, asks, adds the operator and clears the
// window for the next one.
class TNewUserForm1 : public PhoneDialog
{
    Q_OBJECT
public:
    explicit TNewUserForm1(TDM1 &dm, QWidget *parent = nullptr);
    ~TNewUserForm1() override;

protected:
    void showEvent(QShowEvent *event) override;

private slots:
    void BitBtn1Click();

private:
    void reset();

    std::unique_ptr<Ui::NewUserForm1> ui;
    TDM1 &m_dm;
    OperatorsModel *m_model = nullptr;
};

} // namespace teldrum

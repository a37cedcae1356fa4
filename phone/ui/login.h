#pragma once

#include "phone/ui/phonedialog.h"

#include <memory>

namespace Ui {
class Login;
}

namespace korvalis {
class Registry;
}

namespace teldrum {

class TDM1;

// The login window: operator name and password, both typed in upper case.
// OK logs the operator in through the data module and closes with Accepted;
// a wrong name or password shows message 43 and stays. Cancel closes with
// Rejected.
class TLogin : public PhoneDialog
{
    Q_OBJECT
public:
    TLogin(TDM1 &dm, korvalis::Registry &registry, QWidget *parent = nullptr);
    ~TLogin() override;

protected:
    void showEvent(QShowEvent *event) override;
    void done(int result) override;

private slots:
    void BitBtn1Click();

private:
    std::unique_ptr<Ui::Login> ui;
    TDM1 &m_dm;
    korvalis::Registry &m_registry;
};

} // namespace teldrum

#pragma once

#include "client/shell/baseform.h"

#include <memory>

namespace Ui {
class Login;
}

namespace korvalis {

// The login dialog: identifies the operator to the server and settles the
// working date of the session inside the fiscal period, sending it to the
// server. Accepted after a login; rejected (CurrentUserID -1) by "انصراف",
// Escape or the close box.
class TLogin : public TBaseForm
{
    Q_OBJECT
public:
    explicit TLogin(QWidget *parent = nullptr);
    ~TLogin() override;

    std::unique_ptr<Ui::Login> ui;

    // The hint is hidden once this many logins have succeeded on this computer.
    static constexpr int kHintLogins = 5;

public slots:
    void BitBtn1Click();
    void BitBtn2Click();
    void reject() override;

protected:
    void showEvent(QShowEvent *event) override;
    void done(int result) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FormShow();
    void login();
    // The date loop: false when the operator gave up (the program ends).
    bool settleWorkingDate(int &date);

    bool m_done = false; // a login went through or the program is ending
};

// The first-login hint, line by line.
QString loginHintText();

} // namespace korvalis

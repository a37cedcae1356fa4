#pragma once

#include "client/shell/baseform.h"

#include <memory>

class QMenu;

namespace Ui {
class NewMoienForm1;
}

namespace korvalis {

// The new ledger account window "شماره حساب جديد(معين)": a group and a title;
// "تاييد" refuses a title the group has (shared 6) and an empty group or
// title (client 3), asks client 11, has the server number the account
// (NewMoien) and shows the number (client 32), then takes the next one.
class TNewMoienForm1 : public TBaseForm
{
    Q_OBJECT
public:
    explicit TNewMoienForm1(QWidget *parent = nullptr);
    ~TNewMoienForm1() override;

    std::unique_ptr<Ui::NewMoienForm1> ui;

public slots:
    void BitBtn1Click();
    void DBLookupFrame11Exit();

protected:
    void showEvent(QShowEvent *event) override;
    void done(int result) override;

private:
    void prepare();
    QMenu *m_popup = nullptr;
};

} // namespace korvalis

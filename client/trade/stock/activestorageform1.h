#pragma once

#include "client/shell/baseform.h"

#include <memory>

namespace Ui {
class activestorageform1;
}

namespace korvalis {

class ClientDataSet;
class GridBinding;

// The active storage ("تعيين انبار فعال") or, with CashBox set by its
// opener, the active cash box ("تعيين صندوق فعال"): a list to choose from.
// The storage chosen lasts for the run (status panel 3, nothing sent); the
// cash box (a cash ledger account, never a bank's, and its detail account)
// goes to the server, which keeps it for the connection and the operator's
// next login (status panel 4).
class TActiveStorageForm1 : public TBaseForm
{
    Q_OBJECT
    Q_PROPERTY(bool CashBox READ cashBox WRITE setCashBox)
public:
    explicit TActiveStorageForm1(QWidget *parent = nullptr);
    ~TActiveStorageForm1() override;

    std::unique_ptr<Ui::activestorageform1> ui;

    bool cashBox() const { return m_cashBox; }
    void setCashBox(bool on) { m_cashBox = on; }

public slots:
    void BitBtn1Click(); // confirm the current row

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void done(int result) override;

private:
    ClientDataSet *list() const;
    void chooseStorage();
    void chooseCashBox();

    bool m_cashBox = false;
    GridBinding *m_binding = nullptr;
};

} // namespace korvalis

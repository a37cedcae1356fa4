#pragma once

#include "client/shell/baseform.h"

#include <QtGlobal>
#include <memory>

namespace Ui {
class CatchForm1;
}

namespace korvalis {

class GridBinding;

// "صندوق": the movements of the operator's active cash box (its ledger and
// detail account) on the working date with a running balance, the balance
// at the end of the day, and a column of buttons repeating the main menu's
// cash items so that a cashier posts from one place and refreshes the
// balance afterwards.
class TCatchForm1 : public TBaseForm
{
    Q_OBJECT
public:
    explicit TCatchForm1(QWidget *parent = nullptr);
    ~TCatchForm1() override;

    std::unique_ptr<Ui::CatchForm1> ui;
    GridBinding *binding() const { return m_binding; }

public slots:
    // Reads the opening balance and the day's rows again.
    void FormShow();
    void BitBtn2Click(); // print

protected:
    void showEvent(QShowEvent *event) override;
    void done(int result) override;

private:
    GridBinding *m_binding;
};

} // namespace korvalis

#pragma once

#include "client/shell/baseform.h"

#include <memory>

namespace Ui {
class ModifyUserForm1;
}

namespace korvalis {

class ClientDataSet;

// The operators: their names, user names, levels and passwords. An
// administrator picks any operator in the grid (Insert there starts a new
// one) and changes its details; every other operator changes its own
// password alone. Names and levels are written through the operator list's
// provider, passwords through the server's SetPassword, which stores only
// their hashed form; a password changes only when one is typed.
class TModifyUserForm1 : public TBaseForm
{
    Q_OBJECT
public:
    explicit TModifyUserForm1(QWidget *parent = nullptr);
    ~TModifyUserForm1() override;

    std::unique_ptr<Ui::ModifyUserForm1> ui;

public slots:
    void FormShow();
    void BitBtn1Click();
    // Starts a new operator: an empty row at the end of the grid.
    void NewOperator();

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void loadRow();
    void save();
    void dropOtherNewRow();
    bool nameTaken(const QString &name) const;
    // Whether confirming writes the names, user name and level of the
    // current row: an administrator's save of any operator but operator 1.
    bool writesNames() const;

    ClientDataSet *m_list = nullptr;
};

} // namespace korvalis

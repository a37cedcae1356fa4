#pragma once

#include "client/shell/baseform.h"

#include <memory>

class QModelIndex;

namespace Ui {
class MoienAccessForm1;
}

namespace korvalis {

class HiddenMarks;

// The ledger accounts hidden from a level. Show lists every account with
// "دارد" (the level sees it) or "ندارد" (hidden, painted light red); a double
// click flips a row; Confirm writes every row's state for the level shown.
// The window tells the server nothing about itself when it becomes active.
class TMoienAccessForm1 : public TBaseForm
{
    Q_OBJECT
public:
    explicit TMoienAccessForm1(QWidget *parent = nullptr);
    ~TMoienAccessForm1() override;

    std::unique_ptr<Ui::MoienAccessForm1> ui;

public slots:
    void BitBtn3Click(); // show the accounts of the chosen level
    void BitBtn1Click(); // write the marks
    void DBGrid1DblClick(const QModelIndex &index);

protected:
    bool event(QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void closeGrid();

    HiddenMarks *m_marks = nullptr;
    int m_level = 0; // the level the grid shows
};

} // namespace korvalis

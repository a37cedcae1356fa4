#pragma once

#include "client/shell/baseform.h"

#include <memory>

namespace Ui {
class TelForm1;
}

namespace korvalis {

// The phone book: the book's own entries (table Tel) and every party, with a
// search by the start of the name, an add page, edit by removing and adding
// again (book entries only) and print through the grid printer.
class TTelForm1 : public TBaseForm
{
    Q_OBJECT
public:
    explicit TTelForm1(QWidget *parent = nullptr);
    ~TTelForm1() override;

    std::unique_ptr<Ui::TelForm1> ui;

public slots:
    void FormShow();
    void Edit1Change();
    void BitBtn1Click();
    void BitBtn2Click();
    void DBGrid1DblClick();
    void PageControl1Change();

protected:
    void showEvent(QShowEvent *event) override;
    void done(int result) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void clearFields();
    void applySearch();
};

} // namespace korvalis

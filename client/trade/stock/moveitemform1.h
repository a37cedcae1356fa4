#pragma once

#include "client/shell/baseform.h"

#include <memory>

namespace Ui {
class moveitemform1;
}

namespace korvalis {

class GridBinding;
class StockItemEntry;

// Sending items to another storage ("ارسال به ساير انبارها"): items and
// quantities of the active storage are listed in the connection's open
// sales buffer (invoice -1, never written before the transfer), the
// destination is chosen and the server moves every listed quantity in one
// transaction. Closing without sending drops the list.
class TMoveItemForm1 : public TBaseForm
{
    Q_OBJECT
public:
    explicit TMoveItemForm1(QWidget *parent = nullptr);
    ~TMoveItemForm1() override;

    std::unique_ptr<Ui::moveitemform1> ui;
    StockItemEntry *Entry = nullptr;

public slots:
    void BitBtn1Click(); // add the row
    void BitBtn2Click(); // send
    void BitBtn3Click(); // empty the list (question 22)

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void done(int result) override;

private:
    void prepare();
    void refreshList();
    void deleteCurrentRow();
    int destination() const;

    GridBinding *m_binding = nullptr;
};

} // namespace korvalis

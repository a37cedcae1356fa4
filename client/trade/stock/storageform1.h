#pragma once

#include "client/shell/baseform.h"

#include <memory>

namespace Ui {
class storageform1;
}

namespace korvalis {

class ClientDataSet;
class TradeGrid;

// The storage desk ("امور مربوط به انبار و اجناس"): the item commands of the
// main menu as a column of buttons, the active storage, and every stock
// movement of the working date in every storage, printable as a grid.
class TStorageForm1 : public TBaseForm
{
    Q_OBJECT
public:
    explicit TStorageForm1(QWidget *parent = nullptr);
    ~TStorageForm1() override;

    std::unique_ptr<Ui::storageform1> ui;

    ClientDataSet *movements() const { return m_movements.get(); }

public slots:
    void BitBtn2Click(); // print

protected:
    void showEvent(QShowEvent *event) override;
    void done(int result) override;

private:
    void sizeColumns();

    std::unique_ptr<ClientDataSet> m_movements;
    TradeGrid *m_binding = nullptr;
};

} // namespace korvalis

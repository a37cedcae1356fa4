#pragma once

#include "client/shell/baseform.h"

#include <memory>

namespace Ui {
class SelectTafziliForm1;
}

namespace korvalis {

class ClientDataSet;
class GridBinding;

// The detail-account picker "انتخاب حساب تفضيلي": TDM1::SelectTafzili binds its
// grid DBGrid1 to the visible detail accounts of a ledger account and reads
// the current row when it closes with OK. A double click is OK; a typed
// character moves to the first account whose code begins with it.
class TSelectTafziliForm1 : public TBaseForm
{
    Q_OBJECT
public:
    explicit TSelectTafziliForm1(QWidget *parent = nullptr);
    ~TSelectTafziliForm1() override;

    std::unique_ptr<Ui::SelectTafziliForm1> ui;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The accounts the grid shows (the dataset TDM1::SelectTafzili gave it).
    ClientDataSet *accounts() const;

    GridBinding *m_binding = nullptr;
};

} // namespace korvalis

#pragma once

#include "client/shell/baseform.h"

#include <memory>

class QTableView;

namespace Ui {
class StAccessForm1;
}

namespace korvalis {

class ClientDataSet;

// The storages each level may use. The left grid lists every storage, the
// right one the storages of the chosen level; add and remove edit the list
// on the client, Confirm sends the changes and closes, Cancel drops them.
// The administrators' level uses every storage and has nothing to edit.
class TStAccessForm1 : public TBaseForm
{
    Q_OBJECT
public:
    explicit TStAccessForm1(QWidget *parent = nullptr);
    ~TStAccessForm1() override;

    std::unique_ptr<Ui::StAccessForm1> ui;

public slots:
    void DBLookupComboBox1Click(); // filter the right grid by the chosen level
    void BitBtn1Click();           // add the current storage
    void BitBtn2Click();           // remove the current right-grid row
    void BitBtn3Click();           // confirm

protected:
    void showEvent(QShowEvent *event) override;

private:
    void closeData();

    int m_level = 0; // the chosen level; 0 for none
};

} // namespace korvalis

#pragma once

#include "client/shell/baseform.h"

#include <memory>

namespace Ui {
class stgardaniform1;
}

namespace korvalis {

class ClientDataSet;
class GridBinding;
class StockItemEntry;

// Stock-taking ("انبار گرداني"), a resident window: counted quantities of
// items in the active storage are registered as the rows of the open count
// (the one after the last confirmed; its rows live in the database, shared
// by every operator until confirmed), and the confirmation has the server
// set each counted item's stock to its count and post the difference in
// value against a chosen ledger account (1101 by default).
class TSTGardaniForm1 : public TBaseForm
{
    Q_OBJECT
public:
    explicit TSTGardaniForm1(QWidget *parent = nullptr);
    ~TSTGardaniForm1() override;

    std::unique_ptr<Ui::stgardaniform1> ui;
    StockItemEntry *Entry = nullptr;

    // The open count and its next row number.
    int countNumber() const { return m_stgId; }
    int nextRow() const { return m_rowNum; }
    ClientDataSet *rows() const { return m_rows.get(); }

    // Lists, the open count, its rows, today's date, an empty entry.
    void Init();
    // The open count's rows again and its next row number.
    void ShowDetail();

public slots:
    void BitBtn1Click(); // register the row
    void BitBtn2Click(); // confirm the count
    // A click on a row offers to delete it.
    void DBGrid1CellClick(const QModelIndex &index);

protected:
    void showEvent(QShowEvent *event) override;

private:
    std::unique_ptr<ClientDataSet> m_rows;
    GridBinding *m_binding = nullptr;
    int m_stgId = 1;
    int m_rowNum = 1;
};

} // namespace korvalis

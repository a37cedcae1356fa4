#pragma once

#include "client/shell/baseform.h"

#include <memory>

class QMenu;
class QModelIndex;

namespace Ui {
class AccForm1;
}

namespace korvalis {

class CollMoienLookups;
class ClientDataSet;

// The voucher editor "صدور سند حسابداري": the operator writes a manual voucher
// row by row, each row at once a scratch row of the operator on the server
// (AccTrash), so unsaved rows outlive the window and the program. "تاييد"
// turns them into a new voucher (SaveTrashSanad), or, while correcting
// (UpdateMode, set by the voucher viewer), into the rows of voucher
// UpdateSanadNum (SaveUpdateSanad). A correction borrows the operator's
// scratch rows: they come back when it is saved or cancelled
// (AccTrashRestore). Resident: shown again and again.
class TAccForm1 : public TBaseForm
{
    Q_OBJECT
    // The main menu's new voucher clears the correction mode through it.
    Q_PROPERTY(bool IsCorrection READ IsCorrection WRITE setIsCorrection)
    // The voucher viewer names the voucher to correct through it.
    Q_PROPERTY(int UpdateSanadNum MEMBER UpdateSanadNum)
public:
    explicit TAccForm1(QWidget *parent = nullptr);
    ~TAccForm1() override;

    std::unique_ptr<Ui::AccForm1> ui;

    bool UpdateMode = false;
    int UpdateSanadNum = 0;
    int RowTafzili = 0; // the detail account of the row being entered (0: none)
    int MaxRowNum = 0;  // the operator's highest scratch row number

    bool IsCorrection() const { return UpdateMode; }
    void setIsCorrection(bool on) { UpdateMode = on; }

    // The grid's rows, entered in order.
    ClientDataSet *rows() const { return m_rows; }

public slots:
    void FormShow();
    void BitBtn1Enter(); // one side only: debit minus credit (entering a row does it first)
    void BitBtn1Click(); // enter the row
    void BitBtn2Click(); // confirm the voucher
    void DBGrid1DblClick(const QModelIndex &index);
    void SetSum();
    void ClearRow();
    // Entering the ledger lookup lists the chosen group's accounts; leaving
    // it resolves a typed code and asks for the row's detail account.
    void DBLookupFrame11Enter();

protected:
    void showEvent(QShowEvent *event) override;
    void done(int result) override;

private:
    void SetDBGridQuery();
    void SetRowNum();
    void closeLists();
    void endCorrection();

    ClientDataSet *m_rows = nullptr;
    CollMoienLookups *m_accounts = nullptr;
    QMenu *m_popup = nullptr;
    bool m_correcting = false; // a voucher's rows are loaded in place of the operator's
};

} // namespace korvalis

#pragma once

#include "client/ledger/cheques/chequeentry.h"
#include "client/shell/baseform.h"

#include <memory>

namespace Ui {
class CheckOutModifyForm1;
}

namespace korvalis {

// "تغيير مشخصات چك": corrects an issued cheque still outstanding. The bank,
// number, due date and description always; the amount and the payee's
// ledger account only when the entry voucher is the cheque's own (an
// opening or free cheque), in which case the server writes that voucher
// again. Resident.
class TCheckOutModifyForm1 : public TBaseForm
{
    Q_OBJECT
public:
    explicit TCheckOutModifyForm1(QWidget *parent = nullptr);
    ~TCheckOutModifyForm1() override;

    std::unique_ptr<Ui::CheckOutModifyForm1> ui;

    // Loads cheque CheckID, shows the window and on OK sends the correction.
    Q_INVOKABLE void Modify_Check(int CheckID);
    // Loads the cheque without showing (Modify_Check's first steps).
    bool load(int checkId);
    // Sends the correction of the loaded cheque (Modify_Check after OK).
    void save();

public slots:
    void BitBtn1Click();
    // Leaving the ledger box chooses the payee's detail account.
    void DBLookupFrame11Exit();

private:
    int bankNo() const;
    void showBankAccount();

    int m_checkId = 0;
    int m_moien = 0;   // the payee's ledger account
    int m_tafzili = 0; // the detail account chosen in this correction
    int m_sanadNum = 0;
    int m_issueDate = 0; // the cheque's issue date as saved: the window has no box for it
    QString m_asRead;    // the cheque as read: the save carries it back
};

} // namespace korvalis

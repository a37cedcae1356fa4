#pragma once

#include "client/shell/baseform.h"
#include "client/trade/parties/partyentries.h"

#include <QLineEdit>
#include <memory>

class QAction;
class QMenu;

namespace Ui {
class BankModifyForm1;
}

namespace korvalis {

class ClientDataSet;

// Changes the bank accounts and their cheque layouts ("تغيير اطلاعات
// حسابهاي بانكي"), hides them, shows them again and deletes them. The edits
// show the current account; "ثبت" stores it with UpdateBank, which renames
// its ledger account. Hide and show marks are stored at once
// (SetBankVisible); deletion goes through DeleteBank.
class TBankModifyForm1 : public TBaseForm
{
    Q_OBJECT
public:
    explicit TBankModifyForm1(QWidget *parent = nullptr);
    ~TBankModifyForm1() override;

    std::unique_ptr<Ui::BankModifyForm1> ui;

    BankEntry entry() const;
    // The twelve layout edits in the order UpdateBank takes their values.
    QList<QLineEdit *> layoutEdits() const;

public slots:
    void BitBtn2Click(); // store the current account
    void BitBtn4Click(); // drop the edits
    void PopupMenu1Popup();
    void N1Click(); // hide
    void N3Click(); // show again
    void N4Click(); // delete

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void loadEdits();
    void reload(int bankNo);
    int currentBank() const;
    qint64 balance() const;
    // The current bank account as the list read it: its save and its
    // deletion carry it, and the server refuses either over another
    // operator's change or deletion since.
    QString asRead() const;
    void setBankVisible(bool visible);

    ClientDataSet *m_banks;
    QMenu *m_menu;
    QAction *m_hide, *m_show, *m_delete;
};

} // namespace korvalis

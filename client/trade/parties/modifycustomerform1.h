#pragma once

#include "client/shell/baseform.h"
#include "client/shell/dm1args.h"
#include "client/trade/parties/partyentries.h"

#include <memory>

class QAction;
class QMenu;

namespace Ui {
class ModifyCustomerForm1;
}

namespace korvalis {

class ClientDataSet;

// Changes, hides, shows again and deletes parties ("تغيير اطلاعات
// طرف حسابها"). The edits show the current party; "ثبت دائم" stores it with
// its ledger account's name (SaveCustomer) after the pending hide and show
// marks of the list are applied. The miscellaneous party is never edited.
class TModifyCustomerForm1 : public TBaseForm
{
    Q_OBJECT
public:
    explicit TModifyCustomerForm1(QWidget *parent = nullptr);
    ~TModifyCustomerForm1() override;

    std::unique_ptr<Ui::ModifyCustomerForm1> ui;

    // The edits as a plain entry (the current party's number in CGID's stead
    // is not needed: the entry names the party by the list's cursor).
    PartyEntry entry() const;

public slots:
    void BitBtn1Click(); // search by name
    void BitBtn3Click(); // permanent save
    void BitBtn4Click(); // drop the pending marks
    void BitBtn5Click(); // exit, saving a changed party first
    void PopupMenu1Popup();
    void N1Click(); // delete
    void N3Click(); // change: focus to the name
    void N5Click(); // hide
    void N7Click(); // show again

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void loadEdits();
    void setVisibleMark(bool visible);
    bool isMiscellaneous() const;
    void focus(PartyField field);
    int currentCid() const;
    // The current party as the list read it, sent with a change or a
    // deletion: the server writes only over that.
    LoadedPartyArgs loadedParty() const;

    ClientDataSet *m_parties;
    QMenu *m_menu;
    QAction *m_delete, *m_change, *m_hide, *m_show;
    bool m_dirty = false;
};

} // namespace korvalis

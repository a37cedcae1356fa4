/*
 * Runs the party box the cheque windows share. leavePartyBox resolves the typed text to a party
 * through DM1 and lets the lookup frame match it. It then sets the balance box and the new-party
 * button from whether DM1->CustomerQuery1 holds a row. openNewParty opens the new-party window
 * with the typed text filled in.
 */
#include "client/ledger/cheques/chequeparty.h"

#include "client/shell/dblookupframe1.h"
#include "client/shell/dm1.h"
#include "client/shell/windowregistry.h"
#include "common/core/errorlog.h"
#include "common/core/numbers.h"

#include <QDialog>
#include <QPushButton>

namespace korvalis {

namespace {

// The balance of the party the frame stands on, when the box names it;
// "0" otherwise.
QString balanceOf(TDBLookupFrame1 *frame)
{
    ClientDataSet *parties = DM1->CustomerQuery1;
    // The balance is shown only when the query's current row carries exactly the name in the box;
    // otherwise that row may belong to another party.
    if (!parties->Active() || parties->IsEmpty() ||
        parties->FieldByName(QStringLiteral("CName")).AsString() != frame->Edit1->text())
        return QStringLiteral("0");
    return balanceText(DM1->CustomerCharge(parties->FieldByName(QStringLiteral("CID")).AsInteger()));
}

} // namespace

void leavePartyBox(TDBLookupFrame1 *frame, QLineEdit *balance, QPushButton *newParty, bool dependent)
{
    if (!frame->Edit1->isReadOnly()) {
        QString name;
        // A failed name lookup is logged and the typed text kept, since an empty name leaves the
        // box as it was.
        try {
            DM1->GetCustomerName(frame->Edit1->text(), name);
        } catch (const std::exception &e) {
            AddException(QString::fromUtf8(e.what()));
        }
        if (!name.isEmpty())
            frame->Edit1->setText(name);
        frame->Panel1Exit(frame->Panel1);
    }
    const bool known = DM1->CustomerQuery1->Active() && !DM1->CustomerQuery1->IsEmpty();
    // The dependent mode always shows the balance and never offers a new party, even when no party
    // matched.
    balance->setVisible(known || dependent);
    if (newParty)
        newParty->setVisible(!known && !dependent);
    balance->setText(balanceOf(frame));
}

void openNewParty(TDBLookupFrame1 *frame)
{
    const QString typed = frame->Edit1->text();
    Windows().show(QStringLiteral("Tnewcustomerform1"), [&typed](QDialog &w) {
        // Edit1 is the new party's code, Edit2 its name.
        if (auto *name = w.findChild<QLineEdit *>(QStringLiteral("Edit2")))
            name->setText(typed);
    });
    frame->Edit1->setFocus();
}

} // namespace korvalis

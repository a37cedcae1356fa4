/*
 * Lists outstanding issued cheques (DM1->RejectCheckList) and, once the operator confirms, records
 * one as returned unpaid by its payee. BitBtn1Click calls DirectRejectCheckOut, looks up the entry
 * voucher with ChequeEntryVoucher, logs the return at the working date and reopens the list. All
 * of this runs in one saveGuarded block, so a failure at any call shows CannotReturn.
 */
#include "client/ledger/cheques/rejectcheckoutform1.h"

#include "client/ledger/cheques/chequecalls.h"
#include "client/parts/grid/gridbinding.h"
#include "client/shell/clientcatalogue.h"
#include "client/shell/clientstate.h"
#include "client/shell/dm1.h"
#include "ui_rejectcheckoutform1.h"

namespace korvalis {

TRejectCheckOutForm1::TRejectCheckOutForm1(QWidget *parent)
    : TChequeChooser(parent), ui(std::make_unique<Ui::RejectCheckOutForm1>())
{
    ui->setupUi(this);
    bindList(ui->DBGrid1, DM1->RejectCheckList,
             {{"MoienName", u"نام دريافت كننده", 150},
              {"CheckNum", u"شماره چك", 90},
              {"Date11", u"تاريخ", 90},
              {"Cost1", u"مبلغ", 110},
              {"BName", u"نام بانك", 160}},
             nullptr, nullptr, nullptr);
    connect(ui->BitBtn1, &QPushButton::clicked, this, &TRejectCheckOutForm1::BitBtn1Click);
    connect(ui->BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    setEnterMovesFocus(ui->DBGrid1);
}

TRejectCheckOutForm1::~TRejectCheckOutForm1() = default;

void TRejectCheckOutForm1::showEvent(QShowEvent *event)
{
    TChequeChooser::showEvent(event);
    ui->DBGrid1->setFocus();
    reopen();
}

void TRejectCheckOutForm1::BitBtn1Click()
{
    if (!hasRow() || !ClientCreateError(ClientMessage::ReturnQuestion, rowText("CheckNum")))
        return;
    // The id is read before the block, so the server call, the voucher lookup and the log entry
    // all name the same cheque.
    const int id = rowInt("CheckID");
    saveGuarded(
        [&] {
            DM1->call(u"DirectRejectCheckOut", {{u"CheckID", id}});
            // The voucher is looked up after the server call and logged before reopen refreshes
            // the list.
            InsertToCheckCtrl(id, ChequeEntryVoucher(id, false), QStringLiteral("برگشت چك"), false,
                              State.WorkingDate);
            reopen();
        },
        {}, ClientMessage::CannotReturn);
}

} // namespace korvalis

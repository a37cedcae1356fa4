/*
 * Lists endorsed (sold) cheques from DM1->SelledCheck and, once the operator confirms, takes the
 * chosen one back into hand. The chooser base supplies the list binding, the three search boxes,
 * the row accessors and reopen. BitBtn1Click runs RejectCheck, reads the cheque's entry voucher
 * through SelectCC, logs the return at the working date and refreshes the list, all in one guarded
 * block that shows CannotReturn on failure.
 */
#include "client/ledger/cheques/rejectcheckform1.h"

#include "client/ledger/cheques/chequecalls.h"
#include "client/parts/grid/gridbinding.h"
#include "client/shell/clientcatalogue.h"
#include "client/shell/clientstate.h"
#include "client/shell/dm1.h"
#include "ui_rejectcheckform1.h"

namespace korvalis {

TRejectCheckForm1::TRejectCheckForm1(QWidget *parent)
    : TChequeChooser(parent), ui(std::make_unique<Ui::RejectCheckForm1>())
{
    ui->setupUi(this);
    bindList(ui->DBGrid1, DM1->SelledCheck,
             {{"CName", u"نام پرداخت كننده", 150},
              {"Cost1", u"مبلغ", 110},
              {"CheckNum", u"شماره چك", 90},
              {"Date11", u"تاريخ", 90},
              {"BankName", u"نام بانك", 120}},
             ui->Edit2, ui->Edit3, ui->Edit4);
    // The cheque-number search box reads left to right, whatever the form's direction.
    ui->Edit2->setLayoutDirection(Qt::LeftToRight);
    connect(ui->BitBtn1, &QPushButton::clicked, this, &TRejectCheckForm1::BitBtn1Click);
    connect(ui->BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    setEnterMovesFocus(true);
}

TRejectCheckForm1::~TRejectCheckForm1() = default;

void TRejectCheckForm1::showEvent(QShowEvent *event)
{
    TChequeChooser::showEvent(event);
    ui->DBGrid1->setFocus();
    // Reopening on each showing lets the list pick up cheques endorsed or returned since it was
    // last open.
    reopen();
}

void TRejectCheckForm1::BitBtn1Click()
{
    // Nothing happens when no row is selected or when the operator declines the question naming
    // the cheque number.
    if (!hasRow() || !ClientCreateError(ClientMessage::ReturnQuestion, rowText("CheckNum")))
        return;
    // The id is taken before the guarded block, so every call in it uses the same cheque whatever
    // reopen does to the current row.
    const int id = rowInt("CheckID");
    saveGuarded(
        [&] {
            DM1->RejectCheck(id);
            const int entry = DM1->call(u"SelectCC", {{u"CheckID", id}}).toInt();
            InsertToCheckCtrl(id, entry, QStringLiteral("برگشت چك"), true, State.WorkingDate);
            reopen();
        },
        {}, ClientMessage::CannotReturn);
}

} // namespace korvalis

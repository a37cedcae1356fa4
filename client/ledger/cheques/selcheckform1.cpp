/*
 * Endorses a received cheque in hand to a party chosen in a lookup box. The chooser list
 * (DM1->SelCheckList) holds the current row, and showRow copies that row's amount and date into
 * DBEdit1 and DBEdit2. The lookup draws parties from DM1->CustomerQuery1, which the form opens
 * when shown and closes in done. BitBtn1Click needs a row and a party and asks for confirmation
 * naming both. It then calls SelCheck, reads the entry voucher with SelectCC, logs the sale and
 * refreshes, all in one guarded block.
 */
#include "client/ledger/cheques/selcheckform1.h"

#include "client/ledger/cheques/chequecalls.h"
#include "client/ledger/cheques/chequeparty.h"
#include "client/parts/grid/gridbinding.h"
#include "client/shell/clientcatalogue.h"
#include "client/shell/clientstate.h"
#include "client/shell/dblookupframe1.h"
#include "client/shell/dm1.h"
#include "common/core/errorlog.h"
#include "ui_selcheckform1.h"

namespace korvalis {

TSelCheckForm1::TSelCheckForm1(QWidget *parent)
    : TChequeChooser(parent), ui(std::make_unique<Ui::SelCheckForm1>())
{
    ui->setupUi(this);
    bindList(ui->DBGrid1, DM1->SelCheckList,
             {{"CName", u"نام پرداخت كننده", 150},
              {"CheckNum", u"شماره چك", 90},
              {"Date11", u"تاريخ", 90},
              {"BankName", u"نام بانك", 120},
              {"Cost1", u"مبلغ چك", 110}},
             ui->Edit2, ui->Edit3, ui->Edit4);
    TDBLookupComboBox *party = ui->DBLookupFrame11->DBLookupComboBox1;
    party->KeyField = QStringLiteral("CID");
    party->ListField = QStringLiteral("CName");
    ui->DBLookupFrame11->OnPanel1Exit = [this] { DBLookupFrame11Exit(); };
    ui->Edit2->setLayoutDirection(Qt::LeftToRight);
    connect(ui->BitBtn1, &QPushButton::clicked, this, &TSelCheckForm1::BitBtn1Click);
    connect(ui->BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    // Moving through the list refreshes the amount and date boxes.
    connect(ui->DBGrid1->selectionModel() ? ui->DBGrid1->selectionModel() : nullptr,
            &QItemSelectionModel::currentChanged, this, [this] { showRow(); });
    // Any edit to the party name empties Edit1, as each showing does too.
    connect(ui->DBLookupFrame11->Edit1, &QLineEdit::textEdited, ui->Edit1, &QLineEdit::clear);
    setEnterMovesFocus(true);
}

TSelCheckForm1::~TSelCheckForm1() = default;

void TSelCheckForm1::showEvent(QShowEvent *event)
{
    TChequeChooser::showEvent(event);
    ui->DBLookupFrame11->DBLookupComboBox1->ListSource = DM1->CustomerQuery1;
    // The "%" pattern is set only when the query is closed; an already open query keeps its
    // parameters.
    if (!DM1->CustomerQuery1->Active()) {
        DM1->CustomerQuery1->ParamByName(QStringLiteral("X")).setValue(QStringLiteral("%"));
        DM1->CustomerQuery1->Open();
    }
    ui->Edit1->clear();
    ui->DBGrid1->setFocus();
    reopen();
    // Called after reopen, so the boxes show the row the list opens on, which can be the cheque
    // preselected through the search boxes.
    showRow();
}

void TSelCheckForm1::done(int result)
{
    // The shared party query is closed when the dialog ends, so the next showing opens it afresh
    // with "%".
    DM1->CustomerQuery1->Close();
    TChequeChooser::done(result);
}

void TSelCheckForm1::showRow()
{
    ui->DBEdit1->setText(rowText("Cost1"));
    ui->DBEdit2->setText(rowText("Date11"));
}

void TSelCheckForm1::DBLookupFrame11Exit()
{
    leavePartyBox(ui->DBLookupFrame11, ui->Edit1, nullptr, false);
}

void TSelCheckForm1::BitBtn1Click()
{
    if (!hasRow())
        return;
    // An inactive or empty party query leaves no party to resolve, so the operator is asked to
    // fill everything and sent back to the party box.
    if (!DM1->CustomerQuery1->Active() || DM1->CustomerQuery1->IsEmpty()) {
        ClientCreateError(ClientMessage::FillEverything);
        ui->DBLookupFrame11->Edit1->setFocus();
        return;
    }
    // The question and the log use the typed name, while the posting uses the CID of the party
    // query's current row.
    const QString endorsee = ui->DBLookupFrame11->Edit1->text();
    if (!ClientCreateError(ClientMessage::EndorseQuestion,
                           rowText("CheckNum") + QStringLiteral(" به ") + endorsee))
        return;
    const int id = rowInt("CheckID");
    const int cid = DM1->CustomerQuery1->FieldByName(QStringLiteral("CID")).AsInteger();
    saveGuarded(
        [&] {
            DM1->SelCheck({.CID = cid, .CheckID = id});
            const int entry = DM1->call(u"SelectCC", {{u"CheckID", id}}).toInt();
            // The log text is the fixed sale phrase followed by the endorsee's typed name.
            InsertToCheckCtrl(id, entry, QStringLiteral("فروش چك به  ") + endorsee, true, State.WorkingDate);
            reopen();
            // Called after the refresh, so the boxes match whatever row is current once the
            // endorsed cheque has been processed.
            showRow();
        },
        {}, ClientMessage::CannotEndorse);
}

} // namespace korvalis

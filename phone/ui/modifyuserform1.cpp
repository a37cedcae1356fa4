/*
 * Lets operators change stored operator details. Each show reloads the operator grid and selects
 * the logged-in operator. Choosing a row copies it into the edits and enables only the fields the
 * logged-in operator may change. OK checks the input with checkOperatorChange, asks before saving,
 * and sends the change with any new password to the data module, reloading after a successful
 * save.
 */
#include "phone/ui/modifyuserform1.h"

#include "common/ui/tmb.h"
#include "phone/core/dm1.h"
#include "phone/core/messages.h"
#include "phone/core/operatorchecks.h"
#include "phone/ui/catalogue.h"
#include "phone/ui/operatorsmodel.h"
#include "ui_modifyuserform1.h"

namespace teldrum {

TModifyUserForm1::TModifyUserForm1(TDM1 &dm, QWidget *parent)
    : PhoneDialog(parent), ui(std::make_unique<Ui::ModifyUserForm1>()), m_dm(dm)
{
    ui->setupUi(this);
    m_model = new OperatorsModel(this);
    ui->DBGrid1->setModel(m_model);
    englishOnEntry(ui->DBEdit3);
    englishOnEntry(ui->Edit5);
    englishOnEntry(ui->Edit6);
    upperCase(ui->DBEdit3);
    upperCase(ui->Edit5);
    upperCase(ui->Edit6);
    connect(ui->DBGrid1->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &TModifyUserForm1::rowChosen);
    connect(ui->BitBtn1, &QPushButton::clicked, this, &TModifyUserForm1::BitBtn1Click);
    connect(ui->BitBtn2, &QPushButton::clicked, this, &TModifyUserForm1::reject);
}

TModifyUserForm1::~TModifyUserForm1() = default;

void TModifyUserForm1::showEvent(QShowEvent *event)
{
    reset();
    PhoneDialog::showEvent(event);
}

int TModifyUserForm1::chosenRow() const
{
    const int row = ui->DBGrid1->currentIndex().row();
    // -1 means no usable row, such as an empty grid or a current index past the model's rows;
    // callers treat it as nothing chosen.
    return row >= 0 && row < m_model->rows().size() ? row : -1;
}

// Re-reads the operators and chooses the logged-in one (else the first).
void TModifyUserForm1::reset()
{
    m_model->reload(m_dm);
    korvalis::TMB::SetGridColumnWidths(ui->DBGrid1);
    // rowOf gives a negative row when the logged-in operator is not listed, and then the first row
    // is used. With an empty grid the row stays negative and the index is invalid.
    int row = m_model->rowOf(m_dm.CurrentUserID());
    if (row < 0 && m_model->rowCount() > 0)
        row = 0;
    ui->DBGrid1->setCurrentIndex(m_model->index(row, 0));
    // Called directly as well, so the edits are refilled even when the current row does not
    // change.
    rowChosen();
    if (ui->DBEdit1->isEnabled())
        ui->DBEdit1->setFocus();
    else
        ui->Edit5->setFocus();
}

// Shows the chosen operator and opens to change what the logged-in operator
// may change of it.
void TModifyUserForm1::rowChosen()
{
    const int row = chosenRow();
    // With no row, a default Operator fills the edits and every field is disabled below.
    const Operator op = row >= 0 ? m_model->rows().at(row) : Operator{};
    ui->DBEdit1->setText(op.LastName);
    ui->DBEdit2->setText(op.FirstName);
    ui->DBEdit3->setText(op.NicName);
    ui->ComboBox1->setCurrentIndex(op.AccessLevel);
    ui->Edit5->clear();
    ui->Edit6->clear();

    const bool any = row >= 0;
    // Names stay locked for operator kFirstUserID. The password opens for a supervisor on any row,
    // and for anyone else only on their own row. The level box needs a supervisor.
    const bool names = any && op.UserID != TDM1::kFirstUserID;
    const bool password = any && (m_dm.isSupervisor() || op.UserID == m_dm.CurrentUserID());
    for (QLineEdit *e : {ui->DBEdit1, ui->DBEdit2, ui->DBEdit3})
        e->setEnabled(names);
    ui->ComboBox1->setEnabled(any && m_dm.isSupervisor());
    ui->Edit5->setEnabled(password);
    ui->Edit6->setEnabled(password);
    ui->BitBtn1->setEnabled(any);
}

void TModifyUserForm1::BitBtn1Click()
{
    const int row = chosenRow();
    if (row < 0)
        return;
    const Operator stored = m_model->rows().at(row);
    // The stored names of operator kFirstUserID are put back into the edits, so nothing typed
    // there reaches the check or the save.
    if (stored.UserID == TDM1::kFirstUserID) {
        ui->DBEdit1->setText(stored.LastName);
        ui->DBEdit2->setText(stored.FirstName);
        ui->DBEdit3->setText(stored.NicName);
    }
    OperatorInput in;
    in.LastName = ui->DBEdit1->text();
    in.FirstName = ui->DBEdit2->text();
    in.NicName = ui->DBEdit3->text();
    in.Password = ui->Edit5->text();
    in.Repeat = ui->Edit6->text();
    in.AccessLevel = ui->ComboBox1->currentIndex();

    const Check check = checkOperatorChange(m_dm, stored, in);
    if (!check.ok()) {
        CreateError(*check.message);
        switch (check.focus) {
        case Check::Field::LastName:
            ui->DBEdit1->setFocus();
            break;
        case Check::Field::FirstName:
            ui->DBEdit2->setFocus();
            break;
        case Check::Field::NicName:
            ui->DBEdit3->setFocus();
            break;
        case Check::Field::Password:
            // Only a mismatched pair of passwords clears both edits; any other password message
            // keeps what was typed.
            if (check.message == Msg::PasswordsDiffer) {
                ui->Edit5->clear();
                ui->Edit6->clear();
            }
            ui->Edit5->setFocus();
            break;
        case Check::Field::None:
            break;
        }
        return;
    }
    if (!CreateError(Msg::SaveQuestion))
        return;

    // The change starts from the stored row, so fields this window does not edit keep their stored
    // values. The password travels separately, and a NeedPassword result asks for it.
    Operator change = stored;
    change.LastName = in.LastName;
    change.FirstName = in.FirstName;
    change.NicName = in.NicName;
    change.AccessLevel = in.AccessLevel;
    QString error;
    switch (m_dm.ModifyOperator(change, in.Password, &error)) {
    case TDM1::Save::Saved:
        // A successful save reloads the grid and selects the logged-in operator again.
        reset();
        break;
    case TDM1::Save::DuplicateName:
        CreateError(Msg::DuplicateName);
        ui->DBEdit3->setFocus();
        break;
    case TDM1::Save::NeedPassword:
        CreateError(Msg::FillAllDetails);
        ui->Edit5->setFocus();
        break;
    default:
        if (!error.isEmpty())
            qWarning("teldrum: cannot change the operator: %s", qPrintable(error));
        CreateError(Msg::CannotSave);
        break;
    }
}

} // namespace teldrum

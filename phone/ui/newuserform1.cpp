/*
 * Adds a new operator. Each show, and each successful save, reloads the operator grid and clears
 * every edit. OK validates the input with checkNewOperator, asks before saving, and hands the
 * operator and the password to the data module. The two name edits take Persian entry; the
 * nickname and both passwords take English entry in upper case.
 */
#include "phone/ui/newuserform1.h"

#include "common/ui/tmb.h"
#include "phone/core/dm1.h"
#include "phone/core/messages.h"
#include "phone/core/operatorchecks.h"
#include "phone/ui/catalogue.h"
#include "phone/ui/operatorsmodel.h"
#include "ui_newuserform1.h"

namespace teldrum {

TNewUserForm1::TNewUserForm1(TDM1 &dm, QWidget *parent)
    : PhoneDialog(parent), ui(std::make_unique<Ui::NewUserForm1>()), m_dm(dm)
{
    ui->setupUi(this);
    m_model = new OperatorsModel(this);
    ui->DBGrid1->setModel(m_model);
    // The level box starts at OperatorLevel. reset never touches it, so the last chosen level
    // stays for the next operator added in the same window.
    ui->ComboBox1->setCurrentIndex(OperatorLevel);
    persianOnEntry(ui->Edit1);
    persianOnEntry(ui->Edit2);
    englishOnEntry(ui->Edit3);
    englishOnEntry(ui->Edit5);
    englishOnEntry(ui->Edit6);
    upperCase(ui->Edit3);
    upperCase(ui->Edit5);
    upperCase(ui->Edit6);
    connect(ui->BitBtn1, &QPushButton::clicked, this, &TNewUserForm1::BitBtn1Click);
    connect(ui->BitBtn2, &QPushButton::clicked, this, &TNewUserForm1::reject);
}

TNewUserForm1::~TNewUserForm1() = default;

void TNewUserForm1::showEvent(QShowEvent *event)
{
    reset();
    PhoneDialog::showEvent(event);
}

void TNewUserForm1::reset()
{
    m_model->reload(m_dm);
    korvalis::TMB::SetGridColumnWidths(ui->DBGrid1);
    for (QLineEdit *e : {ui->Edit1, ui->Edit2, ui->Edit3, ui->Edit5, ui->Edit6})
        e->clear();
    ui->Edit1->setFocus();
}

void TNewUserForm1::BitBtn1Click()
{
    OperatorInput in;
    in.LastName = ui->Edit1->text();
    in.FirstName = ui->Edit2->text();
    in.NicName = ui->Edit3->text();
    in.Password = ui->Edit5->text();
    in.Repeat = ui->Edit6->text();
    in.AccessLevel = ui->ComboBox1->currentIndex();

    const Check check = checkNewOperator(m_dm, in);
    if (!check.ok()) {
        CreateError(*check.message);
        switch (check.focus) {
        case Check::Field::LastName:
            ui->Edit1->setFocus();
            break;
        case Check::Field::FirstName:
            ui->Edit2->setFocus();
            break;
        case Check::Field::NicName:
            ui->Edit3->setFocus();
            break;
        // Any password failure clears both password edits, not only a mismatch.
        case Check::Field::Password:
            ui->Edit5->clear();
            ui->Edit6->clear();
            ui->Edit5->setFocus();
            break;
        case Check::Field::None:
            break;
        }
        return;
    }
    if (!CreateError(Msg::SaveQuestion))
        return;

    // Only the names and the level go into the Operator; the password is passed to AddOperator on
    // its own.
    Operator op;
    op.LastName = in.LastName;
    op.FirstName = in.FirstName;
    op.NicName = in.NicName;
    op.AccessLevel = in.AccessLevel;
    QString error;
    switch (m_dm.AddOperator(op, in.Password, &error)) {
    case TDM1::Save::Saved:
        reset();
        break;
    case TDM1::Save::DuplicateName:
        // A duplicate nickname keeps all the input and puts focus on the nickname for correction.
        CreateError(Msg::DuplicateName);
        ui->Edit3->setFocus();
        break;
    // Any other result shows CannotSave and keeps the input, since reset runs only after a
    // successful save.
    default:
        if (!error.isEmpty())
            qWarning("teldrum: cannot add the operator: %s", qPrintable(error));
        CreateError(Msg::CannotSave);
        break;
    }
}

} // namespace teldrum

/*
 * Lets the user pick a ledger account under a group. CollMoienLookups runs both lookups and asks
 * groupAllowed, through ledgerEnterAllowed, before the ledger lookup may take the focus.
 * groupAllowed finds the chosen group in DM1->CollQuery1 and hands its Kind, Kind1 and Kind2 to
 * pickerGroupAllowed. BitBtn3 opens the new ledger account window and returns the focus to the
 * ledger lookup.
 */
#include "client/ledger/chart/selectmoienform1.h"

#include "client/ledger/chart/chartguards.h"
#include "client/parts/chart/collmoienlookups.h"
#include "client/shell/dblookupframe1.h"
#include "client/shell/dm1.h"
#include "client/shell/mainform.h"
#include "client/shell/windowregistry.h"
#include "common/ui/tmb.h"
#include "ui_selectmoienform1.h"

namespace korvalis {

TSelectMoienForm1::TSelectMoienForm1(QWidget *parent)
    : TBaseForm(parent), ui(std::make_unique<Ui::SelectMoienForm1>())
{
    ui->setupUi(this);
    setEnterMovesFocus(true);
    m_accounts = new CollMoienLookups(ui->DBLookupFrame12, ui->DBLookupFrame11, this);
    m_accounts->ledgerEnterAllowed = [this] { return groupAllowed(); };
    connect(ui->BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui->BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->BitBtn3, &QPushButton::clicked, this, [this] {
        Windows().show(QStringLiteral("TNewMoienForm1"));
        ui->DBLookupFrame11->setFocus();
    });
}

TSelectMoienForm1::~TSelectMoienForm1() = default;

void TSelectMoienForm1::showEvent(QShowEvent *event)
{
    TBaseForm::showEvent(event);
    // Enabled only when a main form exists and offers item N49; otherwise the button stays
    // disabled for this showing.
    ui->BitBtn3->setEnabled(MainForm && MainForm->itemOffered(QStringLiteral("N49")));
    m_accounts->bindLists(false);
    // The group box is prefilled with the same fixed title on every showing.
    ui->DBLookupFrame12->Edit1->setText(QStringLiteral("سود فروش و تخفيف"));
    ui->DBLookupFrame12->setFocus();
}

bool TSelectMoienForm1::DBLookupFrame11Enter()
{
    return m_accounts->enterLedger();
}

bool TSelectMoienForm1::groupAllowed()
{
    ClientDataSet *groups = DM1->CollQuery1;
    const qint64 coll = ui->DBLookupFrame12->DBLookupComboBox1->KeyValue().toLongLong();
    // Locate runs only on an active list, and a key it cannot find counts as not allowed. Locate
    // also moves CollQuery1's current row to the group, which the Kind read below depends on.
    const bool found = groups->Active() && groups->Locate(QStringLiteral("Coll"), coll);
    if (!found ||
        !pickerGroupAllowed(groups->FieldByName(QStringLiteral("Kind")).AsInteger(), Kind1, Kind2)) {
        ui->DBLookupFrame12->setFocus();
        // The user stays on the group lookup after this message, and false keeps the ledger lookup
        // from taking the focus.
        MB->ShowMessage(QStringLiteral("امكان انتخاب اين حساب كل  وجود ندارد."));
        return false;
    }
    return true;
}

} // namespace korvalis

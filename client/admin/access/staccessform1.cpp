/*
 * Edits which storages each access level may use. The first grid lists every storage, and the
 * second lists the StorageAccess rows filtered to the chosen level. Showing the window opens both
 * lists, fills the level combo (preferring level 2) and applies the chosen level. The filter
 * predicate reads m_level, so choosing a level filters the rows again. Adding and removing change
 * only the local rows; Confirm sends them to the server and closes on success, and closing the
 * data drops whatever was not confirmed.
 */
#include "client/admin/access/staccessform1.h"

#include "client/admin/access/levellist.h"
#include "client/parts/grid/gridbinding.h"
#include "client/shell/clientcatalogue.h"
#include "client/shell/dm1.h"
#include "common/ui/tmb.h"
#include "platform/core/wire/client.h"
#include "ui_staccessform1.h"

#include <stdexcept>

namespace korvalis {

namespace {

// The storages and the storages of a level, as the two grids show them.
const GridColumn kStorages[] = {{"StorageNo", u"شماره انبار"}, {"StName", u"نام انبار"}};
const GridColumn kLevelStorages[] = {{"StorageNo", u"شماره انبار"}};

// Reads the AccessLevel of the current row of ds; the filter predicate calls it for each row it
// tests.
int level(ClientDataSet &ds)
{
    return ds.FieldByName(QStringLiteral("AccessLevel")).AsInteger();
}

} // namespace

TStAccessForm1::TStAccessForm1(QWidget *parent) : TBaseForm(parent), ui(std::make_unique<Ui::StAccessForm1>())
{
    ui->setupUi(this);
    new GridBinding(ui->DBGrid1, DM1->StName, QList<GridColumn>(std::begin(kStorages), std::end(kStorages)),
                    this);
    new GridBinding(ui->DBGrid2, DM1->StorageAccess,
                    QList<GridColumn>(std::begin(kLevelStorages), std::end(kLevelStorages)), this);
    connect(ui->DBLookupComboBox1, &QComboBox::currentIndexChanged, this,
            &TStAccessForm1::DBLookupComboBox1Click);
    connect(ui->BitBtn1, &QPushButton::clicked, this, &TStAccessForm1::BitBtn1Click);
    connect(ui->BitBtn2, &QPushButton::clicked, this, &TStAccessForm1::BitBtn2Click);
    connect(ui->BitBtn3, &QPushButton::clicked, this, &TStAccessForm1::BitBtn3Click);
    connect(ui->BitBtn4, &QPushButton::clicked, this, &QDialog::reject);
}

TStAccessForm1::~TStAccessForm1()
{
    if (DM1)
        closeData();
}

void TStAccessForm1::closeData()
{
    // Closing drops the changes not confirmed.
    ClientDataSet *rights = DM1->StorageAccess;
    rights->Close();
    rights->setFiltered(false);
    rights->setFilter({});
    DM1->AL->Close();
}

void TStAccessForm1::showEvent(QShowEvent *event)
{
    TBaseForm::showEvent(event);
    ClientDataSet *storages = DM1->StName;
    if (!storages->Active())
        storages->Open();
    ClientDataSet *rights = DM1->StorageAccess;
    rights->Close();
    // The filter is set before Open, so the rows come in filtered. Until the combo handler below
    // runs, m_level still holds the previous level, or 0 on the first show.
    rights->setFilter([this](ClientDataSet &ds) { return level(ds) == m_level; });
    rights->setFiltered(true);
    rights->Open();
    TMB::SetGridColumnWidths(ui->DBGrid1);
    TMB::SetGridColumnWidths(ui->DBGrid2);

    fillLevelCombo(ui->DBLookupComboBox1, 2);
    // The handler is called directly because the combo's signals are blocked while it is filled,
    // so no index change reaches it.
    DBLookupComboBox1Click();
}

void TStAccessForm1::DBLookupComboBox1Click()
{
    const QVariant chosen = ui->DBLookupComboBox1->currentData();
    // A combo without data gives level 0, which, like level 1, leaves the three editing buttons
    // disabled.
    m_level = chosen.isValid() ? chosen.toInt() : 0;
    ClientDataSet *rights = DM1->StorageAccess;
    if (rights->Active()) {
        // The predicate reads m_level: filtering again shows the new level.
        rights->setFiltered(false);
        rights->setFiltered(true);
    }
    // The administrators use every storage: nothing to edit for them.
    const bool editable = m_level != 1 && m_level != 0;
    for (QWidget *w : {static_cast<QWidget *>(ui->BitBtn1), static_cast<QWidget *>(ui->BitBtn2),
                       static_cast<QWidget *>(ui->BitBtn3)})
        w->setEnabled(editable);
    // Exactly one of Label2 and Label3 is shown: Label3 only for level 1.
    ui->Label2->setVisible(m_level != 1);
    ui->Label3->setVisible(m_level == 1);
    if (m_level == 1 && DM1->StName->Active())
        DM1->StName->First();
}

void TStAccessForm1::BitBtn1Click()
{
    ClientDataSet *storages = DM1->StName;
    ClientDataSet *rights = DM1->StorageAccess;
    if (m_level == 0 || m_level == 1 || !storages->Active() || storages->IsEmpty() || !rights->Active())
        return;
    const int storage = storages->FieldByName(QStringLiteral("StorageNo")).AsInteger();
    // A pair already listed is refused with a message instead of being appended; for example,
    // level 3 with storage 5 when that row exists.
    if (rights->Locate(QStringLiteral("AccessLevel;StorageNo"), QVariantList{m_level, storage})) {
        ClientCreateError(ClientMessage::StorageExists);
        return;
    }
    // When the append fails, a row still in insert state is cancelled, so no half-filled row stays
    // in the list. Only a successful add moves the storage grid on.
    const bool added = saveGuarded(
        [&] {
            rights->Append();
            rights->FieldByName(QStringLiteral("AccessLevel")).setAsInteger(m_level);
            rights->FieldByName(QStringLiteral("StorageNo")).setAsInteger(storage);
            rights->Post();
        },
        [rights] {
            if (rights->State() == DataSetState::Insert)
                rights->Cancel();
        });
    if (!added)
        return;
    // Advancing the storage grid lets repeated clicks add consecutive storages. Once past the last
    // storage, focus moves to Confirm.
    storages->Next();
    if (storages->Eof())
        ui->BitBtn3->setFocus();
}

void TStAccessForm1::BitBtn2Click()
{
    ClientDataSet *rights = DM1->StorageAccess;
    if (m_level == 0 || m_level == 1 || !rights->Active() || rights->IsEmpty())
        return;
    // Whether the current row is the last must be read before Delete, because deleting moves the
    // position.
    const bool last = rights->RecNo() == rights->RecordCount();
    rights->Delete();
    if (last)
        ui->DBGrid1->setFocus();
}

void TStAccessForm1::BitBtn3Click()
{
    ClientDataSet *rights = DM1->StorageAccess;
    const bool applied = saveGuarded([rights] {
        // Nothing is sent when there are no pending changes. A server refusal throws the first
        // update error's text, so the window stays open with the changes kept.
        if (rights->ChangeCount() > 0 && rights->ApplyUpdates(0) > 0)
            throw ServerError(QStringLiteral("server"), rights->UpdateErrors().first().failure);
    });
    if (applied)
        accept();
}

} // namespace korvalis

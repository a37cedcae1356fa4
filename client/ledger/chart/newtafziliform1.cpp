/*
 * Collects a ledger account and a title for a new detail account, listing the ledger account's
 * existing detail accounts in DBGrid1 through m_details, a dataset of the form's own on the
 * TafziliOfMoien command. CollMoienLookups drives the group and ledger lookups; leaving the ledger
 * lookup, or a change of its text while its list is closed, runs FillGrid, which reopens m_details
 * for the current ledger. BitBtn1Click tests the title against the rows m_details holds, runs
 * NewTafzili through DM1->ClientDataSet2 and reloads the grid. done closes m_details and then the
 * lookup lists.
 */
#include "client/ledger/chart/newtafziliform1.h"

#include "client/ledger/chart/chartguards.h"
#include "client/parts/chart/collmoienlookups.h"
#include "client/parts/grid/gridbinding.h"
#include "client/shell/clientcatalogue.h"
#include "client/shell/dblookupframe1.h"
#include "client/shell/dm1.h"
#include "common/ui/tmb.h"
#include "ui_newtafziliform1.h"

namespace korvalis {

TNewTafziliForm1::TNewTafziliForm1(QWidget *parent)
    : TBaseForm(parent), ui(std::make_unique<Ui::NewTafziliForm1>())
{
    ui->setupUi(this);
    setEnterMovesFocus(true);
    m_details = new ClientDataSet(QStringLiteral("TafziliOfMoien"), this);
    m_details->setRemoteServer(&DM1->DCom1);
    m_details->setProviderName(QStringLiteral("DSP1"));
    // The binding is parented to the form, so Qt deletes it with the window.
    new GridBinding(ui->DBGrid1, m_details, {{"TafziliName", u"عنوان حساب"}, {"TafziliCode", u"کد"}}, this);
    m_accounts = new CollMoienLookups(ui->DBLookupFrame12, ui->DBLookupFrame11, this);
    m_accounts->afterLedgerExit = [this] { FillGrid(); };
    connect(ui->DBLookupFrame11->Edit1, &QLineEdit::textChanged, this, [this](const QString &text) {
        // A change made while the drop-down list is open, or one that empties the text, does not
        // reload the grid.
        if (!text.isEmpty() && !ui->DBLookupFrame11->DBLookupComboBox1->ListVisible())
            FillGrid();
    });
    connect(ui->BitBtn1, &QPushButton::clicked, this, &TNewTafziliForm1::BitBtn1Click);
    connect(ui->BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
}

TNewTafziliForm1::~TNewTafziliForm1() = default;

void TNewTafziliForm1::showEvent(QShowEvent *event)
{
    TBaseForm::showEvent(event);
    m_accounts->bindLists(true);
    ui->DBLookupFrame12->setFocus();
    ui->Edit1->clear();
}

void TNewTafziliForm1::done(int result)
{
    m_details->Close();
    m_accounts->closeLists();
    TBaseForm::done(result);
}

void TNewTafziliForm1::DBLookupFrame11Enter()
{
    m_accounts->enterLedger();
}

int TNewTafziliForm1::moien() const
{
    return m_accounts->ledger();
}

void TNewTafziliForm1::FillGrid()
{
    // Command and parameter are set between Close and Open, so the reopened list belongs to the
    // ledger the lookup holds now.
    m_details->Close();
    m_details->setCommandText(QStringLiteral("TafziliOfMoien"));
    m_details->ParamByName(QStringLiteral("MoienNo")).setValue(moien());
    m_details->Open();
}

void TNewTafziliForm1::BitBtn1Click()
{
    const QString title = ui->Edit1->text();
    bool taken = false;
    // Only loaded rows are tested: while m_details is closed taken stays false. The scan moves
    // m_details' current row, leaving it just past the match or at the end.
    if (m_details->Active()) {
        m_details->First();
        while (!m_details->Eof() && !taken) {
            // Exact QString comparison, so titles differing only in case or spacing count as
            // different.
            taken = m_details->FieldByName(QStringLiteral("TafziliName")).AsString() == title;
            m_details->Next();
        }
    }
    const CheckMessage check = newTafziliCheck(title, taken);
    if (check) {
        AnyCreateError(*check);
        ui->Edit1->setFocus();
        return;
    }
    if (!ClientCreateError(ClientMessage::SaveNamedQuestion, QString()))
        return;
    // The ledger is read before the guarded statement, which binds it as MoienNo.
    const int ledger = moien();
    if (!saveGuarded([&] {
            ClientDataSet *ds = DM1->ClientDataSet2;
            ds->setCommandText(QStringLiteral("NewTafzili"));
            ds->ParamByName(QStringLiteral("MoienNo")).setValue(ledger);
            ds->ParamByName(QStringLiteral("TafziliName")).setValue(title);
            ds->Execute();
        })) {
        // After a failed save the title stays for another try.
        ui->Edit1->setFocus();
        return;
    }
    ui->Edit1->clear();
    // Reloading shows the new account and lets the next duplicate test see it.
    FillGrid();
    ui->Edit1->setFocus();
}

} // namespace korvalis

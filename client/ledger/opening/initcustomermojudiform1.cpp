/*
 * Collects each party's opening balance as a debit or a credit and posts the balances as opening
 * voucher L4. loadBoxes splits the stored signed Mojudi into Edit1 and Edit2. storeBoxes writes
 * their difference back through Edit and Post, and passOver lets the base skip the miscellaneous
 * party. post builds one balance for each other party, sends the voucher rows and the step mark,
 * then applies the edited Mojudi values to the server. It reports success only when all three
 * succeed.
 */
#include "client/ledger/opening/initcustomermojudiform1.h"

#include "client/ledger/cheques/chequecalls.h"
#include "client/parts/grid/gridbinding.h"
#include "client/shell/dm1.h"
#include "common/core/errorlog.h"
#include "platform/core/wire/client.h"
#include "ui_initcustomermojudiform1.h"

#include <stdexcept>

namespace korvalis {

namespace {

const QString kPartyMojudi = QStringLiteral("Mojudi");
const QString kCName = QStringLiteral("CName");

const QList<GridColumn> kPartyColumns{
    {"CName", u"نام طرف حساب", 220},
    {"Mojudi", u"مانده", 130, ColumnFormat::Money},
};

} // namespace

TInitCustomerMojudiForm1::TInitCustomerMojudiForm1(QWidget *parent)
    : TOpeningBalanceForm(parent), ui(std::make_unique<Ui::InitCustomerMojudiForm1>())
{
    ui->setupUi(this);
    ui->Edit1->setMaxLength(19);
    ui->Edit2->setMaxLength(19);
    wire(DM1->Customers, ui->DBGrid1, ui->DBEdit1, {ui->Edit1, ui->Edit2},
         {ui->BitBtn1, ui->BitBtn2, ui->BitBtn3, ui->BitBtn4, ui->BitBtn5});
    // Edit3 searches on the party name as it is typed.
    wireSearch(ui->Edit3, kCName);
    m_binding = new GridBinding(ui->DBGrid1, DM1->Customers, kPartyColumns, this);
}

TInitCustomerMojudiForm1::~TInitCustomerMojudiForm1() = default;

bool TInitCustomerMojudiForm1::isMiscellaneous(const QString &name)
{
    // The name is trimmed, so surrounding spaces in the stored name still match.
    return name.trimmed() == QStringLiteral("متفرقه");
}

void TInitCustomerMojudiForm1::showEvent(QShowEvent *event)
{
    readStep(QStringLiteral("L4"));
    m_list->Close();
    m_list->Open();
    settle();
    TOpeningBalanceForm::showEvent(event);
}

bool TInitCustomerMojudiForm1::passOver() const
{
    return isMiscellaneous(m_list->FieldByName(kCName).AsString());
}

void TInitCustomerMojudiForm1::loadBoxes()
{
    const bool any = !m_list->IsEmpty();
    // Example: Mojudi 500 shows as 500 debit and 0 credit, -300 as 0 and 300, and 0 as both 0.
    const qint64 balance = any ? m_list->FieldByName(kPartyMojudi).AsInt64() : 0;
    ui->DBEdit1->setText(any ? m_list->FieldByName(kCName).AsString() : QString());
    ui->Edit1->setValue(balance > 0 ? balance : 0);
    ui->Edit2->setValue(balance > 0 ? 0 : -balance);
}

bool TInitCustomerMojudiForm1::storeBoxes()
{
    // The miscellaneous party's row is left untouched, yet storing still succeeds, so navigation
    // goes on.
    if (isMiscellaneous(m_list->FieldByName(kCName).AsString()))
        return true;
    m_list->Edit();
    // Example: debit 0 and credit 300 store -300; debit 200 and credit 50 store 150.
    m_list->FieldByName(kPartyMojudi).setValue(ui->Edit1->value() - ui->Edit2->value());
    m_list->Post();
    return true;
}

bool TInitCustomerMojudiForm1::post()
{
    // post succeeds only when the guarded block ran to its end and saveGuarded also reports
    // success.
    bool applied = false;
    const bool saved = saveGuarded([&] {
        QList<OpeningBalance> balances;
        for (m_list->First(); !m_list->Eof(); m_list->Next()) {
            if (isMiscellaneous(m_list->FieldByName(kCName).AsString()))
                continue;
            const qint64 balance = m_list->FieldByName(kPartyMojudi).AsInt64();
            // The cash detail account of the party (0 today); asked only for
            // a balance that makes a row.
            const int tafzili =
                balance == 0
                    ? 0
                    : NaghdiOrAmaniCustomer(m_list->FieldByName(QStringLiteral("CID")).AsInteger(), true);
            balances.append({m_list->FieldByName(QStringLiteral("MoienNo")).AsInteger(), tafzili, balance});
        }
        sendPendingRows(openingVoucherRows(balances, partyRowDescr(), partyTotalDescr()));
        saveStep();
        // The voucher stands; the balances are the parties' own from here.
        if (m_list->ApplyUpdates(-1) > 0)
            throw ServerError(QStringLiteral("server"), m_list->UpdateErrors().first().failure);
        applied = true;
    });
    return saved && applied;
}

} // namespace korvalis

/*
 * Wires two lookup frames so the ledger account list follows the chosen general account. The
 * constructor sets each combo's key and list fields and installs the panels' exit and enter
 * handlers. bindLists points both combos at the data module's queries when the window shows,
 * enterLedger reopens the ledger query filtered by the general account's key, and closeLists
 * closes both queries when the window closes.
 */
#include "client/parts/chart/collmoienlookups.h"

#include "client/shell/dblookupframe1.h"
#include "client/shell/dm1.h"

#include <QLineEdit>

namespace korvalis {

CollMoienLookups::CollMoienLookups(TDBLookupFrame1 *groups, TDBLookupFrame1 *ledgers, QObject *parent)
    : QObject(parent), m_groups(groups), m_ledgers(ledgers)
{
    m_groups->DBLookupComboBox1->KeyField = QStringLiteral("Coll");
    m_groups->DBLookupComboBox1->ListField = QStringLiteral("CollName");
    m_ledgers->DBLookupComboBox1->KeyField = QStringLiteral("Moien");
    m_ledgers->DBLookupComboBox1->ListField = QStringLiteral("MoienName");
    m_groups->OnPanel1Exit = [this] {
        m_groups->Panel1Exit(m_groups->Panel1);
        DM1->SetCollCode(m_groups->Panel1);
    };
    m_ledgers->OnPanel1Exit = [this] {
        m_ledgers->Panel1Exit(m_ledgers->Panel1);
        // The ledger code is set against group(), so the general account lookup must already hold
        // its account when the ledger panel is left.
        DM1->SetMoienCode(m_ledgers->Panel1, group());
        if (afterLedgerExit)
            afterLedgerExit();
    };
    m_ledgers->OnPanel1Enter = [this] { enterLedger(); };
}

void CollMoienLookups::bindLists(bool everyGroup)
{
    m_groups->DBLookupComboBox1->ListSource = DM1->CollQuery1;
    m_ledgers->DBLookupComboBox1->ListSource = DM1->MoienQuery2;
    if (!everyGroup)
        return;
    // Close, set the parameter, then reopen: the query is rerun with X set to "%" so that every
    // general account is listed.
    DM1->CollQuery1->Close();
    DM1->CollQuery1->ParamByName(QStringLiteral("X")).setValue(QStringLiteral("%"));
    DM1->CollQuery1->Open();
}

void CollMoienLookups::closeLists()
{
    DM1->CollQuery1->Close();
    DM1->MoienQuery2->Close();
}

bool CollMoienLookups::enterLedger()
{
    if (ledgerEnterAllowed && !ledgerEnterAllowed())
        return false;
    ClientDataSet *ledgers = DM1->MoienQuery2;
    ledgers->Close();
    // A general account lookup with no value gives 0 through toLongLong, so the ledger query then
    // runs with Coll 0.
    ledgers->ParamByName(QStringLiteral("Coll"))
        .setValue(m_groups->DBLookupComboBox1->KeyValue().toLongLong());
    ledgers->ParamByName(QStringLiteral("X")).setValue(QStringLiteral("%"));
    ledgers->Open();
    return true;
}

int CollMoienLookups::group() const
{
    // The key comes back as a 64-bit number and is narrowed to int; an empty lookup yields 0.
    return int(m_groups->DBLookupComboBox1->KeyValue().toLongLong());
}

int CollMoienLookups::ledger() const
{
    return int(m_ledgers->DBLookupComboBox1->KeyValue().toLongLong());
}

} // namespace korvalis

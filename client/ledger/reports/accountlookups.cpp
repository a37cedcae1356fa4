/*
 * Builds the group and ledger lookup frames and keeps their lists in step with what was typed. The
 * frames are bound to data-module datasets, CollQuery1 for groups and MoienQuery2 for ledger
 * accounts, so coll, collKind and moien simply read those datasets' current rows. The ledger list
 * depends on the group: entering the ledger frame reopens MoienQuery2 on the current group.
 * Leaving either frame runs the frame's own exit step around the data module's code lookup.
 */
#include "client/ledger/reports/accountlookups.h"

#include "client/shell/dblookupframe1.h"
#include "client/shell/dm1.h"

#include <QGridLayout>
#include <QLabel>

namespace korvalis {

namespace {

// Returns 0 for a closed or empty dataset, and also when the field does not exist.
int currentInt(ClientDataSet *ds, const char *field)
{
    if (!ds->Active() || ds->IsEmpty())
        return 0;
    const Field *f = ds->FindField(QLatin1String(field));
    return f ? f->AsInteger() : 0;
}

TDBLookupFrame1 *makeFrame(QWidget *panel, QGridLayout *layout, int row, int column, const char *name,
                           const QString &caption, ClientDataSet *list, const char *key, const char *shown)
{
    auto *frame = new TDBLookupFrame1(panel);
    frame->setObjectName(QLatin1String(name));
    frame->setMinimumWidth(260);
    frame->DBLookupComboBox1->ListSource = list;
    frame->DBLookupComboBox1->KeyField = QLatin1String(key);
    frame->DBLookupComboBox1->ListField = QLatin1String(shown);
    // With no caption, the frame takes `column` itself. Otherwise the label takes `column` and the
    // frame `column + 1`, and the label's buddy is the frame's edit.
    if (caption.isEmpty()) {
        layout->addWidget(frame, row, column);
        return frame;
    }
    auto *label = new QLabel(caption, panel);
    label->setBuddy(frame->Edit1);
    layout->addWidget(label, row, column);
    layout->addWidget(frame, row, column + 1);
    return frame;
}

} // namespace

AccountLookups::AccountLookups(QWidget *panel, QGridLayout *layout, int row, int column,
                               const char *groupName, const char *ledgerName, bool withLedger,
                               const QString &groupCaption, const QString &ledgerCaption)
    : QObject(panel)
{
    m_group =
        makeFrame(panel, layout, row, column, groupName, groupCaption, DM1->CollQuery1, "Coll", "CollName");
    // Hooks the frame's exit so leaving the group box resolves the typed text.
    m_group->OnPanel1Exit = [this] { groupExit(); };
    if (withLedger) {
        m_ledger = makeFrame(panel, layout, row + 1, column, ledgerName, ledgerCaption, DM1->MoienQuery2,
                             "Moien", "MoienName");
        m_ledger->OnPanel1Enter = [this] { ledgerEnter(); };
        m_ledger->OnPanel1Exit = [this] { ledgerExit(); };
    }
}

int AccountLookups::coll() const
{
    return currentInt(DM1->CollQuery1, "Coll");
}

int AccountLookups::collKind() const
{
    return currentInt(DM1->CollQuery1, "Kind");
}

int AccountLookups::moien() const
{
    return currentInt(DM1->MoienQuery2, "Moien");
}

void AccountLookups::groupExit()
{
    // The frame's exit step runs, then the data module's code lookup, then the exit step again.
    // This way the frame shows the row the code lookup leaves current.
    m_group->Panel1Exit(m_group->Panel1);
    DM1->SetCollCode(m_group->Panel1);
    m_group->Panel1Exit(m_group->Panel1);
}

void AccountLookups::settleGroup()
{
    ClientDataSet *groups = DM1->CollQuery1;
    // The group counts as settled only when the list's current CollName equals the text in the
    // group box.
    const bool named = groups->Active() && !groups->IsEmpty() &&
                       groups->FieldByName(QStringLiteral("CollName")).AsString() == m_group->Edit1->text();
    if (!named)
        groupExit();
}

void AccountLookups::ledgerEnter()
{
    settleGroup();
    ClientDataSet *ledgers = DM1->MoienQuery2;
    // Closed before the Coll parameter is set, so Open lists the accounts of the group settled
    // just above.
    ledgers->Close();
    ledgers->ParamByName(QStringLiteral("Coll")).setValue(coll());
    ledgers->Open();
}

void AccountLookups::ledgerExit()
{
    // The typed text is looked up among the accounts of the group named,
    // whatever group the list was opened on while typing.
    settleGroup();
    // The parameter is set without reopening, so the lookups that follow work on the settled
    // group.
    DM1->MoienQuery2->ParamByName(QStringLiteral("Coll")).setValue(coll());
    m_ledger->Panel1Exit(m_ledger->Panel1);
    DM1->SetMoienCode(m_ledger->Panel1, coll());
    m_ledger->Panel1Exit(m_ledger->Panel1);
}

void AccountLookups::resolve()
{
    // The group goes first, because the ledger steps read coll() from it.
    groupExit();
    if (m_ledger) {
        ledgerEnter();
        ledgerExit();
    }
}

void AccountLookups::showMoien(int moien)
{
    // With moien of 0 or less, both edits are cleared and nothing is resolved.
    DM1->CollQuery1->Close();
    QString group, name;
    if (moien > 0) {
        DM1->GetMoienCollName(moien, group);
        DM1->GetMoienName(moien, name);
    }
    m_group->Edit1->setText(group);
    if (m_ledger)
        m_ledger->Edit1->setText(name);
    if (moien > 0)
        resolve();
}

void AccountLookups::showColl(int coll)
{
    ClientDataSet *groups = DM1->CollQuery1;
    groups->Close();
    // The first parameter is set positionally. If Locate finds no such group, the edits and the
    // key stay as they were.
    groups->Params()[0].setValue(QStringLiteral("%"));
    groups->Open();
    if (groups->Locate(QStringLiteral("Coll"), coll)) {
        m_group->Edit1->setText(groups->FieldByName(QStringLiteral("CollName")).AsString());
        m_group->DBLookupComboBox1->setKeyValue(coll);
    }
}

} // namespace korvalis

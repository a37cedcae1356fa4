#pragma once

#include <QObject>

class QGridLayout;
class QWidget;

namespace korvalis {

class TDBLookupFrame1;

// The group and ledger lookups of the account reports: the group lookup on
// DM1.CollQuery1 ("حساب كل:"), and, when asked for, the ledger lookup on
// DM1.MoienQuery2 ("حساب معين:") listing the ledger accounts of the group
// chosen. Entering the ledger lookup lists the group's accounts again;
// leaving a lookup resolves what was typed (a name, else a code) and
// chooses the first match. A report reads the current rows of the lists.
class AccountLookups : public QObject
{
    Q_OBJECT
public:
    // Puts the lookups into `layout` at (row, column), the ledger lookup
    // below the group lookup; the frames take their business names. A lookup
    // whose caption is empty gets no label of its own and stands at
    // `column` itself (its host names it, as a radio button's caption does).
    AccountLookups(QWidget *panel, QGridLayout *layout, int row, int column, const char *groupName,
                   const char *ledgerName, bool withLedger,
                   const QString &groupCaption = QStringLiteral("حساب كل:"),
                   const QString &ledgerCaption = QStringLiteral("حساب معين:"));

    TDBLookupFrame1 *group() const { return m_group; }
    TDBLookupFrame1 *ledger() const { return m_ledger; }

    // The current rows of the lists (0 when a list is closed or empty); the
    // group's Kind.
    int coll() const;
    int collKind() const;
    int moien() const;

    // Writes the names of a ledger account's group and of the account into
    // the edits and resolves both (0: both empty).
    void showMoien(int moien);
    // Opens the group list on every group and chooses the group `coll`.
    void showColl(int coll);
    // Leaves the lookups as leaving them does: resolves the typed texts.
    void resolve();

private:
    void groupExit();
    // Runs the group lookup's exit step when the group list's current row is
    // not the group its box names: the group box can be left for the ledger
    // box before its own exit step has run, and leaving it moves the list
    // to its first row.
    void settleGroup();
    void ledgerEnter();
    void ledgerExit();

    TDBLookupFrame1 *m_group;
    TDBLookupFrame1 *m_ledger = nullptr;
};

} // namespace korvalis

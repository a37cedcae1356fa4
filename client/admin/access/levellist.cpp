/*
 * Fills a level combo from the data module's level list, which several access windows share for
 * listing and choosing a level.
 */
#include "client/admin/access/levellist.h"

#include "client/shell/dm1.h"

#include <QComboBox>
#include <QSignalBlocker>

namespace korvalis {

void fillLevelCombo(QComboBox *combo, const QVariant &preferred)
{
    ClientDataSet *levels = DM1->AL;
    if (!levels->Active())
        levels->Open();
    // Clearing and refilling fire no index-change signals into the window's handlers; the blocker
    // releases them when the function returns.
    const QSignalBlocker quiet(combo);
    combo->clear();
    for (levels->First(); !levels->Eof(); levels->Next())
        combo->addItem(levels->FieldByName(QStringLiteral("AccessName")).AsString(),
                       levels->FieldByName(QStringLiteral("AccessLevel")).Value());
    // A preferred level that is invalid or not listed (findData gives -1) falls back to index 0,
    // so a preferred 2 missing from the list selects the first level.
    const int at = preferred.isValid() ? combo->findData(preferred) : -1;
    combo->setCurrentIndex(at >= 0 ? at : 0);
}

} // namespace korvalis

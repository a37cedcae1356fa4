#pragma once

#include <QVariant>

class QComboBox;

namespace korvalis {

// Fills a level combo from the data module's level list (opened when
// closed): each level's AccessName shown, its AccessLevel as the item's
// data. `preferred` is chosen when it is listed, else the first level.
// The combo's signals are held back meanwhile.
void fillLevelCombo(QComboBox *combo, const QVariant &preferred);

} // namespace korvalis

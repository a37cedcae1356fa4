#pragma once

#include <QStringList>

namespace korvalis {

// The banks offered when a bank name is typed: the cheque windows start their
// stored list from these, the new-bank window offers them as they stand.
QStringList commonBankNames();

} // namespace korvalis

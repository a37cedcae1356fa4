#pragma once

// While a PersianKeys lives, the program's Persian key map is on, as the
// client starts: a window test types as a user of the client types. The map
// goes back to English when it ends.

#include "platform/ui/persiankeymap.h"

namespace testing {

class PersianKeys
{
public:
    PersianKeys() { korvalis::PersianKeyMap::instance()->setPersian(); }
    ~PersianKeys() { korvalis::PersianKeyMap::instance()->setEnglish(); }
    PersianKeys(const PersianKeys &) = delete;
    PersianKeys &operator=(const PersianKeys &) = delete;
};

} // namespace testing

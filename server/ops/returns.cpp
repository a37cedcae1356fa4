// Purchase and sales returns.

#include "server/dispatch/dispatcher.h"
#include "server/ops/ops.h"

namespace korvalis {

void registerReturns(Dispatcher &d)
{
    Registrar r(d, Area::Returns);
}

} // namespace korvalis

// The session's datasets and database.

#include "server/dispatch/dispatcher.h"
#include "server/ops/ops.h"
#include "server/session/tkorvalis.h"

namespace korvalis {

namespace ops {
namespace {

// Drops the session's pending rows; the session keeps no other open datasets
// between calls.
void CloseDataSets(TKorvalis &s, CallArgs &)
{
    s.closeDataSets();
}

// Every helper on period files uses a connection of its own per call, so
// there is no shared connection to close before a restore.
void CloseDB(TKorvalis &, CallArgs &) {}

} // namespace
} // namespace ops

void registerServerProgram(Dispatcher &d)
{
    Registrar r(d, Area::ServerProgram);
    r.add(u"CloseDataSets", ops::CloseDataSets);
    r.add(u"CloseDB", ops::CloseDB);
}

} // namespace korvalis

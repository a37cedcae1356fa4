#pragma once

#include "platform/core/wire/server.h"

#include <memory>

namespace korvalis {

class Dispatcher;

// The dispatcher of every session, with the handlers of all operations the
// server carries out; built once, shared read-only by the session threads.
const Dispatcher &serverDispatcher();

// Creates the session of one accepted connection: a TKorvalis object on the
// connection's thread, fed with that connection's requests.
std::unique_ptr<SessionHandler> makeServerSession(const SessionInfo &info);

} // namespace korvalis

#pragma once

#include <QString>

namespace korvalis::wire {

// The code of the server's refusal when the last WireClient::connectToServer()
// of this thread failed on one ("busy": the server serves as many connections
// as it may); empty when it connected or failed for another reason. Kept per
// thread, as a connection attempt runs on the thread that asks for it.
QString lastConnectRefusal();

} // namespace korvalis::wire

#pragma once

namespace korvalis {

class Dispatcher;

// Each area of the server registers the handlers of its operations.
void registerProgramOps(Dispatcher &d);  // CloseDataSets, CloseDB
void registerPresenceOps(Dispatcher &d); // handshake, login, presence, working date, messages, backup mode
void registerSettingsOps(Dispatcher &d); // settings kept by the server, the connection's cash box
void registerVoucherOps(Dispatcher &d);  // manual vouchers, corrections, reversals, pending rows
void registerChartOps(Dispatcher &d);    // chart of accounts and balances

} // namespace korvalis

#pragma once

#include <QString>

namespace korvalis {

// Where a SIP line answers: the account it registers (or, without a server,
// the local address and port it listens on without registration).
struct SipAccount
{
    QString name;         // shown in the device list; empty: built from the rest
    QString server;       // registrar "host[:port]"; empty: no registration
    QString user;         // account user (also the contact's user)
    QString password;     // digest password of the account; never logged or shown
    QString localAddress; // address to listen on; empty: the machine's default address
    quint16 localPort = 5060;

    // The name of the line in the device list (never the password).
    QString displayName() const;
};

} // namespace korvalis

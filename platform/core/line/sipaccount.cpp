/*
 * Builds the device-list name of a SIP account: its own name, else user@server, else the local
 * address ("*" when empty) and port.
 */
#include "platform/core/line/sipaccount.h"

namespace korvalis {

QString SipAccount::displayName() const
{
    if (!name.isEmpty())
        return name;
    if (!server.isEmpty())
        return QStringLiteral("SIP %1@%2").arg(user, server);
    return QStringLiteral("SIP %1:%2")
        .arg(localAddress.isEmpty() ? QStringLiteral("*") : localAddress)
        .arg(localPort);
}

} // namespace korvalis

#pragma once

#include <QtGlobal>

namespace korvalis {

// The value the client passes to ExportAll right after connecting; the same
// in the client and the server.
inline constexpr qint32 kHandshakeValue = 0x4B525631; // "KRV1"

} // namespace korvalis

#pragma once

#include <QString>

namespace korvalis {

// The playing time of a wave file from its header (byte rate at offset 28),
// capped at one minute; 0 when the file is missing or not a RIFF wave.
int waveDurationMs(const QString &path);

} // namespace korvalis

#pragma once

#include <QString>

namespace teldrum {

// The file of a wave path as the settings and prompt lists name it: a path
// relative to the program's folder (".\Sound\Greeting1.Wav", "Snd/5.wav") is
// taken inside the home folder, each part of it matched without regard to
// letter case ("sound/greeting1.wav" finds "Sound/Greeting1.Wav"); "\" and
// "/" both separate folders. An absolute path (a file the operator chose)
// is returned as it is. An empty path gives an empty text.
QString waveFile(const QString &path);

} // namespace teldrum

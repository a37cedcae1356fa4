#pragma once

#include <QFont>
#include <QString>

class QApplication;

namespace korvalis {

// The fonts the windows and reports name ("Tahoma", "B Zar", "B Titr",
// "Lotus", "Arial", "Courier New") are not installed on the machines the
// suite runs on. This is the one place that maps each of them to an
// installed family:
//   Tahoma -> Noto Sans Arabic, B Zar -> Noto Naskh Arabic,
//   B Titr / Titr -> Titr, Lotus -> Nazli,
//   Arial -> DejaVu Sans, Courier New -> DejaVu Sans Mono.
// Names are compared without regard to letter case; any other name is
// returned unchanged.
QString fontFamily(const QString &name);

// A font of the given design name and point size (size <= 0 keeps Qt's default
// size), with the family mapped as above.
QFont mappedFont(const QString &name, qreal pointSize = -1);

// The font every window uses unless it sets its own: "Tahoma" at the size
// the windows were laid out for.
QFont windowFont();

// Registers the mapping with Qt's font substitution table, so that a
// QFont("B Zar") anywhere resolves to the mapped family, then makes every
// window of the application right to left and sets windowFont() as the
// application font. Called once by each program at start-up (and by widget
// tests).
void installFonts();
void applyApplicationLook(QApplication &app);

} // namespace korvalis

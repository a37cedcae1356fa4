#pragma once

#include <QColor>

class QWidget;

namespace korvalis {

// The background of the field being edited (the pale yellow of the
// system's tool tips, "clInfoBk").
QColor editingBackground();

// Paints `field` in the editing background (`editing` true) or back in the
// window's base colour.
void paintEditing(QWidget *field, bool editing);

// The field is painted in the editing background while it has the focus:
//
//     paintWhileFocused(ui->Edit7);
void paintWhileFocused(QWidget *field);

} // namespace korvalis

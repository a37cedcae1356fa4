#pragma once

#include <QString>

class QLabel;
class QWidget;

namespace korvalis {

// What a screen reader, or a check over the accessibility bus, reads of the
// client's lists:
//
// - A combo box is named by its accessible name (its label's caption, given
//   to it by the window) and reports the chosen row as its value; Qt itself
//   names a combo box on Linux by the row it shows, so that two lists of
//   storages read alike and neither says what it is for.
// - A lookup frame's drop-down list (TDBLookupComboBox) is a combo box too:
//   its name is its own or its frame's, its value the chosen row's text,
//   and its one child the list of rows, reachable whether it is dropped down
//   or not.
//
// Installed once, by the first window made (TBaseForm) or lookup list.
void installAccessibleInputs();

// A caption as it is read out: the Alt letter's marker "&" dropped ("&&"
// stands for one "&").
QString plainCaption(const QString &caption);

// The caption of the label whose buddy `input` is, searched over the
// input's window; empty when no label names it.
QString buddyCaption(const QWidget *input);

// A list that drops down from a box as a window of its own (a combo box's
// list, a lookup frame's list) is named as the box it drops from (its
// caption), so that a screen reader entering the list says what it is for,
// not a bare "list". Called as the list shows (ApplicationFilter); a name the
// list was given by its window stays. Any other widget is left alone.
void nameDroppedList(QWidget *list);

// Names `input` by `caption` unless it has a name of its own: a name given
// here before is replaced, so that an input follows its label when a window
// changes the label's caption (one window, several uses). The widget that
// takes the input's focus (its focus proxy: a lookup frame's text box) is
// named the same way. An empty caption changes nothing.
void nameByCaption(QWidget *input, const QString &caption);

// Shows `caption` on `label` and names the label's buddy by it: a caption a
// window changes while it is shown ("تخفيف:" or "اضافه وجه:" over one
// field) is what the field is heard as.
void setCaption(QLabel *label, const QString &caption);

} // namespace korvalis

#pragma once

// A band model as the labels of a window, so that the layout editor
// (TPrintConfigForm1) and TMB::LoadPrintFormInfo reach its elements by name:
// one QLabel per element, never shown, named as the element, with the
// property "dataField" on a data-bound text, in one band widget per band
// stacked as the report prints them. The labels hold the layout's state
// (captions, fonts, positions); the report reads it back from them.

#include "client/print/invoicebands.h"

class QWidget;

namespace korvalis {

// Makes the hidden container `name` ("QuickRep2") in `form` with a label
// per element; returns the container.
QWidget *createBandLabels(QWidget *form, const QString &name, const QList<BandElement> &elements);
// Writes the elements' captions, fonts and boxes into their labels.
void writeBandLabels(QWidget *container, const QList<BandElement> &elements);
// The elements as their labels now hold them: `design` gives each its
// band, alignment and the rest the labels do not keep.
QList<BandElement> readBandLabels(const QWidget *container, QList<BandElement> design);

} // namespace korvalis

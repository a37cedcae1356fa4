#pragma once

#include "platform/ui/reportpage.h"

#include <QList>
#include <QString>

namespace korvalis {

// One barcode label of the item search: the item number as a Code 128
// symbol and "name model" under it.
struct ItemLabel
{
    QString code; // the ItemID in decimal
    QString text; // ItemName, a blank, Model
};

// The item search's labels, one below the other: landscape paper (the one
// the printer has, inside what it prints), 5 mm margins, each label the symbol (X-dimension 10, its digits
// below it) with the text under it in 5-point Tahoma (through the font map), centred and wrapped to the
// label's width. The rows are held in memory.
class ItemLabels : public ReportDocument
{
public:
    explicit ItemLabels(QList<ItemLabel> labels) : m_labels(std::move(labels)) {}
    PageSetup pageSetup() const override;
    int render(PageCanvas &canvas) override;

    // Report units: the width of a label and the height of its symbol.
    static double labelWidth();
    static double barcodeHeight();

private:
    QList<ItemLabel> m_labels;
};

} // namespace korvalis

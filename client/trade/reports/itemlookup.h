#pragma once

class QGridLayout;
class QWidget;

namespace korvalis {

class StockItemEntry;
class TDBLookupFrame1;

// The item name frame (DBLookupFrame12) and model frame (DBLookupFrame13)
// of a report, labelled in `layout` at (row, column) and (row + 1,
// column), driven by the storage windows' item entry (a code or barcode
// typed as the name, the models of a name); the entry's unit list and
// quantity stay hidden, a report has no use for them.
struct ItemLookup
{
    TDBLookupFrame1 *name = nullptr;
    TDBLookupFrame1 *model = nullptr;
    StockItemEntry *entry = nullptr;
};
ItemLookup addItemLookup(QWidget *panel, QGridLayout *layout, int row, int column, QWidget *owner);

} // namespace korvalis

#pragma once

#include <QObject>
#include <QString>
#include <functional>

class QComboBox;
class QLabel;

namespace korvalis {

class QuantityEdit;
class TDBLookupFrame1;

// The item entry the stock-taking and transfer windows share: the name
// frame over TDM1.ItemQuery1, the model frame over TDM1.ItemQuery2, the
// unit list (the item's Unit1, then Unit2), the quantity and the stock hint
// shown while the quantity has the focus.
//
// - A number typed as the name where no name matches is read as an item code
//   or barcode: name and model are filled in and the focus goes to the model.
// - Entering the model lists the name's models and, when the model is empty,
//   takes the first; leaving it finds the item and fills the unit list.
// - Leaving the name empty towards the model runs `onNameLeftEmpty` (the
//   window sends the focus to the end of its entry).
class StockItemEntry : public QObject
{
    Q_OBJECT
public:
    StockItemEntry(TDBLookupFrame1 *name, TDBLookupFrame1 *model, QComboBox *units, QuantityEdit *quantity,
                   QLabel *hint, QObject *parent);

    std::function<void()> onNameLeftEmpty;

    // Opens the name list and clears name, model, unit list and quantity.
    void prepare();
    void clear();
    // Looks the typed name and model up in TDM1.ItemQuery2; true when an
    // item matches (it is then the query's current row). Fills the unit list
    // when it is empty or lists another item's units.
    bool findItem();
    // Of the item found (findItem): its number, cost price as text and the
    // entered quantity in its first unit (the unit list's entry decides).
    int itemId() const;
    QString midBuy() const;
    double quantity() const;
    QString name() const;
    QString model() const;
    // Client question 21 for an unknown item; on yes the new-item window
    // opens with the typed name and model and the focus returns to the name.
    void askNewItem();

private:
    void nameLeft();
    void modelEntered();
    void modelLeft();
    void fillUnits();
    void showStockHint();

    TDBLookupFrame1 *m_name;
    TDBLookupFrame1 *m_model;
    QComboBox *m_units;
    QuantityEdit *m_quantity;
    QLabel *m_hint;
    int m_unitsOf = 0; // the item whose units the list shows
};

// Opens TDM1.UserStorage on the storages the operator's access level may use
// (all of them for an administrator).
void openUserStorage();

} // namespace korvalis

#pragma once

#include <QString>
#include <QtGlobal>

namespace korvalis {

class PeriodDb;
class Posting;

// The next item number: the highest ItemID of Storage plus 1 (1 for none).
int GetNextItemID(PeriodDb &db);

// A new item as the client describes it.
struct NewItemData
{
    QString ItemName;
    QString Model;
    QString Unit1;
    QString Unit2;
    double Div1 = 0;
    double Min = 0;
    double Max = 0;
    qint64 SelPrice = 0;
    qint64 CollSelPrice = 0;
    double MinColl = 0;
    QString BarCode; // empty: no barcode
    int Kind = 0;    // ItemKinds
    int MoienNo = 0;
    int TafziliNo = 0; // the item group
    double NumForBarCode = 0;
};

// The writers of the item master, item groups and barcodes, inside one
// posting's transaction. Each throws std::runtime_error with the reason
// (a refused barcode, the database's message) on failure; the posting then
// rolls back.
//
// Barcodes: an item carries any number of barcodes, exactly one of them its
// default once it has any; each says how many units one scan stands for. A
// barcode text (compared as text, letter case ignored) stands on one item
// only, so a scan or a typed code always finds one item.
class ItemWriter
{
public:
    explicit ItemWriter(Posting &posting);

    // Writes the item under the next item number, visible, with no stock and
    // cost price 0, and its barcode (when given) as its default; answers the
    // number. A barcode another item carries fails the whole item; an item
    // of the same name and model is refused with the new-item window's
    // message (2).
    // Example: the first item of an empty period is 1; NewItem with BarCode
    // "6260000000011" gives item 1 the default barcode "6260000000011".
    int NewItem(const NewItemData &item);

    // Creates, renames or (remove) deletes the item group `tafziliNo` together
    // with its three detail accounts of that number under the ledger accounts
    // of purchases (5201), sales (5101) and 1601, named after the group.
    // Example: InsertUpdateStGroup(3, "لوازم", false) on a new number writes
    // the group and the detail accounts 5201/3, 5101/3 and 1601/3 "لوازم".
    // A new group of another group's title is refused (shared message 6).
    // A tafziliNo below 0 adds a group under the next free number, chosen
    // inside the posting, so that an add never lands on an existing group;
    // an existing number is a change. A change or deletion from the group
    // window carries the title the window read (`loadedName`, not empty);
    // a group another operator renamed or deleted since is refused with
    // window message 121 and a Persian reason, writing nothing.
    void InsertUpdateStGroup(int tafziliNo, const QString &groupName, bool remove,
                             const QString &loadedName = QString());

    // Gives the item a barcode, or makes one of its barcodes its default:
    // - the item's first barcode becomes its default whatever isDefault says;
    // - a new barcode is added as a further barcode, or (isDefault) as the
    //   new default, which takes the flag from the item's previous default;
    // - a barcode the item already carries becomes its default (isDefault;
    //   its units per scan stay as they were);
    // - the default of another item is never touched.
    // Refused: an empty barcode, an unknown item, a barcode that another item
    // carries, and a barcode the item carries already when isDefault is off.
    // The barcode is saved as typedCode reads it (Latin digits), and one
    // stored before in Persian or Arabic-Indic digits is the same barcode.
    // Example: item 5 with default "A1"; SetBarCode("B2", 5, true, 12) adds
    // "B2" (12 units a scan) as its default and "A1" stays as a further one.
    void SetBarCode(const QString &typed, int itemId, bool isDefault, double numForBarCode);

    // Deletes barcode `barCode` of item `itemId`, the item its caller's list
    // showed it with, when it is not the item's default. Example:
    // DelBarCode("A1", 5) after "B2" became item 5's default. Refused with
    // window message 121 when the barcode is no longer the item's (another
    // operator deleted it or gave it to another item since the list was
    // read), or has become its default since.
    void DelBarCode(const QString &barCode, int itemId);

private:
    Posting &m_posting;
};

} // namespace korvalis

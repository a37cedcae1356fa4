// Items and stock: the item master, item groups, stock lookups and the
// direct stock movements of the conversion window.

#include "server/db/sql/sqlrun.h"
#include "server/dispatch/dispatcher.h"
#include "server/ops/ops.h"
#include "server/posting/posting.h"
#include "server/posting/stock/stockitems.h"
#include "server/posting/stock/stockwriter.h"
#include "server/session/tkorvalis.h"

namespace korvalis {

using namespace Qt::StringLiterals;

namespace ops {
namespace {

// Inside namespace ops the unqualified name GetNextItemID would find this handler itself, so the
// call qualifies korvalis::GetNextItemID to reach the function of the same name that reads the
// period database.
void GetNextItemID(TKorvalis &s, CallArgs &c)
{
    c.setResult(korvalis::GetNextItemID(s.db()));
}

void NewItem(TKorvalis &s, CallArgs &c)
{
    // The designated initializers must follow the declaration order of NewItemData's members. Each
    // value is read from the call by its argument name, so a renamed argument on the caller's side
    // must be renamed here too.
    const NewItemData item{.ItemName = c.text(u"ItemName"),
                           .Model = c.text(u"Model"),
                           .Unit1 = c.text(u"Unit1"),
                           .Unit2 = c.text(u"Unit2"),
                           .Div1 = c.real(u"Div1"),
                           .Min = c.real(u"Min"),
                           .Max = c.real(u"Max"),
                           .SelPrice = c.amount(u"SelPrice"),
                           .CollSelPrice = c.amount(u"CollSelPrice"),
                           .MinColl = c.real(u"MinColl"),
                           .BarCode = c.text(u"BarCode"),
                           .Kind = c.integer(u"Kind"),
                           .MoienNo = c.integer(u"MoienNo"),
                           .TafziliNo = c.integer(u"TafziliNo"),
                           .NumForBarCode = c.real(u"NumForBarCode")};
    // The writer works inside this Posting, and the new id goes back to the caller only once
    // commit has returned.
    Posting p(s, c.operation());
    const int itemId = ItemWriter(p).NewItem(item);
    p.commit();
    c.setResult(itemId);
}

// The number of items of that name and model.
void ItemNameExist(TKorvalis &s, CallArgs &c)
{
    // Name and model must both match exactly. An item of the same name under another model is not
    // counted, and no match answers 0.
    c.setResult(queryValue(s.db(),
                           uR"(SELECT COUNT(*) FROM "Storage" WHERE "ItemName" = ? AND "Model" = ?)"_s,
                           {c.text(u"Name1"), c.text(u"Model")})
                    .toInt());
}

void InsertUpdateStGroup(TKorvalis &s, CallArgs &c)
{
    Posting p(s, c.operation());
    // The Delete flag and the group name as the window loaded it go to the writer together with
    // the new name, and the writer decides between insert, update and delete.
    ItemWriter(p).InsertUpdateStGroup(c.integer(u"TafziliNo"), c.text(u"GroupName"), c.flag(u"Delete"),
                                      c.text(u"LoadedGroupName"));
    p.commit();
}

void GetItemMojudi(TKorvalis &s, CallArgs &c)
{
    // Qualified for the same reason as GetNextItemID: the handler shadows the lookup function of
    // the same name.
    c.setResult(korvalis::GetItemMojudi(s.db(), c.integer(u"ItemID"), c.integer(u"StorageNo")));
}

void GetSMandehTo(TKorvalis &s, CallArgs &c)
{
    // Date1 is passed on as an integer, so the caller sends the date in the integer form the
    // lookup expects.
    c.setResult(
        korvalis::GetSMandehTo(s.db(), c.integer(u"ItemID"), c.integer(u"StorageNo"), c.integer(u"Date1")));
}

void AddItemMojudi(TKorvalis &s, CallArgs &c)
{
    Posting p(s, c.operation());
    // A direct stock movement of ItemNum units in one storage. Unlike AddSubMojudi it takes no
    // voucher number or description.
    StockWriter(p).AddItemMojudi(c.integer(u"ItemID"), c.integer(u"StorageNo"), c.real(u"ItemNum"));
    p.commit();
}

void AddSubMojudi(TKorvalis &s, CallArgs &c)
{
    Posting p(s, c.operation());
    // SanadNum and Descr tie this movement to a voucher, and DeleteStoDetailAndUndo later finds
    // the movements by that same voucher number.
    StockWriter(p).AddSubMojudi(c.integer(u"ItemID"), c.integer(u"StorageNo"), c.real(u"ItemNum"),
                                c.integer(u"SanadNum"), c.text(u"Descr"));
    p.commit();
}

void DeleteStoDetailAndUndo(TKorvalis &s, CallArgs &c)
{
    Posting p(s, c.operation());
    // Takes only the voucher number and leaves the writer to find and reverse that voucher's stock
    // rows.
    StockWriter(p).DeleteStoDetailAndUndo(c.integer(u"SanadNum"));
    p.commit();
}

} // namespace
} // namespace ops

// Each string is the operation name clients call, mapped to the handler above with the same name.
void registerItems(Dispatcher &d)
{
    Registrar r(d, Area::Items);
    r.add(u"GetNextItemID", ops::GetNextItemID);
    r.add(u"NewItem", ops::NewItem);
    r.add(u"ItemNameExist", ops::ItemNameExist);
    r.add(u"InsertUpdateStGroup", ops::InsertUpdateStGroup);
    r.add(u"GetItemMojudi", ops::GetItemMojudi);
    r.add(u"GetSMandehTo", ops::GetSMandehTo);
    r.add(u"AddItemMojudi", ops::AddItemMojudi);
    r.add(u"AddSubMojudi", ops::AddSubMojudi);
    r.add(u"DeleteStoDetailAndUndo", ops::DeleteStoDetailAndUndo);
}

} // namespace korvalis

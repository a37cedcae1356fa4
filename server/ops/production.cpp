// The production unit and the formulas of produced items.

#include "server/posting/stock/production.h"

#include "server/dispatch/dispatcher.h"
#include "server/ops/ops.h"
#include "server/posting/posting.h"
#include "server/posting/stock/stockwriter.h"
#include "server/session/tkorvalis.h"

namespace korvalis {

namespace ops {
namespace {

// Each formula handler opens a Posting for the call's operation, hands ItemID, SItemID and Num to
// ProductionWriter and commits; if the writer throws, commit is never reached.
void InsertFormule(TKorvalis &s, CallArgs &c)
{
    Posting p(s, c.operation());
    ProductionWriter(p).InsertFormule(c.integer(u"ItemID"), c.integer(u"SItemID"), c.real(u"Num"));
    p.commit();
}

void UpdateFormule(TKorvalis &s, CallArgs &c)
{
    Posting p(s, c.operation());
    // AsRead from the call goes to the writer unchanged, as it does for DeleteFormule.
    ProductionWriter(p).UpdateFormule(c.integer(u"ItemID"), c.integer(u"SItemID"), c.real(u"Num"),
                                      c.text(u"AsRead"));
    p.commit();
}

void DeleteFormule(TKorvalis &s, CallArgs &c)
{
    Posting p(s, c.operation());
    ProductionWriter(p).DeleteFormule(c.integer(u"ItemID"), c.integer(u"SItemID"), c.text(u"AsRead"));
    p.commit();
}

// The new item's formula is the open purchase buffer's rows (component and
// quantity), which are discarded once the item is written. Answers 0.
void NewProduceItem(TKorvalis &s, CallArgs &c)
{
    // Every field is read from the call before the posting is opened, so an argument that fails to
    // read stops the call before any posting exists.
    const ProducedItemData item{.ItemName = c.text(u"ItemName"),
                                .Model = c.text(u"Model"),
                                .Unit1 = c.text(u"Unit1"),
                                .Unit2 = c.text(u"Unit2"),
                                .Div1 = c.real(u"Div1"),
                                .Min = c.real(u"Min"),
                                .Max = c.real(u"Max"),
                                .SelPrice = c.amount(u"SelPrice"),
                                .CollSelPrice = c.amount(u"CollSelPrice"),
                                .MinColl = c.real(u"MinColl")};
    Posting p(s, c.operation());
    QList<FormulaLine> formula;
    // The buffer's pending rows are read through the posting's connection, so they are taken
    // inside the same posting as the write; each row gives a component id and its quantity.
    for (const StockLine &l : pendingStockLines(s.Buffers.BuyDetail, p.db()))
        formula.append({l.itemId, l.quantity});
    ProductionWriter(p).NewProduceItem(item, formula);
    p.commit();
    // The buffer is cleared only after the commit, so a failed write leaves its rows in place for
    // another try.
    s.Buffers.BuyDetail.cancelUpdates();
    c.setResult(0);
}

// The three production documents work on the open sales buffer's rows, which
// are discarded once the document is written, and stay after a failure.
void SendToProduce(TKorvalis &s, CallArgs &c)
{
    Posting p(s, c.operation());
    // SendToProduce, GetFromProduce and RejectFromProduce differ only in the ProductionWriter
    // method they call; each reads the sales buffer through the posting's connection.
    ProductionWriter(p).SendToProduce(pendingStockLines(s.Buffers.SelDetail, p.db()));
    p.commit();
    s.Buffers.SelDetail.cancelUpdates();
}

void GetFromProduce(TKorvalis &s, CallArgs &c)
{
    Posting p(s, c.operation());
    ProductionWriter(p).GetFromProduce(pendingStockLines(s.Buffers.SelDetail, p.db()));
    p.commit();
    s.Buffers.SelDetail.cancelUpdates();
}

void RejectFromProduce(TKorvalis &s, CallArgs &c)
{
    Posting p(s, c.operation());
    ProductionWriter(p).RejectFromProduce(pendingStockLines(s.Buffers.SelDetail, p.db()));
    p.commit();
    s.Buffers.SelDetail.cancelUpdates();
}

void GetPItemMojudi(TKorvalis &s, CallArgs &c)
{
    // The korvalis:: qualifier is needed here, because the unqualified name would find this
    // wrapper in ops and hide the free function.
    c.setResult(korvalis::GetPItemMojudi(s.db(), c.integer(u"ItemID")));
}

void ItemEnaughForProduce(TKorvalis &s, CallArgs &c)
{
    c.setResult(korvalis::ItemEnaughForProduce(s.db(), c.integer(u"ItemID"), c.real(u"Num")));
}

} // namespace
} // namespace ops

void registerProduction(Dispatcher &d)
{
    // Each operation is registered under Area::Production with the same name as its handler.
    Registrar r(d, Area::Production);
    r.add(u"InsertFormule", ops::InsertFormule);
    r.add(u"UpdateFormule", ops::UpdateFormule);
    r.add(u"DeleteFormule", ops::DeleteFormule);
    r.add(u"NewProduceItem", ops::NewProduceItem);
    r.add(u"SendToProduce", ops::SendToProduce);
    r.add(u"GetFromProduce", ops::GetFromProduce);
    r.add(u"RejectFromProduce", ops::RejectFromProduce);
    r.add(u"GetPItemMojudi", ops::GetPItemMojudi);
    r.add(u"ItemEnaughForProduce", ops::ItemEnaughForProduce);
}

} // namespace korvalis

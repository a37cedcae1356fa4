// Stock documents that are not invoices: the opening stock, the stock-taking,
// transfers between storages, plain stock increases and item conversions.

#include "server/posting/stock/stockdocuments.h"

#include "server/dispatch/dispatcher.h"
#include "server/ops/ops.h"
#include "server/posting/posting.h"
#include "server/session/tkorvalis.h"

namespace korvalis {

namespace ops {
namespace {

void SaveItemSanad(TKorvalis &s, CallArgs &c)
{
    const QString column = c.text(u"S");
    Posting p(s, c.operation());
    // The voucher is built from the items' opening figures, whatever rows
    // the window collected.
    const int sanad = StockDocumentWriter(p).SaveItemSanad(column);
    // Long saves keep the operator counted as active.
    s.stampPresence();
    p.commit();
    s.closeDataSets();
    c.setResult(sanad);
}

// The count a stock-taking window opens on, chosen inside the write.
void StartSTG(TKorvalis &s, CallArgs &c)
{
    Posting p(s, c.operation());
    const int stgId = StockDocumentWriter(p).StartSTG(c.integer(u"StorageNo"));
    p.commit();
    c.setResult(stgId);
}

void NewSTG(TKorvalis &s, CallArgs &c)
{
    Posting p(s, c.operation());
    StockDocumentWriter(p).NewSTG(c.integer(u"STGID"), c.integer(u"ItemID"), c.integer(u"StorageNo"),
                                  c.integer(u"RowNum"), c.real(u"ItemNum"), c.text(u"Descr"));
    p.commit();
}

// The description is accepted and not used.
void NewMasterSTG(TKorvalis &s, CallArgs &c)
{
    Posting p(s, c.operation());
    StockDocumentWriter(p).NewMasterSTG(c.integer(u"StorageNo"), c.integer(u"STGID"), c.integer(u"Date1"),
                                        c.integer(u"MNO"));
    p.commit();
}

// The rows of the open sales buffer go to the destination storage; they are
// discarded once the transfer is written, and stay after a failure.
void SendItemTo(TKorvalis &s, CallArgs &c)
{
    const int to = c.integer(u"StorageNo");
    Posting p(s, c.operation());
    StockDocumentWriter(p).SendItemTo(pendingStockLines(s.Buffers.SelDetail, p.db()), to);
    p.commit();
    s.Buffers.SelDetail.cancelUpdates();
}

void AddFreeItem(TKorvalis &s, CallArgs &c)
{
    Posting p(s, c.operation());
    StockDocumentWriter(p).AddFreeItem(pendingStockLines(s.Buffers.SelDetail, p.db()));
    p.commit();
    s.Buffers.SelDetail.cancelUpdates();
}

// Posts the operator's pending conversion rows.
void OkConvert(TKorvalis &s, CallArgs &c)
{
    const int sn = c.integer(u"SN");
    Posting p(s, c.operation());
    const int sanad = StockDocumentWriter(p).OkConvert(sn, s.UserID);
    p.commit();
    c.setResult(sanad);
}

} // namespace
} // namespace ops

void registerStockDocuments(Dispatcher &d)
{
    Registrar r(d, Area::StockDocuments);
    r.add(u"SaveItemSanad", ops::SaveItemSanad);
    r.add(u"StartSTG", ops::StartSTG);
    r.add(u"NewSTG", ops::NewSTG);
    r.add(u"NewMasterSTG", ops::NewMasterSTG);
    r.add(u"SendItemTo", ops::SendItemTo);
    r.add(u"AddFreeItem", ops::AddFreeItem);
    r.add(u"OkConvert", ops::OkConvert, Registrar::LogFailure);
}

} // namespace korvalis

// Pre-invoices (price offers): saved from the open-invoice buffer without
// stock or voucher rows, later converted into a sale in the voucher reserved
// for them.

#include "common/core/numbers.h"
#include "server/db/refusals/refusal.h"
#include "server/db/sql/sqlrun.h"
#include "server/dispatch/dispatcher.h"
#include "server/ops/ops.h"
#include "server/ops/saleheader.h"
#include "server/posting/posting.h"
#include "server/posting/stock/stockwriter.h"
#include "server/posting/trade/corrections.h"
#include "server/posting/trade/invoicebuffer.h"
#include "server/posting/trade/sales.h"
#include "server/posting/trade/tempinvoices.h"
#include "server/session/tkorvalis.h"

#include <stdexcept>

namespace korvalis {

using namespace Qt::StringLiterals;

namespace ops {
namespace {

// The stock movement of a converted pre-invoice: the letter, a blank, two
// zero-width joiners, the word, a blank, the letter, then the number.
QString conversionText(int factNum)
{
    return u"ف \u200d\u200dفروش ف"_s + QString::number(factNum);
}

// Saves the rows of the open-invoice buffer as pre-invoice FactNum (or the
// next free number) with a voucher header reserved for its conversion.
void NewPreSelFactor(TKorvalis &s, CallArgs &c)
{
    SelFactorHeader h = saleHeader(s, c, {.settlement = false});
    h.Pre1 = true;
    Posting p(s, c.operation());
    h.SanadNum = VoucherWriter(p).NewSanadRecord();
    const int factNum = SalesWriter(p).AddNewSelFactor(c.integer(u"FactNum"), h);
    PendingBuffer &rows = s.Buffers.SelDetail;
    for (const PendingBuffer::Row &row : rows.rows(p.db()))
        rows.setValue(p.db(), row, u"FactNum"_s, factNum);
    rows.applyUpdates(p.db());
    p.afterCommit([&rows] { rows.commitUpdates(); });
    p.commit();
    c.setResult(factNum);
}

// Converts pre-invoice FactNum, whose rows the buffer shows (SetSelSaveTables),
// into a sale in its reserved voucher.
void SavePreSelFactor(TKorvalis &s, CallArgs &c)
{
    const int factNum = c.integer(u"FactNum");
    const SelFactorHeader h = saleHeader(s, c);
    Posting p(s, c.operation());
    PeriodDb &db = p.db();
    // Only a pre-invoice is converted: converting a sale again would take its
    // goods out of stock twice, and an unknown number has no voucher.
    const QVariant pre =
        queryValue(db, uR"(SELECT "Pre1" FROM "SelFactor" WHERE "FactNum" = ?)"_s, {factNum});
    if (!pre.isValid())
        refuse(ServerMessage::InvoiceDeleted, {QString::number(factNum)},
               QStringLiteral("Pre-invoice %1 does not exist").arg(factNum));
    // Another operator converted it since it was opened.
    if (!pre.toBool())
        refuse(ServerMessage::InvoiceChanged, {QString::number(factNum)},
               QStringLiteral("Invoice %1 is not a pre-invoice").arg(factNum));
    checkSettlement(invoiceFigures(h));
    // Deleted or changed since the registration window opened it, the rows
    // the buffer shows are no longer the pre-invoice's.
    InvoiceVersions(s, db).check(OpenedFor::PreInvoiceRegistration, factNum);
    InvoiceVersions::forgetAfterCommit(p, OpenedFor::PreInvoiceRegistration, factNum);
    SalesWriter sales(p);
    const int sanad = sales.UpdateSelFactor(factNum, h);
    const qint64 cheques = PendingChequeWriter(p).SetCheckInValues(sanad);

    PendingBuffer &rows = s.Buffers.SelDetail;
    const qsizetype item = rows.columnIndex(db, u"ItemID");
    const qsizetype storage = rows.columnIndex(db, u"StorageNo");
    const qsizetype quantity = rows.columnIndex(db, u"ItemNum");
    const qsizetype price = rows.columnIndex(db, u"UnitPrice");
    StockWriter stock(p);
    const QString descr = conversionText(factNum);
    qint64 total = 0;
    for (const PendingBuffer::Row &row : rows.rows(db)) {
        const int itemId = row.values.at(item).toInt();
        const double num = row.values.at(quantity).toDouble();
        stock.GetMidPriceAndSubMojudi(itemId, row.values.at(storage).toInt(), descr, sanad, num);
        total += roundAmount(num * double(row.values.at(price).toLongLong()));
        rows.setValue(db, row, u"MidPrice"_s, GetMidPrice(db, itemId));
    }
    rows.applyUpdates(db);
    p.afterCommit([&rows] { rows.commitUpdates(); });
    sales.CreateSelFactorSanad(
        SalesWriter::voucherFor(h, factNum, sanad, c.integer(u"CTafziliNO"), total, cheques));
    p.commit();
    c.setResult(factNum);
}

} // namespace
} // namespace ops

void registerPreInvoices(Dispatcher &d)
{
    Registrar r(d, Area::PreInvoices);
    r.add(u"NewPreSelFactor", ops::NewPreSelFactor);
    r.add(u"SavePreSelFactor", ops::SavePreSelFactor);
}

} // namespace korvalis

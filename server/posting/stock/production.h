#pragma once

#include "server/posting/stock/stockdocuments.h"

#include <QList>
#include <QString>
#include <QtGlobal>

namespace korvalis {

class PeriodDb;
class Posting;

// A produced item as it is described.
struct ProducedItemData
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
};

// One component of a formula: `quantity` units (in its main unit) of item
// `componentId` go into one unit of the product.
struct FormulaLine
{
    int componentId = 0;
    double quantity = 0;
};

// Whether the production unit holds enough of every component of product
// `productId` for `quantity` units of it: each formula row needs its
// quantity times `quantity`, rounded to thousandths, of Storage.PNum. A
// product without a formula is always possible.
// Example: formula 2 of A; A holds 5 -> true for 2.5, false for 3.
bool ItemEnaughForProduce(PeriodDb &db, int productId, double quantity);

// The production unit beside the storages (its quantities and mean costs on
// the item rows, StockWriter) and the formulas (bills of materials, Formule)
// that turn components into products. The three production documents each
// write a new voucher with stock movements and no voucher rows. Every method
// works inside the caller's Posting and throws std::runtime_error with the
// reason on failure; the posting then rolls back.
//
//     Posting p(session, c.operation());
//     ProductionWriter(p).SendToProduce(pendingStockLines(session.Buffers.SelDetail, p.db()));
//     p.commit();
//     session.Buffers.SelDetail.cancelUpdates();
class ProductionWriter
{
public:
    explicit ProductionWriter(Posting &posting);

    // The journal texts of the three documents.
    static inline const QString SentDescription = QStringLiteral("ارسال به واحد توليد");
    static inline const QString ReceivedDescription = QStringLiteral("دريافت از واحد توليد");
    static inline const QString ReturnedDescription = QStringLiteral("برگشت از واحد توليد");

    // Formula rows: add one, set the quantity of one, delete one.
    // Example: InsertFormule(9, 4, 2) -> 2 units of item 4 per unit of item 9.
    // A component the formula holds already is not added twice (another
    // operator may have added it since the caller read the formula); a
    // change or a deletion carries the line as its caller read it (`asRead`,
    // kFormulaAsRead) and is refused when another operator changed or
    // deleted it since. Refusals are window message 121 with a Persian
    // reason.
    void InsertFormule(int productId, int componentId, double quantity);
    void UpdateFormule(int productId, int componentId, double quantity, const QString &asRead);
    void DeleteFormule(int productId, int componentId, const QString &asRead);

    // Writes a new item under the next item number, in storage 1, with no
    // stock and cost price 0, stocked (Kind 1) and visible, and its formula
    // from `formula` (one row per line, in order). Answers the new number.
    // Example: the item after item 8, with lines {4, 2} and {5, 0.5} -> item 9
    // and its two formula rows.
    int NewProduceItem(const ProducedItemData &item, const QList<FormulaLine> &formula);

    // Sends every line from its storage into the production unit under a new
    // voucher ("ارسال به واحد توليد"): out of the storage at the cost price,
    // into the production unit at that cost (its mean cost moves). A service
    // leaves no storage but still raises its production quantity. Answers
    // the voucher.
    // Example: 10 at cost 100 into an empty unit -> PNum 10, MidP 100.
    int SendToProduce(const QList<StockLine> &lines);

    // Takes every line's product out of the production unit into its storage
    // under a new voucher ("دريافت از واحد توليد"): each formula row consumes
    // its quantity times the line's, rounded to thousandths, from the
    // production unit, and the product arrives at the sum over its formula of
    // each component's mean cost times its formula quantity (each term
    // rounded). A product without a formula consumes nothing. Answers the
    // voucher.
    // Example: formula 2 of A and 0.5 of B, 3 received -> A's PNum -6, B's
    // -1.5, the product +3 in the storage.
    int GetFromProduce(const QList<StockLine> &lines);

    // Returns every line from the production unit into its storage under a
    // new voucher ("برگشت از واحد توليد") at the production unit's mean cost,
    // which stays. Answers the voucher.
    // Example: 4 returned -> PNum -4, storage +4.
    int RejectFromProduce(const QList<StockLine> &lines);

private:
    Posting &m_posting;
};

} // namespace korvalis

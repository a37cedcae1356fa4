#pragma once

#include "client/shell/clientcatalogue.h"

#include <QList>
#include <QString>
#include <QVariantMap>
#include <functional>
#include <optional>

namespace korvalis {

// The revenue account of a service is chosen among the ledger accounts of
// one group kind only: the income kind (1) of the sales revenue account
// 1601 that new services start with.
constexpr int kRevenueGroupKind = 1;

// What the item windows check before saving, free of widgets. Each check
// answers the catalogue message that refuses the entry (none when it passes;
// a client message but for the shared 27) and the field to focus.

enum class ItemField
{
    None,
    Name,
    Model,
    Unit1,
    Unit2,
    Div1,
    MaxNum,
    SelPrice,
    CollSelPrice,
    MinColl,
    BarCode
};

struct ItemCheck
{
    std::optional<AnyMessage> message;
    ItemField field = ItemField::None;
    QString text; // the message's text argument
    explicit operator bool() const { return message.has_value(); }
};

struct GoodsEntry
{
    QString ItemName, Model, Unit1, Unit2, Div1;
    double MaxNum = 0;
    qint64 SelPrice = 0, CollSelPrice = 0;
    double MinColl = 0;
    QString BarCode;
};

// Units that are the same need a ratio whose whole part (the digits before
// the point) is 1.
bool unitRatioWrong(const QString &unit1, const QString &unit2, const QString &ratio);
// A ratio between two units is a number above zero: an empty, 0 or negative
// ratio would book a sale of the second unit as nothing or as one piece.
// Told with message 121 and unitRatioReason(), the server's own words for it.
bool unitRatioNotPositive(const QString &ratio);
QString unitRatioReason();

// New goods: same name and model (2); empty name, main or second unit (3);
// the ratio (9, then 121 for one not above zero); empty model, maximum stock, prices or wholesale minimum 0
// (3); barcode taken (83); barcode of 4 characters or fewer (shared 27, "5").
ItemCheck firstFailingNewGoodsCheck(const GoodsEntry &e, const std::function<bool()> &exists,
                                    const std::function<bool()> &barcodeTaken);

struct ServiceEntry
{
    QString ItemName, Descr, Unit;
    qint64 Price = 0;
    QString Code;
};

// New services: same name and description (2); empty name, unit or
// description, price 0 (3); code taken (83). No length check of the code.
ItemCheck firstFailingNewServiceCheck(const ServiceEntry &e, const std::function<bool()> &exists,
                                      const std::function<bool()> &codeTaken);

// An item changed in the modification window: empty name, main or second
// unit (3); the ratio (9); empty model, retail price 0, wholesale price 0,
// wholesale minimum 0 (3).
ItemCheck firstFailingItemChangeCheck(const GoodsEntry &e);

// An item as a record of the item list holds it (values by field name), as
// the entry the item-change checks read.
GoodsEntry goodsEntryOf(const QVariantMap &item);

// The first of the changed items that fails its checks: its place in
// `items` (-1 when every item passes) and the failure.
struct ChangedItemCheck
{
    int index = -1;
    ItemCheck check;
};
ChangedItemCheck firstFailingChangedItem(const QList<QVariantMap> &items);

// An item may be hidden while its stock is at most 0.00001.
bool itemHideable(double stock);

// The wholesale minimum once left: a value whose 10000-fold rounds to 0
// becomes "1".
QString leftWholesaleMinimum(const QString &text);

} // namespace korvalis

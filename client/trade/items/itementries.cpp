/*
 * Runs the checks the item windows make before saving, in a fixed order, and returns the first one
 * that fails with its message and the field to focus. Lookups against stored data come in as
 * callbacks, so the checks need no widgets or data access. New and changed goods share one
 * sequence of field checks. Changed records read from the item list are first turned into entries.
 */
#include "client/trade/items/itementries.h"

#include "common/core/numbers.h"

namespace korvalis {

namespace {

// A failure whose message takes no text argument.
ItemCheck fail(ClientMessage message, ItemField field)
{
    return ItemCheck{message, field, QString()};
}

// The checks an existing or new item of goods shares, after its own first.
ItemCheck goodsFieldsCheck(const GoodsEntry &e, bool checkMaxNum)
{
    if (e.ItemName.isEmpty())
        return fail(ClientMessage::FillEverything, ItemField::Name);
    if (e.Unit1.isEmpty())
        return fail(ClientMessage::FillEverything, ItemField::Unit1);
    if (e.Unit2.isEmpty())
        return fail(ClientMessage::FillEverything, ItemField::Unit2);
    // This runs before the positive test, so equal units with ratio "0" are refused with
    // UnitRatioWrong (whole part 0, not 1) rather than with message 121.
    if (unitRatioWrong(e.Unit1, e.Unit2, e.Div1))
        return fail(ClientMessage::UnitRatioWrong, ItemField::Div1);
    if (unitRatioNotPositive(e.Div1))
        return ItemCheck{ClientMessage::CannotSaveBecause, ItemField::Div1, unitRatioReason()};
    if (e.Model.isEmpty())
        return fail(ClientMessage::FillEverything, ItemField::Model);
    // Changed items skip this check: only new goods must give a maximum stock.
    if (checkMaxNum && e.MaxNum == 0)
        return fail(ClientMessage::FillEverything, ItemField::MaxNum);
    if (e.SelPrice == 0)
        return fail(ClientMessage::FillEverything, ItemField::SelPrice);
    if (e.CollSelPrice == 0)
        return fail(ClientMessage::FillEverything, ItemField::CollSelPrice);
    if (e.MinColl == 0)
        return fail(ClientMessage::FillEverything, ItemField::MinColl);
    return {};
}

} // namespace

bool unitRatioWrong(const QString &unit1, const QString &unit2, const QString &ratio)
{
    // A ratio that readFigure cannot read is not reported here; unitRatioNotPositive refuses it as
    // not a figure.
    const std::optional<Figure> r = readFigure(ratio, figures::fraction);
    return unit1 == unit2 && r && r->whole != 1;
}

bool unitRatioNotPositive(const QString &ratio)
{
    const std::optional<Figure> r = readFigure(ratio, figures::fraction);
    // Both parts must be zero: "0.5" has whole part 0 but nonzero millionths, so it passes.
    return !r || (r->whole == 0 && r->millionths == 0);
}

QString unitRatioReason()
{
    return QStringLiteral("نسبت دو واحد بايد بيشتر از صفر باشد،");
}

ItemCheck firstFailingNewGoodsCheck(const GoodsEntry &e, const std::function<bool()> &exists,
                                    const std::function<bool()> &barcodeTaken)
{
    // exists() is called first, so a duplicate is reported before any field. barcodeTaken() is
    // called only once every field check has passed.
    if (exists())
        return fail(ClientMessage::ItemExists, ItemField::Name);
    if (ItemCheck c = goodsFieldsCheck(e, true))
        return c;
    if (barcodeTaken())
        return fail(ClientMessage::BarcodeTaken, ItemField::BarCode);
    // Five characters is the shortest barcode accepted; "5" goes with the message as its text
    // argument.
    if (e.BarCode.size() <= 4)
        return ItemCheck{SharedMessage::TooShort, ItemField::BarCode, QStringLiteral("5")};
    return {};
}

ItemCheck firstFailingNewServiceCheck(const ServiceEntry &e, const std::function<bool()> &exists,
                                      const std::function<bool()> &codeTaken)
{
    if (exists())
        return fail(ClientMessage::ItemExists, ItemField::Name);
    // A service reuses the goods fields for focus: its unit goes to Unit1, its description to
    // Model and its price to SelPrice.
    if (e.ItemName.isEmpty())
        return fail(ClientMessage::FillEverything, ItemField::Name);
    if (e.Unit.isEmpty())
        return fail(ClientMessage::FillEverything, ItemField::Unit1);
    if (e.Descr.isEmpty())
        return fail(ClientMessage::FillEverything, ItemField::Model);
    if (e.Price == 0)
        return fail(ClientMessage::FillEverything, ItemField::SelPrice);
    // The code lookup runs last, only for an otherwise complete service.
    if (codeTaken())
        return fail(ClientMessage::BarcodeTaken, ItemField::BarCode);
    return {};
}

ItemCheck firstFailingItemChangeCheck(const GoodsEntry &e)
{
    return goodsFieldsCheck(e, false);
}

GoodsEntry goodsEntryOf(const QVariantMap &item)
{
    GoodsEntry e;
    e.ItemName = item.value(QStringLiteral("ItemName")).toString();
    e.Model = item.value(QStringLiteral("Model")).toString();
    e.Unit1 = item.value(QStringLiteral("Unit1")).toString();
    e.Unit2 = item.value(QStringLiteral("Unit2")).toString();
    // Div1 is held as a number in the record. It is turned back into text with up to 15
    // significant digits so the ratio checks can read it as typed text, e.g. 12.5 gives "12.5".
    // BarCode is left empty because the change checks never read it.
    e.Div1 = QString::number(item.value(QStringLiteral("Div1")).toDouble(), 'g', 15);
    e.MaxNum = item.value(QStringLiteral("MaxNum")).toDouble();
    e.SelPrice = item.value(QStringLiteral("SelPrice")).toLongLong();
    e.CollSelPrice = item.value(QStringLiteral("CollSelPrice")).toLongLong();
    e.MinColl = item.value(QStringLiteral("MinColl")).toDouble();
    return e;
}

ChangedItemCheck firstFailingChangedItem(const QList<QVariantMap> &items)
{
    // Items are checked in list order, and the index returned points into `items`.
    for (int i = 0; i < items.size(); ++i)
        if (ItemCheck c = firstFailingItemChangeCheck(goodsEntryOf(items.at(i))))
            return {i, c};
    return {};
}

bool itemHideable(double stock)
{
    // The small margin treats a stock left as a tiny rounding remainder as empty.
    return stock <= 0.00001;
}

QString leftWholesaleMinimum(const QString &text)
{
    // A text that is no figure stays, for the field's own refusal.
    const std::optional<Figure> minimum = readFigure(text, figures::fraction);
    // "0.00004" has whole part 0 and 40 millionths, so it becomes "1", as does "0". "0.00005" (50
    // millionths) is kept as typed.
    return minimum && minimum->whole == 0 && minimum->millionths < 50 ? QStringLiteral("1") : text;
}

} // namespace korvalis

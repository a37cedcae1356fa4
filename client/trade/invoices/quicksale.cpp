/*
 * Holds the quick sale window's widget-free rules: a static table of Boolean settings kept under
 * one registry key, with lookup, read and write helpers that log failures, plus the percentage
 * price change, the choice of what Enter does in the code field and the order of the checks that
 * stop a row. The settings helpers always take a table entry, so the read name, the written name
 * and the default all come from the same record.
 */
#include "client/trade/invoices/quicksale.h"

#include "client/trade/invoices/invoicerules.h"
#include "common/core/errorlog.h"
#include "platform/core/registry.h"

#include <cstring>

namespace korvalis {

const QList<QuickSaleSetting> &quickSaleSettings()
{
    // A function-local static, built once on first call, so the pointers that quickSaleSetting
    // returns stay valid for the whole run.
    static const QList<QuickSaleSetting> table{
        {"PN1", u"نام خريدار", u"CName", u"CName", false, true},
        {"PN2", u"تاريخ", u"SDate", u"SDate", false, true},
        {"PN3", u"شماره فاكتور", u"FNum", u"FNum", false, true},
        {"PN5", u"نام جنس", u"ItemName", u"ItemName", false, true},
        {"PN6", u"مقدار", u"ItemNum", u"ItemNum", false, true},
        {"PN7", u"قيمت واحد", u"CostPrice", u"CostPrice", false, true},
        {"N1", u"فاکتور حرارتي", u"Termal", u"Termal", false, true},
        {"N2", u"اعلام کمبود موجودي", u"LackItem", u"LackItem", false, true},
        {"checkBox3", u" چاپ فاكتورهنگام ثبت", u"PintFactor", u"PintFactor", true, false},
        {"CheckBox4", u"تاييد ثبت گرفته شود", u"AskOk", u"ASKOK", true, false},
    };
    return table;
}

const QuickSaleSetting *quickSaleSetting(const char *item)
{
    // Linear scan with strcmp; `item` must not be null, and an unknown item gives nullptr.
    for (const QuickSaleSetting &s : quickSaleSettings()) {
        if (std::strcmp(s.item, item) == 0)
            return &s;
    }
    return nullptr;
}

QString quickSaleSettingsKey()
{
    return QStringLiteral("Korvalis\\Info");
}

bool readQuickSaleSetting(const Registry &r, const QuickSaleSetting &s, bool current, bool useDefault)
{
    const QString name = QString::fromUtf16(s.value);
    // A setting never stored starts at its default, as on a fresh home.
    if (!r.valueExists(quickSaleSettingsKey(), name))
        return useDefault ? s.checkedWhenUnread : current;
    // `current` is also the fallback handed to readBool; the result is used only when `ok` says
    // the stored value parsed.
    bool ok = false;
    const bool value = r.readBool(quickSaleSettingsKey(), name, current, &ok);
    if (ok)
        return value;
    AddException(QStringLiteral("The setting \"%1\" of \"%2\" in %3 cannot be read")
                     .arg(QString::fromUtf16(s.value), quickSaleSettingsKey(), r.file()));
    return useDefault ? s.checkedWhenUnread : current;
}

bool writeQuickSaleSetting(Registry &r, const QuickSaleSetting &s, bool on)
{
    // Writes under `written`, not `value`, so an entry whose two names differ reads from one name
    // and writes to the other.
    if (r.writeBool(quickSaleSettingsKey(), QString::fromUtf16(s.written), on))
        return true;
    AddException(QStringLiteral("The setting \"%1\" of \"%2\" cannot be written to %3")
                     .arg(QString::fromUtf16(s.written), quickSaleSettingsKey(), r.file()));
    return false;
}

qint64 percentPrice(qint64 price, Percent percent, bool raise)
{
    // The product goes through __int128 so a large price times the scaled percentage cannot
    // overflow before the division; the division truncates toward zero, so 1,005 lowered by 2.5 %
    // changes by 25.125 → 25, giving 980.
    const auto change =
        static_cast<qint64>(static_cast<__int128>(price) * percent.millionths / (100 * Percent::kScale));
    return raise ? price + change : price - change;
}

CodeEnter codeEnterAction(const QString &code, bool quantityEditable, bool priceEditable)
{
    // An editable quantity or price needs the operator, so the focus moves on even for the command
    // code.
    if (code.isEmpty() || quantityEditable || priceEditable)
        return CodeEnter::MoveOn;
    return code == kQuickSaleCommandCode ? CodeEnter::Save : CodeEnter::RegisterRow;
}

RowStop firstFailingRowCheck(const QuickSaleLine &l)
{
    if (l.ItemID <= 0)
        return RowStop::NoItem;
    if (l.Quantity == 0)
        return RowStop::NoQuantity;
    // Stock is compared only when the option is on and the item keeps stock, and only after the
    // item and quantity checks, so a short stock is reported before a missing price.
    if (l.CheckStock && l.KeepsStock && !stockCovers(l.Stock, l.Quantity))
        return RowStop::ShortStock;
    if (l.UnitPrice == 0)
        return RowStop::NoPrice;
    return RowStop::None;
}

} // namespace korvalis

/*
 * Builds a report's item name and model lookup frames and hands them to a StockItemEntry that
 * drives them. The entry also gets a unit list, a quantity edit and a hint label, all parented to
 * `owner` and hidden.
 */
#include "client/trade/reports/itemlookup.h"

#include "client/parts/edits/numberedits.h"
#include "client/shell/dblookupframe1.h"
#include "client/trade/stock/stockitementry.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>

namespace korvalis {

ItemLookup addItemLookup(QWidget *panel, QGridLayout *layout, int row, int column, QWidget *owner)
{
    ItemLookup l;
    // Each frame's label, set as its buddy, goes in `column` and the frame in column + 1. The name
    // frame is placed at `row` and the model frame at `row + 1`.
    const auto frame = [&](const char *name, const QString &caption, int width, int at) {
        auto *f = new TDBLookupFrame1(panel);
        f->setObjectName(QLatin1String(name));
        f->setMinimumSize(width, 26);
        auto *label = new QLabel(caption, panel);
        label->setBuddy(f);
        layout->addWidget(label, at, column);
        layout->addWidget(f, at, column + 1);
        return f;
    };
    l.name = frame("DBLookupFrame12", QStringLiteral("نام جنس:"), 220, row);
    l.model = frame("DBLookupFrame13", QStringLiteral("مدل:"), 160, row + 1);
    auto *units = new QComboBox(owner);
    auto *quantity = new QuantityEdit(owner);
    auto *hint = new QLabel(owner);
    units->hide();
    quantity->hide();
    l.entry = new StockItemEntry(l.name, l.model, units, quantity, hint, owner);
    hint->hide();
    return l;
}

} // namespace korvalis

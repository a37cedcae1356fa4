#pragma once

// What a screen reader hears of a grid: its columns as the accessible table
// reports them, against the columns the grid shows on the screen.

#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleInterface>
#include <QHeaderView>
#include <QStringList>
#include <QTableView>
#include <QTreeView>

namespace testing {

// The column titles the accessible table of `view` reports, in its order.
inline QStringList accessibleColumnTitles(QAbstractItemView *view)
{
    QStringList titles;
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(view);
    QAccessibleTableInterface *table = iface ? iface->tableInterface() : nullptr;
    if (!table)
        return {QStringLiteral("(no accessible table)")};
    for (int c = 0; c < table->columnCount(); ++c)
        titles << table->columnDescription(c);
    return titles;
}

// The titles of the columns the view shows (hidden sections left out), in
// the model's order, as the accessible table numbers them.
inline QStringList shownColumnTitles(QAbstractItemView *view)
{
    QStringList titles;
    QAbstractItemModel *model = view->model();
    if (!model)
        return titles;
    const QHeaderView *header = nullptr;
    if (auto *table = qobject_cast<QTableView *>(view))
        header = table->horizontalHeader();
    else if (auto *tree = qobject_cast<QTreeView *>(view))
        header = tree->header();
    for (int c = 0; c < model->columnCount(); ++c) {
        if (!header || !header->isSectionHidden(c))
            titles << model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
    }
    return titles;
}

} // namespace testing

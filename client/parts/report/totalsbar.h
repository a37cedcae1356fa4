#pragma once

#include <QFrame>
#include <QList>
#include <functional>

class QGridLayout;
class QLabel;
class QTableView;

namespace korvalis {

// The totals under a report's grid: an optional row of column heads, then
// rows of a caption and amount labels ("گردش از قبل :" with the debit and the
// credit before the range). Each amount label keeps its business name
// ("Label10"). A click or double click on any label of the bar emits
// clicked (the turnover opens its filter box from there).
class TotalsBar : public QFrame
{
    Q_OBJECT
public:
    explicit TotalsBar(QWidget *parent = nullptr);

    // Column heads over the amount columns, from the right.
    void setHeads(const QStringList &heads);
    // A row: its caption and one amount label per name, from the right.
    QList<QLabel *> addRow(const QString &caption, const QList<const char *> &labelNames);
    // The amount label of that name (null when none).
    QLabel *amount(const char *name) const;
    // Writes the same text into every amount label ("-------").
    void fill(const QString &text);

    // Places the labels under the grid's columns (the model columns that
    // `columns` gives, one per label, in the order of the labels), as wide
    // as those columns; done again whenever the grid's columns move or
    // change width.
    void followColumns(QTableView *grid, std::function<QList<int>()> columns, const QList<QLabel *> &labels);

signals:
    void clicked();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void placeUnderColumns();

    QGridLayout *m_layout;
    QList<QLabel *> m_amounts;
    int m_rows = 1;
    QTableView *m_grid = nullptr;
    std::function<QList<int>()> m_columns;
    bool m_placing = false;
    QList<QLabel *> m_following;
};

} // namespace korvalis

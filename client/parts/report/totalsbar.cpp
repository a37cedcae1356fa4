/*
 * Builds a framed grid of labels under a report's grid. Row 0 holds optional heads starting at
 * column 1, and each addRow adds a caption in column 0 with amount labels after it. Every amount
 * label is kept in m_amounts, so amount and fill can reach them by name or all at once.
 * followColumns takes chosen labels out of the layout and places them by hand under grid columns
 * again whenever the header or the horizontal scroll changes. An event filter on each label turns
 * releases and double clicks into clicked.
 */
#include "client/parts/report/totalsbar.h"

#include <QEvent>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QScrollBar>
#include <QTableView>

namespace korvalis {

TotalsBar::TotalsBar(QWidget *parent) : QFrame(parent), m_layout(new QGridLayout(this))
{
    setObjectName(QStringLiteral("Panel2"));
    setFrameShape(QFrame::StyledPanel);
    m_layout->setContentsMargins(6, 4, 6, 4);
    m_layout->setHorizontalSpacing(12);
    m_layout->setVerticalSpacing(2);
}

void TotalsBar::setHeads(const QStringList &heads)
{
    for (int i = 0; i < heads.size(); ++i) {
        auto *head = new QLabel(heads.at(i), this);
        head->setAlignment(Qt::AlignCenter);
        QFont bold = head->font();
        bold.setBold(true);
        head->setFont(bold);
        head->installEventFilter(this);
        // Heads go in row 0 from column 1, over the amount columns; m_rows starts at 1, so added
        // rows never share row 0 with them.
        m_layout->addWidget(head, 0, i + 1);
    }
}

QList<QLabel *> TotalsBar::addRow(const QString &caption, const QList<const char *> &labelNames)
{
    const int row = m_rows++;
    auto *title = new QLabel(caption, this);
    title->installEventFilter(this);
    m_layout->addWidget(title, row, 0);
    QList<QLabel *> labels;
    for (int i = 0; i < labelNames.size(); ++i) {
        auto *label = new QLabel(this);
        label->setObjectName(QLatin1String(labelNames.at(i)));
        label->setAlignment(Qt::AlignCenter);
        label->setMinimumWidth(140);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        label->installEventFilter(this);
        m_layout->addWidget(label, row, i + 1);
        labels << label;
    }
    m_amounts << labels;
    // An empty column after the last amount takes the spare width, so the amounts keep their
    // places at the row's start.
    m_layout->setColumnStretch(int(labelNames.size()) + 1, 1);
    return labels;
}

QLabel *TotalsBar::amount(const char *name) const
{
    // Searches every row's labels; the first label with that object name wins.
    for (QLabel *l : m_amounts)
        if (l->objectName() == QLatin1String(name))
            return l;
    return nullptr;
}

void TotalsBar::fill(const QString &text)
{
    for (QLabel *l : std::as_const(m_amounts))
        l->setText(text);
}

void TotalsBar::followColumns(QTableView *grid, std::function<QList<int>()> columns,
                              const QList<QLabel *> &labels)
{
    m_grid = grid;
    m_columns = std::move(columns);
    m_following = labels;
    // The labels are taken out of the layout so it no longer places them, leaving their position
    // to setGeometry in placeUnderColumns.
    for (QLabel *l : labels)
        m_layout->removeWidget(l);
    QHeaderView *header = grid->horizontalHeader();
    connect(header, &QHeaderView::sectionResized, this, &TotalsBar::placeUnderColumns);
    connect(header, &QHeaderView::sectionMoved, this, &TotalsBar::placeUnderColumns);
    connect(header, &QHeaderView::geometriesChanged, this, &TotalsBar::placeUnderColumns);
    connect(grid->horizontalScrollBar(), &QScrollBar::valueChanged, this, &TotalsBar::placeUnderColumns);
    placeUnderColumns();
}

void TotalsBar::placeUnderColumns()
{
    // m_placing stops a nested call while labels are being moved.
    if (!m_grid || m_placing)
        return;
    m_placing = true;
    QHeaderView *header = m_grid->horizontalHeader();
    const QList<int> columns = m_columns();
    // Labels pair with columns by index; labels beyond the returned list keep their last place.
    for (int i = 0; i < m_following.size() && i < columns.size(); ++i) {
        QLabel *label = m_following.at(i);
        const int column = columns.at(i);
        if (column < 0 || column >= header->count() || m_grid->isColumnHidden(column)) {
            label->hide();
            continue;
        }
        // The column's place in the grid's viewport, carried over to the bar.
        const int x = header->sectionViewportPosition(column);
        // Example: a column at viewport x 120 and 90 wide gives a label 90 wide at the bar point
        // under viewport x 120, placed 4 down to match the top margin.
        const QPoint at = mapFromGlobal(m_grid->viewport()->mapToGlobal(QPoint(x, 0)));
        label->setGeometry(at.x(), 4, header->sectionSize(column), label->sizeHint().height());
        label->show();
    }
    m_placing = false;
}

bool TotalsBar::eventFilter(QObject *watched, QEvent *event)
{
    // Presses pass without signalling, so one click emits once, on release; the event is not
    // consumed.
    if (event->type() == QEvent::MouseButtonRelease || event->type() == QEvent::MouseButtonDblClick)
        emit clicked();
    return QFrame::eventFilter(watched, event);
}

} // namespace korvalis

/*
 * Fills a panel with a column of buttons made from main-menu actions. Each top-level name gives
 * one button, or one for each qualifying entry of its sub-menu, laid out one below the other.
 */
#include "client/parts/menubuttoncolumn.h"

#include "client/shell/mainform.h"
#include "common/core/errorlog.h"

#include <QAction>
#include <QMenu>
#include <QToolButton>

namespace korvalis {

namespace {

void addButton(QWidget *panel, QAction *item, int &top)
{
    auto *b = new QToolButton(panel);
    b->setObjectName(item->objectName());
    b->setAutoRaise(true);
    b->setText(item->text());
    b->setEnabled(item->isEnabled());
    // The enabled state and caption are copied from the action only here, when the button is made.
    b->setGeometry(2, top, panel->width() - 4, 26);
    QObject::connect(b, &QToolButton::clicked, item, &QAction::trigger);
    b->show();
    // The shared offset moves each next button 26 pixels down.
    top += 26;
}

} // namespace

void buildMenuButtonColumn(QWidget *panel, const QStringList &items)
{
    if (!MainForm)
        return;
    try {
        int top = 2;
        for (const QString &name : items) {
            // Names the main window does not know are skipped, and the next button takes their
            // place.
            QAction *item = MainForm->item(name);
            if (!item)
                continue;
            if (QMenu *menu = item->menu()) {
                for (QAction *sub : menu->actions())
                    if (sub->isVisible() && !sub->isSeparator() && sub->text() != QLatin1String("-"))
                        addButton(panel, sub, top);
            } else {
                addButton(panel, item, top);
            }
        }
    } catch (const std::exception &e) {
        AddException(QString::fromUtf8(e.what()));
    }
}

} // namespace korvalis

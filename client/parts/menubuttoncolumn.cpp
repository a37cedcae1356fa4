#include "client/parts/menubuttoncolumn.h"

#include "client/shell/mainform.h"
#include "common/core/errorlog.h"

#include <QAction>
#include <QMenu>
#include <QToolButton>

namespace korvalis {

namespace {

QToolButton *addButton(QWidget *panel, const QString &name, const QString &caption, bool enabled, int &top)
{
    auto *b = new QToolButton(panel);
    b->setObjectName(name);
    b->setAutoRaise(true);
    b->setText(caption);
    b->setEnabled(enabled);
    b->setGeometry(2, top, panel->width() - 4, 26);
    b->show();
    top += 26;
    return b;
}

void addButton(QWidget *panel, QAction *item, int &top)
{
    QToolButton *b = addButton(panel, item->objectName(), item->text(), item->isEnabled(), top);
    QObject::connect(b, &QToolButton::clicked, item, &QAction::trigger);
}

} // namespace

void buildMenuButtonColumn(QWidget *panel, const QStringList &items)
{
    if (!MainForm)
        return;
    try {
        int top = 2;
        for (const QString &name : items) {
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

void buildMenuButtonColumn(QWidget *panel, const QList<MenuButton> &buttons)
{
    if (!MainForm)
        return;
    try {
        int top = 2;
        for (const MenuButton &button : buttons) {
            QAction *item = MainForm->item(button.item);
            if (!item) {
                addButton(panel, button.item, button.caption, false, top);
                continue;
            }
            const bool enabled = button.enabledOnly ? item->isEnabled() : MainForm->itemOffered(button.item);
            QToolButton *b = addButton(panel, button.item, item->text(), enabled, top);
            QObject::connect(b, &QToolButton::clicked, item, &QAction::trigger);
        }
    } catch (const std::exception &e) {
        AddException(QString::fromUtf8(e.what()));
    }
}

} // namespace korvalis

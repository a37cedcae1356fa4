#include "client/shell/accessibleinputs.h"

#include "client/shell/dblookupframe1.h"

#include <QAbstractItemView>
#include <QAccessibleWidget>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>

namespace korvalis {

namespace {

class AccessibleCombo : public QAccessibleWidget
{
public:
    explicit AccessibleCombo(QComboBox *combo) : QAccessibleWidget(combo, QAccessible::ComboBox) {}

    QComboBox *combo() const { return static_cast<QComboBox *>(object()); }

    int childCount() const override { return combo()->isEditable() ? 2 : 1; }
    QAccessibleInterface *child(int index) const override
    {
        if (index == 0 && combo()->view())
            return QAccessible::queryAccessibleInterface(combo()->view());
        if (index == 1 && combo()->isEditable())
            return QAccessible::queryAccessibleInterface(combo()->lineEdit());
        return nullptr;
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        if (child->object() == combo()->view())
            return 0;
        if (combo()->isEditable() && child->object() == combo()->lineEdit())
            return 1;
        return -1;
    }
    QAccessibleInterface *focusChild() const override { return combo()->isEditable() ? child(1) : nullptr; }

    QString text(QAccessible::Text t) const override
    {
        switch (t) {
        case QAccessible::Name: {
            QString name = combo()->accessibleName();
            if (name.isEmpty())
                name = buddyCaption(combo());
            return name.isEmpty() ? value() : name;
        }
        case QAccessible::Value:
            return value();
        default:
            return QAccessibleWidget::text(t);
        }
    }

    QStringList actionNames() const override
    {
        return QStringList{showMenuAction()} + QAccessibleWidget::actionNames();
    }
    void doAction(const QString &action) override
    {
        if (action == showMenuAction() || action == pressAction()) {
            if (combo()->view()->isVisible())
                combo()->hidePopup();
            else
                combo()->showPopup();
            return;
        }
        QAccessibleWidget::doAction(action);
    }

private:
    QString value() const
    {
        return combo()->isEditable() ? combo()->lineEdit()->text() : combo()->currentText();
    }
};

class AccessibleLookupList : public QAccessibleWidget
{
public:
    explicit AccessibleLookupList(TDBLookupComboBox *combo) : QAccessibleWidget(combo, QAccessible::ComboBox)
    {
    }

    TDBLookupComboBox *combo() const { return static_cast<TDBLookupComboBox *>(object()); }

    int childCount() const override { return 1; }
    QAccessibleInterface *child(int index) const override
    {
        if (index != 0)
            return nullptr;
        combo()->bindList();
        return QAccessible::queryAccessibleInterface(combo()->list());
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        return child->object() == combo()->list() ? 0 : -1;
    }

    QString text(QAccessible::Text t) const override
    {
        switch (t) {
        case QAccessible::Name: {
            QString name = combo()->accessibleName();
            if (name.isEmpty())
                name = buddyCaption(combo());
            for (QWidget *p = combo()->parentWidget(); name.isEmpty() && p; p = p->parentWidget())
                if (auto *frame = qobject_cast<TDBLookupFrame1 *>(p))
                    name = frame->Edit1->accessibleName();
            return name;
        }
        case QAccessible::Value:
            return combo()->Text();
        default:
            return QAccessibleWidget::text(t);
        }
    }

    QStringList actionNames() const override
    {
        return QStringList{showMenuAction()} + QAccessibleWidget::actionNames();
    }
    void doAction(const QString &action) override
    {
        if (action == showMenuAction() || action == pressAction()) {
            if (combo()->ListVisible())
                combo()->CloseUp(false);
            else
                combo()->DropDown();
            return;
        }
        QAccessibleWidget::doAction(action);
    }
};

QAccessibleInterface *inputFactory(const QString &className, QObject *object)
{
    if (!object || !object->isWidgetType())
        return nullptr;
    if (auto *lookup = qobject_cast<TDBLookupComboBox *>(object);
        lookup && className == QLatin1String(lookup->metaObject()->className()))
        return new AccessibleLookupList(lookup);
    // Only a combo box itself: a class of its own may bring its own interface.
    if (className == QLatin1String("QComboBox"))
        return new AccessibleCombo(static_cast<QComboBox *>(object));
    return nullptr;
}

} // namespace

void installAccessibleInputs()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    QAccessible::installFactory(inputFactory);
}

QString plainCaption(const QString &caption)
{
    QString plain;
    plain.reserve(caption.size());
    for (qsizetype i = 0; i < caption.size(); ++i) {
        if (caption[i] == u'&' && i + 1 < caption.size())
            ++i;
        plain += caption[i];
    }
    return plain;
}

void nameByCaption(QWidget *input, const QString &caption)
{
    static const char *const kGiven = "korvalisCaptionName";
    if (caption.isEmpty())
        return;
    const QString current = input->accessibleName();
    if (!current.isEmpty() && current != input->property(kGiven).toString())
        return;
    input->setAccessibleName(caption);
    input->setProperty(kGiven, caption);
}

QString buddyCaption(const QWidget *input)
{
    const auto labels = input->window()->findChildren<QLabel *>();
    for (const QLabel *label : labels)
        if (label->buddy() == input)
            return plainCaption(label->text());
    return {};
}

} // namespace korvalis

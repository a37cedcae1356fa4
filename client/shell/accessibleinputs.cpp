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

// A box with a list that drops down: its name is its own accessible name,
// else its label's caption, else what the box adds; its value is its text;
// "show menu" (and "press") opens the list or closes it again.
class AccessibleDropDown : public QAccessibleWidget
{
public:
    explicit AccessibleDropDown(QWidget *box) : QAccessibleWidget(box, QAccessible::ComboBox) {}

    QString text(QAccessible::Text t) const override
    {
        switch (t) {
        case QAccessible::Name: {
            QString name = widget()->accessibleName();
            if (name.isEmpty())
                name = buddyCaption(widget());
            return name.isEmpty() ? unnamed() : name;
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
            setDropped(!dropped());
            return;
        }
        QAccessibleWidget::doAction(action);
    }

protected:
    virtual QString value() const = 0;
    // The name when neither the box nor a label names it.
    virtual QString unnamed() const = 0;
    virtual bool dropped() const = 0;
    virtual void setDropped(bool drop) = 0;
};

class AccessibleCombo : public AccessibleDropDown
{
public:
    explicit AccessibleCombo(QComboBox *combo) : AccessibleDropDown(combo) {}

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

protected:
    QString value() const override
    {
        return combo()->isEditable() ? combo()->lineEdit()->text() : combo()->currentText();
    }
    QString unnamed() const override { return value(); }
    bool dropped() const override { return combo()->view()->isVisible(); }
    void setDropped(bool drop) override { drop ? combo()->showPopup() : combo()->hidePopup(); }
};

class AccessibleLookupList : public AccessibleDropDown
{
public:
    explicit AccessibleLookupList(TDBLookupComboBox *combo) : AccessibleDropDown(combo) {}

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

protected:
    QString value() const override { return combo()->Text(); }
    // The name of the text of the lookup frame the list stands under.
    QString unnamed() const override
    {
        QString name;
        for (QWidget *p = combo()->parentWidget(); name.isEmpty() && p; p = p->parentWidget())
            if (auto *frame = qobject_cast<TDBLookupFrame1 *>(p))
                name = frame->Edit1->accessibleName();
        return name;
    }
    bool dropped() const override { return combo()->ListVisible(); }
    void setDropped(bool drop) override { drop ? combo()->DropDown() : combo()->CloseUp(false); }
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

namespace {

// Names `input` by `caption` unless it has a name of its own; false then.
bool nameOne(QWidget *input, const QString &caption)
{
    static const char *const kGiven = "korvalisCaptionName";
    const QString current = input->accessibleName();
    if (!current.isEmpty() && current != input->property(kGiven).toString())
        return false;
    input->setAccessibleName(caption);
    input->setProperty(kGiven, caption);
    return true;
}

} // namespace

void nameByCaption(QWidget *input, const QString &caption)
{
    if (caption.isEmpty() || !nameOne(input, caption))
        return;
    // An input whose text box takes its focus (a lookup frame) is heard
    // through that box: the box follows the caption too, also when a window
    // changes the caption after the input was first named.
    if (QWidget *box = input->focusProxy(); box && box != input)
        nameByCaption(box, caption);
    // A list typed into (an editable combo box) is typed into its own text
    // box, which a screen reader reaches by itself.
    if (auto *combo = qobject_cast<QComboBox *>(input); combo && combo->lineEdit())
        nameOne(combo->lineEdit(), caption);
}

void nameDroppedList(QWidget *list)
{
    if (!qobject_cast<QAbstractItemView *>(list))
        return;
    // The box is the nearest ancestor outside the list's popup window.
    QWidget *box = list->parentWidget();
    while (box && box->window() == list->window())
        box = box->parentWidget();
    if (!qobject_cast<QComboBox *>(box) && !qobject_cast<TDBLookupComboBox *>(box))
        return;
    if (QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(box)) {
        const QString name = iface->text(QAccessible::Name);
        if (!name.isEmpty())
            nameOne(list, name);
    }
}

void setCaption(QLabel *label, const QString &caption)
{
    label->setText(caption);
    if (QWidget *input = label->buddy())
        nameByCaption(input, plainCaption(caption));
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

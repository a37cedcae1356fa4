#include "platform/ui/persiankeymap.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScopedValueRollback>
#include <QVariant>
#include <QWidget>

namespace korvalis {

namespace {

struct KeyPair
{
    char latin;
    char16_t persian;
};

// The standard Persian layout (ISIRI 9147), base and shift levels, by the
// character the same key gives on a US keyboard. Digits and "%" are left out
// on purpose: the amount edits read them (see the class comment).
constexpr KeyPair kKeys[] = {
    // `~ and the shifted digit row
    {'`', u'\u200D'},
    {'~', u'\u00F7'},
    {'@', u'\u066C'},
    {'#', u'\u066B'},
    {'$', u'\uFDFC'},
    {'^', u'\u00D7'},
    {'&', u'\u060C'},
    {'(', u')'},
    {')', u'('},
    {'_', u'\u0640'},
    // q row
    {'q', u'\u0636'},
    {'w', u'\u0635'},
    {'e', u'\u062B'},
    {'r', u'\u0642'},
    {'t', u'\u0641'},
    {'y', u'\u063A'},
    {'u', u'\u0639'},
    {'i', u'\u0647'},
    {'o', u'\u062E'},
    {'p', u'\u062D'},
    {'[', u'\u062C'},
    {']', u'\u0686'},
    {'Q', u'\u0652'},
    {'W', u'\u064C'},
    {'E', u'\u064D'},
    {'R', u'\u064B'},
    {'T', u'\u064F'},
    {'Y', u'\u0650'},
    {'U', u'\u064E'},
    {'I', u'\u0651'},
    {'O', u']'},
    {'P', u'['},
    {'{', u'}'},
    {'}', u'{'},
    // a row
    {'a', u'\u0634'},
    {'s', u'\u0633'},
    {'d', u'\u06CC'},
    {'f', u'\u0628'},
    {'g', u'\u0644'},
    {'h', u'\u0627'},
    {'j', u'\u062A'},
    {'k', u'\u0646'},
    {'l', u'\u0645'},
    {';', u'\u06A9'},
    {'\'', u'\u06AF'},
    {'A', u'\u0624'},
    {'S', u'\u0626'},
    {'D', u'\u064A'},
    {'F', u'\u0625'},
    {'G', u'\u0623'},
    {'H', u'\u0622'},
    {'J', u'\u0629'},
    {'K', u'\u00BB'},
    {'L', u'\u00AB'},
    {'"', u'\u061B'},
    // z row
    {'z', u'\u0638'},
    {'x', u'\u0637'},
    {'c', u'\u0632'},
    {'v', u'\u0631'},
    {'b', u'\u0630'},
    {'n', u'\u062F'},
    {'m', u'\u067E'},
    {',', u'\u0648'},
    {'Z', u'\u0643'},
    {'X', u'\u0653'},
    {'C', u'\u0698'},
    {'V', u'\u0670'},
    {'B', u'\u200C'},
    {'N', u'\u0654'},
    {'M', u'\u0621'},
    {'<', u'>'},
    {'>', u'<'},
    {'?', u'\u061F'},
};

} // namespace

PersianKeyMap::PersianKeyMap(QObject *parent) : QObject(parent) {}

PersianKeyMap *PersianKeyMap::instance()
{
    static PersianKeyMap *map = nullptr;
    if (!map) {
        Q_ASSERT(qApp);
        map = new PersianKeyMap(qApp);
        qApp->installEventFilter(map);
        // The application owns the map; forget it when the application goes.
        QObject::connect(map, &QObject::destroyed, [] { map = nullptr; });
    }
    return map;
}

void PersianKeyMap::setPersian()
{
    if (!m_persian) {
        m_persian = true;
        emit layoutChanged(false);
    }
}

void PersianKeyMap::setEnglish()
{
    if (m_persian) {
        m_persian = false;
        emit layoutChanged(true);
    }
}

void PersianKeyMap::toggle()
{
    if (m_persian)
        setEnglish();
    else
        setPersian();
}

void PersianKeyMap::setEnglishOnly(QWidget *widget, bool on)
{
    if (widget)
        widget->setProperty(kEnglishOnlyProperty, on);
}

bool PersianKeyMap::isEnglishOnly(const QWidget *widget)
{
    if (const auto *edit = qobject_cast<const QLineEdit *>(widget)) {
        if (edit->echoMode() == QLineEdit::Password || edit->echoMode() == QLineEdit::PasswordEchoOnEdit)
            return true;
    }
    for (const QWidget *w = widget; w;) {
        if (w->property(kEnglishOnlyProperty).toBool())
            return true;
        if (w->isWindow() && isPathDialog(w))
            return true;
        w = servedBy(w);
    }
    return false;
}

// The widget a key typed into `w` is meant for after `w` itself: its parent,
// also past a window's edge, so that a window opened by a path dialog (its
// page setup, its printer's properties, a combo box's list) counts as that
// dialog. A popup without a parent (a completer's list: QCompleter keeps its
// popup parentless) serves the field it stands for, its focus proxy (the
// field a completer completes), else the field that keeps the focus while
// it shows.
const QWidget *PersianKeyMap::servedBy(const QWidget *w)
{
    if (const QWidget *parent = w->parentWidget())
        return parent;
    if (w->windowType() != Qt::Popup)
        return nullptr;
    if (const QWidget *proxy = w->focusProxy())
        return proxy;
    const QWidget *focus = QApplication::focusWidget();
    return focus && focus != w && !w->isAncestorOf(focus) ? focus : nullptr;
}

// Qt's file, print and page dialogs: their fields are paths and file names
// (the file dialog's name, the print dialog's output file) or numbers, which
// are typed as the machine's keyboard gives them.
bool PersianKeyMap::isPathDialog(const QWidget *window)
{
    return window && (window->inherits("QFileDialog") || window->inherits("QAbstractPrintDialog") ||
                      window->inherits("QPageSetupDialog") || window->inherits("QPrintPropertiesDialog"));
}

QChar PersianKeyMap::persianFor(QChar latin)
{
    if (latin.unicode() >= 0x80)
        return {};
    for (const KeyPair &k : kKeys) {
        if (k.latin == latin.toLatin1())
            return QChar(k.persian);
    }
    return {};
}

bool PersianKeyMap::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress || m_forwarding || !watched->isWidgetType())
        return false;
    auto *key = static_cast<QKeyEvent *>(event);
    if (key->key() == Qt::Key_F12 && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        toggle();
        return true;
    }
    if (!m_persian)
        return false;
    return forward(static_cast<QWidget *>(watched), key);
}

// Sends the Persian form of a key press to its target and swallows the
// original. Keys with Ctrl, Alt or Meta (shortcuts) and keys outside the map
// pass through unchanged.
bool PersianKeyMap::forward(QWidget *target, QKeyEvent *event)
{
    if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    const QString text = event->text();
    if (text.size() != 1)
        return false;
    const QChar persian = persianFor(text.at(0));
    if (persian.isNull() || isEnglishOnly(target))
        return false;

    QKeyEvent mapped(QEvent::KeyPress, event->key(), event->modifiers(), event->nativeScanCode(),
                     event->nativeVirtualKey(), event->nativeModifiers(), QString(persian),
                     event->isAutoRepeat(), event->count());
    {
        const QScopedValueRollback<bool> guard(m_forwarding, true);
        QCoreApplication::sendEvent(target, &mapped);
    }
    event->setAccepted(mapped.isAccepted());
    return true;
}

} // namespace korvalis

#pragma once

#include <QChar>
#include <QObject>

class QKeyEvent;
class QWidget;

namespace korvalis {

// Persian typing inside the application. The machine keeps its own (US)
// keyboard layout; while the map is Persian, every printable key typed
// into a widget is rewritten to the character of the standard Persian layout
// (ISIRI 9147) on the same key. Digits and "%" stay ASCII, so amounts,
// dates and codes read the same in either mode. F12 toggles the map.
//
// Fields for user names, passwords, server names and paths stay English: a
// widget (or any of its parents) with the property kEnglishOnlyProperty set
// to true, every password line edit, and every field of Qt's file, print and
// page setup dialogs receive the keys unchanged (a Persian file name is typed
// there with the machine's own Persian layout). So do the windows such a
// field or dialog opens: a completer's list popping up under a path (the keys
// typed while it shows reach it first), a combo box's list, the page setup
// and printer properties of the print dialog.
//
// F12 switches the map, once a press, in every window: the map is the one
// owner of the key, which goes no further.
class PersianKeyMap : public QObject
{
    Q_OBJECT
public:
    static constexpr const char *kEnglishOnlyProperty = "englishOnly";

    // The one map of the application, installed as an event filter on the
    // application on first use. Requires a QApplication.
    static PersianKeyMap *instance();

    void setPersian();
    void setEnglish();
    bool isEnglish() const { return !m_persian; }
    void toggle();

    // Marks a widget (and the widgets inside it) as English only.
    static void setEnglishOnly(QWidget *widget, bool on = true);
    static bool isEnglishOnly(const QWidget *widget);
    // Whether a window is one of Qt's file, print or page setup dialogs.
    static bool isPathDialog(const QWidget *window);

    // The Persian character on the key that gives `latin` on a US keyboard
    // (shift level included), or a null QChar when the key keeps its
    // character (digits, space, keys outside the map).
    static QChar persianFor(QChar latin);

signals:
    void layoutChanged(bool english);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit PersianKeyMap(QObject *parent);
    bool forward(QWidget *target, QKeyEvent *event);
    static const QWidget *servedBy(const QWidget *widget);

    bool m_persian = false;
    bool m_forwarding = false;
};

} // namespace korvalis

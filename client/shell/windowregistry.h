#pragma once

#include <QDialog>
#include <QHash>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <functional>

namespace korvalis {

// Every window of the client opens through this one registry, by its class
// name ("TSelForm1"). A window class is known once its area registers a
// factory for it; a class not built yet shows shared message 49 instead of
// opening.
//
// Resident windows (the 36 classes of residentWindows()) are made on first
// use and kept for the whole run, so that a command shows the same window
// again and again; every other window is made for one command and freed when
// it closes.
class WindowRegistry
{
public:
    using Factory = std::function<QDialog *(QWidget *parent)>;

    // The registry of the program.
    static WindowRegistry &instance();

    // Makes a class known. A second factory for a name replaces the first.
    void add(const QString &className, Factory factory);
    // Makes class `Window` known under its own name, written the one way
    // every area's windows.cpp registers: r.add<TSelForm1>(u"TSelForm1").
    template <class Window> void add(QStringView className)
    {
        add(className.toString(), [](QWidget *parent) -> QDialog * { return new Window(parent); });
        m_metaObjects.insert(className.toString(), &Window::staticMetaObject);
    }
    // Makes known a class whose one instance its area keeps (made when
    // absent, freed by the area): use() and show() hand out `instance()`
    // and never free it; release() calls `release`. `metaObject` is the
    // class's own, when the area names it.
    void addKept(const QString &className, std::function<QDialog *()> instance, std::function<void()> release,
                 const QMetaObject *metaObject = nullptr);
    bool isBuilt(const QString &className) const;
    // The meta-object of a class registered by its type (add<Window>, or
    // addKept with its meta-object), without making a window: what a
    // method called by name is looked up in. Null otherwise.
    const QMetaObject *metaObjectOf(const QString &className) const { return m_metaObjects.value(className); }
    // Every class made known, sorted (checks that go over every window).
    QStringList classNames() const;
    static bool isResident(const QString &className);
    static const QStringList &residentWindows();

    // The parent of every window made from now on (the main window).
    void setParent(QWidget *parent) { m_parent = parent; }

    // The resident instance of a class, made now when it is not there yet;
    // null for a class not built.
    QDialog *resident(const QString &className);
    // Frees a resident (or kept) instance; the next use makes a new one.
    void release(const QString &className);
    // Frees every resident window (end of the program, tests).
    void releaseAll();

    // Shows the window modally: `prepare` runs on it first, `after` once it
    // has closed (before a window of one command is freed). Returns the
    // window's result, or -1 when the class is not built (shared message 49
    // has been shown then).
    int show(const QString &className, const std::function<void(QDialog &)> &prepare = {},
             const std::function<void(QDialog &)> &after = {});
    // Runs `use` on the window without showing it (a window that works
    // through a method of its own). False when the class is not built.
    bool use(const QString &className, const std::function<void(QDialog &)> &use);

private:
    QDialog *make(const QString &className);

    struct Kept
    {
        std::function<QDialog *()> instance;
        std::function<void()> release;
    };
    QHash<QString, Factory> m_factories;
    QHash<QString, Kept> m_kept;
    QHash<QString, const QMetaObject *> m_metaObjects;
    QHash<QString, QPointer<QDialog>> m_resident;
    QPointer<QWidget> m_parent;
};

inline WindowRegistry &Windows()
{
    return WindowRegistry::instance();
}

} // namespace korvalis

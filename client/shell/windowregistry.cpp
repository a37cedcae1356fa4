/*
 * Keeps per window class name either a factory or a kept instance with its release function.
 * Windows open by name in three ways: kept windows through their instance function; resident
 * windows made once and held in m_resident until released; all others made fresh for each use and
 * deleted after. use is the central path, and show wraps it to run the dialog modally between
 * optional prepare and after callbacks. A name with nothing to make raises the shared not-built
 * message and answers false, or -1 from show.
 */
#include "client/shell/windowregistry.h"

#include "common/ui/sharedmessages.h"
#include "common/ui/tmb.h"

#include <QDialog>
#include <memory>

namespace korvalis {

namespace {

// Shared message "this part is being designed".
void notBuilt()
{
    // Without MB nothing is reported.
    if (MB)
        MB->CreateError(SharedMessage::NotBuilt, QString());
}

} // namespace

WindowRegistry &WindowRegistry::instance()
{
    // Made on first call and kept for the program's life.
    static WindowRegistry registry;
    return registry;
}

const QStringList &WindowRegistry::residentWindows()
{
    // These windows are kept alive between uses instead of being made fresh each time.
    static const QStringList names{
        QStringLiteral("Tnewcustomerform1"),
        QStringLiteral("Tnewitemform1"),
        QStringLiteral("TCheckOutForm1"),
        QStringLiteral("TCheckInForm1"),
        QStringLiteral("TSanadViewForm1"),
        QStringLiteral("TPayForm1"),
        QStringLiteral("TGetForm1"),
        QStringLiteral("TPreSelForm1"),
        QStringLiteral("TBuyForm1"),
        QStringLiteral("TPreSelSaveForm1"),
        QStringLiteral("TSelForm1"),
        QStringLiteral("TSelFactorRptForm1"),
        QStringLiteral("TBuyFactorRptForm1"),
        QStringLiteral("TSetFactorForm1"),
        QStringLiteral("TCustomerRoundRptForm1"),
        QStringLiteral("TAccRptForm21"),
        QStringLiteral("TBedBesForm11"),
        QStringLiteral("TAccRoundRptForm1"),
        QStringLiteral("TItemRptForm1"),
        QStringLiteral("TPrintFactorForm1"),
        QStringLiteral("TLogin"),
        QStringLiteral("TFindServerForm1"),
        QStringLiteral("TMainPrintForm1"),
        QStringLiteral("TPrintPayForm"),
        QStringLiteral("TSelectTafziliForm1"),
        QStringLiteral("TPrintPropertyForm1"),
        QStringLiteral("TSerialForm1"),
        QStringLiteral("TCheckOutModifyForm1"),
        QStringLiteral("TCustomerGroupForm1"),
        QStringLiteral("TCustomerViewForm1"),
        QStringLiteral("TStGroupForm1"),
        QStringLiteral("TSTGardaniForm1"),
        QStringLiteral("TFMForm1"),
        QStringLiteral("TAmaniOrNaghdiForm1"),
        QStringLiteral("TAccForm1"),
        QStringLiteral("TTermsForm1"),
    };
    return names;
}

bool WindowRegistry::isResident(const QString &className)
{
    return residentWindows().contains(className);
}

void WindowRegistry::add(const QString &className, Factory factory)
{
    m_factories.insert(className, std::move(factory));
    m_metaObjects.remove(className); // a factory of its own: its type is not known here
}

void WindowRegistry::addKept(const QString &className, std::function<QDialog *()> instance,
                             std::function<void()> release, const QMetaObject *metaObject)
{
    m_kept.insert(className, Kept{std::move(instance), std::move(release)});
    // A null metaObject drops any type recorded earlier for the name.
    if (metaObject)
        m_metaObjects.insert(className, metaObject);
    else
        m_metaObjects.remove(className);
}

bool WindowRegistry::isBuilt(const QString &className) const
{
    return m_factories.contains(className) || m_kept.contains(className);
}

QStringList WindowRegistry::classNames() const
{
    // A name in both maps is listed once, and the list is sorted.
    QStringList names = m_factories.keys() + m_kept.keys();
    names.removeDuplicates();
    names.sort();
    return names;
}

QDialog *WindowRegistry::make(const QString &className)
{
    const auto it = m_factories.constFind(className);
    if (it == m_factories.constEnd())
        return nullptr;
    QDialog *window = (*it)(m_parent);
    if (window && window->objectName().isEmpty())
        window->setObjectName(className.mid(1));
    return window;
}

QDialog *WindowRegistry::resident(const QString &className)
{
    // operator[] inserts an empty slot when the name is new.
    QPointer<QDialog> &slot = m_resident[className];
    // QPointer turns null when the window is deleted elsewhere, so that window is made again.
    if (!slot)
        slot = make(className);
    if (!slot)
        m_resident.remove(className);
    return slot;
}

void WindowRegistry::release(const QString &className)
{
    // Kept windows take precedence: their release is delegated and nothing is deleted here.
    if (const auto kept = m_kept.constFind(className); kept != m_kept.constEnd()) {
        if (kept->release)
            kept->release();
        return;
    }
    // take removes the entry, and an already-deleted window leaves a null pointer, so nothing is
    // deleted twice.
    if (QPointer<QDialog> window = m_resident.take(className))
        delete window.data();
}

void WindowRegistry::releaseAll()
{
    // The keys are copied first because release removes entries while the loop runs.
    const QList<QString> names = m_resident.keys();
    for (const QString &name : names)
        release(name);
}

int WindowRegistry::show(const QString &className, const std::function<void(QDialog &)> &prepare,
                         const std::function<void(QDialog &)> &after)
{
    int result = -1;
    const bool shown = use(className, [&](QDialog &window) {
        if (prepare)
            prepare(window);
        result = window.exec();
        if (after)
            after(window);
    });
    return shown ? result : -1;
}

bool WindowRegistry::use(const QString &className, const std::function<void(QDialog &)> &use)
{
    // Lookup order: kept, then resident, then a one-off window.
    if (const auto kept = m_kept.constFind(className); kept != m_kept.constEnd()) {
        QDialog *window = kept->instance ? kept->instance() : nullptr;
        if (!window) {
            notBuilt();
            return false;
        }
        use(*window);
        return true;
    }
    if (isResident(className)) {
        QDialog *window = resident(className);
        if (!window) {
            notBuilt();
            return false;
        }
        use(*window);
        return true;
    }
    // unique_ptr deletes the one-off window after use, even when use throws.
    std::unique_ptr<QDialog> window(make(className));
    if (!window) {
        notBuilt();
        return false;
    }
    use(*window);
    return true;
}

} // namespace korvalis

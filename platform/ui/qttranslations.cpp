/*
 * Loads Qt's own Persian translation from Qt's translations folder and installs it into the
 * running application once, giving the reason in `error` when it cannot.
 */
#include "platform/ui/qttranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QPointer>
#include <QTranslator>
#include <memory>

namespace korvalis {

bool installQtTranslations(QString *error)
{
    // Owned by the application: gone with it.
    static QPointer<QTranslator> installed;
    // The QPointer empties itself when the application deletes the translator, so only a live
    // installed translator short-circuits.
    if (installed)
        return true;
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    auto translator = std::make_unique<QTranslator>();
    if (!translator->load(QStringLiteral("qtbase_fa"), folder)) {
        if (error)
            *error = QStringLiteral("Qt's dialogs stay in English: qtbase_fa.qm cannot be loaded from %1; "
                                    "install the package qt6-translations-l10n (scripts/setup)")
                         .arg(folder);
        return false;
    }
    if (!QCoreApplication::installTranslator(translator.get())) {
        if (error)
            *error = QStringLiteral("Qt's dialogs stay in English: no application to translate");
        return false;
    }
    // Ownership leaves the unique_ptr only after installation succeeds, so a failed load or
    // install deletes the translator.
    installed = translator.release();
    installed->setParent(QCoreApplication::instance());
    return true;
}

} // namespace korvalis

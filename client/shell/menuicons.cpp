/*
 * Maps the names of toolbar buttons and main-menu entries to freedesktop icon names and loads
 * those icons from the current icon theme. installIconTheme prepares the theme lookup: it adds the
 * system icon folders to the search paths, sets Tango as the fallback theme, and switches to Tango
 * when the named theme cannot be found. Call it before any menuIcon lookup so that fromTheme
 * searches those folders. menuIconName scans the fixed table, and menuIcon turns the name it finds
 * into an icon.
 */
#include "client/shell/menuicons.h"

#include <QDir>
#include <QStandardPaths>

namespace korvalis {

namespace {

// One table row: a widget's object name and the freedesktop icon it shows. Several entries may
// share one icon.
struct IconRow
{
    const char *entry;
    const char *icon;
};

// Toolbar buttons first, then menu entries; the standard freedesktop icon
// names, which any complete theme draws.
const IconRow kIcons[] = {
    {"SpeedButton19", "x-office-spreadsheet"},
    {"SpeedButton18", "list-add"},
    {"SpeedButton17", "accessories-calculator"},
    {"SpeedButton12", "mail-message-new"},
    {"SpeedButton15", "x-office-document"},
    {"SpeedButton1", "applications-office"},
    {"SpeedButton2", "package-x-generic"},
    {"SpeedButton11", "x-office-address-book"},
    {"SpeedButton10", "system-log-out"},
    {"SpeedButton20", "preferences-system"},
    // File
    {"N5", "list-add"},
    {"N6", "x-office-spreadsheet"},
    {"N144", "media-skip-forward"},
    {"N7", "edit-undo"},
    {"N8", "edit-undo"},
    {"N119", "package-x-generic"},
    {"N123", "accessories-calculator"},
    {"N120", "mail-forward"},
    {"N137", "x-office-calendar"},
    {"N53", "x-office-document-template"},
    {"N54", "document-print"},
    {"N244", "document-print"},
    {"N114", "accessories-calculator"},
    {"N138", "system-users"},
    {"N10", "system-log-out"},
    // Accounting
    {"N32", "mail-forward"},
    {"N33", "mail-reply-sender"},
    {"N44", "go-down"},
    {"N45", "go-up"},
    {"N39", "mail-forward"},
    {"N40", "mail-reply-sender"},
    {"N47", "document-new"},
    {"N49", "document-new"},
    {"N146", "document-new"},
    // Reports
    {"N81", "x-office-document"},
    {"N92", "x-office-document"},
    {"N83", "x-office-document"},
    {"N84", "x-office-document"},
    {"N90", "x-office-address-book"},
    {"N163", "x-office-address-book"},
    {"N66", "edit-find"},
    {"N67", "edit-find"},
    {"N108", "package-x-generic"},
    {"N94", "package-x-generic"},
    {"N173", "document-properties"},
    // Information
    {"N12", "contact-new"},
    {"N14", "x-office-address-book"},
    {"N15", "package-x-generic"},
    {"N30", "contact-new"},
    // Settings
    {"N80", "document-properties"},
    {"N9", "preferences-system"},
    {"N28", "network-server"},
    // Periods
    {"N207", "x-office-calendar"},
    {"N224", "appointment-new"},
    // Backup
    {"N134", "document-save"},
    {"N135", "document-open"},
    {"N221", "view-refresh"},
    {"N205", "edit-delete"},
    // Help
    {"N20", "help-browser"},
    {"N22", "dialog-information"},
};

// Debian's Tango theme: full-colour pictures at every toolbar size.
constexpr auto kFallbackTheme = "Tango";

} // namespace

// Safe to call more than once, because it adds no path twice and sets the fallback name only when
// it differs.
void installIconTheme()
{
    // Some platforms (a bare X server, offscreen) look only in the program's
    // resources: add the system's icon folders.
    QStringList paths = QIcon::themeSearchPaths();
    // Returns every existing "icons" folder under the generic data locations, for example
    // /usr/share/icons.
    const QStringList system = QStandardPaths::locateAll(
        QStandardPaths::GenericDataLocation, QStringLiteral("icons"), QStandardPaths::LocateDirectory);
    // The search paths are written back only when a folder was actually added.
    bool added = false;
    for (const QString &dir : system) {
        if (!paths.contains(dir)) {
            paths.append(dir);
            added = true;
        }
    }
    if (added)
        QIcon::setThemeSearchPaths(paths);
    if (QIcon::fallbackThemeName() != QLatin1String(kFallbackTheme))
        QIcon::setFallbackThemeName(QString::fromLatin1(kFallbackTheme));
    // Without a desktop the platform names no theme, or one that is not
    // installed: draw from the fallback then.
    const QString current = QIcon::themeName();
    // A theme counts as installed when a folder named after it exists in any search path. An empty
    // theme name never matches, so it always falls through to the fallback.
    bool installed = false;
    for (const QString &dir : QIcon::themeSearchPaths()) {
        if (!current.isEmpty() && QDir(dir + QLatin1Char('/') + current).exists()) {
            installed = true;
            break;
        }
    }
    // hicolor is the base theme that other themes inherit from, and it is replaced here as well.
    if (!installed || current == QLatin1String("hicolor"))
        QIcon::setThemeName(QString::fromLatin1(kFallbackTheme));
}

// Comparison is case-sensitive and the first matching row wins. For example, "N6" gives
// "x-office-spreadsheet", and an unlisted name gives an empty string.
QString menuIconName(const QString &entryName)
{
    for (const IconRow &row : kIcons) {
        if (entryName == QLatin1String(row.entry))
            return QString::fromLatin1(row.icon);
    }
    return {};
}

QIcon menuIcon(const QString &entryName)
{
    const QString name = menuIconName(entryName);
    // An empty name skips the theme lookup and gives a null icon. Otherwise fromTheme searches the
    // current theme and then the fallback set by installIconTheme.
    return name.isEmpty() ? QIcon() : QIcon::fromTheme(name);
}

} // namespace korvalis

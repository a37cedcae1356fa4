/*
 * Writes and removes the desktop entry that starts the program with the user's session.
 * setAutostart turns the program and each argument into one quoted Exec argument with
 * execArgument, joins them with blanks, and passes the line through entryValue so it stays a
 * single value. The file is written through QSaveFile, and autostartEnabled only tests whether the
 * file exists.
 */
#include "phone/core/autostart.h"

#include "common/core/home.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

namespace teldrum {

namespace {

// One argument of an Exec line: quoted when it holds a blank or a character
// the desktop entry format reserves, with '"', '`', '$' and '\' escaped, and
// '%' doubled.
QString execArgument(const QString &arg)
{
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    QString escaped;
    // An empty argument is quoted so it stays an argument. For example, "a b%" needs quotes
    // because of the blank and becomes "a b%%" in quotes.
    bool quote = arg.isEmpty();
    for (const QChar c : arg) {
        if (reserved.contains(c))
            quote = true;
        // These four characters keep a special meaning inside double quotes, so each gets a
        // backslash, e.g. $HOME becomes \$HOME in quotes.
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
            escaped += u'\\';
        escaped += c;
        // A single '%' would be read as a field code of the Exec key, so it is doubled.
        if (c == u'%')
            escaped += u'%';
    }
    return quote ? u'"' + escaped + u'"' : escaped;
}

// A value of a desktop entry is one line: '\' and line breaks escaped.
QString entryValue(QString value)
{
    // Backslashes are doubled first; otherwise the backslashes added for \n and \r below would be
    // doubled as well.
    value.replace(u'\\', QLatin1String("\\\\"));
    value.replace(u'\n', QLatin1String("\\n"));
    value.replace(u'\r', QLatin1String("\\r"));
    return value;
}

} // namespace

QString autostartEntryPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/autostart/teldrum.desktop");
}

bool autostartEnabled()
{
    return QFileInfo::exists(autostartEntryPath());
}

bool setAutostart(bool on, const QString &program, const QStringList &arguments, QString *error)
{
    const QString path = autostartEntryPath();
    if (!on) {
        // An entry that is already absent counts as removed.
        if (!QFileInfo::exists(path) || QFile::remove(path))
            return true;
        if (error)
            *error = QStringLiteral("Cannot remove the autostart entry %1").arg(path);
        return false;
    }
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder)) {
        if (error)
            *error = QStringLiteral("Cannot create the folder %1").arg(folder);
        return false;
    }
    QString exec = execArgument(program);
    for (const QString &a : arguments)
        exec += u' ' + execArgument(a);
    const QString text = QStringLiteral("[Desktop Entry]\n"
                                        "Type=Application\n"
                                        "Name=Teldrum\n"
                                        "Name[fa]=تلفن گويا\n"
                                        "Exec=%1\n"
                                        "Terminal=false\n"
                                        "X-GNOME-Autostart-enabled=true\n")
                             .arg(entryValue(exec));
    // QSaveFile writes to a temporary file and only commit() puts it in place, so a failed write
    // leaves any older entry as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text.toUtf8()) < 0 || !file.commit()) {
        if (error)
            *error = QStringLiteral("Cannot write the autostart entry %1: %2").arg(path, file.errorString());
        return false;
    }
    return true;
}

} // namespace teldrum

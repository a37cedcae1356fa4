#pragma once

#include <QString>

class QObject;

namespace korvalis {

// Per-window values in "Config.Ini" in the home folder: an INI file whose
// sections are the names of the windows or components that keep values
// there, its keys and values texts chosen by the callers. The file is opened
// for each call and released after it.

// Writes key=value into the section.
void SaveToConfig(const QString &section, const QString &key, const QString &value);

// The key's value in the section; the default when the file, the section or
// the key is missing or unreadable.
QString ReadFromConfig(const QString &section, const QString &key, const QString &defaultValue);

// The same with the window's or component's object name as the section (its
// name, never its caption).
void SaveToConfig(const QObject &form, const QString &key, const QString &value);
QString ReadFromConfig(const QObject &component, const QString &key, const QString &defaultValue);

// The path of "Config.Ini".
QString configPath();

} // namespace korvalis

/*
 * Keeps named values under case-insensitive keys in one INI file, with each key stored as a
 * QSettings group. Every public call takes the process-wide mutex and opens its own QSettings on
 * the file. It then maps the caller's spelling of each key part and value name to the spelling on
 * disk through resolveGroup and resolveValue before it reads or writes. Writes first create the
 * file with owner-only rights through prepareFile and end in finishWrite. A key with no values is
 * kept alive by an empty ".key" entry, which valueNames, read and write keep away from callers.
 */
#include "platform/core/registry.h"

#include "common/core/home.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSettings>
#include <mutex>

namespace korvalis {

namespace {

// One lock for every registry of the process: QSettings objects are cheap to
// make (the parsed file is cached by Qt) and this keeps read-modify-write
// sequences of different threads apart.
std::mutex g_registryMutex;

// A key that holds no value yet is kept alive by this empty value; it never
// shows as a value of the key.
const QString kKeyMarker = QStringLiteral(".key");

// Backslash and slash both separate parts and empty parts are dropped, so "Korvalis\Info",
// "Korvalis/Info/" and "\Korvalis\Info" all give the two parts Korvalis and Info.
QStringList keyParts(const QString &key)
{
    static const QRegularExpression separators(QStringLiteral("[\\\\/]"));
    return key.split(separators, Qt::SkipEmptyParts);
}

// Answers the first name equal to `name` ignoring case, such as "Alarm" for "alarm". Callers read
// the empty answer as "missing".
QString findNoCase(const QStringList &names, const QString &name)
{
    for (const QString &n : names) {
        if (n.compare(name, Qt::CaseInsensitive) == 0)
            return n;
    }
    return QString();
}

// The group path under which `key` is stored, each part spelled as it is on
// disk when it exists. *exists tells whether every part was found.
QString resolveGroup(QSettings &s, const QString &key, bool *exists)
{
    // Once a part is missing, the parts below it cannot exist, so they are no longer looked up and
    // keep the caller's spelling. With "Korvalis/Info" on disk, the key "korvalis\INFO\New" gives
    // "Korvalis/Info/New" with *exists false.
    QString path;
    bool found = true;
    for (const QString &part : keyParts(key)) {
        QString stored;
        if (found) {
            s.beginGroup(path);
            stored = findNoCase(s.childGroups(), part);
            s.endGroup();
        }
        if (stored.isEmpty()) {
            found = false;
            stored = part;
        }
        path += path.isEmpty() ? stored : QLatin1Char('/') + stored;
    }
    // A key made only of separators, or an empty key, gives no parts: the path is the root and
    // *exists is true.
    if (exists)
        *exists = found;
    return path;
}

QString joined(const QString &group, const QString &name)
{
    return group.isEmpty() ? name : group + QLatin1Char('/') + name;
}

// The stored spelling of value `name` in `group`; empty when missing.
QString resolveValue(QSettings &s, const QString &group, const QString &name)
{
    // The marker is never resolved, so asking for ".key" reads as a missing value.
    if (name.compare(kKeyMarker, Qt::CaseInsensitive) == 0)
        return QString();
    s.beginGroup(group);
    const QString stored = findNoCase(s.childKeys(), name);
    s.endGroup();
    return stored;
}

bool groupIsEmpty(QSettings &s, const QString &group)
{
    s.beginGroup(group);
    const bool empty = s.childKeys().isEmpty() && s.childGroups().isEmpty();
    s.endGroup();
    return empty;
}

// Creates the file with owner-only access before QSettings first writes it,
// so that it is never readable by others, not even for a moment.
void prepareFile(const QString &file)
{
    // An existing file is left as it is. If the NewOnly open fails, for example because the file
    // appeared meanwhile, the failure is ignored and QSettings creates or opens the file itself.
    if (QFileInfo::exists(file))
        return;
    QFile f(file);
    if (f.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFile::ReadOwner | QFile::WriteOwner))
        f.close();
}

bool finishWrite(QSettings &s)
{
    // The status is read only after sync, so a failed flush makes the write answer false.
    s.sync();
    Home::restrictFile(s.fileName());
    return s.status() == QSettings::NoError;
}

} // namespace

Registry::Registry() : m_file(Home::file(QStringLiteral("registry.ini"))) {}

Registry::Registry(const QString &file) : m_file(file) {}

bool Registry::keyExists(const QString &key) const
{
    std::lock_guard lock(g_registryMutex);
    QSettings s(m_file, QSettings::IniFormat);
    bool exists = false;
    // Only the exists flag matters here; the resolved path is thrown away.
    resolveGroup(s, key, &exists);
    return exists;
}

bool Registry::createKey(const QString &key)
{
    std::lock_guard lock(g_registryMutex);
    prepareFile(m_file);
    QSettings s(m_file, QSettings::IniFormat);
    bool exists = false;
    const QString group = resolveGroup(s, key, &exists);
    // An existing key is not written again, and the file stays untouched.
    if (exists)
        return true;
    // Writing the marker under the full path creates every missing parent group in the same step.
    s.setValue(joined(group, kKeyMarker), QString());
    return finishWrite(s);
}

bool Registry::valueExists(const QString &key, const QString &name) const
{
    // Going through read() makes both a missing key and the marker name answer false.
    return read(key, name).isValid();
}

QStringList Registry::valueNames(const QString &key) const
{
    std::lock_guard lock(g_registryMutex);
    QSettings s(m_file, QSettings::IniFormat);
    bool exists = false;
    const QString group = resolveGroup(s, key, &exists);
    if (!exists)
        return {};
    s.beginGroup(group);
    QStringList names = s.childKeys();
    s.endGroup();
    // Dropping the marker means a key made only by createKey lists no values.
    names.removeAll(kKeyMarker);
    return names;
}

QVariant Registry::read(const QString &key, const QString &name) const
{
    std::lock_guard lock(g_registryMutex);
    QSettings s(m_file, QSettings::IniFormat);
    bool exists = false;
    const QString group = resolveGroup(s, key, &exists);
    if (!exists)
        return {};
    const QString stored = resolveValue(s, group, name);
    // An empty spelling means the value is missing, which is told apart from a stored empty value.
    if (stored.isEmpty())
        return {};
    return s.value(joined(group, stored));
}

QString Registry::readString(const QString &key, const QString &name, const QString &def, bool *ok) const
{
    const QVariant v = read(key, name);
    if (ok)
        *ok = v.isValid();
    if (!v.isValid())
        return def;
    // An unquoted text with commas (written by hand) comes back as a list.
    if (v.typeId() == QMetaType::QStringList)
        return v.toStringList().join(QStringLiteral(", "));
    return v.toString();
}

int Registry::readInteger(const QString &key, const QString &name, int def, bool *ok) const
{
    const QVariant v = read(key, name);
    bool converted = false;
    int result = def;
    if (v.isValid()) {
        // The value is read as trimmed text, so " 42 " gives 42. "4.5" or "abc" keep the default
        // and set *ok to false, as a missing value does.
        const int n = v.toString().trimmed().toInt(&converted);
        if (converted)
            result = n;
    }
    if (ok)
        *ok = converted;
    return result;
}

bool Registry::readBool(const QString &key, const QString &name, bool def, bool *ok) const
{
    const QVariant v = read(key, name);
    bool readable = false;
    bool result = def;
    if (v.isValid()) {
        const QString text = v.toString().trimmed();
        // Worked cases: "TRUE" gives true, "0" gives false, "2" gives true, and "yes" keeps the
        // default with *ok false.
        if (text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) {
            readable = true;
            result = true;
        } else if (text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0) {
            readable = true;
            result = false;
        } else {
            const qlonglong n = text.toLongLong(&readable);
            if (readable)
                result = n != 0;
        }
    }
    if (ok)
        *ok = readable;
    return result;
}

bool Registry::write(const QString &key, const QString &name, const QVariant &value)
{
    // An empty name or the marker name is refused before locking, and the file is not touched.
    if (name.isEmpty() || name.compare(kKeyMarker, Qt::CaseInsensitive) == 0)
        return false;
    std::lock_guard lock(g_registryMutex);
    prepareFile(m_file);
    QSettings s(m_file, QSettings::IniFormat);
    // Existing parts keep their stored spelling. Missing parts are created by setValue itself, so
    // the exists flag is not needed.
    const QString group = resolveGroup(s, key, nullptr);
    // An existing value is overwritten under its stored spelling, so writing "alarm" over "Alarm"
    // never leaves two entries.
    QString stored = resolveValue(s, group, name);
    if (stored.isEmpty())
        stored = name;
    s.setValue(joined(group, stored), value);
    return finishWrite(s);
}

bool Registry::writeString(const QString &key, const QString &name, const QString &value)
{
    return write(key, name, value);
}

bool Registry::writeInteger(const QString &key, const QString &name, int value)
{
    return write(key, name, value);
}

bool Registry::writeBool(const QString &key, const QString &name, bool value)
{
    return write(key, name, value);
}

bool Registry::deleteValue(const QString &key, const QString &name)
{
    std::lock_guard lock(g_registryMutex);
    QSettings s(m_file, QSettings::IniFormat);
    bool exists = false;
    const QString group = resolveGroup(s, key, &exists);
    // A missing key or value counts as success: nothing is written and the file is not created.
    if (!exists)
        return true;
    const QString stored = resolveValue(s, group, name);
    if (stored.isEmpty())
        return true;
    s.remove(joined(group, stored));
    // The key stays when its last value goes.
    if (groupIsEmpty(s, group))
        s.setValue(joined(group, kKeyMarker), QString());
    return finishWrite(s);
}

quint16 serverPortSetting(const Registry &registry)
{
    const int port = registry.readInteger(QStringLiteral("Korvalis\\Other"), QStringLiteral("ServerPort"),
                                          kDefaultServerPort);
    // Zero, negative, over-range or non-numeric settings fall back to the default; for example
    // 70000 gives 47211.
    return port > 0 && port <= 65535 ? quint16(port) : kDefaultServerPort;
}

} // namespace korvalis

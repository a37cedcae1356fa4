#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

namespace korvalis {

// Per-user settings kept the way the programs used to keep them in the
// registry: keys such as "Korvalis\Info" or "Teldrum\Modem" holding named
// values. Every key is a group of one INI file, <home>/registry.ini.
//
// Key and value names are matched without regard to letter case ("alarm" and
// "Alarm" are the same value); a new name is stored as first written. A
// missing key or value, or one that cannot be read as the asked type, reads as
// the caller's default. Texts are stored as UTF-8.
//
// Every call takes a process-wide lock and works on its own QSettings object,
// so one Registry (or several on the same file) may be used from any number
// of threads at once. Writes are flushed to disk before the call returns;
// another process writing the same file is merged by QSettings' file lock.
class Registry
{
public:
    // The registry of the home folder (<home>/registry.ini).
    Registry();
    // A registry kept in another file (tests, tools).
    explicit Registry(const QString &file);

    QString file() const { return m_file; }

    // True when the key exists: it holds a value or a sub-key, or was created.
    bool keyExists(const QString &key) const;
    // Creates the key (and its parents) when missing. False on a write error.
    bool createKey(const QString &key);
    bool valueExists(const QString &key, const QString &name) const;
    // The names of the key's values in stored order (empty when the key is missing).
    QStringList valueNames(const QString &key) const;

    // *ok (when given) is false when the value is missing or unreadable.
    QString readString(const QString &key, const QString &name, const QString &def = QString(),
                       bool *ok = nullptr) const;
    int readInteger(const QString &key, const QString &name, int def = 0, bool *ok = nullptr) const;
    // Reads "true"/"false" and integers (non-zero is true).
    bool readBool(const QString &key, const QString &name, bool def = false, bool *ok = nullptr) const;

    // Each write creates the key when it is missing; callers that must leave a
    // missing key alone check keyExists() first. False on a write error.
    bool writeString(const QString &key, const QString &name, const QString &value);
    bool writeInteger(const QString &key, const QString &name, int value);
    bool writeBool(const QString &key, const QString &name, bool value);
    // Removes the value; nothing when it is missing. False on a write error.
    bool deleteValue(const QString &key, const QString &name);

private:
    bool write(const QString &key, const QString &name, const QVariant &value);
    QVariant read(const QString &key, const QString &name) const;

    QString m_file;
};

// The port of the application server: "ServerPort" under "Korvalis\Other",
// 47211 when missing or out of range. Server and client both read it here.
constexpr quint16 kDefaultServerPort = 47211;
quint16 serverPortSetting(const Registry &registry = Registry());

} // namespace korvalis

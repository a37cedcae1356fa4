#include "common/core/config.h"

#include "common/core/home.h"

#include <QObject>
#include <QSettings>
#include <mutex>

namespace korvalis {

namespace {
// QSettings objects on one file from several threads would each keep their
// own view of it; one writer or reader at a time keeps the file whole.
std::mutex g_configMutex;
} // namespace

QString configPath()
{
    return Home::file(QStringLiteral("Config.Ini"));
}

void SaveToConfig(const QString &section, const QString &key, const QString &value)
{
    const QString path = configPath();
    std::lock_guard lock(g_configMutex);
    {
        QSettings ini(path, QSettings::IniFormat);
        ini.beginGroup(section);
        ini.setValue(key, value);
        ini.endGroup();
        ini.sync();
    }
    Home::restrictFile(path);
}

QString ReadFromConfig(const QString &section, const QString &key, const QString &defaultValue)
{
    const QString path = configPath();
    std::lock_guard lock(g_configMutex);
    QSettings ini(path, QSettings::IniFormat);
    if (ini.status() != QSettings::NoError)
        return defaultValue;
    ini.beginGroup(section);
    const QVariant value = ini.value(key);
    if (!value.isValid() || !value.canConvert<QString>())
        return defaultValue;
    return value.toString();
}

void SaveToConfig(const QObject &form, const QString &key, const QString &value)
{
    SaveToConfig(form.objectName(), key, value);
}

QString ReadFromConfig(const QObject &component, const QString &key, const QString &defaultValue)
{
    return ReadFromConfig(component.objectName(), key, defaultValue);
}

} // namespace korvalis

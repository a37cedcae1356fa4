/*
 * Copies the values under three registry keys to an INI file and back again. Export writes each
 * value into a section named after its key, and each line name starts with a type letter that
 * typeLetter works out from the stored text. Import reads those sections into Line records and
 * checks every integer and floating-point line. Only after that does it create the keys and write
 * each value with the type its letter names.
 */
#include "client/shell/settingsfile.h"

#include "platform/core/registry.h"

#include <QFileInfo>
#include <QSettings>

namespace korvalis {

namespace {

const char *const kKeys[] = {"Factor", "Info", "Other"};

QString registryKey(const char *part)
{
    return QStringLiteral("Korvalis\\") + QString::fromLatin1(part);
}

// The type letter of a stored value: the registry keeps every value as
// text, so its form tells the type.
QChar typeLetter(const QString &text)
{
    // The on/off test comes before the number parse. Traced: "12" and "-3" give I, "1.5" gives F,
    // "1e5" has no point and gives S, and an empty text fails toInt and gives S.
    if (text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 ||
        text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
        return u'O';
    bool ok = false;
    text.toInt(&ok);
    if (ok)
        return u'I';
    if (text.contains(u'.')) {
        text.toDouble(&ok);
        if (ok)
            return u'F';
    }
    return u'S';
}

// One parsed line of the file: the full registry key, the value name without its letter, the
// letter, and the value text as read.
struct Line
{
    QString key;
    QString name;
    QChar type;
    QString value;
};

} // namespace

bool exportSettings(const QString &file, QString *error)
{
    QSettings ini(file, QSettings::IniFormat);
    Registry reg;
    for (const char *part : kKeys) {
        const QString key = registryKey(part);
        if (!reg.keyExists(key))
            continue;
        ini.beginGroup(QString::fromLatin1(part));
        for (const QString &name : reg.valueNames(key)) {
            const QString text = reg.readString(key, name);
            const QChar type = typeLetter(text);
            // An on/off value is written as 1 or 0, not as its stored text.
            const QString value = type == u'O' ? QString::number(reg.readBool(key, name) ? 1 : 0) : text;
            ini.setValue(QString(type) + name, value);
        }
        ini.endGroup();
    }
    ini.sync();
    // The status is read after sync, because that is when QSettings writes the file and reports a
    // write failure.
    if (ini.status() != QSettings::NoError) {
        *error = QStringLiteral("Cannot write the settings file %1").arg(file);
        return false;
    }
    return true;
}

bool importSettings(const QString &file, QString *error)
{
    if (!QFileInfo(file).isFile()) {
        *error = QStringLiteral("The settings file %1 does not exist").arg(file);
        return false;
    }
    QSettings ini(file, QSettings::IniFormat);
    if (ini.status() != QSettings::NoError) {
        *error = QStringLiteral("The settings file %1 cannot be read").arg(file);
        return false;
    }
    // Every line is read and checked before anything is written.
    QList<Line> lines;
    const QStringList sections = ini.childGroups();
    for (const char *part : kKeys) {
        for (const QString &section : sections) {
            // The match ignores letter case. A file holding both "Info" and "INFO" has both
            // sections read into the same key.
            if (section.compare(QLatin1String(part), Qt::CaseInsensitive) != 0)
                continue;
            ini.beginGroup(section);
            for (const QString &entry : ini.childKeys()) {
                // An entry of one character has no value name after its type letter, so it is
                // skipped.
                if (entry.size() < 2)
                    continue;
                // The value name is cut to 100 characters after the type letter.
                Line line{registryKey(part), entry.mid(1, 100), entry.at(0), ini.value(entry).toString()};
                bool ok = true;
                // An empty integer or floating-point value passes this check and is later written
                // as 0.
                if (line.type == u'I' && !line.value.isEmpty())
                    line.value.toInt(&ok);
                else if (line.type == u'F' && !line.value.isEmpty())
                    line.value.toDouble(&ok);
                if (!ok) {
                    *error = QStringLiteral(
                                 "The line %1 of section %2 of %3 is not a number; nothing was imported")
                                 .arg(entry, section, file);
                    ini.endGroup();
                    return false;
                }
                lines.append(line);
            }
            ini.endGroup();
        }
    }
    Registry reg;
    for (const char *part : kKeys) {
        // Keys are created only after the whole file has passed the check, so a failed check
        // leaves the registry as it was.
        if (!reg.keyExists(registryKey(part)))
            reg.createKey(registryKey(part));
    }
    bool written = true;
    for (const Line &line : std::as_const(lines)) {
        // A failed write does not stop the loop. Every line is still tried, and the result is
        // false if any write failed.
        if (line.type == u'S')
            written &= reg.writeString(line.key, line.name, line.value);
        else if (line.type == u'I')
            written &= reg.writeInteger(line.key, line.name, line.value.toInt());
        else if (line.type == u'F') {
            // With its point, so that it reads back as floating point.
            QString number = QString::number(line.value.toDouble(), 'g', 17);
            // Traced: 3 prints as "3" and gains ".0", so the next export reads it back as F. An
            // exponent form keeps its e, and nan or inf keep their n; none of these gains ".0".
            if (!number.contains(u'.') && !number.contains(u'e') && !number.contains(u'n'))
                number += QStringLiteral(".0");
            written &= reg.writeString(line.key, line.name, number);
        } else
            written &= reg.writeBool(line.key, line.name, line.value.toInt() != 0);
    }
    if (!written)
        *error = QStringLiteral("Cannot write the settings into %1").arg(reg.file());
    return written;
}

} // namespace korvalis

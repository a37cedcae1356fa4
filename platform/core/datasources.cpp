#include "platform/core/datasources.h"

#include "common/core/home.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSaveFile>
#include <QStringList>
#include <mutex>

namespace korvalis {

namespace {

std::mutex g_sourcesMutex;

const QString kDbq = QStringLiteral("DBQ");

QStringList readLines(const QString &file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
    for (QString &line : lines) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
    }
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

bool isComment(const QString &trimmed)
{
    return trimmed.startsWith(QLatin1Char(';')) || trimmed.startsWith(QLatin1Char('#'));
}

// The name of a "[section]" line; empty for any other line.
QString sectionName(const QString &line)
{
    const QString t = line.trimmed();
    if (t.size() >= 2 && t.startsWith(QLatin1Char('[')) && t.endsWith(QLatin1Char(']')))
        return t.mid(1, t.size() - 2).trimmed();
    return QString();
}

// Splits "name = value"; false for lines that are no entry.
bool splitEntry(const QString &line, QString *name, QString *value)
{
    const QString t = line.trimmed();
    if (t.isEmpty() || isComment(t))
        return false;
    const qsizetype eq = t.indexOf(QLatin1Char('='));
    if (eq <= 0)
        return false;
    *name = t.left(eq).trimmed();
    *value = t.mid(eq + 1).trimmed();
    return true;
}

// First line and end (one past the last line) of the section; -1 when missing.
qsizetype findSection(const QStringList &lines, const QString &name, qsizetype *end)
{
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (sectionName(lines.at(i)).compare(name, Qt::CaseInsensitive) != 0)
            continue;
        qsizetype j = i + 1;
        while (j < lines.size() && sectionName(lines.at(j)).isEmpty())
            ++j;
        *end = j;
        return i;
    }
    return -1;
}

// The folder that relative DBQ paths of `file` are relative to.
QDir baseOf(const QString &file)
{
    return QFileInfo(file).absoluteDir();
}

// Whether the absolute path lies inside `base`.
bool inside(const QDir &base, const QString &path)
{
    const QString relative = base.relativeFilePath(QDir::cleanPath(path));
    return !relative.isEmpty() && !QDir::isAbsolutePath(relative) && relative != QLatin1String("..") &&
           !relative.startsWith(QLatin1String("../"));
}

} // namespace

DataSources::DataSources() : m_file(Home::file(QStringLiteral("odbc.ini"))) {}

DataSources::DataSources(const QString &file) : m_file(file) {}

bool DataSources::exists(const QString &name) const
{
    std::lock_guard lock(g_sourcesMutex);
    qsizetype end = 0;
    return findSection(readLines(m_file), name, &end) >= 0;
}

QString DataSources::dbq(const QString &name) const
{
    std::lock_guard lock(g_sourcesMutex);
    const QStringList lines = readLines(m_file);
    qsizetype end = 0;
    const qsizetype begin = findSection(lines, name, &end);
    if (begin < 0)
        return QString();
    for (qsizetype i = begin + 1; i < end; ++i) {
        QString entry, value;
        if (splitEntry(lines.at(i), &entry, &value) && entry.compare(kDbq, Qt::CaseInsensitive) == 0)
            return value.isEmpty() || QDir::isAbsolutePath(value)
                       ? value
                       : QDir::cleanPath(baseOf(m_file).filePath(value));
    }
    return QString();
}

QStringList DataSources::outsideFolder() const
{
    QStringList names;
    {
        std::lock_guard lock(g_sourcesMutex);
        for (const QString &line : readLines(m_file)) {
            const QString name = sectionName(line);
            if (!name.isEmpty())
                names.append(name);
        }
    }
    QStringList outside;
    const QDir base = baseOf(m_file);
    for (const QString &name : names) {
        const QString path = dbq(name);
        if (!path.isEmpty() && !inside(base, path))
            outside.append(QStringLiteral("[%1] %2").arg(name, path));
    }
    return outside;
}

bool DataSources::setDbq(const QString &name, const QString &path, QString *error)
{
    auto fail = [error](const QString &message) {
        if (error)
            *error = message;
        return false;
    };
    if (path.contains(QLatin1Char('\n')) || path.contains(QLatin1Char('\r')))
        return fail(QStringLiteral("A data source path cannot hold a line break"));
    if (name.trimmed().isEmpty() || name.contains(QLatin1Char(']')) || name.contains(QLatin1Char('\n')))
        return fail(QStringLiteral("Invalid data source name: %1").arg(name));

    std::lock_guard lock(g_sourcesMutex);
    // Other programs of the suite may change the file at the same time.
    QLockFile fileLock(m_file + QStringLiteral(".lock"));
    if (!fileLock.tryLock(10000))
        return fail(QStringLiteral("The data source file %1 is locked").arg(m_file));

    QStringList lines = readLines(m_file);
    const QDir base = baseOf(m_file);
    const QString stored = QDir::isAbsolutePath(path) && inside(base, path)
                               ? base.relativeFilePath(QDir::cleanPath(path))
                               : path;
    const QString entry = kDbq + QLatin1Char('=') + stored;
    qsizetype end = 0;
    const qsizetype begin = findSection(lines, name, &end);
    if (begin < 0) {
        if (!lines.isEmpty() && !lines.last().trimmed().isEmpty())
            lines.append(QString());
        lines.append(QLatin1Char('[') + name + QLatin1Char(']'));
        lines.append(entry);
    } else {
        qsizetype found = -1;
        qsizetype lastEntry = begin;
        for (qsizetype i = begin + 1; i < end; ++i) {
            QString key, value;
            if (!splitEntry(lines.at(i), &key, &value))
                continue;
            lastEntry = i;
            if (found < 0 && key.compare(kDbq, Qt::CaseInsensitive) == 0)
                found = i;
        }
        if (found >= 0)
            lines[found] = entry;
        else
            lines.insert(lastEntry + 1, entry);
    }

    QSaveFile out(m_file);
    if (!out.open(QIODevice::WriteOnly))
        return fail(QStringLiteral("Cannot write %1: %2").arg(m_file, out.errorString()));
    out.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    out.write((lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
    if (!out.commit())
        return fail(QStringLiteral("Cannot write %1: %2").arg(m_file, out.errorString()));
    Home::restrictFile(m_file);
    return true;
}

} // namespace korvalis

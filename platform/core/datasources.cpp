/*
 * Keeps the data source file as a list of text lines: it reads the file whole, finds "[name]"
 * sections and their "DBQ=" entries, edits the lines in memory and writes them back. Reads take
 * only the process-wide mutex. Every change goes through rewrite, which also holds a lock file
 * shared with other processes and replaces the file through QSaveFile. DBQ values are resolved
 * against the file's folder when read and made relative to it when written. setPeriodInUse edits
 * both sources in one rewrite, so no reader sees one moved without the other.
 */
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

// Not recursive, so no function that holds it may call another that takes it (see outsideFolder).
std::mutex g_sourcesMutex;

const QString kDbq = QStringLiteral("DBQ");

// A missing or unreadable file gives an empty list. A trailing "\r" is dropped, and a final
// newline leaves no empty last line: "a\r\nb\n" gives ["a","b"]. rewrite adds the newline back, so
// a read and write round trip is stable.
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
    // "[]" yields an empty name, the same as a line that is no section.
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
    // -1 means there is no '=', and 0 means an empty name ("=x"); neither is an entry. "DBQ =
    // DB/a.db" gives the name "DBQ" and the value "DB/a.db".
    if (eq <= 0)
        return false;
    *name = t.left(eq).trimmed();
    *value = t.mid(eq + 1).trimmed();
    return true;
}

// First line and end (one past the last line) of the section; -1 when missing.
qsizetype findSection(const QStringList &lines, const QString &name, qsizetype *end)
{
    // The first matching section wins. Its end is the next header or the end of the list: in
    // ["[A]","DBQ=x","[B]"], A gives begin 0 and end 2.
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
    // With base /h, the path /h/DB/a.db gives "DB/a.db", which is inside. /x/a.db gives
    // "../x/a.db", which is outside. The base itself gives "", which is outside.
    const QString relative = base.relativeFilePath(QDir::cleanPath(path));
    return !relative.isEmpty() && !QDir::isAbsolutePath(relative) && relative != QLatin1String("..") &&
           !relative.startsWith(QLatin1String("../"));
}

// The DBQ of the section in `lines`, a relative one resolved against `base`;
// empty when the section or its DBQ is missing.
QString dbqIn(const QStringList &lines, const QString &name, const QDir &base)
{
    qsizetype end = 0;
    const qsizetype begin = findSection(lines, name, &end);
    if (begin < 0)
        return QString();
    for (qsizetype i = begin + 1; i < end; ++i) {
        QString entry, value;
        // Only the first DBQ of the section counts. With base /h, "DBQ=DB/K1.db" gives
        // /h/DB/K1.db. An empty value comes back empty, the same as a missing one.
        if (splitEntry(lines.at(i), &entry, &value) && entry.compare(kDbq, Qt::CaseInsensitive) == 0)
            return value.isEmpty() || QDir::isAbsolutePath(value) ? value
                                                                  : QDir::cleanPath(base.filePath(value));
    }
    return QString();
}

// Sets the section's DBQ in `lines`, adding the section or the line when
// missing; a path inside `base` is written relative to it.
void setDbqIn(QStringList &lines, const QString &name, const QString &path, const QDir &base)
{
    // With base /h, /h/DB/K2.db is stored as "DB/K2.db". A relative path given by the caller is
    // stored as given.
    const QString stored = QDir::isAbsolutePath(path) && inside(base, path)
                               ? base.relativeFilePath(QDir::cleanPath(path))
                               : path;
    const QString entry = kDbq + QLatin1Char('=') + stored;
    qsizetype end = 0;
    const qsizetype begin = findSection(lines, name, &end);
    if (begin < 0) {
        // A new section is separated from earlier text by a blank line, unless the file is empty
        // or already ends blank.
        if (!lines.isEmpty() && !lines.last().trimmed().isEmpty())
            lines.append(QString());
        lines.append(QLatin1Char('[') + name + QLatin1Char(']'));
        lines.append(entry);
        return;
    }
    qsizetype found = -1;
    // Starting at the header puts a new DBQ line right after the section's last entry, or right
    // after the header when the section has no entry. Trailing comments and blanks stay after it.
    qsizetype lastEntry = begin;
    for (qsizetype i = begin + 1; i < end; ++i) {
        QString key, value;
        if (!splitEntry(lines.at(i), &key, &value))
            continue;
        lastEntry = i;
        // Only the first DBQ is replaced; later duplicates stay, which matches dbqIn reading only
        // the first.
        if (found < 0 && key.compare(kDbq, Qt::CaseInsensitive) == 0)
            found = i;
    }
    if (found >= 0)
        lines[found] = entry;
    else
        lines.insert(lastEntry + 1, entry);
}

// Whether two DBQ paths name one file.
bool sameFile(const QString &a, const QString &b)
{
    if (a.isEmpty() || b.isEmpty())
        return false;
    if (QDir::cleanPath(a) == QDir::cleanPath(b))
        return true;
    // canonicalFilePath is empty for a missing file, so two missing files spelled differently
    // count as different.
    const QString canonical = QFileInfo(a).canonicalFilePath();
    return !canonical.isEmpty() && canonical == QFileInfo(b).canonicalFilePath();
}

bool failWith(QString *error, const QString &message)
{
    if (error)
        *error = message;
    return false;
}

// A path a DBQ line can hold.
bool checkPath(const QString &path, QString *error)
{
    if (path.contains(QLatin1Char('\n')) || path.contains(QLatin1Char('\r')))
        return failWith(error, QStringLiteral("A data source path cannot hold a line break"));
    return true;
}

// Reads the file, lets `change` edit its lines and writes it back at once,
// locked against the other programs of the suite.
template <typename Change> bool rewrite(const QString &file, QString *error, Change change)
{
    std::lock_guard lock(g_sourcesMutex);
    // Other programs of the suite may change the file at the same time.
    QLockFile fileLock(file + QStringLiteral(".lock"));
    // Waits up to 10000 ms for another process to release the lock.
    if (!fileLock.tryLock(10000))
        return failWith(error, QStringLiteral("The data source file %1 is locked").arg(file));

    const QStringList before = readLines(file);
    QStringList lines = before;
    change(lines, baseOf(file));
    // An unchanged existing file is not rewritten. A missing file is written even when the change
    // left the list unchanged.
    if (lines == before && QFileInfo::exists(file))
        return true;

    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly))
        return failWith(error, QStringLiteral("Cannot write %1: %2").arg(file, out.errorString()));
    // The owner-only mode is set before commit, so the replaced file never appears with wider
    // bits.
    out.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    out.write((lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
    if (!out.commit())
        return failWith(error, QStringLiteral("Cannot write %1: %2").arg(file, out.errorString()));
    Home::restrictFile(file);
    return true;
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
    return dbqIn(readLines(m_file), name, baseOf(m_file));
}

QStringList DataSources::outsideFolder() const
{
    QStringList names;
    {
        // Held only while the names are collected, because dbq() below takes the same mutex.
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
    if (!checkPath(path, error))
        return false;
    // A ']' would end the header early and a newline would split it, so neither can be written
    // back as one section.
    if (name.trimmed().isEmpty() || name.contains(QLatin1Char(']')) || name.contains(QLatin1Char('\n')))
        return failWith(error, QStringLiteral("Invalid data source name: %1").arg(name));
    return rewrite(m_file, error,
                   [&](QStringList &lines, const QDir &base) { setDbqIn(lines, name, path, base); });
}

bool DataSources::setPeriodInUse(const QString &path, QString *error)
{
    if (!checkPath(path, error))
        return false;
    return rewrite(m_file, error, [&](QStringList &lines, const QDir &base) {
        // Read before Main is changed, so `before` is the old main path. If Main and Veltraxon4
        // both hold DB/K1.db and the path is /h/DB/K2.db, both become DB/K2.db. If Veltraxon4 held
        // DB/Other.db, it stays.
        const QString before = dbqIn(lines, Main, base);
        const QString accounting = dbqIn(lines, Veltraxon, base);
        setDbqIn(lines, Main, path, base);
        if (accounting.isEmpty() || sameFile(accounting, before))
            setDbqIn(lines, Veltraxon, path, base);
    });
}

} // namespace korvalis

#include "server/db/sql/tablecolumns.h"

#include "server/db/sql/namedsql.h"

#include <QRegularExpression>
#include <sqlite3.h>

namespace korvalis {

std::optional<PacketColumnType> fieldTypeOfDecl(const QString &decl, int *size)
{
    if (size)
        *size = 0;
    const QString d = decl.trimmed().toUpper();
    if (d.isEmpty())
        return std::nullopt;
    // Takes the first number after an opening parenthesis: "VARCHAR(40)" gives 40, and
    // "DECIMAL(10,2)" gives 10, which is unused because that type is F64.
    static const QRegularExpression sizePattern(QStringLiteral("\\(\\s*(\\d+)"));
    const QRegularExpressionMatch m = sizePattern.match(d);
    const int declaredSize = m.hasMatch() ? m.captured(1).toInt() : 0;
    if (d.contains(QLatin1String("BOOL")))
        return PacketColumnType::Bool;
    if (d.startsWith(QLatin1String("SMALLINT")) || d.startsWith(QLatin1String("TINYINT")))
        return PacketColumnType::I16;
    // Only a bare "INT" is I32; "INTEGER" falls through to the contains test below and is I64.
    if (d == QLatin1String("INT") || d.startsWith(QLatin1String("INT32")) ||
        d.startsWith(QLatin1String("MEDIUMINT")))
        return PacketColumnType::I32;
    if (d.contains(QLatin1String("INT")))
        return PacketColumnType::I64;
    if (d.contains(QLatin1String("DATE")) || d.contains(QLatin1String("TIME")))
        return PacketColumnType::DateTime;
    if (d.contains(QLatin1String("CHAR")) || d.contains(QLatin1String("TEXT")) ||
        d.contains(QLatin1String("CLOB"))) {
        // "CHAR(0)" or "TEXT" has no positive size and so is Memo.
        if (declaredSize > 0) {
            if (size)
                *size = declaredSize;
            return PacketColumnType::Str;
        }
        return PacketColumnType::Memo;
    }
    if (d.contains(QLatin1String("BLOB")))
        return PacketColumnType::Blob;
    if (d.contains(QLatin1String("REAL")) || d.contains(QLatin1String("FLOA")) ||
        d.contains(QLatin1String("DOUB")) || d.contains(QLatin1String("NUM")) ||
        d.contains(QLatin1String("DEC")))
        return PacketColumnType::F64;
    return PacketColumnType::Memo;
}

QList<TableColumn> tableColumns(sqlite3 *db, const QString &table, QString *error)
{
    QList<TableColumn> columns;
    SqlStatement q;
    QString quoted = table;
    // Doubling an embedded quote keeps the name a single quoted identifier.
    quoted.replace(u'"', QLatin1String("\"\""));
    if (!q.prepare(db, QStringLiteral("PRAGMA table_info(\"%1\")").arg(quoted), error))
        return columns;
    int rc;
    int pkCount = 0;
    while ((rc = q.step()) == SQLITE_ROW) {
        TableColumn c;
        c.name = q.value(1).toString();
        c.decl = q.value(2).toString();
        c.notNull = q.value(3).toInt() != 0;
        const QVariant dflt = q.value(4);
        // A NULL default leaves defaultText empty, which required() reads as having no default.
        c.defaultText = dflt.isNull() ? QString() : dflt.toString();
        c.pkPosition = q.value(5).toInt();
        pkCount += c.pkPosition > 0 ? 1 : 0;
        c.type = fieldTypeOfDecl(c.decl, &c.size).value_or(PacketColumnType::Memo);
        columns.append(c);
    }
    // A failed step keeps the columns read before it and reports the message.
    if (rc != SQLITE_DONE && error)
        *error = q.errorMessage();
    // Only a one-column key whose declaration is exactly "INTEGER" is marked; "INT PRIMARY KEY"
    // and composite keys are not.
    if (pkCount == 1) {
        for (TableColumn &c : columns) {
            if (c.pkPosition == 1 &&
                c.decl.trimmed().compare(QLatin1String("INTEGER"), Qt::CaseInsensitive) == 0)
                c.autoNumber = true;
        }
    }
    return columns;
}

} // namespace korvalis

/*
 * Turns the rows of a prepared SQLite statement into a packet: column descriptions plus rows of
 * CBOR values, each stored value coerced toward its column's type. describeColumns types each
 * column from its declared type, else from a CAST in the SQL text, else from the first non-null
 * value it meets. readPacket builds every row into a QCborArray through columnValue.
 * PacketRowWriter streams rows into a CborWriter in byte-bounded chunks, using writeColumnValue to
 * encode common cases without building a QCborValue, so the two encoders must give identical
 * bytes. Smaller helpers quote identifiers, make column names unique and list a table's
 * primary-key order.
 */
#include "server/providers/packet.h"

#include "platform/core/wire/cbor.h"
#include "platform/core/wire/value.h"
#include "server/db/sql/namedsql.h"

#include <QCborMap>
#include <QDateTime>
#include <QHash>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <sqlite3.h>

namespace korvalis {

namespace {

// The bounds are -2^63 and 2^63. The upper one is excluded because 2^63 is one past the largest
// qint64, so the cast in integerValue cannot overflow.
bool fitsInt64(double d)
{
    return std::isfinite(d) && d >= -9.2233720368547758e18 && d < 9.2233720368547758e18;
}

// Whole doubles within range become CBOR integers, e.g. 3.0 gives 3, while 3.5, 1e19 and NaN stay
// doubles.
QCborValue integerValue(double d)
{
    if (std::floor(d) == d && fitsInt64(d))
        return QCborValue(qint64(d));
    return QCborValue(d);
}

QCborValue textAsInteger(const QString &text)
{
    bool ok = false;
    // Tries an exact integer first, so large values keep full precision; " 42 " gives 42.
    const qint64 n = text.trimmed().toLongLong(&ok);
    if (ok)
        return QCborValue(n);
    // Then a number in any form: "4.0" gives the integer 4 and "4.5" the double 4.5; unreadable
    // text goes out unchanged and untrimmed.
    const double d = text.trimmed().toDouble(&ok);
    return ok ? integerValue(d) : QCborValue(text);
}

QCborValue textAsFloat(const QString &text)
{
    bool ok = false;
    const double d = text.trimmed().toDouble(&ok);
    return ok ? QCborValue(d) : QCborValue(text);
}

// Accepts true or false in any case, then any number, where nonzero is true, so "0.0" is false and
// "2" is true; anything else, such as "yes", stays text.
QCborValue textAsBool(const QString &text)
{
    const QString t = text.trimmed();
    if (t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
        return QCborValue(true);
    if (t.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
        return QCborValue(false);
    bool ok = false;
    const double d = t.toDouble(&ok);
    return ok ? QCborValue(d != 0) : QCborValue(text);
}

// Date-times are kept as "yyyy-MM-ddTHH:mm:ss.zzz"; that form goes out as it
// stands, others are read and written in it.
QCborValue textAsDateTime(const QString &text)
{
    // Only the shape is checked (length 23, 'T' at index 10, '.' at 19); the digits pass on
    // unparsed with the date-time tag.
    if (text.size() == 23 && text.at(10) == u'T' && text.at(19) == u'.')
        return QCborValue(QCborKnownTags::DateTimeString, text);
    // Falls back from the form with milliseconds to plain ISO; text that neither reads is sent
    // back as plain text.
    QDateTime dt = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!dt.isValid())
        dt = QDateTime::fromString(text, Qt::ISODate);
    if (!dt.isValid())
        return QCborValue(text);
    return wire::toCbor(QVariant(dt));
}

// The value of column `c` of the statement's current row.
QCborValue columnValue(sqlite3_stmt *s, int c, PacketColumnType type)
{
    // NULL storage is null for every type; otherwise each type's branch handles the storage it can
    // read directly and breaks to the general conversion below for the rest.
    const int storage = sqlite3_column_type(s, c);
    if (storage == SQLITE_NULL)
        return QCborValue(nullptr);
    switch (type) {
    case PacketColumnType::I16:
    case PacketColumnType::I32:
    case PacketColumnType::I64:
        if (storage == SQLITE_INTEGER)
            return QCborValue(qint64(sqlite3_column_int64(s, c)));
        // A REAL stored in an integer column becomes an integer when whole, else stays a double.
        if (storage == SQLITE_FLOAT)
            return integerValue(sqlite3_column_double(s, c));
        break;
    case PacketColumnType::F64:
        if (storage == SQLITE_INTEGER || storage == SQLITE_FLOAT)
            return QCborValue(sqlite3_column_double(s, c));
        break;
    case PacketColumnType::Bool:
        if (storage == SQLITE_INTEGER)
            return QCborValue(sqlite3_column_int64(s, c) != 0);
        if (storage == SQLITE_FLOAT)
            return QCborValue(sqlite3_column_double(s, c) != 0);
        break;
    case PacketColumnType::Str:
    case PacketColumnType::Memo:
    case PacketColumnType::DateTime:
        if (storage == SQLITE_TEXT || storage == SQLITE_INTEGER || storage == SQLITE_FLOAT) {
            // SQLite's own text of a number, as the column would read.
            const char *utf8 = reinterpret_cast<const char *>(sqlite3_column_text(s, c));
            // sqlite3_column_bytes is called after sqlite3_column_text so the length is that of
            // the converted text.
            const int bytes = sqlite3_column_bytes(s, c);
            // Only a date-time column with TEXT storage is parsed; a number in a date-time column
            // goes out as its text.
            if (type != PacketColumnType::DateTime || storage != SQLITE_TEXT) {
                // Plain ASCII goes in as it stands, without a round trip through UTF-16.
                bool ascii = true;
                for (int i = 0; i < bytes && ascii; ++i)
                    ascii = uchar(utf8[i]) < 0x80;
                if (ascii)
                    return QCborValue(QLatin1StringView(utf8, bytes));
                return QCborValue(QString::fromUtf8(utf8, bytes));
            }
            return textAsDateTime(QString::fromUtf8(utf8, bytes));
        }
        break;
    case PacketColumnType::Blob:
        break;
    }
    // Blobs, and storage no branch above takes (text in a number column, a blob in a text one),
    // are wrapped in a QVariant and coerced by packetValue.
    QVariant v;
    switch (storage) {
    case SQLITE_INTEGER:
        v = qlonglong(sqlite3_column_int64(s, c));
        break;
    case SQLITE_FLOAT:
        v = sqlite3_column_double(s, c);
        break;
    case SQLITE_TEXT:
        v = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(s, c)),
                              sqlite3_column_bytes(s, c));
        break;
    default:
        v = QByteArray(static_cast<const char *>(sqlite3_column_blob(s, c)), sqlite3_column_bytes(s, c));
        break;
    }
    return packetValue(v, type);
}

// Writes what columnValue(s, c, type) gives, in the bytes QCborValue encodes
// it in, without making the QCborValue for the common cases. `v` is the
// column's value and `storage` its type; the statement's connection belongs
// to this thread alone, so the value is read without the SQLite mutex.
void writeColumnValue(wire::CborWriter &w, sqlite3_stmt *s, int c, sqlite3_value *v, int storage,
                      PacketColumnType type)
{
    // Each fast branch must give the same bytes columnValue would. Anything else, including a REAL
    // in an integer column or a TEXT date-time that needs parsing, falls through to encoding
    // columnValue's result.
    switch (type) {
    case PacketColumnType::I16:
    case PacketColumnType::I32:
    case PacketColumnType::I64:
        if (storage == SQLITE_INTEGER) {
            w.appendInteger(sqlite3_value_int64(v));
            return;
        }
        break;
    case PacketColumnType::F64:
        if (storage == SQLITE_INTEGER || storage == SQLITE_FLOAT) {
            w.appendDouble(sqlite3_value_double(v));
            return;
        }
        break;
    case PacketColumnType::Bool:
        if (storage == SQLITE_INTEGER) {
            w.appendBool(sqlite3_value_int64(v) != 0);
            return;
        }
        break;
    case PacketColumnType::Str:
    case PacketColumnType::Memo:
    case PacketColumnType::DateTime:
        if ((storage == SQLITE_TEXT && type != PacketColumnType::DateTime) || storage == SQLITE_INTEGER ||
            storage == SQLITE_FLOAT) {
            // Valid UTF-8 goes out as it is stored; other bytes as QString
            // reads them (invalid sequences replaced, a leading byte-order
            // mark dropped).
            const char *utf8 = reinterpret_cast<const char *>(sqlite3_value_text(v));
            const int bytes = sqlite3_value_bytes(v);
            // QString::fromUtf8 drops a leading byte-order mark, so text starting with one is
            // re-encoded to match columnValue, as is text that is not valid UTF-8.
            const bool bom = bytes >= 3 && std::memcmp(utf8, "\xef\xbb\xbf", 3) == 0;
            if (!bom && QByteArrayView(utf8, bytes).isValidUtf8()) {
                w.appendUtf8(utf8, bytes);
            } else {
                const QByteArray mended = QString::fromUtf8(utf8, bytes).toUtf8();
                w.appendUtf8(mended.constData(), mended.size());
            }
            return;
        }
        break;
    case PacketColumnType::Blob:
        break;
    }
    w.append(columnValue(s, c, type));
}

// Type for an expression column, from the storage class of its first non-null value; TEXT and any
// other class map to Str.
PacketColumnType fieldTypeOfStorage(int storage)
{
    switch (storage) {
    case SQLITE_INTEGER:
        return PacketColumnType::I64;
    case SQLITE_FLOAT:
        return PacketColumnType::F64;
    case SQLITE_BLOB:
        return PacketColumnType::Blob;
    default:
        return PacketColumnType::Str;
    }
}

// `i` is at an opening quote; '[' closes with ']', other quotes with themselves. Returns the index
// past the closer, or size()+1 when unclosed. A doubled quote, as in 'it''s', ends one run and
// starts the next, so the scan still lands after the whole text.
qsizetype skipQuotedText(const QString &text, qsizetype i)
{
    const QChar close = text.at(i) == u'[' ? QChar(u']') : text.at(i);
    ++i;
    while (i < text.size() && text.at(i) != close)
        ++i;
    return i + 1;
}

// Types of the columns the SQL text names after an explicit CAST:
// "CAST(expr AS type) AS name" (or without the second AS), by lower-case name.
QHash<QString, PacketColumnType> castTypes(const QString &sql)
{
    QHash<QString, PacketColumnType> types;
    static const QRegularExpression castStart(QStringLiteral("\\bCAST\\s*\\("),
                                              QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression typeAtEnd(
        QStringLiteral("\\bAS\\s+([A-Za-z_]+(?:\\s*\\(\\s*\\d+\\s*\\))?)\\s*$"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression aliasAfter(
        QStringLiteral("^\\s*(?:AS\\s+)?(?:\"([^\"]+)\"|\\[([^\\]]+)\\]|([A-Za-z_][A-Za-z0-9_]*))"),
        QRegularExpression::CaseInsensitiveOption);
    // Each CAST is matched on its own, nested ones included.
    auto it = castStart.globalMatch(sql);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        qsizetype i = m.capturedEnd();
        int depth = 1;
        // Finds the parenthesis that closes the CAST, ignoring parentheses inside quoted text and
        // names; on exit `i` is just past it.
        while (i < sql.size() && depth > 0) {
            const QChar c = sql.at(i);
            if (c == u'\'' || c == u'"' || c == u'[') {
                i = skipQuotedText(sql, i);
                continue;
            }
            if (c == u'(')
                ++depth;
            else if (c == u')')
                --depth;
            ++i;
        }
        // Unbalanced parentheses stop the whole scan; types found so far are kept.
        if (depth != 0)
            break;
        // `inner` is the text between "CAST(" and its closing parenthesis, e.g. "total AS REAL";
        // its trailing "AS type" or "AS type(n)" gives the declared type.
        const QString inner = sql.mid(m.capturedEnd(), i - 1 - m.capturedEnd());
        const QRegularExpressionMatch t = typeAtEnd.match(inner);
        if (!t.hasMatch())
            continue;
        // The alias follows the closing parenthesis, with or without AS, as a double-quoted,
        // bracketed or bare name; whichever group matched supplies it.
        const QRegularExpressionMatch a = aliasAfter.match(QStringView(sql).mid(i));
        if (!a.hasMatch())
            continue;
        QString alias = a.captured(1);
        if (alias.isEmpty())
            alias = a.captured(2);
        if (alias.isEmpty())
            alias = a.captured(3);
        static const QStringList keywords = {QStringLiteral("from"),  QStringLiteral("where"),
                                             QStringLiteral("group"), QStringLiteral("order"),
                                             QStringLiteral("union"), QStringLiteral("having")};
        // Keeps a clause keyword after an unaliased CAST, as in "CAST(x AS REAL) FROM t", from
        // being taken as a column name.
        if (keywords.contains(alias.toLower()))
            continue;
        int size = 0;
        // A cast to a Memo type is reported as Str; a type fieldTypeOfDecl does not know adds
        // nothing, and a later CAST with the same alias replaces an earlier one.
        if (const auto type = fieldTypeOfDecl(t.captured(1), &size))
            types.insert(alias.toLower(), *type == PacketColumnType::Memo ? PacketColumnType::Str : *type);
    }
    return types;
}

} // namespace

// Short type names, as columnsCbor sends them in the "ty" entry.
QString fieldTypeName(PacketColumnType type)
{
    switch (type) {
    case PacketColumnType::I16:
        return QStringLiteral("i16");
    case PacketColumnType::I32:
        return QStringLiteral("i32");
    case PacketColumnType::I64:
        return QStringLiteral("i64");
    case PacketColumnType::F64:
        return QStringLiteral("f64");
    case PacketColumnType::Str:
        return QStringLiteral("str");
    case PacketColumnType::Memo:
        return QStringLiteral("memo");
    case PacketColumnType::Bool:
        return QStringLiteral("bool");
    case PacketColumnType::DateTime:
        return QStringLiteral("dt");
    case PacketColumnType::Blob:
        return QStringLiteral("blob");
    }
    // Reached only for a value outside the enumerators.
    return QStringLiteral("str");
}

// First column whose name matches without case, or -1.
qsizetype Packet::columnIndex(QStringView name) const
{
    for (qsizetype i = 0; i < columns.size(); ++i) {
        if (columns.at(i).name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

// Each column becomes a map with short keys: n name, ty type name, sz size, req required, key key
// flag, ro read-only.
QCborArray Packet::columnsCbor() const
{
    QCborArray cols;
    for (const PacketColumn &c : columns) {
        QCborMap m;
        m.insert(QLatin1String("n"), c.name);
        m.insert(QLatin1String("ty"), fieldTypeName(c.type));
        m.insert(QLatin1String("sz"), c.size);
        m.insert(QLatin1String("req"), c.required);
        m.insert(QLatin1String("key"), c.key);
        m.insert(QLatin1String("ro"), c.readOnly);
        cols.append(m);
    }
    return cols;
}

// A clashing name gets a numeric suffix before the column is appended; returns the new column's
// index.
qsizetype Packet::addColumn(PacketColumn column)
{
    QStringList taken;
    for (const PacketColumn &c : columns)
        taken.append(c.name);
    column.name = uniqueColumnName(column.name, &taken);
    columns.append(column);
    return columns.size() - 1;
}

// Returns `name`, or name_1, name_2 and so on, whichever is first free ignoring case, and adds it
// to `taken` so the next call sees it; with "Id" and "id_1" taken, "ID" gives "ID_2".
QString uniqueColumnName(const QString &name, QStringList *taken)
{
    QString unique = name;
    for (int n = 1; taken->contains(unique, Qt::CaseInsensitive); ++n)
        unique = name + u'_' + QString::number(n);
    taken->append(unique);
    return unique;
}

// Coerces a QVariant toward a column type by the same rules columnValue applies to stored values,
// and is columnValue's fallback for the cases it does not read directly.
QCborValue packetValue(const QVariant &value, PacketColumnType type)
{
    // Both an invalid and a null variant become CBOR null, whatever the type.
    if (!value.isValid() || value.isNull())
        return QCborValue(nullptr);
    const int id = value.typeId();
    const bool isText = id == QMetaType::QString;
    const bool isFloat = id == QMetaType::Double || id == QMetaType::Float;
    const bool isBytes = id == QMetaType::QByteArray;
    switch (type) {
    case PacketColumnType::I16:
    case PacketColumnType::I32:
    case PacketColumnType::I64:
        if (isText)
            return textAsInteger(value.toString());
        if (isFloat)
            return integerValue(value.toDouble());
        if (isBytes)
            return QCborValue(value.toByteArray());
        // A bool becomes 0 or 1; other values, such as integers, go through wire::toCbor.
        return wire::toCbor(value.typeId() == QMetaType::Bool ? QVariant(value.toBool() ? 1 : 0) : value);
    case PacketColumnType::F64:
        if (isText)
            return textAsFloat(value.toString());
        if (isBytes)
            return QCborValue(value.toByteArray());
        return QCborValue(value.toDouble());
    case PacketColumnType::Bool:
        if (isText)
            return textAsBool(value.toString());
        return QCborValue(value.toDouble() != 0 || (id == QMetaType::Bool && value.toBool()));
    case PacketColumnType::Str:
    case PacketColumnType::Memo:
        if (isBytes)
            return QCborValue(QString::fromUtf8(value.toByteArray()));
        if (isFloat) {
            const double d = value.toDouble();
            // At most 15 significant digits in 'g' style, so 0.1 gives "0.1" and 1e20 gives
            // "1e+20".
            return QCborValue(QString::number(d, 'g', 15));
        }
        return QCborValue(value.toString());
    case PacketColumnType::DateTime:
        if (id == QMetaType::QDateTime || id == QMetaType::QDate)
            return wire::toCbor(value);
        if (isText)
            return textAsDateTime(value.toString());
        return wire::toCbor(value);
    case PacketColumnType::Blob:
        if (isBytes)
            return QCborValue(value.toByteArray());
        // A value that is not bytes is stored as the UTF-8 of its text form.
        return QCborValue(value.toString().toUtf8());
    }
    return wire::toCbor(value);
}

// Double quotes inside are doubled, so a"b becomes "a""b".
QString quoteName(const QString &name)
{
    QString q = name;
    q.replace(u'"', QLatin1String("\"\""));
    return u'"' + q + u'"';
}

QStringList quotedColumnNames(const QList<TableColumn> &columns)
{
    QStringList names;
    for (const TableColumn &c : columns)
        names.append(quoteName(c.name));
    return names;
}

// Columns with pkPosition > 0 form the key, sorted by that position; a table with none is ordered
// by rowid.
QStringList primaryKeyOrder(const QList<TableColumn> &columns)
{
    QList<const TableColumn *> pk;
    for (const TableColumn &c : columns)
        if (c.pkPosition > 0)
            pk.append(&c);
    std::sort(pk.begin(), pk.end(),
              [](const TableColumn *a, const TableColumn *b) { return a->pkPosition < b->pkPosition; });
    QStringList order;
    for (const TableColumn *c : pk)
        order.append(quoteName(c->name));
    if (order.isEmpty())
        order.append(QStringLiteral("rowid"));
    return order;
}

namespace {

// The columns of a prepared statement as a packet gives them; typed[i] is
// false for an expression column still waiting for its first non-null value.
void describeColumns(SqlStatement &statement, const QString &sql, const PacketOptions &options,
                     QList<PacketColumn> *columns, std::vector<bool> *typedColumns)
{
    sqlite3_stmt *s = statement.handle();
    sqlite3 *db = statement.db();
    const int count = sqlite3_column_count(s);
    columns->clear();

    // Each table's column list is read once per call, however many result columns come from it.
    QHash<QString, QList<TableColumn>> shapes; // by lower-case table name
    const auto shapeOf = [&](const QString &table) -> const QList<TableColumn> & {
        const QString key = table.toLower();
        auto it = shapes.find(key);
        if (it == shapes.end())
            it = shapes.insert(key, tableColumns(db, table));
        return *it;
    };

    std::vector<bool> &typed = *typedColumns;
    // Every column starts typed; only one without a declared type is marked untyped below.
    typed.assign(size_t(count), true);
    QHash<QString, PacketColumnType> casts;
    bool castsRead = false;
    QStringList taken;
    for (int i = 0; i < count; ++i) {
        PacketColumn col;
        // Duplicate result names, as from a join, get suffixes, so a second "id" becomes "id_1".
        col.name = uniqueColumnName(QString::fromUtf8(sqlite3_column_name(s, i)), &taken);
        const char *decl = sqlite3_column_decltype(s, i);
        const char *table = sqlite3_column_table_name(s, i);
        const char *origin = sqlite3_column_origin_name(s, i);
        // A declared type that fieldTypeOfDecl does not know is treated as Memo.
        if (decl && *decl) {
            col.type = fieldTypeOfDecl(QString::fromUtf8(decl), &col.size).value_or(PacketColumnType::Memo);
        } else {
            typed[size_t(i)] = false;
        }
        // A column traced to a table column takes its required flag from it. It takes its key flag
        // from the primary key when no key fields were given and the table is the key table.
        if (table && origin) {
            const QString tableName = QString::fromUtf8(table);
            const QString originName = QString::fromUtf8(origin);
            for (const TableColumn &tc : shapeOf(tableName)) {
                if (tc.name.compare(originName, Qt::CaseInsensitive) != 0)
                    continue;
                col.required = tc.required();
                if (options.keyFields.isEmpty() && !options.keyTable.isEmpty() &&
                    tableName.compare(options.keyTable, Qt::CaseInsensitive) == 0)
                    col.key = tc.pkPosition > 0;
                break;
            }
        } else {
            // A column with no source table column, such as an expression, is marked read-only.
            col.readOnly = true;
        }
        // Explicit key fields replace any key flag taken from the table, matched without case
        // against the suffixed name.
        if (!options.keyFields.isEmpty())
            col.key = options.keyFields.contains(col.name, Qt::CaseInsensitive);
        // The SQL text is parsed for CASTs at most once, and only when some column lacks a
        // declared type.
        if (!typed[size_t(i)]) {
            if (!castsRead) {
                casts = castTypes(sql);
                castsRead = true;
            }
            const auto cast = casts.constFind(col.name.toLower());
            if (cast != casts.constEnd()) {
                col.type = *cast;
                typed[size_t(i)] = true;
            }
        }
        columns->append(col);
    }
}

// An expression column not typed yet takes the type of its first non-null
// value; false while the value is NULL.
bool typeOnFirstValue(sqlite3_stmt *s, int i, QList<PacketColumn> &columns, std::vector<bool> &typed)
{
    // Returns whether the cell should be read. A NULL before the column is typed stays as the
    // row's null and leaves the column untyped.
    if (typed[size_t(i)])
        return true;
    const int storage = sqlite3_column_type(s, i);
    if (storage == SQLITE_NULL)
        return false;
    columns[i].type = fieldTypeOfStorage(storage);
    typed[size_t(i)] = true;
    return true;
}

} // namespace

// Replaces the packet's columns and rows with those of the statement, stepped from its current
// position to the end.
bool readPacket(SqlStatement &statement, const QString &sql, const PacketOptions &options, Packet *packet,
                QString *error)
{
    sqlite3_stmt *s = statement.handle();
    const int count = sqlite3_column_count(s);
    packet->rows = QCborArray();
    std::vector<bool> typed;
    describeColumns(statement, sql, options, &packet->columns, &typed);

    // Each row starts as a copy of a row of nulls: its values are then set
    // in place, which costs far fewer allocations than appending them.
    QCborArray nullRow;
    for (int i = 0; i < count; ++i)
        nullRow.append(QCborValue(nullptr));
    int rc;
    while ((rc = statement.step()) == SQLITE_ROW) {
        QCborArray row = nullRow;
        for (int i = 0; i < count; ++i) {
            if (!typeOnFirstValue(s, i, packet->columns, typed))
                continue;
            row[i] = columnValue(s, i, packet->columns.at(i).type);
        }
        packet->rows.append(std::move(row));
    }
    // On an SQLite error the rows read so far stay in the packet, and false is returned with the
    // statement's message.
    if (rc != SQLITE_DONE) {
        if (error)
            *error = statement.errorMessage();
        return false;
    }
    return true;
}

// Columns are described once here; writeRows may then be called repeatedly to stream the rows in
// chunks.
PacketRowWriter::PacketRowWriter(SqlStatement &statement, const QString &sql, const PacketOptions &options)
    : m_statement(statement), m_count(sqlite3_column_count(statement.handle()))
{
    describeColumns(statement, sql, options, &m_columns, &m_typed);
}

// True once every column has a type, whether declared, cast or learned from a value.
bool PacketRowWriter::allTyped() const
{
    return std::all_of(m_typed.begin(), m_typed.end(), [](bool t) { return t; });
}

// Marks every column typed, so a column still untyped keeps its current type instead of taking the
// next non-null value's.
void PacketRowWriter::settleTypes()
{
    std::fill(m_typed.begin(), m_typed.end(), true);
}

// Writes each row as one CBOR array: the statement's columns, then extension.count values from
// extension.write. With a non-negative maxBytes it stops after the row that brings this call's
// output to maxBytes or more and sets *done false; a later call resumes from the statement's
// position. *rowCount counts only this call's rows.
bool PacketRowWriter::writeRows(wire::CborWriter &out, const RowExtension &extension, qsizetype *rowCount,
                                QString *error, qint64 maxBytes, bool *done)
{
    const qint64 start = out.written();
    sqlite3_stmt *s = m_statement.handle();
    const quint64 width = quint64(m_count + extension.count);
    std::vector<PacketColumnType> types(static_cast<size_t>(m_count));
    // Local copies of the types and flags spare a QList access per cell; they are written back to
    // m_columns and m_typed when a column gets its type.
    std::vector<char> typed(static_cast<size_t>(m_count));
    for (int i = 0; i < m_count; ++i) {
        types[size_t(i)] = m_columns.at(i).type;
        typed[size_t(i)] = m_typed[size_t(i)] ? 1 : 0;
    }
    // Which columns the extension reads, and where its inputs go.
    std::vector<int> inputOf(size_t(m_count), -1);
    // inputOf maps a column to the first extension slot that reads it; out-of-range indexes are
    // ignored, so their slots stay undefined.
    for (qsizetype k = 0; k < extension.inputs.size(); ++k) {
        const qsizetype c = extension.inputs.at(k);
        if (c >= 0 && c < m_count && inputOf[size_t(c)] < 0)
            inputOf[size_t(c)] = int(k);
    }
    QList<QCborValue> inputs(extension.inputs.size());
    qsizetype rows = 0;
    qint64 looked = out.written();
    int rc;
    while ((rc = m_statement.step()) == SQLITE_ROW) {
        out.startArray(width);
        if (extension.count > 0)
            inputs.fill(QCborValue());
        for (int i = 0; i < m_count; ++i) {
            // Every kHoldsLookBytes of output, m_holds is given the total written so far; the
            // check runs between cells, so long rows are covered too.
            if (m_holds && out.written() - looked >= kHoldsLookBytes) {
                looked = out.written();
                m_holds(looked);
            }
            sqlite3_value *v = sqlite3_column_value(s, i);
            const int storage = sqlite3_value_type(v);
            const int input = inputOf[size_t(i)];
            if (storage == SQLITE_NULL) {
                out.appendNull();
                if (input >= 0)
                    inputs[input] = QCborValue(nullptr);
                continue;
            }
            if (!typed[size_t(i)]) {
                // An expression column takes the type of its first non-null value.
                types[size_t(i)] = m_columns[i].type = fieldTypeOfStorage(storage);
                // The type is kept in m_columns and m_typed too, so later calls and the column
                // descriptions see it.
                typed[size_t(i)] = 1;
                m_typed[size_t(i)] = true;
            }
            // Cells the extension does not read take the fast encoder; cells it reads go through
            // columnValue so the same value can be handed on.
            if (input < 0) {
                writeColumnValue(out, s, i, v, storage, types[size_t(i)]);
                continue;
            }
            const QCborValue value = columnValue(s, i, types[size_t(i)]);
            out.append(value);
            inputs[input] = value;
        }
        // An input the extension names twice reads the same value.
        for (qsizetype k = 0; k < extension.inputs.size(); ++k) {
            // A column named by several slots was read into its first slot only; the others copy
            // it here.
            const qsizetype c = extension.inputs.at(k);
            if (c >= 0 && c < m_count && inputOf[size_t(c)] != int(k))
                inputs[k] = inputs[inputOf[size_t(c)]];
        }
        if (extension.count > 0)
            extension.write(inputs, out);
        ++rows;
        // Checked only after a whole row, so a chunk can exceed maxBytes by one row; a maxBytes of
        // 0 gives one row per call.
        if (maxBytes >= 0 && out.written() - start >= maxBytes) {
            *rowCount = rows;
            if (done)
                *done = false;
            return true;
        }
    }
    *rowCount = rows;
    if (done)
        *done = true;
    // A step error returns false after the rows before it were written and counted.
    if (rc != SQLITE_DONE) {
        if (error)
            *error = m_statement.errorMessage();
        return false;
    }
    return true;
}

} // namespace korvalis

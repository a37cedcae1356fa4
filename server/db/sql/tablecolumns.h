#pragma once

#include <QList>
#include <QString>
#include <optional>

struct sqlite3;

namespace korvalis {

// A table's columns as the schema declares them: the providers type their
// packets by them, the text-size guard (textsize.h) reads the declared sizes.

// Type of a column of a data packet, as the client's datasets type their
// fields. On the wire: "i16", "i32", "i64", "f64", "str", "memo", "bool",
// "dt", "blob".
enum class PacketColumnType
{
    I16,
    I32,
    I64,
    F64,
    Str,  // text of a declared size
    Memo, // text without a declared size
    Bool,
    DateTime,
    Blob
};

// The field type of a declared column type, with the declared text size in
// *size ("TEXT(255)" is Str of 255, "TEXT" is Memo, "SMALLINT" I16,
// "INTEGER" I64, "BOOLEAN" Bool, "REAL" F64, "DATETIME" DateTime, "BLOB"
// Blob). nullopt for an empty declaration (an expression).
std::optional<PacketColumnType> fieldTypeOfDecl(const QString &decl, int *size = nullptr);

// The column shape of one table, from PRAGMA table_info.
struct TableColumn
{
    QString name;
    QString decl;
    bool notNull = false;
    QString defaultText;     // the DEFAULT clause as written; empty when none
    int pkPosition = 0;      // 1, 2, ... within the primary key; 0 when not in it
    bool autoNumber = false; // INTEGER PRIMARY KEY: numbered by the database when omitted
    PacketColumnType type = PacketColumnType::Memo;
    int size = 0;

    bool required() const { return notNull && defaultText.isEmpty() && !autoNumber; }
};

// The columns of `table` (empty when it does not exist).
QList<TableColumn> tableColumns(sqlite3 *db, const QString &table, QString *error = nullptr);

} // namespace korvalis

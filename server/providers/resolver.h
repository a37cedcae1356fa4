#pragma once

#include "server/providers/packet.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <functional>
#include <vector>

namespace korvalis {

class PeriodDb;

// Messages the client shows as they stand.
inline constexpr char kRecordChanged[] = "Record not found or changed by another user";
inline constexpr char kUnableToResolve[] = "Unable to resolve updates";
// The start of the message of an inserted row whose key (or a unique value)
// another row has already; the database's own words follow.
inline constexpr char kRowExists[] = "A row of that key exists";
// The start of the message of a deleted row, or a row whose key changed,
// that a row of another table names (a foreign key); the database's own
// words follow.
inline constexpr char kRowNamed[] = "A row of another table names it";

// One edited row the client sends back: an inserted row with its values, a
// modified row with all its values as read and the changed ones, a deleted
// row with its values as read. Column names in any letter case.
struct DeltaRow
{
    enum class Op
    {
        Insert,
        Update,
        Delete
    };
    Op op = Op::Insert;
    QVariantMap newValues;
    QVariantMap oldValues;
};

struct ApplyError
{
    int index = 0; // position of the row in the delta
    QString message;
};

struct ApplyResult
{
    QList<ApplyError> errors;
    bool rolledBack = false; // more errors than allowed: nothing was written
};

// Writes the delta into `table` in one BEGIN IMMEDIATE transaction, row by
// row in order:
//  - an inserted row: INSERT of the given columns; the others take their
//    defaults and an INTEGER PRIMARY KEY is numbered by the database; a key
//    or unique value another row has already fails the row with kRowExists;
//  - a modified row: UPDATE of the changed columns, a deleted row: DELETE,
//    each of the one stored row that matches every original value (NULL-safe,
//    floats exactly), and "Record not found or changed by another user" when
//    none does.
// `columns` are the columns the provider serves: a column not among them, a
// missing original value and a text longer than its declared size fail their
// row. maxErrors -1 applies every row that can be applied and reports the
// rest; n >= 0 rolls everything back as soon as more than n rows failed.
// Throws std::runtime_error when the transaction cannot begin or commit.
struct ApplyOptions
{
    // Columns a modified or deleted row is not matched on: those the server
    // changes under the client (an operator's presence, an item's mean
    // cost), so that they raise no alarm of a change by another operator.
    QStringList unmatched;
    // Runs inside the transaction after the rows: a text it returns rolls
    // everything back and is thrown as std::runtime_error.
    std::function<QString()> check;
    // Runs inside the transaction for a row that failed with kRowNamed: it
    // may throw a Refusal telling what names the row, which rolls
    // everything back; else the row fails as told above.
    std::function<void(const DeltaRow &row)> rowNamed;
};
ApplyResult applyDelta(PeriodDb &db, const QString &table, const QList<TableColumn> &columns,
                       const std::vector<DeltaRow> &delta, int maxErrors, const ApplyOptions &options = {});

} // namespace korvalis

#pragma once

#include "server/db/sql/namedsql.h"
#include "server/providers/pendingbuffer.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace korvalis {

// Type of a provider's or a catalogue statement's parameter. On the wire
// ("params"): "i", "t", "b", "m", or "u" for a parameter without a type,
// whose value is bound as sent.
enum class ParamType
{
    Integer, // a 64-bit integer: an integer, an integral float or a decimal text
    Text,    // a text; numbers are taken as their decimal text
    Boolean,
    Money, // a 64-bit integer or its decimal text (digit groups may be separated by ",")
    Untyped
};

QString paramTypeLetter(ParamType type);

// Where a parameter's value comes from.
enum class ParamSource
{
    Request,    // the value the request gives
    SessionUser // the logged-in operator's UserID, whatever the request says
};

struct ProviderParam
{
    QString name;
    ParamType type = ParamType::Untyped;
    QVariant defaultValue; // invalid: none
    ParamSource source = ParamSource::Request;
};

enum class ProviderKind
{
    Query,        // fixed SQL with named parameters
    Table,        // every row of one table; edits sent back are applied to it
    Buffer,       // one of the session's pending-row buffers
    Memory,       // a dataset the session holds in memory
    VoucherRows,  // the voucher rows the session collects (TKorvalis::AccDetailCatch)
    CommandText,  // a statement of the catalogue, named by the client
    StoredReport, // the query of the stored report the parameter ReportID names
    ReportLookup  // the list query of the lookup parameter ParamName of report ReportID
};

// Columns the server computes for every row it sends.
enum class CalcFields
{
    None,
    SelDetail, // Barcode: the item's barcode
    CheckPass  // Date2, Price2, State2: due date, amount and state as text
};

// One data provider of the server object.
struct ProviderDef
{
    QString name;
    ProviderKind kind = ProviderKind::Query;
    QString table; // Table: the table whose rows are served and edited
    QString sql;   // Query: the SQL, in the database's dialect
    QList<ProviderParam> params;
    QStringList keyFields; // the provider's key fields (else the table's primary key)
    CalcFields calc = CalcFields::None;
    PendingBuffer SessionBuffers::*buffer = nullptr; // Buffer: which one
    MemoryTable SessionBuffers::*memory = nullptr;   // Memory: which one
    QStringList hiddenColumns;       // Table: columns never served nor written through the provider
    bool administratorApply = false; // edits are applied for an administrator only
    bool programmerApply = false;    // edits are applied for the maintenance login alone
    // Table: columns the server changes under the client (presence, mean
    // cost); an edited or deleted row is found by its other values as read.
    QStringList serverColumns;
    // Table: the server's own figures (an item's production units and mean
    // cost), which only the documents move: an apply that would set one to
    // another value than it holds (on a new row, another than 0) is refused.
    QStringList keptColumns;
    // Query: the voucher whose rows are read (parameter SanadNum) is remembered
    // as shown on the connection (rememberShownVoucher, server/posting/ledger/manualvouchers.h)
    bool showsVoucher = false;

    NamedSql parsed; // `sql` with its parameters numbered

    // The declared parameter of that name (letter case ignored), or null.
    const ProviderParam *param(QStringView name) const;
};

// The name of the access-level parameter that the server fills itself.
inline constexpr char16_t kAccessLevelParam[] = u"A";

// Every provider, in the order of the areas they serve.
const QList<ProviderDef> &providerTable();

// The provider of that name, letter case ignored; null when there is none.
const ProviderDef *findProvider(QStringView name);

} // namespace korvalis

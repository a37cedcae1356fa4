#pragma once

// What the provider requests of a session share (providerrequests.cpp,
// providerfetch.cpp): which provider and catalogue statement a request may
// use now, the values its parameters take, the head of a reply.

#include "server/catalogue/catalogue.h"
#include "server/db/sql/namedsql.h"
#include "server/db/sql/sqlrun.h"
#include "server/db/sql/tablecolumns.h"
#include "server/providers/packet.h"
#include "server/providers/providers.h"

#include <QCborArray>
#include <QCborMap>
#include <QCborValue>
#include <QString>
#include <QVariantMap>
#include <optional>

namespace korvalis {

class PeriodDb;
class TKorvalis;

// The answer to a request that names SQL text or runs a statement through a
// provider that is not the statement catalogue's.
extern const QString kCommandTextRefused;

// Whether the session's operator is of the administrators' level.
bool isAdministrator(TKorvalis &s);

// The provider a request names, when the session may use it now. A
// command-text provider is also served before the login for the statements
// start-up needs (`statement` is the statement the request names).
const ProviderDef &servedProvider(TKorvalis &s, const QString &name,
                                  const CatalogueStatement *statement = nullptr);

// The statement a command-text request names (null when none or unknown).
const CatalogueStatement *namedStatement(const QString &name);
// The statement named, once the session may run it: known, the
// administrators' own only for them, a writing one only with its menu right.
const CatalogueStatement &checkedStatement(TKorvalis &s, const QString &name,
                                           const CatalogueStatement *statement);

// The value a request gives a parameter; nullopt when it gives none.
std::optional<QCborValue> requestValue(const QCborArray &params, QStringView name);
// A decimal text of a 64-bit integer: an optional "-" and digits, with
// "," allowed between digit groups when `groups`.
std::optional<qint64> decimalInteger(const QString &raw, bool groups);

// Binds every parameter of `sql` (each at every place it stands). Values
// take the types `declared` gives them (untyped when absent); "A" is the
// operator's access level and a SessionUser parameter the operator's UserID,
// whatever the request says. A parameter the request gives no value fails,
// or binds NULL with `nullForMissing`. Answers the values bound, by name.
QVariantMap bindParameters(TKorvalis &s, SqlStatement &statement, const NamedSql &sql,
                           const QCborArray &params, const QList<ProviderParam> &declared,
                           bool nullForMissing = false);

// The columns of a table provider: every column of its table but the hidden ones.
QList<TableColumn> servedColumns(PeriodDb &db, const ProviderDef &def);

// A reply {t: type, id} (id left out when the request had none).
QCborMap reply(const QString &type, const QCborValue &id);
// The reply {t:"packet", id, cols, rows} of a whole packet.
QCborMap packetReply(const Packet &packet, const QCborValue &id);

} // namespace korvalis

// What the provider requests share: the provider or catalogue statement a
// request may use now, and the values its parameters are bound to.

#include "server/session/providerbinding.h"

#include "common/core/numbers.h"
#include "platform/core/wire/value.h"
#include "server/catalogue/catalogue.h"
#include "server/db/perioddb.h"
#include "server/db/refusals/refusal.h"
#include "server/db/schema/fixedaccounts.h"
#include "server/db/sql/namedsql.h"
#include "server/db/sql/tablecolumns.h"
#include "server/db/sqlfunctions.h"
#include "server/dispatch/coercion.h"
#include "server/providers/providers.h"
#include "server/session/menurights.h"
#include "server/session/tkorvalis.h"

#include <QCborMap>
#include <optional>

namespace korvalis {

namespace {

QString notExported(const QString &name)
{
    return QStringLiteral("Provider not exported: %1").arg(name);
}

} // namespace

const QString kCommandTextRefused = QStringLiteral("CommandText changes are not allowed");

bool isAdministrator(TKorvalis &s)
{
    return s.loggedIn() && operatorAccessLevel(s) == AdministratorLevel;
}

// The provider a request names, when the session may use it now. A
// command-text provider is also served before the login for the statements
// start-up needs.
const ProviderDef &servedProvider(TKorvalis &s, const QString &name, const CatalogueStatement *statement)
{
    const ProviderDef *def = findProvider(name);
    if (!def)
        refuse(notExported(name));
    const bool exported = s.ProvidersExported && s.loggedIn();
    if (!exported && !(def->kind == ProviderKind::CommandText && statement && statement->beforeLogin))
        refuse(notExported(name));
    return *def;
}

// The statement a command-text request names.
const CatalogueStatement *namedStatement(const QString &name)
{
    return name.isEmpty() ? nullptr : statementCatalogue().find(name);
}

const CatalogueStatement &checkedStatement(TKorvalis &s, const QString &name,
                                           const CatalogueStatement *statement)
{
    if (name.isEmpty())
        refuse(QStringLiteral("No statement named"));
    if (!statement)
        refuse(QStringLiteral("Unknown statement: %1").arg(name));
    if (statement->administratorOnly && !isAdministrator(s))
        refuse(SharedMessage::NoAccess,
               QStringLiteral("Administrator rights required: %1").arg(statement->name));
    if (statement->kind == CatalogueStatement::Kind::Write)
        checkMenuRight(s, QString(QLatin1String("stmt:") + statement->name));
    return *statement;
}

// The value a request gives a parameter; nullopt when it gives none.
std::optional<QCborValue> requestValue(const QCborArray &params, QStringView name)
{
    for (const QCborValue &p : params) {
        const QCborMap m = p.toMap();
        if (m.value(QLatin1String("n")).toString().compare(name, Qt::CaseInsensitive) == 0)
            return m.value(QLatin1String("v"));
    }
    return std::nullopt;
}

namespace {

QVariant nullValue()
{
    return QVariant(QMetaType::fromType<std::nullptr_t>());
}

} // namespace

// A decimal text of a 64-bit integer: an optional "-" and digits, with
// "," allowed between digit groups when `groups`.
std::optional<qint64> decimalInteger(const QString &raw, bool groups)
{
    QString t = raw.trimmed();
    if (groups)
        t.remove(u',');
    const qsizetype start = t.startsWith(u'-') ? 1 : 0;
    if (t.size() == start)
        return std::nullopt;
    for (qsizetype i = start; i < t.size(); ++i) {
        if (t.at(i) < u'0' || t.at(i) > u'9')
            return std::nullopt;
    }
    bool ok = false;
    const qlonglong n = t.toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return n;
}

// A parameter value converted to the parameter's type; a value of another
// type fails with the parameter's name.
QVariant typedValue(const QCborValue &v, ParamType type, const QString &name)
{
    if (v.isNull() || v.isUndefined())
        return nullValue();
    const QString refused = QStringLiteral("%1 (parameter '%2')").arg(QLatin1String(kConvertError), name);
    switch (type) {
    case ParamType::Integer:
    case ParamType::Money: {
        if (v.isBool() && type == ParamType::Integer)
            return qlonglong(v.toBool() ? 1 : 0);
        if (const auto n = wire::checkedInteger(v))
            return qlonglong(*n);
        if (v.isString()) {
            if (const auto n = decimalInteger(v.toString(), type == ParamType::Money))
                return qlonglong(*n);
        }
        refuse(refused);
    }
    case ParamType::Boolean: {
        const auto b = coerceArgument(v, ArgType::Bool);
        if (!b)
            refuse(refused);
        return *b;
    }
    case ParamType::Text: {
        const auto t = coerceArgument(v, ArgType::Text);
        if (!t)
            refuse(refused);
        return *t;
    }
    case ParamType::Untyped:
        break;
    }
    return wire::fromCbor(v);
}

// Binds every parameter of `sql` (each at every place it stands). Values
// take the types `declared` gives them (untyped when absent); "A" is the
// operator's access level and a SessionUser parameter the operator's UserID,
// whatever the request says.
// Binds the statement's parameters; answers the values bound, by name.
QVariantMap bindParameters(TKorvalis &s, SqlStatement &statement, const NamedSql &sql,
                           const QCborArray &params, const QList<ProviderParam> &declared,
                           bool nullForMissing)
{
    QVariantMap bound;
    const auto find = [&](const QString &name) -> const ProviderParam * {
        for (const ProviderParam &p : declared) {
            if (p.name.compare(name, Qt::CaseInsensitive) == 0)
                return &p;
        }
        return nullptr;
    };
    for (qsizetype i = 0; i < sql.names.size(); ++i) {
        const QString &name = sql.names.at(i);
        const ProviderParam *p = find(name);
        QVariant value;
        if (name.compare(QStringView(kAccessLevelParam), Qt::CaseInsensitive) == 0) {
            value = operatorAccessLevel(s);
        } else if (p && p->source == ParamSource::SessionUser) {
            value = qlonglong(s.UserID);
        } else {
            const QString shown = p ? p->name : name;
            const std::optional<QCborValue> given = requestValue(params, name);
            if (!given && !nullForMissing)
                refuse(QStringLiteral("No value for parameter '%1'").arg(shown));
            if (given)
                value = typedValue(*given, p ? p->type : ParamType::Untyped, shown);
        }
        if (!statement.bind(int(i + 1), value))
            refuse(statement.errorMessage());
        bound.insert(p ? p->name : name, value);
    }
    return bound;
}

// The columns of a table provider: every column of its table but the hidden ones.
QList<TableColumn> servedColumns(PeriodDb &db, const ProviderDef &def)
{
    QString error;
    QList<TableColumn> columns = tableColumns(db.handle(), def.table, &error);
    if (columns.isEmpty())
        refuse(error.isEmpty() ? QStringLiteral("no such table: %1").arg(def.table) : error);
    columns.removeIf(
        [&](const TableColumn &c) { return def.hiddenColumns.contains(c.name, Qt::CaseInsensitive); });
    return columns;
}

QCborMap reply(const QString &type, const QCborValue &id)
{
    QCborMap m;
    m.insert(QLatin1String("t"), type);
    if (!id.isUndefined())
        m.insert(QLatin1String("id"), id);
    return m;
}

} // namespace korvalis

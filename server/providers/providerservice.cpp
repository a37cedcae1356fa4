/*
 * Serves a session's provider requests "params", "fetch", "exec" and "apply".
 * handleProviderRequest picks the handler by the request's type and answers any std::exception
 * raised inside with an error map; fetchReply answers a fetch in frames instead. A fetch first
 * goes through planFetch, which checks that the provider may be served now and, for kinds that run
 * a statement, builds a FetchQuery. preparedQuery prepares that query and binds it through
 * bindParameters, then runQuery reads the whole packet or streamedPacket writes it frame by frame;
 * kinds without a statement get readyPacket. CalculatedColumns appends the server-computed columns
 * on both paths, while exec runs a catalogue write statement inside a write transaction and apply
 * hands a table provider's delta to applyDelta.
 */
#include "server/providers/providerservice.h"

#include "common/core/jalali.h"
#include "common/core/numbers.h"
#include "platform/core/wire/frame.h"
#include "platform/core/wire/value.h"
#include "server/catalogue/catalogue.h"
#include "server/db/fixedaccounts.h"
#include "server/db/namedsql.h"
#include "server/db/perioddb.h"
#include "server/db/readonlysql.h"
#include "server/db/refusal.h"
#include "server/db/sqlfunctions.h"
#include "server/db/textsize.h"
#include "server/dispatch/coercion.h"
#include "server/posting/storedreports.h"
#include "server/providers/operatorrows.h"
#include "server/providers/providers.h"
#include "server/providers/resolver.h"
#include "server/session/menurights.h"
#include "server/session/tkorvalis.h"

#include <QCborMap>
#include <QHash>
#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <sqlite3.h>
#include <stdexcept>

namespace korvalis {

namespace {

// An unknown name and a known provider that is not served yet both get this same text, so the
// client cannot tell the two cases apart.
QString notExported(const QString &name)
{
    return QStringLiteral("Provider not exported: %1").arg(name);
}

// Used when a request carries an "sql" key, when a statement name comes with a provider that is
// not CommandText, and when exec names such a provider.
const QString kCommandTextRefused = QStringLiteral("CommandText changes are not allowed");

// False before the login without a lookup; after it, operatorAccessLevel reads the level from
// Operators on each call.
bool isAdministrator(TKorvalis &s)
{
    return s.loggedIn() && operatorAccessLevel(s) == AdministratorLevel;
}

// The provider a request names, when the session may use it now. A
// command-text provider is also served before the login for the statements
// start-up needs.
const ProviderDef &servedProvider(TKorvalis &s, const QString &name,
                                  const CatalogueStatement *statement = nullptr)
{
    // The lookup ignores letter case, so "ITEMS" and "Items" name the same provider.
    const ProviderDef *def = findProvider(name);
    if (!def)
        refuse(notExported(name));
    // A provider is served only when the session both has its providers exported and is logged in.
    // The single exception is a CommandText provider whose named statement is flagged beforeLogin,
    // so the caller must look the statement up before calling this.
    const bool exported = s.ProvidersExported && s.loggedIn();
    if (!exported && !(def->kind == ProviderKind::CommandText && statement && statement->beforeLogin))
        refuse(notExported(name));
    return *def;
}

// The statement a command-text request names.
const CatalogueStatement *namedStatement(const QString &name)
{
    // An empty name gives null without touching the catalogue; checkedStatement then tells an
    // empty name from an unknown one.
    return name.isEmpty() ? nullptr : statementCatalogue().find(name);
}

const CatalogueStatement &checkedStatement(TKorvalis &s, const QString &name,
                                           const CatalogueStatement *statement)
{
    // The checks run in this order: a name, a known statement, administrator rights when the
    // statement asks for them, and then a menu right for write statements only. For example, a
    // write statement "X" needs the right "stmt:X", while read statements need no menu right.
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
    // Each entry is a map {n, v}. Names are compared ignoring case and the first match wins, so a
    // later duplicate is ignored. An entry with "n" but no "v" still counts as given: its value is
    // undefined and typedValue binds it as null.
    for (const QCborValue &p : params) {
        const QCborMap m = p.toMap();
        if (m.value(QLatin1String("n")).toString().compare(name, Qt::CaseInsensitive) == 0)
            return m.value(QLatin1String("v"));
    }
    return std::nullopt;
}

QVariant nullValue()
{
    // A valid QVariant whose type is nullptr_t, which is distinct from an invalid QVariant (the
    // value bindParameters leaves for a missing parameter).
    return QVariant(QMetaType::fromType<std::nullptr_t>());
}

// A decimal text of a 64-bit integer: an optional "-" and digits, with
// "," allowed between digit groups when `groups`.
std::optional<qint64> decimalInteger(const QString &raw, bool groups)
{
    // With groups, every comma is removed wherever it stands, so "1,,2" reads as 12 and "-1,234"
    // as -1234. One leading "-" is allowed and at least one digit is needed. A "+", a space inside
    // or a value past the 64-bit range gives nullopt.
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
    // Null or undefined becomes a null value whatever the declared type, so a parameter sent
    // without "v" binds null instead of failing.
    if (v.isNull() || v.isUndefined())
        return nullValue();
    const QString refused = QStringLiteral("%1 (parameter '%2')").arg(QLatin1String(kConvertError), name);
    switch (type) {
    case ParamType::Integer:
    case ParamType::Money: {
        // Only Integer takes a boolean (true gives 1, false gives 0); Money refuses it. Both then
        // try a wire integer and then decimal text, with "," groups allowed only for Money:
        // "12,500" gives 12500 for Money and is refused for Integer.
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
    // An untyped parameter is bound as wire::fromCbor converts the value sent.
    return wire::fromCbor(v);
}

// Binds every parameter of `sql` (each at every place it stands). Values
// take the types `declared` gives them (untyped when absent); "A" is the
// operator's access level and a SessionUser parameter the operator's UserID,
// whatever the request says.
// Binds the statement's parameters; answers the values bound, by name.
QVariantMap bindParameters(TKorvalis &s, SqlStatement &statement, const NamedSql &sql,
                           const QCborArray &params, const QList<ProviderParam> &declared,
                           bool nullForMissing = false)
{
    // The values actually bound, keyed by the declared spelling of each name (else the spelling in
    // the SQL). exec hands this map to the statement's check.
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
        // "A" is always filled from the operator's access level, ahead of any declaration and any
        // request value, so a client cannot choose its own level.
        if (name.compare(QStringView(kAccessLevelParam), Qt::CaseInsensitive) == 0) {
            value = operatorAccessLevel(s);
        } else if (p && p->source == ParamSource::SessionUser) {
            value = qlonglong(s.UserID);
        } else {
            const QString shown = p ? p->name : name;
            const std::optional<QCborValue> given = requestValue(params, name);
            // A missing value is allowed only with nullForMissing (a report asked for its titles),
            // and then the value stays an invalid QVariant.
            if (!given && !nullForMissing)
                refuse(QStringLiteral("No value for parameter '%1'").arg(shown));
            if (given)
                value = typedValue(*given, p ? p->type : ParamType::Untyped, shown);
        }
        // The i-th name is bound at placeholder i+1, the numbering NamedSql gives the parameters
        // in the parsed SQL.
        if (!statement.bind(int(i + 1), value))
            refuse(statement.errorMessage());
        bound.insert(p ? p->name : name, value);
    }
    return bound;
}

// The columns of a table provider: every column of its table but the hidden ones.
QList<TableColumn> servedColumns(PeriodDb &db, const ProviderDef &def)
{
    // An empty column list means the table is missing or could not be read; the database's error
    // text is preferred when there is one.
    QString error;
    QList<TableColumn> columns = tableColumns(db.handle(), def.table, &error);
    if (columns.isEmpty())
        refuse(error.isEmpty() ? QStringLiteral("no such table: %1").arg(def.table) : error);
    // Hidden columns are dropped ignoring case, so they are neither selected nor passed to
    // applyDelta as writable.
    columns.removeIf(
        [&](const TableColumn &c) { return def.hiddenColumns.contains(c.name, Qt::CaseInsensitive); });
    return columns;
}

// Rows come in primary-key order. voucherRowsPacket splices its WHERE clause in front of the "
// ORDER BY " text built here, so that text must stay exactly as written.
QString tableSql(const QString &table, const QList<TableColumn> &columns)
{
    const QStringList names = quotedColumnNames(columns);
    const QStringList order = primaryKeyOrder(columns);
    return QStringLiteral("SELECT %1 FROM %2 ORDER BY %3")
        .arg(names.join(u','), quoteName(table), order.join(u','));
}

// A statement a fetch runs: its text, the declared parameters it binds (the
// provider's or the catalogue statement's), the packet's key options.
struct FetchQuery
{
    QString sql;
    NamedSql parsed;
    // Null means no declarations: every parameter is then bound untyped.
    const QList<ProviderParam> *declared = nullptr;
    PacketOptions options;
    // Checked after preparing: a statement that does not prepare as read-only is refused before
    // anything is bound.
    bool mustOnlyRead = false;
    bool storedQuery = false;    // a stored report's or lookup list's query (prepareReadOnly)
    bool nullForMissing = false; // a parameter without a value binds NULL (a report's titles)
};

// Stored report and lookup queries are prepared through prepareReadOnly, and their failure text is
// prefixed with kReportQueryRefused; every other query is prepared directly. The map of bound
// values is not needed here and is dropped.
SqlStatement preparedQuery(TKorvalis &s, const FetchQuery &query, const QCborArray &params)
{
    SqlStatement statement;
    QString error;
    if (query.storedQuery) {
        if (!prepareReadOnly(statement, s.db(), query.parsed.sql, &error))
            refuse(QStringLiteral("%1: %2").arg(QString::fromUtf16(kReportQueryRefused), error));
    } else if (!statement.prepare(s.db().handle(), query.parsed.sql, &error)) {
        refuse(error);
    }
    if (query.mustOnlyRead && !statement.isReadOnly())
        refuse(QStringLiteral("The statement does not only read"));
    bindParameters(s, statement, query.parsed, params,
                   query.declared ? *query.declared : QList<ProviderParam>(), query.nullForMissing);
    return statement;
}

Packet runQuery(TKorvalis &s, const FetchQuery &query, const QCborArray &params)
{
    // Reads every row into one Packet in memory; streamedPacket is the frame-by-frame path for the
    // same kind of query.
    SqlStatement statement = preparedQuery(s, query, params);
    Packet packet;
    QString error;
    if (!readPacket(statement, query.sql, query.options, &packet, &error))
        refuse(error);
    return packet;
}

Packet runQuery(TKorvalis &s, const QString &sql, const NamedSql &parsed, const QCborArray &params,
                const ProviderDef *def, const PacketOptions &options, bool mustOnlyRead)
{
    // A null def means no declared parameters, so every value is bound untyped.
    return runQuery(s, FetchQuery{sql, parsed, def ? &def->params : nullptr, options, mustOnlyRead}, params);
}

// The names of the states of a cheque, as the register shows them.
QString chequeStateName(const QCborValue &state)
{
    // Only state numbers -1 to 4 have a name; anything else, including a non-integer, falls to -2
    // and gives an empty text.
    switch (wire::checkedInteger(state, -1, 4).value_or(-2)) {
    case 0:
        return QStringLiteral("موجود");
    case -1:
        return QStringLiteral("در جريان وصول");
    case 1:
        return QStringLiteral("وصول شده");
    case 2:
        return QStringLiteral("فروخته شده");
    case 3:
        return QStringLiteral("مرجوع شده");
    case 4:
        return QStringLiteral("برگشتي");
    default:
        return QString();
    }
}

// Integers are taken as they are, and doubles are rounded by roundHalfEven, with 0 when the result
// is out of range. Text goes through StrToInt1. Null, undefined and other values give 0.
qint64 wholeNumber(const QCborValue &v)
{
    if (v.isInteger())
        return v.toInteger();
    if (v.isDouble()) {
        const double d = roundHalfEven(v.toDouble());
        return wire::checkedInteger(QCborValue(d)).value_or(0);
    }
    if (v.isString())
        return StrToInt1(v.toString());
    return 0;
}

// The columns the server computes for a provider: the cheque register's
// date, amount and state texts, or the item's barcode. They are added to the
// packet's columns when made; values() gives one row's values.
class CalculatedColumns
{
public:
    // The input indexes are taken from the columns as they stand, before the computed ones are
    // added. The enlarged list is then written back into the caller's list, so the packet or the
    // row writer carries the extra columns. A missing input column gets index -1.
    CalculatedColumns(TKorvalis &s, const ProviderDef &def, QList<PacketColumn> &columns) : m_calc(def.calc)
    {
        if (m_calc == CalcFields::None)
            return;
        Packet shape;
        shape.columns = columns;
        if (m_calc == CalcFields::CheckPass) {
            m_inputs = {shape.columnIndex(u"PassDate"), shape.columnIndex(u"Cost"),
                        shape.columnIndex(u"State")};
            shape.addColumn(
                PacketColumn{QStringLiteral("Date2"), PacketColumnType::Str, 10, false, false, true});
            shape.addColumn(
                PacketColumn{QStringLiteral("Price2"), PacketColumnType::Str, 26, false, false, true});
            shape.addColumn(
                PacketColumn{QStringLiteral("State2"), PacketColumnType::Str, 20, false, false, true});
        } else {
            m_inputs = {shape.columnIndex(u"ItemID")};
            shape.addColumn(
                PacketColumn{QStringLiteral("Barcode"), PacketColumnType::Memo, 0, false, false, true});
            QString error;
            // Prepared once per CalculatedColumns and reused for every row through reset and bind.
            if (!m_barcode.prepare(s.db().handle(),
                                   QStringLiteral("SELECT BarCode FROM BarCode WHERE ItemID=?1 LIMIT 1"),
                                   &error))
                refuse(error);
        }
        columns = shape.columns;
    }

    bool isEmpty() const { return m_calc == CalcFields::None; }
    // Matches the number of columns the constructor added: 3 for CheckPass and 1 for the barcode.
    int count() const { return isEmpty() ? 0 : (m_calc == CalcFields::CheckPass ? 3 : 1); }
    // The row's columns the values are computed from (-1: the packet lacks it).
    const QList<qsizetype> &inputs() const { return m_inputs; }

    // The computed values of one row, from the values of its input columns
    // (undefined for a missing one).
    QList<QCborValue> values(const QList<QCborValue> &in)
    {
        // CheckPass converts whatever it gets: an undefined input from a missing column becomes 0
        // through wholeNumber, and a state out of range becomes an empty text.
        if (m_calc == CalcFields::CheckPass)
            return {QCborValue(DateToStr1(int(wholeNumber(in.at(0))))),
                    QCborValue(IntToStr1(wholeNumber(in.at(1)))), QCborValue(chequeStateName(in.at(2)))};
        const QCborValue &item = in.at(0);
        // A packet without ItemID, or a row whose item is null, gets a null barcode.
        if (m_inputs.at(0) < 0 || item.isNull())
            return {QCborValue(nullptr)};
        const qint64 id = wholeNumber(item);
        // Each distinct item is looked up once for as long as this object lives. An item that has
        // no barcode is cached as an empty text, not null, so it differs from a null item.
        auto it = m_byItem.constFind(id);
        if (it == m_byItem.constEnd()) {
            // The statement is reused, so it must be reset before the new item is bound.
            m_barcode.reset();
            m_barcode.bind(1, qlonglong(id));
            QCborValue found(QString{});
            const int rc = m_barcode.step();
            if (rc == SQLITE_ROW)
                found = QCborValue(m_barcode.value(0).toString());
            else if (rc != SQLITE_DONE)
                refuse(m_barcode.errorMessage());
            it = m_byItem.insert(id, found);
        }
        return {*it};
    }

    // The same as an extension of the rows a PacketRowWriter writes.
    RowExtension extension()
    {
        // The write callback captures this, so the CalculatedColumns must outlive every use of the
        // extension; streamedPacket keeps it for its whole run.
        RowExtension e;
        e.count = count();
        e.inputs = m_inputs;
        e.write = [this](const QList<QCborValue> &in, wire::CborWriter &out) {
            for (const QCborValue &v : values(in))
                out.append(v);
        };
        return e;
    }

private:
    CalcFields m_calc;
    QList<qsizetype> m_inputs;
    SqlStatement m_barcode;
    // The barcode cache, keyed by item id. It lives as long as one packet's computation.
    QHash<qint64, QCborValue> m_byItem;
};

// Fills the columns the server computes into a whole packet.
void addCalculatedFields(TKorvalis &s, const ProviderDef &def, Packet &packet)
{
    // The constructor has already appended the computed columns to packet.columns, so the values
    // appended to each row below line up with them.
    CalculatedColumns calc(s, def, packet.columns);
    if (calc.isEmpty())
        return;
    QCborArray rows;
    QList<QCborValue> in(calc.inputs().size());
    for (const QCborValue &r : packet.rows) {
        QCborArray row = r.toArray();
        for (qsizetype k = 0; k < in.size(); ++k)
            in[k] = row.at(calc.inputs().at(k));
        for (const QCborValue &v : calc.values(in))
            row.append(v);
        rows.append(row);
    }
    packet.rows = rows;
}

// The voucher rows collected on the connection, as the cached table over
// AccDetail with its filter "SanadNum=-1" shows them: stored rows of voucher
// -1 and the pending rows still waiting for their voucher.
Packet voucherRowsPacket(TKorvalis &s, const ProviderDef &def)
{
    // The stored rows of voucher -1 come first, in key order, and the pending rows are appended
    // after them in buffer order, not sorted in among them.
    const QList<TableColumn> columns = servedColumns(s.db(), def);
    QString sql = tableSql(def.table, columns);
    sql.replace(QLatin1String(" ORDER BY "), QLatin1String(" WHERE \"SanadNum\" = -1 ORDER BY "));
    Packet packet =
        runQuery(s, sql, parseNamedSql(sql), {}, &def, PacketOptions{def.keyFields, def.table}, false);
    for (const PendingRow &r : s.AccDetailCatch.rows()) {
        // Pending rows already given a real voucher number are skipped.
        if (r.SanadNum != -1)
            continue;
        QCborArray row;
        for (const PacketColumn &c : std::as_const(packet.columns)) {
            QVariant v;
            if (c.name.compare(QLatin1String("SanadNum"), Qt::CaseInsensitive) == 0)
                v = r.SanadNum;
            else if (c.name.compare(QLatin1String("RowNum"), Qt::CaseInsensitive) == 0)
                v = r.RowNum;
            else if (c.name.compare(QLatin1String("MoienNo"), Qt::CaseInsensitive) == 0)
                v = r.MoienNo;
            else if (c.name.compare(QLatin1String("TafziliNo"), Qt::CaseInsensitive) == 0)
                v = r.TafziliNo;
            else if (c.name.compare(QLatin1String("Cost"), Qt::CaseInsensitive) == 0)
                v = r.Cost;
            else if (c.name.compare(QLatin1String("Descr"), Qt::CaseInsensitive) == 0)
                v = r.Descr;
            // A column other than the six named gets an invalid QVariant, which packetValue
            // converts by the column's type.
            row.append(packetValue(v, c.type));
        }
        packet.rows.append(row);
    }
    return packet;
}

QCborMap reply(const QString &type, const QCborValue &id)
{
    QCborMap m;
    m.insert(QLatin1String("t"), type);
    // The reply carries an id only when the request had one.
    if (!id.isUndefined())
        m.insert(QLatin1String("id"), id);
    return m;
}

// Each entry must carry op "ins", "upd" or "del"; the first other op refuses the whole delta and
// names its index. A missing "new" or "old" becomes an empty map.
std::vector<DeltaRow> readDelta(const QCborArray &delta)
{
    std::vector<DeltaRow> rows;
    rows.reserve(size_t(delta.size()));
    const auto toMap = [](const QCborValue &v) {
        QVariantMap map;
        const QCborMap m = v.toMap();
        for (auto it = m.constBegin(); it != m.constEnd(); ++it)
            map.insert(it.key().toString(), wire::fromCbor(it.value()));
        return map;
    };
    for (qsizetype i = 0; i < delta.size(); ++i) {
        const QCborMap m = delta.at(i).toMap();
        const QString op = m.value(QLatin1String("op")).toString();
        DeltaRow row;
        if (op == QLatin1String("ins"))
            row.op = DeltaRow::Op::Insert;
        else if (op == QLatin1String("upd"))
            row.op = DeltaRow::Op::Update;
        else if (op == QLatin1String("del"))
            row.op = DeltaRow::Op::Delete;
        else
            refuse(QStringLiteral("Delta row %1 has no operation ins, upd or del").arg(i));
        row.newValues = toMap(m.value(QLatin1String("new")));
        row.oldValues = toMap(m.value(QLatin1String("old")));
        rows.push_back(std::move(row));
    }
    return rows;
}

// The queries of report definitions being saved (ReportSQL of Reports, SQL
// of ReportParam) must each be one read-only statement; the first that is not
// refuses the whole request.
void checkReportQueries(TKorvalis &s, const ProviderDef &def, const std::vector<DeltaRow> &delta)
{
    // The table name is compared with its exact case here, unlike the other name comparisons in
    // this file.
    const QString column =
        def.table == QLatin1String("Reports") ? QStringLiteral("ReportSQL") : QStringLiteral("SQL");
    ReportStore store(s.db());
    for (size_t i = 0; i < delta.size(); ++i) {
        const DeltaRow &row = delta[i];
        if (row.op == DeltaRow::Op::Delete)
            continue;
        for (auto it = row.newValues.constBegin(); it != row.newValues.constEnd(); ++it) {
            if (it.key().compare(column, Qt::CaseInsensitive) == 0)
                store.checkQuery(it.value().toString(), QStringLiteral("%1 row %2").arg(def.table).arg(i));
        }
    }
}

// The checks run in this order: the provider is served, is a Table provider, passes the
// administrator check, passes the programmer-mode check and has the menu right "apply:" plus its
// name. Only then is the delta read.
QCborMap applyRequest(TKorvalis &s, const QCborMap &request)
{
    const QString name = request.value(QLatin1String("prov")).toString();
    const ProviderDef &def = servedProvider(s, name);
    if (def.kind != ProviderKind::Table)
        refuse(QString::fromLatin1(kUnableToResolve));
    if (def.administratorApply && !isAdministrator(s))
        refuse(SharedMessage::NoAccess, QStringLiteral("Administrator rights required: %1").arg(def.name));
    if (def.programmerApply && !s.ProgrammerMode)
        refuse(QStringLiteral("Programmer mode required: %1").arg(def.name));
    checkMenuRight(s, QString(QLatin1String("apply:") + def.name));
    const QCborValue max = request.value(QLatin1String("maxErrors"));
    // A missing maxErrors counts as 0. Values from -1 to INT_MAX are accepted and handed to
    // applyDelta; anything else is refused.
    const std::optional<qint64> limit =
        max.isUndefined() ? qint64(0) : wire::checkedInteger(max, -1, std::numeric_limits<int>::max());
    if (!limit)
        refuse(QStringLiteral("maxErrors must be a whole number from -1 on"));
    const int maxErrors = int(*limit);
    std::vector<DeltaRow> delta = readDelta(request.value(QLatin1String("delta")).toArray());
    // Report queries are checked only for providers that programmerApply marks.
    if (def.programmerApply)
        checkReportQueries(s, def, delta);
    PeriodDb &db = s.db();
    ApplyOptions options;
    options.byKey = def.applyByKey;
    QStringList operatorNames;
    if (def.table.compare(QLatin1String("Operators"), Qt::CaseInsensitive) == 0) {
        // For the Operators table, the delta is replaced by what checkedOperatorDelta returns,
        // which also collects the names. The check callback captures db and those names by
        // reference, which holds because applyDelta runs before this function returns.
        delta = checkedOperatorDelta(std::move(delta), &operatorNames);
        options.check = [&db, &operatorNames] { return operatorNamesTaken(db, operatorNames); };
    }
    const ApplyResult result = applyDelta(db, def.table, servedColumns(db, def), delta, maxErrors, options);
    QCborMap out = reply(QStringLiteral("applied"), request.value(QLatin1String("id")));
    // "count" is the number of errors, not the number of rows applied.
    out.insert(QLatin1String("count"), result.errors.size());
    QCborArray errors;
    for (const ApplyError &e : result.errors) {
        QCborMap m;
        m.insert(QLatin1String("i"), e.index);
        m.insert(QLatin1String("msg"), e.message);
        errors.append(m);
    }
    out.insert(QLatin1String("errors"), errors);
    out.insert(QLatin1String("rolledBack"), result.rolledBack);
    return out;
}

QCborMap paramsRequest(TKorvalis &s, const QCborMap &request)
{
    const QString name = request.value(QLatin1String("prov")).toString();
    const QString stmtName = request.value(QLatin1String("stmt")).toString();
    const CatalogueStatement *statement = namedStatement(stmtName);
    const ProviderDef &def = servedProvider(s, name, statement);
    QCborArray list;
    // A CommandText provider with no statement name answers an empty list. With a name, every
    // occurrence the parser lists is reported, with no duplicates removed and no defaults.
    if (def.kind == ProviderKind::CommandText) {
        if (!stmtName.isEmpty()) {
            const CatalogueStatement &checked = checkedStatement(s, stmtName, statement);
            for (const QString &n : parseNamedSql(checked.sql).names) {
                const ProviderParam *p = checked.param(n);
                QCborMap m;
                m.insert(QLatin1String("n"), p ? p->name : n);
                m.insert(QLatin1String("ty"), paramTypeLetter(p ? p->type : ParamType::Untyped));
                list.append(m);
            }
        }
    } else {
        // Other providers report each name once, ignoring case, in the order of its first
        // occurrence, with the declared default value when there is one.
        QStringList seen;
        const auto add = [&](const QString &n, const ProviderParam *p) {
            if (seen.contains(n, Qt::CaseInsensitive))
                return;
            seen.append(n);
            QCborMap m;
            m.insert(QLatin1String("n"), p ? p->name : n);
            m.insert(QLatin1String("ty"), paramTypeLetter(p ? p->type : ParamType::Untyped));
            if (p && p->defaultValue.isValid())
                m.insert(QLatin1String("v"), wire::toCbor(p->defaultValue));
            list.append(m);
        };
        for (const QString &n : def.parsed.names)
            add(n, def.param(n));
    }
    QCborMap out = reply(QStringLiteral("ret"), request.value(QLatin1String("id")));
    out.insert(QLatin1String("params"), list);
    return out;
}

} // namespace

int operatorAccessLevel(TKorvalis &s)
{
    // Before the login, and for a UserID no longer found in Operators, the level is 0.
    if (!s.loggedIn())
        return 0;
    // Asked on every call that a menu right guards: kept prepared.
    StatementLease q(s.db().statements(),
                     QStringLiteral("SELECT AccessLevel FROM Operators WHERE UserID=?1"));
    if (!q.stmt())
        refuse(q.error());
    sqlite3_bind_int(q.stmt(), 1, s.UserID);
    const int rc = sqlite3_step(q.stmt());
    if (rc == SQLITE_ROW)
        return sqlite3_column_int(q.stmt(), 0);
    if (rc != SQLITE_DONE)
        refuse(QString::fromUtf8(sqlite3_errmsg(s.db().handle())));
    return 0;
}

namespace {

// What a fetch serves: the provider and, for those that run a statement,
// the statement.
struct FetchPlan
{
    // The query stays empty for Buffer, Memory and VoucherRows providers, which readyPacket
    // serves.
    const ProviderDef *def = nullptr;
    std::optional<FetchQuery> query;
};

// The number a stored-report request gives in its parameter `name`.
qint64 reportNumber(const QCborArray &params, QStringView name)
{
    // The value must be a wire integer or plain decimal text without groups: "12" gives 12, and
    // "1,2" is refused.
    const std::optional<QCborValue> v = requestValue(params, name);
    if (!v)
        refuse(QStringLiteral("No value for parameter '%1'").arg(name));
    std::optional<qint64> n = wire::checkedInteger(*v);
    if (!n && v->isString())
        n = decimalInteger(v->toString(), false);
    if (!n)
        refuse(QStringLiteral("%1 (parameter '%2')").arg(QLatin1String(kConvertError), name));
    return *n;
}

// A stored report runs with the values the request gives its query's
// parameters; a value for a parameter the query lacks is an error, as it
// would be for the window that sent it.
void checkReportParams(const NamedSql &parsed, const QCborArray &params, const QStringList &reserved)
{
    // Only the reserved names may be sent without standing in the query. A parameter the query has
    // but the request lacks is handled later, when binding, where it is refused unless
    // nullForMissing is set.
    for (const QCborValue &p : params) {
        const QString n = p.toMap().value(QLatin1String("n")).toString();
        if (!reserved.contains(n, Qt::CaseInsensitive) && parsed.indexOf(n) < 0)
            refuse(QStringLiteral("Parameter '%1' not found").arg(n));
    }
}

// A lookup list searched by the client's lookup frame: the rows of the list
// query whose list column is LIKE the bound parameter Pattern.
QString listPatternSql(QString sql, const QString &listField)
{
    // Trailing semicolons are stripped because the query is wrapped as a subquery. Double quotes
    // in the column name are doubled so that it stays one quoted identifier; for example "Name"
    // gives WHERE "Name" LIKE :Pattern.
    sql = sql.trimmed();
    while (sql.endsWith(QLatin1Char(';')))
        sql = sql.chopped(1).trimmed();
    QString column = listField;
    column.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QStringLiteral("SELECT * FROM (\n%1\n) WHERE \"%2\" LIKE :Pattern").arg(sql, column);
}

FetchPlan planFetch(TKorvalis &s, const QString &provider, const QString &stmtName, const QCborArray &params)
{
    // The statement is looked up before servedProvider because it decides the before-login
    // exception.
    const CatalogueStatement *statement = namedStatement(stmtName);
    const ProviderDef &def = servedProvider(s, provider, statement);
    if (def.kind != ProviderKind::CommandText && !stmtName.isEmpty())
        refuse(kCommandTextRefused);
    FetchPlan plan;
    plan.def = &def;
    switch (def.kind) {
    case ProviderKind::Query:
        // A Query provider's packet is keyed by keyFields but names no table; a Table provider's
        // packet also names its table.
        plan.query =
            FetchQuery{def.sql, def.parsed, &def.params, PacketOptions{def.keyFields, QString()}, false};
        break;
    case ProviderKind::Table: {
        const QString sql = tableSql(def.table, servedColumns(s.db(), def));
        plan.query =
            FetchQuery{sql, parseNamedSql(sql), &def.params, PacketOptions{def.keyFields, def.table}, false};
        break;
    }
    case ProviderKind::CommandText: {
        const CatalogueStatement &checked = checkedStatement(s, stmtName, statement);
        // Only Read statements are fetched, and mustOnlyRead then also requires that the prepared
        // statement be read-only.
        if (checked.kind != CatalogueStatement::Kind::Read)
            refuse(QStringLiteral("Statement %1 changes data; execute it").arg(checked.name));
        plan.query =
            FetchQuery{checked.sql, parseNamedSql(checked.sql), &checked.params, PacketOptions{}, true};
        break;
    }
    case ProviderKind::StoredReport:
    case ProviderKind::ReportLookup: {
        ReportStore store(s.db());
        // The presence of TitlesOnly is enough to ask for titles only; its value is never read.
        const qint64 id = reportNumber(params, u"ReportID");
        QStringList reserved = {QStringLiteral("ReportID")};
        QString sql;
        // A report asked for its titles only ("TitlesOnly") answers its
        // columns without rows and without running over the data: its
        // parameters without values bind NULL.
        const bool titlesOnly = def.kind == ProviderKind::StoredReport && requestValue(params, u"TitlesOnly");
        if (def.kind == ProviderKind::StoredReport) {
            sql = store.reportSql(id);
            if (titlesOnly) {
                sql = sql.trimmed();
                while (sql.endsWith(QLatin1Char(';')))
                    sql = sql.chopped(1).trimmed();
                sql = QStringLiteral("SELECT * FROM (\n%1\n) LIMIT 0").arg(sql);
                reserved << QStringLiteral("TitlesOnly");
            }
        } else {
            const std::optional<QCborValue> name = requestValue(params, u"ParamName");
            if (!name)
                refuse(QStringLiteral("No value for parameter 'ParamName'"));
            QString listField;
            sql = store.lookupSql(id, name->toString(), &listField);
            reserved << QStringLiteral("ParamName");
            // Pattern is applied only when the lookup has a list field. Without one, a Pattern
            // sent is not in the query unless the query has it itself, and checkReportParams
            // refuses it.
            if (requestValue(params, u"Pattern") && !listField.isEmpty())
                sql = listPatternSql(sql, listField);
        }
        // Stored queries are bound untyped (no declarations), must only read, are prepared through
        // prepareReadOnly, and bind null for missing parameters only when asking for titles.
        FetchQuery q{sql, parseNamedSql(sql), nullptr, PacketOptions{}, true, true, titlesOnly};
        checkReportParams(q.parsed, params, reserved);
        plan.query = std::move(q);
        break;
    }
    case ProviderKind::Buffer:
    case ProviderKind::Memory:
    case ProviderKind::VoucherRows:
        break;
    }
    return plan;
}

// The packet of a provider that runs no statement of its own.
Packet readyPacket(TKorvalis &s, const ProviderDef &def)
{
    switch (def.kind) {
    case ProviderKind::Buffer:
        // The member pointer in the definition picks which of the session's buffers is served.
        return (s.Buffers.*def.buffer).packet(s.db());
    case ProviderKind::Memory:
        return (s.Buffers.*def.memory).packet();
    case ProviderKind::VoucherRows:
        return voucherRowsPacket(s, def);
    default:
        // The statement kinds never reach here through planFetch, since they always carry a query.
        return Packet();
    }
}

QCborMap packetReply(const Packet &packet, const QCborValue &id)
{
    QCborMap out = reply(QStringLiteral("packet"), id);
    out.insert(QLatin1String("cols"), packet.columnsCbor());
    out.insert(QLatin1String("rows"), packet.rows);
    return out;
}

// The head of a frame of a packet: {t:"packet", id, cols, more?, rows:[n]}
// for the first (cols absent when `columns` is null), {t:"rows", id, more?,
// rows:[n]} for the next ones; the rows follow it.
QByteArray packetHead(const QCborValue &id, const QList<PacketColumn> *columns, bool more, qsizetype rowCount)
{
    QByteArray head;
    wire::CborWriter w(&head);
    // The map's size is written before its entries, so it must count exactly the keys written
    // below: "t" and "rows" always, plus id, cols and more when present. For example, a first
    // frame with an id and more rows has 5 entries.
    w.startMap(2 + (id.isUndefined() ? 0 : 1) + (columns ? 1 : 0) + (more ? 1 : 0));
    w.appendUtf8("t", 1);
    if (columns)
        w.appendUtf8("packet", 6);
    else
        w.appendUtf8("rows", 4);
    if (!id.isUndefined()) {
        w.appendUtf8("id", 2);
        w.append(id);
    }
    if (columns) {
        Packet shape;
        shape.columns = *columns;
        w.appendUtf8("cols", 4);
        w.append(shape.columnsCbor());
    }
    if (more) {
        w.appendUtf8("more", 4);
        w.appendBool(true);
    }
    w.appendUtf8("rows", 4);
    // Only the array header is written, announcing rowCount items; the caller's frame supplies
    // those rows after this head.
    w.startArray(quint64(rowCount));
    return head;
}

// The rows of a frame of a streamed packet: about this many bytes (less
// under a small frame limit).
constexpr qint64 kRowBytesPerFrame = 1024 * 1024;
// The first frame may hold up to this much while an expression column still
// waits for its first non-null value (its type goes out with the columns).
constexpr qint64 kTypeWindowBytes = 16 * 1024 * 1024;

// The reply to a fetch of a statement, written row by row into its frames as
// the statement yields them. A packet whose rows fit into one frame's share
// is one frame {t:"packet", id, cols, rows}, the same bytes as
// encodeFrame(packetReply(...)); a longer one goes as that frame with
// more:true, then frames {t:"rows", id, more?, rows}, the last without more.
// A failure after the first frame is answered by the error frame that ends
// the reply.
void streamedPacket(TKorvalis &s, const ProviderDef &def, const FetchQuery &query, const QCborArray &params,
                    const QCborValue &id, SessionHandler::ReplyWriter &out)
{
    SqlStatement statement = preparedQuery(s, query, params);
    PacketRowWriter rows(statement, query.sql, query.options);
    CalculatedColumns calc(s, def, rows.columns());
    // share is a quarter of the frame limit, capped at 1 MiB and at least 1. For a 2 MiB limit,
    // share is 512 KiB and typeWindow is max(512 KiB, min(16 MiB, 1 MiB)) = 1 MiB.
    const qint64 share = std::max<qint64>(1, std::min(kRowBytesPerFrame, out.frameLimit() / 4));
    const qint64 typeWindow = std::max(share, std::min(kTypeWindowBytes, out.frameLimit() / 2));
    QString error;
    bool done = false;
    qsizetype rowCount = 0;
    {
        wire::FrameBuilder frame;
        if (!rows.writeRows(frame.tail(), calc.extension(), &rowCount, &error, share, &done))
            refuse(error);
        // The first frame keeps taking rows while some expression column has no type yet, up to
        // typeWindow bytes, because the column types go out in the first frame's head.
        while (!done && !rows.allTyped() && frame.tail().written() < typeWindow) {
            qsizetype more = 0;
            if (!rows.writeRows(frame.tail(), calc.extension(), &more, &error, share, &done))
                refuse(error);
            rowCount += more;
        }
        // When more rows remain, the types are fixed now, because the columns have already been
        // sent with the first frame.
        if (!done)
            rows.settleTypes();
        // The head is built after the rows because only then are the row count and whether more
        // frames follow known.
        out.sendFrame(frame.finish(packetHead(id, &rows.columns(), !done, rowCount)));
    }
    while (!done) {
        wire::FrameBuilder frame;
        // writeRows sets the count of the rows it wrote, so each later head announces only its own
        // frame's rows.
        if (!rows.writeRows(frame.tail(), calc.extension(), &rowCount, &error, share, &done))
            refuse(error);
        out.sendFrame(frame.finish(packetHead(id, nullptr, !done, rowCount)));
    }
}

} // namespace

Packet fetchProvider(TKorvalis &s, const QString &provider, const QCborArray &params, const QString &stmtName)
{
    // Builds the whole packet in memory and adds the computed columns to query packets and ready
    // packets alike.
    const FetchPlan plan = planFetch(s, provider, stmtName, params);
    Packet packet = plan.query ? runQuery(s, *plan.query, params) : readyPacket(s, *plan.def);
    addCalculatedFields(s, *plan.def, packet);
    return packet;
}

void fetchReply(TKorvalis &s, const QCborMap &request, SessionHandler::ReplyWriter &out)
{
    const QCborValue id = request.value(QLatin1String("id"));
    // A request that carries raw SQL is refused before anything else is checked.
    if (request.contains(QLatin1String("sql")))
        refuse(kCommandTextRefused);
    const QString provider = request.value(QLatin1String("prov")).toString();
    const QString stmt = request.value(QLatin1String("stmt")).toString();
    const QCborArray params = request.value(QLatin1String("params")).toArray();
    const FetchPlan plan = planFetch(s, provider, stmt, params);
    if (plan.query)
        return streamedPacket(s, *plan.def, *plan.query, params, id, out);
    Packet packet = readyPacket(s, *plan.def);
    addCalculatedFields(s, *plan.def, packet);
    const QByteArray frame = wire::encodeFrame(packetReply(packet, id), out.frameLimit());
    // An empty encoding means the reply exceeds the frame limit; only the statement-running path
    // can split rows across frames.
    if (frame.isEmpty())
        refuse(QStringLiteral("The reply exceeds the frame limit of %1 bytes").arg(out.frameLimit()));
    out.sendFrame({frame});
}

qint64 execStatement(TKorvalis &s, const QString &provider, const QString &stmtName, const QCborArray &params)
{
    const CatalogueStatement *found = namedStatement(stmtName);
    const ProviderDef &def = servedProvider(s, provider, found);
    if (def.kind != ProviderKind::CommandText)
        refuse(kCommandTextRefused);
    // Only CommandText providers and Write statements are executed here; read statements must be
    // fetched.
    const CatalogueStatement &statement = checkedStatement(s, stmtName, found);
    if (statement.kind != CatalogueStatement::Kind::Write)
        refuse(QStringLiteral("Statement %1 returns rows; fetch it").arg(statement.name));
    PeriodDb &db = s.db();
    WriteTransaction tx(db);
    if (!tx.isActive())
        refuse(tx.error());
    // The guard is created inside the transaction, and its fault is checked after the statement
    // runs and before commit.
    TextSizeGuard sizes(db);
    const NamedSql parsed = parseNamedSql(statement.sql);
    SqlStatement q;
    QString error;
    if (!q.prepare(db.handle(), parsed.sql, &error))
        refuse(error);
    const QVariantMap values = bindParameters(s, q, parsed, params, statement.params);
    // The statement's own check sees the values exactly as they were bound, before the statement
    // runs.
    if (statement.check)
        statement.check(db, values);
    int rc;
    // Any rows the statement yields are stepped through and discarded.
    while ((rc = q.step()) == SQLITE_ROW) {
    }
    if (rc != SQLITE_DONE)
        refuse(q.errorMessage());
    // The change count is read before finalize, while this statement is still the last one run on
    // the connection.
    const qint64 changes = sqlite3_changes64(db.handle());
    q.finalize();
    if (const QString fault = sizes.fault(); !fault.isEmpty())
        refuse(fault);
    if (!tx.commit(&error))
        refuse(error);
    return changes;
}

bool isProviderRequest(QStringView type)
{
    // The same four types that handleProviderRequest answers.
    return type == u"params" || type == u"fetch" || type == u"exec" || type == u"apply";
}

QCborMap handleProviderRequest(TKorvalis &s, const QCborMap &request)
{
    const QString type = request.value(QLatin1String("t")).toString();
    const QCborValue id = request.value(QLatin1String("id"));
    try {
        // Raw SQL is refused for every request type, including params and apply.
        if (request.contains(QLatin1String("sql")))
            refuse(kCommandTextRefused);
        const QString provider = request.value(QLatin1String("prov")).toString();
        const QString stmt = request.value(QLatin1String("stmt")).toString();
        const QCborArray params = request.value(QLatin1String("params")).toArray();
        if (type == QLatin1String("params"))
            return paramsRequest(s, request);
        if (type == QLatin1String("fetch"))
            return packetReply(fetchProvider(s, provider, params, stmt), id);
        if (type == QLatin1String("exec")) {
            const qint64 rows = execStatement(s, provider, stmt, params);
            QCborMap out = reply(QStringLiteral("ret"), id);
            out.insert(QLatin1String("rows"), rows);
            return out;
        }
        if (type == QLatin1String("apply"))
            return applyRequest(s, request);
        refuse(QStringLiteral("Unsupported request: %1").arg(type));
    } catch (const std::exception &e) {
        // The error carries the request's id when it is an integer, else -1.
        return wire::errorMap(QStringLiteral("server"), failureText(e), id.isInteger() ? id.toInteger() : -1);
    }
}

} // namespace korvalis

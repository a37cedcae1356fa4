#include "server/providers/providerservice.h"

#include "common/core/jalali.h"
#include "common/core/numbers.h"
#include "platform/core/wire/frame.h"
#include "platform/core/wire/value.h"
#include "server/catalogue/catalogue.h"
#include "server/db/fixedaccounts.h"
#include "server/db/perioddb.h"
#include "server/db/sqlfunctions.h"
#include "server/dispatch/coercion.h"
#include "server/providers/namedsql.h"
#include "server/providers/providers.h"
#include "server/providers/resolver.h"
#include "server/session/tkorvalis.h"

#include <QCborMap>
#include <QHash>
#include <algorithm>
#include <cmath>
#include <sqlite3.h>
#include <stdexcept>

namespace korvalis {

namespace {

[[noreturn]] void fail(const QString &message)
{
    throw std::runtime_error(message.toStdString());
}

QString notExported(const QString &name)
{
    return QStringLiteral("Provider not exported: %1").arg(name);
}

const QString kCommandTextRefused = QStringLiteral("CommandText changes are not allowed");

QString quoteName(const QString &name)
{
    QString q = name;
    q.replace(u'"', QLatin1String("\"\""));
    return u'"' + q + u'"';
}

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
    const ProviderDef *def = findProvider(name);
    if (!def)
        fail(notExported(name));
    const bool exported = s.ProvidersExported && s.loggedIn();
    if (!exported && !(def->kind == ProviderKind::CommandText && statement && statement->beforeLogin))
        fail(notExported(name));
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
        fail(QStringLiteral("No statement named"));
    if (!statement)
        fail(QStringLiteral("Unknown statement: %1").arg(name));
    if (statement->administratorOnly && !isAdministrator(s))
        fail(QStringLiteral("Administrator rights required: %1").arg(statement->name));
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

QVariant nullValue()
{
    return QVariant(QMetaType::fromType<std::nullptr_t>());
}

// A parameter value converted to the parameter's type.
QVariant typedValue(const QCborValue &v, ParamType type, const QString &name)
{
    if (v.isNull() || v.isUndefined())
        return nullValue();
    const QString refused = QStringLiteral("%1 (parameter '%2')").arg(QLatin1String(kConvertError), name);
    switch (type) {
    case ParamType::Integer: {
        if (v.isInteger())
            return qlonglong(v.toInteger());
        if (v.isBool())
            return qlonglong(v.toBool() ? 1 : 0);
        if (v.isDouble()) {
            const double d = v.toDouble();
            if (std::isfinite(d) && std::floor(d) == d && std::fabs(d) < 9.2e18)
                return qlonglong(d);
            return d;
        }
        if (v.isString()) {
            bool ok = false;
            const qlonglong n = v.toString().trimmed().toLongLong(&ok);
            if (ok)
                return n;
        }
        fail(refused);
    }
    case ParamType::Boolean: {
        const auto b = coerceArgument(v, ArgType::Bool);
        if (!b)
            fail(refused);
        return *b;
    }
    case ParamType::Text: {
        const auto t = coerceArgument(v, ArgType::Text);
        if (!t)
            fail(refused);
        return *t;
    }
    case ParamType::Untyped:
        break;
    }
    return wire::fromCbor(v);
}

// Binds every parameter of `sql` (each at every place it stands). With
// `def`, values take the provider's parameter types and "A" is the
// operator's access level.
void bindParameters(TKorvalis &s, SqlStatement &statement, const NamedSql &sql, const QCborArray &params,
                    const ProviderDef *def)
{
    for (qsizetype i = 0; i < sql.names.size(); ++i) {
        const QString &name = sql.names.at(i);
        QVariant value;
        if (def && name.compare(QStringView(kAccessLevelParam), Qt::CaseInsensitive) == 0) {
            value = operatorAccessLevel(s);
        } else {
            const ProviderParam *declared = def ? def->param(name) : nullptr;
            const QString shown = declared ? declared->name : name;
            const std::optional<QCborValue> given = requestValue(params, name);
            if (!given)
                fail(QStringLiteral("No value for parameter '%1'").arg(shown));
            value = typedValue(*given, declared ? declared->type : ParamType::Untyped, shown);
        }
        if (!statement.bind(int(i + 1), value))
            fail(statement.errorMessage());
    }
}

// The columns of a table provider: every column of its table but the hidden ones.
QList<TableColumn> servedColumns(PeriodDb &db, const ProviderDef &def)
{
    QString error;
    QList<TableColumn> columns = tableColumns(db.handle(), def.table, &error);
    if (columns.isEmpty())
        fail(error.isEmpty() ? QStringLiteral("no such table: %1").arg(def.table) : error);
    columns.removeIf(
        [&](const TableColumn &c) { return def.hiddenColumns.contains(c.name, Qt::CaseInsensitive); });
    return columns;
}

QString tableSql(const QString &table, const QList<TableColumn> &columns)
{
    QStringList names;
    QList<const TableColumn *> pk;
    for (const TableColumn &c : columns) {
        names.append(quoteName(c.name));
        if (c.pkPosition > 0)
            pk.append(&c);
    }
    std::sort(pk.begin(), pk.end(),
              [](const TableColumn *a, const TableColumn *b) { return a->pkPosition < b->pkPosition; });
    QStringList order;
    for (const TableColumn *c : pk)
        order.append(quoteName(c->name));
    if (order.isEmpty())
        order.append(QStringLiteral("rowid"));
    return QStringLiteral("SELECT %1 FROM %2 ORDER BY %3")
        .arg(names.join(u','), quoteName(table), order.join(u','));
}

Packet runQuery(TKorvalis &s, const QString &sql, const NamedSql &parsed, const QCborArray &params,
                const ProviderDef *def, const PacketOptions &options, bool mustOnlyRead)
{
    PeriodDb &db = s.db();
    SqlStatement statement;
    QString error;
    if (!statement.prepare(db.handle(), parsed.sql, &error))
        fail(error);
    if (mustOnlyRead && !statement.isReadOnly())
        fail(QStringLiteral("The statement does not only read"));
    bindParameters(s, statement, parsed, params, def);
    Packet packet;
    if (!readPacket(statement, sql, options, &packet, &error))
        fail(error);
    return packet;
}

// The names of the states of a cheque, as the register shows them.
QString chequeStateName(const QCborValue &state)
{
    if (!state.isInteger() && !state.isDouble())
        return QString();
    switch (state.toInteger(qint64(state.toDouble()))) {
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

qint64 wholeNumber(const QCborValue &v)
{
    if (v.isInteger())
        return v.toInteger();
    if (v.isDouble())
        return qint64(roundHalfEven(v.toDouble()));
    if (v.isString())
        return StrToInt1(v.toString());
    return 0;
}

// Fills the columns the server computes: the cheque register's date, amount
// and state texts, or the item's barcode.
void addCalculatedFields(TKorvalis &s, const ProviderDef &def, Packet &packet)
{
    if (def.calc == CalcFields::None)
        return;
    QCborArray rows;
    if (def.calc == CalcFields::CheckPass) {
        const qsizetype passDate = packet.columnIndex(u"PassDate");
        const qsizetype cost = packet.columnIndex(u"Cost");
        const qsizetype state = packet.columnIndex(u"State");
        packet.addColumn(PacketColumn{QStringLiteral("Date2"), FieldType::Str, 10, false, false, true});
        packet.addColumn(PacketColumn{QStringLiteral("Price2"), FieldType::Str, 26, false, false, true});
        packet.addColumn(PacketColumn{QStringLiteral("State2"), FieldType::Str, 20, false, false, true});
        for (const QCborValue &r : packet.rows) {
            QCborArray row = r.toArray();
            row.append(DateToStr1(int(wholeNumber(row.at(passDate)))));
            row.append(IntToStr1(wholeNumber(row.at(cost))));
            row.append(chequeStateName(row.at(state)));
            rows.append(row);
        }
    } else {
        const qsizetype item = packet.columnIndex(u"ItemID");
        packet.addColumn(PacketColumn{QStringLiteral("Barcode"), FieldType::Memo, 0, false, false, true});
        SqlStatement q;
        QString error;
        if (!q.prepare(s.db().handle(), QStringLiteral("SELECT BarCode FROM BarCode WHERE ItemID=?1 LIMIT 1"),
                       &error))
            fail(error);
        QHash<qint64, QCborValue> byItem;
        for (const QCborValue &r : packet.rows) {
            QCborArray row = r.toArray();
            QCborValue barcode(nullptr);
            if (item >= 0 && !row.at(item).isNull()) {
                const qint64 id = wholeNumber(row.at(item));
                auto it = byItem.constFind(id);
                if (it == byItem.constEnd()) {
                    q.reset();
                    q.bind(1, qlonglong(id));
                    QCborValue found(QString{});
                    const int rc = q.step();
                    if (rc == SQLITE_ROW)
                        found = QCborValue(q.value(0).toString());
                    else if (rc != SQLITE_DONE)
                        fail(q.errorMessage());
                    it = byItem.insert(id, found);
                }
                barcode = *it;
            }
            row.append(barcode);
            rows.append(row);
        }
    }
    packet.rows = rows;
}

// The voucher rows collected on the connection, as the cached table over
// AccDetail with its filter "SanadNum=-1" shows them: stored rows of voucher
// -1 and the pending rows still waiting for their voucher.
Packet voucherRowsPacket(TKorvalis &s, const ProviderDef &def)
{
    const QList<TableColumn> columns = servedColumns(s.db(), def);
    QString sql = tableSql(def.table, columns);
    sql.replace(QLatin1String(" ORDER BY "), QLatin1String(" WHERE \"SanadNum\" = -1 ORDER BY "));
    Packet packet =
        runQuery(s, sql, parseNamedSql(sql), {}, &def, PacketOptions{def.keyFields, def.table}, false);
    for (const PendingRow &r : s.AccDetailCatch.rows()) {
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
            row.append(packetValue(v, c.type));
        }
        packet.rows.append(row);
    }
    return packet;
}

Packet fetchCommandText(TKorvalis &s, const ProviderDef &, const CatalogueStatement &statement,
                        const QCborArray &params)
{
    if (statement.kind != CatalogueStatement::Kind::Read)
        fail(QStringLiteral("Statement %1 changes data; execute it").arg(statement.name));
    return runQuery(s, statement.sql, parseNamedSql(statement.sql), params, nullptr, PacketOptions{}, true);
}

QCborMap reply(const QString &type, const QCborValue &id)
{
    QCborMap m;
    m.insert(QLatin1String("t"), type);
    if (!id.isUndefined())
        m.insert(QLatin1String("id"), id);
    return m;
}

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
            fail(QStringLiteral("Delta row %1 has no operation ins, upd or del").arg(i));
        row.newValues = toMap(m.value(QLatin1String("new")));
        row.oldValues = toMap(m.value(QLatin1String("old")));
        rows.push_back(std::move(row));
    }
    return rows;
}

QCborMap applyRequest(TKorvalis &s, const QCborMap &request)
{
    const QString name = request.value(QLatin1String("prov")).toString();
    const ProviderDef &def = servedProvider(s, name);
    if (def.kind != ProviderKind::Table)
        fail(QString::fromLatin1(kUnableToResolve));
    if (def.administratorApply && !isAdministrator(s))
        fail(QStringLiteral("Administrator rights required: %1").arg(def.name));
    const QCborValue max = request.value(QLatin1String("maxErrors"));
    const int maxErrors = max.isInteger() ? int(max.toInteger()) : 0;
    const std::vector<DeltaRow> delta = readDelta(request.value(QLatin1String("delta")).toArray());
    PeriodDb &db = s.db();
    const ApplyResult result = applyDelta(db, def.table, servedColumns(db, def), delta, maxErrors);
    QCborMap out = reply(QStringLiteral("applied"), request.value(QLatin1String("id")));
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
    if (def.kind == ProviderKind::CommandText) {
        if (!stmtName.isEmpty()) {
            for (const QString &n : parseNamedSql(checkedStatement(s, stmtName, statement).sql).names) {
                QCborMap m;
                m.insert(QLatin1String("n"), n);
                m.insert(QLatin1String("ty"), paramTypeLetter(ParamType::Untyped));
                list.append(m);
            }
        }
    } else {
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
    if (!s.loggedIn())
        return 0;
    SqlStatement q;
    QString error;
    if (!q.prepare(s.db().handle(), QStringLiteral("SELECT AccessLevel FROM Operators WHERE UserID=?1"),
                   &error))
        fail(error);
    q.bind(1, s.UserID);
    const int rc = q.step();
    if (rc == SQLITE_ROW)
        return q.value(0).toInt();
    if (rc != SQLITE_DONE)
        fail(q.errorMessage());
    return 0;
}

Packet fetchProvider(TKorvalis &s, const QString &provider, const QCborArray &params, const QString &stmtName)
{
    const CatalogueStatement *statement = namedStatement(stmtName);
    const ProviderDef &def = servedProvider(s, provider, statement);
    if (def.kind != ProviderKind::CommandText && !stmtName.isEmpty())
        fail(kCommandTextRefused);
    Packet packet;
    switch (def.kind) {
    case ProviderKind::Query:
        packet =
            runQuery(s, def.sql, def.parsed, params, &def, PacketOptions{def.keyFields, QString()}, false);
        break;
    case ProviderKind::Table: {
        const QList<TableColumn> columns = servedColumns(s.db(), def);
        const QString sql = tableSql(def.table, columns);
        packet = runQuery(s, sql, parseNamedSql(sql), params, &def, PacketOptions{def.keyFields, def.table},
                          false);
        break;
    }
    case ProviderKind::Buffer:
        packet = (s.Buffers.*def.buffer).packet(s.db());
        break;
    case ProviderKind::Memory:
        packet = (s.Buffers.*def.memory).packet();
        break;
    case ProviderKind::VoucherRows:
        packet = voucherRowsPacket(s, def);
        break;
    case ProviderKind::CommandText:
        packet = fetchCommandText(s, def, checkedStatement(s, stmtName, statement), params);
        break;
    }
    addCalculatedFields(s, def, packet);
    return packet;
}

qint64 execStatement(TKorvalis &s, const QString &provider, const QString &stmtName, const QCborArray &params)
{
    const CatalogueStatement *found = namedStatement(stmtName);
    const ProviderDef &def = servedProvider(s, provider, found);
    if (def.kind != ProviderKind::CommandText)
        fail(kCommandTextRefused);
    const CatalogueStatement &statement = checkedStatement(s, stmtName, found);
    if (statement.kind != CatalogueStatement::Kind::Write)
        fail(QStringLiteral("Statement %1 returns rows; fetch it").arg(statement.name));
    PeriodDb &db = s.db();
    WriteTransaction tx(db);
    if (!tx.isActive())
        fail(tx.error());
    const NamedSql parsed = parseNamedSql(statement.sql);
    SqlStatement q;
    QString error;
    if (!q.prepare(db.handle(), parsed.sql, &error))
        fail(error);
    bindParameters(s, q, parsed, params, nullptr);
    int rc;
    while ((rc = q.step()) == SQLITE_ROW) {
    }
    if (rc != SQLITE_DONE)
        fail(q.errorMessage());
    const qint64 changes = sqlite3_changes64(db.handle());
    q.finalize();
    if (!tx.commit(&error))
        fail(error);
    return changes;
}

bool isProviderRequest(QStringView type)
{
    return type == u"params" || type == u"fetch" || type == u"exec" || type == u"apply";
}

QCborMap handleProviderRequest(TKorvalis &s, const QCborMap &request)
{
    const QString type = request.value(QLatin1String("t")).toString();
    const QCborValue id = request.value(QLatin1String("id"));
    try {
        if (request.contains(QLatin1String("sql")))
            fail(kCommandTextRefused);
        const QString provider = request.value(QLatin1String("prov")).toString();
        const QString stmt = request.value(QLatin1String("stmt")).toString();
        const QCborArray params = request.value(QLatin1String("params")).toArray();
        if (type == QLatin1String("params"))
            return paramsRequest(s, request);
        if (type == QLatin1String("fetch")) {
            const Packet packet = fetchProvider(s, provider, params, stmt);
            QCborMap out = reply(QStringLiteral("packet"), id);
            out.insert(QLatin1String("cols"), packet.columnsCbor());
            out.insert(QLatin1String("rows"), packet.rows);
            return out;
        }
        if (type == QLatin1String("exec")) {
            const qint64 rows = execStatement(s, provider, stmt, params);
            QCborMap out = reply(QStringLiteral("ret"), id);
            out.insert(QLatin1String("rows"), rows);
            return out;
        }
        if (type == QLatin1String("apply"))
            return applyRequest(s, request);
        fail(QStringLiteral("Unsupported request: %1").arg(type));
    } catch (const std::exception &e) {
        return wire::errorMap(QStringLiteral("server"), QString::fromUtf8(e.what()),
                              id.isInteger() ? id.toInteger() : -1);
    }
}

} // namespace korvalis

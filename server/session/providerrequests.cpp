#include "server/session/providerrequests.h"

#include "platform/core/wire/frame.h"
#include "platform/core/wire/value.h"
#include "server/db/perioddb.h"
#include "server/db/refusals/refusal.h"
#include "server/db/sql/sqlrun.h"
#include "server/db/sql/textsize.h"
#include "server/posting/masteruse.h"
#include "server/posting/rules/bookrules.h"
#include "server/posting/storedreports.h"
#include "server/providers/operatorrows.h"
#include "server/providers/resolver.h"
#include "server/session/menurights.h"
#include "server/session/providerbinding.h"
#include "server/session/tkorvalis.h"

#include <QCborArray>
#include <QCborMap>
#include <limits>
#include <sqlite3.h>
#include <stdexcept>

namespace korvalis {

using namespace Qt::StringLiterals;

namespace {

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

// A value of a delta row as the client read it, the column's letter case
// ignored; invalid when absent.
QVariant oldValue(const DeltaRow &row, QLatin1StringView column)
{
    for (auto it = row.oldValues.constBegin(); it != row.oldValues.constEnd(); ++it)
        if (it.key().compare(column, Qt::CaseInsensitive) == 0)
            return it.value();
    return QVariant();
}

// The tables whose rows a provider deletes only while nothing names them:
// the row's kind, the columns of its number and second number, and whether
// the second is part of its key (a detail account is its ledger account's:
// the same number under another ledger account is another account).
struct DeletedRow
{
    const char *table;
    Named kind;
    const char *number;
    const char *second;
    bool keyedBySecond;
};

constexpr DeletedRow kDeletedRows[] = {
    {"Customers", Named::Party, "CID", "MoienNo", false},
    {"Bank", Named::BankAccount, "BankNo", "Moien", false},
    {"Storage", Named::Item, "ItemID", nullptr, false},
    {"StName", Named::Storage, "StorageNo", nullptr, false},
    {"Coll", Named::AccountGroup, "Coll", nullptr, false},
    {"Moien", Named::LedgerAccount, "Moien", nullptr, false},
    {"Tafzili", Named::DetailAccount, "TafziliNo", "MoienNo", true},
    {"Operators", Named::Operator, "UserID", nullptr, false},
};

// Refuses a row of a master table deleted (or its key changed) while a row
// of the books names it (whatNames), the row's number and second number
// read from its values as the client read them. `onlyIfGone`: asked after
// the row's write, a row still there (its delete did not happen) is left.
void requireDeletedRowUnnamed(PeriodDb &db, const QString &table, const DeltaRow &row, bool onlyIfGone)
{
    for (const DeletedRow &d : kDeletedRows) {
        if (table.compare(QLatin1String(d.table), Qt::CaseInsensitive) != 0)
            continue;
        const QVariant number = oldValue(row, QLatin1StringView(d.number));
        const QVariant second = d.second ? oldValue(row, QLatin1StringView(d.second)) : QVariant(0);
        QString stillThere =
            u"SELECT 1 FROM \"%1\" WHERE \"%2\" = ?"_s.arg(QLatin1String(d.table), QLatin1String(d.number));
        QVariantList key{number};
        if (d.keyedBySecond) {
            stillThere += u" AND \"%1\" = ?"_s.arg(QLatin1String(d.second));
            key << second;
        }
        if (!onlyIfGone || !queryValue(db, stillThere, key).isValid())
            requireUnnamed(db, d.kind, number.toLongLong(), second.toLongLong(),
                           QStringLiteral("A row of %1 deleted through its provider").arg(table));
    }
}

// The master tables' rules for rows written through their providers, as
// the master windows' own operations keep them: a row deleted goes only
// while nothing names it (whatNames), a row written names only what is in
// the books (requireNamedRow), an item keeps a unit ratio above zero. A row
// whose key an update changed is judged as the delete of its old key.
// Asked inside the apply's transaction, after the rows: a deleted row's key
// is read from its values as the client read them, and a delete that did
// not happen (its row changed meanwhile, told as that row's error) is no
// use to look at.
void checkMasterRows(PeriodDb &db, const QString &table, const std::vector<DeltaRow> &delta)
{
    const auto is = [&table](const char *name) {
        return table.compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
    };
    for (const DeltaRow &row : delta) {
        if (row.op != DeltaRow::Op::Delete) {
            for (auto it = row.newValues.constBegin(); it != row.newValues.constEnd(); ++it) {
                if (is("Storage") && it.key().compare("Div1"_L1, Qt::CaseInsensitive) == 0)
                    requireUnitRatio(it.value().toDouble(),
                                     QStringLiteral("Item %1: unit ratio %2 is not above zero")
                                         .arg(oldValue(row, "ItemID"_L1).toString(), it.value().toString()));
                requireNamedRow(db, table, it.key(), it.value());
            }
            if (row.op == DeltaRow::Op::Insert)
                continue;
        }
        requireDeletedRowUnnamed(db, table, row, true);
    }
}

// The queries of report definitions being saved (ReportSQL of Reports, SQL
// of ReportParam) must each be one read-only statement; the first that is not
// refuses the whole request.
void checkReportQueries(TKorvalis &s, const ProviderDef &def, const std::vector<DeltaRow> &delta)
{
    const QString column =
        def.table == QLatin1String("Reports") ? QStringLiteral("ReportSQL") : QStringLiteral("SQL");
    ReportStore store(s.db());
    for (size_t i = 0; i < delta.size(); ++i) {
        const DeltaRow &row = delta[i];
        if (row.op == DeltaRow::Op::Delete)
            continue;
        // The report the row belongs to, as the refusal names it.
        qint64 reportId = 0;
        for (const QVariantMap *values : {&row.oldValues, &row.newValues}) {
            for (auto it = values->constBegin(); it != values->constEnd(); ++it) {
                if (it.key().compare(QLatin1String("ReportID"), Qt::CaseInsensitive) == 0)
                    reportId = it.value().toLongLong();
            }
        }
        for (auto it = row.newValues.constBegin(); it != row.newValues.constEnd(); ++it) {
            if (it.key().compare(column, Qt::CaseInsensitive) == 0)
                store.checkQuery(it.value().toString(), QStringLiteral("%1 row %2").arg(def.table).arg(i),
                                 reportId);
        }
    }
}

// The server's own figures of a provider (ProviderDef::keptColumns) are
// moved by the documents alone: a new row takes them as 0, a changed row
// keeps them as they stand.
void checkKeptColumns(const ProviderDef &def, const std::vector<DeltaRow> &delta)
{
    for (const DeltaRow &row : delta) {
        if (row.op == DeltaRow::Op::Delete)
            continue;
        for (auto it = row.newValues.constBegin(); it != row.newValues.constEnd(); ++it) {
            if (!def.keptColumns.contains(it.key(), Qt::CaseInsensitive))
                continue;
            const QVariant before = row.op == DeltaRow::Op::Insert
                                        ? QVariant(0)
                                        : oldValue(row, QLatin1StringView(it.key().toLatin1()));
            if (bindsNull(it.value()) ||
                (it.value().canConvert<double>() && before.canConvert<double>() &&
                 it.value().toDouble() == before.toDouble() && it.value().typeId() != QMetaType::QString))
                continue;
            refuseAsWindowWith(
                WindowMessage::CannotSaveBecause,
                u"ستون %1 را سرويس دهنده از روي اسناد نگه مي دارد و دستي تغيير نمي كند،"_s.arg(it.key()),
                u"%1.%2 is kept by the server from the documents: not written through %3"_s.arg(
                    def.table, it.key(), def.name));
        }
    }
}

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
    const std::optional<qint64> limit =
        max.isUndefined() ? qint64(0) : wire::checkedInteger(max, -1, std::numeric_limits<int>::max());
    if (!limit)
        refuse(QStringLiteral("maxErrors must be a whole number from -1 on"));
    const int maxErrors = int(*limit);
    std::vector<DeltaRow> delta = readDelta(request.value(QLatin1String("delta")).toArray());
    if (def.programmerApply)
        checkReportQueries(s, def, delta);
    checkKeptColumns(def, delta);
    PeriodDb &db = s.db();
    ApplyOptions options;
    options.unmatched = def.serverColumns;
    OperatorWrites operatorWrites;
    if (def.table.compare(QLatin1String("Operators"), Qt::CaseInsensitive) == 0) {
        delta = checkedOperatorDelta(std::move(delta), &operatorWrites);
        options.check = [&db, &operatorWrites, &delta] {
            checkMasterRows(db, QStringLiteral("Operators"), delta);
            checkWrittenBooks(db, true);
            return checkOperatorWrites(db, operatorWrites);
        };
    } else {
        options.check = [&db, &def, &delta] {
            checkMasterRows(db, def.table, delta);
            checkWrittenBooks(db, true);
            return QString();
        };
    }
    // A row a foreign key keeps (the voucher editor's scratch rows name
    // their ledger account) is told by what names it, as a delete is.
    options.rowNamed = [&db, &def](const DeltaRow &row) {
        if (row.op != DeltaRow::Op::Insert)
            requireDeletedRowUnnamed(db, def.table, row, false);
    };
    const ApplyResult result = applyDelta(db, def.table, servedColumns(db, def), delta, maxErrors, options);
    QCborMap out = reply(QStringLiteral("applied"), request.value(QLatin1String("id")));
    out.insert(QLatin1String("count"), result.errors.size());
    QCborArray errors;
    for (const ApplyError &e : result.errors) {
        // Each row's failure in the operator's words; its technical text
        // goes to the log.
        const wire::Failure failure = e.message == QLatin1String(kRecordChanged)
                                          ? serverFailure(ServerMessage::RowChanged, {}, e.message)
                                      : e.message.startsWith(QLatin1String(kRowExists))
                                          ? serverFailure(ServerMessage::RowAddedMeanwhile, {}, e.message)
                                          : clientFailure(e.message);
        QCborMap m;
        m.insert(QLatin1String("i"), e.index);
        m.insert(QLatin1String("msg"), failure.text);
        if (failure.shared > 0)
            m.insert(QLatin1String("num"), failure.shared);
        if (failure.window > 0)
            m.insert(QLatin1String("win"), failure.window);
        if (failure.server > 0)
            m.insert(QLatin1String("srv"), failure.server);
        if (!failure.argument.isEmpty())
            m.insert(QLatin1String("arg"), failure.argument);
        if (!failure.arguments.isEmpty())
            m.insert(QLatin1String("args"), QCborArray::fromStringList(failure.arguments));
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

qint64 execStatement(TKorvalis &s, const QString &provider, const QString &stmtName, const QCborArray &params)
{
    const CatalogueStatement *found = namedStatement(stmtName);
    const ProviderDef &def = servedProvider(s, provider, found);
    if (def.kind != ProviderKind::CommandText)
        refuse(kCommandTextRefused);
    const CatalogueStatement &statement = checkedStatement(s, stmtName, found);
    if (statement.kind != CatalogueStatement::Kind::Write)
        refuse(QStringLiteral("Statement %1 returns rows; fetch it").arg(statement.name));
    PeriodDb &db = s.db();
    WriteTransaction tx(db);
    if (!tx.isActive())
        refuse(tx.error());
    TextSizeGuard sizes(db);
    const NamedSql parsed = parseNamedSql(statement.sql);
    SqlStatement q;
    QString error;
    if (!q.prepare(db.handle(), parsed.sql, &error))
        refuse(error);
    const QVariantMap values = bindParameters(s, q, parsed, params, statement.params);
    if (statement.check)
        statement.check(db, values);
    int rc;
    while ((rc = q.step()) == SQLITE_ROW) {
    }
    if (rc != SQLITE_DONE)
        refuse(q.errorMessage());
    const qint64 changes = sqlite3_changes64(db.handle());
    q.finalize();
    if (const QString fault = sizes.fault(); !fault.isEmpty())
        refuse(fault);
    checkWrittenBooks(db, true);
    if (!tx.commit(&error))
        refuse(error);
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
        return wire::errorMap(QStringLiteral("server"), clientFailure(e),
                              id.isInteger() ? id.toInteger() : -1);
    }
}

} // namespace korvalis

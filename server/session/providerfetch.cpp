// The fetch requests of a session: the provider's or statement's rows
// planned, stepped and written into the reply's frames as they come.

#include "common/core/jalali.h"
#include "common/core/numbers.h"
#include "platform/core/registry.h"
#include "platform/core/wire/frame.h"
#include "platform/core/wire/value.h"
#include "server/db/perioddb.h"
#include "server/db/refusals/refusal.h"
#include "server/db/schema/fixedaccounts.h"
#include "server/db/sql/readonlysql.h"
#include "server/db/sqlfunctions.h"
#include "server/db/statementwatch.h"
#include "server/dispatch/coercion.h"
#include "server/posting/ledger/manualvouchers.h"
#include "server/posting/storedreports.h"
#include "server/session/menurights.h"
#include "server/session/providerbinding.h"
#include "server/session/providerrequests.h"
#include "server/session/serverstate.h"
#include "server/session/tkorvalis.h"

#include <QCborMap>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <optional>
#include <sqlite3.h>

namespace korvalis {

namespace {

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
    const QList<ProviderParam> *declared = nullptr;
    PacketOptions options;
    bool mustOnlyRead = false;
    bool storedQuery = false;    // a stored report's or lookup list's query (prepareReadOnly)
    bool nullForMissing = false; // a parameter without a value binds NULL (a report's titles)
    bool showsVoucher = false;   // ProviderDef::showsVoucher
    qint64 reportId = 0;         // the stored report whose query it is
};

// How long a stored query may run: the server setting ReportSeconds of
// "Korvalis\Server" (ReportSecondsDefault when unset or not above 0).
std::chrono::milliseconds storedQueryLimit()
{
    const int seconds = Registry().readInteger(ServerKeys::Server, ServerKeys::ReportSeconds,
                                               ServerKeys::ReportSecondsDefault);
    return std::chrono::seconds(seconds > 0 ? seconds : ServerKeys::ReportSecondsDefault);
}

// The limit of a stored query's run (prepared, stepped, sent) and its
// secrets hidden, while it lives; nothing for the server's own statements.
class StoredQueryWatch
{
public:
    StoredQueryWatch(TKorvalis &s, const FetchQuery &query)
    {
        if (query.storedQuery) {
            m_limit = storedQueryLimit();
            m_watch.emplace(s.db().handle(), m_limit);
            if (!m_watch->started())
                refuseFailure(s, QStringLiteral("it got no turn among the reports running"));
            m_secrets.emplace(s.db());
        }
    }

    // A statement that failed while it ran: stopped by the watch, or past
    // a bound of a stored query, and told as such, or failed of itself.
    [[noreturn]] void refuseFailure(TKorvalis &s, const QString &error) const
    {
        const QString bound = QStringLiteral("A stored query was stopped: %1 (%2)");
        switch (StatementWatch::lastStop()) {
        case StatementWatch::Stop::TimeLimit:
            refuseAsWindow(WindowMessage::ReportTooLong,
                           QStringLiteral("A stored query was stopped after its time limit of %1 s "
                                          "(ReportSeconds of [Korvalis\\Server])")
                               .arg(std::chrono::duration_cast<std::chrono::seconds>(m_limit).count()));
        case StatementWatch::Stop::ClientGone:
            refuse(SharedMessage::CannotDoIt,
                   QStringLiteral("A stored query was stopped: its client closed the connection"));
        case StatementWatch::Stop::ServerStopping:
            refuse(ServerMessage::ServerStopping, {},
                   QStringLiteral("A statement was stopped: the server is stopping"));
        case StatementWatch::Stop::Memory:
            refuse(ServerMessage::ReportOverBounds, {},
                   bound.arg(QStringLiteral("it needed more than %1 MiB of memory")
                                 .arg(StatementWatch::kHeapBytes >> 20),
                             error));
        case StatementWatch::Stop::TemporaryFiles:
            refuse(ServerMessage::ReportOverBounds, {},
                   bound.arg(QStringLiteral("it wrote more than %1 MiB to temporary files")
                                 .arg(StatementWatch::kTemporaryBytes >> 20),
                             error));
        case StatementWatch::Stop::Busy:
            refuse(ServerMessage::ReportsBusy, {},
                   bound.arg(QStringLiteral("%1 stored queries were running for %2 s")
                                 .arg(StatementWatch::kQueriesAtOnce)
                                 .arg(StatementWatch::kTurnWait.count()),
                             error));
        case StatementWatch::Stop::MemoryTogether:
            refuse(ServerMessage::ReportsBusy, {},
                   bound.arg(QStringLiteral("the stored queries running together needed more than %1 MiB "
                                            "of memory")
                                 .arg(StatementWatch::kHeapBytesTogether >> 20),
                             error));
        case StatementWatch::Stop::TemporaryRoom:
            refuse(ServerMessage::ReportTemporaryRoom, {},
                   bound.arg(QStringLiteral("the stored queries running together wrote %1 MiB to temporary "
                                            "files, or left less than %2 MiB free on their disk")
                                 .arg(StatementWatch::kTemporaryBytesTogether >> 20)
                                 .arg(StatementWatch::kTemporaryRoomKept >> 20),
                             error));
        case StatementWatch::Stop::None:
            break;
        }
        if (m_limit.count() > 0) {
            const int code = sqlite3_errcode(s.db().handle());
            if (code == SQLITE_TOOBIG)
                refuse(ServerMessage::ReportOverBounds, {},
                       bound.arg(QStringLiteral("a value or a row longer than %1 bytes")
                                     .arg(StatementWatch::kValueBytes),
                                 error));
            // The disk of its temporary files refused a write (the books'
            // files are answered apart, sessionhandler.cpp).
            if (code == SQLITE_FULL)
                refuse(ServerMessage::ReportTemporaryRoom, {},
                       bound.arg(QStringLiteral("the disk of its temporary files is full"), error));
        }
        refuse(error);
    }

    // A stored query's reply holds `bytes` in the server now (the frame
    // being built): counted in its memory, and the query stopped and told
    // as its bound once past it.
    void holdsReply(TKorvalis &s, qint64 bytes) const
    {
        if (m_watch && !StatementWatch::holdsReplyBytes(bytes))
            refuseFailure(s, QStringLiteral("its reply took the memory left"));
    }

private:
    std::chrono::milliseconds m_limit{0};
    std::optional<StatementWatch::StoredQuery> m_watch;
    std::optional<SecretsHidden> m_secrets;
};

SqlStatement preparedQuery(TKorvalis &s, const FetchQuery &query, const QCborArray &params,
                           const StoredQueryWatch &watch)
{
    SqlStatement statement;
    QString error;
    if (query.storedQuery) {
        bool readsSecret = false;
        if (!prepareReadOnly(statement, s.db(), query.parsed.sql, &error, &readsSecret)) {
            // A preparation a bound stopped (no memory left to the reports
            // together, the time limit) says nothing of the query itself.
            if (StatementWatch::lastStop() != StatementWatch::Stop::None ||
                sqlite3_errcode(s.db().handle()) == SQLITE_NOMEM)
                watch.refuseFailure(s, error);
            refuseStoredQuery(error, readsSecret, query.reportId);
        }
    } else if (!statement.prepare(s.db().handle(), query.parsed.sql, &error)) {
        refuse(error);
    }
    if (query.mustOnlyRead && !statement.isReadOnly())
        refuse(QStringLiteral("The statement does not only read"));
    const QVariantMap bound =
        bindParameters(s, statement, query.parsed, params,
                       query.declared ? *query.declared : QList<ProviderParam>(), query.nullForMissing);
    // Remembered before the rows are read: a change committed in between
    // refuses the deletion (open it again), it never passes unseen.
    if (query.showsVoucher)
        rememberShownVoucher(s, bound.value(QStringLiteral("SanadNum")).toInt());
    return statement;
}

Packet runQuery(TKorvalis &s, const FetchQuery &query, const QCborArray &params)
{
    const StoredQueryWatch watch(s, query);
    SqlStatement statement = preparedQuery(s, query, params, watch);
    Packet packet;
    QString error;
    if (!readPacket(statement, query.sql, query.options, &packet, &error))
        watch.refuseFailure(s, error);
    return packet;
}

Packet runQuery(TKorvalis &s, const QString &sql, const NamedSql &parsed, const QCborArray &params,
                const ProviderDef *def, const PacketOptions &options, bool mustOnlyRead)
{
    return runQuery(s, FetchQuery{sql, parsed, def ? &def->params : nullptr, options, mustOnlyRead}, params);
}

// The names of the states of a cheque, as the register shows them.
QString chequeStateName(const QCborValue &state)
{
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
            if (!m_barcode.prepare(s.db().handle(),
                                   QStringLiteral("SELECT BarCode FROM BarCode WHERE ItemID=?1 LIMIT 1"),
                                   &error))
                refuse(error);
        }
        columns = shape.columns;
    }

    bool isEmpty() const { return m_calc == CalcFields::None; }
    int count() const { return isEmpty() ? 0 : (m_calc == CalcFields::CheckPass ? 3 : 1); }
    // The row's columns the values are computed from (-1: the packet lacks it).
    const QList<qsizetype> &inputs() const { return m_inputs; }

    // The computed values of one row, from the values of its input columns
    // (undefined for a missing one).
    QList<QCborValue> values(const QList<QCborValue> &in)
    {
        if (m_calc == CalcFields::CheckPass)
            return {QCborValue(DateToStr1(int(wholeNumber(in.at(0))))),
                    QCborValue(IntToStr1(wholeNumber(in.at(1)))), QCborValue(chequeStateName(in.at(2)))};
        const QCborValue &item = in.at(0);
        if (m_inputs.at(0) < 0 || item.isNull())
            return {QCborValue(nullptr)};
        const qint64 id = wholeNumber(item);
        auto it = m_byItem.constFind(id);
        if (it == m_byItem.constEnd()) {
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
    QHash<qint64, QCborValue> m_byItem;
};

// Fills the columns the server computes into a whole packet.
void addCalculatedFields(TKorvalis &s, const ProviderDef &def, Packet &packet)
{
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

// What a fetch serves: the provider and, for those that run a statement,
// the statement.
struct FetchPlan
{
    const ProviderDef *def = nullptr;
    std::optional<FetchQuery> query;
};

// The number a stored-report request gives in its parameter `name`.
qint64 reportNumber(const QCborArray &params, QStringView name)
{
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
    sql = sql.trimmed();
    while (sql.endsWith(QLatin1Char(';')))
        sql = sql.chopped(1).trimmed();
    QString column = listField;
    column.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QStringLiteral("SELECT * FROM (\n%1\n) WHERE \"%2\" LIKE :Pattern").arg(sql, column);
}

FetchPlan planFetch(TKorvalis &s, const QString &provider, const QString &stmtName, const QCborArray &params)
{
    const CatalogueStatement *statement = namedStatement(stmtName);
    const ProviderDef &def = servedProvider(s, provider, statement);
    if (def.kind != ProviderKind::CommandText && !stmtName.isEmpty())
        refuse(kCommandTextRefused);
    FetchPlan plan;
    plan.def = &def;
    switch (def.kind) {
    case ProviderKind::Query:
        plan.query = FetchQuery{def.sql, def.parsed, &def.params, PacketOptions{def.keyFields, QString()},
                                false,   false,      false,       def.showsVoucher};
        break;
    case ProviderKind::Table: {
        const QString sql = tableSql(def.table, servedColumns(s.db(), def));
        plan.query =
            FetchQuery{sql, parseNamedSql(sql), &def.params, PacketOptions{def.keyFields, def.table}, false};
        break;
    }
    case ProviderKind::CommandText: {
        const CatalogueStatement &checked = checkedStatement(s, stmtName, statement);
        if (checked.kind != CatalogueStatement::Kind::Read)
            refuse(QStringLiteral("Statement %1 changes data; execute it").arg(checked.name));
        plan.query =
            FetchQuery{checked.sql, parseNamedSql(checked.sql), &checked.params, PacketOptions{}, true, false,
                       false,       checked.showsVoucher};
        break;
    }
    case ProviderKind::StoredReport:
    case ProviderKind::ReportLookup: {
        ReportStore store(s.db());
        const qint64 id = reportNumber(params, u"ReportID");
        // A stored report reads whatever its query names: it runs for the
        // operators whose level reaches the reports menu, or the window
        // that runs it.
        checkReportRight(s, def.name, id);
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
            if (requestValue(params, u"Pattern") && !listField.isEmpty())
                sql = listPatternSql(sql, listField);
        }
        FetchQuery q{sql, parseNamedSql(sql), nullptr, PacketOptions{}, true, true, titlesOnly};
        q.reportId = id;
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
        return (s.Buffers.*def.buffer).packet(s.db());
    case ProviderKind::Memory:
        return (s.Buffers.*def.memory).packet();
    case ProviderKind::VoucherRows:
        return voucherRowsPacket(s, def);
    default:
        return Packet();
    }
}

} // namespace

QCborMap packetReply(const Packet &packet, const QCborValue &id)
{
    QCborMap out = reply(QStringLiteral("packet"), id);
    out.insert(QLatin1String("cols"), packet.columnsCbor());
    out.insert(QLatin1String("rows"), packet.rows);
    return out;
}

namespace {

// The head of a frame of a packet: {t:"packet", id, cols, more?, rows:[n]}
// for the first (cols absent when `columns` is null), {t:"rows", id, more?,
// rows:[n]} for the next ones; the rows follow it.
QByteArray packetHead(const QCborValue &id, const QList<PacketColumn> *columns, bool more, qsizetype rowCount)
{
    QByteArray head;
    wire::CborWriter w(&head);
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
    const StoredQueryWatch watch(s, query);
    SqlStatement statement = preparedQuery(s, query, params, watch);
    PacketRowWriter rows(statement, query.sql, query.options);
    // The frame being built counts as the report's memory while it grows.
    rows.setHolds([&](qint64 bytes) { watch.holdsReply(s, bytes); });
    CalculatedColumns calc(s, def, rows.columns());
    const qint64 share = std::max<qint64>(1, std::min(kRowBytesPerFrame, out.frameLimit() / 4));
    const qint64 typeWindow = std::max(share, std::min(kTypeWindowBytes, out.frameLimit() / 2));
    QString error;
    bool done = false;
    qsizetype rowCount = 0;
    {
        wire::FrameBuilder frame;
        if (!rows.writeRows(frame.tail(), calc.extension(), &rowCount, &error, share, &done))
            watch.refuseFailure(s, error);
        watch.holdsReply(s, frame.tail().written());
        while (!done && !rows.allTyped() && frame.tail().written() < typeWindow) {
            qsizetype more = 0;
            if (!rows.writeRows(frame.tail(), calc.extension(), &more, &error, share, &done))
                watch.refuseFailure(s, error);
            watch.holdsReply(s, frame.tail().written());
            rowCount += more;
        }
        if (!done)
            rows.settleTypes();
        // While it is sent the frame is held twice: built, and copied into
        // the connection's buffer.
        watch.holdsReply(s, 2 * frame.tail().written());
        out.sendFrame(frame.finish(packetHead(id, &rows.columns(), !done, rowCount)));
    }
    watch.holdsReply(s, 0);
    while (!done) {
        wire::FrameBuilder frame;
        if (!rows.writeRows(frame.tail(), calc.extension(), &rowCount, &error, share, &done))
            watch.refuseFailure(s, error);
        watch.holdsReply(s, 2 * frame.tail().written());
        out.sendFrame(frame.finish(packetHead(id, nullptr, !done, rowCount)));
        watch.holdsReply(s, 0);
    }
}

} // namespace

Packet fetchProvider(TKorvalis &s, const QString &provider, const QCborArray &params, const QString &stmtName)
{
    const FetchPlan plan = planFetch(s, provider, stmtName, params);
    Packet packet = plan.query ? runQuery(s, *plan.query, params) : readyPacket(s, *plan.def);
    addCalculatedFields(s, *plan.def, packet);
    return packet;
}

void fetchReply(TKorvalis &s, const QCborMap &request, SessionHandler::ReplyWriter &out)
{
    const QCborValue id = request.value(QLatin1String("id"));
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
    if (frame.isEmpty())
        refuse(QStringLiteral("The reply exceeds the frame limit of %1 bytes").arg(out.frameLimit()));
    out.sendFrame({frame});
}

} // namespace korvalis

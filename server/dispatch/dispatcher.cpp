/*
 * Carries one wire call from request to reply. Dispatcher::call checks the request's shape, looks
 * the operation up in the operation index, and asks the optional gate and then the check. It turns
 * each argument into a typed value with coerceArgument, runs the registered handler on a CallArgs,
 * and converts the result and every out parameter back with argumentToCbor. Handlers and
 * temporary-row flags sit in vectors indexed by the operation's position in the index, and
 * Registrar adds handlers only for operations of its own area. Every failure is answered as an
 * error map that echoes the request's id.
 */
#include "server/dispatch/dispatcher.h"

#include "common/core/jalali.h"
#include "server/db/refusals/refusal.h"
#include "server/dispatch/coercion.h"

#include <QCborArray>
#include <algorithm>
#include <cmath>
#include <exception>
#include <stdexcept>

namespace korvalis {

namespace {

QCborMap errorReply(const QCborValue &id, const QString &code, const wire::Failure &failure)
{
    QCborMap reply = wire::errorMap(code, failure);
    // The id key is left out when the request had none, so the reply never carries an undefined
    // id.
    if (!id.isUndefined())
        reply.insert(QLatin1String("id"), id);
    return reply;
}

// A failure the server states in its own technical words: the client is
// told in the catalogue's, the log keeps the text (clientFailure).
QCborMap errorReply(const QCborValue &id, const QString &code, const QString &technical)
{
    return errorReply(id, code, clientFailure(technical));
}

} // namespace

const OperationInfo &CallArgs::operation() const
{
    // A CallArgs made without an operation cannot resolve any parameter name, so every reader
    // throws.
    if (!op)
        throw std::logic_error("A call without its operation");
    return *op;
}

// The declared type is checked before the bounds of args, so a reader of the wrong kind is
// reported as such even when args is short.
qsizetype CallArgs::indexOf(QStringView name, std::initializer_list<ArgType> kinds) const
{
    const OperationInfo &o = operation();
    for (qsizetype i = 0; i < o.params.size(); ++i) {
        const ParamInfo &p = o.params.at(i);
        if (p.name != name)
            continue;
        if (std::find(kinds.begin(), kinds.end(), p.type) == kinds.end())
            throw std::logic_error(
                QStringLiteral("Parameter %1 of %2 is read as another type").arg(name, o.name).toStdString());
        if (i >= args.size())
            throw std::logic_error("The arguments do not match the operation");
        return i;
    }
    throw std::logic_error(QStringLiteral("%1 has no parameter %2").arg(o.name, name).toStdString());
}

int CallArgs::integer(QStringView name) const
{
    // Int and Int8 parameters both come back as int; a qint8 value is widened by toInt.
    return args.at(indexOf(name, {ArgType::Int, ArgType::Int8})).toInt();
}

double CallArgs::real(QStringView name) const
{
    return args.at(indexOf(name, {ArgType::Float})).toDouble();
}

QString CallArgs::text(QStringView name) const
{
    return args.at(indexOf(name, {ArgType::Text})).toString();
}

bool CallArgs::flag(QStringView name) const
{
    return args.at(indexOf(name, {ArgType::Bool})).toBool();
}

QDateTime CallArgs::dateTime(QStringView name) const
{
    return args.at(indexOf(name, {ArgType::DateTime})).toDateTime();
}

int CallArgs::date(QStringView name) const
{
    // A date parameter is read through integer(), so its type must be Int or Int8 and the type
    // rules above still apply.
    const int value = integer(name);
    if (value != 0 && !isJalaliDay(value))
        refuse(SharedMessage::BadDate,
               QStringLiteral("%1: %2 is not a day of the calendar").arg(name.toString()).arg(value));
    return value;
}

int CallArgs::day(QStringView name) const
{
    // Unlike date(), 0 is passed to isJalaliDay unexempted, which is what makes an empty day
    // refused.
    const int value = integer(name);
    if (!isJalaliDay(value))
        refuse(SharedMessage::BadDate,
               QStringLiteral("%1: %2 is not a day of the calendar").arg(name.toString()).arg(value));
    return value;
}

qint64 CallArgs::amount(QStringView name) const
{
    const QString raw = text(name);
    // Amounts as the client shows them may carry "," between digit groups.
    const QString t = raw.trimmed().remove(u',');
    const qsizetype start = t.startsWith(u'-') ? 1 : 0;
    // A lone "-" or an empty text leaves no digit after start, so ok starts false and the value is
    // refused.
    bool ok = t.size() > start;
    for (qsizetype i = start; ok && i < t.size(); ++i)
        ok = t.at(i) >= u'0' && t.at(i) <= u'9';
    // toLongLong runs only on texts that passed the digit check, so ok turns false here only on
    // qint64 overflow.
    const qint64 value = ok ? t.toLongLong(&ok) : 0;
    if (!ok)
        throw std::runtime_error(QStringLiteral("%1 is not a valid amount").arg(raw).toStdString());
    return value;
}

namespace {

// Whether `t` is written as a decimal number: a sign or none, then digits
// with a point and digits after it or not, or a point and digits, then an
// exponent or none ("1275.5", "-3", ".5", "1.", "1.5e3"). Latin digits
// alone: the number is read as C reads it. Read by hand: a sales row's cost
// price comes with every row sent.
bool decimalShape(QStringView t)
{
    const qsizetype n = t.size();
    qsizetype i = 0;
    // sign and digits share the cursor i and advance it; digits returns how many digits it
    // consumed.
    const auto sign = [&] {
        if (i < n && (t[i] == u'-' || t[i] == u'+'))
            ++i;
    };
    const auto digits = [&] {
        const qsizetype from = i;
        while (i < n && t[i] >= u'0' && t[i] <= u'9')
            ++i;
        return i - from;
    };
    sign();
    const qsizetype whole = digits();
    qsizetype fraction = 0;
    if (i < n && t[i] == u'.') {
        ++i;
        fraction = digits();
    }
    // Trace: "." has no digits on either side and is refused; ".5" has fraction 1 and passes on.
    if (whole == 0 && fraction == 0)
        return false;
    if (i < n && (t[i] == u'e' || t[i] == u'E')) {
        ++i;
        sign();
        // "1e" or "1e+" has no exponent digits and is refused; "1.5e3" consumes 3 here and ends
        // with i == n.
        if (digits() == 0)
            return false;
    }
    // Any trailing character, as in "12x", leaves i short of n and refuses the text.
    return i == n;
}

} // namespace

double CallArgs::decimal(QStringView name) const
{
    const QString raw = text(name);
    const QString t = raw.trimmed().remove(u',');
    bool ok = decimalShape(t);
    const double value = ok ? t.toDouble(&ok) : 0;
    // isfinite refuses a text like "1e999" that has the right shape but no finite value.
    if (!ok || !std::isfinite(value))
        throw std::runtime_error(QStringLiteral("%1 is not a valid number").arg(raw).toStdString());
    return value;
}

void CallArgs::setOut(QStringView name, const QVariant &value)
{
    const OperationInfo &o = operation();
    // The loop also stops at args.size(), so a name whose index lies past the arguments falls
    // through to the "has no parameter" error.
    for (qsizetype i = 0; i < o.params.size() && i < args.size(); ++i) {
        const ParamInfo &p = o.params.at(i);
        if (p.name != name)
            continue;
        if (p.dir == ParamDir::In)
            throw std::logic_error(
                QStringLiteral("Parameter %1 of %2 is not an output").arg(name, o.name).toStdString());
        // The value is stored as given; its type is checked only when call() converts it with
        // argumentToCbor.
        args[i] = value;
        return;
    }
    throw std::logic_error(QStringLiteral("%1 has no parameter %2").arg(o.name, name).toStdString());
}

void Registrar::add(QStringView name, OpHandler handler, unsigned options)
{
    const OperationInfo *op = findOperation(name);
    // findOperation may resolve other spellings, but add() requires the exact spelling of the
    // index.
    if (!op || op->name != name)
        throw std::invalid_argument("Unknown operation: " + name.toString().toStdString());
    if (op->area != m_area)
        throw std::invalid_argument(QStringLiteral("%1 belongs to the area %2, not %3")
                                        .arg(op->name, areaName(op->area), areaName(m_area))
                                        .toStdString());
    // Every failure goes to the error log when it is answered
    // (clientFailure): LogFailure asks for nothing more.
    m_dispatcher.setHandler(name, std::move(handler));
    if (options & TemporaryRows)
        m_dispatcher.setTemporaryRows(name);
}

// Both vectors have one slot per indexed operation, so op->index addresses them directly.
Dispatcher::Dispatcher() : m_handlers(operationIndex().size()), m_temporaryRows(operationIndex().size()) {}

void Dispatcher::setTemporaryRows(QStringView name)
{
    const OperationInfo *op = findOperation(name);
    if (!op)
        throw std::invalid_argument("Unknown operation: " + name.toString().toStdString());
    m_temporaryRows[size_t(op->index)] = true;
}

bool Dispatcher::continuesRun(QStringView last, QStringView next) const
{
    if (last.isEmpty() || next.isEmpty())
        return false;
    if (last.compare(next, Qt::CaseInsensitive) == 0)
        return true;
    const OperationInfo *a = findOperation(last);
    const OperationInfo *b = findOperation(next);
    // Example: the same operation in another letter case continues the run; two different
    // operations continue it only when both were marked with setTemporaryRows, and an unknown name
    // ends it.
    return a && b && m_temporaryRows[size_t(a->index)] && m_temporaryRows[size_t(b->index)];
}

void Dispatcher::setHandler(QStringView name, OpHandler handler)
{
    const OperationInfo *op = findOperation(name);
    if (!op)
        throw std::invalid_argument("Unknown operation: " + name.toString().toStdString());
    // A second registration replaces the first handler.
    m_handlers[size_t(op->index)] = std::move(handler);
}

bool Dispatcher::hasHandler(QStringView name) const
{
    const OperationInfo *op = findOperation(name);
    return op && m_handlers[size_t(op->index)];
}

void Dispatcher::setGate(Gate gate)
{
    m_gate = std::move(gate);
}

void Dispatcher::setCheck(Check check)
{
    m_check = std::move(check);
}

QCborMap Dispatcher::call(TKorvalis &session, const QCborMap &request) const
{
    const QCborValue id = request.value(QLatin1String("id"));
    // t must be exactly the text "call"; a missing t or one of another type is a protocol error.
    if (request.value(QLatin1String("t")) != QCborValue(QLatin1String("call")))
        return errorReply(id, QStringLiteral("proto"), QStringLiteral("Not a call"));
    const QCborValue opName = request.value(QLatin1String("op"));
    if (!opName.isString())
        return errorReply(id, QStringLiteral("proto"), QStringLiteral("Call without an operation name"));

    const OperationInfo *op = findOperation(opName.toString());
    if (!op)
        return errorReply(id, QStringLiteral("name"), QStringLiteral("Unknown name: ") + opName.toString());
    // With no gate set, every session may call every operation.
    if (m_gate && !m_gate(session, *op))
        return errorReply(id, QStringLiteral("server"),
                          serverFailure(ServerMessage::NotLoggedIn, {}, QStringLiteral("Not logged in")));
    if (m_check) {
        try {
            // The check runs before the arguments are read, so a refused call reads nothing.
            m_check(session, *op);
        } catch (const std::exception &e) {
            return errorReply(id, QStringLiteral("server"), clientFailure(e));
        }
    }

    // An operation without parameters may be called without an args array.
    const QCborValue argsValue = request.value(QLatin1String("args"));
    // toArray of an undefined value is empty, so a missing args counts as zero arguments; null or
    // a map is refused on the next line.
    const QCborArray args = argsValue.toArray();
    if (!argsValue.isArray() && !argsValue.isUndefined())
        return errorReply(id, QStringLiteral("args"), QStringLiteral("The arguments are not a list"));
    // Example: an operation with 3 parameters called with 2 arguments is refused with "3 expected,
    // 2 given".
    if (args.size() != op->params.size()) {
        return errorReply(id, QStringLiteral("args"),
                          QStringLiteral("Invalid number of parameters for %1: %2 expected, %3 given")
                              .arg(op->name)
                              .arg(op->params.size())
                              .arg(args.size()));
    }

    CallArgs call;
    call.op = op;
    call.args.reserve(op->params.size());
    // Coercion stops at the first refused argument, and the reply names no parameter.
    for (qsizetype i = 0; i < op->params.size(); ++i) {
        const ParamInfo &p = op->params.at(i);
        std::optional<QVariant> value = coerceArgument(args.at(i), p.type, p.dir);
        if (!value)
            return errorReply(id, QStringLiteral("args"), QLatin1String(kConvertError));
        call.args.append(std::move(*value));
    }

    const OpHandler &handler = m_handlers[size_t(op->index)];
    // A missing handler is reported only after the arguments pass, so bad arguments answer "args"
    // even for an unimplemented operation.
    if (!handler)
        return errorReply(id, QStringLiteral("server"), QStringLiteral("Not implemented: ") + op->name);

    try {
        handler(session, call);
    } catch (const std::exception &e) {
        return errorReply(id, QStringLiteral("server"), clientFailure(e));
    } catch (...) {
        // Any exception that is not a std::exception still becomes an error reply and never leaves
        // call().
        return errorReply(id, QStringLiteral("server"), QStringLiteral("Unknown error in ") + op->name);
    }

    // A handler that put a value of the wrong kind into an output is a fault of the
    // server; the caller gets an error rather than a value of another type.
    auto badValue = [&](const QString &param) {
        return errorReply(id, QStringLiteral("server"),
                          QStringLiteral("Invalid value for %1 of %2").arg(param, op->name));
    };
    // args is public, so a handler can resize it; the out loop below indexes by parameter position
    // and needs the sizes equal.
    if (call.args.size() != op->params.size())
        return badValue(QStringLiteral("the arguments"));

    QCborMap reply;
    reply.insert(QLatin1String("t"), QLatin1String("ret"));
    if (!id.isUndefined())
        reply.insert(QLatin1String("id"), id);
    // An operation with a result whose handler never called setResult sends no rv key.
    if (op->hasResult() && call.rvSet) {
        const std::optional<QCborValue> rv = argumentToCbor(call.rv, op->resultType);
        if (!rv)
            return badValue(op->resultName);
        reply.insert(QLatin1String("rv"), *rv);
    }
    QCborMap out;
    for (qsizetype i = 0; i < op->params.size(); ++i) {
        const ParamInfo &p = op->params.at(i);
        if (p.dir == ParamDir::In)
            continue;
        const std::optional<QCborValue> value = argumentToCbor(call.args.at(i), p.type);
        if (!value)
            return badValue(p.name);
        // Out values are keyed by parameter position, and the out map is always sent, even empty.
        out.insert(qint64(i), *value);
    }
    reply.insert(QLatin1String("out"), out);
    return reply;
}

} // namespace korvalis

#include "server/dispatch/dispatcher.h"

#include "server/dispatch/coercion.h"

#include <QCborArray>
#include <exception>
#include <stdexcept>

namespace korvalis {

namespace {

QCborMap errorReply(const QCborValue &id, const QString &code, const QString &msg)
{
    QCborMap reply;
    reply.insert(QLatin1String("t"), QLatin1String("err"));
    if (!id.isUndefined())
        reply.insert(QLatin1String("id"), id);
    reply.insert(QLatin1String("code"), code);
    reply.insert(QLatin1String("msg"), msg);
    return reply;
}

} // namespace

const QVariant &CallArgs::at(qsizetype i) const
{
    if (i < 0 || i >= args.size())
        throw std::out_of_range("Argument index out of range");
    return args.at(i);
}

int CallArgs::toInt(qsizetype i) const
{
    return at(i).toInt();
}

double CallArgs::toDouble(qsizetype i) const
{
    return at(i).toDouble();
}

QString CallArgs::toText(qsizetype i) const
{
    return at(i).toString();
}

bool CallArgs::toBool(qsizetype i) const
{
    return at(i).toBool();
}

QDateTime CallArgs::toDateTime(qsizetype i) const
{
    return at(i).toDateTime();
}

void CallArgs::set(qsizetype i, const QVariant &value)
{
    if (i < 0 || i >= args.size())
        throw std::out_of_range("Argument index out of range");
    args[i] = value;
}

Dispatcher::Dispatcher() : m_handlers(operationIndex().size()) {}

void Dispatcher::setHandler(QStringView name, OpHandler handler)
{
    const OperationInfo *op = findOperation(name);
    if (!op)
        throw std::invalid_argument("Unknown operation: " + name.toString().toStdString());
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

QCborMap Dispatcher::call(TKorvalis &session, const QCborMap &request) const
{
    const QCborValue id = request.value(QLatin1String("id"));
    if (request.value(QLatin1String("t")) != QCborValue(QLatin1String("call")))
        return errorReply(id, QStringLiteral("proto"), QStringLiteral("Not a call"));
    const QCborValue opName = request.value(QLatin1String("op"));
    if (!opName.isString())
        return errorReply(id, QStringLiteral("proto"), QStringLiteral("Call without an operation name"));

    const OperationInfo *op = findOperation(opName.toString());
    if (!op)
        return errorReply(id, QStringLiteral("name"), QStringLiteral("Unknown name: ") + opName.toString());
    if (m_gate && !m_gate(session, *op))
        return errorReply(id, QStringLiteral("server"), QStringLiteral("Not logged in"));

    // An operation without parameters may be called without an args array.
    const QCborValue argsValue = request.value(QLatin1String("args"));
    const QCborArray args = argsValue.toArray();
    if (!argsValue.isArray() && !argsValue.isUndefined())
        return errorReply(id, QStringLiteral("args"), QStringLiteral("The arguments are not a list"));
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
    for (qsizetype i = 0; i < op->params.size(); ++i) {
        const ParamInfo &p = op->params.at(i);
        std::optional<QVariant> value = coerceArgument(args.at(i), p.type, p.dir);
        if (!value)
            return errorReply(id, QStringLiteral("args"), QLatin1String(kConvertError));
        call.args.append(std::move(*value));
    }

    const OpHandler &handler = m_handlers[size_t(op->index)];
    if (!handler)
        return errorReply(id, QStringLiteral("server"), QStringLiteral("Not implemented: ") + op->name);

    try {
        handler(session, call);
    } catch (const std::exception &e) {
        return errorReply(id, QStringLiteral("server"), QString::fromUtf8(e.what()));
    } catch (...) {
        return errorReply(id, QStringLiteral("server"), QStringLiteral("Unknown error in ") + op->name);
    }

    // A handler that put a value of the wrong kind into an output is a fault of the
    // server; the caller gets an error rather than a value of another type.
    auto badValue = [&](const QString &param) {
        return errorReply(id, QStringLiteral("server"),
                          QStringLiteral("Invalid value for %1 of %2").arg(param, op->name));
    };
    if (call.args.size() != op->params.size())
        return badValue(QStringLiteral("the arguments"));

    QCborMap reply;
    reply.insert(QLatin1String("t"), QLatin1String("ret"));
    if (!id.isUndefined())
        reply.insert(QLatin1String("id"), id);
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
        out.insert(qint64(i), *value);
    }
    reply.insert(QLatin1String("out"), out);
    return reply;
}

} // namespace korvalis

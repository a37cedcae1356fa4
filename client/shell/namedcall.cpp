/*
 * Turns calls that name their parameters into the positional calls the connection makes. callNamed
 * looks the operation up in the index, and orderNamedArgs places each argument at its parameter's
 * position. `send` then performs the call and writes out values back into that list, and the
 * values of out and in-out parameters are collected under lower-case names for CallResult::out.
 * Every argument error throws ServerError("args") before `send` runs.
 */
#include "client/shell/namedcall.h"

#include "platform/core/operationindex.h"
#include "platform/core/wire/client.h"

#include <QDateTime>

namespace korvalis {

namespace {

// Every failure in this file reports under the "args" code, so callers can tell argument mistakes
// from server faults.
[[noreturn]] void refuse(const QString &reason)
{
    throw ServerError(QStringLiteral("args"), reason);
}

// The value an out parameter left out travels with: the empty value of its
// kind, as a positional caller writes it.
QVariant emptyOf(ArgType type)
{
    // Any type not listed falls through to an invalid QVariant.
    switch (type) {
    case ArgType::Int:
    case ArgType::Int8:
        return 0;
    case ArgType::Float:
        return 0.0;
    case ArgType::Text:
        return QString();
    case ArgType::Bool:
        return false;
    case ArgType::DateTime:
        return QDateTime();
    }
    return QVariant();
}

} // namespace

QVariant CallResult::out(QStringView name) const
{
    // The name is lower-cased here because callNamed stores the keys in lower case, which makes
    // the lookup case-insensitive.
    const auto it = m_outs.constFind(name.toString().toLower());
    if (it == m_outs.cend())
        refuse(QStringLiteral("No out parameter %1 in this call").arg(name));
    return it.value();
}

QVariantList orderNamedArgs(const OperationInfo &op, std::span<const NamedArg> args)
{
    const qsizetype count = op.params.size();
    QVariantList ordered(count);
    QList<bool> given(count, false);
    for (const NamedArg &arg : args) {
        // Linear search by name. For example, with params (Qty in, Total out) and args {qty: 3},
        // the result is [3, 0.0] if Total is a Float.
        qsizetype at = 0;
        while (at < count && op.params.at(at).name.compare(arg.name, Qt::CaseInsensitive) != 0)
            ++at;
        if (at == count)
            refuse(QStringLiteral("%1 has no parameter %2").arg(op.name, arg.name));
        if (given.at(at))
            refuse(QStringLiteral("%1 of %2 is named twice").arg(op.params.at(at).name, op.name));
        given[at] = true;
        ordered[at] = arg.value;
    }
    for (qsizetype at = 0; at < count; ++at) {
        const ParamInfo &p = op.params.at(at);
        if (given.at(at))
            continue;
        // In-out parameters also carry a value in, so only pure out parameters may be left
        // unnamed.
        if (p.dir != ParamDir::Out)
            refuse(QStringLiteral("%1 of %2 is not named").arg(p.name, op.name));
        ordered[at] = emptyOf(p.type);
    }
    return ordered;
}

CallResult callNamed(QStringView operation, std::span<const NamedArg> args, const PositionalCall &send)
{
    const OperationInfo *op = findOperation(operation);
    if (!op)
        refuse(QStringLiteral("Unknown operation: %1").arg(operation));
    QVariantList ordered = orderNamedArgs(*op, args);
    // `send` may overwrite entries of `ordered` with the values returned by the server.
    QVariant value = send(op->name, ordered);
    QHash<QString, QVariant> outs;
    for (qsizetype at = 0; at < op->params.size(); ++at) {
        const ParamInfo &p = op->params.at(at);
        // This keeps both Out and InOut parameters. value() gives an invalid QVariant if `send`
        // left the list shorter.
        if (p.dir != ParamDir::In)
            outs.insert(p.name.toLower(), ordered.value(at));
    }
    return CallResult(std::move(value), std::move(outs));
}

} // namespace korvalis

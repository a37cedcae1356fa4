#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringView>
#include <QVariant>
#include <functional>
#include <span>
#include <utility>

namespace korvalis {

struct OperationInfo;

// One argument of a server call, by its parameter's name in the operation
// index: {u"TotalPrice", QString::number(total)}.
struct NamedArg
{
    QStringView name;
    QVariant value;
};

// What a call by names gives back: the operation's result and the values of
// its out and in-out parameters by name.
class CallResult
{
public:
    CallResult() = default;
    CallResult(QVariant value, QHash<QString, QVariant> outs)
        : m_value(std::move(value)), m_outs(std::move(outs))
    {
    }

    // The result parameter (Rv, FactNum, ...); invalid when the operation has none.
    const QVariant &value() const { return m_value; }
    int toInt() const { return m_value.toInt(); }
    bool toBool() const { return m_value.toBool(); }
    double toDouble() const { return m_value.toDouble(); }
    qint64 toLongLong() const { return m_value.toLongLong(); }
    QString toString() const { return m_value.toString(); }

    // The value an out or in-out parameter came back with. A name that is
    // not one of the operation's out or in-out parameters throws
    // ServerError("args"), as a misspelt name would otherwise read as empty.
    QVariant out(QStringView name) const;
    template <typename T> T out(QStringView name) const { return out(name).value<T>(); }

private:
    QVariant m_value;
    QHash<QString, QVariant> m_outs; // keyed by the lower-case name
};

// The arguments in the order of the operation's parameters. Names match
// without regard to letter case, as operation names do. An in or in-out
// parameter must be named exactly once; an out parameter may be left out (it
// travels as the empty value of its kind). A missing, unknown or doubled name throws
// ServerError("args") with the reason, so nothing is sent.
QVariantList orderNamedArgs(const OperationInfo &op, std::span<const NamedArg> args);

// A positional call as the connection makes it: the operation and its
// arguments in index order, the out values written back into the list.
using PositionalCall = std::function<QVariant(const QString &, QVariantList &)>;

// Calls `operation` through `send` with the arguments ordered by the operation
// index, and gathers the out values by name. An unknown operation throws
// ServerError("args") like a name mismatch.
CallResult callNamed(QStringView operation, std::span<const NamedArg> args, const PositionalCall &send);

} // namespace korvalis

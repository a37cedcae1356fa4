#pragma once

#include "server/dispatch/operationindex.h"

#include <QCborMap>
#include <QDateTime>
#include <QVariant>
#include <QVariantList>
#include <functional>
#include <vector>

namespace korvalis {

class TKorvalis;

// The arguments of one call, as the handler of an operation sees them.
// args holds one typed value per parameter, in call order (int, qint8,
// double, QString, bool, QDateTime by the parameter's type letter; an invalid
// QVariant where the caller passed no value for an out or in-out parameter).
// The handler writes out and in-out values back into args and sets the result
// with setResult(); a result left unset travels as "not set".
struct CallArgs
{
    const OperationInfo *op = nullptr;
    QVariantList args;
    QVariant rv;
    bool rvSet = false;

    // Typed reads of an argument; throw std::out_of_range for a bad index.
    int toInt(qsizetype i) const;
    double toDouble(qsizetype i) const;
    QString toText(qsizetype i) const;
    bool toBool(qsizetype i) const;
    QDateTime toDateTime(qsizetype i) const;

    // Writes an out or in-out value; throws std::out_of_range for a bad index.
    void set(qsizetype i, const QVariant &value);
    void setResult(const QVariant &value)
    {
        rv = value;
        rvSet = true;
    }

private:
    const QVariant &at(qsizetype i) const;
};

using OpHandler = std::function<void(TKorvalis &session, CallArgs &call)>;

// Runs the calls of the wire protocol against a session object:
//   {t:"call", id, op, args:[...]}
// answers
//   {t:"ret", id, rv, out:{argIndex: value}}  (rv only when the operation has a
//                                               result and the handler set it;
//                                               out for every out and in-out parameter)
//   {t:"err", id, code, msg}                   (code "name", "args", "server" or "proto")
// Handlers and the gate are set up before the first call; call() only reads
// them, so one dispatcher serves every session thread.
class Dispatcher
{
public:
    // Decides whether the session may run the operation now; a refusal answers
    // "Not logged in".
    using Gate = std::function<bool(TKorvalis &session, const OperationInfo &op)>;

    Dispatcher();

    // Registers the handler of an operation (name in any letter case).
    // Throws std::invalid_argument for a name that is not in the index.
    void setHandler(QStringView name, OpHandler handler);
    bool hasHandler(QStringView name) const;

    void setGate(Gate gate);

    QCborMap call(TKorvalis &session, const QCborMap &request) const;

private:
    std::vector<OpHandler> m_handlers; // by position in the operation index
    Gate m_gate;
};

} // namespace korvalis

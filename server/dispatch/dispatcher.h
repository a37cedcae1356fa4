#pragma once

#include "platform/core/operationindex.h"

#include <QCborMap>
#include <QDateTime>
#include <QVariant>
#include <QVariantList>
#include <functional>
#include <initializer_list>
#include <vector>

namespace korvalis {

class TKorvalis;

// The arguments of one call, as the handler of an operation sees them.
// args holds one typed value per parameter, in call order (int, qint8,
// double, QString, bool, QDateTime by the parameter's type letter; an invalid
// QVariant where the caller passed no value for an out or in-out parameter).
// Handlers read and write them by the parameter names of the operation index:
//
//     const int cid = c.integer(u"CID");          // i or c
//     const qint64 total = c.amount(u"TotalPrice"); // money text -> int64
//     c.setOut(u"Bed", QString::number(debit));
//     c.setResult(sanad);
//
// A name the operation does not have, or a reader of another kind than the
// parameter's type, is a programming error: it throws std::logic_error, which
// fails the call the first time a test makes it. A result left unset travels
// as "not set".
struct CallArgs
{
    const OperationInfo *op = nullptr;
    QVariantList args;
    QVariant rv;
    bool rvSet = false;

    const OperationInfo &operation() const;

    int integer(QStringView name) const;        // i, c
    double real(QStringView name) const;        // f
    QString text(QStringView name) const;       // t
    bool flag(QStringView name) const;          // b
    QDateTime dateTime(QStringView name) const; // d
    // An integer parameter that carries a document's date: 0 (no date) or a
    // day that exists (isJalaliDay). Any other (14041230, 14050731,
    // 14041300) is refused with the date fields' own message (shared message
    // 102), the value in the log.
    int date(QStringView name) const;
    // The same for a date that must be given: 0 is refused too.
    int day(QStringView name) const;
    // A text parameter that carries money: the decimal text of an int64, with
    // or without "," between digit groups ("1,500", "-80"). Throws
    // std::runtime_error "<text> is not a valid amount" for any other text
    // ("abc", "1.5", out of range).
    qint64 amount(QStringView name) const;
    // A text parameter that carries a decimal number with a fraction (a mean
    // cost price: "1275.5", "1,275.25", "-3", "1.5e3"). Throws
    // std::runtime_error "<text> is not a valid number" for any other text
    // ("12x", "", "nan", "1e999").
    double decimal(QStringView name) const;

    // Writes an out or in-out parameter.
    void setOut(QStringView name, const QVariant &value);
    void setResult(const QVariant &value)
    {
        rv = value;
        rvSet = true;
    }

private:
    qsizetype indexOf(QStringView name, std::initializer_list<ArgType> kinds) const;
};

using OpHandler = std::function<void(TKorvalis &session, CallArgs &call)>;

// Runs the calls of the wire protocol against a session object:
//   {t:"call", id, op, args:[...]}
// answers
//   {t:"ret", id, rv, out:{argIndex: value}}  (rv only when the operation has a
//                                               result and the handler set it;
//                                               out for every out and in-out parameter)
//   {t:"err", id, code, msg, num?, win?, arg?} (code "name", "args", "server" or "proto";
//                                               the message in the operator's words,
//                                               clientFailure(): the technical text is
//                                               logged, never sent)
// Handlers and the gate are set up before the first call; call() only reads
// them, so one dispatcher serves every session thread.
class Dispatcher
{
public:
    // Decides whether the session may run the operation now; a refusal answers
    // "Not logged in".
    using Gate = std::function<bool(TKorvalis &session, const OperationInfo &op)>;
    // Runs after the gate, before the arguments are read: a check that throws
    // refuses the call with its message (clientFailure()), and nothing of the
    // operation runs.
    using Check = std::function<void(TKorvalis &session, const OperationInfo &op)>;

    Dispatcher();

    // Registers the handler of an operation (name in any letter case).
    // Throws std::invalid_argument for a name that is not in the index.
    void setHandler(QStringView name, OpHandler handler);
    bool hasHandler(QStringView name) const;

    // Marks an operation as one that writes only a temporary invoice's rows,
    // in one Scratch transaction (Registrar::TemporaryRows).
    void setTemporaryRows(QStringView name);
    // Whether a call of `next` may follow one of `last` in the write queue's
    // place the last one kept, inside its shared transaction of temporary
    // rows: the same operation, or two that write only temporary rows (the
    // clearing of a sales invoice and its rows after it, as the sales window
    // sends them together). Names in any letter case; false for an empty one.
    bool continuesRun(QStringView last, QStringView next) const;

    void setGate(Gate gate);
    void setCheck(Check check);

    QCborMap call(TKorvalis &session, const QCborMap &request) const;

private:
    std::vector<OpHandler> m_handlers; // by position in the operation index
    std::vector<bool> m_temporaryRows; // by position in the operation index
    Gate m_gate;
    Check m_check;
};

// Registers the operations of one area of the operation index:
//
//     void registerChartBalances(Dispatcher &d)
//     {
//         Registrar r(d, Area::ChartBalances);
//         r.add(u"CollExist", CollExist);
//         ...
//     }
//
// add() refuses (std::invalid_argument) a name that is not in the index or
// belongs to another area, so an operation is served by the file of its area.
class Registrar
{
public:
    enum Option : unsigned
    {
        None = 0,
        // A failure is in the error log: every failure is now, logged as it
        // is answered (clientFailure); kept for the registrations naming it.
        LogFailure = 1,
        // The operation writes only a temporary invoice's rows, in one
        // Scratch transaction, and reads nothing at length: a run of such
        // calls shares one transaction and one place in the write queue
        // (Dispatcher::continuesRun).
        TemporaryRows = 2,
    };

    Registrar(Dispatcher &dispatcher, Area area) : m_dispatcher(dispatcher), m_area(area) {}

    void add(QStringView name, OpHandler handler, unsigned options = None);

private:
    Dispatcher &m_dispatcher;
    Area m_area;
};

} // namespace korvalis

#pragma once

#include <QList>
#include <QString>
#include <QStringView>
#include <QVariant>
#include <span>

namespace korvalis {

// Type of an argument of an operation, by its letter in the operation index.
enum class ArgType : char
{
    Int = 'i',     // 32-bit signed integer
    Int8 = 'c',    // 8-bit signed integer (the gender of a party)
    Float = 'f',   // double
    Text = 't',    // text; amounts of money travel as the decimal text of an int64
    Bool = 'b',    // Boolean
    DateTime = 'd' // local date and time
};

enum class ParamDir
{
    In,
    Out,
    InOut
};

// The business area an operation belongs to; the operations of one area share
// one group of tables and rules.
enum class Area
{
    ServerProgram,      // data sets and the database of the session
    Session,            // handshake, login, presence, messages, working date, backup mode
    VoucherCore,        // voucher posting core
    ChartBalances,      // chart of accounts and balances
    ServerSettings,     // settings kept by the server
    InvoiceBuffer,      // temporary invoices and the open-invoice buffer
    SalesPosting,       // sales invoice posting
    PurchasePosting,    // purchase invoice posting
    InvoiceCorrections, // invoice corrections and deletions
    PreInvoices,        // pre-invoices
    PartiesBanks,       // parties and banks
    InvoicePrint,       // invoice print settings and lookups
    ChequesIn,          // received cheques
    ChequesOut,         // issued cheques
    Transfers,          // transfers and pooled payments
    Returns,            // purchase and sales returns
    Instalments,        // instalment sales
    Loans,              // loans and guarantees
    Items,              // items and stock valuation
    Barcodes,           // barcodes and item lookups
    StockDocuments,     // opening stock, stock-taking, transfers, conversions
    Production,         // production and formulas
    Payroll,            // payroll and attendance
    FixedAssets,        // fixed assets
    FiscalPeriods,      // fiscal periods
    YearEnd,            // year-end transfer
    Reports             // stored report definitions: import and export
};

inline constexpr int kAreaCount = int(Area::Reports) + 1;

// A short English name of the area, for logs and diagnostics.
QString areaName(Area area);

struct ParamInfo
{
    QString name;
    ArgType type = ArgType::Int;
    ParamDir dir = ParamDir::In;
};

// One operation of the IKorvalis interface.
struct OperationInfo
{
    int index = 0; // position in the operation index (0-based)
    int id = 0;    // dispatch id
    QString name;
    Area area = Area::ServerProgram;
    QList<ParamInfo> params; // the parameters before the result parameter, in call order
    QString resultName;      // Rv, FactNum, Msg, ...; empty when the operation has none
    ArgType resultType = ArgType::Int;
    bool takesLock = false;              // runs its posting under the voucher lock
    bool writesVouchersUnlocked = false; // writes or changes vouchers without the lock
    bool clientCalls = false;            // a client window calls it
    bool allowedBeforeLogin = false;     // served before a successful Login
    bool sessionOnly = false;            // reads and writes only the session's memory, nothing of the period
    bool postingOnly = false;            // reads the period only inside its posting, whose commit looks

    bool hasResult() const { return !resultName.isEmpty(); }
};

// All operations of IKorvalis in the order of the index.
std::span<const OperationInfo> operationIndex();

// The operation of that name, matched without regard to letter case; nullptr
// when there is none.
const OperationInfo *findOperation(QStringView name);

// Checks a call before it is sent: the operation exists, the number of
// arguments is its number of parameters, and each in-argument holds a value of
// its parameter's kind (an integer for i and c, a number for f, a text for t,
// a Boolean for b, a date-time for d; out-parameters may be left empty).
// Answers the reason of the first mismatch, or an empty text.
QString checkCall(QStringView name, const QList<QVariant> &args);

} // namespace korvalis

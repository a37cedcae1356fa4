#pragma once

#include "server/providers/providers.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringView>
#include <QVariantMap>
#include <functional>

namespace korvalis {

class PeriodDb;

// A statement the client runs by name through the command-text providers
// DSP1, DSP2 and DSP3: the client sends the name and named parameters, never
// SQL text. Every parameter has a declared type, as a provider's have; a
// value of another type fails the request with the parameter's name. "A" is
// the operator's access level and a SessionUser parameter the operator's
// UserID, both taken from the session whatever the request says.
struct CatalogueStatement
{
    enum class Kind
    {
        Read, // returns rows (fetch); checked read-only before it runs
        Write // changes rows (exec); runs in a write transaction
    };

    QString name;
    QString sql; // SQLite SQL with named parameters ":Name"
    Kind kind = Kind::Read;
    bool administratorOnly = false; // runs only for an operator of the administrators' level
    bool beforeLogin = false;       // served before the login: start-up needs it
    QList<ProviderParam> params;    // one per named parameter of `sql` but "A"
    // A write's own rule on its values (by parameter name, as bound), run
    // before the statement inside its transaction, with the period database
    // to read what the rule needs: it throws a Refusal to refuse the call,
    // which then changes nothing.
    std::function<void(PeriodDb &db, const QVariantMap &values)> check;
    // A read that shows voucher :SanadNum for a correction written over it
    // later: the voucher as read is remembered on the connection
    // (rememberShownVoucher, server/posting/ledger/manualvouchers.h).
    bool showsVoucher = false;

    const ProviderParam *param(QStringView name) const;
};

// The statements by name (letter case ignored). Built once, before the
// first session, and read by every session thread.
class StatementCatalogue
{
public:
    // Adds a statement; throws std::invalid_argument for a name already taken
    // or a parameter of the SQL without a declared type (or one declared that
    // the SQL does not have).
    void add(CatalogueStatement statement);

    const CatalogueStatement *find(QStringView name) const;
    QList<const CatalogueStatement *> statements() const;

private:
    QHash<QString, CatalogueStatement> m_byName; // by lower-case name
};

const StatementCatalogue &statementCatalogue();

// Each area adds the statements its windows run.
void registerStartupStatements(
    StatementCatalogue &catalogue); // the connection, the login and the main window's start
void registerPrintingStatements(StatementCatalogue &catalogue); // phone book, cheques, chart, receipt
// The data module's lookups, checks, pickers' lists and stock valuation.
void registerHelperStatements(StatementCatalogue &catalogue);
void registerAccessStatements(StatementCatalogue &catalogue); // access levels
void registerReportStatements(StatementCatalogue &catalogue); // the stored reports' menu, runner and notes
void registerLedgerStatements(StatementCatalogue &catalogue); // voucher editor, chart window, voucher chooser
void registerTradeStatements(StatementCatalogue &catalogue);  // party, item-group and bank windows
void registerAccountReportStatements(
    StatementCatalogue &catalogue);                          // charts, detail turnovers, trial balance
void registerSalesStatements(StatementCatalogue &catalogue); // the sales invoice window
// The quick sale window's rows.
void registerQuickSaleStatements(StatementCatalogue &catalogue);
// Item list, stock value and its one-pass valuation, trade charts, profit.
void registerStockReportStatements(StatementCatalogue &catalogue);
// Profit and loss, balance sheet, party list, stock valuation of a date.
void registerPartyReportStatements(StatementCatalogue &catalogue);
// Payments and transfers: corrections, the bank ledger, the money transfers' chart.
void registerPaymentStatements(StatementCatalogue &catalogue);
// The purchase invoice window (purchases and sales returns).
void registerPurchaseStatements(StatementCatalogue &catalogue);

} // namespace korvalis

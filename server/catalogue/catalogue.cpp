/*
 * Keeps the named SQL statements a client may run, keyed by lower-cased name, and checks each one
 * as it is added. A statement is accepted only when its SQL placeholders and its declared
 * parameters match in both directions. statementCatalogue builds the single instance on first use,
 * and find and statements only read it after that.
 */
#include "server/catalogue/catalogue.h"

#include "server/db/sql/namedsql.h"

#include <stdexcept>

namespace korvalis {

// Linear scan with a case-insensitive match, so a placeholder ":moien" finds a parameter declared
// "Moien"; nullptr when none matches.
const ProviderParam *CatalogueStatement::param(QStringView paramName) const
{
    for (const ProviderParam &p : params) {
        if (p.name.compare(paramName, Qt::CaseInsensitive) == 0)
            return &p;
    }
    return nullptr;
}

void StatementCatalogue::add(CatalogueStatement statement)
{
    // Lower-casing the key makes "GetMoienName" and "getmoienname" collide as duplicates, and lets
    // find ignore case the same way.
    const QString key = statement.name.toLower();
    const auto refuse = [&](const QString &why) {
        throw std::invalid_argument(
            QStringLiteral("Statement %1: %2").arg(statement.name, why).toStdString());
    };
    if (m_byName.contains(key))
        refuse(QStringLiteral("in the catalogue twice"));
    const NamedSql parsed = parseNamedSql(statement.sql);
    for (const QString &name : parsed.names) {
        // The access-level parameter is filled from the session, so it needs no declaration.
        if (name.compare(QStringView(kAccessLevelParam), Qt::CaseInsensitive) == 0)
            continue;
        const ProviderParam *p = statement.param(name);
        if (!p || p->type == ParamType::Untyped)
            refuse(QStringLiteral("parameter %1 has no declared type").arg(name));
    }
    // The reverse check: a declared parameter that the SQL never names is refused as well.
    for (const ProviderParam &p : std::as_const(statement.params)) {
        if (parsed.indexOf(p.name) < 0)
            refuse(QStringLiteral("parameter %1 is not in its SQL").arg(p.name));
    }
    m_byName.insert(key, std::move(statement));
}

const CatalogueStatement *StatementCatalogue::find(QStringView name) const
{
    const auto it = m_byName.constFind(name.toString().toLower());
    return it == m_byName.constEnd() ? nullptr : &*it;
}

QList<const CatalogueStatement *> StatementCatalogue::statements() const
{
    QList<const CatalogueStatement *> list;
    // The order is the hash's own, not the order of registration.
    for (const CatalogueStatement &s : m_byName)
        list.append(&s);
    return list;
}

const StatementCatalogue &statementCatalogue()
{
    // C++ runs this initializer once, even if several threads make the first call together; if an
    // add throws, the exception leaves this call and the next call tries again.
    static const StatementCatalogue catalogue = [] {
        StatementCatalogue c;
        registerStartupStatements(c);
        registerPrintingStatements(c);
        registerHelperStatements(c);
        registerAccessStatements(c);
        registerReportStatements(c);
        registerLedgerStatements(c);
        registerTradeStatements(c);
        registerAccountReportStatements(c);
        registerStockReportStatements(c);
        registerSalesStatements(c);
        registerPurchaseStatements(c);
        registerQuickSaleStatements(c);
        registerPartyReportStatements(c);
        registerPaymentStatements(c);
        return c;
    }();
    return catalogue;
}

} // namespace korvalis

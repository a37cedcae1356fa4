// Statements of the access-level window: every write here is the
// administrator's.

#include "server/catalogue/catalogue.h"

namespace korvalis {

namespace {

ProviderParam integer(const char *name)
{
    return ProviderParam{QString::fromLatin1(name), ParamType::Integer, {}, ParamSource::Request};
}

ProviderParam text(const char *name)
{
    return ProviderParam{QString::fromLatin1(name), ParamType::Text, {}, ParamSource::Request};
}

CatalogueStatement adminWrite(const char *name, const char *sql, QList<ProviderParam> params)
{
    return CatalogueStatement{
        QString::fromLatin1(name), QString::fromUtf8(sql), CatalogueStatement::Kind::Write, true, false,
        std::move(params)};
}

} // namespace

void registerAccessStatements(StatementCatalogue &c)
{
    // The forbidden-item codes of a level: characters 1-200 and 201-400.
    c.add(adminWrite("SaveAccessLevel",
                     "UPDATE AccessLevel SET Access1=:Access1, Access2=:Access2 WHERE AccessLevel=:Level",
                     {text("Access1"), text("Access2"), integer("Level")}));
}

} // namespace korvalis

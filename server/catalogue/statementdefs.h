/*
 * Builds the catalogue entries each area registers. Every builder fills the same positional
 * fields: name, SQL text, kind, an administrator-only flag, a before-login flag, parameters, and
 * an empty last member. Callers may set further members, such as check or showsVoucher, before
 * calling add.
 */
#pragma once

// Short builders for the statements each area adds to the catalogue:
// `read(name, sql, params)`, `write(...)`, and the administrator's own.

#include "server/catalogue/catalogue.h"
#include "server/providers/paramdefs.h"

namespace korvalis::statementdefs {

using namespace paramdefs;

inline CatalogueStatement read(const char *name, const char *sql, QList<ProviderParam> params = {},
                               bool beforeLogin = false)
{
    // The name is read as Latin-1 and the SQL as UTF-8, so Persian literals like those in
    // SelPriceInfo keep their text.
    return CatalogueStatement{QString::fromLatin1(name),
                              QString::fromUtf8(sql),
                              CatalogueStatement::Kind::Read,
                              false,
                              beforeLogin,
                              std::move(params),
                              {}};
}

// A write never runs before login. Unlike read, it has no default for the parameter list.
inline CatalogueStatement write(const char *name, const char *sql, QList<ProviderParam> params,
                                bool administratorOnly = false)
{
    return CatalogueStatement{QString::fromLatin1(name),
                              QString::fromUtf8(sql),
                              CatalogueStatement::Kind::Write,
                              administratorOnly,
                              false,
                              std::move(params),
                              {}};
}

// adminRead is built directly because read's optional flag is the before-login flag, not the
// administrator flag.
inline CatalogueStatement adminRead(const char *name, const char *sql, QList<ProviderParam> params)
{
    return CatalogueStatement{QString::fromLatin1(name),
                              QString::fromUtf8(sql),
                              CatalogueStatement::Kind::Read,
                              true,
                              false,
                              std::move(params),
                              {}};
}

inline CatalogueStatement adminWrite(const char *name, const char *sql, QList<ProviderParam> params)
{
    return write(name, sql, std::move(params), true);
}

} // namespace korvalis::statementdefs

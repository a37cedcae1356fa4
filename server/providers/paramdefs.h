#pragma once

// Short builders for the declared parameters of providers and catalogue
// statements: `integer("CID")`, `text("Descr", QString())`, ...

#include "server/providers/providers.h"

namespace korvalis::paramdefs {

inline ProviderParam integer(const char *name, QVariant defaultValue = {})
{
    return ProviderParam{QString::fromLatin1(name), ParamType::Integer, std::move(defaultValue)};
}

inline ProviderParam text(const char *name, QVariant defaultValue = {})
{
    return ProviderParam{QString::fromLatin1(name), ParamType::Text, std::move(defaultValue)};
}

inline ProviderParam boolean(const char *name, QVariant defaultValue = {})
{
    return ProviderParam{QString::fromLatin1(name), ParamType::Boolean, std::move(defaultValue)};
}

inline ProviderParam untyped(const char *name, QVariant defaultValue = {})
{
    return ProviderParam{QString::fromLatin1(name), ParamType::Untyped, std::move(defaultValue)};
}

// An amount: a 64-bit integer or its decimal text.
inline ProviderParam money(const char *name)
{
    return ProviderParam{QString::fromLatin1(name), ParamType::Money, {}};
}

// The logged-in operator's UserID, never the client's value.
inline ProviderParam sessionUser(const char *name)
{
    return ProviderParam{QString::fromLatin1(name), ParamType::Integer, {}, ParamSource::SessionUser};
}

} // namespace korvalis::paramdefs

/*
 * Gives each parameter a value converted to its type by coerceValue, or NULL, and marks it
 * assigned until Clear. ParamList finds parameters by case-insensitive name and adds only names
 * not yet present.
 */
#include "platform/core/dataset/params.h"

namespace korvalis {

void Param::setValue(const QVariant &value)
{
    m_value = coerceValue(value, m_type, QStringLiteral("Parameter '%1'").arg(m_name));
    m_assigned = true;
}

void Param::setNull()
{
    m_value = QVariant();
    m_assigned = true;
}

void Param::Clear()
{
    m_value = QVariant();
    m_assigned = false;
}

Param &ParamList::CreateParam(FieldType type, const QString &name, const QVariant &defaultValue)
{
    Param *param = FindParam(name);
    if (!param) {
        m_params.push_back(std::make_unique<Param>(name, type));
        param = m_params.back().get();
    }
    // A parameter that already exists keeps its type, but a valid default still replaces its
    // current value and assigns it.
    if (defaultValue.isValid())
        param->setValue(defaultValue);
    return *param;
}

Param *ParamList::FindParam(const QString &name) const
{
    for (const auto &p : m_params)
        if (p->Name().compare(name, Qt::CaseInsensitive) == 0)
            return p.get();
    return nullptr;
}

Param &ParamList::ParamByName(const QString &name) const
{
    if (Param *p = FindParam(name))
        return *p;
    throw DataSetError(QStringLiteral("Parameter '%1' not found").arg(name));
}

} // namespace korvalis

#pragma once

#include "platform/core/dataset/field.h"

#include <QList>
#include <QString>
#include <QVariant>
#include <memory>
#include <vector>

namespace korvalis {

// One named parameter of a dataset's query. A parameter is typed (a value set
// is converted to its type) and is either assigned or not: only assigned
// parameters travel with a fetch, so a parameter that the server's query uses
// and nobody set fails the fetch with the server's "No value for parameter".
class Param
{
public:
    Param(const QString &name, FieldType type) : m_name(name), m_type(type) {}

    QString Name() const { return m_name; }
    FieldType DataType() const { return m_type; }

    // The value as set (NULL once cleared); invalid while unassigned.
    QVariant Value() const { return m_value; }
    bool IsNull() const { return !m_value.isValid() || m_value.isNull(); }
    bool Assigned() const { return m_assigned; }

    void setValue(const QVariant &value);
    void setAsString(const QString &value) { setValue(value); }
    void setAsInteger(int value) { setValue(value); }
    void setAsInt64(qint64 value) { setValue(value); }
    void setAsFloat(double value) { setValue(value); }
    void setAsBoolean(bool value) { setValue(value); }
    // Assigned, NULL.
    void setNull();
    // Back to unassigned.
    void Clear();

    QString AsString() const { return variantAsString(m_value); }
    int AsInteger() const { return variantAsInteger(m_value); }
    qint64 AsInt64() const { return variantAsInt64(m_value); }
    double AsFloat() const { return variantAsFloat(m_value); }
    bool AsBoolean() const { return variantAsBoolean(m_value); }

private:
    QString m_name;
    FieldType m_type;
    QVariant m_value;
    bool m_assigned = false;
};

// The parameters of a dataset: one per name, names compared without regard
// to letter case ("D1" and "d1" are one parameter, which the server binds at
// every place its query uses the name). Parameters keep their addresses while
// they exist.
class ParamList
{
public:
    // Adds a parameter, or returns the one of that name (its type then
    // stays). With `defaultValue` valid the parameter starts assigned to it.
    Param &CreateParam(FieldType type, const QString &name, const QVariant &defaultValue = QVariant());
    Param *FindParam(const QString &name) const;
    // Throws DataSetError "Parameter 'X' not found".
    Param &ParamByName(const QString &name) const;

    int Count() const { return int(m_params.size()); }
    Param &operator[](int index) const { return *m_params.at(size_t(index)); }
    void clear() { m_params.clear(); }

private:
    std::vector<std::unique_ptr<Param>> m_params;
};

} // namespace korvalis

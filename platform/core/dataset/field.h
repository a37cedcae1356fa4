#pragma once

#include <QDateTime>
#include <QString>
#include <QVariant>
#include <stdexcept>

namespace korvalis {

class ClientDataSet;

// A failure of a dataset operation on the client itself (a closed dataset, a
// missing field, a value that does not convert, ...). Failures reported by the
// server arrive as ServerError instead.
class DataSetError : public std::runtime_error
{
public:
    explicit DataSetError(const QString &message)
        : std::runtime_error(message.toStdString()), m_message(message)
    {
    }
    QString message() const { return m_message; }

private:
    QString m_message;
};

// The type of a field or a parameter. The server names the types of a
// packet's columns i16, i32, i64, f64, str, memo, bool, dt and blob.
enum class FieldType
{
    Unknown, // untyped: the value is kept as given
    SmallInt,
    Integer,
    LargeInt,
    Float,
    String,
    Memo,
    Boolean,
    DateTime,
    Blob
};

// The type of a packet column's type name; Unknown for a name it does not know.
FieldType fieldTypeFromWire(QStringView name);

// Converts `value` to the storage form of `type` (qint32 for SmallInt and
// Integer, qint64, double, QString, bool, QDateTime, QByteArray). Null and
// invalid values give an invalid QVariant (NULL). Throws DataSetError, naming
// `what`, for a value that does not convert (text that is no number, ...).
QVariant coerceValue(const QVariant &value, FieldType type, const QString &what);

// The value readers shared by fields and parameters. NULL reads as 0, "" or
// false; a text that is no number throws DataSetError.
QString variantAsString(const QVariant &value);
qint64 variantAsInt64(const QVariant &value);
int variantAsInteger(const QVariant &value);
double variantAsFloat(const QVariant &value);
bool variantAsBoolean(const QVariant &value);
QDateTime variantAsDateTime(const QVariant &value);

// One column of a ClientDataSet: a field delivered by the server's packet or a
// calculated field that the dataset's OnCalcFields handler fills. Reading a
// field gives its value in the dataset's active record (the current record;
// inside OnCalcFields and a filter, the record being computed or tested); an
// empty or closed dataset reads NULL. Writing needs the edit or insert state
// (calculated fields are written inside OnCalcFields).
//
// A dataset keeps its Field objects for its whole life: a reference from
// FieldByName stays valid over Close and Open, and a field that the next
// packet does not carry reads NULL.
class Field
{
public:
    Field(const Field &) = delete;
    Field &operator=(const Field &) = delete;

    ClientDataSet &DataSet() const { return *m_dataSet; }
    QString FieldName() const { return m_name; }
    FieldType DataType() const { return m_type; }
    // The declared text length of a text field (0 when none is declared).
    // Longer texts written into the field are cut to it. A size set here
    // holds over reopening, in place of the size the packet declares.
    int Size() const { return m_size; }
    void setSize(int size) { m_size = m_sizeOverride = size; }
    bool Required() const { return m_required; }
    bool IsKey() const { return m_key; }
    // Expressions of the server's query and the server's own calculated
    // columns are read-only; writing one throws.
    bool ReadOnly() const { return m_readOnly; }
    void setReadOnly(bool readOnly) { m_readOnly = readOnly; }
    bool Calculated() const { return m_calculated; }
    // An internal field: kept on the client with each record, written by
    // the window at any time (no edit state, no change log) and kept until
    // the dataset closes.
    bool Internal() const { return m_internal; }
    // The column title in grids; the field name unless set.
    QString DisplayLabel() const { return m_label.isEmpty() ? m_name : m_label; }
    void setDisplayLabel(const QString &label);
    // Position among the dataset's fields (the model column), -1 while the
    // field is not part of the open dataset.
    int Index() const { return m_column; }

    QVariant Value() const;
    bool IsNull() const;
    QString AsString() const { return variantAsString(Value()); }
    int AsInteger() const { return variantAsInteger(Value()); }
    qint64 AsInt64() const { return variantAsInt64(Value()); }
    double AsFloat() const { return variantAsFloat(Value()); }
    bool AsBoolean() const { return variantAsBoolean(Value()); }
    QDateTime AsDateTime() const { return variantAsDateTime(Value()); }

    // Writers: the value is converted to the field's type (a text into an
    // integer field must be a number).
    void setValue(const QVariant &value);
    void setAsString(const QString &value) { setValue(value); }
    void setAsInteger(int value) { setValue(value); }
    void setAsInt64(qint64 value) { setValue(value); }
    void setAsFloat(double value) { setValue(value); }
    void setAsBoolean(bool value) { setValue(value); }
    void setAsDateTime(const QDateTime &value) { setValue(value); }
    void Clear() { setValue(QVariant()); }

private:
    friend class ClientDataSet;
    Field(ClientDataSet *dataSet, const QString &name) : m_dataSet(dataSet), m_name(name) {}

    ClientDataSet *m_dataSet;
    QString m_name;
    QString m_label;
    FieldType m_type = FieldType::Unknown;
    int m_size = 0;
    int m_sizeOverride = -1; // a size the client set, kept over reopening
    bool m_required = false;
    bool m_key = false;
    bool m_readOnly = false;
    bool m_calculated = false;
    bool m_internal = false;
    int m_slot = -1;   // index into the record's values (data) or calculated values
    int m_column = -1; // model column; -1 while not part of the open dataset
};

} // namespace korvalis

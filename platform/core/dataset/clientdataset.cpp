/*
 * Holds a table of records fetched from a named provider over a connection and exposes it as a Qt
 * table model. Each fetched record reads its cells from a shared row store until it is first
 * edited, then keeps its own copy. Records made by Insert or Append always keep their own values.
 * A view is built from the records by the master range, the filter and the index order, and the
 * cursor, BOF and EOF refer to rows of that view. Edits, inserts and deletes are held locally
 * until ApplyUpdates sends them as one delta, and calculated fields are computed lazily per record
 * through OnCalcFields. A detail dataset follows its master's current record, either by refetching
 * with parameters or by narrowing its own rows.
 */
#include "platform/core/dataset/clientdataset.h"

#include "platform/core/wire/value.h"

#include <QCborArray>
#include <QCollator>
#include <QLocale>
#include <algorithm>

namespace korvalis {

// Whether a record was fetched as it is, made here, or edited (a member of
// ClientDataSet::Record, so not in the unnamed namespace below).
enum class RecordStatus
{
    Unchanged,
    // Set by Post on a record made by Insert or Append, and kept through later edits until
    // ApplyUpdates succeeds for it.
    Inserted,
    // Set by the first Post that changed a fetched record; ApplyUpdates sets it back to Unchanged
    // on success, or when the values match the original again.
    Modified
};

namespace {

// Key under which requests name their kind ("fetch", "exec", "apply") and under which the apply
// reply is checked for "applied".
const QString kT = QStringLiteral("t");

// An invalid QVariant and a null one count alike, so a cell never set and a NULL from the server
// compare as equal.
bool isNull(const QVariant &v)
{
    return !v.isValid() || v.isNull();
}

// Two nulls are equal, a null and a non-null differ, and otherwise QVariant equality decides.
// ApplyUpdates uses this to find changed columns, and masterChanged uses it to tell whether the
// master's key values moved.
bool sameValue(const QVariant &a, const QVariant &b)
{
    const bool an = isNull(a), bn = isNull(b);
    if (an || bn)
        return an == bn;
    return a == b;
}

// Built once on first use; later calls return the same collator. With numeric mode off, digits
// compare as characters, so "item10" sorts before "item9" because '1' comes before '9'.
const QCollator &textCollator()
{
    static const QCollator collator = [] {
        QCollator c{QLocale(QLocale::Persian, QLocale::Iran)};
        c.setNumericMode(false);
        return c;
    }();
    return collator;
}

// Orders values of one field: NULL first, numbers by value, texts by the
// Persian collation, Booleans false before true.
int compareValues(const QVariant &a, const QVariant &b, FieldType type)
{
    // Returns -1, 0 or 1, and the type of the field, not of the values, picks how to compare. Two
    // nulls compare equal, and a null sorts before any value.
    const bool an = isNull(a), bn = isNull(b);
    if (an || bn)
        return an == bn ? 0 : (an ? -1 : 1);
    switch (type) {
    case FieldType::SmallInt:
    case FieldType::Integer:
    case FieldType::LargeInt:
    // Booleans go through toLongLong, so false (0) sorts before true (1).
    case FieldType::Boolean: {
        const qint64 x = a.toLongLong(), y = b.toLongLong();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    case FieldType::Float: {
        const double x = a.toDouble(), y = b.toDouble();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    case FieldType::DateTime: {
        const QDateTime x = a.toDateTime(), y = b.toDateTime();
        // QDateTime is compared with operator< both ways, giving 0 when neither is earlier.
        return x < y ? -1 : (y < x ? 1 : 0);
    }
    case FieldType::String:
    case FieldType::Memo:
        return textCollator().compare(a.toString(), b.toString());
    // Other types use QVariant::compare; when it reports the values as unordered, their text forms
    // are compared with the collator instead.
    default: {
        const QPartialOrdering o = QVariant::compare(a, b);
        if (o == QPartialOrdering::Less)
            return -1;
        if (o == QPartialOrdering::Greater)
            return 1;
        if (o == QPartialOrdering::Equivalent)
            return 0;
        return textCollator().compare(a.toString(), b.toString());
    }
    }
}

// The message shared by every guard in setFieldValue that needs Edit or Insert state.
QString notEditing()
{
    return QStringLiteral("Dataset not in edit or insert mode");
}

} // namespace

// A record of the dataset. A fetched record reads its values from the
// fetched rows until it is edited; from then on, and for a record made here,
// it holds values of its own.
struct ClientDataSet::Record
{
    // Allocated only through extra(), so a fetched record that was never edited or calculated
    // costs just its row index, status, flag and null pointer.
    struct More
    {
        QList<QVariant> values;   // its own values (row < 0)
        QList<QVariant> calc;     // calculated values
        QList<QVariant> original; // a modified record's values as last fetched or applied
    };

    // cellValue and recordValues choose the row store or more->values by the sign of this field.
    int row = -1; // its row in the fetched rows; -1 once it holds values of its own
    RecordStatus status = RecordStatus::Unchanged;
    // False until computeCalcFields runs for the record; setFieldValue, Post and Cancel clear it
    // so the next read of a calculated field recomputes it.
    bool calcValid = false;
    std::unique_ptr<More> more;

    // Creates the extra storage on first use. Callers that read more-> directly rely on an earlier
    // call here having created it.
    More &extra()
    {
        if (!more)
            more = std::make_unique<More>();
        return *more;
    }
};

// A deleted record's values as the server last had them, sent as the "old" row of a delete by
// ApplyUpdates.
struct ClientDataSet::DeletedRow
{
    QList<QVariant> values;
};

// Brackets a model reset. Left by an exception, it empties the view (the
// cursor on nothing) before the views hear of the reset.
class ClientDataSet::ResetScope
{
public:
    // beginResetModel runs here, and exactly one endResetModel follows, either from end() or from
    // the destructor.
    explicit ResetScope(ClientDataSet *dataSet) : m_dataSet(dataSet) { m_dataSet->beginResetModel(); }
    // Reached without end() only when the scope is left by an exception. The view and cursor are
    // emptied first, so views rebuilt after the reset find no rows that point at records being
    // replaced. m_records and the field bindings are left as they are.
    ~ResetScope()
    {
        if (m_ended)
            return;
        m_dataSet->m_view.clear();
        m_dataSet->m_cursor = -1;
        m_dataSet->m_eof = m_dataSet->m_bof = true;
        m_dataSet->endResetModel();
    }
    // Marks the reset finished so the destructor does nothing; callers call this once the view and
    // flags are consistent.
    void end()
    {
        m_ended = true;
        m_dataSet->endResetModel();
    }
    ResetScope(const ResetScope &) = delete;
    ResetScope &operator=(const ResetScope &) = delete;

private:
    ClientDataSet *m_dataSet;
    bool m_ended = false;
};

// Makes a record the active one (the one fields read) for the life of the scope.
class ClientDataSet::ActiveRecordScope
{
public:
    // activeRecord prefers m_calcRecord over the cursor, so field reads inside OnCalcFields or a
    // filter see this record. Saving and restoring the previous one lets scopes nest, for example
    // a filter reading a calculated field.
    ActiveRecordScope(const ClientDataSet *dataSet, Record *record)
        : m_dataSet(dataSet), m_saved(dataSet->m_calcRecord)
    {
        m_dataSet->m_calcRecord = record;
    }
    ~ActiveRecordScope() { m_dataSet->m_calcRecord = m_saved; }
    ActiveRecordScope(const ActiveRecordScope &) = delete;
    ActiveRecordScope &operator=(const ActiveRecordScope &) = delete;

private:
    const ClientDataSet *m_dataSet;
    Record *m_saved;
};

ClientDataSet::ClientDataSet(QObject *parent) : QAbstractTableModel(parent) {}

ClientDataSet::ClientDataSet(const QString &name, QObject *parent) : QAbstractTableModel(parent)
{
    setObjectName(name);
}

// Unlinks from the master's detail list and clears each live detail's master pointer; QPointer
// entries whose detail is already gone are skipped.
ClientDataSet::~ClientDataSet()
{
    if (m_master)
        m_master->m_details.removeAll(QPointer<ClientDataSet>(this));
    for (const QPointer<ClientDataSet> &d : std::as_const(m_details))
        if (d)
            d->m_master = nullptr;
}

// ---- source -----------------------------------------------------------------------

void ClientDataSet::setCommandText(const QString &statement)
{
    // Setting the same statement keeps the parameters, while a different one discards all of them.
    if (statement == m_commandText)
        return;
    m_commandText = statement;
    m_params.clear();
}

// The result depends only on whether a statement is set: with one, the name goes through
// CreateParam with an unknown type, and without one, through the list's own lookup.
Param &ClientDataSet::ParamByName(const QString &name)
{
    if (!m_commandText.isEmpty())
        return m_params.CreateParam(FieldType::Unknown, name);
    return m_params.ParamByName(name);
}

// ---- fields -----------------------------------------------------------------------

// The parameters a window has set, by name; the others take the server's
// defaults.
namespace {
// Shared by every ClientDataSet in the process and off until setRefuseUnsetParams turns it on.
bool g_refuseUnsetParams = false;
} // namespace

void ClientDataSet::setRefuseUnsetParams(bool refuse)
{
    g_refuseUnsetParams = refuse;
}

// Called by fetchPacket and Execute before any request is sent. With the switch on, the first
// parameter never assigned throws, naming the dataset and the parameter.
void ClientDataSet::checkParamsSet() const
{
    if (!g_refuseUnsetParams)
        return;
    for (int i = 0; i < m_params.Count(); ++i) {
        if (!m_params[i].Assigned())
            throw DataSetError(QStringLiteral("%1: opened with parameter '%2' never set")
                                   .arg(objectName(), m_params[i].Name()));
    }
}

// Each assigned parameter goes out as a map with "n" (name) and "v" (value in wire form).
// Unassigned ones are left out entirely rather than sent as null.
QCborArray ClientDataSet::assignedParams() const
{
    QCborArray params;
    for (int i = 0; i < m_params.Count(); ++i) {
        const Param &p = m_params[i];
        if (!p.Assigned())
            continue;
        QCborMap entry;
        entry.insert(QStringLiteral("n"), p.Name());
        entry.insert(QStringLiteral("v"), wire::toCbor(p.Value()));
        params.append(entry);
    }
    return params;
}

// While open, the lowercase index gives the field bound to the first column of that name,
// calculated fields included. While closed, the store is scanned and the first field with a
// matching name is returned, which may be one kept from an earlier open.
Field *ClientDataSet::FindField(const QString &name) const
{
    if (Active())
        return m_fieldIndex.value(name.toLower());
    for (const auto &f : m_fieldStore)
        if (f->m_name.compare(name, Qt::CaseInsensitive) == 0)
            return f.get();
    return nullptr;
}

Field &ClientDataSet::FieldByName(const QString &name)
{
    if (Field *f = FindField(name))
        return *f;
    throw DataSetError(QStringLiteral("%1: Field '%2' not found").arg(objectName(), name));
}

// A calculated field of the same name already in the store is returned even while open; only a new
// one requires the dataset to be closed. Its slot and column are assigned by the next loadPacket.
Field &ClientDataSet::addCalcField(const QString &name, FieldType type, int size)
{
    for (const auto &f : m_fieldStore)
        if (f->m_calculated && f->m_name.compare(name, Qt::CaseInsensitive) == 0)
            return *f;
    if (Active())
        throw DataSetError(QStringLiteral("Cannot perform this operation on an open dataset"));
    m_fieldStore.push_back(std::unique_ptr<Field>(new Field(this, name)));
    Field &f = *m_fieldStore.back();
    f.m_type = type;
    f.m_size = size;
    f.m_calculated = true;
    f.m_readOnly = false;
    return f;
}

// An internal field keeps its value across recalculations and can be written outside Edit and
// Insert; see computeCalcFields and setFieldValue.
Field &ClientDataSet::addInternalField(const QString &name, FieldType type, int size)
{
    Field &f = addCalcField(name, type, size);
    f.m_internal = true;
    return f;
}

// When no field has the name, a Field is created unbound, so a size can be set before opening.
// loadPacket later binds it to the column of the same name.
void ClientDataSet::setFieldSize(const QString &name, int size)
{
    Field *field = nullptr;
    for (const auto &f : m_fieldStore)
        if (f->m_name.compare(name, Qt::CaseInsensitive) == 0) {
            field = f.get();
            break;
        }
    if (!field) {
        m_fieldStore.push_back(std::unique_ptr<Field>(new Field(this, name)));
        field = m_fieldStore.back().get();
    }
    field->setSize(size);
}

// Precondition: slot is a data slot below the data field count, and a record without a row has its
// extra storage.
QVariant ClientDataSet::cellValue(const Record *record, int slot) const
{
    return record->row >= 0 ? m_rows.value(record->row, slot) : record->more->values.at(slot);
}

// Returns a copy of the whole row, whether it lives in the store or in the record's own list.
QList<QVariant> ClientDataSet::recordValues(const Record *record) const
{
    return record->row >= 0 ? m_rows.row(record->row) : record->more->values;
}

// Copy on first write: a fetched record's row is copied into its own list and row becomes -1, so
// from then on every read goes to the copy and the shared row store stays untouched.
QList<QVariant> &ClientDataSet::ownValues(Record *record)
{
    if (record->row >= 0) {
        record->extra().values = m_rows.row(record->row);
        record->row = -1;
    }
    return record->more->values;
}

// Null when the cursor is -1 or past the view, for example just after the last row was removed.
ClientDataSet::Record *ClientDataSet::currentRecord() const
{
    return m_cursor >= 0 && m_cursor < m_view.size() ? m_view.at(m_cursor) : nullptr;
}

ClientDataSet::Record *ClientDataSet::activeRecord() const
{
    return m_calcRecord ? m_calcRecord : currentRecord();
}

// A 1-based position in the view, or 0 when there is no record. It is found by a linear search,
// even for the current record.
int ClientDataSet::ActiveRecNo() const
{
    Record *record = activeRecord();
    return record ? int(m_view.indexOf(record)) + 1 : 0;
}

void ClientDataSet::computeCalcFields(Record *record) const
{
    // Internal values outlive a recalculation; the others are computed anew.
    QList<QVariant> calc(m_calcFieldCount);
    // Internal values are carried over only when the old list has the current calc field count;
    // after a reopen that changed the number of calculated fields, they start null.
    if (record->more && record->more->calc.size() == m_calcFieldCount)
        for (const auto &f : m_fieldStore)
            if (f->m_internal && f->m_slot >= 0)
                calc[f->m_slot] = record->more->calc.at(f->m_slot);
    record->extra().calc = std::move(calc);
    record->calcValid = true; // reading a calculated field inside the handler reads what it has so far
    // Without a handler or calculated fields the list stays all null, apart from the internal
    // values carried over.
    if (!OnCalcFields || m_calcFieldCount == 0)
        return;
    ActiveRecordScope scope(this, record);
    // m_inCalc is restored to its previous value on both the normal and the exception path, so
    // nested calculations and a throwing handler leave the flag as it was.
    const bool wasInCalc = m_inCalc;
    m_inCalc = true;
    try {
        OnCalcFields(*const_cast<ClientDataSet *>(this));
    } catch (...) {
        m_inCalc = wasInCalc;
        throw;
    }
    m_inCalc = wasInCalc;
}

// Computes lazily: the first read of any calculated field of a record runs the handler once for
// all of them.
const QVariant &ClientDataSet::calcValue(Record *record, int slot) const
{
    if (!record->calcValid)
        computeCalcFields(record);
    return record->more->calc.at(slot);
}

// A field not bound to a column, for example after Close, and a missing record both read as an
// invalid QVariant rather than throwing.
QVariant ClientDataSet::fieldValue(const Field &field) const
{
    if (field.m_column < 0)
        return QVariant();
    Record *record = activeRecord();
    if (!record)
        return QVariant();
    if (field.m_calculated)
        return calcValue(record, field.m_slot);
    return cellValue(record, field.m_slot);
}

void ClientDataSet::setFieldValue(Field &field, const QVariant &value)
{
    checkActive();
    if (field.m_column < 0)
        throw DataSetError(QStringLiteral("%1: Field '%2' not found").arg(objectName(), field.m_name));
    const QString what = QStringLiteral("Field '%1'").arg(field.m_name);
    // Internal fields may be written in Browse state and outside the handler. The value goes
    // straight into the calc list, without Edit state, without m_modified and without change
    // notification, and only that single cell is signalled.
    if (field.m_internal && !m_inCalc) {
        Record *record = activeRecord();
        if (!record)
            throw DataSetError(QStringLiteral("%1: no current record").arg(objectName()));
        if (!record->calcValid)
            computeCalcFields(record);
        record->more->calc[field.m_slot] = coerceValue(value, field.m_type, what);
        // The current record's row is known; a walk over every row writing
        // one field stays linear.
        const int row = record == currentRecord() ? m_cursor : int(m_view.indexOf(record));
        if (row >= 0)
            emit QAbstractItemModel::dataChanged(index(row, field.m_column), index(row, field.m_column));
        return;
    }
    // Other calculated fields are writable inside OnCalcFields or while editing. Inside the
    // handler no row signal is sent, because the handler runs during a read.
    if (field.m_calculated) {
        if (!m_inCalc && m_state != DataSetState::Edit && m_state != DataSetState::Insert)
            throw DataSetError(notEditing());
        Record *record = activeRecord();
        if (!record)
            throw DataSetError(notEditing());
        if (!record->calcValid)
            computeCalcFields(record);
        record->more->calc[field.m_slot] = coerceValue(value, field.m_type, what);
        if (!m_inCalc)
            emitRowChanged(record);
        return;
    }
    // Data fields need Edit or Insert state with an edit record, and cannot be written from inside
    // OnCalcFields.
    if (m_inCalc || (m_state != DataSetState::Edit && m_state != DataSetState::Insert) || !m_editRecord)
        throw DataSetError(notEditing());
    if (field.m_readOnly)
        throw DataSetError(QStringLiteral("Field '%1' cannot be modified").arg(field.m_name));
    QVariant v = coerceValue(value, field.m_type, what);
    // Strings longer than a positive size are cut to it; with size 5, "abcdefg" is stored as
    // "abcde". Memo values are not cut.
    if (field.m_size > 0 && (field.m_type == FieldType::String) && v.toString().size() > field.m_size)
        v = v.toString().left(field.m_size);
    // ownValues detaches a fetched record before the write, so the row store keeps the values as
    // fetched.
    ownValues(m_editRecord)[field.m_slot] = v;
    // Calculated values may depend on the field just written, so they are recomputed on the next
    // read.
    m_editRecord->calcValid = false;
    m_modified = true;
    emitRowChanged(m_editRecord);
    notifyDataChange(&field);
}

// Only a field bound to a column has a header to refresh.
void ClientDataSet::fieldLabelChanged(const Field &field)
{
    if (field.m_column >= 0)
        emit headerDataChanged(Qt::Horizontal, field.m_column, field.m_column);
}

// Signals every column of the record's row; a record not in the view, or a dataset without fields,
// signals nothing.
void ClientDataSet::emitRowChanged(Record *record)
{
    const int row = int(m_view.indexOf(record));
    if (row >= 0 && !m_fields.isEmpty())
        emit QAbstractItemModel::dataChanged(index(row, 0), index(row, int(m_fields.size()) - 1));
}

// ---- opening and closing ----------------------------------------------------------

void ClientDataSet::checkActive() const
{
    // Throws with the dataset's name when it is closed; most public operations call this first.
    if (!Active())
        throw DataSetError(
            QStringLiteral("%1: Cannot perform this operation on a closed dataset").arg(objectName()));
}

// A pending edit or insert is posted when something was changed and cancelled otherwise, so an
// untouched new record disappears when the user moves away.
void ClientDataSet::checkBrowseMode()
{
    if (m_state == DataSetState::Edit || m_state == DataSetState::Insert) {
        if (m_modified)
            Post();
        else
            Cancel();
    }
}

void ClientDataSet::setActive(bool active)
{
    if (active)
        Open();
    else
        Close();
}

// The request carries the provider, the statement when one is set, and the assigned parameters.
// Parameter checking happens before anything is sent.
DecodedPacket ClientDataSet::fetchPacket()
{
    if (!m_connection || m_providerName.isEmpty())
        throw DataSetError(QStringLiteral("%1: Missing data provider or data packet").arg(objectName()));
    QCborMap request;
    request.insert(kT, QStringLiteral("fetch"));
    request.insert(QStringLiteral("prov"), m_providerName);
    if (!m_commandText.isEmpty())
        request.insert(QStringLiteral("stmt"), m_commandText);
    checkParamsSet();
    request.insert(QStringLiteral("params"), assignedParams());
    // The packet is read from the reply's bytes into the row store while
    // they arrive.
    DecodedPacket packet;
    PacketStreamReader reader(&packet);
    m_connection->requestStream(request, reader);
    // Any reply type other than "packet" is reported as a protocol ServerError.
    if (packet.type != QLatin1String("packet"))
        throw ServerError(QStringLiteral("proto"),
                          QStringLiteral("Unexpected reply to a fetch: %1").arg(packet.type));
    return packet;
}

// Pointers into the fetched array and the made records go first, then the storage they point at.
// The view is not touched here; callers clear or rebuild it.
void ClientDataSet::dropRecords()
{
    m_records.clear();
    m_madeRecords.clear();
    m_fetchedRecords.reset();
    m_rows.reset({});
}

// Field objects are reused across opens: every field is first unbound, then each packet column
// binds the first unbound non-calculated field with that name, and a new Field is made only when
// none matches. Fields left unmatched stay unbound and read as invalid.
void ClientDataSet::loadPacket(DecodedPacket &packet)
{
    for (const auto &f : m_fieldStore)
        f->m_column = f->m_slot = -1;
    m_fields.clear();
    m_fieldIndex.clear();

    const QList<PacketColumnInfo> &cols = packet.columns;
    for (qsizetype c = 0; c < cols.size(); ++c) {
        const PacketColumnInfo &col = cols.at(c);
        const QString &name = col.name;
        Field *field = nullptr;
        for (const auto &f : m_fieldStore)
            if (!f->m_calculated && f->m_column < 0 && f->m_name.compare(name, Qt::CaseInsensitive) == 0) {
                field = f.get();
                break;
            }
        if (!field) {
            m_fieldStore.push_back(std::unique_ptr<Field>(new Field(this, name)));
            field = m_fieldStore.back().get();
        }
        field->m_name = name;
        field->m_type = col.type;
        // A size set with setFieldSize takes precedence over the packet's size.
        field->m_size = field->m_sizeOverride >= 0 ? field->m_sizeOverride : col.size;
        field->m_required = col.required;
        field->m_key = col.key;
        field->m_readOnly = col.readOnly;
        // A data field's slot equals its column, so its value sits at that index in both the row
        // store and the record's own values.
        field->m_slot = field->m_column = int(c);
        m_fields.append(field);
        // A name repeated in a packet finds its first column.
        if (!m_fieldIndex.contains(name.toLower()))
            m_fieldIndex.insert(name.toLower(), field);
    }
    m_dataFieldCount = int(m_fields.size());

    // Calculated fields are numbered from 0 in their own list and placed as columns after all data
    // columns. With 4 data columns and 2 calculated fields, the latter get slots 0 and 1 and
    // columns 4 and 5.
    m_calcFieldCount = 0;
    for (const auto &f : m_fieldStore) {
        if (!f->m_calculated)
            continue;
        f->m_slot = m_calcFieldCount++;
        f->m_column = int(m_fields.size());
        m_fields.append(f.get());
        if (!m_fieldIndex.contains(f->m_name.toLower()))
            m_fieldIndex.insert(f->m_name.toLower(), f.get());
    }

    dropRecords();
    m_deleted.clear();
    // The packet's rows move into the store; each fetched record is then given its row index, with
    // one array holding them all.
    m_rows = std::move(packet.rows);
    const qsizetype count = m_rows.rowCount();
    m_fetchedRecords = std::make_unique<Record[]>(size_t(count));
    m_records.reserve(size_t(count));
    for (qsizetype i = 0; i < count; ++i) {
        m_fetchedRecords[size_t(i)].row = int(i);
        m_records.push_back(&m_fetchedRecords[size_t(i)]);
    }
}

// BeforeOpen runs first, then master parameters are set when the detail fetches per master record,
// then the fetch. A failed fetch throws before the model reset begins, leaving the dataset closed.
void ClientDataSet::Open()
{
    if (Active())
        return;
    if (BeforeOpen)
        BeforeOpen(*this);
    if (m_master && m_packetRecords == 0)
        setMasterParams();
    DecodedPacket packet = fetchPacket();
    {
        ResetScope reset(this);
        loadPacket(packet);
        m_state = DataSetState::Browse;
        m_editRecord = nullptr;
        m_modified = false;
        m_updateErrors.clear();
        try {
            rebuildView(nullptr, 0); // runs the filter, which may throw
        } catch (...) {
            // A throwing filter leaves the dataset closed with no records; the reset scope then
            // empties the view and ends the reset.
            m_state = DataSetState::Inactive;
            dropRecords();
            throw;
        }
        // A fresh open starts at the first row, with EOF set only when nothing passed the range
        // and filter.
        m_bof = true;
        m_eof = m_view.isEmpty();
        reset.end();
    }
    // The scroll handler runs only when there is a record to be on; details are then forced to
    // follow the new data.
    emit currentRowChanged(m_cursor);
    if (AfterOpen)
        AfterOpen(*this);
    if (!IsEmpty() && AfterScroll)
        AfterScroll(*this);
    notifyDataChange(nullptr);
    notifyDetails(true);
}

// Discards everything held locally, pending edits and unapplied changes included, without asking.
void ClientDataSet::Close()
{
    if (!Active())
        return;
    if (BeforeClose)
        BeforeClose(*this);
    beginResetModel();
    m_state = DataSetState::Inactive;
    m_editRecord = nullptr;
    m_modified = false;
    m_savedValues.clear();
    m_view.clear();
    dropRecords();
    m_deleted.clear();
    m_cursor = -1;
    m_eof = m_bof = true;
    m_hasFetchedMaster = false;
    m_updateErrors.clear();
    // Unbinding every field makes later lookups scan the store and makes reads return invalid
    // values until the next open.
    for (Field *f : std::as_const(m_fields))
        f->m_column = f->m_slot = -1;
    m_fields.clear();
    m_fieldIndex.clear();
    endResetModel();
    emit currentRowChanged(-1);
    if (AfterClose)
        AfterClose(*this);
    notifyDetails(true);
}

// Reloads from the server and keeps the cursor's row number rather than the record, clamped to the
// new view. With the cursor on row 7 and 5 rows after the reload, it lands on row 4.
void ClientDataSet::refetch()
{
    if (m_master && m_packetRecords == 0)
        setMasterParams();
    DecodedPacket packet = fetchPacket();
    const int oldRow = m_cursor;
    {
        ResetScope reset(this);
        loadPacket(packet);
        m_editRecord = nullptr;
        m_modified = false;
        rebuildView(nullptr, oldRow);
        // BOF is set when the cursor ends on the first row or on none.
        m_bof = m_cursor <= 0;
        m_eof = m_view.isEmpty();
        reset.end();
    }
    emit currentRowChanged(m_cursor);
}

// Any edit in progress is posted or cancelled first; changes not yet applied block the refresh
// with an error instead of being lost.
void ClientDataSet::Refresh()
{
    checkActive();
    checkBrowseMode();
    if (ChangeCount() > 0)
        throw DataSetError(QStringLiteral("Must apply updates before refreshing data"));
    refetch();
    notifyDataChange(nullptr);
    notifyDetails(true);
}

// Discards every cached change: loadPacket replaces all records and deleted rows with the server's
// current data.
void ClientDataSet::CancelUpdates()
{
    checkActive();
    if (m_state == DataSetState::Edit || m_state == DataSetState::Insert)
        Cancel();
    m_updateErrors.clear();
    refetch();
    notifyDataChange(nullptr);
    notifyDetails(true);
}

// Sends the statement for execution, with no rows coming back. The result is the reply's "rows"
// value, checked to lie between 0 and INT_MAX, and 0 when the check yields nothing.
int ClientDataSet::Execute()
{
    if (!m_connection || m_providerName.isEmpty())
        throw DataSetError(QStringLiteral("%1: Missing data provider or data packet").arg(objectName()));
    QCborMap request;
    request.insert(kT, QStringLiteral("exec"));
    request.insert(QStringLiteral("prov"), m_providerName);
    request.insert(QStringLiteral("stmt"), m_commandText);
    checkParamsSet();
    request.insert(QStringLiteral("params"), assignedParams());
    const QCborMap reply = m_connection->request(request);
    return int(wire::checkedInteger(reply.value(QStringLiteral("rows")), 0, std::numeric_limits<int>::max())
                   .value_or(0));
}

// ---- view -------------------------------------------------------------------------

QList<Field *> ClientDataSet::fieldList(const QString &names, bool required) const
{
    QList<Field *> list;
    const QStringList parts = names.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (const QString &part : parts) {
        Field *f = m_fieldIndex.value(part.trimmed().toLower());
        if (!f) {
            if (required)
                throw DataSetError(
                    QStringLiteral("%1: Field '%2' not found").arg(objectName(), part.trimmed()));
            return {};
        }
        list.append(f);
    }
    return list;
}

bool ClientDataSet::hasRange() const
{
    return m_master && !m_masterFields.trimmed().isEmpty();
}

// Always one entry per master field name. They are all null when the master is closed or has no
// current record, and a name missing from the master leaves its entry null.
QList<QVariant> ClientDataSet::masterValues() const
{
    const QStringList names = m_masterFields.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    QList<QVariant> values(names.size());
    if (!m_master || !m_master->Active() || !m_master->currentRecord())
        return values;
    for (qsizetype i = 0; i < names.size(); ++i)
        if (Field *f = m_master->FindField(names.at(i).trimmed()))
            values[i] = f->Value();
    return values;
}

// The detail's link to its master: its key fields (the index fields, else
// the fields named like the master fields) and the master's current values
// in the key fields' types. Without a usable link nothing is left out.
ClientDataSet::Range ClientDataSet::range() const
{
    Range r;
    if (!hasRange())
        return r;
    const QStringList masterNames = m_masterFields.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    // The index fields are tried first, then the master field names. Only the first keys are kept,
    // one per master field: with master fields "ID" and index "CustID;Name", the single key is
    // CustID.
    QList<Field *> keys = fieldList(m_indexFieldNames, false);
    if (keys.size() < masterNames.size())
        keys = fieldList(m_masterFields, false);
    if (keys.size() < masterNames.size())
        return r;
    keys.resize(masterNames.size());
    r.active = true;
    r.keys = keys;
    const QList<QVariant> values = masterValues();
    for (qsizetype i = 0; i < keys.size(); ++i) {
        QVariant v;
        // A master value that cannot take the key's type becomes null, which inRange then matches
        // against no record.
        try {
            v = coerceValue(values.at(i), keys.at(i)->m_type, QString());
        } catch (const DataSetError &) {
        }
        r.values.append(v);
    }
    return r;
}

// A null on either side excludes the record, so a master with a null key value shows an empty
// detail.
bool ClientDataSet::inRange(Record *record, const Range &r) const
{
    if (!r.active)
        return true;
    for (qsizetype i = 0; i < r.keys.size(); ++i) {
        Field *f = r.keys.at(i);
        const QVariant mine = f->m_calculated ? calcValue(record, f->m_slot) : cellValue(record, f->m_slot);
        if (isNull(r.values.at(i)) || isNull(mine) || compareValues(mine, r.values.at(i), f->m_type) != 0)
            return false;
    }
    return true;
}

// The predicate reads fields through the active record scope, so it sees this record rather than
// the cursor's.
bool ClientDataSet::passesFilter(Record *record)
{
    if (!m_filtered || !m_filter)
        return true;
    ActiveRecordScope scope(this, record);
    return m_filter(*this);
}

void ClientDataSet::sortView()
{
    if (m_indexFieldNames.trimmed().isEmpty())
        return;
    const QList<Field *> keys = fieldList(m_indexFieldNames, false);
    if (keys.isEmpty())
        return;
    // One flag covers every key: descending reverses all index fields, not just the first.
    const bool descending = m_descending;
    // The key values are read once per record, then the records ordered by them.
    const size_t width = size_t(keys.size());
    const size_t count = size_t(m_view.size());
    std::vector<QVariant> values(count * width);
    for (size_t r = 0; r < count; ++r) {
        Record *record = m_view.at(qsizetype(r));
        for (size_t k = 0; k < width; ++k) {
            const Field *f = keys.at(qsizetype(k));
            values[r * width + k] =
                f->m_calculated ? calcValue(record, f->m_slot) : cellValue(record, f->m_slot);
        }
    }
    std::vector<size_t> order(count);
    for (size_t r = 0; r < count; ++r)
        order[r] = r;
    // Stable sorting keeps records with equal keys in their previous view order, which rebuildView
    // takes from m_records.
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        for (size_t k = 0; k < width; ++k) {
            const int c =
                compareValues(values[a * width + k], values[b * width + k], keys.at(qsizetype(k))->m_type);
            if (c != 0)
                return descending ? c > 0 : c < 0;
        }
        return false;
    });
    QList<Record *> sorted;
    sorted.reserve(qsizetype(count));
    for (size_t r : order)
        sorted.append(m_view.at(qsizetype(r)));
    m_view = std::move(sorted);
}

// Rebuilt from every record in m_records order, then sorted. The cursor goes to keep's new row
// when keep survived; otherwise it goes to fallbackRow, clamped to the view.
void ClientDataSet::rebuildView(Record *keep, int fallbackRow)
{
    m_view.clear();
    m_view.reserve(qsizetype(m_records.size()));
    const Range link = range();
    const bool filter = m_filtered && m_filter;
    for (Record *r : m_records)
        if (inRange(r, link) && (!filter || passesFilter(r)))
            m_view.append(r);
    sortView();
    int row = keep ? int(m_view.indexOf(keep)) : -1;
    if (row < 0)
        row = std::clamp(fallbackRow, 0, int(m_view.size()) - 1);
    m_cursor = m_view.isEmpty() ? -1 : row;
}

// Rebuilds the view (model reset) keeping `keep` current when it stays in it.
void ClientDataSet::resetView(Record *keep, int fallbackRow)
{
    ResetScope reset(this);
    rebuildView(keep, fallbackRow);
    reset.end();
    emit currentRowChanged(m_cursor);
}

// Returns to the first row, firing BeforeScroll and the after-move notifications as any cursor
// move does.
void ClientDataSet::refilter()
{
    if (!Active())
        return;
    checkBrowseMode();
    if (BeforeScroll)
        BeforeScroll(*this);
    const int old = m_cursor;
    resetView(nullptr, 0);
    m_bof = true;
    m_eof = m_view.isEmpty();
    afterMove(old);
}

// Refilters only while the filter is switched on; a predicate stored with the filter off waits for
// setFiltered(true).
void ClientDataSet::setFilter(FilterPredicate predicate)
{
    m_filter = std::move(predicate);
    if (m_filtered)
        refilter();
}

// Switching has an effect only when a predicate is present.
void ClientDataSet::setFiltered(bool filtered)
{
    if (filtered == m_filtered)
        return;
    m_filtered = filtered;
    if (m_filter)
        refilter();
}

// When open, any pending edit is settled first; the current record stays current wherever the new
// order puts it, and when it is gone its old row number is used.
void ClientDataSet::setOrder(const QString &names, bool descending)
{
    if (Active())
        checkBrowseMode();
    m_indexFieldNames = names;
    m_descending = descending;
    if (!Active())
        return;
    Record *current = currentRecord();
    resetView(current, m_cursor);
}

void ClientDataSet::setIndexFieldNames(const QString &names)
{
    setOrder(names, false);
}

// The model's column sort reorders the view by that one field's name.
void ClientDataSet::sort(int column, Qt::SortOrder order)
{
    if (column < 0 || column >= m_fields.size())
        return;
    setOrder(m_fields.at(column)->m_name, order == Qt::DescendingOrder);
}

// ---- navigation -------------------------------------------------------------------

void ClientDataSet::afterMove(int oldRow)
{
    Q_UNUSED(oldRow);
    emit currentRowChanged(m_cursor);
    if (AfterScroll)
        AfterScroll(*this);
    notifyDataChange(nullptr);
    notifyDetails(false);
}

// The row is clamped to the view. BOF and EOF come from the caller's flags, or are both set when
// the view is empty.
void ClientDataSet::moveTo(int row, bool first, bool last)
{
    checkActive();
    checkBrowseMode();
    if (BeforeScroll)
        BeforeScroll(*this);
    const int old = m_cursor;
    m_cursor = m_view.isEmpty() ? -1 : std::clamp(row, 0, int(m_view.size()) - 1);
    m_bof = first || m_view.isEmpty();
    m_eof = last || m_view.isEmpty();
    afterMove(old);
}

void ClientDataSet::First()
{
    moveTo(0, true, false);
}

void ClientDataSet::Last()
{
    moveTo(int(m_view.size()) - 1, false, true);
}

// Returns how far the cursor actually moved. With 5 rows and the cursor on row 3, MoveBy(10) stops
// at row 4, sets EOF and returns 1. The scroll handlers run only when the row changes.
int ClientDataSet::MoveBy(int distance)
{
    checkActive();
    checkBrowseMode();
    // A zero distance returns at once and leaves BOF and EOF as they were.
    if (distance == 0)
        return 0;
    if (m_view.isEmpty()) {
        m_eof = m_bof = true;
        return 0;
    }
    const int old = m_cursor;
    int target = old + distance;
    bool eof = false, bof = false;
    if (target >= m_view.size()) {
        target = int(m_view.size()) - 1;
        eof = true;
    }
    if (target < 0) {
        target = 0;
        bof = true;
    }
    if (target != old && BeforeScroll)
        BeforeScroll(*this);
    m_cursor = target;
    m_eof = eof;
    m_bof = bof;
    if (target != old)
        afterMove(old);
    return target - old;
}

void ClientDataSet::Next()
{
    MoveBy(1);
}

void ClientDataSet::Prior()
{
    MoveBy(-1);
}

// recNo is 1-based; values outside the view, and the current number, are ignored without any
// event.
void ClientDataSet::setRecNo(int recNo)
{
    checkActive();
    checkBrowseMode();
    if (recNo < 1 || recNo > m_view.size() || recNo == RecNo())
        return;
    if (BeforeScroll)
        BeforeScroll(*this);
    const int old = m_cursor;
    m_cursor = recNo - 1;
    m_eof = m_bof = false;
    afterMove(old);
}

bool ClientDataSet::Locate(const QString &keyFields, const QVariant &keyValues, LocateOptions options)
{
    checkActive();
    checkBrowseMode();
    const QList<Field *> keys = fieldList(keyFields, true);
    QVariantList wanted;
    // A single key accepts either the bare value or a list holding exactly one value.
    if (keys.size() == 1)
        wanted = {keyValues.typeId() == QMetaType::QVariantList && keyValues.toList().size() == 1
                      ? keyValues.toList().first()
                      : keyValues};
    else
        wanted = keyValues.toList();
    if (keys.isEmpty() || wanted.size() != keys.size())
        throw DataSetError(QStringLiteral("%1: Locate needs one value per key field").arg(objectName()));

    // The wanted values in the fields' own types; a value that cannot be one
    // matches nothing.
    QList<QVariant> typed(keys.size());
    QList<bool> usable(keys.size(), true);
    for (qsizetype i = 0; i < keys.size(); ++i) {
        const FieldType t = keys.at(i)->m_type;
        if (t == FieldType::String || t == FieldType::Memo) {
            // Text keys take the wanted value's string form directly rather than going through
            // coerceValue.
            typed[i] = isNull(wanted.at(i)) ? QVariant() : QVariant(variantAsString(wanted.at(i)));
            continue;
        }
        try {
            typed[i] = coerceValue(wanted.at(i), t, QString());
        } catch (const DataSetError &) {
            usable[i] = false;
        }
    }
    // Any value that cannot take its key's type makes the search fail without moving the cursor.
    if (usable.contains(false))
        return false;

    const Qt::CaseSensitivity cs =
        options.testFlag(LocateOption::CaseInsensitive) ? Qt::CaseInsensitive : Qt::CaseSensitive;
    const bool partial = options.testFlag(LocateOption::PartialKey);
    for (qsizetype row = 0; row < m_view.size(); ++row) {
        Record *r = m_view.at(row);
        bool match = true;
        for (qsizetype i = 0; i < keys.size() && match; ++i) {
            Field *f = keys.at(i);
            const QVariant v = f->m_calculated ? calcValue(r, f->m_slot) : cellValue(r, f->m_slot);
            // A null matches only a null.
            if (isNull(typed.at(i)) || isNull(v)) {
                match = isNull(typed.at(i)) && isNull(v);
            } else if (f->m_type == FieldType::String || f->m_type == FieldType::Memo) {
                const QString have = v.toString(), want = typed.at(i).toString();
                // With PartialKey, a text key matches as a prefix: "Ab" finds "Abc", and case is
                // ignored only with CaseInsensitive.
                match = partial ? have.startsWith(want, cs) : have.compare(want, cs) == 0;
            } else {
                match = compareValues(v, typed.at(i), f->m_type) == 0;
            }
        }
        // The first matching row in view order wins; the cursor and the scroll events change only
        // when that row differs from the current one.
        if (match) {
            if (row != m_cursor) {
                if (BeforeScroll)
                    BeforeScroll(*this);
                const int old = m_cursor;
                m_cursor = int(row);
                m_eof = m_bof = false;
                afterMove(old);
            }
            return true;
        }
    }
    return false;
}

// ---- editing ----------------------------------------------------------------------

void ClientDataSet::insertRecord(bool append)
{
    checkActive();
    checkBrowseMode();
    if (BeforeInsert)
        BeforeInsert(*this);
    if (BeforeScroll)
        BeforeScroll(*this);
    m_madeRecords.push_back(std::make_unique<Record>());
    Record *record = m_madeRecords.back().get();
    // A new record starts with one null value per data field and no calculated values yet.
    record->extra().values.resize(m_dataFieldCount);
    int row;
    // It goes to the end when appending or when there is no current record. Otherwise it goes
    // before the current record in m_records and at the cursor's row in the view.
    if (append || m_cursor < 0) {
        row = int(m_view.size());
        m_records.push_back(record);
    } else {
        row = m_cursor;
        Record *before = m_view.at(m_cursor);
        m_records.insert(std::find(m_records.begin(), m_records.end(), before), record);
    }
    // A detail's new record belongs to the master's current record.
    const Range link = range();
    // Calculated key fields have no data slot, so only data keys take the master's values.
    for (qsizetype i = 0; i < link.keys.size(); ++i)
        if (!link.keys.at(i)->m_calculated)
            record->more->values[link.keys.at(i)->m_slot] = link.values.at(i);
    beginInsertRows(QModelIndex(), row, row);
    m_view.insert(row, record);
    endInsertRows();
    m_cursor = row;
    m_eof = m_bof = false;
    m_editRecord = record;
    m_savedValues.clear();
    m_state = DataSetState::Insert;
    // A throwing OnNewRecord removes the new record again through Cancel before the exception
    // continues.
    if (OnNewRecord) {
        try {
            OnNewRecord(*this);
        } catch (...) {
            Cancel();
            throw;
        }
    }
    // Cleared after OnNewRecord, so values set there alone do not count as a change, and
    // checkBrowseMode cancels such a record instead of posting it.
    m_modified = false;
    emit currentRowChanged(m_cursor);
    if (AfterInsert)
        AfterInsert(*this);
    if (AfterScroll)
        AfterScroll(*this);
    notifyDataChange(nullptr);
}

void ClientDataSet::Append()
{
    insertRecord(true);
}

void ClientDataSet::Insert()
{
    insertRecord(false);
}

void ClientDataSet::Edit()
{
    checkActive();
    if (m_state == DataSetState::Edit || m_state == DataSetState::Insert)
        return;
    // Editing an empty view starts an insert instead.
    if (m_view.isEmpty()) {
        Insert();
        return;
    }
    if (BeforeEdit)
        BeforeEdit(*this);
    m_editRecord = currentRecord();
    // ownValues detaches a fetched record at once, and the copy kept here is what Cancel puts
    // back.
    m_savedValues = ownValues(m_editRecord);
    m_modified = false;
    m_state = DataSetState::Edit;
    if (AfterEdit)
        AfterEdit(*this);
}

void ClientDataSet::Post()
{
    checkActive();
    if (m_state != DataSetState::Edit && m_state != DataSetState::Insert)
        return;
    if (BeforePost)
        BeforePost(*this);
    Record *record = m_editRecord;
    // A made record stays Inserted through any number of posts.
    if (m_state == DataSetState::Insert) {
        record->status = RecordStatus::Inserted;
    } else if (m_modified && record->status == RecordStatus::Unchanged) {
        record->extra().original = m_savedValues;
        record->status = RecordStatus::Modified;
    }
    record->calcValid = false;
    m_state = DataSetState::Browse;
    m_editRecord = nullptr;
    m_modified = false;
    m_savedValues.clear();
    // A full view rebuild is needed only when the range, filter or order could move the record or
    // drop it from the view; otherwise repainting its row is enough.
    if (hasRange() || (m_filtered && m_filter) || !m_indexFieldNames.trimmed().isEmpty())
        resetView(record, m_cursor); // the record takes its place in the order, or leaves the view
    else
        emitRowChanged(record);
    if (AfterPost)
        AfterPost(*this);
    notifyDataChange(nullptr);
    notifyDetails(false);
}

// The cursor stays at the same index, now the next record, or moves to the new last row with EOF
// set. Removing row 4 of 5 leaves the cursor on row 3.
void ClientDataSet::removeViewRow(int row)
{
    beginRemoveRows(QModelIndex(), row, row);
    m_view.removeAt(row);
    endRemoveRows();
    if (m_view.isEmpty()) {
        m_cursor = -1;
        m_eof = m_bof = true;
    } else if (row >= m_view.size()) {
        m_cursor = int(m_view.size()) - 1;
        m_eof = true;
    } else {
        m_cursor = row;
    }
}

// The state is left before notifying, so handlers see Browse.
void ClientDataSet::Cancel()
{
    checkActive();
    if (m_state != DataSetState::Edit && m_state != DataSetState::Insert)
        return;
    if (BeforeCancel)
        BeforeCancel(*this);
    Record *record = m_editRecord;
    const bool inserting = m_state == DataSetState::Insert;
    m_state = DataSetState::Browse;
    m_editRecord = nullptr;
    m_modified = false;
    // A record being inserted never reached the server, so it is removed from the view and the
    // record list and then destroyed.
    if (inserting) {
        const int row = int(m_view.indexOf(record));
        if (row >= 0)
            removeViewRow(row);
        std::erase(m_records, record);
        std::erase_if(m_madeRecords, [record](const auto &r) { return r.get() == record; });
        emit currentRowChanged(m_cursor);
    } else {
        // An edited record gets its saved values back but stays detached from the row store.
        ownValues(record) = m_savedValues;
        record->calcValid = false;
        emitRowChanged(record);
    }
    m_savedValues.clear();
    if (AfterCancel)
        AfterCancel(*this);
    notifyDataChange(nullptr);
}

void ClientDataSet::Delete()
{
    checkActive();
    if (m_state == DataSetState::Insert) {
        Cancel();
        return;
    }
    if (m_view.isEmpty())
        throw DataSetError(
            QStringLiteral("%1: Cannot perform this operation on an empty dataset").arg(objectName()));
    if (m_state == DataSetState::Edit)
        Cancel();
    if (BeforeDelete)
        BeforeDelete(*this);
    if (BeforeScroll)
        BeforeScroll(*this);
    Record *record = currentRecord();
    // Inserted records are only dropped. A modified one queues its original values, so the server
    // can identify the row as it was fetched.
    if (record->status != RecordStatus::Inserted)
        m_deleted.push_back(
            {record->status == RecordStatus::Modified ? record->more->original : recordValues(record)});
    const int old = m_cursor;
    removeViewRow(m_cursor);
    std::erase(m_records, record);
    // A fetched record's slot in the array stays allocated but is no longer listed anywhere; a
    // made record is destroyed by the erase below.
    record->more.reset();
    std::erase_if(m_madeRecords, [record](const auto &r) { return r.get() == record; });
    if (AfterDelete)
        AfterDelete(*this);
    afterMove(old);
}

// Pending inserts, modifications and deletions together; an edit still in progress is not counted
// until it is posted.
int ClientDataSet::ChangeCount() const
{
    int n = int(m_deleted.size());
    for (const Record *r : m_records)
        if (r->status != RecordStatus::Unchanged)
            ++n;
    return n;
}

// Only inserted and modified records appear here, each as a map from field name to value;
// deletions are not included, and a repeated column name keeps the last value.
QList<QVariantMap> ClientDataSet::ChangedRecords() const
{
    QList<QVariantMap> changed;
    for (const Record *r : m_records) {
        if (r->status == RecordStatus::Unchanged)
            continue;
        const QList<QVariant> values = recordValues(r);
        QVariantMap map;
        for (int c = 0; c < m_dataFieldCount; ++c) {
            const Field *f = m_fields.at(c);
            map.insert(f->FieldName(), values.at(f->m_slot));
        }
        changed.append(map);
    }
    return changed;
}

int ClientDataSet::ApplyUpdates(int maxErrors)
{
    checkActive();
    checkBrowseMode();
    m_updateErrors.clear();

    // Entries are appended in step with the delta, so an entry's index equals its operation's
    // index in the request, which the reply's errors refer to.
    struct Entry
    {
        UpdateError::Kind kind;
        Record *record;   // insert, modify
        size_t deleted;   // delete: index into m_deleted
        QVariantMap sent; // what identifies the row to the user
    };
    QList<Entry> entries;
    QCborArray delta;

    // The columns that go back: every data field but the read-only ones.
    QList<Field *> columns;
    for (int c = 0; c < m_dataFieldCount; ++c)
        if (!m_fields.at(c)->m_readOnly)
            columns.append(m_fields.at(c));
    // Inserts pass skipNull so null columns are left out of the "new" row. The plain map collects
    // the same values for reporting a failure.
    auto rowMap = [&columns](const QList<QVariant> &values, bool skipNull, QVariantMap *plain) {
        QCborMap map;
        for (Field *f : columns) {
            const QVariant &v = values.at(f->m_slot);
            if (skipNull && isNull(v))
                continue;
            map.insert(f->m_name, wire::toCbor(v));
            plain->insert(f->m_name, v);
        }
        return map;
    };

    // Inserts and updates go in m_records order, followed by all deletions.
    for (Record *r : m_records) {
        if (r->status == RecordStatus::Inserted) {
            Entry e{UpdateError::Kind::Insert, r, 0, {}};
            QCborMap op;
            op.insert(QStringLiteral("op"), QStringLiteral("ins"));
            op.insert(QStringLiteral("new"), rowMap(r->more->values, true, &e.sent));
            delta.append(op);
            entries.append(e);
        } else if (r->status == RecordStatus::Modified) {
            QCborMap changed;
            const QList<QVariant> &values = r->more->values;
            const QList<QVariant> &original = r->more->original;
            for (Field *f : std::as_const(columns))
                if (!sameValue(original.at(f->m_slot), values.at(f->m_slot)))
                    changed.insert(f->m_name, wire::toCbor(values.at(f->m_slot)));
            if (changed.isEmpty()) { // edited back to what it was
                r->status = RecordStatus::Unchanged;
                r->more->original.clear();
                continue;
            }
            Entry e{UpdateError::Kind::Modify, r, 0, {}};
            QCborMap op;
            op.insert(QStringLiteral("op"), QStringLiteral("upd"));
            // The "old" row is the full original; "new" has only the changed columns. If only Name
            // went from "A" to "B", new is {Name: "B"}.
            op.insert(QStringLiteral("old"), rowMap(original, false, &e.sent));
            op.insert(QStringLiteral("new"), changed);
            delta.append(op);
            entries.append(e);
        }
    }
    for (size_t i = 0; i < m_deleted.size(); ++i) {
        Entry e{UpdateError::Kind::Delete, nullptr, i, {}};
        QCborMap op;
        op.insert(QStringLiteral("op"), QStringLiteral("del"));
        op.insert(QStringLiteral("old"), rowMap(m_deleted[i].values, false, &e.sent));
        delta.append(op);
        entries.append(e);
    }
    // With nothing pending, it returns 0 without checking for a connection.
    if (delta.isEmpty())
        return 0;
    if (!m_connection || m_providerName.isEmpty())
        throw DataSetError(QStringLiteral("%1: Missing data provider or data packet").arg(objectName()));

    QCborMap request;
    request.insert(kT, QStringLiteral("apply"));
    request.insert(QStringLiteral("prov"), m_providerName);
    request.insert(QStringLiteral("maxErrors"), maxErrors);
    request.insert(QStringLiteral("delta"), delta);
    const QCborMap reply = m_connection->request(request);
    if (reply.value(kT).toString() != QLatin1String("applied"))
        throw ServerError(QStringLiteral("proto"),
                          QStringLiteral("Unexpected reply to apply: %1").arg(reply.value(kT).toString()));
    const int count =
        int(wire::checkedInteger(reply.value(QStringLiteral("count")), 0, std::numeric_limits<int>::max())
                .value_or(0));
    // Failures are keyed by the operation's index in the delta; an index that fails the range
    // check becomes -1 and matches no entry.
    QHash<qsizetype, wire::Failure> failed;
    const QCborArray errors = reply.value(QStringLiteral("errors")).toArray();
    for (const QCborValue &e : errors) {
        const QCborMap m = e.toMap();
        // The row's failure as an error reply carries it.
        QCborMap told = m;
        told.insert(QStringLiteral("t"), QStringLiteral("err"));
        failed.insert(
            qsizetype(wire::checkedInteger(m.value(QStringLiteral("i")), 0, delta.size()).value_or(-1)),
            ServerError(told).failure());
    }
    // Past the limit the server applied nothing.
    const bool rolledBack = maxErrors >= 0 && count > maxErrors;

    std::vector<size_t> appliedDeletes;
    // A failed operation is reported with its kind, the values sent and the server's text, and
    // stays pending so it can be retried.
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const Entry &e = entries.at(i);
        if (failed.contains(i)) {
            m_updateErrors.append({e.kind, e.sent, failed.value(i).text, failed.value(i)});
            continue;
        }
        if (rolledBack)
            continue;
        if (e.kind == UpdateError::Kind::Delete) {
            appliedDeletes.push_back(e.deleted);
        } else {
            e.record->status = RecordStatus::Unchanged;
            e.record->more->original.clear();
        }
    }
    // Deleted rows are erased from the back so earlier indices stay valid; with applied indices 0
    // and 2, 2 goes first, then 0.
    for (auto it = appliedDeletes.rbegin(); it != appliedDeletes.rend(); ++it)
        m_deleted.erase(m_deleted.begin() + qsizetype(*it));
    return count;
}

// ---- master link ------------------------------------------------------------------

void ClientDataSet::setMasterSource(ClientDataSet *master)
{
    // Setting the same master again does nothing; a dataset cannot be its own master.
    if (master == m_master)
        return;
    if (master == this)
        throw DataSetError(QStringLiteral("%1: Circular datalinks are not allowed").arg(objectName()));
    if (m_master)
        m_master->m_details.removeAll(QPointer<ClientDataSet>(this));
    m_master = master;
    if (master)
        master->m_details.append(QPointer<ClientDataSet>(this));
    // Clearing this makes the next masterChanged refetch even when the master's values look the
    // same.
    m_hasFetchedMaster = false;
    if (Active())
        masterChanged(true);
}

void ClientDataSet::setMasterFields(const QString &fields)
{
    m_masterFields = fields;
    m_hasFetchedMaster = false;
    if (Active() && m_master)
        masterChanged(true);
}

// Each master field fills the parameter of the same name, or else the parameter at the same
// position. With master fields "ID" and a single parameter named P1, P1 takes ID's value. The
// values are remembered so masterChanged can tell when they change.
void ClientDataSet::setMasterParams()
{
    const QStringList names = m_masterFields.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    const QList<QVariant> values = masterValues();
    for (qsizetype i = 0; i < names.size(); ++i) {
        Param *p = m_params.FindParam(names.at(i).trimmed());
        if (!p && i < m_params.Count())
            p = &m_params[int(i)];
        if (!p)
            continue;
        if (isNull(values.at(i)))
            p->setNull();
        else
            p->setValue(values.at(i));
    }
    m_fetchedMasterValues = values;
    m_hasFetchedMaster = true;
}

// Iterates over a copy, so a handler that links or unlinks a detail during the loop does not
// disturb it.
void ClientDataSet::notifyDetails(bool force)
{
    const QList<QPointer<ClientDataSet>> details = m_details;
    for (const QPointer<ClientDataSet> &d : details)
        if (d)
            d->masterChanged(force);
}

// With m_packetRecords at 0 and the master on a record, the detail refetches with new parameters,
// but only when the master's values changed or force is set. Otherwise the detail rebuilds its
// view from the rows it holds, and the range narrows them to the master's record. Its own details
// are then always forced to follow.
void ClientDataSet::masterChanged(bool force)
{
    if (!Active() || !m_master)
        return;
    checkBrowseMode();
    const bool masterOpen = m_master->Active() && m_master->currentRecord();
    if (m_packetRecords == 0 && masterOpen) {
        const QList<QVariant> values = masterValues();
        bool same = m_hasFetchedMaster && values.size() == m_fetchedMasterValues.size();
        for (qsizetype i = 0; same && i < values.size(); ++i)
            same = sameValue(values.at(i), m_fetchedMasterValues.at(i));
        if (same && !force)
            return;
        refetch();
    } else {
        if (!masterOpen)
            m_hasFetchedMaster = false;
        resetView(nullptr, 0);
    }
    m_bof = true;
    m_eof = m_view.isEmpty();
    if (AfterScroll)
        AfterScroll(*this);
    notifyDataChange(nullptr);
    notifyDetails(true);
}

void ClientDataSet::notifyDataChange(Field *field)
{
    if (OnDataChange)
        OnDataChange(*this, field);
}

// ---- model ------------------------------------------------------------------------

int ClientDataSet::rowCount(const QModelIndex &parent) const
{
    // A flat table: only the invisible root has rows, so no index has children.
    return parent.isValid() ? 0 : int(m_view.size());
}

int ClientDataSet::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_fields.size());
}

// Display gives the value's text form and Edit the raw value; other roles give nothing.
QVariant ClientDataSet::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_view.size() || index.column() >= m_fields.size())
        return QVariant();
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return QVariant();
    Record *record = m_view.at(index.row());
    const Field *field = m_fields.at(index.column());
    try {
        const QVariant value =
            field->m_calculated ? calcValue(record, field->m_slot) : cellValue(record, field->m_slot);
        return role == Qt::EditRole ? value : QVariant(variantAsString(value));
    } catch (const std::exception &) {
        return QVariant(); // a failing OnCalcFields shows an empty cell in a grid
    }
}

// The cursor is moved to the edited row first. Settling a pending record there can remove or move
// rows, so the target is looked up again and the call gives up when it is gone. Any exception, for
// example from a read-only field, makes the call return false.
bool ClientDataSet::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::EditRole || !index.isValid() || index.row() >= m_view.size() ||
        index.column() >= m_fields.size())
        return false;
    try {
        Record *target = m_view.at(index.row());
        if (target != currentRecord()) {
            checkBrowseMode(); // may post or drop a pending record and shift the rows
            const int row = int(m_view.indexOf(target));
            if (row < 0)
                return false;
            setRecNo(row + 1);
        }
        Edit();
        m_fields.at(index.column())->setValue(value);
        return true;
    } catch (const std::exception &) {
        return false;
    }
}

// Calculated fields, internal ones included, and read-only fields are never editable from a view.
Qt::ItemFlags ClientDataSet::flags(const QModelIndex &index) const
{
    if (!index.isValid() || index.column() >= m_fields.size())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    const Field *field = m_fields.at(index.column());
    if (!field->m_calculated && !field->m_readOnly)
        f |= Qt::ItemIsEditable;
    return f;
}

// Roles other than the label, name and calculated flag come from m_headerData, keyed by section
// shifted 16 bits and or'd with the role: section 3, role 256 gives key 196864.
QVariant ClientDataSet::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= m_fields.size())
        return QAbstractTableModel::headerData(section, orientation, role);
    const Field *field = m_fields.at(section);
    switch (role) {
    case Qt::DisplayRole:
        return field->DisplayLabel();
    case kFieldNameRole:
        return field->m_name;
    case kFieldCalculatedRole:
        return field->m_calculated;
    default:
        return m_headerData.value((qint64(section) << 16) | role);
    }
}

// An estimate counted from list capacities and struct sizes; what the QVariants point to is not
// included.
qint64 ClientDataSet::memoryEstimate() const
{
    qint64 bytes = m_rows.memoryUsage();
    const qsizetype fetched = m_rows.rowCount();
    bytes += qint64(fetched) * qint64(sizeof(Record));
    // Each made record costs a pointer slot in its list plus the Record itself.
    bytes += qint64(m_madeRecords.capacity() * sizeof(void *) + m_madeRecords.size() * sizeof(Record));
    bytes += qint64(m_records.capacity() * sizeof(Record *)) +
             qint64(m_view.capacity()) * qint64(sizeof(Record *));
    const auto held = [](const Record &r) -> qint64 {
        if (!r.more)
            return 0;
        const Record::More &m = *r.more;
        return qint64(sizeof(Record::More)) +
               qint64(m.values.capacity() + m.calc.capacity() + m.original.capacity()) *
                   qint64(sizeof(QVariant));
    };
    for (qsizetype i = 0; i < fetched; ++i)
        bytes += held(m_fetchedRecords[size_t(i)]);
    for (const auto &r : m_madeRecords)
        bytes += held(*r);
    for (const DeletedRow &d : m_deleted)
        bytes += qint64(d.values.capacity()) * qint64(sizeof(QVariant));
    return bytes;
}

// The label roles go to the field; the name and calculated roles cannot be set here; an invalid
// value removes a stored entry for that role.
bool ClientDataSet::setHeaderData(int section, Qt::Orientation orientation, const QVariant &value, int role)
{
    if (orientation != Qt::Horizontal || section < 0 || section >= m_fields.size())
        return false;
    if (role == Qt::DisplayRole || role == Qt::EditRole) {
        m_fields.at(section)->setDisplayLabel(value.toString());
        return true;
    }
    if (role == kFieldNameRole || role == kFieldCalculatedRole)
        return false;
    const qint64 key = (qint64(section) << 16) | role;
    if (value.isValid())
        m_headerData.insert(key, value);
    else
        m_headerData.remove(key);
    emit headerDataChanged(orientation, section, section);
    return true;
}

} // namespace korvalis

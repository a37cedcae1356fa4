#pragma once

#include "platform/core/dataset/field.h"
#include "platform/core/dataset/fieldroles.h"
#include "platform/core/dataset/packetrows.h"
#include "platform/core/dataset/params.h"
#include "platform/core/dataset/socketconnection.h"

#include <QAbstractTableModel>
#include <QCborArray>
#include <QCborMap>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

namespace korvalis {

enum class DataSetState
{
    Inactive,
    Browse,
    Edit,
    Insert,
    CalcFields // inside OnCalcFields
};

enum class LocateOption
{
    CaseInsensitive = 0x1,
    PartialKey = 0x2
};
Q_DECLARE_FLAGS(LocateOptions, LocateOption)

// A change that the server did not apply, from the last ApplyUpdates.
struct UpdateError
{
    enum class Kind
    {
        Insert,
        Modify,
        Delete
    };
    Kind kind = Kind::Modify;
    QVariantMap values;    // the row as sent: new values (insert), old values (modify, delete)
    QString message;       // the server's text
    wire::Failure failure; // the server's text with its catalogue numbers (failureMessage)
};

// A dataset of the client: the rows of one packet fetched from a data
// provider of the server, held and edited on the client, and a table model
// over them for grids (QTableView). Edit boxes are filled from the current
// record's fields (FieldByName) and written back through them.
//
// - Source: RemoteServer (the connection), ProviderName and, for the
//   command-text providers, CommandText (the name of a statement of the
//   server's catalogue, never SQL), with Params sent by name.
// - Cursor: the current record (RecNo, 1-based) moved by First/Next/Prior/
//   Last/Locate; Eof and Bof as loops expect (`First(); while (!Eof()) {...
//   Next(); }`).
// - View: all records, less those the Filter predicate (while Filtered)
//   or the master link leave out, in the order of IndexFieldNames (else in
//   packet order). The model's rows are the view's records.
// - Edits: Append/Insert/Edit, field writers, Post/Cancel, Delete, kept in
//   a change log until ApplyUpdates sends them (inserted rows, modified rows
//   with all their old values, deleted rows).
// - Calculated fields: declared with addCalcField and filled, per record, by
//   OnCalcFields; computed when first read and again after each change.
// - Master link: MasterSource + MasterFields. With PacketRecords 0 the
//   dataset fetches again each time the master moves to another key, its
//   parameters of the master fields' names (else in order) set from the
//   master's current record; in every case it shows only the records whose
//   index fields (else the fields of the master fields' names) equal the
//   master's.
//
// Events are std::function members run at the usual moments; an exception
// thrown by a Before... handler stops the operation.
class ClientDataSet : public QAbstractTableModel
{
    Q_OBJECT
    Q_PROPERTY(QString IndexFieldNames READ IndexFieldNames WRITE setIndexFieldNames)
    Q_PROPERTY(bool Active READ Active WRITE setActive)
    Q_PROPERTY(bool Filtered READ Filtered WRITE setFiltered)
    Q_PROPERTY(QString ProviderName READ ProviderName WRITE setProviderName)
    Q_PROPERTY(QString CommandText READ CommandText WRITE setCommandText)

public:
    using Event = std::function<void(ClientDataSet &)>;
    using FilterPredicate = std::function<bool(ClientDataSet &)>;
    using DataChangeEvent = std::function<void(ClientDataSet &, Field *)>;

    explicit ClientDataSet(QObject *parent = nullptr);
    ClientDataSet(const QString &name, QObject *parent = nullptr);
    ~ClientDataSet() override;

    // ---- source ----------------------------------------------------------------
    SocketConnection *RemoteServer() const { return m_connection; }
    void setRemoteServer(SocketConnection *connection) { m_connection = connection; }
    QString ProviderName() const { return m_providerName; }
    void setProviderName(const QString &name) { m_providerName = name; }
    // The statement name for a command-text provider. Changing it drops the
    // parameters of the previous statement.
    QString CommandText() const { return m_commandText; }
    void setCommandText(const QString &statement);

    ParamList &Params() { return m_params; }
    // The parameter of that name. A dataset with a CommandText takes whatever
    // names its statement has, so the parameter is created when missing;
    // otherwise a missing name throws DataSetError.
    Param &ParamByName(const QString &name);

    // ---- opening and closing -------------------------------------------------
    // Fetches the packet (BeforeOpen, fetch, AfterOpen, AfterScroll). Server
    // failures throw ServerError and leave the dataset closed.
    void Open();
    // Drops the records and the change log (BeforeClose, AfterClose).
    void Close();
    bool Active() const { return m_state != DataSetState::Inactive; }
    void setActive(bool active);
    DataSetState State() const { return m_state; }
    // Fetches the packet again and keeps the record number; refused while
    // the change log holds changes.
    void Refresh();
    // Runs the command-text statement as a write (exec): nothing comes back
    // but the number of rows it changed; the dataset's state is untouched.
    int Execute();
    // With refusal on, a fetch or a statement run with a parameter never set
    // fails here with DataSetError naming the dataset and the parameter,
    // before any request leaves. Tests turn it on, so that such an open is
    // found where it is made; the program leaves it off and sends what is
    // set.
    static void setRefuseUnsetParams(bool refuse);

    // ---- fields -----------------------------------------------------------------
    // Throws DataSetError "Field 'X' not found". Names compare without case.
    Field &FieldByName(const QString &name);
    Field *FindField(const QString &name) const;
    const QList<Field *> &Fields() const { return m_fields; }
    int FieldCount() const { return int(m_fields.size()); }
    // Declares a calculated field (filled by OnCalcFields); declare before
    // opening. Returns the existing field of that name when there is one.
    Field &addCalcField(const QString &name, FieldType type, int size = 0);
    // Declares an internal field (Field::Internal): a value of the client's
    // own with each record, empty when the dataset opens, written by
    // Field::setValue whatever the state and never sent to the server.
    Field &addInternalField(const QString &name, FieldType type, int size = 0);
    // Sets the size of a field now and for every later open, also before
    // the field exists.
    void setFieldSize(const QString &name, int size);

    // ---- navigation -------------------------------------------------------------
    void First();
    void Last();
    void Next();
    void Prior();
    int MoveBy(int distance);
    bool Eof() const { return m_eof; }
    bool Bof() const { return m_bof; }
    bool IsEmpty() const { return m_view.isEmpty(); }
    // 1-based position of the current record in the view; 0 when there is none.
    int RecNo() const { return m_cursor + 1; }
    // 1-based position in the view of the record being read: inside
    // OnCalcFields the record being calculated, otherwise RecNo(); 0 when
    // there is none.
    int ActiveRecNo() const;
    void setRecNo(int recNo);
    int RecordCount() const { return int(m_view.size()); }
    // Moves to the first record (in view order) whose fields `keyFields`
    // ("A;B") equal `keyValues` (one value, or a list with one per field);
    // false, without moving, when there is none.
    bool Locate(const QString &keyFields, const QVariant &keyValues, LocateOptions options = {});

    // ---- filter and order -------------------------------------------------------
    FilterPredicate Filter() const { return m_filter; }
    void setFilter(FilterPredicate predicate);
    bool Filtered() const { return m_filtered; }
    void setFiltered(bool filtered);
    QString IndexFieldNames() const { return m_indexFieldNames; }
    void setIndexFieldNames(const QString &names);

    // ---- editing ----------------------------------------------------------------
    void Append();
    void Insert();
    void Edit();
    void Post();
    void Cancel();
    void Delete();
    // True when a field was written since Edit/Insert.
    bool Modified() const { return m_modified; }
    // Rows in the change log (inserted, modified and deleted).
    int ChangeCount() const;
    // The records the change log holds as inserted or modified, in packet
    // order, those the filter or the master link hide included: each as its
    // data fields' values by name. Post an edit under way first: a record
    // inserted or edited for the first time counts once posted.
    QList<QVariantMap> ChangedRecords() const;
    // Sends the change log to the provider. maxErrors -1: the server applies
    // every change it can; n >= 0: when more than n changes fail, it applies
    // none. Changes applied leave the log; those that failed stay in it, with
    // their messages in UpdateErrors(). Returns the number of failures.
    int ApplyUpdates(int maxErrors);
    const QList<UpdateError> &UpdateErrors() const { return m_updateErrors; }
    // Drops the change log: an edit under way is cancelled and the records
    // come back as the provider holds them (fetched again, the cursor kept
    // on its row).
    void CancelUpdates();

    // ---- master link ------------------------------------------------------------
    ClientDataSet *MasterSource() const { return m_master; }
    void setMasterSource(ClientDataSet *master);
    QString MasterFields() const { return m_masterFields; }
    void setMasterFields(const QString &fields);
    // -1: all rows in one packet; 0: fetch the detail rows of the master's
    // current record each time it changes (needs a master).
    int PacketRecords() const { return m_packetRecords; }
    void setPacketRecords(int records) { m_packetRecords = records; }

    // ---- events -----------------------------------------------------------------
    Event BeforeOpen, AfterOpen, BeforeClose, AfterClose;
    Event BeforeScroll, AfterScroll;
    Event BeforeInsert, AfterInsert, BeforeEdit, AfterEdit;
    Event BeforePost, AfterPost, BeforeCancel, AfterCancel;
    Event BeforeDelete, AfterDelete;
    Event OnNewRecord;  // fills a new record's defaults (not counted as a change)
    Event OnCalcFields; // fills the calculated fields of the active record
    // The data of the current record changed: another record became current
    // (field null) or a field of it was written (that field).
    DataChangeEvent OnDataChange;

    // ---- model ------------------------------------------------------------------
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool setHeaderData(int section, Qt::Orientation orientation, const QVariant &value,
                       int role = Qt::EditRole) override;
    // Orders the view by the column's field (descending when asked).
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    // Bytes the open dataset holds for its records (values, change log,
    // calculated values, view), an estimate.
    qint64 memoryEstimate() const;

signals:
    // The current record moved to another row of the model (-1: none).
    void currentRowChanged(int row);

private:
    friend class Field;
    struct Record;
    struct DeletedRow;
    class ActiveRecordScope;
    class ResetScope;
    struct Range
    {
        bool active = false;
        QList<Field *> keys;
        QList<QVariant> values;
    };

    // Field access for Field.
    QVariant fieldValue(const Field &field) const;
    void setFieldValue(Field &field, const QVariant &value);
    void fieldLabelChanged(const Field &field);

    Record *activeRecord() const;
    Record *currentRecord() const;
    const QVariant &calcValue(Record *record, int slot) const;
    void computeCalcFields(Record *record) const;

    void checkActive() const;
    void checkBrowseMode();
    DecodedPacket fetchPacket();
    void loadPacket(DecodedPacket &packet);
    QCborArray assignedParams() const;
    // Throws DataSetError when refusal is on and a parameter was never set.
    void checkParamsSet() const;
    void dropRecords();
    // A record's value of a data field, and all its data values.
    QVariant cellValue(const Record *record, int slot) const;
    QList<QVariant> recordValues(const Record *record) const;
    // The values of a record as its own, copied out of the fetched rows the
    // first time; the record is then edited in them.
    QList<QVariant> &ownValues(Record *record);
    void setMasterParams();
    void rebuildView(Record *keep, int fallbackRow);
    void refilter();
    Range range() const;
    bool inRange(Record *record, const Range &range) const;
    bool passesFilter(Record *record);
    void sortView();
    QList<Field *> fieldList(const QString &names, bool required) const;
    void moveTo(int row, bool first, bool last);
    void afterMove(int oldRow);
    void notifyDataChange(Field *field);
    void emitRowChanged(Record *record);
    bool hasRange() const;
    void resetView(Record *keep, int fallbackRow);
    void insertRecord(bool append);
    void setOrder(const QString &names, bool descending);
    void notifyDetails(bool force);
    void masterChanged(bool force);
    QList<QVariant> masterValues() const;
    void removeViewRow(int row);
    void refetch();

    SocketConnection *m_connection = nullptr;
    QString m_providerName;
    QString m_commandText;
    ParamList m_params;

    DataSetState m_state = DataSetState::Inactive;
    std::vector<std::unique_ptr<Field>> m_fieldStore; // every field ever made, never freed before the dataset
    QList<Field *> m_fields;                          // the open dataset's fields: data, then calculated
    QHash<QString, Field *> m_fieldIndex;             // lower-case name -> field of m_fields
    int m_dataFieldCount = 0;
    int m_calcFieldCount = 0;

    PacketRows m_rows;                                  // the values of the records as fetched
    std::unique_ptr<Record[]> m_fetchedRecords;         // one per fetched row, live or deleted
    std::vector<std::unique_ptr<Record>> m_madeRecords; // records appended or inserted here
    std::vector<Record *> m_records;                    // every live record in packet order
    QList<Record *> m_view;
    std::vector<DeletedRow> m_deleted;
    int m_cursor = -1;
    bool m_eof = true;
    bool m_bof = true;

    Record *m_editRecord = nullptr;
    QList<QVariant> m_savedValues;
    bool m_modified = false;
    mutable Record *m_calcRecord = nullptr;
    mutable bool m_inCalc = false;

    FilterPredicate m_filter;
    bool m_filtered = false;
    QString m_indexFieldNames;
    bool m_descending = false;

    QPointer<ClientDataSet> m_master;
    QList<QPointer<ClientDataSet>> m_details;
    QString m_masterFields;
    int m_packetRecords = -1;
    QList<QVariant> m_fetchedMasterValues;
    bool m_hasFetchedMaster = false;

    QList<UpdateError> m_updateErrors;
    QHash<qint64, QVariant> m_headerData; // (column << 16 | role) -> value
};

} // namespace korvalis

Q_DECLARE_OPERATORS_FOR_FLAGS(korvalis::LocateOptions)

// The client dataset against a small fake server that answers fetch, apply
// and exec the way the application server does.

#include "platform/core/dataset/clientdataset.h"
#include "platform/core/wire/server.h"
#include "platform/core/wire/value.h"

#include <QCborArray>
#include <QSignalSpy>
#include <QTest>
#include <mutex>
#include <stdexcept>

using namespace korvalis;

namespace {

// The server and the client connection are given the same key.
const QByteArray kKey(32, '\x42');

// Column description that packet turns into one "cols" entry of a fetch reply.
struct Column
{
    QString name;
    QString type;
    int size = 0;
    bool key = false;
    bool readOnly = false;
};

using Row = QVariantList;

// The fake server's tables and what it was asked, shared with the test.
struct Store
{
    // handle and the test thread both lock this mutex before touching the store.
    std::mutex mutex;
    QList<Column> itemCols;
    QList<Row> items;
    QList<Row> details; // FactNum, RowNum, Descr
    QList<Row> orders;  // FactNum, CName
    // Every request the fake server received, in order. lastRequest reads the newest.
    QList<QCborMap> requests;
    // Counts DetailDSP fetches, so a test can tell whether moving the master caused a refetch.
    int detailFetches = 0;

    // Called from init before every test, so each test starts from the same five items, three
    // orders and three detail rows.
    void reset()
    {
        std::lock_guard lock(mutex);
        // ItemID is the key, ItemName has size 10, and Total is read-only. The other columns are
        // plain.
        itemCols = {{"ItemID", "i32", 0, true}, {"ItemName", "str", 10}, {"Price", "f64"},
                    {"Visible", "bool"},        {"GroupNo", "i32"},      {"Total", "i64", 0, false, true}};
        // Item 4 has a NULL Price. Items 1 and 5 share the name "Pen", and "pencil" is lower case,
        // for the ordering and Locate cases.
        items = {{1, QStringLiteral("Pen"), 2.5, true, 10, 100},
                 {2, QStringLiteral("pencil"), 1.0, false, 20, 200},
                 {3, QStringLiteral("Book"), 12.0, true, 10, 300},
                 {4, QStringLiteral("Bag"), QVariant(), true, 20, 400},
                 {5, QStringLiteral("Pen"), 3.0, true, 30, 500}};
        // Order 7 has two detail rows, order 8 has one and order 9 has none.
        orders = {{7, QStringLiteral("A")}, {8, QStringLiteral("B")}, {9, QStringLiteral("C")}};
        details = {{7, 1, QStringLiteral("x")}, {7, 2, QStringLiteral("y")}, {8, 1, QStringLiteral("z")}};
        requests.clear();
        detailFetches = 0;
    }
};
Store g_store;

// Builds a fetch reply: "cols" as one map per column and "rows" as arrays in column order, with
// each cell converted by wire::toCbor.
QCborMap packet(const QList<Column> &cols, const QList<Row> &rows)
{
    QCborArray c;
    for (const Column &col : cols) {
        QCborMap m;
        m.insert(QStringLiteral("n"), col.name);
        m.insert(QStringLiteral("ty"), col.type);
        m.insert(QStringLiteral("sz"), col.size);
        m.insert(QStringLiteral("req"), false);
        m.insert(QStringLiteral("key"), col.key);
        m.insert(QStringLiteral("ro"), col.readOnly);
        c.append(m);
    }
    QCborArray r;
    for (const Row &row : rows) {
        QCborArray a;
        for (const QVariant &v : row)
            a.append(wire::toCbor(v));
        r.append(a);
    }
    QCborMap p;
    p.insert(QStringLiteral("t"), QStringLiteral("packet"));
    p.insert(QStringLiteral("cols"), c);
    p.insert(QStringLiteral("rows"), r);
    return p;
}

QVariant param(const QCborMap &request, const QString &name)
{
    // Parameter names match without regard to case. A missing parameter throws, and the client
    // then sees a ServerError, as serverFailures checks.
    for (const QCborValue &p : request.value(QStringLiteral("params")).toArray())
        if (p.toMap().value(QStringLiteral("n")).toString().compare(name, Qt::CaseInsensitive) == 0)
            return wire::fromCbor(p.toMap().value(QStringLiteral("v")));
    throw std::runtime_error(QStringLiteral("No value for parameter '%1'").arg(name).toStdString());
}

bool sameCell(const QVariant &a, const QVariant &b)
{
    // NULL matches only NULL, so a NULL old value finds a row whose cell is NULL and nothing else.
    if (a.isNull() || b.isNull())
        return a.isNull() == b.isNull();
    return a == b;
}

// Rows are matched on every old value given, NULL-safe, as the server does.
qsizetype findRow(const QList<Row> &rows, const QList<Column> &cols, const QCborMap &old)
{
    // Columns missing from old are not compared, and the first matching row wins. For example, old
    // {ItemID: 3, ItemName: "Book"} finds no row once the server's name for item 3 is "Other".
    for (qsizetype r = 0; r < rows.size(); ++r) {
        bool match = true;
        for (qsizetype c = 0; c < cols.size() && match; ++c)
            if (old.contains(cols[c].name))
                match = sameCell(rows[r][c], wire::fromCbor(old.value(cols[c].name)));
        if (match)
            return r;
    }
    return -1;
}

class FakeSession : public SessionHandler
{
public:
    // Records the request, then answers by "t" and by the provider name in lower case. Any other
    // combination throws "Provider not exported: " followed by the name exactly as sent.
    QCborMap handle(const QCborMap &request) override
    {
        std::lock_guard lock(g_store.mutex);
        g_store.requests.append(request);
        const QString t = request.value(QStringLiteral("t")).toString();
        const QString prov = request.value(QStringLiteral("prov")).toString().toLower();
        if (t == QLatin1String("fetch")) {
            if (prov == QLatin1String("itemsdsp"))
                return packet(g_store.itemCols, g_store.items);
            if (prov == QLatin1String("ordersdsp"))
                return packet({{"FactNum", "i32", 0, true}, {"CName", "str", 20}}, g_store.orders);
            if (prov == QLatin1String("detaildsp")) {
                ++g_store.detailFetches;
                // Returns the detail rows of the requested order. A NULL parameter returns no
                // rows.
                const QVariant fact = param(request, QStringLiteral("FactNum"));
                QList<Row> rows;
                for (const Row &r : std::as_const(g_store.details))
                    if (!fact.isNull() && r[0].toInt() == fact.toInt())
                        rows.append(r);
                return packet({{"FactNum", "i32"}, {"RowNum", "i32"}, {"Descr", "str", 30}}, rows);
            }
            // An empty packet whose one column, Descr, has size 77, used by commandText.
            if (prov == QLatin1String("dsp1"))
                return packet({{"Descr", "str", 77}}, {});
        } else if (t == QLatin1String("apply") && prov == QLatin1String("itemsdsp")) {
            return apply(request);
        } else if (t == QLatin1String("exec") && prov == QLatin1String("dsp1")) {
            // Answers exec with a row count of 3.
            QCborMap reply;
            reply.insert(QStringLiteral("t"), QStringLiteral("ret"));
            reply.insert(QStringLiteral("rows"), 3);
            return reply;
        }
        throw std::runtime_error(QStringLiteral("Provider not exported: %1")
                                     .arg(request.value(QStringLiteral("prov")).toString())
                                     .toStdString());
    }

private:
    // Plays the delta against a copy of the items and stores the copy only if the error count
    // stays within maxErrors. A negative maxErrors means no limit. With limit 0 and one stale
    // record, errors = 1 > 0, so the loop stops and the store is left as it was. With limit 1, the
    // failed change is skipped and the rest is stored.
    static QCborMap apply(const QCborMap &request)
    {
        const int maxErrors = int(request.value(QStringLiteral("maxErrors")).toInteger());
        QList<Row> rows = g_store.items;
        const QList<Column> &cols = g_store.itemCols;
        QCborArray errors;
        const QCborArray delta = request.value(QStringLiteral("delta")).toArray();
        for (qsizetype i = 0; i < delta.size(); ++i) {
            const QCborMap op = delta[i].toMap();
            const QString kind = op.value(QStringLiteral("op")).toString();
            const QCborMap nw = op.value(QStringLiteral("new")).toMap();
            qsizetype r = -1;
            // Inserts skip the lookup. Every other operation must find its row by the old values
            // first.
            if (kind != QLatin1String("ins")) {
                r = findRow(rows, cols, op.value(QStringLiteral("old")).toMap());
                if (r < 0) {
                    QCborMap e;
                    e.insert(QStringLiteral("i"), i);
                    e.insert(QStringLiteral("msg"),
                             QStringLiteral("Record not found or changed by another user"));
                    errors.append(e);
                    // Going over the limit stops the loop, so later changes are not tried at all.
                    if (maxErrors >= 0 && errors.size() > maxErrors)
                        break;
                    continue;
                }
            }
            if (kind == QLatin1String("del")) {
                rows.removeAt(r);
                continue;
            }
            // An update starts from the found row. An insert starts from a row of NULLs. In both,
            // only the columns present in "new" are overwritten.
            Row row = r >= 0 ? rows[r] : Row(cols.size());
            for (qsizetype c = 0; c < cols.size(); ++c)
                if (nw.contains(cols[c].name))
                    row[c] = wire::fromCbor(nw.value(cols[c].name));
            if (r >= 0)
                rows[r] = row;
            else
                rows.append(row);
        }
        if (maxErrors < 0 || errors.size() <= maxErrors)
            g_store.items = rows;
        QCborMap reply;
        reply.insert(QStringLiteral("t"), QStringLiteral("applied"));
        // "count" holds the number of errors, not the number of changes applied.
        reply.insert(QStringLiteral("count"), errors.size());
        reply.insert(QStringLiteral("errors"), errors);
        return reply;
    }
};

// Reads one field from the first record to the last. It leaves the cursor at Eof.
QStringList column(ClientDataSet &ds, const QString &field)
{
    QStringList values;
    ds.First();
    while (!ds.Eof()) {
        values << ds.FieldByName(field).AsString();
        ds.Next();
    }
    return values;
}

} // namespace

class TstClientDataSet : public QObject
{
    Q_OBJECT

    std::unique_ptr<WireServer> m_server;
    // One connection, opened once in initTestCase and shared by every test.
    SocketConnection m_conn;

    // A new, unopened dataset bound to ItemsDSP on the shared connection.
    std::unique_ptr<ClientDataSet> items()
    {
        auto ds = std::make_unique<ClientDataSet>(QStringLiteral("Items"));
        ds->setRemoteServer(&m_conn);
        ds->setProviderName(QStringLiteral("ItemsDSP"));
        return ds;
    }

    QCborMap lastRequest()
    {
        std::lock_guard lock(g_store.mutex);
        return g_store.requests.last();
    }

private slots:
    void initTestCase()
    {
        // Every session on the server gets a new FakeSession. Listening on port 0 takes any free
        // port, which the connection then uses.
        m_server = std::make_unique<WireServer>(
            kKey, [](const SessionInfo &) { return std::make_unique<FakeSession>(); });
        QString error;
        QVERIFY2(m_server->listen(0, &error), qPrintable(error));
        m_conn.setPort(m_server->serverPort());
        m_conn.setKey(kKey);
        bool connected = false;
        // Open must have connected by the time it returns, since the flag is checked right after
        // it.
        m_conn.AfterConnect = [&connected] { connected = true; };
        m_conn.Open();
        QVERIFY(connected);
    }
    void cleanupTestCase()
    {
        m_conn.Close();
        m_server->shutdown();
    }
    void init() { g_store.reset(); }

    void openReadsTypedFields()
    {
        auto ds = items();
        // X gets a value and Unset does not, so only X should appear in the request.
        ds->Params().CreateParam(FieldType::String, QStringLiteral("X"), QStringLiteral("%"));
        ds->Params().CreateParam(FieldType::Integer, QStringLiteral("Unset"));
        ds->Open();
        // Only assigned parameters travel, by name.
        const QCborArray sent = lastRequest().value(QStringLiteral("params")).toArray();
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent[0].toMap().value(QStringLiteral("n")).toString(), QStringLiteral("X"));

        QCOMPARE(ds->RecordCount(), 5);
        QCOMPARE(ds->FieldCount(), 6);
        QCOMPARE(ds->columnCount(), 6);
        QCOMPARE(ds->rowCount(), 5);
        // Field names match without regard to case.
        QCOMPARE(ds->FieldByName(QStringLiteral("itemname")).Size(), 10);
        QCOMPARE(ds->FieldByName(QStringLiteral("Price")).DataType(), FieldType::Float);
        QVERIFY(ds->FieldByName(QStringLiteral("ItemID")).IsKey());
        QVERIFY(ds->FieldByName(QStringLiteral("Total")).ReadOnly());
        QCOMPARE(ds->FieldByName(QStringLiteral("Total")).AsInt64(), 100);
        // A boolean true reads as the text "True".
        QCOMPARE(ds->FieldByName(QStringLiteral("Visible")).AsString(), QStringLiteral("True"));
        QCOMPARE(ds->data(ds->index(0, 2), Qt::EditRole).toDouble(), 2.5);
        QCOMPARE(ds->headerData(1, Qt::Horizontal, kFieldNameRole).toString(), QStringLiteral("ItemName"));
        QVERIFY_THROWS_EXCEPTION(DataSetError, ds->FieldByName(QStringLiteral("Nope")));

        // NULL reads as 0 and "", also on an empty or closed dataset.
        ds->setRecNo(4);
        // Record 4 is the item whose Price is NULL.
        QVERIFY(ds->FieldByName(QStringLiteral("Price")).IsNull());
        QCOMPARE(ds->FieldByName(QStringLiteral("Price")).AsFloat(), 0.0);
        // The reference is taken while the dataset is open and used again after Close and Open.
        // Both checks rely on the same Field object.
        Field &price = ds->FieldByName(QStringLiteral("Price"));
        ds->Close();
        QCOMPARE(price.AsString(), QString());
        QCOMPARE(ds->rowCount(), 0);
        ds->Open(); // the field object lives on over reopening
        // After reopening, the cursor is on record 1, whose Price is 2.5.
        QCOMPARE(price.AsFloat(), 2.5);
    }

    void navigation()
    {
        auto ds = items();
        ds->Open();
        QVERIFY(ds->Bof());
        QVERIFY(!ds->Eof());
        // Walking past the last record sets Eof but leaves RecNo on record 5.
        QCOMPARE(column(*ds, QStringLiteral("ItemID")), QStringList({"1", "2", "3", "4", "5"}));
        QVERIFY(ds->Eof());
        QCOMPARE(ds->RecNo(), 5);
        ds->Prior();
        QCOMPARE(ds->RecNo(), 4);
        QVERIFY(!ds->Eof());
        ds->First();
        // Prior on the first record sets Bof and stays on record 1.
        ds->Prior();
        QVERIFY(ds->Bof());
        QCOMPARE(ds->RecNo(), 1);
        // From record 1, MoveBy(10) can only move 4 records, and it returns that count.
        QCOMPARE(ds->MoveBy(10), 4);
        QVERIFY(ds->Eof());
        ds->setRecNo(2);
        QCOMPARE(ds->FieldByName(QStringLiteral("ItemName")).AsString(), QStringLiteral("pencil"));

        // Empty view: Eof and Bof at once, nothing current.
        ds->setFilter([](ClientDataSet &) { return false; });
        // A filter that rejects everything gives an empty view.
        ds->setFiltered(true);
        QVERIFY(ds->Eof() && ds->Bof() && ds->IsEmpty());
        QCOMPARE(ds->RecNo(), 0);
        ds->Next();
        QVERIFY(ds->Eof());
        QVERIFY(ds->FieldByName(QStringLiteral("ItemID")).IsNull());
    }

    void locate_data()
    {
        QTest::addColumn<QString>("fields");
        QTest::addColumn<QVariant>("values");
        QTest::addColumn<int>("options");
        // recNo 0 means the record is not found. Otherwise it is the record Locate should land on.
        QTest::addColumn<int>("recNo"); // 0: not found, the cursor stays on 3
        QTest::newRow("integer") << "ItemID" << QVariant(4) << 0 << 4;
        // Text is converted for an integer field, so "2" finds item 2.
        QTest::newRow("integer as text") << "ItemID" << QVariant("2") << 0 << 2;
        QTest::newRow("text exact") << "ItemName" << QVariant("Pen") << 0 << 1;
        // Matching is case-sensitive by default, so "PENCIL" does not find "pencil".
        QTest::newRow("text case differs") << "ItemName" << QVariant("PENCIL") << 0 << 0;
        QTest::newRow("case-insensitive")
            << "ItemName" << QVariant("PENCIL") << int(LocateOption::CaseInsensitive) << 2;
        QTest::newRow("partial") << "ItemName" << QVariant("Bo") << int(LocateOption::PartialKey) << 3;
        // PartialKey matches only at the start of the value: "oo" inside "Book" is not found.
        QTest::newRow("partial is a prefix")
            << "ItemName" << QVariant("oo") << int(LocateOption::PartialKey) << 0;
        // Fields separated by ';' take a list of values. "Pen" with group 30 finds item 5, not
        // item 1, which is in group 10.
        QTest::newRow("two fields") << "ItemName;GroupNo" << QVariant(QVariantList{"Pen", 30}) << 0 << 5;
        // A NULL value finds item 4, whose Price is NULL.
        QTest::newRow("null") << "Price" << QVariant() << 0 << 4;
        // "abc" cannot be converted to an integer, so nothing is found and nothing is thrown.
        QTest::newRow("not a number") << "ItemID" << QVariant("abc") << 0 << 0;
    }
    void locate()
    {
        QFETCH(QString, fields);
        QFETCH(QVariant, values);
        QFETCH(int, options);
        QFETCH(int, recNo);
        auto ds = items();
        ds->Open();
        ds->setRecNo(3);
        QCOMPARE(ds->Locate(fields, values, LocateOptions(options)), recNo != 0);
        // When nothing is found, the cursor stays on record 3.
        QCOMPARE(ds->RecNo(), recNo ? recNo : 3);
    }

    void filterAndIndex()
    {
        auto ds = items();
        ds->Open();
        ds->setFilter(
            [](ClientDataSet &d) { return d.FieldByName(QStringLiteral("GroupNo")).AsInteger() == 10; });
        // Setting a filter does not narrow the view until filtering is switched on.
        QCOMPARE(ds->RecordCount(), 5); // not filtered until switched on
        ds->setFiltered(true);
        QCOMPARE(column(*ds, QStringLiteral("ItemID")), QStringList({"1", "3"}));
        // A record posted out of the filter leaves the view.
        ds->First();
        ds->Edit();
        ds->FieldByName(QStringLiteral("GroupNo")).setAsInteger(99);
        // Item 1 now has GroupNo 99, so once posted it drops out of the GroupNo 10 view.
        ds->Post();
        QCOMPARE(column(*ds, QStringLiteral("ItemID")), QStringList({"3"}));
        ds->setFiltered(false);

        // By name; equal names keep their packet order.
        ds->setIndexFieldNames(QStringLiteral("ItemName"));
        // Names sort as Bag, Book, Pen, Pen, pencil. The two "Pen" records keep packet order, item
        // 1 before item 5.
        QCOMPARE(column(*ds, QStringLiteral("ItemID")), QStringList({"4", "3", "1", "5", "2"}));
        ds->setIndexFieldNames(QStringLiteral("GroupNo;Price"));
        // GroupNo is now 10 for item 3, 20 for items 2 and 4, 30 for item 5 and 99 for item 1.
        // Within group 20, item 4's NULL Price sorts before item 2's 1.0.
        QCOMPARE(column(*ds, QStringLiteral("ItemID")), QStringList({"3", "4", "2", "5", "1"}));
        // The grid helpers sort through the model.
        ds->sort(2, Qt::DescendingOrder);
        // Column 2 is Price, sorted high to low: 12.0, 3.0, 2.5, 1.0, with item 4's NULL last.
        QCOMPARE(column(*ds, QStringLiteral("ItemID")), QStringList({"3", "5", "1", "2", "4"}));
        // An empty index string returns to packet order.
        ds->setIndexFieldNames(QString());
        QCOMPARE(column(*ds, QStringLiteral("ItemID")), QStringList({"1", "2", "3", "4", "5"}));
    }

    void persianTextOrder()
    {
        {
            std::lock_guard lock(g_store.mutex);
            // The store is replaced under the lock before Open, so the fetch returns these names.
            g_store.items = {{1, QString::fromUtf8("تهران"), 1.0, true, 1, 1},
                             {2, QString::fromUtf8("پارس"), 1.0, true, 1, 1},
                             {3, QString::fromUtf8("بابل"), 1.0, true, 1, 1},
                             {4, QString::fromUtf8("گيلان"), 1.0, true, 1, 1},
                             {5, QString::fromUtf8("كرمان"), 1.0, true, 1, 1}};
        }
        auto ds = items();
        // The index is set before Open and already applies to the first fetch.
        ds->setIndexFieldNames(QStringLiteral("ItemName"));
        ds->Open();
        // Alphabetical: ب پ ت ک گ, not the order of the code points (پ and گ last).
        QCOMPARE(column(*ds, QStringLiteral("ItemID")), QStringList({"3", "2", "1", "5", "4"}));
    }

    void editing()
    {
        auto ds = items();
        ds->Open();
        Field &name = ds->FieldByName(QStringLiteral("ItemName"));
        // Writing a field outside Edit or Insert throws.
        QVERIFY_THROWS_EXCEPTION(DataSetError, name.setAsString(QStringLiteral("x"))); // browse state

        ds->setRecNo(2);
        ds->Edit();
        name.setAsString(QStringLiteral("a text longer than ten"));
        // "a text longer than ten" is cut to its first 10 characters.
        QCOMPARE(name.AsString(), QStringLiteral("a text lon")); // cut to the field's size
        // The read-only Total refuses a value, and "x1" is not an integer for GroupNo.
        QVERIFY_THROWS_EXCEPTION(DataSetError, ds->FieldByName(QStringLiteral("Total")).setAsInteger(1));
        QVERIFY_THROWS_EXCEPTION(DataSetError, ds->FieldByName(QStringLiteral("GroupNo")).setAsString("x1"));
        ds->Cancel();
        QCOMPARE(name.AsString(), QStringLiteral("pencil"));
        // After Cancel, nothing is recorded as changed.
        QCOMPARE(ds->ChangeCount(), 0);

        // Moving on posts a pending edit.
        ds->Edit();
        ds->FieldByName(QStringLiteral("GroupNo")).setAsString(QStringLiteral("21"));
        ds->Next();
        QCOMPARE(ds->State(), DataSetState::Browse);
        ds->Prior();
        QCOMPARE(ds->FieldByName(QStringLiteral("GroupNo")).AsInteger(), 21);
        QCOMPARE(ds->ChangeCount(), 1);

        // Insert goes before the current record, Append at the end.
        ds->setRecNo(3);
        // Insert at record 3 puts the new record at position 3 and moves item 3 to position 4.
        ds->Insert();
        QCOMPARE(ds->RecNo(), 3);
        QCOMPARE(ds->RecordCount(), 6);
        ds->FieldByName(QStringLiteral("ItemID")).setAsInteger(6);
        ds->Post();
        ds->Append();
        ds->FieldByName(QStringLiteral("ItemID")).setAsInteger(7);
        ds->Post();
        QCOMPARE(column(*ds, QStringLiteral("ItemID")), QStringList({"1", "2", "6", "3", "4", "5", "7"}));

        // An untouched insert goes away when the cursor moves.
        ds->Append();
        // An appended record with no value set is dropped when the cursor leaves it, so the count
        // stays 7.
        ds->First();
        QCOMPARE(ds->RecordCount(), 7);

        // Delete: the next record becomes current; the last leaves Eof set.
        ds->setRecNo(1);
        // Deleting record 1 makes item 2 current.
        ds->Delete();
        QCOMPARE(ds->FieldByName(QStringLiteral("ItemID")).AsInteger(), 2);
        ds->Last();
        // Deleting the last record, item 7, makes item 5 current.
        ds->Delete();
        QCOMPARE(ds->FieldByName(QStringLiteral("ItemID")).AsInteger(), 5);
        // 1 deleted, 2 modified, 6 inserted (7 was inserted and deleted again).
        QCOMPARE(ds->ChangeCount(), 3);

        // The model edits the same way a grid does.
        QVERIFY(ds->setData(ds->index(0, 4), 55));
        // setData on row 0, column 4 (GroupNo), starts an edit that Post then keeps.
        ds->Post();
        QCOMPARE(ds->data(ds->index(0, 4), Qt::EditRole).toInt(), 55);
        // Column 5 is the read-only Total, so the model does not mark it editable.
        QVERIFY(!(ds->flags(ds->index(0, 5)) & Qt::ItemIsEditable));
    }

    void editOnEmptyInserts()
    {
        auto ds = items();
        ds->Open();
        ds->setFilter([](ClientDataSet &) { return false; });
        ds->setFiltered(true);
        // With nothing to edit, Edit switches to Insert instead.
        ds->Edit();
        QCOMPARE(ds->State(), DataSetState::Insert);
        ds->Cancel();
        // With no current record, Delete throws.
        QVERIFY_THROWS_EXCEPTION(DataSetError, ds->Delete());
    }

    void throwingFilterLeavesTheModelConsistent()
    {
        auto ds = items();
        // Every call to this filter throws.
        ds->setFilter([](ClientDataSet &) -> bool { throw DataSetError(QStringLiteral("bad filter")); });
        ds->setFiltered(true);
        // Opening through the throwing filter fails, and the dataset is left closed with an empty
        // model.
        QVERIFY_THROWS_EXCEPTION(DataSetError, ds->Open());
        QVERIFY(!ds->Active());
        QCOMPARE(ds->rowCount(), 0);
        ds->setFiltered(false);
        ds->Open();
        QCOMPARE(ds->rowCount(), 5);
        // Switched on while open: the view is empty, the dataset stays usable.
        QVERIFY_THROWS_EXCEPTION(DataSetError, ds->setFiltered(true));
        QCOMPARE(ds->rowCount(), 0);
        QVERIFY(ds->Eof());
        ds->setFilter(nullptr);
        ds->setFiltered(false);
        QCOMPARE(ds->rowCount(), 5);
    }

    void insertCancelledByAfterInsert()
    {
        auto ds = items();
        // Cancelling from AfterInsert must undo the insert completely.
        ds->AfterInsert = [](ClientDataSet &d) { d.Cancel(); };
        ds->Open();
        ds->Append();
        QCOMPARE(ds->State(), DataSetState::Browse);
        // No record is left behind and no change is recorded.
        QCOMPARE(ds->RecordCount(), 5);
        QCOMPARE(ds->ChangeCount(), 0);
    }

    void calculatedFields()
    {
        auto ds = items();
        // A 40-character text field that no server column backs. It is added after the six data
        // fields, so it is field index 6.
        ds->addCalcField(QStringLiteral("Label"), FieldType::String, 40);
        int calls = 0;
        // Builds the label from the name and the group, for example "Pen/10" for item 1.
        ds->OnCalcFields = [&calls](ClientDataSet &d) {
            ++calls;
            d.FieldByName(QStringLiteral("Label"))
                .setAsString(d.FieldByName(QStringLiteral("ItemName")).AsString() + QLatin1Char('/') +
                             d.FieldByName(QStringLiteral("GroupNo")).AsString());
        };
        ds->Open();
        QCOMPARE(ds->FieldCount(), 7);
        QVERIFY(ds->headerData(6, Qt::Horizontal, kFieldCalculatedRole).toBool());
        QCOMPARE(ds->FieldByName(QStringLiteral("Label")).AsString(), QStringLiteral("Pen/10"));
        QCOMPARE(ds->data(ds->index(2, 6)).toString(), QStringLiteral("Book/10"));
        const int after = calls;
        QCOMPARE(ds->FieldByName(QStringLiteral("Label")).AsString(), QStringLiteral("Pen/10"));
        // Reading the field again does not call OnCalcFields, because the value is kept until the
        // record changes.
        QCOMPARE(calls, after); // kept until the record changes
        ds->Edit();
        ds->FieldByName(QStringLiteral("GroupNo")).setAsInteger(11);
        // During an edit, changing GroupNo makes the label recalculate at once.
        QCOMPARE(ds->FieldByName(QStringLiteral("Label")).AsString(), QStringLiteral("Pen/11"));
        ds->Post();
        // Filters and indexes see calculated values.
        ds->setIndexFieldNames(QStringLiteral("Label"));
        // The labels are now Pen/11, pencil/20, Book/10, Bag/20 and Pen/30, so Bag/20 sorts first.
        ds->First();
        QCOMPARE(ds->FieldByName(QStringLiteral("Label")).AsString(), QStringLiteral("Bag/20"));
        ds->setFilter([](ClientDataSet &d) {
            return d.FieldByName(QStringLiteral("Label")).AsString().endsWith("/10");
        });
        // Item 1's label now ends in /11, which leaves only item 3 with a /10 label.
        ds->setFiltered(true);
        QCOMPARE(column(*ds, QStringLiteral("ItemID")), QStringList({"3"}));
    }

    void events()
    {
        auto ds = items();
        QStringList log;
        auto note = [&log](const char *what) {
            // Each handler appends its own name to the log.
            return [&log, what](ClientDataSet &) { log << QLatin1String(what); };
        };
        ds->BeforeOpen = note("BeforeOpen");
        ds->AfterOpen = note("AfterOpen");
        ds->AfterScroll = note("AfterScroll");
        ds->BeforeClose = note("BeforeClose");
        ds->AfterClose = note("AfterClose");
        ds->BeforePost = note("BeforePost");
        ds->AfterPost = note("AfterPost");
        ds->OnDataChange = [&log](ClientDataSet &, Field *f) {
            log << (f ? "Change:" + f->FieldName() : "Change");
        };
        ds->Open();
        // Opening logs BeforeOpen, AfterOpen, a scroll to the first record and a general change.
        QCOMPARE(log, QStringList({"BeforeOpen", "AfterOpen", "AfterScroll", "Change"}));
        log.clear();
        ds->Next();
        ds->Edit();
        ds->FieldByName(QStringLiteral("Price")).setAsFloat(4);
        ds->Post();
        ds->Close();
        // Next logs AfterScroll and Change. The price edit logs Change:Price, Post logs
        // BeforePost, AfterPost and Change, and Close logs BeforeClose and AfterClose.
        QCOMPARE(log, QStringList({"AfterScroll", "Change", "Change:Price", "BeforePost", "AfterPost",
                                   "Change", "BeforeClose", "AfterClose"}));
        // A failing BeforeOpen keeps the dataset closed.
        ds->BeforeOpen = [](ClientDataSet &) { throw DataSetError(QStringLiteral("no")); };
        // A BeforeOpen that throws stops the open, so the dataset stays inactive.
        QVERIFY_THROWS_EXCEPTION(DataSetError, ds->Open());
        QVERIFY(!ds->Active());
    }

    void masterDetailRefetch()
    {
        ClientDataSet master(QStringLiteral("Orders"));
        master.setRemoteServer(&m_conn);
        master.setProviderName(QStringLiteral("OrdersDSP"));
        ClientDataSet detail(QStringLiteral("Detail"));
        detail.setRemoteServer(&m_conn);
        detail.setProviderName(QStringLiteral("DetailDSP"));
        detail.Params().CreateParam(FieldType::Integer, QStringLiteral("FactNum"));
        detail.setMasterSource(&master);
        // The detail's FactNum parameter follows the master's current FactNum, and each master
        // move refetches the detail.
        detail.setMasterFields(QStringLiteral("FactNum"));
        detail.setIndexFieldNames(QStringLiteral("FactNum"));
        detail.setPacketRecords(0);
        int scrolls = 0;
        detail.AfterScroll = [&scrolls](ClientDataSet &) { ++scrolls; };

        master.Open();
        detail.Open();
        // Master on order 7 fetches its two detail rows and sets the parameter to 7.
        QCOMPARE(column(detail, QStringLiteral("Descr")), QStringList({"x", "y"}));
        QCOMPARE(detail.ParamByName(QStringLiteral("FactNum")).AsInteger(), 7);
        master.Next();
        QCOMPARE(column(detail, QStringLiteral("Descr")), QStringList({"z"}));
        // Order 9 has no detail rows.
        master.Next(); // an order without rows
        QCOMPARE(detail.RecordCount(), 0);
        const int fetches = g_store.detailFetches;
        // Last stays on order 9, so the parameter does not change and no new fetch is made.
        master.Last(); // the same order again: no new fetch
        QCOMPARE(g_store.detailFetches, fetches);

        // A new detail record takes the master's key.
        master.First();
        // Master is on order 7 again, so the appended detail record takes FactNum 7.
        detail.Append();
        QCOMPARE(detail.FieldByName(QStringLiteral("FactNum")).AsInteger(), 7);
        detail.Cancel();

        // Closing the master empties the detail.
        scrolls = 0;
        // Closing the master leaves the detail empty and scrolls it at least once.
        master.Close();
        QCOMPARE(detail.RecordCount(), 0);
        QVERIFY(scrolls > 0);
    }

    void masterDetailLocalRange()
    {
        ClientDataSet master(QStringLiteral("Orders"));
        master.setRemoteServer(&m_conn);
        master.setProviderName(QStringLiteral("OrdersDSP"));
        auto ds = items();
        // ItemsDSP ignores parameters, so the detail is narrowed on the client, by matching
        // GroupNo, the index field, against the master's FactNum.
        ds->setMasterSource(&master);
        ds->setMasterFields(QStringLiteral("FactNum"));
        ds->setIndexFieldNames(QStringLiteral("GroupNo"));
        {
            std::lock_guard lock(g_store.mutex);
            g_store.orders = {{10, "A"}, {20, "B"}};
        }
        master.Open();
        ds->Open();
        // Order 10 gives the items in group 10 (1 and 3). Order 20 gives those in group 20 (2 and
        // 4).
        QCOMPARE(column(*ds, QStringLiteral("ItemID")), QStringList({"1", "3"}));
        master.Next();
        QCOMPARE(column(*ds, QStringLiteral("ItemID")), QStringList({"2", "4"}));
    }

    void applyUpdates_data()
    {
        QTest::addColumn<int>("maxErrors");
        QTest::addColumn<bool>("stale");
        QTest::addColumn<int>("errors");
        QTest::addColumn<int>("changesLeft");
        QTest::addColumn<QStringList>("serverNames");
        // Changes: 1 renamed, 2 deleted, a new item 9; item 3 renamed on the
        // client after someone else changed it on the server when "stale".
        const QStringList all{"Pen*", "Book*", "Bag", "Pen", "New"};
        // Everything applied: item 2 is deleted, items 1 and 3 are renamed, and item 9 "New" comes
        // last.
        QTest::newRow("all applied") << -1 << false << 0 << 0 << all;
        QTest::newRow("limit 0, none fail") << 0 << false << 0 << 0 << all;
        // No limit: only item 3's change fails, so the server keeps "Other" and one change is left
        // on the client.
        QTest::newRow("no limit, one stale")
            << -1 << true << 1 << 1 << QStringList{"Pen*", "Other", "Bag", "Pen", "New"};
        // Limit 0: one error stops everything. The server keeps its five rows with "Other", and
        // all four changes stay (two edits, one delete, one insert).
        QTest::newRow("limit 0, one stale: nothing applied")
            << 0 << true << 1 << 4 << QStringList{"Pen", "pencil", "Other", "Bag", "Pen"};
        // Limit 1: one error is within the limit, so the result matches the no-limit case.
        QTest::newRow("limit 1, one stale")
            << 1 << true << 1 << 1 << QStringList{"Pen*", "Other", "Bag", "Pen", "New"};
    }
    void applyUpdates()
    {
        QFETCH(int, maxErrors);
        QFETCH(bool, stale);
        QFETCH(int, errors);
        QFETCH(int, changesLeft);
        QFETCH(QStringList, serverNames);
        auto ds = items();
        ds->Open();
        Field &name = ds->FieldByName(QStringLiteral("ItemName"));
        ds->First();
        ds->Edit();
        name.setAsString(QStringLiteral("Pen*"));
        ds->Next();
        // Deleting item 2 makes item 3 current, which the next Edit changes.
        ds->Delete();
        ds->Edit(); // now on item 3
        name.setAsString(QStringLiteral("Book*"));
        ds->Post();
        ds->Append();
        ds->FieldByName(QStringLiteral("ItemID")).setAsInteger(9);
        // The same ItemName field now writes to the appended record.
        name.setAsString(QStringLiteral("New"));
        ds->Post();
        if (stale) {
            std::lock_guard lock(g_store.mutex);
            // Row index 2 is item 3. Renaming it on the server makes the client's old value "Book"
            // no longer match.
            g_store.items[2][1] = QStringLiteral("Other");
        }
        QCOMPARE(ds->ApplyUpdates(maxErrors), errors);
        QCOMPARE(ds->UpdateErrors().size(), errors);
        if (errors) {
            QCOMPARE(ds->UpdateErrors()[0].message,
                     QStringLiteral("Record not found or changed by another user"));
            // The error carries the client's old values, so ItemName shows "Book".
            QCOMPARE(ds->UpdateErrors()[0].values.value(QStringLiteral("ItemName")).toString(),
                     QStringLiteral("Book"));
        }
        QCOMPARE(ds->ChangeCount(), changesLeft);
        QStringList names;
        {
            std::lock_guard lock(g_store.mutex);
            for (const Row &r : std::as_const(g_store.items))
                names << r[1].toString();
        }
        QCOMPARE(names, serverNames);

        // The modification carried every old value (NULL included) and only
        // the changed column; the insert left out the NULLs and read-only columns.
        const QCborArray delta = lastRequest().value(QStringLiteral("delta")).toArray();
        // delta[0] is item 1's update, delta[2] the insert and delta[3] the delete.
        const QCborMap upd = delta[0].toMap();
        QCOMPARE(upd.value(QStringLiteral("op")).toString(), QStringLiteral("upd"));
        // "old" has 5 entries for the 6 columns. "new" has only ItemName.
        QCOMPARE(upd.value(QStringLiteral("old")).toMap().size(), 5);
        QCOMPARE(upd.value(QStringLiteral("new")).toMap().keys().size(), 1);
        const QCborMap ins = delta[2].toMap();
        QCOMPARE(ins.value(QStringLiteral("op")).toString(), QStringLiteral("ins"));
        // The insert sends only ItemID and ItemName. Its NULL fields and the read-only Total are
        // left out.
        QCOMPARE(ins.value(QStringLiteral("new")).toMap().size(), 2);
        QCOMPARE(delta[3].toMap().value(QStringLiteral("op")).toString(), QStringLiteral("del"));

        // Changes applied are gone: applying again sends only what failed.
        const int before = int(g_store.requests.size());
        // When no change was left, a second ApplyUpdates must send no request.
        ds->ApplyUpdates(-1);
        if (changesLeft == 0)
            QCOMPARE(int(g_store.requests.size()), before);
    }

    // Dropping the change log leaves the records as the server holds them,
    // an edit under way included, and sends nothing.
    void cancelUpdates()
    {
        auto ds = items();
        ds->Open();
        Field &name = ds->FieldByName(QStringLiteral("ItemName"));
        ds->First();
        ds->Edit();
        name.setAsString(QStringLiteral("Pen*"));
        ds->Post();
        ds->Next();
        ds->Delete();
        ds->Append();
        ds->FieldByName(QStringLiteral("ItemID")).setAsInteger(9);
        ds->Post();
        ds->Last();
        // This edit is still open when CancelUpdates runs, and it must be dropped with the posted
        // changes.
        ds->Edit();
        name.setAsString(QStringLiteral("half typed"));
        QVERIFY(ds->ChangeCount() > 0);
        ds->CancelUpdates();
        QCOMPARE(ds->State(), DataSetState::Browse);
        QCOMPARE(ds->ChangeCount(), 0);
        QCOMPARE(column(*ds, QStringLiteral("ItemName")),
                 QStringList({"Pen", "pencil", "Book", "Bag", "Pen"}));
        // CancelUpdates never sends an apply request.
        std::lock_guard lock(g_store.mutex);
        for (const QCborMap &r : std::as_const(g_store.requests))
            QVERIFY(r.value(QStringLiteral("t")).toString() != QLatin1String("apply"));
    }

    // The changed records as values, hidden ones included, deleted ones
    // and untouched ones left out; applying empties the list.
    void changedRecords()
    {
        auto ds = items();
        ds->Open();
        Field &name = ds->FieldByName(QStringLiteral("ItemName"));
        QVERIFY(ds->ChangedRecords().isEmpty());
        // Item 3 is modified, item 2 deleted and item 9 inserted. The filter then hides item 3,
        // but it must still be listed.
        ds->Locate(QStringLiteral("ItemID"), 3);
        ds->Edit();
        name.setAsString(QStringLiteral("Book2"));
        QVERIFY(ds->ChangedRecords().isEmpty()); // not posted yet
        ds->Post();
        ds->Locate(QStringLiteral("ItemID"), 2);
        ds->Delete();
        ds->Append();
        ds->FieldByName(QStringLiteral("ItemID")).setAsInteger(9);
        // A null string set on the inserted record reads back as an empty QString.
        name.setAsString(QString());
        ds->Post();
        ds->setFilter(
            [](ClientDataSet &d) { return d.FieldByName(QStringLiteral("ItemID")).AsInteger() != 3; });
        ds->setFiltered(true);

        const QList<QVariantMap> changed = ds->ChangedRecords();
        // Only the two changes that leave a record behind are listed, modified item 3 first and
        // then inserted item 9.
        QCOMPARE(changed.size(), 2);
        QCOMPARE(changed.at(0).value(QStringLiteral("ItemID")).toInt(), 3);
        QCOMPARE(changed.at(0).value(QStringLiteral("ItemName")).toString(), QStringLiteral("Book2"));
        QCOMPARE(changed.at(0).value(QStringLiteral("GroupNo")).toInt(), 10);
        QCOMPARE(changed.at(1).value(QStringLiteral("ItemID")).toInt(), 9);
        QCOMPARE(changed.at(1).value(QStringLiteral("ItemName")).toString(), QString());

        QCOMPARE(ds->ApplyUpdates(-1), 0);
        QVERIFY(ds->ChangedRecords().isEmpty());
    }

    void serverFailures()
    {
        ClientDataSet ds(QStringLiteral("X"));
        ds.setRemoteServer(&m_conn);
        ds.setProviderName(QStringLiteral("NoSuchDSP"));
        try {
            ds.Open();
            QFAIL("opened");
        } catch (const ServerError &e) {
            // The server's exception text reaches the client as the ServerError message, with the
            // provider name as sent.
            QCOMPARE(e.message(), QStringLiteral("Provider not exported: NoSuchDSP"));
        }
        QVERIFY(!ds.Active());

        // A parameter the query needs and nobody set.
        ds.setProviderName(QStringLiteral("DetailDSP"));
        // FactNum exists but has no value, so it is not sent. The fake's param then throws, and
        // Open fails with a ServerError.
        ds.Params().CreateParam(FieldType::Integer, QStringLiteral("FactNum"));
        QVERIFY_THROWS_EXCEPTION(ServerError, ds.Open());
        // ParamByName ignores case, and the text "8" selects order 8, which has one detail row.
        ds.ParamByName(QStringLiteral("factnum")).setAsString(QStringLiteral("8"));
        ds.Open();
        QCOMPARE(ds.RecordCount(), 1);

        auto items = this->items();
        items->Open();
        items->Edit();
        items->FieldByName(QStringLiteral("Price")).setAsFloat(9);
        items->Post();
        // Refresh refuses to run while a posted change is still unapplied.
        QVERIFY_THROWS_EXCEPTION(DataSetError, items->Refresh());
        // A dataset with no provider cannot open.
        QVERIFY_THROWS_EXCEPTION(DataSetError, ClientDataSet().Open()); // no provider
    }

    void commandText()
    {
        ClientDataSet ds(QStringLiteral("ClientDataSet1"));
        ds.setRemoteServer(&m_conn);
        ds.setProviderName(QStringLiteral("DSP1"));
        // The command text travels as "stmt" in the fetch request.
        ds.setCommandText(QStringLiteral("DescrSize"));
        // ParamByName creates the parameter if it does not exist.
        ds.ParamByName(QStringLiteral("UserID")).setValue(5); // made on demand
        ds.Open();
        QCOMPARE(lastRequest().value(QStringLiteral("stmt")).toString(), QStringLiteral("DescrSize"));
        QCOMPARE(ds.Fields().at(0)->Size(), 77);
        QVERIFY(ds.IsEmpty());
        ds.Close();
        // A size set by the client holds over reopening.
        ds.setFieldSize(QStringLiteral("Descr"), 120);
        // A field size set on the client replaces the server's 77 on every open.
        ds.Open();
        QCOMPARE(ds.FieldByName(QStringLiteral("Descr")).Size(), 120);
        ds.Close();

        ds.setCommandText(QStringLiteral("SetSomething"));
        // Changing the command text drops the old parameters.
        QCOMPARE(ds.Params().Count(), 0); // a new statement, new parameters
        ds.ParamByName(QStringLiteral("X")).setValue(QStringLiteral("a"));
        // Execute returns the row count from the server's "ret" reply and does not open the
        // dataset.
        QCOMPARE(ds.Execute(), 3);
        const QCborMap exec = lastRequest();
        QCOMPARE(exec.value(QStringLiteral("t")).toString(), QStringLiteral("exec"));
        QCOMPARE(exec.value(QStringLiteral("stmt")).toString(), QStringLiteral("SetSomething"));
        QVERIFY(!ds.Active());
    }
};

QTEST_GUILESS_MAIN(TstClientDataSet)
#include "tst_clientdataset.moc"

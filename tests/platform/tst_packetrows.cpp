// The client's packet reader and row store: a packet read straight from its
// bytes gives every cell exactly as the decoded packet map does, the quick
// reader takes ordinary packets and leaves the rest, bad bytes are refused
// with the frame decoder's reasons, and a packet of several bodies is read
// as one.

#include "platform/core/dataset/packetrows.h"
#include "platform/core/wire/cbor.h"
#include "platform/core/wire/frame.h"

#include <QCborArray>
#include <QCborStreamWriter>
#include <QRandomGenerator>
#include <QSet>
#include <QTest>
#include <cmath>

using namespace korvalis;
using korvalis::wire::CborWriter;

namespace {

// The column types each test cell is put through; the empty type and "other" make sure untyped and
// unrecognised columns are read alike by both readers too.
const QStringList kTypes = {"i16", "i32", "i64", "f64", "str", "memo", "bool", "dt", "blob", "", "other"};

// Builds one column entry with the six keys n, ty, sz, req, key and ro. Only the column named "c0"
// gets key true, so difference() also sees whether the key flag survives the reading.
QCborMap columnEntry(const QString &name, const QString &type, int size = 0)
{
    QCborMap m;
    m.insert(QStringLiteral("n"), name);
    m.insert(QStringLiteral("ty"), type);
    m.insert(QStringLiteral("sz"), size);
    m.insert(QStringLiteral("req"), false);
    m.insert(QStringLiteral("key"), name == QLatin1String("c0"));
    m.insert(QStringLiteral("ro"), false);
    return m;
}

// A reply {t:"packet", id:9, cols, rows} whose cells are given as their
// encoded bytes, so that any encoding can be tried; a row of `wholeRows` is
// given as its one item, encoded.
QByteArray packetBody(const QStringList &types, const QList<QByteArrayList> &rows,
                      const QSet<qsizetype> &wholeRows = {})
{
    // Columns are named c0, c1, … in order and all get size 10, so only their types differ between
    // them.
    QCborArray cols;
    for (qsizetype c = 0; c < types.size(); ++c)
        cols.append(columnEntry(QStringLiteral("c%1").arg(c), types.at(c), 10));
    QByteArray body;
    CborWriter w(&body);
    // The count must match the four key/value pairs written below; a wrong count would leave the
    // body as something other than one complete map.
    w.startMap(4);
    w.appendText(u"t");
    w.appendText(u"packet");
    w.appendText(u"id");
    w.appendInteger(9);
    w.appendText(u"cols");
    w.append(cols);
    w.appendText(u"rows");
    // Definite-length rows array: its count is rows.size() whether or not a row is given whole.
    w.startArray(quint64(rows.size()));
    for (qsizetype r = 0; r < rows.size(); ++r) {
        // A row listed in wholeRows gets no array header here; its single byte string is already
        // one complete item (for example an indefinite-length array), so it takes the row's place
        // and the outer count still holds. Any other row gets a header counting its cells.
        if (!wholeRows.contains(r))
            w.startArray(quint64(rows.at(r).size()));
        for (const QByteArray &cell : rows.at(r))
            w.appendEncoded(cell);
    }
    w.flush();
    return body;
}

// Stricter than QVariant ==: both must agree on validity and type id, a null QString differs from
// an empty one, and NaN matches NaN although NaN == NaN is false.
bool sameValue(const QVariant &a, const QVariant &b)
{
    if (a.isValid() != b.isValid() || a.typeId() != b.typeId())
        return false;
    if (a.typeId() == QMetaType::QString)
        return a.toString() == b.toString() && a.toString().isNull() == b.toString().isNull();
    if (a.typeId() == QMetaType::Double && std::isnan(a.toDouble()))
        return std::isnan(b.toDouble());
    return a == b;
}

// Formats a value for failure messages as type(value), adding ", null" for a null string;
// QVariant(5) shows as "int(5)".
QString shown(const QVariant &v)
{
    return QStringLiteral("%1(%2%3)")
        .arg(QLatin1String(v.isValid() ? v.typeName() : "invalid"), v.toString(),
             v.typeId() == QMetaType::QString && v.toString().isNull() ? QStringLiteral(", null")
                                                                       : QString());
}

// The packet as the decoded map gives it: the reference.
DecodedPacket reference(const QByteArray &body)
{
    // The frame decoder's map is the yardstick every reader is measured against; qFatal stops the
    // whole run, since a reference body it refuses would make every comparison meaningless.
    QCborMap map;
    QString error;
    if (!wire::decodeBody(body, &map, &error))
        qFatal("reference body undecodable: %s", qPrintable(error));
    DecodedPacket packet;
    // The return value of decodePacketMap is not looked at; the reference is whatever it fills in.
    decodePacketMap(map, &packet);
    return packet;
}

// Both packets alike: type, columns, every cell.
QString difference(const DecodedPacket &got, const DecodedPacket &want)
{
    // Returns an empty string when the packets are alike, otherwise only the first difference
    // found, checking in turn the type, the column count, each column's attributes, the row count
    // and then the cells row by row.
    if (got.type != want.type)
        return QStringLiteral("type %1, not %2").arg(got.type, want.type);
    if (got.columns.size() != want.columns.size())
        return QStringLiteral("%1 columns, not %2").arg(got.columns.size()).arg(want.columns.size());
    for (qsizetype c = 0; c < got.columns.size(); ++c) {
        const PacketColumnInfo &g = got.columns.at(c), &w = want.columns.at(c);
        if (g.name != w.name || g.type != w.type || g.size != w.size || g.required != w.required ||
            g.key != w.key || g.readOnly != w.readOnly)
            return QStringLiteral("column %1 differs").arg(c);
    }
    if (got.rows.rowCount() != want.rows.rowCount())
        return QStringLiteral("%1 rows, not %2").arg(got.rows.rowCount()).arg(want.rows.rowCount());
    // Columns are counted from got; the earlier check has already made both counts equal.
    for (qsizetype r = 0; r < got.rows.rowCount(); ++r)
        for (int c = 0; c < got.columns.size(); ++c)
            if (!sameValue(got.rows.value(r, c), want.rows.value(r, c)))
                return QStringLiteral("row %1 column %2: %3, not %4")
                    .arg(r)
                    .arg(c)
                    .arg(shown(got.rows.value(r, c)), shown(want.rows.value(r, c)));
    return QString();
}

// The body given to a reader in pieces of random size, each piece following
// what it left, as the client does while the bytes arrive.
bool readInPieces(const QByteArray &body, DecodedPacket *packet, QString *error, QRandomGenerator &random,
                  int maxPiece)
{
    // The reader is told the full body size before any bytes arrive. Each round appends a piece of
    // 1 to maxPiece bytes (bounded gives 0 to maxPiece-1), capped at what is left, offers all
    // pending bytes, and keeps whatever the reader did not take for the next round. With a 10-byte
    // body and maxPiece 3 the pieces might be 3, 1, 3, 3.
    PacketStreamReader reader(packet);
    reader.begin(body.size());
    QByteArray pending;
    qsizetype next = 0;
    for (;;) {
        // For an empty body the piece is 0 bytes and the first round is already the last, so
        // take() is called once with nothing pending.
        const qsizetype piece = std::min<qsizetype>(body.size() - next, 1 + random.bounded(maxPiece));
        pending.append(body.mid(next, piece));
        next += piece;
        const bool last = next == body.size();
        const qsizetype taken = reader.take(pending, last, error);
        // A negative count means the reader refused the bytes and has set *error.
        if (taken < 0)
            return false;
        if (last)
            return taken == pending.size();
        pending.remove(0, taken);
    }
}

} // namespace

// Each test reads the same bytes through more than one path (readPacketQuickly, decodePacketBody,
// PacketStreamReader in pieces) and demands the cells match the decoded-map reference exactly, as
// sameValue judges them.
class TstPacketRows : public QObject
{
    Q_OBJECT
private slots:
    // Every kind of cell in every column type reads as the decoded map
    // gives it, through the quick reader.
    void cellsReadAsTheDecodedMapGivesThem_data()
    {
        // Each row is a single encoded CBOR item, given in hex and described only by its row name.
        QTest::addColumn<QByteArray>("cell");
        const QList<std::pair<const char *, const char *>> cells = {
            {"zero", "00"},
            {"small integer", "05"},
            {"negative integer", "24"},
            {"beyond int32", "1a80000000"},
            {"below int32", "3a80000000"},
            {"2^40", "1b0000010000000000"},
            {"int64 maximum", "1b7fffffffffffffff"},
            {"int64 minimum", "3b7fffffffffffffff"},
            {"beyond int64", "1bffffffffffffffff"},
            {"below int64", "3bffffffffffffffff"},
            {"long form of 5", "1805"},
            {"double", "fb3ff8000000000000"},
            {"whole double", "fb4000000000000000"},
            {"NaN", "fb7ff8000000000000"},
            {"half float", "f93c00"},
            {"single float", "fa3fc00000"},
            {"true", "f5"},
            {"false", "f4"},
            {"null", "f6"},
            {"undefined", "f7"},
            {"simple value", "f0"},
            {"empty text", "60"},
            {"text", "63616263"},
            {"number text", "63203720"},
            {"date-time text", "77323032342d30312d30325430333a30343a30352e303036"},
            {"Persian text", "68d983d8a7d984d8a7"},
            {"byte-order mark and text", "64efbbbf41"},
            {"byte-order mark alone", "63efbbbf"},
            {"true text", "6474727565"},
            {"bytes", "420102"},
            {"empty bytes", "40"},
            {"date-time", "c077323032342d30312d30325430333a30343a30352e303036"},
            {"date-time tag on a bad text", "c065626f677573"},
            {"epoch tag", "c11a6553f100"},
            {"array", "820102"},
            {"map", "a0"},
        };
        for (const auto &[name, hex] : cells)
            QTest::newRow(name) << QByteArray::fromHex(hex);
    }
    void cellsReadAsTheDecodedMapGivesThem()
    {
        // The same cell goes into every column type over two rows, so every type's conversion of
        // it is compared in one packet.
        QFETCH(QByteArray, cell);
        // One column of each type, the cell in each, over two rows.
        QByteArrayList row;
        for (qsizetype i = 0; i < kTypes.size(); ++i)
            row.append(cell);
        const QByteArray body = packetBody(kTypes, {row, row});
        DecodedPacket quick;
        // Every one of these cells, however unusual, must be taken by the quick reader rather than
        // left to the slower path.
        QVERIFY(readPacketQuickly(body, &quick));
        const QString diff = difference(quick, reference(body));
        QVERIFY2(diff.isEmpty(), qPrintable(diff));
    }

    // The reference conversion itself, for the common cells.
    void cellsInTheirColumnsForm_data()
    {
        // Expected value once the column type has converted the cell; sameValue also compares the
        // type id, so int and qlonglong, or int and double, count as different.
        QTest::addColumn<QString>("type");
        QTest::addColumn<QByteArray>("cell");
        QTest::addColumn<QVariant>("value");
        QTest::newRow("i32 integer") << "i32" << QByteArray::fromHex("05") << QVariant(5);
        QTest::newRow("i16 integer") << "i16" << QByteArray::fromHex("24") << QVariant(-5);
        QTest::newRow("i64 integer") << "i64" << QByteArray::fromHex("1b0000010000000000")
                                     << QVariant(qlonglong(1) << 40);
        QTest::newRow("f64 integer") << "f64" << QByteArray::fromHex("05") << QVariant(5.0);
        QTest::newRow("bool integer") << "bool" << QByteArray::fromHex("02") << QVariant(true);
        QTest::newRow("str text") << "str" << QByteArray::fromHex("63616263")
                                  << QVariant(QStringLiteral("abc"));
        // The expectation is a null QString, and sameValue checks nullness, so empty text in a str
        // column must come out null rather than empty.
        QTest::newRow("str empty text") << "str" << QByteArray::fromHex("60") << QVariant(QString());
        // A text that is not a number stays a string in an integer column instead of being dropped
        // or made 0.
        QTest::newRow("text in an integer column kept")
            << "i32" << QByteArray::fromHex("63616263") << QVariant(QStringLiteral("abc"));
        QTest::newRow("number text in an integer column")
            << "i32" << QByteArray::fromHex("63203720") << QVariant(7);
        // NULL gives an invalid QVariant, whatever the column type.
        QTest::newRow("NULL") << "f64" << QByteArray::fromHex("f6") << QVariant();
        // An untyped column gives qlonglong where an i32 column gives int.
        QTest::newRow("untyped integer") << "" << QByteArray::fromHex("05") << QVariant(qlonglong(5));
    }
    void cellsInTheirColumnsForm()
    {
        QFETCH(QString, type);
        QFETCH(QByteArray, cell);
        QFETCH(QVariant, value);
        DecodedPacket packet;
        QString error;
        // A packet of one column and one row, read by decodePacketBody and compared with a fixed
        // value instead of the reference.
        QVERIFY(decodePacketBody(packetBody({type}, {{cell}}), &packet, &error));
        QVERIFY2(sameValue(packet.rows.value(0, 0), value), qPrintable(shown(packet.rows.value(0, 0))));
    }

    // Packets of unusual shape read alike; the quick reader takes all but
    // those it must leave to QCborValue.
    void shapesReadAlike_data()
    {
        // quick says whether readPacketQuickly should take the packet (true) or leave it (false).
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("quick");
        const auto cbor = [](const QCborValue &v) { return v.toCbor(); };
        const auto text = [](const char *t) { return QCborValue(QString::fromUtf8(t)); };
        QCborArray cols{columnEntry("a", "i32"), columnEntry("b", "str", 5)};
        // Rows of two cells, one cell, three cells, a null that is no array, an empty array, and a
        // null second cell, so short, long and non-array rows all come up in one packet.
        QCborArray rows{QCborArray{1, text("x")}, QCborArray{2}, QCborArray{3, text("y"), text("extra")},
                        QCborValue(nullptr),      QCborArray{},  QCborArray{4, QCborValue(nullptr)}};
        // Entries are encoded in the order given, which the "rows before the columns" row relies
        // on.
        const auto map = [&](std::initializer_list<std::pair<QCborValue, QCborValue>> entries) {
            QCborMap m;
            for (const auto &[k, v] : entries)
                m.insert(k, v);
            return cbor(m);
        };
        const QCborValue t = text("t"), packet = text("packet"), c = text("cols"), r = text("rows");
        QTest::newRow("rows of every length, one no array")
            << map({{t, packet}, {c, cols}, {r, rows}}) << true;
        // The quick reader must leave this one: the rows come before the columns it needs to read
        // them.
        QTest::newRow("rows before the columns, id last")
            << map({{r, rows}, {t, packet}, {c, cols}, {text("id"), 4}}) << false;
        QTest::newRow("no rows") << map({{t, packet}, {c, cols}}) << true;
        QTest::newRow("rows no array") << map({{t, packet}, {c, cols}, {r, 5}}) << true;
        // Without columns the quick reader must also leave the packet.
        QTest::newRow("no columns") << map({{t, packet}, {r, rows}}) << false;
        // A non-text key (1) and an unknown key with an array value must both be skipped without
        // disturbing the known keys.
        QTest::newRow("other keys, one no text")
            << map({{1, text("one")}, {t, packet}, {text("x"), QCborArray{1, 2}}, {c, cols}, {r, rows}})
            << true;
        QTest::newRow("no type") << map({{c, cols}, {r, rows}}) << true;
        QTest::newRow("a type that is no text") << map({{t, 5}, {c, cols}, {r, rows}}) << true;
        // Equal keys: the first counts.
        QByteArray twice;
        {
            // Written by hand because QCborMap::insert would replace the earlier value of a
            // repeated key; five entries with "rows" and "t" each given twice.
            CborWriter w(&twice);
            w.startMap(5);
            w.appendText(u"t");
            w.appendText(u"packet");
            w.appendText(u"cols");
            w.append(cols);
            w.appendText(u"rows");
            w.append(rows);
            w.appendText(u"rows");
            w.append(QCborArray{QCborArray{9, text("later")}});
            w.appendText(u"t");
            w.appendText(u"other");
        }
        QTest::newRow("equal keys") << twice << true;
        // Indefinite lengths are left to QCborValue.
        QByteArray indefinite;
        {
            // QCborStreamWriter's startArray() without a count writes an indefinite-length array,
            // which is what the rows get below.
            QCborStreamWriter w(&indefinite);
            w.startMap(3);
            w.append(QLatin1StringView("t"));
            w.append(QLatin1StringView("packet"));
            w.append(QLatin1StringView("cols"));
            QCborValue(cols).toCbor(w);
            w.append(QLatin1StringView("rows"));
            w.startArray();
            w.startArray(2);
            w.append(7);
            w.append(QLatin1StringView("z"));
            w.endArray();
            w.endArray();
            w.endMap();
        }
        QTest::newRow("indefinite rows") << indefinite << false;
        // Many rows, texts and NULLs in turn, across the 64 rows of a NULL word.
        QCborArray many;
        // The first cell is null every third row, the second every fifth, otherwise a run of i % 7
        // copies of one character; 200 rows fill three 64-row NULL words and part of a fourth.
        for (int i = 0; i < 200; ++i)
            many.append(
                QCborArray{i % 3 == 0 ? QCborValue(nullptr) : QCborValue(i),
                           i % 5 == 0 ? QCborValue(nullptr) : QCborValue(QString(i % 7, QChar(u'پ')))});
        QTest::newRow("many rows") << map({{t, packet}, {c, cols}, {r, many}}) << true;
        // One row of indefinite length among ordinary ones, and keys after the rows.
        QByteArray oddRow;
        {
            // The middle row is indefinite and the key "after" follows the rows, so both a row and
            // a key the quick reader cannot handle appear in one body.
            QCborStreamWriter w(&oddRow);
            w.startMap(4);
            w.append(QLatin1StringView("t"));
            w.append(QLatin1StringView("packet"));
            w.append(QLatin1StringView("cols"));
            QCborValue(cols).toCbor(w);
            w.append(QLatin1StringView("rows"));
            w.startArray(3);
            QCborValue(QCborArray{1, text("a")}).toCbor(w);
            w.startArray();
            w.append(2);
            w.appendTextString("\xd8\xa8", 2);
            w.endArray();
            QCborValue(QCborArray{3, text("c")}).toCbor(w);
            w.endArray();
            w.append(QLatin1StringView("after"));
            QCborValue(QCborArray{1, 2, 3}).toCbor(w);
            w.endMap();
        }
        QTest::newRow("an odd row among others") << oddRow << false;
    }
    void shapesReadAlike()
    {
        QFETCH(QByteArray, body);
        QFETCH(bool, quick);
        DecodedPacket quickly;
        // Only the quick reader's verdict is checked here; its packet is not compared.
        QCOMPARE(readPacketQuickly(body, &quickly), quick);
        DecodedPacket packet;
        QString error;
        // decodePacketBody must accept every shape, including those the quick reader leaves.
        QVERIFY2(decodePacketBody(body, &packet, &error), qPrintable(error));
        const DecodedPacket want = reference(body);
        QString diff = difference(packet, want);
        QVERIFY2(diff.isEmpty(), qPrintable(diff));
        // In pieces of any size, the same.
        QRandomGenerator random(7);
        // maxPiece 1 feeds the body byte by byte; 1000 usually hands it over whole.
        for (int maxPiece : {1, 3, 50, 1000}) {
            DecodedPacket pieces;
            QVERIFY2(readInPieces(body, &pieces, &error, random, maxPiece), qPrintable(error));
            diff = difference(pieces, want);
            QVERIFY2(diff.isEmpty(), qPrintable(QStringLiteral("pieces of %1: %2").arg(maxPiece).arg(diff)));
        }
    }

    // A body that is not one valid CBOR map is refused with the reason the
    // frame decoder gives.
    void badBodiesRefused_data()
    {
        QTest::addColumn<QByteArray>("body");
        // A valid one-row body of a str and an i32 column, damaged in the rows below.
        const QByteArray good =
            packetBody({"str", "i32"}, {{QByteArray::fromHex("6161"), QByteArray::fromHex("01")}});
        QByteArray badText = good;
        badText[badText.indexOf(QByteArray::fromHex("6161")) + 1] = '\xc3';
        QTest::newRow("invalid UTF-8 in a cell") << badText;
        QByteArray badKey = good;
        // The first byte of the "cols" key text becomes 0xff, a byte that never occurs in UTF-8.
        badKey[badKey.indexOf("cols")] = '\xff';
        QTest::newRow("invalid UTF-8 in a key") << badKey;
        // Dropping the last byte leaves the map unfinished.
        QTest::newRow("ends early") << good.left(good.size() - 1);
        QTest::newRow("bytes after the map") << good + QByteArray(1, '\x01');
        QTest::newRow("not a map") << QByteArray::fromHex("8101");
        QTest::newRow("empty") << QByteArray();
    }
    void badBodiesRefused()
    {
        QFETCH(QByteArray, body);
        DecodedPacket packet;
        QString error, expected;
        QVERIFY(!decodePacketBody(body, &packet, &error));
        // A null map pointer asks the frame decoder only for its reason; the refusal text of every
        // path must match it word for word.
        QVERIFY(!wire::decodeBody(body, nullptr, &expected));
        QCOMPARE(error, expected);
        QRandomGenerator random(11);
        // Each piece size must refuse the body with the same reason, wherever in the stream the
        // fault shows.
        for (int maxPiece : {1, 5, 1000}) {
            DecodedPacket pieces;
            QString reason;
            QVERIFY(!readInPieces(body, &pieces, &reason, random, maxPiece));
            QCOMPARE(reason, expected);
        }
    }

    // Bytes changed at random: the packet is read exactly when the frame
    // decoder takes the body, and then as it reads it.
    void randomDamageReadAsTheFrameDecoderDoes()
    {
        // Five cells of different kinds, repeated over three rows, make the undamaged body.
        QByteArrayList row{QByteArray::fromHex("1a00012345"), QByteArray::fromHex("64d983d8a7"),
                           QByteArray::fromHex("fb3ff8000000000000"), QByteArray::fromHex("f5"),
                           QByteArray::fromHex("f6")};
        const QByteArray good = packetBody({"i32", "str", "f64", "bool", "i64"}, {row, row, row});
        // Fixed seed: each round is reproducible, and the failure message includes the damaged
        // body in hex.
        QRandomGenerator random(20240601);
        int taken = 0;
        for (int round = 0; round < 4000; ++round) {
            QByteArray body = good;
            const int changes = 1 + int(random.bounded(3));
            for (int k = 0; k < changes; ++k)
                body[qsizetype(random.bounded(int(body.size())))] = char(random.bounded(256));
            if (round % 7 == 0)
                body.truncate(qsizetype(random.bounded(int(body.size()))));
            DecodedPacket packet;
            QString error;
            const bool read = decodePacketBody(body, &packet, &error);
            QCborMap map;
            QString expected;
            // Acceptance must agree exactly with the frame decoder: whenever one accepts, the
            // other must too.
            QCOMPARE(read, wire::decodeBody(body, &map, &expected));
            if (!read) {
                QCOMPARE(error, expected);
                continue;
            }
            // Only accepted bodies are counted and compared cell by cell against the map the frame
            // decoder produced.
            ++taken;
            DecodedPacket want;
            decodePacketMap(map, &want);
            const QString diff = difference(packet, want);
            QVERIFY2(diff.isEmpty(),
                     qPrintable(QStringLiteral("%1 in %2").arg(diff, QString::fromLatin1(body.toHex()))));
        }
        QVERIFY(taken > 100); // many damaged bodies still decode, differently
    }

    // Damaged bodies read in pieces as they would arrive, as the frame
    // decoder reads them whole.
    void randomDamageInPieces()
    {
        QByteArrayList row{QByteArray::fromHex("1a00012345"), QByteArray::fromHex("64d983d8a7"),
                           QByteArray::fromHex("fb3ff8000000000000"), QByteArray::fromHex("f5"),
                           QByteArray::fromHex("f6")};
        // Forty rows make bodies long enough for pieces of up to 200 bytes to split them many
        // times.
        const QByteArray good =
            packetBody({"i32", "str", "f64", "bool", "i64"}, QList<QByteArrayList>(40, row));
        QRandomGenerator random(20240602);
        for (int round = 0; round < 3000; ++round) {
            QByteArray body = good;
            const int changes = 1 + int(random.bounded(3));
            for (int k = 0; k < changes; ++k)
                body[qsizetype(random.bounded(int(body.size())))] = char(random.bounded(256));
            if (round % 7 == 0)
                body.truncate(qsizetype(random.bounded(int(body.size()))));
            QCborMap map;
            QString expected;
            const bool valid = wire::decodeBody(body, &map, &expected);
            DecodedPacket packet;
            QString error;
            // The same generator draws both the damage and the piece sizes, a fresh maximum of 1
            // to 200 each round.
            QCOMPARE(readInPieces(body, &packet, &error, random, 1 + int(random.bounded(200))), valid);
            if (!valid) {
                QCOMPARE(error, expected);
                continue;
            }
            DecodedPacket want;
            decodePacketMap(map, &want);
            const QString diff = difference(packet, want);
            QVERIFY2(diff.isEmpty(),
                     qPrintable(QStringLiteral("%1 in %2").arg(diff, QString::fromLatin1(body.toHex()))));
        }
    }

    // Texts that do not read back the same from UTF-8 are kept as they came.
    void storeKeepsOddValuesAside()
    {
        // Three rows of a String and an Integer column; row 2 of the integer column is never set
        // and must read as invalid.
        PacketRows rows;
        rows.reset({FieldType::String, FieldType::Integer}, 3);
        rows.setValue(0, 0, QVariant(QString::fromLatin1(""))); // empty, not null
        rows.setValue(1, 0, QVariant(QString(QChar(0xfeff)) + QStringLiteral("A")));
        // Row 2's text comes as raw bytes with their length, not as a QVariant.
        rows.setText(2, 0, "ok", 2);
        rows.setValue(0, 1, QVariant(QStringLiteral("abc"))); // no integer
        rows.setValue(1, 1, QVariant(7));
        // finish() is called before any value is read back.
        rows.finish();
        QVERIFY(sameValue(rows.value(0, 0), QVariant(QString::fromLatin1(""))));
        QVERIFY(!rows.value(0, 0).toString().isNull());
        // The leading U+FEFF is kept, so the text is two characters, not one.
        QCOMPARE(rows.value(1, 0).toString().size(), 2);
        QCOMPARE(rows.value(2, 0), QVariant(QStringLiteral("ok")));
        // A string in an Integer column is kept as the string.
        QCOMPARE(rows.value(0, 1), QVariant(QStringLiteral("abc")));
        QVERIFY(sameValue(rows.value(1, 1), QVariant(7)));
        QVERIFY(!rows.value(2, 1).isValid());
        // row() gives one entry for each column.
        QCOMPARE(rows.row(1).size(), 2);
        QVERIFY(rows.memoryUsage() > 0);
    }

    // A packet larger than the store's blocks (rows and text bytes): every
    // cell reads as the decoded map gives it, whether read whole or in
    // pieces; among them texts that begin a new text block, one longer than
    // a block, cells of another form kept aside, and rows the quick reader
    // leaves to QCborValue (an indefinite row) that are written anew.
    void largePacketReadsAlike_data()
    {
        // 0 means the whole body goes to decodePacketBody; any other value is the largest piece
        // for readInPieces.
        QTest::addColumn<int>("maxPiece");
        QTest::newRow("whole") << 0;
        QTest::newRow("in pieces") << 70000;
    }
    void largePacketReadsAlike()
    {
        QFETCH(int, maxPiece);
        const QStringList types{"i32", "str", "f64", "memo", "i64", "bool"};
        QList<QByteArrayList> rows;
        QSet<qsizetype> odd;
        const QString word = QString::fromUtf8("كالاي انبار ");
        // 12000 rows: text null every 7th row, the text cell a CBOR null every 11th, and the i64
        // cell r << 33 so it is beyond int32 from row 1 on.
        for (int r = 0; r < 12000; ++r) {
            QString text = r % 7 == 0 ? QString() : word.repeated(r % 23) + QString::number(r);
            if (r == 9001)
                text = word.repeated(30000); // longer than a text block
            QByteArrayList row{QCborValue(r).toCbor(),
                               r % 11 == 0 ? QCborValue(nullptr).toCbor() : QCborValue(text).toCbor(),
                               QCborValue(r * 0.5).toCbor(),
                               QCborValue(QString::number(r)).toCbor(),
                               QCborValue(qint64(r) << 33).toCbor(),
                               QCborValue(r % 2 == 0).toCbor()};
            if (r == 5000)
                row[0] = QCborValue(QStringLiteral("5000")).toCbor(); // kept aside
            // Rows 0, 997, … 11964 (13 rows) become indefinite; rows 5000 and 9001 are not among
            // them, so their checks below see ordinary rows.
            if (r % 997 == 0) {
                // An indefinite-length row: read again from its QCborValue.
                QByteArray whole(1, char(0x9f));
                for (const QByteArray &cell : std::as_const(row))
                    whole += cell;
                whole += char(0xff);
                odd.insert(rows.size());
                rows.append(QByteArrayList{whole});
                continue;
            }
            rows.append(row);
        }
        const QByteArray body = packetBody(types, rows, odd);

        DecodedPacket packet;
        QString error;
        QRandomGenerator random(68);
        const bool read = maxPiece > 0 ? readInPieces(body, &packet, &error, random, maxPiece)
                                       : decodePacketBody(body, &packet, &error);
        QVERIFY2(read, qPrintable(error));
        QCOMPARE(packet.rows.rowCount(), 12000);
        const QString diff = difference(packet, reference(body));
        QVERIFY2(diff.isEmpty(), qPrintable(diff));
        // Checks the one text longer than a block arrives whole, at its full length.
        QCOMPARE(packet.rows.value(9001, 1).toString().size(), word.size() * 30000);
        QCOMPARE(packet.rows.value(5000, 0), QVariant(QStringLiteral("5000")));
    }

    // A reply that announces many rows of many columns makes room for the
    // rows that come, not for the count announced.
    void roomForTheRowsThatCome()
    {
        // Columns carry only n and ty, with no sz, req, key or ro.
        QCborArray cols;
        for (int i = 0; i < 200; ++i)
            cols.append(QCborMap{{QStringLiteral("n"), QStringLiteral("C%1").arg(i)},
                                 {QStringLiteral("ty"), QStringLiteral("i64")}});
        QByteArray body;
        {
            korvalis::wire::CborWriter w(&body);
            // Only the start of a body: the map and the rows array are never finished, and after
            // the single one-cell row the reader must wait for more.
            w.startMap(3);
            w.appendUtf8("t", 1);
            w.appendUtf8("packet", 6);
            w.appendUtf8("cols", 4);
            w.append(cols);
            w.appendUtf8("rows", 4);
            // The announced count is what a reader might reserve room for; the test shows it is
            // not.
            w.startArray(16000); // as many rows as a 16 KB body could at most hold
            w.startArray(1);
            w.appendInteger(7);
        }
        korvalis::DecodedPacket packet;
        korvalis::PacketStreamReader reader(&packet);
        // The declared size exceeds the bytes given, and take() is called with last false, so the
        // reader treats the body as still arriving.
        reader.begin(16000 + body.size());
        QString error;
        QVERIFY(reader.take(body, false, &error) >= 0);
        QVERIFY(packet.rows.rowCount() <= 2); // the row read and the one being waited for
        QCOMPARE(packet.rows.value(0, 0), QVariant(7LL));
        // 16000 rows of 200 columns would be 25 MB.
        QVERIFY2(packet.rows.memoryUsage() < 1024 * 1024,
                 qPrintable(QString::number(packet.rows.memoryUsage())));
    }

    // A packet in several bodies: the rows of each appended, the first
    // body's "t" and columns kept, whatever the encoding of the next bodies
    // and in pieces of any size; a next body that is not rows is refused.
    void packetOfSeveralBodies_data()
    {
        QTest::addColumn<QString>("shape");
        QTest::addColumn<int>("piece");
        QTest::newRow("plain, whole") << "plain" << 0;
        QTest::newRow("plain, in pieces of 3 bytes") << "plain" << 3;
        QTest::newRow("next rows of indefinite length") << "indefinite" << 5;
        QTest::newRow("more after the rows") << "late more" << 0;
        QTest::newRow("next body not rows") << "wrong type" << 0;
    }
    void packetOfSeveralBodies()
    {
        QFETCH(QString, shape);
        QFETCH(int, piece);
        // Two columns, given only in the first body.
        const QCborArray cols{columnEntry(QStringLiteral("c0"), QStringLiteral("i32")),
                              columnEntry(QStringLiteral("c1"), QStringLiteral("str"), 10)};
        QCborArray all;
        // Twelve rows, the text null every fourth, split over the three bodies by spans.
        for (int i = 0; i < 12; ++i)
            all.append(
                QCborArray{i, i % 4 == 0 ? QCborValue(nullptr) : QCborValue(QStringLiteral("r%1").arg(i))});
        const QList<std::pair<int, int>> spans{{0, 5}, {5, 10}, {10, 12}};
        QByteArrayList bodies;
        for (qsizetype b = 0; b < spans.size(); ++b) {
            const bool first = b == 0;
            const bool more = b + 1 < spans.size();
            const bool lateMore = shape == QLatin1String("late more");
            QByteArray body;
            CborWriter w(&body);
            // t and rows are always present, cols only in the first body, more in every body but
            // the last: 4, 3 and 2 entries.
            w.startMap(2 + (first ? 1 : 0) + (more ? 1 : 0));
            w.appendText(u"t");
            // Later bodies are of type "rows", or "other" for the refusal case.
            w.appendText(first ? u"packet" : shape == QLatin1String("wrong type") ? u"other" : u"rows");
            if (first) {
                w.appendText(u"cols");
                w.append(cols);
            }
            // "more" comes before the rows, or after them for "late more", so the reader must take
            // the flag wherever it stands.
            if (more && !lateMore) {
                w.appendText(u"more");
                w.appendBool(true);
            }
            w.appendText(u"rows");
            const bool indefinite = !first && shape == QLatin1String("indefinite");
            // CborWriter's startArray takes a count, so indefinite rows are written as the raw
            // 0x9f and 0xff bytes.
            if (indefinite)
                w.appendEncoded(QByteArray(1, char(0x9f)));
            else
                w.startArray(quint64(spans.at(b).second - spans.at(b).first));
            for (int r = spans.at(b).first; r < spans.at(b).second; ++r)
                w.append(all.at(r));
            if (indefinite)
                w.appendEncoded(QByteArray(1, char(0xff)));
            if (more && lateMore) {
                w.appendText(u"more");
                w.appendBool(true);
            }
            w.flush();
            bodies.append(body);
        }

        DecodedPacket packet;
        PacketStreamReader reader(&packet);
        QString error;
        bool read = true;
        // Each body is begun with its own size on the same reader and packet, so rows accumulate
        // across bodies.
        for (const QByteArray &body : std::as_const(bodies)) {
            reader.begin(body.size());
            const qsizetype step = piece > 0 ? piece : body.size();
            QByteArray pending;
            for (qsizetype pos = 0; read && pos < body.size();) {
                const qsizetype next = std::min(pos + step, body.size());
                pending += body.mid(pos, next - pos);
                pos = next;
                const qsizetype taken = reader.take(pending, pos == body.size(), &error);
                read = taken >= 0;
                // A refused piece returns a negative count; max keeps remove() from being given
                // it.
                pending.remove(0, std::max<qsizetype>(taken, 0));
            }
            if (!read)
                break;
        }
        // The refusal must name the unexpected type, "other".
        if (shape == QLatin1String("wrong type")) {
            QVERIFY(!read);
            QVERIFY2(error.contains(QLatin1String("other")), qPrintable(error));
            return;
        }
        QVERIFY2(read, qPrintable(error));
        // The last body has no more flag, so after it the reader expects no further body.
        QVERIFY(!reader.more());
        QCOMPARE(packet.type, QStringLiteral("packet"));
        DecodedPacket whole;
        // The reference is one map holding all twelve rows, as if the packet had come in one body.
        decodePacketMap(QCborMap{{QStringLiteral("t"), QStringLiteral("packet")},
                                 {QStringLiteral("cols"), cols},
                                 {QStringLiteral("rows"), all}},
                        &whole);
        // Only the first body's two columns are kept.
        QCOMPARE(packet.columns.size(), 2);
        QCOMPARE(packet.rows.rowCount(), whole.rows.rowCount());
        for (qsizetype r = 0; r < whole.rows.rowCount(); ++r)
            for (int c = 0; c < 2; ++c)
                QVERIFY2(sameValue(packet.rows.value(r, c), whole.rows.value(r, c)),
                         qPrintable(QStringLiteral("row %1 column %2: %3")
                                        .arg(r)
                                        .arg(c)
                                        .arg(shown(packet.rows.value(r, c)))));
    }
};

// QTEST_GUILESS_MAIN supplies main() with a QCoreApplication, as the tests need no GUI.
QTEST_GUILESS_MAIN(TstPacketRows)
#include "tst_packetrows.moc"

// The quick CBOR writer and reader against QCborValue, and frames built in
// parts or handed out undecoded.

#include "platform/core/wire/cbor.h"
#include "platform/core/wire/frame.h"

#include <QBuffer>
#include <QCborArray>
#include <QCborMap>
#include <QRandomGenerator>
#include <QTest>
#include <cmath>
#include <limits>

using namespace korvalis::wire;

namespace {

// Runs write against a writer aimed at a fresh QByteArray. The inner block ends the writer's life
// before out is returned, and the tests compare bytes only after that.
QByteArray written(const std::function<void(CborWriter &)> &write)
{
    QByteArray out;
    {
        CborWriter w(&out);
        write(w);
    }
    return out;
}

// Builds a map with plain text, an integer, non-ASCII text and an array. The array's string grows
// 37 characters per unit of n: n = 250 gives 9250 'x's. Frames built from different n therefore
// differ in size.
QCborMap sampleMap(int n)
{
    QCborMap m;
    m.insert(QStringLiteral("t"), QStringLiteral("packet"));
    m.insert(QStringLiteral("id"), n);
    m.insert(QStringLiteral("op"), QString::fromUtf8("نام عمليات"));
    m.insert(QStringLiteral("args"), QCborArray{n, 2.5, QString(n * 37, QLatin1Char('x'))});
    return m;
}

} // namespace

class TstCbor : public QObject
{
    Q_OBJECT
private slots:
    // Every value comes out in the bytes QCborValue gives it.
    void writerMatchesQCborValue_data()
    {
        // The expected bytes are always the value's own toCbor output, so every row checks
        // byte-for-byte agreement with QCborValue.
        QTest::addColumn<QCborValue>("value");
        const qint64 min = std::numeric_limits<qint64>::min(), max = std::numeric_limits<qint64>::max();
        // Integers on both sides of each point where CBOR's head grows a size (23/24, 255/256,
        // 65535/65536, 2³²−1/2³²), their negative counterparts, and the qint64 limits.
        for (qint64 n :
             {qint64(0), qint64(23), qint64(24), qint64(255), qint64(256), qint64(65535), qint64(65536),
              qint64(4294967295LL), qint64(4294967296LL), max, qint64(-1), qint64(-24), qint64(-25),
              qint64(-256), qint64(-257), qint64(-65537), qint64(-4294967297LL), min})
            QTest::addRow("integer %lld", qlonglong(n)) << QCborValue(n);
        // Signed zero, a subnormal value (1e-310), the infinities and NaN, next to ordinary
        // values.
        for (double d : {0.0, -0.0, 1.5, 2.0, -1e300, 1e-310, qInf(), -qInf(), qQNaN()})
            QTest::addRow("double %g", d) << QCborValue(d);
        QTest::newRow("true") << QCborValue(true);
        QTest::newRow("false") << QCborValue(false);
        QTest::newRow("null") << QCborValue(nullptr);
        // Text lengths at the same size edges. The character takes two UTF-8 bytes, so 65536
        // characters encode to 131072 bytes.
        for (int len : {0, 1, 23, 24, 255, 256, 65535, 65536})
            QTest::addRow("text of %d", len) << QCborValue(QString(len, QChar(u'ك')));
        // A Latin-1 view, which must come out as the same UTF-8 text QCborValue writes.
        QTest::newRow("latin1 text") << QCborValue(QLatin1StringView("caf\xe9"));
        QTest::newRow("bytes") << QCborValue(QByteArray(300, '\x01'));
        QTest::newRow("date-time") << QCborValue(QCborKnownTags::DateTimeString,
                                                 QStringLiteral("2024-01-02T03:04:05.006"));
        QTest::newRow("nested") << QCborValue(
            QCborArray{1, QCborMap{{QStringLiteral("a"), QCborArray{}}}, 2.5});
    }
    // Checks each value twice: once through append, and once through the typed call for its kind.
    void writerMatchesQCborValue()
    {
        QFETCH(QCborValue, value);
        const QByteArray expected = value.toCbor();
        // Through the general entry and through the typed ones.
        QCOMPARE(written([&](CborWriter &w) { w.append(value); }), expected);
        QByteArray typed;
        // Only integers, doubles, text and bytes have a typed call. Every other kind returns here
        // after the general check.
        if (value.isInteger())
            typed = written([&](CborWriter &w) { w.appendInteger(value.toInteger()); });
        else if (value.isDouble())
            typed = written([&](CborWriter &w) { w.appendDouble(value.toDouble()); });
        else if (value.isString())
            typed = written([&](CborWriter &w) { w.appendText(value.toString()); });
        else if (value.isByteArray())
            typed = written([&](CborWriter &w) {
                const QByteArray b = value.toByteArray();
                w.appendBytes(b.constData(), b.size());
            });
        else
            return;
        QCOMPARE(typed, expected);
    }

    // Written into blocks, the bytes are the same whatever the block size,
    // even for items larger than a block.
    void blocksHoldTheSameBytes_data()
    {
        // The first block size and the largest size a block may grow to, in bytes.
        QTest::addColumn<int>("firstBlock");
        QTest::addColumn<int>("maxBlock");
        QTest::newRow("tiny blocks") << 64 << 64;
        // Blocks start at 64 bytes and grow up to 4096.
        QTest::newRow("growing") << 64 << 4096;
        QTest::newRow("one large block") << (1 << 20) << (1 << 20);
    }
    void blocksHoldTheSameBytes()
    {
        QFETCH(int, firstBlock);
        QFETCH(int, maxBlock);
        QCborArray values;
        // 500 entries mixing integers, text, doubles, booleans and byte strings of up to 299
        // bytes. Many entries are larger than a 64-byte block.
        for (int i = 0; i < 500; ++i)
            values.append(QCborArray{i * 977, QString(i % 90, u'ب'), 1.0 / (i + 1), i % 2 == 0,
                                     QByteArray(i % 300, 'z')});
        QByteArrayList blocks;
        qint64 size = 0;
        {
            // This writer fills a list of blocks instead of one QByteArray.
            CborWriter w(&blocks, firstBlock, maxBlock);
            w.startArray(quint64(values.size()));
            for (const QCborValue &v : values)
                w.append(v);
            // flush comes before written() and before reading the blocks, so the check covers
            // every byte the writer took.
            w.flush();
            size = w.written();
        }
        QCOMPARE(blocks.join(), QCborValue(values).toCbor());
        // written() must count exactly the bytes that ended up in the blocks.
        QCOMPARE(size, blocks.join().size());
        for (const QByteArray &b : blocks)
            QVERIFY(b.size() <= std::max(maxBlock, 64));
    }

    // A frame built tail first comes out, in parts, as the frame of the map.
    void frameBuilderPutsTheHeadInFront()
    {
        QCborArray rows;
        // 40000 rows, so the tail surely spreads over several blocks.
        for (int i = 0; i < 40000; ++i)
            rows.append(QCborArray{i, QString::fromUtf8("كالا %1").arg(i), 12.5});
        QCborMap map;
        map.insert(QStringLiteral("t"), QStringLiteral("packet"));
        map.insert(QStringLiteral("rows"), rows);
        FrameBuilder builder;
        // The rows go into the tail first. The map head, whose last part is the array count, is
        // written only afterwards.
        for (const QCborValue &r : rows)
            builder.tail().append(r);
        QByteArray head;
        {
            CborWriter w(&head);
            // The head holds the two-entry map header, the "t" pair and the "rows" key, and ends
            // with the array header. The rows in the tail complete the array.
            w.startMap(2);
            w.appendText(u"t");
            w.appendText(u"packet");
            w.appendText(u"rows");
            w.startArray(quint64(rows.size()));
        }
        // finish puts the head in front of the tail. The joined parts must equal encodeFrame of
        // the whole map, including any framing encodeFrame adds.
        const QByteArrayList parts = builder.finish(head);
        QVERIFY(parts.size() > 2); // the tail went into blocks
        // partsSize must agree with the size of the parts once they are joined.
        QCOMPARE(partsSize(parts), parts.join().size());
        QCOMPARE(parts.join(), encodeFrame(map));
    }

    // The quick reader takes what QCborValue takes, or leaves it to it; it
    // never takes what QCborValue refuses.
    void readerNeverAcceptsWhatQCborValueRefuses_data()
    {
        // Each row gives raw bytes and whether the quick reader must skip them whole. false allows
        // either a refusal or a hand-off to QCborValue.
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("taken");
        QTest::newRow("integer") << QByteArray::fromHex("1903e8") << true;
        QTest::newRow("long form of a small integer") << QByteArray::fromHex("1805") << true;
        QTest::newRow("text") << QByteArray::fromHex("62c3a9") << true;
        QTest::newRow("invalid UTF-8") << QByteArray::fromHex("62c328") << false;
        QTest::newRow("surrogate in UTF-8") << QByteArray::fromHex("63eda080") << false;
        QTest::newRow("nested map") << QByteArray::fromHex("a16161820102") << true;
        QTest::newRow("tag") << QByteArray::fromHex("c073323032342d30312d30325430333a30343a3035") << true;
        QTest::newRow("simple value") << QByteArray::fromHex("f0") << true;
        QTest::newRow("simple value in two bytes below 32") << QByteArray::fromHex("f818") << false;
        QTest::newRow("half float") << QByteArray::fromHex("f93c00") << true;
        QTest::newRow("reserved") << QByteArray::fromHex("1c") << false;
        QTest::newRow("indefinite array") << QByteArray::fromHex("9f01ff") << false;
        QTest::newRow("break alone") << QByteArray::fromHex("ff") << false;
        QTest::newRow("ends early") << QByteArray::fromHex("830102") << false;
        QTest::newRow("string longer than the bytes") << QByteArray::fromHex("7a7fffffff41") << false;
        QTest::newRow("count beyond the bytes") << QByteArray::fromHex("9bffffffffffffffff") << false;
        QTest::newRow("deep nesting") << QByteArray(600, '\x81') + QByteArray(1, '\x01') << false;
    }
    void readerNeverAcceptsWhatQCborValueRefuses()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, taken);
        CborReader r(bytes);
        // Skipping counts as taken only if skipItem succeeds and no bytes are left after the item.
        const bool skipped = r.skipItem() && r.atEnd();
        QCOMPARE(skipped, taken);
        // Whatever the quick reader takes, QCborValue must parse with no error and must use every
        // byte. Refused inputs are not cross-checked.
        if (skipped) {
            QCborParserError error;
            QCborValue::fromCbor(bytes, &error);
            QCOMPARE(error.error, QCborError::NoError);
            QCOMPARE(error.offset, bytes.size());
        }
    }

    // Bodies are handed out undecoded in the order they came, however the
    // bytes arrive; the buffer's room is kept for the next frames.
    void bodiesHandedOutUndecoded()
    {
        QByteArray stream;
        // Five frames back to back, from sampleMap(50) to sampleMap(250).
        for (int i = 1; i <= 5; ++i)
            stream += encodeFrame(sampleMap(i * 50));
        QBuffer device(&stream);
        QVERIFY(device.open(QIODevice::ReadOnly));
        FrameReader reader;
        QList<QCborMap> got;
        QByteArray body;
        while (!device.atEnd()) {
            // Pieces of 1000 bytes: some frames come whole, some split.
            QByteArray piece = device.read(1000);
            // Each piece gets its own device, so readFrom sees only the bytes that have arrived so
            // far.
            QBuffer chunk(&piece);
            QVERIFY(chunk.open(QIODevice::ReadOnly));
            reader.readFrom(&chunk);
            // Takes every complete body after each piece. A frame cut across pieces stays in the
            // reader until its next part comes.
            while (reader.nextBody(&body) == FrameReader::Status::Frame) {
                QCborMap map;
                QString error;
                QVERIFY2(decodeBody(body, &map, &error), qPrintable(error));
                got.append(map);
            }
        }
        // Bodies come out in stream order, each decoding to the map it was built from.
        QCOMPARE(got.size(), 5);
        for (int i = 0; i < 5; ++i)
            QCOMPARE(got.at(i), sampleMap((i + 1) * 50));
        // No bytes are left over once the stream is done.
        QCOMPARE(reader.pending(), 0);
    }

    void decodeBodyExplains_data()
    {
        // Each row pairs a bad body with a phrase that the error text must contain.
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("message");
        QTest::newRow("garbage") << QByteArray(6, '\xff') << "Undecodable frame";
        QTest::newRow("bytes after its item") << QByteArray::fromHex("a0a0") << "1 bytes after its item";
        QTest::newRow("not a map") << QByteArray::fromHex("01") << "Frame is not a map";
    }
    void decodeBodyExplains()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, message);
        QString error;
        // A null map pointer is passed, so only the failure and its message are checked.
        QVERIFY(!decodeBody(body, nullptr, &error));
        // The message only has to contain the phrase, not equal it.
        QVERIFY2(error.contains(message), qPrintable(error));
    }
};

QTEST_GUILESS_MAIN(TstCbor)
#include "tst_cbor.moc"

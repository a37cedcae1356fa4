/*
 * Tests the framing of CBOR maps and the mapping between QVariant and wire values. FrameReader is
 * fed bytes in chunks of any size and drained with next(), which answers Frame, NeedMore or Error.
 * encodeFrame yields a 4-byte length followed by the CBOR body, and gives nothing when the body is
 * over the cap it is passed. toCbor and fromCbor carry single values each way. The reader tests
 * put a good frame before each bad one and another after it, to show where the stream stops and
 * that it stays stopped.
 */
#include "platform/core/wire/frame.h"
#include "platform/core/wire/value.h"

#include <QCborArray>
#include <QTest>
#include <QtEndian>

using korvalis::wire::FrameReader;

namespace {

// Each n gives a different map whose args text grows by 37 characters, so frame sizes differ; for
// example, n = 3 gives 111 x's.
QCborMap sample(int n)
{
    QCborMap m;
    m.insert(QStringLiteral("t"), QStringLiteral("call"));
    m.insert(QStringLiteral("id"), n);
    m.insert(QStringLiteral("op"), QString::fromUtf8("نام عمليات"));
    m.insert(QStringLiteral("args"), QCborArray{n, 2.5, QString(n * 37, QLatin1Char('x'))});
    return m;
}

// Only the 4-byte big-endian length prefix, so a test can pair it with any body, with none, or
// with a length the body does not match.
QByteArray header(quint32 size)
{
    QByteArray h(4, Qt::Uninitialized);
    qToBigEndian(size, h.data());
    return h;
}

} // namespace

class TstWireFrame : public QObject
{
    Q_OBJECT
private slots:
    // Chunks of 1 and 3 bytes split even the length prefix. A 41-byte chunk can hold the end of
    // one frame and the start of the next. 100000 hands over the whole stream in one feed.
    void chunksInAnySize_data()
    {
        QTest::addColumn<int>("chunk");
        QTest::newRow("byte by byte") << 1;
        QTest::newRow("3 bytes") << 3;
        QTest::newRow("across frames") << 41;
        QTest::newRow("all at once") << 100000;
    }

    void chunksInAnySize()
    {
        QFETCH(int, chunk);
        QByteArray stream;
        for (int i = 1; i <= 3; ++i)
            stream += korvalis::wire::encodeFrame(sample(i));
        FrameReader reader;
        QList<QCborMap> got;
        // After each feed, every complete frame is drained. The loop must end on NeedMore and
        // never on Error, because a chunk boundary may fall anywhere.
        for (qsizetype pos = 0; pos < stream.size(); pos += chunk) {
            reader.feed(stream.mid(pos, chunk));
            QCborMap m;
            FrameReader::Status status;
            while ((status = reader.next(&m)) == FrameReader::Status::Frame)
                got.append(m);
            QCOMPARE(status, FrameReader::Status::NeedMore);
        }
        QCOMPARE(got.size(), 3);
        for (int i = 0; i < 3; ++i)
            QCOMPARE(got.at(i), sample(i + 1));
        // Once the last frame is out, nothing is left pending.
        QCOMPARE(reader.pending(), 0);
    }

    void badStreamsEndInError_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("message");
        const QByteArray map = QCborValue(sample(1)).toCbor();
        // Detected from the length alone, before any body arrives.
        QTest::newRow("over the limit") << header(1025) << "exceeds the limit of 1024";
        // Four 0xff bytes are the largest length 32 bits can give, refused from the header alone.
        QTest::newRow("4 GiB") << QByteArray(4, '\xff') << "exceeds";
        QTest::newRow("empty frame") << header(0) << "Empty frame";
        QTest::newRow("garbage") << header(5) + QByteArray(5, '\xff') << "Undecodable";
        // The header claims 3 bytes and gets them, so the frame is whole but its CBOR is cut.
        QTest::newRow("cut item") << header(3) + map.left(3) << "Undecodable";
        // The length counts the map plus one extra byte, so the decoder sees bytes after the map.
        QTest::newRow("trailing bytes") << header(map.size() + 1) + map + '\x01' << "after its item";
        QTest::newRow("array") << header(2) + QByteArray("\x81\x01", 2) << "not a map";
        QTest::newRow("text") << header(2) + QByteArray("\x61x", 2) << "not a map";
        // The body nests 5000 deep while staying under the reader's 8 KiB cap, so the decoder
        // refuses it, not the size check.
        QTest::newRow("deep nesting") << header(5000) + QByteArray(5000, '\x81') << "Undecodable";
    }

    void badStreamsEndInError()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, message);
        // With an 8 KiB cap, lengths of 1025 and 5000 pass the size check; only the "over the
        // limit" row lowers the cap to 1024.
        FrameReader reader(1024 * 8);
        if (QByteArray(QTest::currentDataTag()) == "over the limit")
            reader.setMaxSize(1024);
        // A good frame first: it is handed out; the bad one stops the stream.
        reader.feed(korvalis::wire::encodeFrame(sample(1)) + bytes + korvalis::wire::encodeFrame(sample(2)));
        QCborMap m;
        QCOMPARE(reader.next(&m), FrameReader::Status::Frame);
        QCOMPARE(reader.next(&m), FrameReader::Status::Error);
        QVERIFY2(reader.errorString().contains(message), qPrintable(reader.errorString()));
        // The error is sticky: a good frame fed afterwards is still refused, and the sample(2)
        // frame already buffered behind the bad bytes is never handed out.
        reader.feed(korvalis::wire::encodeFrame(sample(3)));
        QCOMPARE(reader.next(&m), FrameReader::Status::Error);
    }

    // -2^64, the lowest integer CBOR has, is refused like every integer
    // beyond 64 bits (QCborValue alone reads it as 0); the same bytes inside
    // a byte string stay as they are.
    void integerBelowSixtyFourBitsIsNoZero()
    {
        const QByteArray minus = QByteArray::fromHex("3bffffffffffffffff");
        // The body is built by hand so the same bytes appear as the id, as the first element of
        // args, and inside a byte string.
        const QByteArray body = QByteArray::fromHex("a3617464") + "call" + QByteArray::fromHex("626964") +
                                minus + QByteArray::fromHex("646172677382") + minus +
                                QByteArray::fromHex("49") + minus;
        FrameReader reader;
        reader.feed(header(quint32(body.size())) + body);
        QCborMap m;
        QCOMPARE(reader.next(&m), FrameReader::Status::Frame);
        // The id decodes to a value that is not an integer, and whose double is -2^64.
        const QCborValue id = m.value(QStringLiteral("id"));
        QVERIFY(!id.isInteger());
        QCOMPARE(id.toDouble(), -18446744073709551616.0);
        QVERIFY(!korvalis::wire::checkedInteger(id));
        const QCborArray args = m.value(QStringLiteral("args")).toArray();
        QVERIFY(!korvalis::wire::checkedInteger(args.at(0)));
        QCOMPARE(args.at(1).toByteArray(), minus);
    }

    void encodeRefusesOversize()
    {
        const QCborMap m = sample(100);
        const qint64 body = QCborValue(m).toCbor().size();
        // The second argument caps the body size: exactly the body's size gives the body plus 4
        // bytes, and one byte less gives an empty array, not a frame.
        QCOMPARE(korvalis::wire::encodeFrame(m, body).size(), body + 4);
        QVERIFY(korvalis::wire::encodeFrame(m, body - 1).isEmpty());
    }

    void valuesRoundTrip_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QCborValue::Type>("wireType");
        QTest::newRow("text") << QVariant(QString::fromUtf8("چک برگشتی")) << QCborValue::String;
        QTest::newRow("empty text") << QVariant(QString("")) << QCborValue::String;
        QTest::newRow("money as text") << QVariant(QString("-9223372036854775808")) << QCborValue::String;
        // 9007199254740993 is 2^53 + 1. As a double it would lose its last digit, so it must
        // travel as an Integer.
        QTest::newRow("int") << QVariant(-14030131) << QCborValue::Integer;
        QTest::newRow("int64") << QVariant(qlonglong(9007199254740993LL)) << QCborValue::Integer;
        QTest::newRow("whole double") << QVariant(1000000.0) << QCborValue::Double;
        QTest::newRow("double") << QVariant(0.1) << QCborValue::Double;
        QTest::newRow("true") << QVariant(true) << QCborValue::True;
        QTest::newRow("bytes") << QVariant(QByteArray("\x00\xff", 2)) << QCborValue::ByteArray;
        QTest::newRow("date-time") << QVariant(QDateTime(QDate(2024, 3, 20), QTime(23, 59, 58, 7)))
                                   << QCborValue::DateTime;
        QTest::newRow("list") << QVariant(QVariantList{1, "a", 2.0}) << QCborValue::Array;
    }

    void valuesRoundTrip()
    {
        QFETCH(QVariant, value);
        // Each value goes through toCbor, real CBOR bytes, and back through fromCbor; wireType
        // pins the type on the wire.
        const QCborValue wire = korvalis::wire::toCbor(value);
        QTEST(wire.type(), "wireType");
        const QCborValue decoded = QCborValue::fromCbor(wire.toCbor());
        const QVariant back = korvalis::wire::fromCbor(decoded);
        QCOMPARE(back, value);
        // The type is checked as well, so a whole double such as 1000000.0 must come back as a
        // double, not as an integer.
        if (value.typeId() == QMetaType::Double)
            QCOMPARE(back.typeId(), int(QMetaType::Double));
    }

    void wireForms()
    {
        using namespace korvalis::wire;
        // A whole double still travels as a 64-bit float.
        QCOMPARE(toCbor(QVariant(3.0)).toCbor(), QByteArray::fromHex("fb4008000000000000"));
        // Date-time: tag 0, local time, milliseconds, no zone.
        const QDateTime dt(QDate(2025, 1, 2), QTime(3, 4, 5));
        QCOMPARE(toCbor(dt).toCbor(), QByteArray::fromHex("c077") + QByteArray("2025-01-02T03:04:05.000"));
        QCOMPARE(toCbor(QDate(2025, 1, 2)).toDateTime(), QDateTime(QDate(2025, 1, 2), QTime(0, 0)));
        // Null and undefined.
        QCOMPARE(toCbor(QVariant()).type(), QCborValue::Null);
        QCOMPARE(toCbor(QVariant(QMetaType::fromType<QString>())).type(), QCborValue::Null); // DB NULL
        const QVariant null = fromCbor(QCborValue(nullptr));
        // A CBOR null becomes a valid but null QVariant, while undefined becomes an invalid one,
        // so the two stay apart.
        QVERIFY(null.isValid() && null.isNull());
        QVERIFY(!fromCbor(QCborValue(QCborSimpleType::Undefined)).isValid());
        // Integers come back as int when they fit.
        QCOMPARE(fromCbor(QCborValue(5)).typeId(), int(QMetaType::Int));
        QCOMPARE(fromCbor(QCborValue(qint64(1) << 40)).typeId(), int(QMetaType::LongLong));
    }
};

QTEST_GUILESS_MAIN(TstWireFrame)
#include "tst_wireframe.moc"

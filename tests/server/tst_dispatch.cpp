// Argument coercion by type letter and the dispatcher's call / ret / err replies.
#include "common/core/errorlog.h"
#include "common/ui/catalogue.h"
#include "server/db/refusals/refusal.h"
#include "server/dispatch/coercion.h"
#include "server/dispatch/dispatcher.h"
#include "server/session/tkorvalis.h"

#include <QCborArray>
#include <QFile>
#include <QTest>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace {
// Handler runs; the dispatcher only passes the session object through (it
// has no database here: its connection fails and is not needed).
int g_calls = 0;
} // namespace

using namespace korvalis;

namespace {

// Builds the request map the dispatcher reads: type "call", an id, the operation name and the
// argument array. The default id 7 is the id that errors() expects to come back.
QCborMap callRequest(const QString &op, const QCborArray &args, qint64 id = 7)
{
    QCborMap m;
    m.insert(QLatin1String("t"), QLatin1String("call"));
    m.insert(QLatin1String("id"), id);
    m.insert(QLatin1String("op"), op);
    m.insert(QLatin1String("args"), args);
    return m;
}

// A key the map lacks yields an undefined QCborValue. A missing field therefore reads as empty
// text or an empty map.
QCborValue field(const QCborMap &m, const char *key)
{
    return m.value(QLatin1String(key));
}

// What the error log holds beyond its first `from` bytes.
QString loggedSince(qint64 from)
{
    // Callers record the log size before a call and pass it here, so only what that call appended
    // is read. If the log cannot be opened or the seek fails, the result is empty text and any
    // contains() check fails.
    QFile log(errorLogPath());
    if (!log.open(QIODevice::ReadOnly) || !log.seek(from))
        return QString();
    return QString::fromUtf8(log.readAll());
}

QDateTime localDateTime(int y, int mo, int d, int h, int mi, int s, int ms)
{
    // Qt::LocalTime, because the wire text carries no zone and is read back as local time.
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms), Qt::LocalTime);
}

} // namespace

// The slots share one dispatcher and one session. The dispatcher has no gate, so operations run on
// a session that never logged in. Tests that need a gate or a registrar build their own
// Dispatcher.
class TstDispatch : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void coerce_data();
    void coerce();
    void toWire_data();
    void toWire();
    void dateTimeOnTheWire();
    void resultAndName();
    void outAndInOut();
    void errors_data();
    void errors();
    void sessionUsableAfterThrow();
    void gate();
    void registration();
    void decimalArguments_data();
    void decimalArguments();
    void loggedFailure();
    void refusalAnswersSharedMessage();

private:
    Dispatcher m_dispatcher;
    TKorvalis m_session;
};

// Every handler increments g_calls. errors() and gate() use that count to tell whether a request
// reached its handler or was refused beforehand.
void TstDispatch::initTestCase()
{
    m_dispatcher.setHandler(u"GetDate", [](TKorvalis &, CallArgs &c) {
        ++g_calls;
        c.setResult(14030131);
    });
    // Sets its result only when logged in: the other path leaves it unset.
    m_dispatcher.setHandler(u"Login", [](TKorvalis &, CallArgs &c) {
        ++g_calls;
        if (c.text(u"UserName") == QLatin1String("admin"))
            c.setResult(1);
    });
    // An operation without a result parameter: a result it sets is not sent.
    m_dispatcher.setHandler(u"SetVahed", [](TKorvalis &, CallArgs &c) {
        ++g_calls;
        c.setResult(5);
    });
    m_dispatcher.setHandler(u"GetVahed", [](TKorvalis &, CallArgs &c) {
        ++g_calls;
        c.setResult(QStringLiteral("ریال"));
    });
    // Bed is set as text and Bes as an int64. outAndInOut expects both at argument positions 3 and
    // 4 as decimal text, "10000000000" and "400000".
    m_dispatcher.setHandler(u"GetMandehTO", [](TKorvalis &, CallArgs &c) {
        ++g_calls;
        c.setOut(u"Bed", QString::number(qint64(10000000000)));
        c.setOut(u"Bes", qint64(400000)); // an int64 amount leaves as decimal text
    });
    // Sets only N1 and F1; N2 and N3 go back as the caller passed them.
    m_dispatcher.setHandler(u"GetOtherInfo", [](TKorvalis &, CallArgs &c) {
        ++g_calls;
        c.setOut(u"N1", 11);
        c.setOut(u"F1", 2);
    });
    // In-out values are read and written back changed. For example, 14030101 becomes 14030102 and
    // "5501" becomes "5501-1".
    m_dispatcher.setHandler(u"TelCheckInfo", [](TKorvalis &, CallArgs &c) {
        ++g_calls;
        c.setOut(u"Date1", c.integer(u"Date1") + 1);
        c.setOut(u"ChekNum", c.text(u"ChekNum") + QLatin1String("-1"));
    });
    m_dispatcher.setHandler(u"IOExist", [](TKorvalis &, CallArgs &c) {
        ++g_calls;
        // Returns true only when ITime arrives equal to 2024-03-05 08:30:15.250 local.
        // dateTimeOnTheWire relies on this to check decoding.
        c.setResult(c.dateTime(u"ITime") == localDateTime(2024, 3, 5, 8, 30, 15, 250));
    });
    m_dispatcher.setHandler(u"NewSelFactor", [](TKorvalis &, CallArgs &) {
        ++g_calls;
        // A std::exception carrying Persian text. errors() expects the client to get message 73
        // and the log to get this text.
        throw std::runtime_error("قفل سند در دسترس نیست");
    });
    m_dispatcher.setHandler(u"CloseDB", [](TKorvalis &, CallArgs &) {
        ++g_calls;
        // Throws an int, not an exception object. The dispatcher is expected to log "Unknown error
        // in CloseDB", and the session must stay usable afterwards.
        throw 42;
    });
    // A faulty handler: text in an integer output.
    m_dispatcher.setHandler(u"LoadHesabNo", [](TKorvalis &, CallArgs &c) {
        ++g_calls;
        // errors() expects "Invalid value for Tafzili of LoadHesabNo", and no "out" map in the
        // reply even though the handler ran.
        c.setOut(u"Tafzili", QStringLiteral("x"));
    });
    m_dispatcher.setHandler(u"GetSanadUserID", [](TKorvalis &, CallArgs &c) {
        ++g_calls;
        c.setResult(c.integer(u"RowNum")); // not a parameter of the operation
    });
}

void TstDispatch::coerce_data()
{
    QTest::addColumn<char>("type");
    QTest::addColumn<int>("dir");
    QTest::addColumn<QCborValue>("in");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QVariant>("expected");

    // Directions are stored as plain ints in the data table and cast back to ParamDir in coerce().
    const int in = int(ParamDir::In), out = int(ParamDir::Out), inout = int(ParamDir::InOut);
    const QVariant none;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();

    QTest::newRow("i integer") << 'i' << in << QCborValue(42) << true << QVariant(42);
    // The int32 bounds are accepted exactly. Rows 604 and 605 are one past each bound and are
    // refused.
    QTest::newRow("i min") << 'i' << in << QCborValue(-2147483648LL) << true << QVariant(int(-2147483648LL));
    QTest::newRow("i max") << 'i' << in << QCborValue(2147483647) << true << QVariant(2147483647);
    QTest::newRow("i above") << 'i' << in << QCborValue(2147483648LL) << false << none;
    QTest::newRow("i below") << 'i' << in << QCborValue(-2147483649LL) << false << none;
    // A float is accepted only when it is whole and inside int32 range. That is why 3.0 passes
    // while 3.5, 1e10 and NaN fail.
    QTest::newRow("i integral float") << 'i' << in << QCborValue(3.0) << true << QVariant(3);
    QTest::newRow("i fraction") << 'i' << in << QCborValue(3.5) << false << none;
    QTest::newRow("i big float") << 'i' << in << QCborValue(1e10) << false << none;
    QTest::newRow("i NaN") << 'i' << in << QCborValue(nan) << false << none;
    // Text is accepted only as bare ASCII digits with an optional leading minus. A plus sign,
    // spaces, letters, empty text, a lone minus, Persian digits and out-of-range values are all
    // refused.
    QTest::newRow("i text") << 'i' << in << QCborValue(QStringLiteral("123")) << true << QVariant(123);
    QTest::newRow("i negative text") << 'i' << in << QCborValue(QStringLiteral("-45")) << true
                                     << QVariant(-45);
    QTest::newRow("i plus text") << 'i' << in << QCborValue(QStringLiteral("+5")) << false << none;
    QTest::newRow("i spaced text") << 'i' << in << QCborValue(QStringLiteral(" 5")) << false << none;
    QTest::newRow("i mixed text") << 'i' << in << QCborValue(QStringLiteral("5a")) << false << none;
    QTest::newRow("i empty text") << 'i' << in << QCborValue(QString()) << false << none;
    QTest::newRow("i minus only") << 'i' << in << QCborValue(QStringLiteral("-")) << false << none;
    QTest::newRow("i Persian digits") << 'i' << in << QCborValue(QStringLiteral("۱۲")) << false << none;
    QTest::newRow("i text out of range")
        << 'i' << in << QCborValue(QStringLiteral("2147483648")) << false << none;
    QTest::newRow("i huge text") << 'i' << in << QCborValue(QStringLiteral("99999999999999999999")) << false
                                 << none;
    QTest::newRow("i bool") << 'i' << in << QCborValue(true) << false << none;
    QTest::newRow("i bytes") << 'i' << in << QCborValue(QByteArray("1")) << false << none;
    // Null is refused for an in parameter. For out and in-out parameters, null or undefined yields
    // an empty QVariant, since the caller has no value to give.
    QTest::newRow("i null in") << 'i' << in << QCborValue(nullptr) << false << none;
    QTest::newRow("i null out") << 'i' << out << QCborValue(nullptr) << true << none;
    QTest::newRow("i undefined in-out") << 'i' << inout << QCborValue() << true << none;
    QTest::newRow("i out value") << 'i' << out << QCborValue(9) << true << QVariant(9);

    // 'c' is a signed byte: -128 to 127. Whole floats and digit text are accepted as they are for
    // 'i'.
    QTest::newRow("c max") << 'c' << in << QCborValue(127) << true << QVariant::fromValue(qint8(127));
    QTest::newRow("c min") << 'c' << in << QCborValue(-128) << true << QVariant::fromValue(qint8(-128));
    QTest::newRow("c above") << 'c' << in << QCborValue(128) << false << none;
    QTest::newRow("c below") << 'c' << in << QCborValue(-129) << false << none;
    QTest::newRow("c text") << 'c' << in << QCborValue(QStringLiteral("1")) << true
                            << QVariant::fromValue(qint8(1));
    QTest::newRow("c float") << 'c' << in << QCborValue(2.0) << true << QVariant::fromValue(qint8(2));

    QTest::newRow("f float") << 'f' << in << QCborValue(1.5) << true << QVariant(1.5);
    // An integer widens to a double (7 becomes 7.0). Text, booleans, infinity and NaN are refused.
    QTest::newRow("f integer") << 'f' << in << QCborValue(7) << true << QVariant(7.0);
    QTest::newRow("f text") << 'f' << in << QCborValue(QStringLiteral("1.5")) << false << none;
    QTest::newRow("f infinity") << 'f' << in << QCborValue(inf) << false << none;
    QTest::newRow("f NaN") << 'f' << in << QCborValue(nan) << false << none;
    QTest::newRow("f bool") << 'f' << in << QCborValue(false) << false << none;

    QTest::newRow("t text") << 't' << in << QCborValue(QStringLiteral("سلام")) << true
                            << QVariant(QStringLiteral("سلام"));
    QTest::newRow("t empty") << 't' << in << QCborValue(QString()) << true << QVariant(QString());
    // Numbers become decimal text without an exponent. 1e10 gives "10000000000", 1.5 gives "1.5"
    // and -0.0 gives "0".
    QTest::newRow("t integer") << 't' << in << QCborValue(10000000000LL) << true
                               << QVariant(QStringLiteral("10000000000"));
    QTest::newRow("t negative integer")
        << 't' << in << QCborValue(-250) << true << QVariant(QStringLiteral("-250"));
    QTest::newRow("t integral float")
        << 't' << in << QCborValue(1e10) << true << QVariant(QStringLiteral("10000000000"));
    QTest::newRow("t fraction") << 't' << in << QCborValue(1.5) << true << QVariant(QStringLiteral("1.5"));
    QTest::newRow("t negative zero") << 't' << in << QCborValue(-0.0) << true
                                     << QVariant(QStringLiteral("0"));
    QTest::newRow("t infinity") << 't' << in << QCborValue(inf) << false << none;
    QTest::newRow("t bool") << 't' << in << QCborValue(true) << false << none;
    QTest::newRow("t bytes") << 't' << in << QCborValue(QByteArray("x")) << false << none;
    QTest::newRow("t null in") << 't' << in << QCborValue(nullptr) << false << none;
    QTest::newRow("t null out") << 't' << out << QCborValue(nullptr) << true << none;

    QTest::newRow("b true") << 'b' << in << QCborValue(true) << true << QVariant(true);
    QTest::newRow("b false") << 'b' << in << QCborValue(false) << true << QVariant(false);
    // Any nonzero integer is true and zero is false. Among texts, only True/false forms and
    // "-1"/"0" are accepted. "1", "yes" and the float 1.0 are refused.
    QTest::newRow("b minus one") << 'b' << in << QCborValue(-1) << true << QVariant(true);
    QTest::newRow("b five") << 'b' << in << QCborValue(5) << true << QVariant(true);
    QTest::newRow("b zero") << 'b' << in << QCborValue(0) << true << QVariant(false);
    QTest::newRow("b text True") << 'b' << in << QCborValue(QStringLiteral("True")) << true << QVariant(true);
    QTest::newRow("b text false") << 'b' << in << QCborValue(QStringLiteral("false")) << true
                                  << QVariant(false);
    QTest::newRow("b text -1") << 'b' << in << QCborValue(QStringLiteral("-1")) << true << QVariant(true);
    QTest::newRow("b text 0") << 'b' << in << QCborValue(QStringLiteral("0")) << true << QVariant(false);
    QTest::newRow("b text 1") << 'b' << in << QCborValue(QStringLiteral("1")) << false << none;
    QTest::newRow("b text yes") << 'b' << in << QCborValue(QStringLiteral("yes")) << false << none;
    QTest::newRow("b float") << 'b' << in << QCborValue(1.0) << false << none;

    const QDateTime dt = localDateTime(2024, 3, 5, 8, 30, 15, 250);
    QTest::newRow("d date-time") << 'd' << in << QCborValue(dt) << true << QVariant(dt);
    // Tag 0 text without a zone is read as local time. Text ending in Z is read as UTC and
    // converted to local, so the expected value for row 683 is that conversion.
    QTest::newRow("d tag 0 text") << 'd' << in
                                  << QCborValue(QCborKnownTags::DateTimeString,
                                                QCborValue(QStringLiteral("2024-03-05T08:30:15.250")))
                                  << true << QVariant(dt);
    QTest::newRow("d tag 0 UTC")
        << 'd' << in
        << QCborValue(QCborKnownTags::DateTimeString, QCborValue(QStringLiteral("2024-03-05T08:30:15.250Z")))
        << true << QVariant(QDateTime(QDate(2024, 3, 5), QTime(8, 30, 15, 250), Qt::UTC).toLocalTime());
    QTest::newRow("d tag 0 garbage") << 'd' << in
                                     << QCborValue(QCborKnownTags::DateTimeString,
                                                   QCborValue(QStringLiteral("yesterday")))
                                     << false << none;
    // Date text without tag 0 and plain numbers are both refused.
    QTest::newRow("d untagged text") << 'd' << in << QCborValue(QStringLiteral("2024-03-05T08:30:15.250"))
                                     << false << none;
    QTest::newRow("d number") << 'd' << in << QCborValue(45000.5) << false << none;
}

void TstDispatch::coerce()
{
    QFETCH(char, type);
    QFETCH(int, dir);
    QFETCH(QCborValue, in);
    QFETCH(bool, ok);
    QFETCH(QVariant, expected);

    const std::optional<QVariant> got = coerceArgument(in, ArgType(type), ParamDir(dir));
    QCOMPARE(got.has_value(), ok);
    if (!ok)
        return;
    // Checking the type first keeps, say, an int 7 from passing where 'f integer' expects the
    // double 7.0.
    QCOMPARE(got->metaType(), expected.metaType());
    QCOMPARE(*got, expected);
    // The same value survives the trip through encoded CBOR.
    const std::optional<QVariant> again =
        coerceArgument(QCborValue::fromCbor(in.toCbor()), ArgType(type), ParamDir(dir));
    QVERIFY(again);
    QCOMPARE(*again, expected);
}

void TstDispatch::toWire_data()
{
    QTest::addColumn<char>("type");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QCborValue>("expected");

    QTest::newRow("i int") << 'i' << QVariant(5) << true << QCborValue(5);
    // 'i' out accepts a whole double (4.0 is sent as 4). It refuses text and values outside int32,
    // such as 3000000000.
    QTest::newRow("i integral double") << 'i' << QVariant(4.0) << true << QCborValue(4);
    QTest::newRow("i out of range") << 'i' << QVariant(qint64(3000000000LL)) << false << QCborValue();
    QTest::newRow("i text") << 'i' << QVariant(QStringLiteral("5")) << false << QCborValue();
    QTest::newRow("c int8") << 'c' << QVariant::fromValue(qint8(-3)) << true << QCborValue(-3);
    QTest::newRow("c out of range") << 'c' << QVariant(200) << false << QCborValue();
    // 'f' always leaves as a CBOR double, even when whole or given as an int.
    QTest::newRow("f whole double") << 'f' << QVariant(1000000.0) << true << QCborValue(1000000.0);
    QTest::newRow("f from int") << 'f' << QVariant(7) << true << QCborValue(7.0);
    QTest::newRow("f text") << 'f' << QVariant(QStringLiteral("1")) << false << QCborValue();
    QTest::newRow("t text") << 't' << QVariant(QStringLiteral("متن")) << true
                            << QCborValue(QStringLiteral("متن"));
    // 't' writes integers as decimal text, down to the int64 minimum.
    QTest::newRow("t int64") << 't' << QVariant(qint64(-9223372036854775807LL - 1)) << true
                             << QCborValue(QStringLiteral("-9223372036854775808"));
    QTest::newRow("t whole double") << 't' << QVariant(1e10) << true
                                    << QCborValue(QStringLiteral("10000000000"));
    QTest::newRow("t bool") << 't' << QVariant(true) << false << QCborValue();
    QTest::newRow("b bool") << 'b' << QVariant(true) << true << QCborValue(true);
    QTest::newRow("b int") << 'b' << QVariant(0) << true << QCborValue(false);
    QTest::newRow("b text") << 'b' << QVariant(QStringLiteral("True")) << false << QCborValue();
    // An empty QVariant or an invalid QDateTime leaves as CBOR null, whatever the type letter.
    QTest::newRow("null") << 't' << QVariant() << true << QCborValue(nullptr);
    QTest::newRow("d invalid") << 'd' << QVariant(QDateTime()) << true << QCborValue(nullptr);
    QTest::newRow("d text") << 'd' << QVariant(QStringLiteral("2024-03-05")) << false << QCborValue();
}

void TstDispatch::toWire()
{
    QFETCH(char, type);
    QFETCH(QVariant, value);
    QFETCH(bool, ok);
    QFETCH(QCborValue, expected);

    const std::optional<QCborValue> got = argumentToCbor(value, ArgType(type));
    QCOMPARE(got.has_value(), ok);
    if (!ok)
        return;
    // Comparing the CBOR type first makes an integer sent where a double is expected fail with a
    // clear type mismatch.
    QCOMPARE(got->type(), expected.type());
    QCOMPARE(*got, expected);
}

void TstDispatch::dateTimeOnTheWire()
{
    // Out: tag 0 (0xC0), then the text in local time with milliseconds and no zone.
    const std::optional<QCborValue> v =
        argumentToCbor(QVariant(localDateTime(2024, 3, 5, 8, 30, 15, 250)), ArgType::DateTime);
    QVERIFY(v);
    const QByteArray text("2024-03-05T08:30:15.250");
    // 0xC0 is tag 0. The text is 23 bytes, under 24, so its header is the single byte 0x60 + 23 =
    // 0x77, followed by the text itself.
    QCOMPARE(v->toCbor(), QByteArray("\xC0", 1) + char(0x60 + text.size()) + text);

    // In: the same bytes reach the handler as that local date-time.
    const QCborMap reply = m_dispatcher.call(
        m_session, callRequest(QStringLiteral("IOExist"), {1, 14030131, QCborValue::fromCbor(v->toCbor())}));
    QCOMPARE(field(reply, "t").toString(), QStringLiteral("ret"));
    QCOMPARE(field(reply, "rv"), QCborValue(true));
}

void TstDispatch::resultAndName()
{
    // The name in any letter case; the id comes back as sent.
    QCborMap reply = m_dispatcher.call(m_session, callRequest(QStringLiteral("gETdATE"), {}, 99));
    QCOMPARE(field(reply, "t").toString(), QStringLiteral("ret"));
    QCOMPARE(field(reply, "id"), QCborValue(99));
    QCOMPARE(field(reply, "rv"), QCborValue(14030131));
    // toMap() on a missing field gives an empty map, so this passes whether "out" is absent or
    // empty.
    QCOMPARE(field(reply, "out").toMap().size(), 0);

    // No args array for an operation without parameters.
    QCborMap bare = callRequest(QStringLiteral("GetVahed"), {});
    // The "args" key is removed entirely, not just left empty.
    bare.remove(QLatin1String("args"));
    reply = m_dispatcher.call(m_session, bare);
    QCOMPARE(field(reply, "rv"), QCborValue(QStringLiteral("ریال")));

    // A result set on one path and left unset on the other.
    reply = m_dispatcher.call(m_session, callRequest(QStringLiteral("Login"), {"admin", "x"}));
    QCOMPARE(field(reply, "rv"), QCborValue(1));
    // The guest path leaves the result unset: the reply is still "ret" but has no "rv" key.
    reply = m_dispatcher.call(m_session, callRequest(QStringLiteral("Login"), {"guest", "x"}));
    QCOMPARE(field(reply, "t").toString(), QStringLiteral("ret"));
    QVERIFY(!reply.contains(QLatin1String("rv")));

    // An operation without a result parameter never sends one.
    reply = m_dispatcher.call(m_session, callRequest(QStringLiteral("SetVahed"), {"ریال", ""}));
    QCOMPARE(field(reply, "t").toString(), QStringLiteral("ret"));
    QVERIFY(!reply.contains(QLatin1String("rv")));
}

void TstDispatch::outAndInOut()
{
    // Money outs travel as decimal text; only out parameters are listed.
    QCborMap reply = m_dispatcher.call(
        m_session, callRequest(QStringLiteral("GetMandehTO"), {14030131, 1001, -1, nullptr, nullptr}));
    QCOMPARE(field(reply, "t").toString(), QStringLiteral("ret"));
    QVERIFY(!reply.contains(QLatin1String("rv")));
    QCborMap out = field(reply, "out").toMap();
    QCOMPARE(out.size(), 2);
    QCOMPARE(out.value(3), QCborValue(QStringLiteral("10000000000")));
    QCOMPARE(out.value(4), QCborValue(QStringLiteral("400000")));

    // Outputs the operation does not set go back as passed, typed by their letter.
    reply =
        m_dispatcher.call(m_session, callRequest(QStringLiteral("GetOtherInfo"), {1, 2.5, 3, 4, nullptr}));
    out = field(reply, "out").toMap();
    QCOMPARE(out.size(), 5);
    QCOMPARE(out.value(0), QCborValue(11));
    QCOMPARE(out.value(1), QCborValue(2.0)); // a float output stays float when whole
    QCOMPARE(out.value(2), QCborValue(3.0)); // an integer passed for a float comes back as float
    QCOMPARE(out.value(3), QCborValue(4));
    QCOMPARE(out.value(4), QCborValue(nullptr));

    // In-out parameters carry the caller's value in and the final value out.
    reply = m_dispatcher.call(
        m_session, callRequest(QStringLiteral("TelCheckInfo"), {12, "CheckIn", 14030101, "5501", 3}));
    out = field(reply, "out").toMap();
    QCOMPARE(out.size(), 3);
    QCOMPARE(out.value(2), QCborValue(14030102));
    QCOMPARE(out.value(3), QCborValue(QStringLiteral("5501-1")));
    QCOMPARE(out.value(4), QCborValue(3));

    // The same reply after a trip through encoded CBOR.
    const QCborMap decoded = QCborValue::fromCbor(QCborValue(reply).toCbor()).toMap();
    QCOMPARE(decoded, reply);
}

void TstDispatch::errors_data()
{
    QTest::addColumn<QCborMap>("request");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("msg"); // what the error log gains (the answer is message 73)
    QTest::addColumn<bool>("handlerRuns");

    // Unknown names are refused with code "name" before any handler runs.
    QTest::newRow("unknown name") << callRequest(QStringLiteral("GetMandehTOO"), {}) << "name"
                                  << "Unknown name: GetMandehTOO" << false;
    // The message names the operation in its canonical spelling and gives both counts: 5 expected,
    // 4 given.
    QTest::newRow("too few") << callRequest(QStringLiteral("GetMandehTO"), {14030131, 1001, -1, nullptr})
                             << "args"
                             << "Invalid number of parameters for GetMandehTO: 5 expected, 4 given" << false;
    // The request spells it "getdate", but the log uses the canonical "GetDate".
    QTest::newRow("too many") << callRequest(QStringLiteral("getdate"), {1}) << "args"
                              << "Invalid number of parameters for GetDate: 0 expected, 1 given" << false;
    // Date text in place of an integer parameter fails coercion with code "args".
    QTest::newRow("wrong type") << callRequest(QStringLiteral("GetMandehTO"),
                                               {"1403/01/31", 1001, -1, nullptr, nullptr})
                                << "args"
                                << "Could not convert variant" << false;
    // Null is allowed for outputs but refused for an in parameter, as the "i null in" coerce row
    // also shows.
    QTest::newRow("null for in-parameter") << callRequest(QStringLiteral("Login"), {nullptr, "x"}) << "args"
                                           << "Could not convert variant" << false;
    // IsPaperA4 is a known operation with no handler in this dispatcher, so the code is "server"
    // and the log names it in canonical case.
    QTest::newRow("not implemented") << callRequest(QStringLiteral("ispapera4"), {}) << "server"
                                     << "Not implemented: IsPaperA4" << false;
    QTest::newRow("thrown text") << callRequest(QStringLiteral("NewSelFactor"),
                                                {1, 2, "نام", 14030131, "1000", "0", "1000", "0", "0", "0", 0,
                                                 "0", false, 0, "", 0})
                                 << "server"
                                 << "قفل سند در دسترس نیست" << true;
    QTest::newRow("thrown non-exception") << callRequest(QStringLiteral("CloseDB"), {}) << "server"
                                          << "Unknown error in CloseDB" << true;
    QTest::newRow("wrong output type")
        << callRequest(QStringLiteral("LoadHesabNo"), {nullptr, nullptr}) << "server"
        << "Invalid value for Tafzili of LoadHesabNo" << true;
    QTest::newRow("unknown parameter name") << callRequest(QStringLiteral("GetSanadUserID"), {1}) << "server"
                                            << "GetSanadUserID has no parameter RowNum" << true;

    // "t" is set to something other than "call", so the request is refused at the protocol level
    // before the name is looked up.
    QCborMap notCall = callRequest(QStringLiteral("GetDate"), {});
    notCall.insert(QLatin1String("t"), QLatin1String("fetch"));
    QTest::newRow("not a call") << notCall << "proto"
                                << "Not a call" << false;
    QCborMap noName = callRequest(QStringLiteral("GetDate"), {});
    // A number in place of the operation name is a "proto" error.
    noName.insert(QLatin1String("op"), 3);
    QTest::newRow("name not text") << noName << "proto"
                                   << "Call without an operation name" << false;
    QCborMap argsMap = callRequest(QStringLiteral("GetDate"), {});
    // A map in place of the argument array is an "args" error, not a "proto" one.
    argsMap.insert(QLatin1String("args"), QCborMap());
    QTest::newRow("args not a list") << argsMap << "args"
                                     << "The arguments are not a list" << false;
}

void TstDispatch::errors()
{
    QFETCH(QCborMap, request);
    QFETCH(QString, code);
    QFETCH(QString, msg);
    QFETCH(bool, handlerRuns);

    // Handler count and log size are taken before the call, so only this request's effects are
    // measured.
    const int before = g_calls;
    const qint64 logged = QFile(errorLogPath()).size();
    const QCborMap reply = m_dispatcher.call(m_session, request);
    // Every refusal is an "err" reply carrying the request's id, 7 from callRequest, whether or
    // not the handler ran.
    QCOMPARE(field(reply, "t").toString(), QStringLiteral("err"));
    QCOMPARE(field(reply, "id"), QCborValue(7));
    QCOMPARE(field(reply, "code").toString(), code);
    // A text thrown, whatever its letters, is no catalogue message: the
    // client is told message 73, the text goes to the log.
    QCOMPARE(field(reply, "msg").toString(), sharedMessageText(SharedMessage::CannotDoIt));
    QCOMPARE(field(reply, "num").toInteger(), messageNumber(SharedMessage::CannotDoIt));
    QVERIFY2(loggedSince(logged).contains(msg), qPrintable(loggedSince(logged)));
    // Outputs set before a failure are dropped. LoadHesabNo sets Tafzili, yet no "out" map may
    // appear.
    QVERIFY(!reply.contains(QLatin1String("out")));
    // The handler ran exactly once for failures raised inside it, and not at all for failures
    // found before it.
    QCOMPARE(g_calls - before, handlerRuns ? 1 : 0);
}

void TstDispatch::sessionUsableAfterThrow()
{
    // Throws an int inside the handler. The next call on the same session must still be answered
    // normally, with its own id 8.
    const QCborMap failed = m_dispatcher.call(m_session, callRequest(QStringLiteral("CloseDB"), {}));
    QCOMPARE(field(failed, "t").toString(), QStringLiteral("err"));
    const QCborMap next = m_dispatcher.call(m_session, callRequest(QStringLiteral("GetDate"), {}, 8));
    QCOMPARE(field(next, "t").toString(), QStringLiteral("ret"));
    QCOMPARE(field(next, "id"), QCborValue(8));
}

void TstDispatch::gate()
{
    Dispatcher d;
    // This handler does not count g_calls, so the before-and-after counts track GetVahed alone.
    d.setHandler(u"GetDate", [](TKorvalis &, CallArgs &c) { c.setResult(1); });
    d.setHandler(u"GetVahed", [](TKorvalis &, CallArgs &c) {
        ++g_calls;
        c.setResult(QString());
    });
    // A call passes the gate when the session is logged in or the operation is marked as allowed
    // before login.
    d.setGate([](TKorvalis &s, const OperationInfo &op) { return s.loggedIn() || op.allowedBeforeLogin; });

    TKorvalis session;
    const int before = g_calls;
    qint64 logged = QFile(errorLogPath()).size();
    QCborMap reply = d.call(session, callRequest(QStringLiteral("GetVahed"), {}));
    QCOMPARE(field(reply, "t").toString(), QStringLiteral("err"));
    QCOMPARE(field(reply, "code").toString(), QStringLiteral("server"));
    // A gate refusal sends the server message NotLoggedIn under "srv", not message 73.
    QCOMPARE(field(reply, "msg").toString(), serverMessageText(ServerMessage::NotLoggedIn));
    QCOMPARE(field(reply, "srv").toInteger(), int(ServerMessage::NotLoggedIn));
    QVERIFY(loggedSince(logged).contains(QStringLiteral("Not logged in")));
    QCOMPARE(g_calls, before);
    // The refusal comes before the arguments are looked at.
    logged = QFile(errorLogPath()).size();
    // Two arguments where none are expected still yield "Not logged in". The gate refuses before
    // the arguments are counted.
    reply = d.call(session, callRequest(QStringLiteral("GetVahed"), {1, 2}));
    QVERIFY(loggedSince(logged).contains(QStringLiteral("Not logged in")));
    // An unknown name is still reported as such.
    reply = d.call(session, callRequest(QStringLiteral("Nothing"), {}));
    QCOMPARE(field(reply, "code").toString(), QStringLiteral("name"));

    // GetDate succeeds on the same session that is not logged in, so it must be allowed before
    // login.
    reply = d.call(session, callRequest(QStringLiteral("getdate"), {}));
    QCOMPARE(field(reply, "t").toString(), QStringLiteral("ret"));

    // With UserID set to 2, the gate lets GetVahed through, and its handler runs exactly once.
    session.UserID = 2;
    reply = d.call(session, callRequest(QStringLiteral("GetVahed"), {}));
    QCOMPARE(field(reply, "t").toString(), QStringLiteral("ret"));
    QCOMPARE(g_calls, before + 1);
}

// A decimal argument (a row's cost price) as the windows send it: read as
// a number, "," between groups allowed; anything else refused, with the text.
void TstDispatch::decimalArguments_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("value"); // NaN: refused
    // NaN marks a refused row, since no real number can stand for "refused".
    const double refused = std::numeric_limits<double>::quiet_NaN();
    QTest::newRow("fraction") << "1275.5" << 1275.5;
    // Surrounding spaces are trimmed and "," group separators are dropped before parsing. An inner
    // space, as in row 986, is still refused.
    QTest::newRow("groups") << " 1,275.25 " << 1275.25;
    QTest::newRow("negative whole") << "-3" << -3.0;
    // A leading "+" is accepted here, unlike the 'i' coercion, which refuses "+5".
    QTest::newRow("signed") << "+7" << 7.0;
    QTest::newRow("point first") << ".5" << 0.5;
    QTest::newRow("point last") << "12." << 12.0;
    QTest::newRow("exponent") << "1.5e3" << 1500.0;
    QTest::newRow("negative exponent") << "25E-1" << 2.5;
    QTest::newRow("empty") << "" << refused;
    QTest::newRow("point alone") << "." << refused;
    QTest::newRow("sign alone") << "-" << refused;
    QTest::newRow("letters after") << "12x" << refused;
    QTest::newRow("two points") << "1.2.3" << refused;
    QTest::newRow("exponent without digits") << "1e" << refused;
    QTest::newRow("not a number") << "nan" << refused;
    QTest::newRow("infinite") << "inf" << refused;
    // 1e999 overflows a double and is refused like "inf" and "nan", so only finite values get
    // through.
    QTest::newRow("out of range") << "1e999" << refused;
    QTest::newRow("Persian digits") << QStringLiteral("۱۲") << refused;
    QTest::newRow("space inside") << "1 5" << refused;
}

void TstDispatch::decimalArguments()
{
    QFETCH(QString, text);
    QFETCH(double, value);
    // Builds CallArgs by hand without a dispatcher: one entry per parameter of NewSelDetTrash,
    // with only MidPrice holding the text.
    CallArgs c;
    c.op = findOperation(u"NewSelDetTrash");
    QVERIFY(c.op);
    for (const ParamInfo &p : c.op->params)
        c.args.append(p.name == QLatin1String("MidPrice") ? QVariant(text) : QVariant());
    if (std::isnan(value)) {
        try {
            c.decimal(u"MidPrice");
            QFAIL("taken");
        } catch (const std::runtime_error &e) {
            // The refusal message is the input text unchanged followed by " is not a valid
            // number", for example "12x is not a valid number".
            QCOMPARE(QString::fromUtf8(e.what()), text + QStringLiteral(" is not a valid number"));
        }
    } else {
        QCOMPARE(c.decimal(u"MidPrice"), value);
    }
}

void TstDispatch::registration()
{
    Dispatcher d;
    // Registering a name that is no known operation throws at registration time, not at call time.
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, d.setHandler(u"NoSuchOperation", {}));
    QVERIFY(!d.hasHandler(u"GetDate"));
    TKorvalis *seen = nullptr;
    // Registration ignores letter case: "GETDATE" installs the handler for GetDate.
    d.setHandler(u"GETDATE", [&seen](TKorvalis &s, CallArgs &) { seen = &s; });
    QVERIFY(d.hasHandler(u"GetDate"));
    TKorvalis session;
    d.call(session, callRequest(QStringLiteral("GetDate"), {}));
    // The handler gets a reference to the very session passed to call(), not a copy.
    QCOMPARE(seen, &session);

    // An area registers only its own operations, by their exact names.
    Registrar r(d, Area::ChartBalances);
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, r.add(u"GetDate", {}));
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, r.add(u"getmandeh", {}));
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, r.add(u"NoSuchOperation", {}));
    // Reads Moien with real() even though it is another type. The call at 1030 must be refused and
    // the mismatch logged.
    r.add(u"GetMandeh", [](TKorvalis &, CallArgs &c) { c.setResult(c.real(u"Moien")); });
    // Reading a parameter as another type is refused like an unknown name.
    const qint64 logged = QFile(errorLogPath()).size();
    d.call(session, callRequest(QStringLiteral("GetMandeh"), {1, 2}));
    QVERIFY(
        loggedSince(logged).contains(QStringLiteral("Parameter Moien of GetMandeh is read as another type")));
}

void TstDispatch::loggedFailure()
{
    Dispatcher d;
    Registrar r(d, Area::VoucherCore);
    // Every failure goes to the log, Persian or English, with LogFailure
    // or without.
    r.add(
        u"SaveTrashSanad", [](TKorvalis &, CallArgs &) { throw std::runtime_error("ديسك پر است"); },
        Registrar::LogFailure);
    // Registered without LogFailure, yet its text must still reach the log.
    r.add(u"DeleteSanad", [](TKorvalis &, CallArgs &) { throw std::runtime_error("سند ثبت نشد"); });
    TKorvalis session;
    // The log is removed first, so the checks below see only what these two calls wrote.
    QFile::remove(errorLogPath());
    QCOMPARE(d.call(session, callRequest(QStringLiteral("SaveTrashSanad"), {}))
                 .value(QLatin1String("msg"))
                 .toString(),
             sharedMessageText(SharedMessage::CannotDoIt));
    d.call(session, callRequest(QStringLiteral("DeleteSanad"), {1}));
    QFile log(errorLogPath());
    QVERIFY(log.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(log.readAll());
    QVERIFY(text.contains(QStringLiteral("ديسك پر است")));
    QVERIFY(text.contains(QStringLiteral("سند ثبت نشد")));
}

// A refusal with a shared message answers that message's text, the same
// text the client's catalogue holds, with its number, and logs its detail;
// one about a chosen file names the file by its name, in the text and as the
// message's argument; a window message travels by the client's number, a
// server message by the server's with its arguments; a refusal of a text
// alone, Persian or English, is told as message 73 and logged.
void TstDispatch::refusalAnswersSharedMessage()
{
    // Each shared message's server text must equal the client catalogue's entry, read with an
    // empty argument.
    for (const SharedMessage message :
         {SharedMessage::NoAccess, SharedMessage::BadDate, SharedMessage::CannotDoIt,
          SharedMessage::CannotOpenFile, SharedMessage::RowExists, SharedMessage::BadFormat})
        QCOMPARE(sharedMessageText(message), catalogueEntry(message)->text(QString()));

    Dispatcher d;
    Registrar r(d, Area::VoucherCore);
    r.add(u"SaveTrashSanad", [](TKorvalis &, CallArgs &) {
        refuse(SharedMessage::NoAccess, QStringLiteral("SaveTrashSanad refused to level 4"));
    });
    r.add(u"DeleteSanad",
          [](TKorvalis &, CallArgs &) { refuse(QStringLiteral("Voucher 9 does not exist")); });
    r.add(u"SanadReverse", [](TKorvalis &, CallArgs &) { refuse(QStringLiteral("سند 9 وجود ندارد")); });
    r.add(u"InitNewSanad", [](TKorvalis &, CallArgs &) {
        // The refusal names a file: the short name goes to the client, while the full path stays
        // in the log detail.
        refuseNamingFile(SharedMessage::CannotOpenFile, QStringLiteral("a b.db"),
                         QStringLiteral("RestoreAcc: /home/u/My Books/a b.db is no period"));
    });
    r.add(u"SaveCatchSanad", [](TKorvalis &, CallArgs &) {
        refuseAsWindow(WindowMessage::NoNextPeriod, QStringLiteral("The period names no next period"));
    });
    r.add(u"SaveUpdateSanad", [](TKorvalis &, CallArgs &) {
        refuse(ServerMessage::ChequeStateChanged, {QStringLiteral("50"), QStringLiteral("وصول شده")},
               QStringLiteral("Cheque 7 cannot be cleared: its state is 1"));
    });
    TKorvalis session;
    QFile::remove(errorLogPath());
    const auto answer = [&](const QString &op, const QCborArray &args) {
        return d.call(session, callRequest(op, args));
    };
    QCborMap reply = answer(QStringLiteral("SaveTrashSanad"), {});
    QCOMPARE(field(reply, "msg").toString(), catalogueEntry(SharedMessage::NoAccess)->text(QString()));
    QCOMPARE(field(reply, "num").toInteger(), messageNumber(SharedMessage::NoAccess));
    reply = answer(QStringLiteral("DeleteSanad"), {9});
    QCOMPARE(field(reply, "msg").toString(), sharedMessageText(SharedMessage::CannotDoIt));
    QCOMPARE(field(reply, "num").toInteger(), messageNumber(SharedMessage::CannotDoIt));
    QCOMPARE(field(answer(QStringLiteral("SanadReverse"), {9}), "msg").toString(),
             sharedMessageText(SharedMessage::CannotDoIt));
    reply = answer(QStringLiteral("InitNewSanad"), {});
    // The file name follows the message text after ": " and is also sent alone under "arg".
    QCOMPARE(field(reply, "msg").toString(),
             sharedMessageText(SharedMessage::CannotOpenFile) + QStringLiteral(": a b.db"));
    QCOMPARE(field(reply, "num").toInteger(), messageNumber(SharedMessage::CannotOpenFile));
    QCOMPARE(field(reply, "arg").toString(), QStringLiteral("a b.db"));
    reply = answer(QStringLiteral("SaveCatchSanad"), {});
    // A window message travels under "win" with the client's number, and has no "num" key.
    QCOMPARE(field(reply, "msg").toString(), windowMessageText(WindowMessage::NoNextPeriod));
    QCOMPARE(field(reply, "win").toInteger(), messageNumber(WindowMessage::NoNextPeriod));
    QVERIFY(!reply.contains(QLatin1String("num")));
    reply = answer(QStringLiteral("SaveUpdateSanad"), {1});
    // A server message fills in its arguments: the first one is repeated under "arg", and all of
    // them are under "args".
    QCOMPARE(field(reply, "msg").toString(),
             QStringLiteral("وضعيت چك 50 توسط كاربر ديگري تغيير كرده است؛ وضعيت كنوني آن «وصول شده» است."));
    QCOMPARE(field(reply, "srv").toInteger(), int(ServerMessage::ChequeStateChanged));
    QCOMPARE(field(reply, "arg").toString(), QStringLiteral("50"));
    QCOMPARE(field(reply, "args").toArray(), (QCborArray{QStringLiteral("50"), QStringLiteral("وصول شده")}));
    QFile log(errorLogPath());
    QVERIFY(log.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(log.readAll());
    // Each refusal's detail reaches the log, including those answered with catalogue text.
    for (const char *logged : {"SaveTrashSanad refused to level 4", "Voucher 9 does not exist",
                               "/home/u/My Books/a b.db is no period", "names no next period",
                               "Cheque 7 cannot be cleared: its state is 1"})
        QVERIFY2(text.contains(QLatin1String(logged)), logged);
    // Checked on its own because the loop above matches Latin-1 text, which cannot hold this
    // Persian detail.
    QVERIFY(text.contains(QStringLiteral("سند 9 وجود ندارد")));
}

QTEST_APPLESS_MAIN(TstDispatch)
#include "tst_dispatch.moc"

// The SIP line: G.711 and prompt files, and real calls on the loopback
// interface from a second user agent (sipcaller) to the line.

#include "platform/core/line/linewave.h"

#ifdef KORVALIS_HAVE_SIP
#include "platform/sip/sipline.h"
#endif

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTest>
#include <QUdpSocket>
#include <QtEndian>
#include <cmath>
#include <cstdio>
#include <memory>
#include <unistd.h>

using namespace korvalis;

namespace {

// A wave file of a 1 kHz tone, `ms` long: 16-bit PCM, or mu-law when `ulaw`.
void writeTone(const QString &path, int ms, bool ulaw, int rate = 8000, int channels = 1)
{
    // n counts samples over all channels. For 250 ms at 16000 Hz mono, 16000*250/1000*1 = 4000;
    // for 8000 Hz stereo, 2000*2 = 4000 interleaved values.
    QByteArray data;
    const int n = rate * ms / 1000 * channels;
    for (int i = 0; i < n; ++i) {
        // Dividing i by channels and by rate turns the interleaved index into seconds. An
        // amplitude of 8000 stays well inside 16 bits.
        const auto s = qint16(8000 * std::sin(2 * M_PI * 1000 * i / channels / rate));
        if (ulaw) {
            data.append(char(linearToULaw(s)));
        } else {
            char b[2];
            // Wave data is little-endian, so each 16-bit sample is written low byte first.
            qToLittleEndian(quint16(s), b);
            data.append(b, 2);
        }
    }
    // lineWaveHeader is given only the law and the data size. The channel and rate fields, at
    // offsets 22 and 24 of the 44-byte header, are patched afterwards so that the 16 kHz and
    // stereo rows can make files with other values.
    QByteArray header = lineWaveHeader(ulaw, quint32(data.size()));
    qToLittleEndian(quint16(channels), header.data() + 22);
    qToLittleEndian(quint32(rate), header.data() + 24);
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(header + data);
}

// The header fields of a wave file as readInfo finds them. All stay zero for a missing file or one
// that is not RIFF. samples and meanLevel are set only for 16-bit data whose size matches the
// file.
struct WaveInfo
{
    int format = 0, channels = 0, rate = 0, bits = 0;
    qint64 samples = 0;
    double meanLevel = 0;
};

// Little-endian field of a header, read byte by byte inside the array.
quint32 leAt(const QByteArray &b, qsizetype at, int bytes)
{
    // Going from the last byte down and shifting left builds the value little-endian: the bytes 40
    // 1F, read as 2 bytes, give 0x1F40 = 8000.
    quint32 v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = v << 8 | quint8(b.at(at + i));
    return v;
}

WaveInfo readInfo(const QString &path)
{
    WaveInfo w;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return w;
    const QByteArray b = f.readAll();
    // A file shorter than the canonical 44-byte header, or one that does not start with RIFF,
    // leaves every field zero, so the format checks in call() fail on it.
    if (b.size() < 44 || !b.startsWith("RIFF"))
        return w;
    // The offsets are those of the canonical header: 20 format tag (1 is PCM), 22 channels, 24
    // rate, 34 bits per sample, 40 data size. Any extra chunk before the data would move them.
    w.format = leAt(b, 20, 2);
    w.channels = leAt(b, 22, 2);
    w.rate = int(leAt(b, 24, 4));
    w.bits = leAt(b, 34, 2);
    const quint32 bytes = leAt(b, 40, 4);
    // The level is measured only when the header's data size equals the bytes after the header. A
    // recording whose header was never finished therefore gives zero samples and fails the length
    // check.
    if (w.bits == 16 && qint64(bytes) == b.size() - 44) {
        w.samples = bytes / 2;
        double sum = 0;
        for (qint64 i = 0; i < w.samples; ++i)
            sum += std::abs(qint16(leAt(b, 44 + 2 * i, 2)));
        w.meanLevel = w.samples ? sum / double(w.samples) : 0;
    }
    return w;
}

// The data size that a wave file's header gives.
qint64 headerDataBytes(const QString &path)
{
    // Reads only the header and returns -1 while the file is missing or shorter than 44 bytes. A
    // QTRY on it keeps waiting until the recorder has written a header whose count has grown.
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray b = f.read(44);
    return b.size() == 44 ? qint64(leAt(b, 40, 4)) : -1;
}

} // namespace

class TestSipLine : public QObject
{
    Q_OBJECT

private slots:
    void g711_data();
    void g711();
    void promptFiles_data();
    void promptFiles();
    void call_data();
    void call();
    void callerHangsUpMidPrompt();
    void portInUse();
    void registration_data();
    void registration();
    void infoKeys_data();
    void infoKeys();
    void optionsAndJunk();
    void closeEndsCallAndUnregisters();

private:
    // One folder serves every test. Each test uses its own file names and removes or overwrites
    // them before use.
    QTemporaryDir m_dir;
};

void TestSipLine::g711_data()
{
    QTest::addColumn<int>("sample");
    QTest::newRow("silence") << 0;
    QTest::newRow("quiet") << 100;
    QTest::newRow("middle") << -3000;
    QTest::newRow("loud") << 20000;
    QTest::newRow("full scale") << 32767;
    QTest::newRow("negative full scale") << -32768;
}

// Both laws give back the sample within their step (about 1/16 of its size)
// and keep its sign; the code of silence is the one lines send.
void TestSipLine::g711()
{
    QFETCH(int, sample);
    const auto s = qint16(sample);
    // The floor of 40 keeps small samples from getting a tolerance near zero; above it the
    // allowance is a fourteenth of the sample, so -3000 gets 214 and 100 gets 40.
    const int tolerance = qMax(40, std::abs(sample) / 14);
    const int u = uLawToLinear(linearToULaw(s));
    const int a = aLawToLinear(linearToALaw(s));
    QVERIFY2(std::abs(u - sample) <= tolerance, qPrintable(QString::number(u)));
    QVERIFY2(std::abs(a - sample) <= tolerance, qPrintable(QString::number(a)));
    if (sample == 0) {
        QCOMPARE(linearToULaw(0), quint8(0xFF));
        QCOMPARE(linearToALaw(0), quint8(0xD5));
    }
}

void TestSipLine::promptFiles_data()
{
    QTest::addColumn<int>("rate");
    QTest::addColumn<int>("channels");
    QTest::addColumn<bool>("ulaw");
    QTest::addColumn<bool>("readable");
    // Only 8 kHz mono files are readable, in either 16-bit PCM or mu-law; the 16 kHz and stereo
    // rows must be refused with their path in the error.
    QTest::newRow("16-bit PCM") << 8000 << 1 << false << true;
    QTest::newRow("mu-law") << 8000 << 1 << true << true;
    QTest::newRow("16 kHz") << 16000 << 1 << false << false;
    QTest::newRow("stereo") << 8000 << 2 << false << false;
}

void TestSipLine::promptFiles()
{
    QFETCH(int, rate);
    QFETCH(int, channels);
    QFETCH(bool, ulaw);
    QFETCH(bool, readable);
    const QString path = m_dir.filePath(QStringLiteral("prompt.wav"));
    writeTone(path, 250, ulaw, rate, channels);
    std::vector<std::int16_t> samples;
    QString error;
    QCOMPARE(readLineWave(path, samples, &error), readable);
    if (readable)
        QCOMPARE(int(samples.size()), 2000);
    else
        QVERIFY(error.contains(path));
}

#ifndef KORVALIS_HAVE_SIP

// Without the SIP line the data functions add no columns and every test only skips, so both builds
// list the same tests.
void TestSipLine::call_data() {}
void TestSipLine::call()
{
    QSKIP("built without libre (Debian libre-dev): the SIP line and its test caller are missing; run "
          "scripts/setup");
}
void TestSipLine::callerHangsUpMidPrompt()
{
    QSKIP("built without libre (Debian libre-dev)");
}
void TestSipLine::portInUse()
{
    QSKIP("built without libre (Debian libre-dev)");
}
void TestSipLine::registration_data() {}
void TestSipLine::registration()
{
    QSKIP("built without libre (Debian libre-dev)");
}
void TestSipLine::infoKeys_data() {}
void TestSipLine::infoKeys()
{
    QSKIP("built without libre (Debian libre-dev)");
}
void TestSipLine::optionsAndJunk()
{
    QSKIP("built without libre (Debian libre-dev)");
}
void TestSipLine::closeEndsCallAndUnregisters()
{
    QSKIP("built without libre (Debian libre-dev)");
}

#else

namespace {

// Port 0 lets the system pick a free port. The socket closes on return, so the port is only likely
// to stay free until the line binds it.
quint16 freePort()
{
    QUdpSocket s;
    s.bind(QHostAddress::LocalHost, 0);
    return s.localPort();
}

// Only the local address, port and user are set. The user matches the target that startCaller
// dials, and tests that need a registrar add the server and password themselves.
SipAccount loopbackAccount(quint16 port)
{
    SipAccount a;
    a.localAddress = QStringLiteral("127.0.0.1");
    a.localPort = port;
    a.user = QStringLiteral("teldrum");
    return a;
}

// Reads the caller's output as "name value" lines. Only lines of exactly two space-separated parts
// count, a value that is not a number becomes 0, and value() gives 0 for a name never printed.
QMap<QString, int> callerReport(QProcess &p)
{
    QMap<QString, int> r;
    const QList<QByteArray> lines = p.readAllStandardOutput().split('\n');
    for (const QByteArray &l : lines) {
        const QList<QByteArray> parts = l.split(' ');
        if (parts.size() == 2)
            r.insert(QString::fromLatin1(parts[0]), parts[1].toInt());
    }
    return r;
}

void startCaller(QProcess &p, quint16 port, const QStringList &more)
{
    // Separate channels keep the caller's standard error out of the output that callerReport
    // parses; call() reads the error text on its own.
    p.setProcessChannelMode(QProcess::SeparateChannels);
    p.start(QStringLiteral(SIPCALLER_PATH),
            QStringList{QStringLiteral("--target"), QStringLiteral("sip:teldrum@127.0.0.1:%1").arg(port),
                        QStringLiteral("--from"), QStringLiteral("09121234567")} +
                more);
    QVERIFY2(p.waitForStarted(), qPrintable(p.errorString()));
}

} // namespace

void TestSipLine::call_data()
{
    QTest::addColumn<QString>("codec");
    QTest::addColumn<bool>("info");
    QTest::addColumn<bool>("callerHangsUp");
    QTest::addColumn<bool>("ulawPrompt");
    // The two rows cross the codecs, the ways keys are sent and the side that hangs up; the second
    // row also plays a mu-law file as the first prompt.
    QTest::newRow("mu-law, RFC 4733 keys, the caller hangs up") << "PCMU" << false << true << false;
    QTest::newRow("A-law, SIP INFO keys, the line hangs up") << "PCMA" << true << false << true;
}

// A whole call: rings, caller id, answer on the third ring, keys, two prompts
// heard by the caller as one list with one done(), the caller's voice
// recorded as 16-bit PCM, and the hang-up of either side.
void TestSipLine::call()
{
    QFETCH(QString, codec);
    QFETCH(bool, info);
    QFETCH(bool, callerHangsUp);
    QFETCH(bool, ulawPrompt);

    const QString first = m_dir.filePath(QStringLiteral("first.wav"));
    const QString second = m_dir.filePath(QStringLiteral("second.wav"));
    const QString recording = m_dir.filePath(QStringLiteral("message.wav"));
    writeTone(first, 400, ulawPrompt);
    writeTone(second, 600, false);
    QFile::remove(recording);

    const quint16 port = freePort();
    SipLine line({loopbackAccount(port)});
    // Rings come 100 ms apart, and the handler answers at ring 3, so the rings seen must be
    // exactly 1, 2, 3.
    line.setRingInterval(100);
    QVERIFY2(line.open(0), qPrintable(line.lastErrorText()));

    QList<int> rings;
    QString callerId, keys;
    int done = 0;
    bool disconnected = false;
    ILine::CallState stateAtDisconnect = ILine::CallState::Idle;
    // Every handler is connected before the caller starts, so no signal of the call can be missed.
    connect(&line, &ILine::ring, this, [&](int count) {
        rings << count;
        if (count == 3)
            QVERIFY(line.answer());
    });
    connect(&line, &ILine::callerIdReceived, this, [&](const QString &n) { callerId = n; });
    // Key monitoring, recording and both prompts start on connected. The caller's keys, which
    // follow its key delay, are therefore caught, and the recording holds the caller's audio from
    // the answer on.
    connect(&line, &ILine::connected, this, [&] {
        line.setDigitMonitoring(true);
        QVERIFY(line.recorder().start(recording, WaveFormat::Pcm8k16Mono));
        QVERIFY(line.player().play({first, second}));
    });
    connect(&line, &ILine::digitReceived, this, [&](QChar k) { keys += k; });
    connect(&line.player(), &ILinePlayer::done, this, [&] { ++done; });
    // The state is read inside the handler because the test later checks it was Disconnected,
    // before hangUp returns the line to Idle.
    connect(&line, &ILine::disconnected, this, [&] {
        disconnected = true;
        stateAtDisconnect = line.callState();
    });
    QSignalSpy faults(&line, &ILine::lineFault);

    QProcess caller;
    // Three keys, 300 ms apart, so they arrive while the prompts are still playing.
    QStringList args{QStringLiteral("--codec"),     codec,
                     QStringLiteral("--keys"),      QStringLiteral("12#"),
                     QStringLiteral("--key-delay"), QStringLiteral("300")};
    if (info)
        args << QStringLiteral("--info");
    if (callerHangsUp)
        args << QStringLiteral("--hangup-after") << QStringLiteral("2000");
    startCaller(caller, port, args);

    if (!callerHangsUp) {
        // The line ends the call once the prompts are over and the keys in.
        QTRY_VERIFY_WITH_TIMEOUT(done == 1 && keys.size() == 3, 10000);
        // While it records, the file's header counts the samples within a
        // second: a kill now would leave a recording that plays.
        QTRY_VERIFY_WITH_TIMEOUT(headerDataBytes(recording) >= 8000, 5000);
        // A further 300 ms adds a few frames to the recording. The recorder is stopped before the
        // hang-up, so the file is complete before the call ends.
        QTest::qWait(300);
        line.recorder().stop();
        line.hangUp();
    }
    QTRY_VERIFY_WITH_TIMEOUT(disconnected, 10000);
    // Waiting for the caller to exit first means its report holds every line it printed.
    QVERIFY(caller.waitForFinished(5000));
    const QMap<QString, int> report = callerReport(caller);
    const QByteArray callerErrors = caller.readAllStandardError();
    if (!callerErrors.isEmpty())
        qWarning("sipcaller: %s", callerErrors.constData());

    QCOMPARE(rings, (QList<int>{1, 2, 3}));
    QCOMPARE(callerId, QStringLiteral("09121234567"));
    QCOMPARE(keys, QStringLiteral("12#"));
    QCOMPARE(done, 1);
    QVERIFY2(faults.isEmpty(), faults.isEmpty() ? "" : qPrintable(faults.first().first().toString()));

    QCOMPARE(report.value(QStringLiteral("established")), 1);
    // RTP payload types 0 and 8 are the static types of PCMU and PCMA.
    QCOMPARE(report.value(QStringLiteral("payload-type")), codec == QLatin1String("PCMA") ? 8 : 0);
    // One second of prompts is 50 frames of 20 ms; the rest is silence.
    const int loud = report.value(QStringLiteral("loud-frames"));
    // 400 + 600 ms of prompts make the 50 loud frames; the window of 47 to 53 allows three frames
    // either way at the edges of the tone.
    QVERIFY2(loud >= 47 && loud <= 53, qPrintable(QStringLiteral("loud frames %1").arg(loud)));
    QVERIFY(report.value(QStringLiteral("rtp-packets")) > loud);
    if (callerHangsUp) {
        QCOMPARE(stateAtDisconnect, ILine::CallState::Disconnected);
        QCOMPARE(report.value(QStringLiteral("hung-up")), 1);
        line.hangUp(); // the program clears the ended call
    } else {
        QCOMPARE(report.value(QStringLiteral("bye-received")), 1);
    }
    QCOMPARE(line.callState(), ILine::CallState::Idle);
    QVERIFY(!line.recorder().isRecording());

    const WaveInfo w = readInfo(recording);
    QCOMPARE(w.format, 1);
    QCOMPARE(w.channels, 1);
    QCOMPARE(w.rate, 8000);
    QCOMPARE(w.bits, 16);
    // 8000 samples at 8 kHz is one second.
    QVERIFY2(w.samples >= 8000, qPrintable(QString::number(w.samples)));    // a second at least
    QVERIFY2(w.meanLevel > 1000, qPrintable(QString::number(w.meanLevel))); // the caller's tone
}

// The caller hangs up while a long prompt plays: the line reports it, no
// done() comes, and the next call rings again.
void TestSipLine::callerHangsUpMidPrompt()
{
    const QString longPrompt = m_dir.filePath(QStringLiteral("long.wav"));
    // The 5-second prompt is still playing when the caller hangs up after 800 ms, so done() must
    // never come.
    writeTone(longPrompt, 5000, false);
    const quint16 port = freePort();
    SipLine line({loopbackAccount(port)});
    line.setRingInterval(50);
    QVERIFY(line.open(0));
    int done = 0, disconnects = 0, calls = 0;
    connect(&line, &ILine::ring, this, [&](int count) {
        if (count == 1)
            ++calls;
        if (count == 3)
            line.answer();
    });
    connect(&line, &ILine::connected, this, [&] { QVERIFY(line.player().play({longPrompt})); });
    connect(&line.player(), &ILinePlayer::done, this, [&] { ++done; });
    connect(&line, &ILine::disconnected, this, [&] {
        ++disconnects;
        // As in call(), the test hangs up after the far end did, which brings the line back to
        // Idle before the second caller.
        line.hangUp();
    });

    QProcess caller;
    startCaller(caller, port, {QStringLiteral("--hangup-after"), QStringLiteral("800")});
    QTRY_COMPARE_WITH_TIMEOUT(disconnects, 1, 10000);
    QVERIFY(caller.waitForFinished(5000));
    QVERIFY(!line.player().isPlaying());
    QCOMPARE(line.callState(), ILine::CallState::Idle);
    // The wait gives a late done() time to arrive before the count is checked.
    QTest::qWait(300);
    QCOMPARE(done, 0);

    QProcess next;
    startCaller(next, port, {QStringLiteral("--hangup-after"), QStringLiteral("300")});
    QTRY_COMPARE_WITH_TIMEOUT(disconnects, 2, 10000);
    QVERIFY(next.waitForFinished(5000));
    // calls counts ring 1 of each call, so 2 shows the second call rang from the start.
    QCOMPARE(calls, 2);
    QCOMPARE(callerReport(next).value(QStringLiteral("established")), 1);
}

void TestSipLine::portInUse()
{
    // The bound socket holds the port for the whole test, so the line cannot bind it, and its
    // error text must name the port.
    QUdpSocket taken;
    QVERIFY(taken.bind(QHostAddress::LocalHost, 0));
    SipLine line({loopbackAccount(taken.localPort())});
    QVERIFY(!line.open(0));
    QCOMPARE(line.lastError(), ILine::OpenError::Failed);
    QVERIFY2(line.lastErrorText().contains(QString::number(taken.localPort())),
             qPrintable(line.lastErrorText()));
    QVERIFY(!line.isOpen());
    // With one account, index 1 names no line, so open must fail.
    QVERIFY(!line.open(1)); // no such line
}

namespace {

// The reply of a registrar to a REGISTER request, its headers taken over.
QByteArray reply(const QByteArray &request, const QByteArray &status, const QByteArray &extra = {})
{
    // Copies Via, From, Call-ID and CSeq unchanged and adds a tag to To, so the line can match the
    // reply to its request. Header names are compared in lower case. The request line yields a
    // name that is not a header and so is dropped.
    QByteArray out = "SIP/2.0 " + status + "\r\n";
    for (const QByteArray &line : request.split('\n')) {
        const QByteArray l = line.trimmed();
        const QByteArray name = l.left(l.indexOf(':')).trimmed().toLower();
        if (name == "via" || name == "from" || name == "call-id" || name == "cseq")
            out += l + "\r\n";
        else if (name == "to")
            out += l + ";tag=reg1\r\n";
    }
    // Content-Length 0 and the empty line end the message with no body.
    return out + extra + "Content-Length: 0\r\n\r\n";
}

} // namespace

void TestSipLine::registration_data()
{
    QTest::addColumn<bool>("accepted");
    QTest::newRow("challenged, then registered") << true;
    QTest::newRow("refused") << false;
}

// The line registers its account at the server: it answers the digest
// challenge with the user's name, never the password in the clear, and a
// refusal comes as a line fault that leaves the line open.
void TestSipLine::registration()
{
    QFETCH(bool, accepted);
    QUdpSocket registrar;
    // The registrar is a plain UDP socket that the test reads and answers by hand, one datagram at
    // a time.
    QVERIFY(registrar.bind(QHostAddress::LocalHost, 0));
    SipAccount account = loopbackAccount(freePort());
    account.server = QStringLiteral("127.0.0.1:%1").arg(registrar.localPort());
    account.user = QStringLiteral("201");
    account.password = QStringLiteral("s3cret-pass");
    SipLine line({account});
    QSignalSpy faults(&line, &ILine::lineFault);
    QSignalSpy news(&line, &ILine::lineStatus);
    QVERIFY2(line.open(0), qPrintable(line.lastErrorText()));

    QList<QByteArray> requests;
    // Waits up to 5 s for one datagram and keeps a copy in requests. On timeout it returns an
    // empty array, so the startsWith check that follows fails instead of hanging.
    const auto next = [&]() -> QByteArray {
        if (!registrar.hasPendingDatagrams() && !registrar.waitForReadyRead(5000))
            return {};
        QByteArray d(int(registrar.pendingDatagramSize()), '\0');
        QHostAddress from;
        quint16 port = 0;
        registrar.readDatagram(d.data(), d.size(), &from, &port);
        requests << d;
        return d;
    };
    const auto send = [&](const QByteArray &what) {
        // Replies go to the account's local port, where the line receives its SIP traffic.
        registrar.writeDatagram(what, QHostAddress::LocalHost, account.localPort);
    };
    QByteArray first = next();
    QVERIFY2(first.startsWith("REGISTER sip:127.0.0.1"), first.constData());
    QVERIFY(first.contains("sip:201@127.0.0.1"));
    // The 401 carries a digest challenge with a realm and nonce, and the line must answer it with
    // an Authorization header.
    send(reply(first, "401 Unauthorized",
               "WWW-Authenticate: Digest realm=\"korvalis\", nonce=\"abc123\", algorithm=MD5\r\n"));
    QByteArray second = next();
    QVERIFY2(second.contains("Authorization: Digest"), second.constData());
    QVERIFY(second.contains("username=\"201\""));
    QVERIFY(second.contains("realm=\"korvalis\""));
    // The password may only enter the digest, never the datagram itself.
    QVERIFY(!second.contains("s3cret-pass"));
    if (accepted) {
        send(reply(second, "200 OK", "Contact: <sip:201@127.0.0.1>;expires=600\r\n"));
        // A 200 must bring one lineStatus and no fault.
        QTRY_COMPARE_WITH_TIMEOUT(news.size(), 1, 5000);
        QVERIFY(faults.isEmpty());
    } else {
        send(reply(second, "403 Forbidden"));
        QTRY_COMPARE_WITH_TIMEOUT(faults.size(), 1, 5000);
        const QString text = faults.first().first().toString();
        QVERIFY2(text.contains(QLatin1String("403")), qPrintable(text));
        QVERIFY(!text.contains(QLatin1String("s3cret")));
        // A refused registration is reported, but the line stays open for calls.
        QVERIFY(line.isOpen());
    }
}

void TestSipLine::infoKeys_data()
{
    QTest::addColumn<QString>("body");
    QTest::addColumn<bool>("relay");
    QTest::addColumn<int>("key");
    // Rows with relay set hold a "Signal=" body, where spaces around "=" and lower-case letters
    // are accepted. The other rows hold the bare value. 10 and 11 stand for * and #; 16, 1x, E, an
    // empty body or no Signal line give 0, no key.
    QTest::newRow("relay 5") << "Signal=5\r\nDuration=160\r\n" << true << int('5');
    QTest::newRow("relay blanks and case") << "signal = d\r\n" << true << int('D');
    QTest::newRow("relay star") << "Signal=*\r\n" << true << int('*');
    QTest::newRow("relay 10 is star") << "Signal=10\r\nDuration=160\r\n" << true << int('*');
    QTest::newRow("relay 11 is hash") << "Signal=11\r\n" << true << int('#');
    QTest::newRow("relay 16, a hook flash, is no key") << "Signal=16\r\nDuration=160\r\n" << true << 0;
    QTest::newRow("relay 1x is no key") << "Signal=1x\r\n" << true << 0;
    QTest::newRow("relay without a signal") << "Duration=160\r\n" << true << 0;
    QTest::newRow("relay E is no key") << "Signal=E\r\n" << true << 0;
    QTest::newRow("dtmf 7") << "7\r\n" << false << int('7');
    QTest::newRow("dtmf 11") << "11" << false << int('#');
    QTest::newRow("dtmf 16") << "16" << false << 0;
    QTest::newRow("dtmf empty") << "" << false << 0;
}

// A SIP INFO key is its whole value: a hook flash or any other value is no
// key, never the first character of it.
void TestSipLine::infoKeys()
{
    QFETCH(QString, body);
    QFETCH(bool, relay);
    QFETCH(int, key);
    // sipInfoValue takes the value from the body in the chosen form, and sipInfoKey maps the whole
    // value to a key character, or 0 for none.
    QCOMPARE(int(sipInfoKey(sipInfoValue(body, relay))), key);
}

namespace {

QByteArray optionsRequest(quint16 from, int n)
{
    // `from` fills the Via port so the answer comes back to the peer's socket. `n` makes the
    // branch, tag and Call-ID differ between requests, so the second answer can be told from the
    // first by its Call-ID.
    return QStringLiteral("OPTIONS sip:teldrum@127.0.0.1 SIP/2.0\r\n"
                          "Via: SIP/2.0/UDP 127.0.0.1:%1;branch=z9hG4bKopt%2\r\n"
                          "From: <sip:peer@127.0.0.1>;tag=p%2\r\n"
                          "To: <sip:teldrum@127.0.0.1>\r\n"
                          "Call-ID: options-%2@127.0.0.1\r\n"
                          "CSeq: 1 OPTIONS\r\n"
                          "Max-Forwards: 70\r\n"
                          "Content-Length: 0\r\n\r\n")
        .arg(from)
        .arg(n)
        .toLatin1();
}

QByteArray receive(QUdpSocket &s, int ms = 5000)
{
    // Returns an empty array after `ms` without a datagram, so callers check the text and fail
    // rather than wait forever.
    if (!s.hasPendingDatagrams() && !s.waitForReadyRead(ms))
        return {};
    QByteArray d(int(s.pendingDatagramSize()), '\0');
    s.readDatagram(d.data(), d.size());
    return d;
}

} // namespace

// OPTIONS is answered 200 with the methods and bodies the line takes, before
// and after a flood of datagrams that are no SIP; the flood comes as one
// fault at once and one with the count after the interval, and the SIP
// stack writes nothing for it.
void TestSipLine::optionsAndJunk()
{
    const quint16 port = freePort();
    SipLine line({loopbackAccount(port)});
    // Junk counted after the first report is reported once per 700 ms interval.
    line.setJunkReportInterval(700);
    QSignalSpy faults(&line, &ILine::lineFault);
    QVERIFY2(line.open(0), qPrintable(line.lastErrorText()));
    QUdpSocket peer;
    QVERIFY(peer.bind(QHostAddress::LocalHost, 0));

    peer.writeDatagram(optionsRequest(peer.localPort(), 1), QHostAddress::LocalHost, port);
    QByteArray answer = receive(peer);
    QVERIFY2(answer.startsWith("SIP/2.0 200 OK"), answer.constData());
    QVERIFY(answer.contains("Allow: INVITE, ACK, BYE, CANCEL, INFO, OPTIONS"));
    QVERIFY(answer.contains("Accept: application/sdp"));

    // The SIP stack's own complaints would go to the standard error.
    QTemporaryFile errors;
    QVERIFY(errors.open());
    std::fflush(stderr);
    // File descriptor 2 is saved and pointed at the temporary file, so anything the SIP stack
    // writes to standard error during the flood lands there. stderr is flushed first so earlier
    // buffered output stays out of the file.
    const int saved = ::dup(2);
    ::dup2(errors.handle(), 2);
    const auto junk = [&](int i) {
        peer.writeDatagram(QByteArray("junk ") + QByteArray::number(i) + QByteArray(20, char(i)),
                           QHostAddress::LocalHost, port);
    };
    // A single junk datagram first must bring the "1 datagram" report at once.
    junk(0);
    QTRY_COMPARE_WITH_TIMEOUT(faults.size(), 1, 10000);
    // In bursts the socket's buffer holds, however slow the machine.
    for (int i = 1; i < 300; ++i) {
        junk(i);
        if (i % 25 == 0)
            QTest::qWait(30);
    }
    // The second OPTIONS queues behind the flood, hence the longer wait, and must still be
    // answered.
    peer.writeDatagram(optionsRequest(peer.localPort(), 2), QHostAddress::LocalHost, port);
    answer = receive(peer, 15000);
    QTRY_COMPARE_WITH_TIMEOUT(faults.size(), 2, 10000);
    // Standard error is restored before any check that could return early, so the rest of the test
    // output goes to the real stream again.
    std::fflush(stderr);
    ::dup2(saved, 2);
    ::close(saved);
    QVERIFY2(answer.startsWith("SIP/2.0 200 OK"), answer.constData());
    QVERIFY(answer.contains("options-2@"));
    const QByteArray written = errors.readAll();
    QVERIFY2(written.isEmpty(), written.left(300).constData());
    QVERIFY2(faults.at(0).first().toString().startsWith(QLatin1String("1 datagram")),
             qPrintable(faults.at(0).first().toString()));
    QVERIFY2(faults.at(1).first().toString().startsWith(QLatin1String("299 datagram")),
             qPrintable(faults.at(1).first().toString()));
    // A further second without junk must bring no third report: an interval in which nothing was
    // counted stays silent.
    QTest::qWait(1000);
    QCOMPARE(faults.size(), 2);
}

// Closing the line (the program's end, by its exit button or a stop signal)
// ends the call with BYE, finishes the recording and unregisters the account,
// all within a few seconds, even when the registrar does not answer.
void TestSipLine::closeEndsCallAndUnregisters()
{
    QUdpSocket registrar;
    QVERIFY(registrar.bind(QHostAddress::LocalHost, 0));
    SipAccount account = loopbackAccount(freePort());
    account.server = QStringLiteral("127.0.0.1:%1").arg(registrar.localPort());
    const QString recording = m_dir.filePath(QStringLiteral("closing.wav"));
    QFile::remove(recording);
    auto line = std::make_unique<SipLine>(QList<SipAccount>{account});
    line->setRingInterval(50);
    QSignalSpy news(line.get(), &ILine::lineStatus);
    QVERIFY2(line->open(0), qPrintable(line->lastErrorText()));
    // The first REGISTER is answered 200 so the account is registered before the call, and closing
    // has something to unregister.
    const QByteArray first = receive(registrar);
    QVERIFY2(first.startsWith("REGISTER"), first.constData());
    registrar.writeDatagram(reply(first, "200 OK", "Contact: <sip:teldrum@127.0.0.1>;expires=600\r\n"),
                            QHostAddress::LocalHost, account.localPort);
    QTRY_COMPARE_WITH_TIMEOUT(news.size(), 1, 5000);

    bool connected = false;
    connect(line.get(), &ILine::ring, this, [&](int count) {
        if (count == 3)
            line->answer();
    });
    connect(line.get(), &ILine::connected, this, [&] {
        connected = true;
        QVERIFY(line->recorder().start(recording, WaveFormat::Pcm8k16Mono));
    });
    QProcess caller;
    // The caller gets a long timeout and no hang-up time, so the call is ended by the line's
    // close.
    startCaller(caller, account.localPort, {QStringLiteral("--timeout"), QStringLiteral("20000")});
    QTRY_VERIFY_WITH_TIMEOUT(connected, 10000);
    // At least a second is recorded before closing, so the check on the finished header has data
    // to count.
    QTRY_VERIFY_WITH_TIMEOUT(headerDataBytes(recording) >= 8000, 5000);

    QElapsedTimer closing;
    closing.start();
    line->close();
    // close() must return within 4 s even though the registrar never answers the unregistering
    // REGISTER.
    QVERIFY2(closing.elapsed() < 4000, qPrintable(QString::number(closing.elapsed())));
    QVERIFY(caller.waitForFinished(5000));
    QCOMPARE(callerReport(caller).value(QStringLiteral("bye-received")), 1);
    // A header count equal to the file size minus 44 shows the recording was finished when the
    // line closed.
    QCOMPARE(headerDataBytes(recording), QFileInfo(recording).size() - 44);

    QByteArray unregister;
    // Reads REGISTERs until one carries expiry 0, either as an Expires header or as a Contact
    // parameter. Retransmissions of the first are skipped, and 3 s without a datagram ends the
    // search.
    while (unregister.isEmpty()) {
        const QByteArray d = receive(registrar, 3000);
        if (d.isEmpty())
            break;
        if (d.startsWith("REGISTER") && (d.contains("Expires: 0\r\n") || d.contains("expires=0")))
            unregister = d;
    }
    QVERIFY2(!unregister.isEmpty(), "no REGISTER with Expires: 0");
}

#endif

QTEST_GUILESS_MAIN(TestSipLine)
#include "tst_sipline.moc"

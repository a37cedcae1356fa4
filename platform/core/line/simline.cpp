/*
 * Simulates a telephone line, its prompt player and its recorder without hardware, and writes each
 * action the program takes to a journal. The far-end methods change the call state at once but
 * deliver their signals through post(), which queues them on the event loop tagged with the call
 * serial m_call. close(), offerCall() and a hangUp() of a live call bump that serial, so queued
 * events of an older call are dropped. The player and recorder read the call state from the line
 * and journal through it.
 */
#include "platform/core/line/simline.h"

#include "platform/core/line/linewave.h"
#include "platform/core/wavefile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimer>
#include <QtEndian>

namespace korvalis {

// ---- player ----------------------------------------------------------------------

SimPlayer::SimPlayer(SimLine &line) : ILinePlayer(&line), m_line(line)
{
    // The timer only runs in timed mode; it ends the list through finish(), as a test does by
    // hand.
    m_timer = new QTimer(this);
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, [this] { finish(); });
}

bool SimPlayer::play(const QStringList &files)
{
    // The old list stops even when the new one is refused, so a failed play() leaves nothing
    // playing.
    stop();
    if (files.isEmpty() || m_line.callState() != ILine::CallState::Connected)
        return false;
    QStringList shown;
    int ms = 0;
    for (const QString &f : files) {
        // Every file is checked before any state changes, so one missing file refuses the whole
        // list.
        if (!QFileInfo(f).isFile()) {
            m_line.note(QStringLiteral("cannot play %1").arg(m_line.relative(f)));
            return false;
        }
        shown << m_line.relative(f);
        ms += waveDurationMs(f);
    }
    m_files = files;
    ++m_serial;
    m_line.note(QStringLiteral("play ") + shown.join(QLatin1Char(' ')));
    if (m_timed)
        m_timer->start(qMax(ms, 200));
    return true;
}

void SimPlayer::stop()
{
    m_timer->stop();
    // With nothing playing, stop() changes no serial and writes no journal entry, so a done()
    // already queued by finish() still arrives.
    if (m_files.isEmpty())
        return;
    m_files.clear();
    ++m_serial;
    m_line.note(QStringLiteral("stop"));
}

bool SimPlayer::finish()
{
    if (m_files.isEmpty())
        return false;
    m_timer->stop();
    m_files.clear();
    // done() is queued, never emitted inside finish(); a play() or stop() that changes the list
    // before delivery bumps m_serial and so drops it.
    const quint64 serial = ++m_serial;
    QMetaObject::invokeMethod(
        this,
        [this, serial] {
            if (serial == m_serial)
                emit done();
        },
        Qt::QueuedConnection);
    return true;
}

// ---- recorder ----------------------------------------------------------------------

SimRecorder::SimRecorder(SimLine &line) : ILineRecorder(&line), m_line(line) {}

bool SimRecorder::start(const QString &file, WaveFormat format)
{
    // Starting again first closes the file being recorded and writes it.
    stop();
    if (m_fail || m_line.callState() != ILine::CallState::Connected) {
        m_line.note(QStringLiteral("cannot record %1").arg(m_line.relative(file)));
        return false;
    }
    m_file = file;
    m_format = format;
    m_line.note(QStringLiteral("record ") + m_line.relative(file));
    return true;
}

void SimRecorder::stop()
{
    if (m_file.isEmpty())
        return;
    // A quarter second of silence in the asked format; the file is replaced.
    const bool ulaw = m_format == WaveFormat::ULaw8k8Mono;
    // A quarter of 8000 samples per second is 2000 samples: 2000 bytes of mu-law or 4000 bytes of
    // 16-bit PCM.
    const quint32 dataBytes = 8000 / 4 * (ulaw ? 1 : 2);
    QByteArray wav = lineWaveHeader(ulaw, dataBytes);
    // 0xFF is the mu-law code of a zero sample and 0 is the PCM zero, so both formats hold
    // silence.
    wav.append(QByteArray(int(dataBytes), ulaw ? char(0xFF) : char(0)));
    QFile f(m_file);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(wav);
    m_file.clear();
    m_line.note(QStringLiteral("stop recording"));
}

// ---- line ------------------------------------------------------------------------------

SimLine::SimLine(QList<Device> devices, QObject *parent)
    : ILine(parent), m_devices(std::move(devices)), m_player(*this), m_recorder(*this)
{
}

QList<SimLine::Device> SimLine::standardDevices()
{
    return {{QStringLiteral("Simulated line"), OpenError::None}};
}

void SimLine::setDevices(QList<Device> devices)
{
    close();
    m_devices = std::move(devices);
}

QStringList SimLine::deviceNames() const
{
    QStringList names;
    for (const Device &d : m_devices)
        names << d.name;
    return names;
}

bool SimLine::open(int id)
{
    // Closing first means a failed open() leaves the line closed.
    close();
    if (id < 0 || id >= m_devices.size()) {
        m_error = OpenError::Failed;
        return false;
    }
    m_error = m_devices.at(id).failure;
    if (m_error != OpenError::None)
        return false;
    m_open = id;
    // Counts successful opens only.
    ++m_openCount;
    return true;
}

void SimLine::close()
{
    // A call ends here without disconnected(); the serial bump discards its queued events.
    if (m_state != CallState::Idle) {
        m_player.stop();
        m_recorder.stop();
        m_state = CallState::Idle;
        ++m_call;
    }
    m_open = -1;
}

void SimLine::post(std::function<void()> f)
{
    // The serial is taken when the event is posted and compared when it is delivered.
    const quint64 call = m_call;
    QMetaObject::invokeMethod(
        this,
        [this, call, f = std::move(f)] {
            if (call == m_call)
                f();
        },
        Qt::QueuedConnection);
}

bool SimLine::offerCall(const QString &callerId, int rings)
{
    if (m_open < 0 || m_state != CallState::Idle)
        return false;
    ++m_call;
    m_state = CallState::Offering;
    m_callerId = callerId;
    m_rings = 0;
    m_monitoring = false;
    m_callError = 0;
    m_callErrorText.clear();
    // With rings = 3 and a caller id, the queue holds ring(1), callerIdReceived, ring(2), ring(3);
    // with rings = 0 nothing is posted, not even the caller id.
    for (int i = 0; i < rings; ++i) {
        ringAgain();
        if (i == 0 && !callerId.isEmpty())
            post([this, callerId] { emit callerIdReceived(callerId); });
    }
    return true;
}

void SimLine::ringAgain()
{
    if (m_state != CallState::Offering)
        return;
    const int count = ++m_rings;
    post([this, count] {
        // Checked again on delivery, so rings still queued after answer() are not emitted.
        if (m_state == CallState::Offering)
            emit ring(count);
    });
}

bool SimLine::answer()
{
    m_callError = 0;
    m_callErrorText.clear();
    if (m_state != CallState::Offering) {
        m_callError = 0x80000048; // LINEERR_OPERATIONUNAVAIL
        m_callErrorText = QStringLiteral("no call is offered");
        return false;
    }
    // A set failure leaves the call in Offering, so the program can still hang up or try again.
    if (m_answerError != 0) {
        m_callError = m_answerError;
        m_callErrorText = m_answerErrorText;
        note(QStringLiteral("answer failed"));
        return false;
    }
    m_state = CallState::Connected;
    note(QStringLiteral("answer"));
    post([this] { emit connected(); });
    return true;
}

void SimLine::endCall()
{
    m_player.stop();
    m_recorder.stop();
    m_monitoring = false;
}

void SimLine::hangUp()
{
    if (m_state == CallState::Idle)
        return;
    // After the caller hung up, remoteHangUp() has already reported the end.
    const bool ended = m_state == CallState::Disconnected;
    endCall();
    note(QStringLiteral("hang up"));
    m_state = CallState::Idle;
    if (!ended) {
        // The end of this call is still reported; later events of it are not.
        QMetaObject::invokeMethod(
            this, [this] { emit disconnected(); }, Qt::QueuedConnection);
        // disconnected() is queued directly, not through post(), and before the serial is bumped;
        // the bump then drops rings and keys still queued from this call.
        ++m_call;
    }
}

void SimLine::pressKeys(const QString &keys)
{
    for (const QChar k : keys) {
        // Each key is its own event and is filtered on delivery, so a key reaches the program only
        // if monitoring is on at that moment.
        post([this, k] {
            if (m_state == CallState::Connected && m_monitoring)
                emit digitReceived(k);
        });
    }
}

void SimLine::remoteHangUp()
{
    if (m_state == CallState::Idle || m_state == CallState::Disconnected)
        return;
    endCall();
    note(QStringLiteral("caller hangs up"));
    // Disconnected lasts until hangUp(), and offerCall() refuses new calls meanwhile; that
    // hangUp() keeps the serial, so this disconnected() still arrives.
    m_state = CallState::Disconnected;
    post([this] { emit disconnected(); });
}

void SimLine::signalBusy()
{
    // Only a connected call turns busy, and no signal is emitted.
    if (m_state == CallState::Connected)
        m_state = CallState::Busy;
}

void SimLine::setAnswerFailure(quint32 number, const QString &text)
{
    m_answerError = number;
    m_answerErrorText = text;
}

void SimLine::note(const QString &entry)
{
    m_journal << entry;
    emit journalled(entry);
}

QString SimLine::relative(const QString &file) const
{
    // Without a root, paths go into the journal as given.
    if (m_root.isEmpty())
        return file;
    return QDir(m_root).relativeFilePath(file);
}

} // namespace korvalis

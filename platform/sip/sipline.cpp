/*
 * Adapts SipEngine to the ILine interface for one configured account at a time. Engine events are
 * posted onto this object's thread, where the call state (Idle, Offering, Connected, Disconnected)
 * decides which of them count. SipPlayer and SipRecorder forward play and record commands for the
 * connected call, and the player's serial ties each playDone to the latest play(). A ring timer
 * repeats ring() while a call is offered, and a media timer hangs up a connected call whose audio
 * has stopped. Calls are accepted only after open() succeeds; close() ends any call and stops the
 * engine.
 */
#include "platform/sip/sipline.h"

#include "platform/core/line/linewave.h"

#include <QFileInfo>
#include <QPointer>
#include <QTimer>

namespace korvalis {

namespace {

// TAPI-style error numbers, as the program shows line errors.
constexpr quint32 kNoCall = 0x80000048;  // LINEERR_OPERATIONUNAVAIL
constexpr quint32 kNotOpen = 0x80000040; // LINEERR_NODEVICE

} // namespace

// ---- player ----------------------------------------------------------------------

SipPlayer::SipPlayer(SipLine &line) : ILinePlayer(&line), m_line(line) {}

bool SipPlayer::play(const QStringList &files)
{
    // Stopping first bumps the serial, so a playDone still queued for an earlier play cannot end
    // this one.
    stop();
    if (files.isEmpty() || m_line.callState() != ILine::CallState::Connected)
        return false;
    std::vector<std::int16_t> samples;
    QString error;
    if (!readLineWaves(files, samples, &error)) {
        emit m_line.lineFault(QStringLiteral("cannot play %1").arg(error));
        return false;
    }
    m_playing = true;
    // Each play gets a fresh serial. After plays 3 and 4, a late playDone(3) fails the check in
    // finished() and is dropped.
    m_line.m_engine.play(++m_serial, std::move(samples));
    return true;
}

void SipPlayer::stop()
{
    if (!m_playing)
        return;
    m_playing = false;
    // A playDone already queued for the stopped play may arrive after a new play() has set
    // m_playing again; the changed serial keeps it from being taken as the new play's end.
    ++m_serial;
    m_line.m_engine.stopPlaying();
}

void SipPlayer::finished(quint64 serial)
{
    if (!m_playing || serial != m_serial)
        return;
    m_playing = false;
    emit done();
}

// ---- recorder ----------------------------------------------------------------------

SipRecorder::SipRecorder(SipLine &line) : ILineRecorder(&line), m_line(line) {}

bool SipRecorder::start(const QString &file, WaveFormat format)
{
    // Any recording still running is finished before a new one starts.
    stop();
    if (m_line.callState() != ILine::CallState::Connected)
        return false;
    QString error;
    // Only ULaw8k8Mono asks the engine for mu-law; any other format passes false.
    if (!m_line.m_engine.startRecording(file, format == WaveFormat::ULaw8k8Mono, &error)) {
        emit m_line.lineFault(QStringLiteral("cannot record %1").arg(error));
        return false;
    }
    return true;
}

void SipRecorder::stop()
{
    m_line.m_engine.stopRecording();
}

bool SipRecorder::isRecording() const
{
    return m_line.m_engine.recording();
}

// ---- line ------------------------------------------------------------------------------

SipLine::SipLine(QList<SipAccount> accounts, QObject *parent)
    : ILine(parent), m_accounts(std::move(accounts)), m_player(*this), m_recorder(*this)
{
    m_ringTimer = new QTimer(this);
    connect(m_ringTimer, &QTimer::timeout, this, &SipLine::ringTick);
    m_mediaTimer = new QTimer(this);
    // The media check runs once a second; the ring timer's interval is set when a call is offered.
    m_mediaTimer->setInterval(1000);
    connect(m_mediaTimer, &QTimer::timeout, this, &SipLine::mediaCheck);
}

SipLine::~SipLine()
{
    // Stops the engine thread while the members its events refer to still exist.
    close();
}

void SipLine::setAccounts(QList<SipAccount> accounts)
{
    // The account list changes only while closed, because m_open indexes it.
    close();
    m_accounts = std::move(accounts);
}

QStringList SipLine::deviceNames() const
{
    QStringList names;
    for (const SipAccount &a : m_accounts)
        names << a.displayName();
    return names;
}

bool SipLine::open(int id)
{
    close();
    m_errorText.clear();
    if (id < 0 || id >= m_accounts.size()) {
        m_error = OpenError::Failed;
        m_errorText = QStringLiteral("no SIP line number %1 is configured").arg(id + 1);
        return false;
    }
    // The engine's events come on its own thread: each is posted to this
    // object, and one for a line closed meanwhile finds no engine call.
    QPointer<SipLine> self(this);
    // Each handler below captures raw this but uses it only inside f, which runs only while self
    // still exists.
    const auto post = [self](auto f) {
        QMetaObject::invokeMethod(
            self.data(),
            [self, f = std::move(f)] {
                if (self)
                    f();
            },
            Qt::QueuedConnection);
    };
    SipEngine::Events events;
    events.incoming = [this, post](quint64 call, const QString &callerId) {
        post([this, call, callerId] { onIncoming(call, callerId); });
    };
    events.established = [this, post](quint64 call) { post([this, call] { onEstablished(call); }); };
    events.digit = [this, post](quint64 call, char digit) {
        post([this, call, digit] { onDigit(call, digit); });
    };
    events.closed = [this, post](quint64 call, const QString &reason) {
        post([this, call, reason] { onClosed(call, reason); });
    };
    // The player itself filters by serial, so no state check is made here.
    events.playDone = [this, post](quint64 serial) { post([this, serial] { m_player.finished(serial); }); };
    events.problem = [this, post](const QString &text) { post([this, text] { emit lineFault(text); }); };
    events.registered = [this, post](const QString &text) { post([this, text] { emit lineStatus(text); }); };
    QString error;
    if (!m_engine.start(m_accounts.at(id), std::move(events), &error)) {
        m_error = OpenError::Failed;
        m_errorText = error;
        return false;
    }
    m_error = OpenError::None;
    m_open = id;
    return true;
}

void SipLine::close()
{
    if (m_open < 0)
        return;
    // Timers, playback and recording are stopped before the engine, whose stop() ends the call.
    endCall();
    m_state = CallState::Idle;
    m_call = 0;
    m_engine.stop();
    m_open = -1;
}

void SipLine::endCall()
{
    m_ringTimer->stop();
    m_mediaTimer->stop();
    m_player.stop();
    m_recorder.stop();
    m_monitoring = false;
}

void SipLine::onIncoming(quint64 call, const QString &callerId)
{
    if (m_open < 0)
        return;
    if (m_state == CallState::Disconnected)
        m_state = CallState::Idle; // the last call ended and was never cleared
    // A second call while one is offered or connected is refused at once.
    if (m_state != CallState::Idle) {
        m_engine.hangUp(call);
        return;
    }
    m_call = call;
    m_state = CallState::Offering;
    m_callerId = callerId;
    m_rings = 0;
    m_monitoring = false;
    m_callError = 0;
    m_callErrorText.clear();
    // The first ring (count 1) is emitted immediately; the timer then adds one per interval.
    ringTick();
    if (!callerId.isEmpty())
        emit callerIdReceived(callerId);
    m_ringTimer->start(m_ringInterval);
}

void SipLine::ringTick()
{
    // The timer stops itself once the call is answered or has ended.
    if (m_state != CallState::Offering) {
        m_ringTimer->stop();
        return;
    }
    emit ring(++m_rings);
}

bool SipLine::answer()
{
    m_callError = 0;
    m_callErrorText.clear();
    if (m_open < 0) {
        m_callError = kNotOpen;
        m_callErrorText = QStringLiteral("the line is not open");
        return false;
    }
    if (m_state != CallState::Offering) {
        m_callError = kNoCall;
        m_callErrorText = QStringLiteral("no call is offered");
        return false;
    }
    // The state stays Offering until the engine reports the call established.
    m_ringTimer->stop();
    m_engine.answer(m_call);
    return true;
}

void SipLine::onEstablished(quint64 call)
{
    if (call != m_call || m_state != CallState::Offering)
        return;
    m_state = CallState::Connected;
    m_mediaTimer->start();
    emit connected();
}

void SipLine::onDigit(quint64 call, char digit)
{
    // Digits pass only while m_monitoring is set; each new call and endCall() clear it.
    if (call == m_call && m_state == CallState::Connected && m_monitoring)
        emit digitReceived(QChar::fromLatin1(digit));
}

void SipLine::onClosed(quint64 call, const QString &reason)
{
    // After hangUp() m_call is 0, so the engine's closed event for that call is ignored here.
    if (call != m_call || m_state == CallState::Idle || m_state == CallState::Disconnected)
        return;
    endCall();
    m_state = CallState::Disconnected;
    if (!reason.isEmpty())
        emit lineFault(
            QStringLiteral("the call from %1 failed: %2")
                .arg(m_callerId.isEmpty() ? QStringLiteral("an unknown caller") : m_callerId, reason));
    emit disconnected();
}

void SipLine::mediaCheck()
{
    if (m_state != CallState::Connected)
        return;
    const qint64 silent = m_engine.msSinceMedia();
    // msSinceMedia() is -1 without a connected call, which always returns here.
    if (silent < m_mediaTimeout)
        return;
    const QString who = m_callerId.isEmpty() ? QStringLiteral("an unknown caller") : m_callerId;
    endCall();
    m_engine.hangUp(m_call);
    m_state = CallState::Disconnected;
    // Whole seconds: 30500 ms of silence reads "30 s".
    emit lineFault(QStringLiteral("the call from %1 lost its media (no audio for %2 s); it was hung up")
                       .arg(who)
                       .arg(silent / 1000));
    emit disconnected();
}

void SipLine::hangUp()
{
    if (m_state == CallState::Idle)
        return;
    // Disconnected means the call already ended and disconnected() was emitted; only the state is
    // cleared.
    const bool ended = m_state == CallState::Disconnected;
    endCall();
    m_state = CallState::Idle;
    if (!ended) {
        m_engine.hangUp(m_call);
        // The end of this call is still reported; later events of it are not.
        QMetaObject::invokeMethod(
            this, [this] { emit disconnected(); }, Qt::QueuedConnection);
    }
    // Zero matches no engine call, so any later events of the ended call are dropped.
    m_call = 0;
}

} // namespace korvalis

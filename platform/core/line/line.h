#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

namespace korvalis {

// Sample formats of prompts and recordings on a telephone line. Every prompt
// file of one list shares one format; the line's own format is 8000 samples
// per second, mono.
enum class WaveFormat
{
    Pcm8k16Mono, // linear PCM, 16 bits (SIP lines, most voice modems)
    ULaw8k8Mono, // G.711 mu-law, 8 bits
};

// Plays prompt lists to the caller of a line's call. play() hands one list of
// wave files; they play one after the other and done() comes once, after the
// last, on the program's event loop. stop() cuts the list off without done().
class ILinePlayer : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    ~ILinePlayer() override = default;

    // Starts the files (absolute paths) in order, stopping whatever played.
    // False when the list cannot be played (no call, a missing file, files
    // of different formats); nothing plays then and done() does not come.
    virtual bool play(const QStringList &files) = 0;
    virtual void stop() = 0;
    virtual bool isPlaying() const = 0;

signals:
    void done();
};

// Records what the caller says into a wave file, which is replaced, never
// appended to; stop() closes the file.
class ILineRecorder : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    ~ILineRecorder() override = default;

    virtual bool start(const QString &file, WaveFormat format) = 0;
    virtual void stop() = 0;
    virtual bool isRecording() const = 0;
};

// One telephone line of the answering program: the devices it can open (a
// device's id is its index in that list), one open device, and the call on
// it. Every signal arrives on the program's event loop, never from inside a
// call of this interface, so a handler may call answer() or hangUp() freely.
//
// A call is offered with ring(1), ring(2), ... and, once the line knows it,
// callerIdReceived(); answer() connects it (connected()); keys arrive as
// digitReceived() while digit monitoring is on; the call ends with
// disconnected(), whoever hung up. A SIP line maps these to INVITE (the
// caller id from the From header), 200 OK/ACK, RFC 4733 events or SIP INFO,
// and BYE; a busy or congestion tone is the Busy state.
//
// Implementations: SimLine (simline.h) for tests and the --sim-line mode,
// SipLine (platform/sip/sipline.h) on SIP accounts.
class ILine : public QObject
{
    Q_OBJECT
public:
    // Why the last open() failed.
    enum class OpenError
    {
        None,
        // The device exists but cannot be opened (busy, gone, no rights).
        Failed,
        // The device is a data-only modem: it opens for data but cannot carry
        // voice, so it cannot answer a call.
        NoVoice,
    };

    // The state of the line's current call.
    enum class CallState
    {
        Idle,         // no call
        Offering,     // ringing, not answered
        Connected,    // answered, voice flows
        Busy,         // the far end gives a busy tone
        Disconnected, // the call has ended and not yet been cleared
    };

    using QObject::QObject;
    ~ILine() override = default;

    // The names of the devices, in id order.
    virtual QStringList deviceNames() const = 0;

    // Opens the device `id` (closing any device open before). False, with
    // lastError() telling why, when it cannot be opened; the line is then
    // closed.
    virtual bool open(int id) = 0;

    // Closes the open device; nothing when none is open.
    virtual void close() = 0;

    virtual bool isOpen() const = 0;

    // The id of the open device, -1 when closed.
    virtual int openDevice() const = 0;

    virtual OpenError lastError() const = 0;
    // Why the last open() failed, in words; empty when the line has none.
    virtual QString lastErrorText() const { return QString(); }

    // ---- the call ------------------------------------------------------------

    virtual CallState callState() const = 0;
    // The caller's number as the line delivered it; empty when unknown.
    virtual QString callerId() const = 0;

    // Answers the offered call; connected() follows on the event loop. False
    // when it cannot be answered, with callErrorNumber()/callErrorText().
    virtual bool answer() = 0;
    // Ends the call; disconnected() follows unless it has already ended.
    virtual void hangUp() = 0;
    // Whether keys of the connected call are reported.
    virtual void setDigitMonitoring(bool on) = 0;

    // The last failure of answer(): 0 when none.
    virtual quint32 callErrorNumber() const = 0;
    virtual QString callErrorText() const = 0;

    // The format recordings of this device are made in.
    virtual WaveFormat recordFormat() const { return WaveFormat::Pcm8k16Mono; }

    virtual ILinePlayer &player() = 0;
    virtual ILineRecorder &recorder() = 0;

signals:
    void ring(int count);
    void callerIdReceived(const QString &number);
    void connected();
    // One key: '0'..'9', '*', '#' (also 'A'..'D' on lines that send them).
    void digitReceived(QChar digit);
    void disconnected();
    // A fault of the line outside the program's own requests (a registration
    // refused, a call that failed or lost its audio); the line stays open and
    // ready for the next call.
    void lineFault(const QString &text);
    // News of the line that is no fault (the account is registered).
    void lineStatus(const QString &text);
};

} // namespace korvalis

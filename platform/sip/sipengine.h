#pragma once

#include "platform/core/line/sipaccount.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace korvalis {

// The SIP user agent of one line: a thread of its own that runs the SIP stack
// (registration, the call's signalling, its RTP media, G.711 A-law and mu-law,
// RFC 4733 telephone events and SIP INFO keys). Its commands may be called
// from any thread; its events are called on the agent's thread, so the
// receiver hands them on (SipLine posts them to the event loop). Calls are
// numbered; a command for a call that has ended is ignored.
// The value of a key in a SIP INFO body: the whole value after "Signal="
// of an application/dtmf-relay body, or the whole application/dtmf body.
QString sipInfoValue(const QString &body, bool dtmfRelay);
// The key of such a value: '0'-'9', '*', '#', 'A'-'D' (letters in either
// case), and "10" and "11" for '*' and '#' as the common dtmf-relay peers
// send them; 0 for any other value (a hook flash "16", a longer text).
char sipInfoKey(const QString &value);

class SipEngine
{
public:
    struct Events
    {
        std::function<void(quint64 call, const QString &callerId)> incoming;
        std::function<void(quint64 call)> established;
        std::function<void(quint64 call, char digit)> digit;
        // The call ended without hangUp(): the caller hung up, the call was
        // cancelled or failed; `reason` is empty for a plain hang-up.
        std::function<void(quint64 call, const QString &reason)> closed;
        std::function<void(quint64 serial)> playDone;
        // A fault outside the program's requests: registration refused or
        // lost, a SIP INFO without a key, datagrams that are no SIP.
        std::function<void(const QString &text)> problem;
        std::function<void(const QString &text)> registered;
    };

    SipEngine();
    ~SipEngine();
    SipEngine(const SipEngine &) = delete;
    SipEngine &operator=(const SipEngine &) = delete;

    // Starts the agent: binds the SIP port and registers the account when it
    // names a server. False, with the reason in `error`, when the stack
    // cannot start or the port cannot be bound.
    bool start(const SipAccount &account, Events events, QString *error);
    // Ends the call, unregisters and stops the thread.
    void stop();
    bool running() const;

    void answer(quint64 call);
    void hangUp(quint64 call);
    // Plays the samples (8000 Hz, 16-bit linear) into the call; playDone(serial)
    // follows after the last one unless stopPlaying() or another play() comes
    // first.
    void play(quint64 serial, std::vector<std::int16_t> samples);
    void stopPlaying();

    // Recording of what the caller says, written to the file as RTP arrives
    // (WaveRecording: its header up to date within a second); stopRecording()
    // finishes it.
    bool startRecording(const QString &file, bool ulaw, QString *error);
    void stopRecording();
    bool recording() const;

    // Milliseconds since the last RTP packet of the call arrived (or since
    // it was answered); -1 without a connected call.
    qint64 msSinceMedia() const;

    // The local RTP port of the call (tests).
    quint16 mediaPort() const;

    // Datagrams on the SIP port that are no SIP message are reported as a
    // problem at most once in this time, with their count (default a minute).
    void setJunkReportInterval(int ms);

    struct Impl;

private:
    std::unique_ptr<Impl> d;
};

} // namespace korvalis

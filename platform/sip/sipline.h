#pragma once

#include "platform/core/line/line.h"
#include "platform/sip/sipengine.h"

#include <QList>

class QTimer;

namespace korvalis {

class SipLine;

// The prompt player of a SIP line: the list's samples go into the call as
// RTP, done() comes after the last one.
class SipPlayer : public ILinePlayer
{
    Q_OBJECT
public:
    explicit SipPlayer(SipLine &line);

    bool play(const QStringList &files) override;
    void stop() override;
    bool isPlaying() const override { return m_playing; }

private:
    friend class SipLine;
    void finished(quint64 serial);

    SipLine &m_line;
    bool m_playing = false;
    quint64 m_serial = 0;
};

// The recorder of a SIP line: what the caller says, as it arrives.
class SipRecorder : public ILineRecorder
{
    Q_OBJECT
public:
    explicit SipRecorder(SipLine &line);

    bool start(const QString &file, WaveFormat format) override;
    void stop() override;
    bool isRecording() const override;

private:
    SipLine &m_line;
};

// A telephone line on SIP accounts: each configured account is a device.
// Opening one starts its user agent (SipEngine): it registers the account, or
// listens on its local port without registration, and offers each incoming
// call as rings, one every ringInterval(), the caller id (the user part of
// From) after the first. Keys come as RFC 4733 telephone events or SIP INFO.
// A call whose media stops arriving for mediaTimeout() is hung up and
// reported as a line fault, like a refused registration.
class SipLine : public ILine
{
    Q_OBJECT
public:
    explicit SipLine(QList<SipAccount> accounts = {}, QObject *parent = nullptr);
    ~SipLine() override;

    void setAccounts(QList<SipAccount> accounts);
    QList<SipAccount> accounts() const { return m_accounts; }

    QStringList deviceNames() const override;
    bool open(int id) override;
    void close() override;
    bool isOpen() const override { return m_open >= 0; }
    int openDevice() const override { return m_open; }
    OpenError lastError() const override { return m_error; }
    QString lastErrorText() const override { return m_errorText; }

    CallState callState() const override { return m_state; }
    QString callerId() const override { return m_callerId; }
    bool answer() override;
    void hangUp() override;
    void setDigitMonitoring(bool on) override { m_monitoring = on; }
    quint32 callErrorNumber() const override { return m_callError; }
    QString callErrorText() const override { return m_callErrorText; }
    ILinePlayer &player() override { return m_player; }
    ILineRecorder &recorder() override { return m_recorder; }

    void setRingInterval(int ms) { m_ringInterval = ms; }
    int ringInterval() const { return m_ringInterval; }
    void setMediaTimeout(int ms) { m_mediaTimeout = ms; }
    int mediaTimeout() const { return m_mediaTimeout; }

    // Datagrams on the SIP port that are no SIP message come as one line
    // fault with their count at most once in this time (default a minute).
    void setJunkReportInterval(int ms) { m_engine.setJunkReportInterval(ms); }

    // The local RTP port of the current call (tests).
    quint16 mediaPort() const { return m_engine.mediaPort(); }

private:
    friend class SipPlayer;
    friend class SipRecorder;

    void onIncoming(quint64 call, const QString &callerId);
    void onEstablished(quint64 call);
    void onDigit(quint64 call, char digit);
    void onClosed(quint64 call, const QString &reason);
    void ringTick();
    void mediaCheck();
    void endCall();

    QList<SipAccount> m_accounts;
    SipEngine m_engine;
    int m_open = -1;
    OpenError m_error = OpenError::None;
    QString m_errorText;

    CallState m_state = CallState::Idle;
    quint64 m_call = 0; // the engine's number of the current call; 0: none
    QString m_callerId;
    int m_rings = 0;
    bool m_monitoring = false;
    quint32 m_callError = 0;
    QString m_callErrorText;
    int m_ringInterval = 1000;
    int m_mediaTimeout = 10000;
    QTimer *m_ringTimer = nullptr;
    QTimer *m_mediaTimer = nullptr;
    SipPlayer m_player;
    SipRecorder m_recorder;
};

} // namespace korvalis

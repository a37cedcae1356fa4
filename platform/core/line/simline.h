#pragma once

#include "platform/core/line/line.h"

#include <QList>
#include <QStringList>

class QTimer;

namespace korvalis {

class SimLine;

// The prompt player of a simulated line. In manual mode (tests) a list plays
// until finish() is called; in timed mode (--sim-line) it ends after the
// playing time of its files.
class SimPlayer : public ILinePlayer
{
    Q_OBJECT
public:
    explicit SimPlayer(SimLine &line);

    bool play(const QStringList &files) override;
    void stop() override;
    bool isPlaying() const override { return !m_files.isEmpty(); }

    // The list playing now (empty when none).
    QStringList current() const { return m_files; }
    // Ends the list playing now; done() follows on the event loop. False when
    // nothing plays.
    bool finish();
    // Timed mode: lists end by themselves after their playing time.
    void setTimed(bool on) { m_timed = on; }

private:
    SimLine &m_line;
    QStringList m_files;
    bool m_timed = false;
    QTimer *m_timer = nullptr;
    quint64 m_serial = 0;
};

// The recorder of a simulated line: writes a short silent wave file in the
// asked format when it stops.
class SimRecorder : public ILineRecorder
{
    Q_OBJECT
public:
    explicit SimRecorder(SimLine &line);

    bool start(const QString &file, WaveFormat format) override;
    void stop() override;
    bool isRecording() const override { return !m_file.isEmpty(); }
    QString file() const { return m_file; }
    // Whether start() fails (a disk that cannot be written).
    void setFailing(bool fail) { m_fail = fail; }

private:
    SimLine &m_line;
    QString m_file;
    WaveFormat m_format = WaveFormat::Pcm8k16Mono;
    bool m_fail = false;
};

// A line without hardware: a list of named devices, each of which opens,
// fails to open or is a data-only modem as the test or the --sim-line mode
// sets it up, and calls that a test or a person offers, keys they press and
// hang-ups. Every event is posted to the event loop, as a real line delivers
// them. What the program does on the line is written to a journal: "answer",
// "play <files>", "stop", "record <file>", "stop recording", "hang up", with
// file names relative to the folder set by setJournalRoot().
class SimLine : public ILine
{
    Q_OBJECT
public:
    struct Device
    {
        QString name;
        OpenError failure = OpenError::None; // what open() answers for it
    };

    explicit SimLine(QList<Device> devices = {}, QObject *parent = nullptr);

    // The line of the --sim-line mode: one device that opens.
    static QList<Device> standardDevices();

    void setDevices(QList<Device> devices);

    QStringList deviceNames() const override;
    bool open(int id) override;
    void close() override;
    bool isOpen() const override { return m_open >= 0; }
    int openDevice() const override { return m_open; }
    OpenError lastError() const override { return m_error; }

    CallState callState() const override { return m_state; }
    QString callerId() const override { return m_callerId; }
    bool answer() override;
    void hangUp() override;
    void setDigitMonitoring(bool on) override { m_monitoring = on; }
    quint32 callErrorNumber() const override { return m_callError; }
    QString callErrorText() const override { return m_callErrorText; }
    WaveFormat recordFormat() const override { return m_recordFormat; }
    ILinePlayer &player() override { return m_player; }
    ILineRecorder &recorder() override { return m_recorder; }
    SimPlayer &simPlayer() { return m_player; }
    SimRecorder &simRecorder() { return m_recorder; }

    // ---- the far end -------------------------------------------------------------

    // Offers a call from `callerId` (empty: no caller id) that rings `rings`
    // times, the caller id after the first ring. Nothing when the line is
    // closed or a call is in progress.
    bool offerCall(const QString &callerId, int rings = 3);
    // One more ring of the offered call.
    void ringAgain();
    // The caller presses keys ("0"-"9", "*", "#"), in order.
    void pressKeys(const QString &keys);
    // The caller hangs up.
    void remoteHangUp();
    // The line reports a busy tone.
    void signalBusy();

    // answer() fails with this TAPI-style error number (0: it succeeds).
    void setAnswerFailure(quint32 number, const QString &text = QString());
    void setRecordFormat(WaveFormat format) { m_recordFormat = format; }

    // ---- the journal ---------------------------------------------------------------
    void setJournalRoot(const QString &folder) { m_root = folder; }
    QStringList journal() const { return m_journal; }
    void clearJournal() { m_journal.clear(); }
    void note(const QString &entry);
    QString relative(const QString &file) const;

    // How many times a device was opened (tests).
    int openCount() const { return m_openCount; }

signals:
    // A new journal entry (the --sim-line window shows them).
    void journalled(const QString &entry);

private:
    void post(std::function<void()> f);
    void endCall();

    QList<Device> m_devices;
    int m_open = -1;
    int m_openCount = 0;
    OpenError m_error = OpenError::None;

    CallState m_state = CallState::Idle;
    QString m_callerId;
    int m_rings = 0;
    quint64 m_call = 0; // serial of the current call: stale posted events are dropped
    bool m_monitoring = false;
    quint32 m_answerError = 0;
    QString m_answerErrorText;
    quint32 m_callError = 0;
    QString m_callErrorText;
    WaveFormat m_recordFormat = WaveFormat::Pcm8k16Mono;
    SimPlayer m_player;
    SimRecorder m_recorder;
    QString m_root;
    QStringList m_journal;
};

} // namespace korvalis

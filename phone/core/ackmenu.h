#pragma once

#include "phone/core/settings.h"

#include <QDateTime>
#include <QObject>
#include <QSet>
#include <QString>
#include <functional>

namespace korvalis {
class ILine;
}

namespace teldrum {

class TDM1;

// The window that rings the operator on the computer when a caller asks for
// one. ring() shows it without waiting; the operator's answer comes back
// through TAckMenu::OperatorAnswered (1: takes the call, 2: refuses, also
// when the ring ends by itself). closeCall() closes it without an answer (the
// caller hung up).
class IOperatorDesk
{
public:
    virtual ~IOperatorDesk() = default;
    virtual bool isShowing() const = 0;
    virtual void ring(const QString &caller) = 0;
    virtual void closeCall() = 0;
};

// The voice menu: answers the calls of one line and leads the caller through
// the greeting, the main menu, the announcements of prices, stock and
// balances, the about prompt, a recorded message, the operator call and the
// goodbye. One instance serves every call of the run, one call at a time.
//
// Every event (ring, caller id, connection, key, end of a prompt list, the
// one-second tick, the operator's answer) runs to completion on the
// program's event loop; nothing here waits. What must wait (the beep before
// a recording, the goodbye, the operator) is a state of its own that the
// next event moves on.
class TAckMenu : public QObject
{
    Q_OBJECT
public:
    // `tickCount` is the main window's count of one-second ticks, `today`
    // its date; both are read, never written.
    TAckMenu(TDM1 &dm, korvalis::ILine &line, const Settings &settings, const qint64 &tickCount,
             const int &today, QObject *parent = nullptr);

    void setOperatorDesk(IOperatorDesk *desk) { m_desk = desk; }
    // The clock of recording names and the call log (tests).
    void setClock(std::function<QDateTime()> clock) { m_clock = std::move(clock); }

    // The texts of the online panel: caller, code, status.
    QString CallerLabel() const { return m_caller; }
    QString CodeLabel() const { return m_code; }
    bool CodeLabelVisible() const { return m_codeVisible; }
    QString StatusLabel() const { return m_status; }

    int State = -1;
    int Step = 0;
    bool Playing = false;
    QString Prompts;
    qint64 LastActivity = 0;
    QString Code;
    QString TypedCode;

    static constexpr int kRingSize = 50;
    static constexpr qint64 kIdleTicks = 15;
    // The line answers on this ring.
    static constexpr int kAnswerRing = 3;

    // Stores a key as a line event does and runs the menu.
    void DigitReceived(QChar key);
    bool HasDigits() const { return m_readPos != m_writePos; }
    // The oldest waiting key, or a null character.
    QChar PopDigit();

    // The idle check of every second.
    void CheckIdle();

    // Whether a caller waits for the operator.
    bool waitingForOperator() const { return m_waitOperator; }

public slots:
    // The operator-call window's answer (1: the operator takes the call).
    void OperatorAnswered(int result);

signals:
    // A text of the online panel changed.
    void panelChanged();
    // The line refused an operation of the call: `what` ("answering"), the
    // line's error number and text. Shown by the main window.
    void lineError(const QString &what, quint32 number, const QString &text);
    // A lookup or the call log failed; the caller heard the disabled-option
    // prompt or the call was not logged. Shown without stopping anything.
    void problem(const QString &text);

private:
    void LineRing(int count);
    void AttachCall();
    void LineCallerID(const QString &number);
    void LineConnected();
    void LineDisconnected();

    void RunState();
    void PlayGreeting();
    void NextState();
    void MainMenu();
    void Announce();
    void RecordStep();
    bool idleCheck();

    void QueuePrompt(const QString &text);
    void PlayNext();
    void ReadCode(QString &code);
    void ShowStatus(const QString &text);
    void setCode(const QString &text);
    void SayGoodbye();
    void finishGoodbye();
    void DisabledOption();
    void CallOperator();
    void RecordMessage();
    void startRecording();

    QString AnnouncePrice(const QString &code, QString *error);
    QString AnnounceStock(const QString &code, QString *error);
    QString AnnounceBalance(const QString &code, bool *spoken, QString *error);
    void logCall(const QString &code, bool kind);

    bool connectedCall() const;
    // The files of one chunk of a prompt list that are there.
    QStringList chunkFiles(const QString &chunk);

    TDM1 &m_dm;
    korvalis::ILine &m_line;
    const Settings &m_settings;
    const qint64 &m_ticks;
    const int &m_today;
    IOperatorDesk *m_desk = nullptr;
    std::function<QDateTime()> m_clock;

    QString m_caller = QStringLiteral("-------------");
    QString m_code;
    bool m_codeVisible = true;
    QString m_status;

    QChar m_digits[kRingSize];
    QChar m_lastDigit;
    int m_readPos = 0;
    int m_writePos = 0;

    bool m_attached = false;  // a call has been attached in this run
    bool m_goodbye = false;   // the goodbye plays; the call ends at its end
    qint64 m_goodbyeTick = 0; // when the goodbye began
    bool m_waitOperator = false;
    quint64 m_playSerial = 0;        // a list that ended at once belongs to this one
    QSet<QString> m_missingReported; // prompt files found missing this run
    enum class Recording
    {
        None,
        Beep,
        Running,
    } m_recording = Recording::None;
};

} // namespace teldrum

/*
 * Runs a touch-tone menu on one telephone line: it answers after kAnswerRing rings and greets the
 * caller. It then, on keys, announces an item's price or stock or a party's balance read through
 * TDM1, rings an operator desk, records a message or says goodbye. Line signals and the player's
 * done signal all lead into RunState, which dispatches on State (0 greeting, 2 main menu, 3
 * recording, 5 to 7 announcements, below 0 ended), with Step marking progress inside a state. Keys
 * wait in a ring buffer until a state reads them, and prompts wait in the semicolon-separated
 * Prompts string, which PlayNext hands to the player one list at a time. CheckIdle, when called,
 * ends calls that stay quiet past the idle limit, and the panel follows m_status and m_code
 * through panelChanged.
 */
#include "phone/core/ackmenu.h"

#include "common/core/home.h"
#include "common/core/spoken.h"
#include "phone/core/dm1.h"
#include "phone/core/utility.h"
#include "phone/core/wavefiles.h"
#include "platform/core/line/line.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <limits>

namespace teldrum {

using korvalis::ILine;
using korvalis::PlayNum;
using korvalis::PlayPhone;

namespace {

// The prompts of the menu, as the menu names them.
const QLatin1String kMenu(".\\Sound\\Menu.Wav;");
// Names ending in ';' let the next words join on: PlayNext turns every '.wav;' into ',', so a run
// of them reaches the player as one list.
const QLatin1String kDisabled(".\\Sound\\DisableOption.Wav");
const QLatin1String kCodKala(".\\Sound\\CodKala.Wav");
const QLatin1String kEnterMoeen(".\\Sound\\EnterMoeen.Wav");
const QLatin1String kCodeKalaIs(".\\Sound\\CodeKalaIs.Wav;");
const QLatin1String kPriceIs(".\\Sound\\PriceIs.Wav;");
const QLatin1String kRialIs(".\\sound\\RialIs.Wav;");
const QLatin1String kMojudiIs(".\\Sound\\MojudiIs.Wav;");
const QLatin1String kUnitIs(".\\sound\\UnitIs.Wav;");
const QLatin1String kMoeenIs(".\\Sound\\MoeenIs.Wav;");
const QLatin1String kCreditIs(".\\Sound\\CreditIs.Wav;");
const QLatin1String kBed(".\\Sound\\Bed.Wav;");
const QLatin1String kBes(".\\Sound\\Bes.Wav;");
const QLatin1String kGardesh(".\\sound\\Gardesh.Wav;");
const QLatin1String kBedLow(".\\sound\\Bed.Wav;");
const QLatin1String kBesLow(".\\sound\\Bes.Wav;");
const QLatin1String kDelay(".\\Sound\\Delay.Wav;");
const QLatin1String kDelayLow(".\\sound\\Delay.Wav;");
const QLatin1String kWait(".\\sound\\wait1.wav;");
const QLatin1String kBeep(".\\sound\\beep.wav");
const QLatin1String kBye(".\\Sound\\Bye.Wav");

// The statuses of the online panel.
const char16_t *const kStGreeting = u"پيغام خوش آمد";
const char16_t *const kStWaiting = u"در انتظار دريافت فرمان";
const char16_t *const kStExecuting = u"درحال اجراي فرمان";
const char16_t *const kStPrice = u"قيمت كالا";
const char16_t *const kStStock = u"موجودي كالا";
const char16_t *const kStBalance = u"مانده حساب";
const char16_t *const kStItemCode = u"در حال دريافت كد كالا";
const char16_t *const kStPartyCode = u"در حال دريافت كد شناسائي";
const char16_t *const kStExit = u"خروج";
const char16_t *const kStDone = u"اتمام عمليات";

QString st(const char16_t *text)
{
    return QString::fromUtf16(text);
}

// The words of an amount's size: |value| for every int64, the smallest one
// included (its size is one above the largest int64, which ends in 7).
QString spokenSize(qint64 value)
{
    // Negating the smallest int64 overflows, so the words of the largest are taken and the last
    // "7.wav;" is swapped for "8.wav;".
    if (value == std::numeric_limits<qint64>::min()) {
        QString list = PlayNum(std::numeric_limits<qint64>::max());
        const qsizetype last = list.lastIndexOf(QLatin1String("7.wav;"));
        return list.left(last) + QLatin1String("8.wav;");
    }
    return PlayNum(value < 0 ? -value : value);
}

// The amount as the balance says it: positive, the party owes (Bed); zero or
// negative, the business owes (Bes).
QString spokenBalance(qint64 value, QLatin1String bed, QLatin1String bes)
{
    // For example, 1200 gives the words of 1200 then Bed, while -1200 and 0 end in Bes.
    return spokenSize(value) + (value > 0 ? bed : bes);
}

// The stock as the announcements say it: its size and the unit, and below
// zero the debtor's word after them ("3 units owed"): the prompts have no
// word for minus, and the balance tells its sign the same way.
QString spokenStock(qint64 stock)
{
    QString text = kMojudiIs + spokenSize(stock) + kUnitIs;
    if (stock < 0)
        text += kBed;
    return text;
}

// Only these characters of a caller id or the keys go into a file name, and
// at most `limit` of them: a file name has at most 255 bytes, and a caller id
// of any length must leave room for the rest of a recording's name.
QString nameSafe(const QString &text, qsizetype limit)
{
    QString out;
    for (const QChar c : text) {
        // The limit counts kept characters, so dropped characters never use it up.
        if (out.size() == limit)
            break;
        if ((c >= u'0' && c <= u'9') || c == u'+' || c == u'*' || c == u'#')
            out += c;
    }
    return out;
}

// The longest keys and caller id of a recording's name: ample for any real
// number, and the whole name stays far below the limit.
constexpr qsizetype kNameCodeChars = 32;
constexpr qsizetype kNameCallerChars = 64;

} // namespace

TAckMenu::TAckMenu(TDM1 &dm, ILine &line, const Settings &settings, const qint64 &tickCount, const int &today,
                   QObject *parent)
    : QObject(parent), m_dm(dm), m_line(line), m_settings(settings), m_ticks(tickCount), m_today(today),
      m_clock([] { return QDateTime::currentDateTime(); })
{
    // Every line event and the end of each played list come back into this object, which has no
    // other driver.
    connect(&m_line, &ILine::ring, this, &TAckMenu::LineRing);
    connect(&m_line, &ILine::callerIdReceived, this, &TAckMenu::LineCallerID);
    connect(&m_line, &ILine::connected, this, &TAckMenu::LineConnected);
    connect(&m_line, &ILine::digitReceived, this, &TAckMenu::DigitReceived);
    connect(&m_line, &ILine::disconnected, this, &TAckMenu::LineDisconnected);
    connect(&m_line.player(), &korvalis::ILinePlayer::done, this, &TAckMenu::PlayNext);
}

bool TAckMenu::connectedCall() const
{
    return m_line.callState() == ILine::CallState::Connected;
}

// ---- line events ----------------------------------------------------------------

void TAckMenu::LineRing(int count)
{
    // With the menu switched off, rings are ignored and the call is never answered.
    if (!m_settings.M1Enable)
        return;
    // Each ring resets the call's state, so a new call never inherits the last one's keys or
    // prompts.
    AttachCall();
    if (count != kAnswerRing)
        return;
    // An error is reported only when answering fails and the line gives a non-zero error number.
    if (!m_line.answer() && m_line.callErrorNumber() != 0)
        emit lineError(QStringLiteral("answering"), m_line.callErrorNumber(), m_line.callErrorText());
}

void TAckMenu::AttachCall()
{
    // Clears every per-call field: the ring buffer is emptied by making its read and write
    // positions equal.
    Prompts.clear();
    m_readPos = m_writePos = 0;
    State = 0;
    Step = 0;
    Playing = false;
    LastActivity = m_ticks;
    m_attached = true;
    m_goodbye = false;
    m_waitOperator = false;
    m_recording = Recording::None;
    m_codeVisible = true;
}

void TAckMenu::LineCallerID(const QString &number)
{
    m_caller = number;
    emit panelChanged();
}

void TAckMenu::LineConnected()
{
    // State is 0 after AttachCall, so this RunState plays the greeting.
    Prompts.clear();
    m_line.setDigitMonitoring(true);
    RunState();
}

void TAckMenu::LineDisconnected()
{
    // Bumping the serial cancels a deferred PlayNext still waiting on the event loop.
    ++m_playSerial;
    m_caller.clear();
    // A call ended by the menu has State below 0 and is already hung up.
    if (State >= 0)
        m_line.hangUp();
    m_line.player().stop();
    m_line.recorder().stop();
    m_recording = Recording::None;
    // Read before clearing, because the goodbye below must know the operator window was open.
    const bool operatorWaited = m_waitOperator;
    m_waitOperator = false;
    if (operatorWaited && m_desk)
        m_desk->closeCall();
    Playing = false;
    State = -1;
    m_codeVisible = false;
    emit panelChanged();
    // With no connected call, SayGoodbye finishes at once, so the goodbye only closes the panel's
    // status.
    if (m_goodbye) {
        finishGoodbye();
    } else if (operatorWaited) {
        // The closed operator window counts as a refusal: the goodbye finds
        // the call gone.
        SayGoodbye();
    }
}

// ---- the engine ----------------------------------------------------------------------

void TAckMenu::RunState()
{
    // Every state run counts as activity, which restarts the idle clock.
    LastActivity = m_ticks;
    if (m_waitOperator)
        return; // keys wait until the operator has answered
    switch (State) {
    // State 1 exists only as the step before the main menu: '*' in the menu lowers State to 1,
    // which moves straight back to 2 and replays the menu.
    case 0:
        PlayGreeting();
        break;
    case 1:
        NextState();
        break;
    case 2:
        MainMenu();
        break;
    case 3:
        RecordStep();
        break;
    case 5:
    case 6:
    case 7:
        Announce();
        break;
    default:
        break;
    }
    // Any state may end the call, so the exit status is shown after the dispatch.
    if (State < 0)
        ShowStatus(st(kStExit));
}

void TAckMenu::PlayGreeting()
{
    // State moves to the menu before the greeting is queued, so the greeting's end runs the main
    // menu.
    State = 2;
    Step = 0;
    QueuePrompt(m_settings.Greeting);
    ShowStatus(st(kStGreeting));
}

void TAckMenu::NextState()
{
    State = State + 1;
    RunState();
}

bool TAckMenu::idleCheck()
{
    // Used after a state has handled its keys, and only while the state is unchanged, so a caller
    // who moved on is not cut off.
    if (m_ticks - LastActivity > kIdleTicks) {
        SayGoodbye();
        return true;
    }
    return false;
}

void TAckMenu::MainMenu()
{
    // Step 2 marks the menu prompt as queued, so later runs wait for keys instead of repeating it.
    if (Step == 0) {
        ShowStatus(st(kStWaiting));
        QueuePrompt(kMenu);
        Step = 2;
    }
    if (HasDigits()) {
        LastActivity = m_ticks;
        ShowStatus(st(kStExecuting));
        const QChar key = PopDigit();
        // Keys 1 to 3 lead to states 5 to 7, but only when the matching setting is on; otherwise
        // the disabled prompt plays.
        if (key == u'1' || key == u'2' || key == u'3') {
            Step = 0;
            const bool on = key == u'1'   ? m_settings.Price
                            : key == u'2' ? m_settings.Mojudi
                                          : m_settings.SMandeh;
            if (on) {
                State = key == u'1' ? 5 : key == u'2' ? 6 : 7;
                RunState();
            } else {
                DisabledOption();
            }
        } else if (key == u'4') {
            CallOperator();
            Step = 0;
        } else if (key == u'5') {
            Step = 0;
            if (!m_settings.About.isEmpty())
                QueuePrompt(m_settings.About);
            else
                DisabledOption();
        } else if (key == u'6') {
            RecordMessage();
            Step = 0;
        } else if (key == u'0') {
            SayGoodbye();
            Step = 0;
        } else if (key == u'*') {
            // From State 2 this goes to 1, which RunState moves back to 2 with Step 0, replaying
            // the menu.
            State = State - 1;
            Step = 0;
            RunState();
        } else {
            DisabledOption();
            Step = 0;
        }
        LastActivity = m_ticks;
    }
    // An option that changed State has its own idle check.
    if (State == 2)
        idleCheck();
}

void TAckMenu::Announce()
{
    const int state = State;
    // The code prompt is queued only when no key waits, so a caller who types ahead is not
    // interrupted.
    if (Step == 0 && !HasDigits()) {
        ShowStatus(st(state == 5 ? kStPrice : state == 6 ? kStStock : kStBalance));
        Step = 2;
        QueuePrompt(state == 7 ? kEnterMoeen : kCodKala);
    }
    // Step 1 means a code is half read and keeps being read until '*' ends it.
    if (HasDigits() || Step == 1) {
        ShowStatus(st(state == 7 ? kStPartyCode : kStItemCode));
        QString code;
        ReadCode(code);
        // Step is 0 only when ReadCode has found the closing '*'.
        if (Step == 0) {
            // A lone '*' gives an empty code and returns to the main menu.
            if (code.isEmpty()) {
                State = 2;
                Step = 0;
                RunState();
                return;
            }
            Code = code;
            QString error;
            bool spoken = true;
            // Each lookup returns its words, or fills error; the balance can also decline to
            // speak.
            QString text = state == 5   ? AnnouncePrice(code, &error)
                           : state == 6 ? AnnounceStock(code, &error)
                                        : AnnounceBalance(code, &spoken, &error);
            if (!error.isEmpty()) {
                // The figure cannot be read: the caller hears that the
                // option is not available, never a made-up 0.
                emit problem(error);
                DisabledOption();
            } else if (spoken) {
                QueuePrompt(text);
                // Only announced lookups are logged: kind is true for price and stock, false for
                // balance.
                logCall(code, state != 7);
            }
            LastActivity = m_ticks;
        }
    }
    if (State == state)
        idleCheck();
}

void TAckMenu::ReadCode(QString &code)
{
    // The first read of a code starts a fresh TypedCode and marks Step 1.
    if (Step != 1) {
        TypedCode.clear();
        Step = 1;
    }
    LastActivity = m_ticks;
    code.clear();
    // Until '*' arrives the keys stay in the ring, and the code is returned empty with Step still
    // 1.
    if (m_lastDigit != u'*')
        return;
    // For keys 4, 5, '*' in the ring, TypedCode becomes "45" and the '*' is consumed.
    while (HasDigits()) {
        const QChar key = PopDigit();
        if (key == u'*')
            break;
        TypedCode += key;
        setCode(TypedCode);
    }
    Step = 0;
    code = TypedCode;
}

void TAckMenu::DigitReceived(QChar key)
{
    // The panel shows each key as it arrives.
    setCode(QString(key));
    LastActivity = m_ticks;
    // One slot stays unused so that a full ring differs from an empty one; keys beyond kRingSize -
    // 1 are dropped and do not change m_lastDigit.
    if ((m_writePos + 1) % kRingSize != m_readPos) {
        m_digits[m_writePos] = key;
        m_writePos = (m_writePos + 1) % kRingSize;
        m_lastDigit = key;
    }
    // The state is not run while the operator is rung, so the keys wait in the ring until the
    // operator answers.
    if (m_waitOperator)
        return; // kept for after the operator's answer; the caller keeps hearing the wait prompt
    // A key stops the prompt that is playing and drops the rest of its queue.
    if (m_line.player().isPlaying()) {
        Prompts.clear();
        Playing = false;
        m_line.player().stop();
    }
    if (m_goodbye) {
        finishGoodbye(); // a key cuts the goodbye short
        return;
    }
    RunState();
}

QChar TAckMenu::PopDigit()
{
    // An empty ring gives a null QChar, which matches no menu key.
    if (!HasDigits())
        return QChar();
    const QChar key = m_digits[m_readPos];
    m_readPos = (m_readPos + 1) % kRingSize;
    return key;
}

void TAckMenu::QueuePrompt(const QString &text)
{
    // Cancels any deferred PlayNext, whose list is now outdated.
    ++m_playSerial;
    // The ';' keeps the new text apart from text that did not end in one.
    if (!Prompts.isEmpty() && !Prompts.endsWith(u';'))
        Prompts += u';';
    Prompts += text;
    // PlayNext sets Playing again from whether the player started.
    m_line.player().stop();
    Playing = true;
    LastActivity = m_ticks;
    PlayNext();
    LastActivity = m_ticks;
}

QStringList TAckMenu::chunkFiles(const QString &chunk)
{
    QStringList files;
    QString folder;
    bool first = true;
    // Each chunk is a comma-separated list of names; the first name's folder is reused for later
    // names given without one.
    for (QString name : chunk.split(u',', Qt::SkipEmptyParts)) {
        name = name.trimmed();
        if (name.isEmpty())
            continue;
        // Backslash and slash are both taken as folder separators; with neither, slash is -1 and
        // the folder is empty.
        const qsizetype slash = qMax(name.lastIndexOf(u'\\'), name.lastIndexOf(u'/'));
        if (first) {
            folder = name.left(slash + 1);
            first = false;
        } else if (slash < 0) {
            name = folder + name;
        }
        const QString base = name.mid(qMax(name.lastIndexOf(u'\\'), name.lastIndexOf(u'/')) + 1);
        // A name with no extension gets ".wav", which also restores the ending PlayNext removed.
        if (!base.contains(u'.'))
            name += QLatin1String(".wav");
        const QString file = waveFile(name);
        if (QFileInfo(file).isFile()) {
            files << file;
        } else if (!m_missingReported.contains(file)) {
            // A missing word is left out of its list, never the whole list;
            // said once a run.
            m_missingReported.insert(file);
            emit problem(QStringLiteral("The prompt file %1 is missing; it is skipped (scripts/make-prompts "
                                        "makes placeholders)")
                             .arg(file));
        }
    }
    return files;
}

void TAckMenu::PlayNext()
{
    // Every call gets a new serial, which the deferred retry below checks.
    const quint64 serial = ++m_playSerial;
    // With no connected call the queue is kept but nothing plays.
    if (!connectedCall())
        return;
    Playing = false;
    static const QRegularExpression joined(QStringLiteral("\\.wav;"),
                                           QRegularExpression::CaseInsensitiveOption);
    // Joining '.wav;' names into commas leaves ';' only where a name did not end in '.wav', so
    // each ';' splits lists.
    Prompts.replace(joined, QStringLiteral(","));
    // An empty queue means the last list finished, so the state runs again to read keys or go on;
    // a pending goodbye then ends the call.
    if (Prompts.isEmpty()) {
        Playing = false;
        RunState();
        if (m_goodbye)
            finishGoodbye();
        return;
    }
    m_line.player().stop();
    LastActivity = m_ticks;
    // Lists with no playable file are skipped, and the first list with one is played; the rest
    // waits for the player's done signal.
    while (!Prompts.isEmpty()) {
        QString chunk;
        const qsizetype semi = Prompts.indexOf(u';');
        if (semi >= 0) {
            chunk = Prompts.left(semi);
            Prompts = Prompts.mid(semi + 1);
        } else {
            chunk = Prompts;
            Prompts.clear();
        }
        if (chunk.endsWith(QLatin1String(".wav"), Qt::CaseInsensitive))
            chunk.chop(4);
        const QStringList files = chunkFiles(chunk);
        if (!files.isEmpty()) {
            Playing = m_line.player().play(files);
            return;
        }
    }
    // Nothing of the list is there: it ends at once, as a list that played,
    // on the event loop (the state that queued it has not finished yet).
    QMetaObject::invokeMethod(
        this,
        [this, serial] {
            // Runs only if nothing queued or stopped prompts since, since each of those bumps the
            // serial.
            if (serial == m_playSerial)
                PlayNext();
        },
        Qt::QueuedConnection);
}

void TAckMenu::setCode(const QString &text)
{
    m_code = text;
    emit panelChanged();
}

void TAckMenu::ShowStatus(const QString &text)
{
    m_status = text;
    // A new status clears the code shown beside the previous one.
    m_code.clear();
    emit panelChanged();
}

void TAckMenu::DisabledOption()
{
    QueuePrompt(kDisabled);
}

void TAckMenu::CheckIdle()
{
    // Before any call has rung there is nothing to watch.
    if (!m_attached)
        return;
    // While a goodbye plays, the limit counts from when it started rather than from the last
    // activity.
    if (m_goodbye) {
        // The goodbye is bounded by the idle limit even when the line never
        // reports its end.
        if (m_ticks - m_goodbyeTick > kIdleTicks)
            finishGoodbye();
        return;
    }
    // Timing stops while a prompt plays or the operator is rung, so only a silent caller is timed
    // out.
    if (State > 0 && !Playing && !m_waitOperator && m_ticks - LastActivity > kIdleTicks) {
        const ILine::CallState cs = m_line.callState();
        // A line that has already ended needs no goodbye, only the ended state.
        if (cs == ILine::CallState::Disconnected || cs == ILine::CallState::Idle)
            State = -1;
        else
            SayGoodbye();
        ShowStatus(st(kStExit));
    }
    // A busy line closes any open operator window and ends the call with a goodbye.
    if (m_line.callState() == ILine::CallState::Busy) {
        if (m_waitOperator) {
            m_waitOperator = false;
            if (m_desk)
                m_desk->closeCall();
        }
        SayGoodbye();
    }
}

void TAckMenu::SayGoodbye()
{
    // Pending prompts and any recording are dropped so that the goodbye is the only thing heard.
    Prompts.clear();
    m_line.player().stop();
    m_line.recorder().stop();
    m_recording = Recording::None;
    QueuePrompt(kBye);
    State = -1;
    m_goodbye = true;
    // CheckIdle times the goodbye from this tick.
    m_goodbyeTick = m_ticks;
    // If the goodbye could not start or the call is gone, nothing will report its end, so the call
    // ends now.
    if (!Playing || !connectedCall())
        finishGoodbye();
}

void TAckMenu::finishGoodbye()
{
    m_goodbye = false;
    ShowStatus(st(kStExit));
    m_line.recorder().stop();
    m_line.player().stop();
    // The line is hung up only while it is still up.
    const ILine::CallState cs = m_line.callState();
    if (cs != ILine::CallState::Disconnected && cs != ILine::CallState::Idle)
        m_line.hangUp();
    // The exit status shows briefly and done is what stays.
    ShowStatus(st(kStDone));
}

// ---- the operator --------------------------------------------------------------------

void TAckMenu::CallOperator()
{
    // A second ring of the operator, or one while the desk already shows a call, gets the disabled
    // prompt instead.
    if (!m_settings.Operator || !m_desk || m_waitOperator || m_desk->isShowing()) {
        DisabledOption();
        return;
    }
    // The wait prompt is queued before waiting starts, so its end does not rerun the menu.
    QueuePrompt(kWait);
    m_waitOperator = true;
    m_desk->ring(m_caller);
}

void TAckMenu::OperatorAnswered(int result)
{
    // Answers that come after the call ended or the window closed are ignored.
    if (!m_waitOperator)
        return;
    m_waitOperator = false;
    // Result 1 hands the call over; any other result ends it with a goodbye.
    if (result == 1) {
        // The operator takes the call on the computer's telephone: the line
        // lets it go without a goodbye.
        State = -1;
        Prompts.clear();
        m_line.player().stop();
        m_line.hangUp();
        ShowStatus(st(kStExit));
    } else {
        SayGoodbye();
    }
}

// ---- recording ------------------------------------------------------------------------

void TAckMenu::RecordMessage()
{
    // In State 3 each run of the state checks whether the beep has ended.
    State = 3;
    m_recording = Recording::Beep;
    QueuePrompt(kBeep);
    // If the beep file is missing or cannot play, no done signal follows, so recording starts at
    // once.
    if (!Playing)
        startRecording(); // no beep to wait for
}

void TAckMenu::RecordStep()
{
    // Reached when the beep's list ends; m_recording turns Running, so the recording starts only
    // once.
    if (m_recording == Recording::Beep && !Playing)
        startRecording();
}

void TAckMenu::startRecording()
{
    m_recording = Recording::Running;
    const QDateTime now = m_clock();
    const QDate d = now.date();
    const QTime t = now.time();
    // The name is the shown keys and caller id, the date and time with no zero padding, and the
    // open device, each part kept from the clock of the moment.
    const QString name = QStringLiteral("%1-%2 %3-%4-%5 %6-%7-%8 %9.wav")
                             .arg(nameSafe(m_code, kNameCodeChars), nameSafe(m_caller, kNameCallerChars))
                             .arg(d.year())
                             .arg(d.month())
                             .arg(d.day())
                             .arg(t.hour())
                             .arg(t.minute())
                             .arg(t.second())
                             .arg(m_line.openDevice());
    const QString folder = korvalis::Home::dir(QStringLiteral("Messages"));
    // An empty Messages folder or a recorder that will not start is reported, and the call goes
    // on.
    if (folder.isEmpty() || !m_line.recorder().start(folder + u'/' + name, m_line.recordFormat()))
        emit problem(QStringLiteral("Cannot record the message %1 in %2").arg(name, folder));
    // Moving the last activity forward gives a recording up to twice the idle limit before
    // CheckIdle ends the call.
    LastActivity = LastActivity + kIdleTicks;
}

// ---- announcements ---------------------------------------------------------------------

QString TAckMenu::AnnouncePrice(const QString &code, QString *error)
{
    // Price is read first, and stock only when the stock option is on; any failed read returns
    // empty text with error filled.
    qint64 price = 0, stock = 0;
    if (!m_dm.GetGhym(code, &price, error))
        return QString();
    if (m_settings.Mojudi && !m_dm.GetMojudi(code, &stock, error))
        return QString();
    // "Delay.Wav;" has no folder; chunkFiles gives it the folder of the first name in its list.
    QString text = kCodeKalaIs + PlayNum(StrToInt1(code)) + QLatin1String("Delay.Wav;");
    text += kPriceIs + PlayNum(price) + kRialIs;
    if (m_settings.Mojudi)
        text += spokenStock(stock);
    return text;
}

QString TAckMenu::AnnounceStock(const QString &code, QString *error)
{
    qint64 price = 0, stock = 0;
    // Mirrors AnnouncePrice with stock first, adding the price only when the price option is on.
    if (!m_dm.GetMojudi(code, &stock, error))
        return QString();
    if (m_settings.Price && !m_dm.GetGhym(code, &price, error))
        return QString();
    QString text = kCodeKalaIs + PlayNum(StrToInt1(code)) + QLatin1String("Delay.Wav;");
    text += spokenStock(stock);
    if (m_settings.Price)
        text += kPriceIs + PlayNum(price) + kRialIs;
    return text;
}

QString TAckMenu::AnnounceBalance(const QString &code, bool *spoken, QString *error)
{
    bool ok = false;
    // The code is said through PlayPhone rather than as one number, and ok reports whether it
    // could be.
    const QString codeWords = PlayPhone(code, nullptr, &ok);
    if (!ok) {
        *spoken = false; // a code with "#" cannot be said
        return QString();
    }
    // One snapshot of the database for the balance and its movements.
    TDM1::AccountingRead read(m_dm);
    qint64 balance = 0;
    // Balance and movements all fail the same way, returning empty text with error filled.
    if (!read.ok(error) || !m_dm.GetCredit(code, &balance, error))
        return QString();
    QString text = kMoeenIs + codeWords + kDelay;
    text += kCreditIs + spokenBalance(balance, kBed, kBes);
    // Up to three movements follow the balance, and a waiting key stops the list so the caller is
    // not held.
    for (int k = 1; k <= 3 && !HasDigits(); ++k) {
        qint64 cost = 0;
        int date = 0;
        if (!m_dm.GetCreditRound(code, k, &cost, &date, error))
            return QString();
        // Each movement says its number k, a pause, then its amount with the debtor or creditor
        // word.
        text += kGardesh + PlayNum(k) + kDelayLow + spokenBalance(cost, kBedLow, kBesLow);
    }
    return text;
}

void TAckMenu::logCall(const QString &code, bool kind)
{
    QString error;
    // A failed log entry is reported, but the announcement has already been queued.
    if (!m_dm.AddRecord(m_today, m_caller, m_clock().time(), code, kind, &error))
        emit problem(QStringLiteral("The call was not logged: %1").arg(error));
}

} // namespace teldrum

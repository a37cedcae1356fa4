// Handshake, login, presence of operators, the working date, messages
// between operators and the switch into and out of backup mode.

#include "common/core/errorlog.h"
#include "common/core/jalali.h"
#include "common/core/password.h"
#include "platform/core/datasources.h"
#include "platform/core/handshake.h"
#include "server/db/perioddb.h"
#include "server/db/refusals/refusal.h"
#include "server/db/schema/fixedaccounts.h"
#include "server/db/sql/sqlrun.h"
#include "server/dispatch/dispatcher.h"
#include "server/ops/ops.h"
#include "server/posting/people/operators.h"
#include "server/posting/posting.h"
#include "server/session/menurights.h"
#include "server/session/serverstate.h"
#include "server/session/tkorvalis.h"

#include <QDateTime>
#include <QFileInfo>
#include <QHash>
#include <QSqlError>
#include <QSqlQuery>
#include <QTime>
#include <algorithm>
#include <chrono>
#include <mutex>
#include <stdexcept>

namespace korvalis {

using namespace Qt::StringLiterals;

namespace ops {
namespace {

// A stored password no operator has: an unknown user name is checked against
// it, so that its refusal costs the same as that of a known one.
const QString &dummyPasswordHash()
{
    static const QString hash = GetPassword1(QStringLiteral("-"), QStringLiteral("-"));
    return hash;
}

// Failed logins in a row per user name (letter case ignored), shared by every
// session. From the second failure on, the name's next tries are refused at
// once, without a look at their password, for a pause that doubles with each
// failure (LoginFailureDelayMs, then twice as long, up to 30 s); while one
// try of a name that failed is being checked, another try of it is refused
// the same way.
// So a guesser gets no faster rate however many connections he opens, and
// the pause holds no connection's thread or place: other operators' logins
// are served throughout. A successful login clears the count.
class LoginFailures
{
public:
    using Clock = std::chrono::steady_clock;

    // Whether a try of `userName` may be checked now; when not, *waitMs is
    // how long its pause still runs (at least 1 ms). A try allowed must be
    // ended by fail(), succeed() or endCheck().
    // Tries of a name that has not failed are never refused (several clients
    // logging in as one operator at once are told it is active).
    bool mayTry(const QString &userName, qint64 *waitMs)
    {
        std::lock_guard lock(m_mutex);
        const auto it = m_byName.find(userName.toLower());
        if (it == m_byName.end())
            return true;
        const Clock::time_point now = Clock::now();
        if (it->checking || now < it->pausedUntil) {
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(it->pausedUntil - now).count();
            *waitMs = std::max<qint64>(1, left);
            return false;
        }
        it->checking = true;
        it->last = now;
        return true;
    }

    // Counts a failure; answers the pause it starts (0 after the first).
    int fail(const QString &userName, int *count)
    {
        std::lock_guard lock(m_mutex);
        const Clock::time_point now = Clock::now();
        if (m_byName.size() > 4096) {
            // Names not tried for ten minutes are forgotten, then any not
            // paused now; a name's pause is never cut short by others.
            const auto idle = [&](const Entry &e) { return !e.checking && now >= e.pausedUntil; };
            m_byName.removeIf(
                [&](Entries::iterator it) { return idle(*it) && now - it->last > std::chrono::minutes(10); });
            if (m_byName.size() > 4096)
                m_byName.removeIf([&](Entries::iterator it) { return idle(*it); });
        }
        Entry &e = m_byName[userName.toLower()];
        ++e.failures;
        e.last = now;
        e.checking = false;
        *count = e.failures;
        if (e.failures < 2)
            return 0;
        const qint64 wait = qint64(TKorvalis::LoginFailureDelayMs.load()) << std::min(e.failures - 2, 16);
        const int pause = int(std::min<qint64>(wait, 30000));
        e.pausedUntil = now + std::chrono::milliseconds(pause);
        return pause;
    }

    void succeed(const QString &userName)
    {
        std::lock_guard lock(m_mutex);
        m_byName.remove(userName.toLower());
    }

    // A checked try that ended neither way (the operator is logged in
    // elsewhere, the request failed): the name may be tried again.
    void endCheck(const QString &userName)
    {
        std::lock_guard lock(m_mutex);
        const auto it = m_byName.find(userName.toLower());
        if (it != m_byName.end())
            it->checking = false;
    }

private:
    struct Entry
    {
        int failures = 0;
        Clock::time_point last;
        Clock::time_point pausedUntil;
        bool checking = false; // a try of the name is being checked now
    };
    using Entries = QHash<QString, Entry>;
    std::mutex m_mutex;
    Entries m_byName;
};

LoginFailures &loginFailures()
{
    static LoginFailures failures;
    return failures;
}

int login(TKorvalis &s, const QString &userName, const QString &password)
{
    // A session whose period could not be opened (its folder or file out of
    // reach for a while, a full disk) tries again: its login is answered
    // with what it meets now, not with the first reason.
    if (!s.isConnected())
        s.connectDb();
    // A new login on a session that was logged in ends the old operator's
    // presence first; nothing else would clear it once the user id is gone.
    if (s.UserID > 0 && !ServerState::IsInBackUp())
        s.ConnectDisUser(s.UserID, false);
    s.UserID = -1;
    s.ProgrammerMode = false;
    s.SetUserNum();

    if (!s.MaintenancePassword.isEmpty() &&
        userName.compare(TKorvalis::MaintenanceUser, Qt::CaseInsensitive) == 0 &&
        password == s.MaintenancePassword) {
        s.UserID = 1;
        s.ProgrammerMode = true;
        return s.UserID;
    }

    // The user name is compared without regard to letter case: the login box
    // sends what is typed in upper case, and operators are stored in the case
    // they were named in. Should two stored names differ only in case (made
    // before names were checked), the one written exactly as typed is taken.
    QSqlQuery q = runSql(s.db(), uR"(SELECT "UserID", "Password" FROM "Operators"
                                      WHERE "NicName" = ? COLLATE NOCASE
                                      ORDER BY "NicName" = ? COLLATE BINARY DESC, "UserID" LIMIT 1)"_s,
                         {userName, userName});
    // An unknown name goes the same way as a known one (hashing, presence
    // check), so that the time of its answer does not tell it apart.
    const bool known = q.next();
    const int userId = known ? q.value(0).toInt() : 0;
    const QString stored = known ? q.value(1).toString() : QString();
    q.finish();

    // The password is checked first (it is slow); the presence check and the
    // mark are one write transaction, so two logins of one operator at the
    // same instant cannot both pass. A stored form that can never match is
    // still paid for with one hashing.
    const bool wellFormed = stored.startsWith(QLatin1String("pbkdf2-sha256$"));
    const bool passwordOk =
        VerifyPassword1(userName, password, wellFormed ? stored : dummyPasswordHash()) && wellFormed && known;
    const bool backup = ServerState::IsInBackUp();
    bool marked = false;
    {
        WriteTransaction tx(s.db());
        if (!tx.isActive())
            refuse(tx.error());
        const bool active = s.Connected(userId);
        if (!active && passwordOk) {
            s.UserID = userId;
            if (!backup) {
                s.ConnectDisUser(userId, true, false);
                marked = true;
            }
        } else {
            s.UserID = active ? -4 : -1;
        }
        QString error;
        if (!tx.commit(&error)) {
            s.UserID = -1;
            refuse(error);
        }
    }
    if (marked)
        ServerState::PlaySound1(QStringLiteral("Login.wav"));
    return s.UserID;
}

// Providers open only after a successful login; the handshake value just has
// to match.
void ExportAll(TKorvalis &s, CallArgs &c)
{
    if (c.integer(u"Key1") == kHandshakeValue && s.loggedIn())
        s.ProvidersExported = true;
}

void Login(TKorvalis &s, CallArgs &c)
{
    const QString userName = c.text(u"UserName");
    LoginFailures &failures = loginFailures();
    qint64 waitMs = 0;
    if (!failures.mayTry(userName, &waitMs))
        refuse(ServerMessage::LoginPaused, {QString::number((waitMs + 999) / 1000)},
               QStringLiteral("Login refused for \"%1\" without a check: paused for %2 ms more after "
                              "failures in a row")
                   .arg(userName.left(100))
                   .arg(waitMs));
    int rv = 0;
    try {
        rv = login(s, userName, c.text(u"Password"));
    } catch (...) {
        failures.endCheck(userName);
        throw;
    }
    s.ProvidersExported = rv > 0;
    if (rv > 0) {
        failures.succeed(userName);
    } else if (rv == -1) {
        int count = 0;
        const int pauseMs = failures.fail(userName, &count);
        if (count > 1)
            AddException(
                QStringLiteral("Login refused for \"%1\": %2 failures in a row; tries paused for %3 ms")
                    .arg(userName.left(100))
                    .arg(count)
                    .arg(pauseMs));
    } else {
        failures.endCheck(userName);
    }
    c.setResult(rv);
}

void Revalidate(TKorvalis &s, CallArgs &)
{
    s.Revalidate();
}

// Never fails: the caption is only informative.
void SetMyState(TKorvalis &s, CallArgs &c)
{
    try {
        Posting p(s, c.operation());
        OperatorWriter(p).SetUseMessage(c.text(u"Text"));
        p.commit();
    } catch (const std::exception &) {
    }
}

// The working date of the session's period, for every operator working in
// it: a day that exists, else refused and the working date stays as it was.
void SetDate(TKorvalis &s, CallArgs &c)
{
    s.SetWorkingDate(c.day(u"Date1"));
}

void GetDate(TKorvalis &s, CallArgs &c)
{
    c.setResult(s.WorkingDate());
}

// The time of day as a fraction of a day.
void GetTime(TKorvalis &, CallArgs &c)
{
    c.setResult(QTime::currentTime().msecsSinceStartOfDay() / 86400000.0);
}

// The same day one month later, kept inside the target month.
void NextDay(TKorvalis &, CallArgs &c)
{
    const int gdp = c.integer(u"GDP");
    int year = gdp / 10000;
    int month = gdp / 100 % 100 + 1;
    int day = gdp % 100;
    if (month > 12) {
        month = 1;
        ++year;
    }
    if (month >= 1 && month <= 12)
        day = qMin(day, jalaliMonthDays(year, month));
    c.setResult(year * 10000 + month * 100 + day);
}

// Leaves a message for the operator of that name; false when there is none.
void NewMessage(TKorvalis &s, CallArgs &c)
{
    Posting p(s, c.operation());
    const bool known =
        OperatorWriter(p).NewMessage(c.text(u"NicName"), c.integer(u"Date1"), c.text(u"Message1"));
    p.commit();
    c.setResult(known);
}

// Messages are not read back: an empty sender and message, nothing else.
void GetMyMessage(TKorvalis &, CallArgs &c)
{
    c.setOut(u"Sender", QString());
    c.setOut(u"Message1", QString());
}

void IsBackUp(TKorvalis &, CallArgs &c)
{
    c.setResult(ServerState::IsInBackUp());
}

void GotoBackUp(TKorvalis &s, CallArgs &c)
{
    // Switching the mode changes it for every operator; reconnecting in the
    // same mode (a change of user) does not.
    if (c.flag(u"Flag") != ServerState::IsInBackUp())
        checkMenuRight(s, u"GotoBackUp");
    // The operator is marked disconnected in the database it worked in,
    // before the switch.
    if (s.UserID > 0 && s.isConnected())
        s.ConnectDisUser(s.UserID, false);
    s.disconnectDb();
    const bool before = ServerState::IsInBackUp();
    ServerState::SetBackUp(c.flag(u"Flag"));
    s.UserID = -1;
    if (!s.connectDb()) {
        // The other database cannot be opened: stay where we were, so that
        // neither this session nor every new one is left without a database.
        const QString error = s.connectError();
        const bool intoBackup = ServerState::IsInBackUp();
        ServerState::SetBackUp(before);
        s.connectDb();
        // The copy the operator chose to view is named by its file name,
        // damaged or not there.
        if (intoBackup &&
            (!isServerMessageText(error) || isServerMessageText(error, ServerMessage::PeriodDamaged) ||
             isServerMessageText(error, ServerMessage::PeriodFileNotFound)))
            refuseNamingFile(SharedMessage::CannotOpenFile,
                             QFileInfo(DataSources().dbq(DataSources::BackUp)).fileName(),
                             QStringLiteral("GotoBackUp: %1").arg(error));
        refuse(error);
    }
}

void AccessLevelExist(TKorvalis &s, CallArgs &c)
{
    c.setResult(
        queryValue(s.db(), uR"(SELECT 1 FROM "AccessLevel" WHERE "AccessLevel" = ?)"_s, {c.integer(u"AL")})
            .isValid());
}

// Stores an operator's password in its hashed form: one's own, or any
// operator's when the session is an administrator's. An empty password is
// refused: a row without one cannot log in, and that is how it stays until
// a password is set.
void SetPassword(TKorvalis &s, CallArgs &c)
{
    constexpr qsizetype kLongest = 100;
    const qint64 userId = c.integer(u"UserID");
    const QString password = c.text(u"Password");
    if (userId != s.UserID && operatorAccessLevel(s) != AdministratorLevel)
        refuse(ServerMessage::OnlyAdministrator, {},
               QStringLiteral("Only an administrator sets another operator's password"));
    if (password.isEmpty())
        refuse(ServerMessage::PasswordRefused, {}, QStringLiteral("The password is empty"));
    if (password.size() > kLongest)
        refuse(ServerMessage::PasswordRefused, {},
               QStringLiteral("The password is longer than 100 characters"));
    // Hashing takes a while: it is done before the write transaction.
    const QString stored = GetPassword1(QString(), password);
    Posting p(s, c.operation());
    OperatorWriter(p).SetPassword(int(userId), stored);
    p.commit();
}

} // namespace
} // namespace ops

void registerSession(Dispatcher &d)
{
    Registrar r(d, Area::Session);
    r.add(u"ExportAll", ops::ExportAll);
    r.add(u"Login", ops::Login);
    r.add(u"Revalidate", ops::Revalidate);
    r.add(u"SetMyState", ops::SetMyState);
    r.add(u"SetDate", ops::SetDate);
    r.add(u"GetDate", ops::GetDate);
    r.add(u"GetTime", ops::GetTime);
    r.add(u"NextDay", ops::NextDay);
    r.add(u"NewMessage", ops::NewMessage);
    r.add(u"GetMyMessage", ops::GetMyMessage);
    r.add(u"IsBackUp", ops::IsBackUp);
    r.add(u"GotoBackUp", ops::GotoBackUp);
    r.add(u"AccessLevelExist", ops::AccessLevelExist);
    r.add(u"SetPassword", ops::SetPassword);
}

} // namespace korvalis

// Fiscal periods: the period files of DB/, the session's active period and
// the user's default period.

#include "common/core/errorlog.h"
#include "platform/core/datasources.h"
#include "platform/core/registry.h"
#include "server/backup/backuprestore.h"
#include "server/db/refusals/refusal.h"
#include "server/db/schema/periodfiles.h"
#include "server/dispatch/dispatcher.h"
#include "server/ops/ops.h"
#include "server/posting/periodlink.h"
#include "server/session/menurights.h"
#include "server/session/serverstate.h"
#include "server/session/tkorvalis.h"

#include <exception>

namespace korvalis {

using namespace Qt::StringLiterals;

namespace ops {
namespace {

const QString kDefaultAcc = u"defaultAcc"_s;

// A period the caller names, as the server's own path of it.
QString periodFile(const QString &given)
{
    QString error;
    const QString path = resolvePeriodFile(given, &error);
    if (path.isEmpty())
        refuse(error);
    return path;
}

// Every period file of DB/ with its title; the list keeps its rows for the
// provider InfoDSP until it is filled again. A file whose info row cannot be
// read is listed with an empty title (the reason is logged).
void LoadInfo(TKorvalis &s, CallArgs &)
{
    QList<QVariantList> rows;
    for (const QString &path : periodFiles())
        rows.append({path, ServerState::GetInfo(path)});
    s.Buffers.Info.rows = rows;
}

// Creates the next free period file from the template with the title and
// dates in its info row, and the operators and access levels of the
// session's period in place of the template's, and names it as the
// session's period's next period, in one guarded step
// (periodlink::makeNextPeriod): the next period opens to the same people
// with the same passwords, never to an administrator without one. A failure
// is logged and answered with false; the file name then names the file that
// could not be made. Refused in Persian while the period in use names a
// next period the home holds (its NextAcc): one period follows another,
// whatever the menu offered at login, and two administrators at once make
// one.
void NewAcc(TKorvalis &s, CallArgs &c)
{
    requireAdministrator(s, c.operation().name);
    // A period runs from a day that exists to a day that exists, never
    // backwards: one that could not be logged into is never made.
    const int startDate = c.day(u"StartDate");
    const int endDate = c.day(u"EndDate");
    if (startDate > endDate)
        refuse(SharedMessage::BadDate,
               QStringLiteral("NewAcc: the period would start on %1, after its end on %2")
                   .arg(startDate)
                   .arg(endDate));
    QString path, error;
    const bool created = periodlink::makeNextPeriod(s, c.text(u"Name1"), startDate, endDate, &path, &error);
    if (!created) {
        AddException(error);
        path = nextFreePeriodFile();
    }
    c.setOut(u"FileName", path);
    c.setResult(created);
}

void GetActiveAcc(TKorvalis &s, CallArgs &c)
{
    c.setResult(s.ActiveAccPath);
}

// Switches this session to another period: the operator is logged out (the
// client logs in again) and the session's connection moves to the file.
// Other sessions stay where they are; the main data source names the file
// for sessions that start later without a default period, and the
// telephone program's books follow it (DataSources::setPeriodInUse). The
// year end's last step switches the same way. The old file is
// compacted when no session has it open any more.
void SetActiveAcc(TKorvalis &s, CallArgs &c)
{
    const QString given = c.text(u"S");
    if (given.isEmpty())
        return;
    const QString path = periodFile(given);
    const QString before = s.ActiveAccPath;
    if (s.UserID > 0 && s.isConnected() && !ServerState::IsInBackUp()) {
        try {
            s.ConnectDisUser(s.UserID, false);
        } catch (const std::exception &e) {
            AddException(QString::fromStdString(e.what()));
        }
    }
    s.UserID = -1;
    s.closeDataSets();
    if (s.isConnected()) {
        // The journal goes back into the file before it may be compacted.
        s.db().exec("PRAGMA wal_checkpoint(TRUNCATE)");
        s.disconnectDb();
    }
    s.ActiveAccPath = path;
    if (!s.connectDb()) {
        // The file cannot be opened: the session stays in its period.
        const QString error = s.connectError();
        s.ActiveAccPath = before;
        s.connectDb();
        refuse(error);
    }
    QString error;
    if (!DataSources().setPeriodInUse(path, &error))
        AddException(error);
}

void GetDefaultAcc(TKorvalis &, CallArgs &c)
{
    c.setResult(Registry().readString(ServerKeys::Other, kDefaultAcc));
}

// An empty text clears the default period.
void SetDefaultAcc(TKorvalis &, CallArgs &c)
{
    const QString given = c.text(u"S");
    const QString path = given.isEmpty() ? QString() : periodFile(given);
    Registry reg;
    if (!reg.writeString(ServerKeys::Other, kDefaultAcc, path))
        refuse(QStringLiteral("Cannot store the default period in %1").arg(reg.file()));
}

// A backup of the session's period into `Folder` (backUpPeriod); answers
// the backup's full path.
void BackUpAcc(TKorvalis &s, CallArgs &c)
{
    checkMenuRight(s, u"BackUpAcc");
    c.setResult(backUpPeriod(periodFile(s.ActiveAccPath), c.text(u"Folder")));
}

// Restores the session's period from the backup `FileName` (administrator,
// restorePeriod). Without `AsRead` naming what was agreed, a backup of the
// period from before its title or dates were corrected writes nothing: the
// result is empty, `AsRead` answers what to agree to and `Question` says in
// the server's words what the backup holds and what the period is now (the
// client asks, and calls again). Answers the safety copy's path, and
// whether the administrator's password changed with the backup and is now
// empty, so that the operator knows what to log in with.
void RestoreAcc(TKorvalis &s, CallArgs &c)
{
    requireAdministrator(s, c.operation().name);
    const RestoreAnswer answer = restorePeriod(s, c.text(u"FileName"), c.text(u"AsRead"));
    c.setOut(u"AsRead", answer.asRead);
    c.setOut(u"Question", answer.question);
    c.setOut(u"AdminPasswordChanged", answer.adminPasswordChanged);
    c.setOut(u"AdminPasswordEmpty", answer.adminPasswordEmpty);
    c.setResult(answer.safetyCopy);
}

} // namespace
} // namespace ops

void registerFiscalPeriods(Dispatcher &d)
{
    Registrar r(d, Area::FiscalPeriods);
    r.add(u"LoadInfo", ops::LoadInfo);
    r.add(u"NewAcc", ops::NewAcc);
    r.add(u"GetActiveAcc", ops::GetActiveAcc);
    r.add(u"SetActiveAcc", ops::SetActiveAcc);
    r.add(u"GetDefaultAcc", ops::GetDefaultAcc);
    r.add(u"SetDefaultAcc", ops::SetDefaultAcc);
    r.add(u"BackUpAcc", ops::BackUpAcc);
    r.add(u"RestoreAcc", ops::RestoreAcc);
}

} // namespace korvalis

// Stored report definitions between the period database and the reports file
// "Reports4.db" of the home folder. Running a report is a provider request
// (RunReport, ReportLookup); these two operations move whole definitions and
// are for the maintenance login (programmer mode) and administrators.

#include "common/core/home.h"
#include "platform/core/registry.h"
#include "server/db/refusals/refusal.h"
#include "server/db/schema/fixedaccounts.h"
#include "server/dispatch/dispatcher.h"
#include "server/ops/ops.h"
#include "server/posting/storedreports.h"
#include "server/session/menurights.h"
#include "server/session/serverstate.h"
#include "server/session/tkorvalis.h"

#include <QFile>
#include <QFileInfo>
#include <cstdio>
#include <stdexcept>

namespace korvalis {

using namespace Qt::StringLiterals;

namespace ops {
namespace {

void requireProgrammerOrAdministrator(TKorvalis &s, const QString &operation)
{
    if (!s.ProgrammerMode && !(s.loggedIn() && operatorAccessLevel(s) == AdministratorLevel))
        refuse(SharedMessage::NoAccess, u"Administrator rights required: %1"_s.arg(operation));
}

// The home's reports file (an existing file of that name in any letter case).
QString homeReportsFile()
{
    const QString found = Home::findNoCase(Home::path(), QString::fromUtf16(kReportsFileName));
    return found.isEmpty() ? Home::file(QString::fromUtf16(kReportsFileName)) : found;
}

// Copies `from` over `to` through a file beside `to` renamed into place.
void replaceFile(const QString &from, const QString &to)
{
    const QString temporary = to + u".new"_s;
    QFile::remove(temporary);
    if (!QFile::copy(from, temporary))
        refuse(ServerMessage::ReportsFileNotWritten, {},
               u"Cannot copy the reports file %1 to %2"_s.arg(from, temporary));
    Home::restrictFile(temporary);
    if (std::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(to).constData()) != 0) {
        QFile::remove(temporary);
        refuse(ServerMessage::ReportsFileNotWritten, {}, u"Cannot replace the reports file %1"_s.arg(to));
    }
}

// Imports the definitions of the chosen file: it replaces the home's reports
// file first, unless it is that very file, in which case nothing happens and
// -1 is answered. Otherwise answers the number of reports imported; a file
// that cannot be imported changes no definition (the home's file is replaced
// all the same).
void ImportReports(TKorvalis &s, CallArgs &c)
{
    requireProgrammerOrAdministrator(s, c.operation().name);
    const QString chosen = c.text(u"FileName");
    const QFileInfo info(chosen);
    if (chosen.isEmpty() || !info.isFile())
        refuse(ServerMessage::ReportsFileMissing, {info.fileName()},
               u"The reports file %1 does not exist"_s.arg(chosen));
    const QString home = homeReportsFile();
    const QFileInfo homeInfo(home);
    if (homeInfo.exists() && homeInfo.canonicalFilePath() == info.canonicalFilePath()) {
        c.setResult(-1);
        return;
    }
    replaceFile(info.absoluteFilePath(), home);
    // Told of by the file the operator chose, which the home's file is now
    // a copy of.
    c.setResult(ReportStore(s.db()).importFrom(home, info.fileName()));
}

// Writes every definition into the home's reports file when `Word` is exactly
// the export word (setting ReportsExportWord of "Korvalis\Server"); any other
// word does nothing and answers -1. Answers the number of reports exported.
void ExportReports(TKorvalis &s, CallArgs &c)
{
    requireProgrammerOrAdministrator(s, c.operation().name);
    const QString word = Registry().readString(ServerKeys::Server, ServerKeys::ReportsExportWord,
                                               ServerKeys::ReportsExportWordDefault);
    if (c.text(u"Word") != word) {
        c.setResult(-1);
        return;
    }
    c.setResult(ReportStore(s.db()).exportTo(homeReportsFile()));
}

} // namespace
} // namespace ops

void registerReports(Dispatcher &d)
{
    Registrar r(d, Area::Reports);
    r.add(u"ImportReports", ops::ImportReports, Registrar::LogFailure);
    r.add(u"ExportReports", ops::ExportReports, Registrar::LogFailure);
}

} // namespace korvalis

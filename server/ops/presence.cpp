// Handshake, login, presence of operators, the working date, messages
// between operators and the switch into and out of backup mode.

#include "common/core/jalali.h"
#include "common/core/password.h"
#include "platform/core/handshake.h"
#include "server/db/sqlrun.h"
#include "server/db/perioddb.h"
#include "server/dispatch/dispatcher.h"
#include "server/ops/ops.h"
#include "server/session/serverstate.h"
#include "server/session/tkorvalis.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QTime>
#include <stdexcept>

namespace korvalis {

namespace {

void exec(QSqlQuery &q)
{
    execOrThrow(q);
}

int login(TKorvalis &s, const QString &userName, const QString &password)
{
    // A new login on a session that was logged in ends the old operator's
    // presence first; nothing else would clear it once the user id is gone.
    if (s.UserID > 0 && !ServerState::IsInBackUp())
        s.ConnectDisUser(s.UserID, false);
    s.UserID = -1;
    s.SetUserNum();

    if (!s.MaintenancePassword.isEmpty() && userName == TKorvalis::MaintenanceUser &&
        password == s.MaintenancePassword) {
        s.UserID = 1;
        return s.UserID;
    }

    QSqlQuery q(s.db().database());
    // The user name is compared exactly, letter case included.
    q.prepare(QStringLiteral("SELECT \"UserID\", \"Password\" FROM \"Operators\" "
                             "WHERE \"NicName\" = ? COLLATE BINARY ORDER BY \"UserID\" LIMIT 1"));
    q.addBindValue(userName);
    exec(q);
    if (!q.next())
        return s.UserID;
    const int userId = q.value(0).toInt();
    const QString stored = q.value(1).toString();
    q.finish();

    // The password is checked first (it is slow); the presence check and the
    // mark are one write transaction, so two logins of one operator at the
    // same instant cannot both pass.
    const bool passwordOk = VerifyPassword1(userName, password, stored);
    const bool backup = ServerState::IsInBackUp();
    bool marked = false;
    {
        WriteTransaction tx(s.db());
        if (!tx.isActive())
            throw std::runtime_error(tx.error().toStdString());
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
            throw std::runtime_error(error.toStdString());
        }
    }
    if (marked)
        ServerState::PlaySound1(QStringLiteral("Login.wav"));
    return s.UserID;
}

} // namespace

void registerProgramOps(Dispatcher &d)
{
    // Drops the session's pending rows; the session keeps no other open
    // datasets between calls.
    d.setHandler(u"CloseDataSets", [](TKorvalis &s, CallArgs &) { s.closeDataSets(); });
    // Every helper on period files uses a connection of its own per call, so
    // there is no shared connection to close before a restore.
    d.setHandler(u"CloseDB", [](TKorvalis &, CallArgs &) {});
}

void registerPresenceOps(Dispatcher &d)
{
    d.setHandler(u"ExportAll", [](TKorvalis &s, CallArgs &c) {
        // Providers open only after a successful login; the handshake value
        // just has to match.
        if (c.toInt(0) == kHandshakeValue && s.loggedIn())
            s.ProvidersExported = true;
    });

    d.setHandler(u"Login", [](TKorvalis &s, CallArgs &c) {
        const int rv = login(s, c.toText(0), c.toText(1));
        s.ProvidersExported = rv > 0;
        c.setResult(rv);
    });

    d.setHandler(u"Revalidate", [](TKorvalis &s, CallArgs &) { s.Revalidate(); });

    d.setHandler(u"SetMyState", [](TKorvalis &s, CallArgs &c) {
        // Never fails: the caption is only informative.
        try {
            QSqlQuery q(s.db().database());
            q.prepare(QStringLiteral("UPDATE \"Operators\" SET \"UseMessage\" = ? WHERE \"UserID\" = ?"));
            q.addBindValue(c.toText(0));
            q.addBindValue(s.UserID);
            q.exec();
        } catch (const std::exception &) {
        }
    });

    d.setHandler(u"SetDate", [](TKorvalis &, CallArgs &c) { ServerState::ServerWorkingDate = c.toInt(0); });
    d.setHandler(u"GetDate", [](TKorvalis &, CallArgs &c) { c.setResult(ServerState::ServerWorkingDate.load()); });
    d.setHandler(u"GetTime", [](TKorvalis &, CallArgs &c) {
        c.setResult(QTime::currentTime().msecsSinceStartOfDay() / 86400000.0);
    });

    d.setHandler(u"NextDay", [](TKorvalis &, CallArgs &c) {
        const int gdp = c.toInt(0);
        int year = gdp / 10000;
        int month = gdp / 100 % 100 + 1;
        int day = gdp % 100;
        if (month > 12) {
            month = 1;
            ++year;
        }
        // The same day one month later, kept inside the target month.
        if (month >= 1 && month <= 12)
            day = qMin(day, jalaliMonthDays(year, month));
        c.setResult(year * 10000 + month * 100 + day);
    });

    d.setHandler(u"NewMessage", [](TKorvalis &s, CallArgs &c) {
        PeriodDb &db = s.db();
        WriteTransaction tx(db);
        if (!tx.isActive())
            throw std::runtime_error(tx.error().toStdString());
        QSqlQuery q(db.database());
        q.prepare(QStringLiteral("SELECT \"UserID\" FROM \"Operators\" WHERE \"NicName\" = ?"));
        q.addBindValue(c.toText(0).toUpper());
        exec(q);
        const bool found = q.next();
        c.setResult(found);
        if (!found)
            return;
        const int recipient = q.value(0).toInt();
        q.finish();
        if (recipient == 0)
            return;
        QSqlQuery no(db.database());
        no.prepare(QStringLiteral("SELECT COALESCE(MAX(\"No\"), 0) + 1 FROM \"Messages\" WHERE \"UserID\" = ?"));
        no.addBindValue(recipient);
        exec(no);
        no.next();
        const int next = no.value(0).toInt();
        no.finish();
        QSqlQuery ins(db.database());
        ins.prepare(QStringLiteral("INSERT INTO \"Messages\" (\"UserID\", \"No\", \"Date1\", \"Sender\", \"Message\") "
                                   "VALUES (?, ?, ?, ?, ?)"));
        ins.addBindValue(recipient);
        ins.addBindValue(next);
        ins.addBindValue(c.toInt(1));
        ins.addBindValue(s.UserID);
        ins.addBindValue(c.toText(3));
        exec(ins);
        QString error;
        if (!tx.commit(&error))
            throw std::runtime_error(error.toStdString());
    });

    d.setHandler(u"GetMyMessage", [](TKorvalis &, CallArgs &c) {
        // Messages are not read back: an empty sender and message, nothing else.
        c.set(0, QString());
        c.set(1, QString());
    });

    d.setHandler(u"IsBackUp", [](TKorvalis &, CallArgs &c) { c.setResult(ServerState::IsInBackUp()); });

    d.setHandler(u"GotoBackUp", [](TKorvalis &s, CallArgs &c) {
        // The operator is marked disconnected in the database it worked in,
        // before the switch.
        if (s.UserID > 0 && s.isConnected())
            s.ConnectDisUser(s.UserID, false);
        s.disconnectDb();
        const bool before = ServerState::IsInBackUp();
        ServerState::SetBackUp(c.toBool(0));
        s.UserID = -1;
        if (!s.connectDb()) {
            // The other database cannot be opened: stay where we were, so that
            // neither this session nor every new one is left without a database.
            const QString error = s.connectError();
            ServerState::SetBackUp(before);
            s.connectDb();
            throw std::runtime_error(error.toStdString());
        }
    });

    d.setHandler(u"AccessLevelExist", [](TKorvalis &s, CallArgs &c) {
        QSqlQuery q(s.db().database());
        q.prepare(QStringLiteral("SELECT 1 FROM \"AccessLevel\" WHERE \"AccessLevel\" = ?"));
        q.addBindValue(c.toInt(0));
        exec(q);
        c.setResult(q.next());
    });
}

} // namespace korvalis

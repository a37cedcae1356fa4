/*
 * Writes operator settings and messages within one posting. The session's own operator is keyed by
 * the session's UserID, except where a user is named: SetPassword takes a user number, and
 * NewMessage takes a user name.
 */
#include "server/posting/people/operators.h"

#include "server/db/refusals/refusal.h"
#include "server/db/sql/sqlrun.h"
#include "server/posting/posting.h"
#include "server/session/tkorvalis.h"

#include <QSqlQuery>

namespace korvalis {

using namespace Qt::StringLiterals;

OperatorWriter::OperatorWriter(Posting &posting) : m_posting(posting) {}

void OperatorWriter::SetUseMessage(const QString &text)
{
    runSql(m_posting.db(), uR"(UPDATE "Operators" SET "UseMessage" = ? WHERE "UserID" = ?)"_s,
           {text, m_posting.session().UserID});
}

bool OperatorWriter::NewMessage(const QString &nicName, int date1, const QString &message)
{
    PeriodDb &db = m_posting.db();
    // The name is upper-cased before the lookup, so it matches only names stored in upper case.
    const QVariant recipient =
        queryValue(db, uR"(SELECT "UserID" FROM "Operators" WHERE "NicName" = ?)"_s, {nicName.toUpper()});
    if (!recipient.isValid())
        return false;
    // A recipient whose UserID is 0 counts as found but gets no message, and the call still
    // returns true.
    if (recipient.toInt() == 0)
        return true;
    // Numbered per recipient: operator 2 holding messages 1 to 3 gets message 4.
    const int next =
        queryValue(db, uR"(SELECT COALESCE(MAX("No"), 0) + 1 FROM "Messages" WHERE "UserID" = ?)"_s,
                   {recipient})
            .toInt();
    runSql(
        db,
        uR"(INSERT INTO "Messages" ("UserID", "No", "Date1", "Sender", "Message") VALUES (?, ?, ?, ?, ?))"_s,
        {recipient.toInt(), next, date1, m_posting.session().UserID, message});
    return true;
}

void OperatorWriter::SetPassword(int userId, const QString &storedHash)
{
    QSqlQuery q = runSql(m_posting.db(), uR"(UPDATE "Operators" SET "Password" = ? WHERE "UserID" = ?)"_s,
                         {storedHash, userId});
    // An unknown userId shows only as an UPDATE that touches no row; any count other than exactly
    // one refuses.
    if (q.numRowsAffected() != 1)
        refuse(u"No operator numbered %1"_s.arg(userId));
}

void OperatorWriter::SetLastHesab(int moienNo, int tafziliNo)
{
    runSql(m_posting.db(),
           uR"(UPDATE "Operators" SET "LastHesab" = ?, "LastTafzili" = ? WHERE "UserID" = ?)"_s,
           {moienNo, tafziliNo, m_posting.session().UserID});
}

} // namespace korvalis

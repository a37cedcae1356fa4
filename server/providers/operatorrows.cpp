/*
 * Checks an administrator's edits to the operators table in two passes. checkedOperatorDelta goes
 * through each inserted, updated or deleted row before it is applied, refuses forbidden changes,
 * and gathers the user names and access levels the rows write into an OperatorWrites.
 * checkOperatorWrites then checks those against the database after the rows are written: each
 * level must exist, and no user name may be held twice. Column names are matched without regard to
 * letter case throughout.
 */
#include "server/providers/operatorrows.h"

#include "server/db/perioddb.h"
#include "server/db/refusals/refusal.h"
#include "server/db/sql/sqlrun.h"

#include <optional>
#include <stdexcept>

namespace korvalis {

using namespace Qt::StringLiterals;

namespace {

// UserID of the operator whose names, user name and level stay fixed and whose row cannot be
// deleted.
constexpr int kFirstOperator = 1;

// The entry of `column` in a row's values, whatever its letter case.
std::optional<QVariant> valueOf(const QVariantMap &values, QStringView column)
{
    // Scans in map order rather than using find(), because the map's keys compare with case; with
    // two keys that differ only in case, the one that sorts first wins.
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        if (it.key().compare(column, Qt::CaseInsensitive) == 0)
            return it.value();
    }
    return std::nullopt;
}

// Erases every key matching `column` in any letter case, not just the first, advancing by
// erase()'s return so the iterator stays valid.
void removeKey(QVariantMap &values, QStringView column)
{
    for (auto it = values.begin(); it != values.end();) {
        if (it.key().compare(column, Qt::CaseInsensitive) == 0)
            it = values.erase(it);
        else
            ++it;
    }
}

// The user name a row writes; refused when it writes an empty one.
void collectName(const QVariantMap &values, bool inserted, QStringList *names)
{
    const std::optional<QVariant> name = valueOf(values, u"NicName");
    // An update that leaves NicName untouched adds no name; an insert without one falls through as
    // an empty name and is refused.
    if (!name && !inserted)
        return;
    const QString text = name ? name->toString().trimmed() : QString();
    if (text.isEmpty())
        refuse(ServerMessage::OperatorNeedsName, {}, QStringLiteral("An operator needs a user name"));
    names->append(name->toString());
}

// The level a row writes; refused when a new row has none, or a row
// writes none or level 0.
void collectLevel(const DeltaRow &row, bool inserted, OperatorWrites *writes)
{
    const std::optional<QVariant> level = valueOf(row.newValues, u"AccessLevel");
    // Same rule as collectName: an update that leaves the level alone is not checked.
    if (!level && !inserted)
        return;
    // The name for messages comes from the new values, else the old ones, so an update that writes
    // only the level still names its operator, e.g. old NicName "ann" gives "ann".
    const QString name = valueOf(row.newValues, u"NicName")
                             .value_or(valueOf(row.oldValues, u"NicName").value_or(QVariant()))
                             .toString();
    bool ok = false;
    // A level that toLongLong cannot read is refused as if it were missing; "3" gives 3, while "x"
    // or 0 are refused.
    const qint64 number = level ? level->toLongLong(&ok) : 0;
    if (!ok || number <= 0)
        refuse(ServerMessage::OperatorNeedsLevel, {name},
               QStringLiteral("Operator \"%1\" without an access level").arg(name));
    // Whether the level exists in the AccessLevel table is left to checkOperatorWrites, which
    // needs the database.
    writes->levels.append({name, number});
}

} // namespace

QString operatorNameTakenText()
{
    return serverMessageText(ServerMessage::OperatorNameTaken);
}

// Resets `writes` before filling it, and returns the delta with inserts stripped of any UserID.
std::vector<DeltaRow> checkedOperatorDelta(std::vector<DeltaRow> delta, OperatorWrites *writes)
{
    *writes = {};
    QStringList *names = &writes->names;
    for (DeltaRow &row : delta) {
        switch (row.op) {
        case DeltaRow::Op::Insert:
            // The database numbers new rows, so a UserID sent by the client is removed before the
            // name and level checks.
            removeKey(row.newValues, u"UserID");
            collectName(row.newValues, true, names);
            collectLevel(row, true, writes);
            break;
        case DeltaRow::Op::Update: {
            const std::optional<QVariant> id = valueOf(row.oldValues, u"UserID");
            // Sending the same UserID again is allowed; only a value that differs from the old
            // one, or appears with no old one, is refused.
            if (const std::optional<QVariant> newId = valueOf(row.newValues, u"UserID");
                newId && (!id || newId->toLongLong() != id->toLongLong()))
                refuse(QStringLiteral("An operator's number cannot be changed"));
            if (id && id->toLongLong() == kFirstOperator) {
                for (QStringView column : {u"FirstName", u"LastName", u"NicName", u"AccessLevel"}) {
                    const std::optional<QVariant> now = valueOf(row.newValues, column);
                    // Only columns the row actually writes are compared, and writing an equal
                    // value back is allowed.
                    if (now && *now != valueOf(row.oldValues, column).value_or(QVariant()))
                        refuse(ServerMessage::FirstOperatorKept, {},
                               QStringLiteral("Operator 1 keeps its names, user name and level"));
                }
            }
            collectName(row.newValues, false, names);
            collectLevel(row, false, writes);
            break;
        }
        case DeltaRow::Op::Delete:
            // A delete without an old UserID reads as 0 and so is not protected.
            if (valueOf(row.oldValues, u"UserID").value_or(QVariant()).toLongLong() == kFirstOperator)
                refuse(ServerMessage::FirstOperatorKept, {}, QStringLiteral("Operator 1 cannot be deleted"));
            break;
        }
    }
    return delta;
}

QString checkOperatorWrites(PeriodDb &db, const OperatorWrites &writes)
{
    for (const auto &[name, level] : writes.levels) {
        // An empty result gives an invalid QVariant, meaning no such level row.
        if (!queryValue(db, uR"(SELECT 1 FROM "AccessLevel" WHERE "AccessLevel" = ?)"_s, {level}).isValid())
            refuse(ServerMessage::OperatorNeedsLevel, {name},
                   QStringLiteral("Operator \"%1\": access level %2 does not exist").arg(name).arg(level));
    }
    for (const QString &name : writes.names) {
        const QVariant count = queryValue(
            db, uR"(SELECT COUNT(*) FROM "Operators" WHERE "NicName" = ? COLLATE NOCASE)"_s, {name});
        // Runs after the rows are written, so the operator's own row counts once; a second match,
        // compared without case, means another operator has the name.
        if (count.toLongLong() > 1)
            return operatorNameTakenText();
    }
    // Empty text means every name is unique; a taken name is answered as text rather than refused.
    return QString();
}

} // namespace korvalis

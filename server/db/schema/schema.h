#pragma once

#include <QString>

namespace korvalis {

class PeriodDb;

// The tables of a period database and the rows its template starts with.
//
// Types: money and every other whole number INTEGER (64-bit), small numbers
// SMALLINT, quantities and factors REAL, dates INTEGER yyyymmdd, yes/no
// columns BOOLEAN NOT NULL DEFAULT 0, date-times DATETIME. Texts are
// TEXT(n) COLLATE NOCASE, the size kept in the declared type because clients
// read it back as the field size; a text without size has no limit. Numeric
// columns default to 0 except keys.
namespace schema {

// The number of tables.
inline constexpr int TableCount = 61;

// CREATE TABLE and CREATE INDEX statements of every table, in one script.
const char *tablesSql();

// The CREATE statements of the stored reports' tables (Reports, ReportParam
// and its index), the same text as in tablesSql(): a reports definitions file
// is made with them.
const char *reportTablesSql();

// The fixed rows of the template other than the chart of accounts and the
// first administrator: Init, info, the administrators' access level, the main
// storage, the miscellaneous party and its group, and the cheque rows a
// cleared period keeps.
const char *seedSql();

// Creates every table and index on an empty database.
bool createTables(PeriodDb &db, QString *error = nullptr);

// Adds the indexes that period files made from older templates lack (the
// covering index of the balances, "AccDetail_Balance"). A file that has them
// is only looked at, not written. False with the database's message when one
// is missing and cannot be made (a read-only or busy file).
bool addMissingIndexes(PeriodDb &db, QString *error = nullptr);

// Widens the columns that older templates made narrower than the template
// does now: the voucher editor's scratch description (AccTrash.Descr, 50
// then, 255 as AccDetail.Descr now) and the party groups' whole discount
// percent (CustGroup.DarsadTakhfif, a fraction now: 2.5 %), their rows
// kept. A file that has them is
// only looked at, not written. False with the database's message when the
// change cannot be made (a read-only or busy file); nothing changes then.
bool widenOlderColumns(PeriodDb &db, QString *error = nullptr);

// Adds the columns that older templates lack: the operator of a temporary
// invoice's party name (FactCName.UserID; the names stored before keep 0,
// no operator). A file that has them is only looked at, not written. False
// with the database's message when one cannot be added (a read-only or
// busy file); nothing changes then.
bool addOlderColumns(PeriodDb &db, QString *error = nullptr);

// A fresh identity for a period file (info.PeriodID): a new period gets
// one, a copy of a period keeps its own.
QString newPeriodIdentity();

// Gives a period file without an identity (no PeriodID in its info row, or
// an empty one: made before periods had one, or cleared by hand) `identity`,
// a fresh one when that is empty (a restored copy takes the identity of the
// period it replaces). A file that has one is only looked at, not written.
// False with the database's message when it cannot be written (a read-only
// or busy file); nothing changes then.
bool addPeriodIdentity(PeriodDb &db, QString *error = nullptr, const QString &identity = QString());

// Writes the template's rows: the fixed groups and ledger accounts, the rows
// of seedSql() and the first administrator (user 1, level 1) whose password
// is stored in the hashed form of GetPassword1. Runs inside the caller's
// transaction.
bool seedTemplate(PeriodDb &db, const QString &adminPassword, QString *error = nullptr);

// The first administrator's user name.
QString administratorName();

// Whether `number` is one of the template's fixed account groups (`group`
// true) or ledger accounts: the server posts to them by number, so they
// stay in every period under their numbers.
bool isFixedAccount(int number, bool group);

} // namespace schema

} // namespace korvalis

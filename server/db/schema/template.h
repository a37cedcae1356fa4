#pragma once

#include <QString>
#include <functional>

namespace korvalis {

// The empty template "EmptyDB/KORVALIS.db" and the period files
// "DB/KORVALIS<n>.db" made from it, in the home folder.
//
// Files are written whole or not at all: each is first written to a hidden
// temporary file in its own folder and moved to its name only when complete;
// on failure the temporary file is removed and the message names the file
// that could not be written. New files are readable by their owner only.

// "KORVALIS.db", the template's file name.
QString templateFileName();

// The template of this home: <home>/EmptyDB/KORVALIS.db.
QString templatePath();

// Whether a file name is that of a period file: "KORVALIS", a serial number
// and ".db", letter case ignored.
bool isPeriodFileName(const QString &fileName);

// Writes a fresh template to `file` (replacing one that is there): every
// table, the fixed chart of accounts and the first rows, with the first
// administrator's password `adminPassword` (empty unless the server's setting
// gives one) stored hashed.
bool buildTemplate(const QString &file, const QString &adminPassword, QString *error = nullptr);

// The command "ostravel --make-template DIR": writes DIR/KORVALIS.db,
// creating DIR when missing.
bool makeTemplate(const QString &dir, const QString &adminPassword, QString *error);

// Builds the home's template when it is missing; an existing one is kept.
bool ensureTemplate(const QString &adminPassword, QString *error = nullptr);

class PeriodDb;

// What a new period file gets besides its info row, written on its own
// connection in the same transaction (the operators of the period it
// follows); false with the reason in *reason fails the creation.
using PeriodFill = std::function<bool(PeriodDb &file, QString *reason)>;

// Creates a period file from the home's template under the lowest serial
// number that is free in DB/ (with KORVALIS1.db and KORVALIS3.db there, it is
// KORVALIS2.db), with the period's title, first and last dates and a fresh
// identity (PeriodID) in its info row, and what `fill` writes. The file takes
// its name only once all of it is written. An existing file is never
// overwritten. *path receives the new file.
bool createPeriod(const QString &title, int startDate, int endDate, QString *path, QString *error = nullptr,
                  const PeriodFill &fill = {});

// When DB/ holds no period file yet: builds the template if needed and
// creates the first period file (*path receives it). With a period file
// present nothing is done and *path is empty.
bool ensureFirstPeriod(const QString &title, int startDate, int endDate, const QString &adminPassword,
                       QString *path, QString *error = nullptr);

} // namespace korvalis

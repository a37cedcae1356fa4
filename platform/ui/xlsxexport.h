#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>

namespace korvalis {

// One sheet to export: a title row, then rowCount rows of cells read
// through `cell` (row and column from 0).
struct XlsxSheet
{
    QStringList headers;
    int rowCount = 0;
    std::function<QVariant(int row, int column)> cell;
    bool rightToLeft = true;
};

// Writes an .xlsx workbook of one sheet through libxlsxwriter.
//
// Cells are typed: numbers (integers, doubles) become number cells, Booleans
// Boolean cells, null values stay blank, and everything else is written as a
// text cell, never as a formula, whatever its first character. Whole numbers
// beyond 2^53, which a spreadsheet cannot hold exactly, and non-finite values
// are written as their text.
//
// The workbook is written to a temporary file in the target's folder and
// renamed over the target only after the whole file was written; on failure
// the target is left as it was and *error says what went wrong.
bool writeXlsx(const QString &path, const XlsxSheet &sheet, QString *error = nullptr);

} // namespace korvalis

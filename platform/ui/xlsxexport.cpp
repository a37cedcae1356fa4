/*
 * Writes one sheet into an .xlsx workbook. The sheet's size is checked against the library's
 * limits, then a hidden temporary name is reserved beside the target. The workbook built on that
 * name takes the titles in row 0 and the data rows below, each cell pulled through the callback
 * and typed by its variant type, while column widths grow. Closing the workbook writes the file,
 * which then gets its mode and is renamed over the target; every failure after the reservation
 * goes through discard, which deletes the temporary file.
 */
#include "platform/ui/xlsxexport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <sys/stat.h>
#include <xlsxwriter.h>

namespace korvalis {

namespace {

// Longest text a cell can hold.
constexpr qsizetype kMaxCellText = 32767;
// Largest whole number a spreadsheet's double holds exactly.
constexpr qint64 kMaxExactInteger = qint64(1) << 53;
// Column widths, in characters.
constexpr int kMinColumnWidth = 8;
constexpr int kMaxColumnWidth = 60;

// Cuts text to the cell limit in UTF-16 units without splitting a surrogate pair: in a 32768-unit
// string whose units 32766 and 32767 form a pair, the cut keeps the high half, which is then
// dropped, leaving 32766 units.
QString cellText(QString text)
{
    if (text.size() > kMaxCellText) {
        text.truncate(kMaxCellText);
        if (text.back().isHighSurrogate())
            text.chop(1);
    }
    return text;
}

// Deleter for the workbook pointer, so that each early return hands the workbook to
// workbook_close.
struct WorkbookCloser
{
    void operator()(lxw_workbook *wb) const
    {
        if (wb)
            workbook_close(wb);
    }
};

QString describe(lxw_error err)
{
    return QString::fromUtf8(lxw_strerror(err));
}

// Mode for a new file under the process's umask, or the mode of the file
// being replaced.
void setFinalPermissions(const QString &tmp, const QString &target)
{
    struct stat st;
    const QByteArray targetPath = QFile::encodeName(target);
    mode_t mode;
    if (::stat(targetPath.constData(), &st) == 0) {
        mode = st.st_mode & 07777;
    } else {
        // The umask can only be read by setting it, so it is set to 0 and put back at once; a mask
        // of 022 gives a mode of 0644.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    ::chmod(QFile::encodeName(tmp).constData(), mode);
}

} // namespace

bool writeXlsx(const QString &path, const XlsxSheet &sheet, QString *error)
{
    auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        return false;
    };

    const int columns = int(sheet.headers.size());
    // The size checks run before any file exists, so they use fail, which leaves the disk
    // untouched.
    if (columns > LXW_COL_MAX)
        return fail(QStringLiteral("too many columns (%1)").arg(columns));
    // The title row needs one row more than rowCount; the sum is taken in 64 bits so a rowCount at
    // the int limit cannot overflow.
    if (sheet.rowCount < 0 || qint64(sheet.rowCount) + 1 > LXW_ROW_MAX)
        return fail(QStringLiteral("too many rows (%1)").arg(sheet.rowCount));

    const QFileInfo target(path);
    const QString targetPath = target.absoluteFilePath();
    if (target.isDir())
        return fail(QStringLiteral("%1 is a folder").arg(targetPath));

    // Reserve a unique name beside the target, so that the final rename stays
    // within one file system.
    QTemporaryFile reserve(target.absolutePath() + QStringLiteral("/.") + target.fileName() +
                           QStringLiteral(".XXXXXX"));
    // Kept on close: the name stays reserved on disk for workbook_new, which writes its own file
    // at that path.
    reserve.setAutoRemove(false);
    if (!reserve.open())
        return fail(QStringLiteral("cannot create a file in %1: %2")
                        .arg(target.absolutePath(), reserve.errorString()));
    const QString tmpPath = reserve.fileName();
    reserve.close();
    auto discard = [&tmpPath](const QString &why, QString *err) {
        QFile::remove(tmpPath);
        if (err)
            *err = why;
        return false;
    };

    const QByteArray tmpName = QFile::encodeName(tmpPath);
    std::unique_ptr<lxw_workbook, WorkbookCloser> book(workbook_new(tmpName.constData()));
    if (!book)
        return discard(QStringLiteral("cannot start the workbook %1").arg(tmpPath), error);
    lxw_worksheet *ws = workbook_add_worksheet(book.get(), nullptr);
    if (!ws)
        return discard(QStringLiteral("cannot add a sheet"), error);
    if (sheet.rightToLeft)
        worksheet_right_to_left(ws);

    QList<int> widths(columns, kMinColumnWidth);
    // Widths only grow: a cell asks for its length plus 2, capped at 60, and never below the
    // column's current width. With width 8, 20 characters give 22, 3 characters leave 8, and 100
    // give 60.
    auto widen = [&widths](int column, qsizetype chars) {
        widths[column] =
            std::clamp(int(std::min<qsizetype>(chars + 2, kMaxColumnWidth)), widths[column], kMaxColumnWidth);
    };
    auto writeText = [&](lxw_row_t row, int column, const QString &value) {
        const QString text = cellText(value);
        widen(column, text.size());
        return worksheet_write_string(ws, row, lxw_col_t(column), text.toUtf8().constData(), nullptr);
    };

    for (int c = 0; c < columns; ++c) {
        const lxw_error err = writeText(0, c, sheet.headers.at(c));
        if (err != LXW_NO_ERROR)
            return discard(QStringLiteral("title of column %1: %2").arg(c + 1).arg(describe(err)), error);
    }

    for (int r = 0; r < sheet.rowCount; ++r) {
        const lxw_row_t row = lxw_row_t(r + 1);
        for (int c = 0; c < columns; ++c) {
            // Without a callback every data cell stays blank.
            const QVariant v = sheet.cell ? sheet.cell(r, c) : QVariant();
            lxw_error err = LXW_NO_ERROR;
            switch (v.typeId()) {
            case QMetaType::UnknownType:
            case QMetaType::Nullptr:
                break;
            case QMetaType::Bool:
                err = worksheet_write_boolean(ws, row, lxw_col_t(c), v.toBool(), nullptr);
                break;
            case QMetaType::Int:
            case QMetaType::UInt:
            case QMetaType::Long:
            case QMetaType::ULong:
            case QMetaType::LongLong:
            case QMetaType::Short:
            case QMetaType::UShort:
            case QMetaType::SChar:
            case QMetaType::UChar: {
                // Integers beyond ±2^53 lose digits as doubles, so 9007199254740993 is written as
                // text.
                const qint64 n = v.toLongLong();
                if (n > kMaxExactInteger || n < -kMaxExactInteger)
                    err = writeText(row, c, QString::number(n));
                else {
                    widen(c, QString::number(n).size());
                    err = worksheet_write_number(ws, row, lxw_col_t(c), double(n), nullptr);
                }
                break;
            }
            case QMetaType::ULongLong: {
                const quint64 n = v.toULongLong();
                if (n > quint64(kMaxExactInteger))
                    err = writeText(row, c, QString::number(n));
                else {
                    widen(c, QString::number(n).size());
                    err = worksheet_write_number(ws, row, lxw_col_t(c), double(n), nullptr);
                }
                break;
            }
            case QMetaType::Double:
            case QMetaType::Float: {
                const double d = v.toDouble();
                // NaN and infinities have no number cell, so the variant's text is written
                // instead.
                if (!std::isfinite(d))
                    err = writeText(row, c, v.toString());
                else {
                    // Width is judged on 15 significant digits: 1/3 prints as 0.333333333333333,
                    // 17 characters, asking for width 19.
                    widen(c, QString::number(d, 'g', 15).size());
                    err = worksheet_write_number(ws, row, lxw_col_t(c), d, nullptr);
                }
                break;
            }
            default:
                // Null variants of other types stay blank; the rest are written as their text.
                if (v.isNull())
                    break;
                err = writeText(row, c, v.toString());
                break;
            }
            // One failed cell abandons the whole file; the message counts data rows from 1,
            // leaving out the title row.
            if (err != LXW_NO_ERROR)
                return discard(
                    QStringLiteral("row %1, column %2: %3").arg(r + 1).arg(c + 1).arg(describe(err)), error);
        }
    }

    for (int c = 0; c < columns; ++c)
        worksheet_set_column(ws, lxw_col_t(c), lxw_col_t(c), widths.at(c), nullptr);

    // Released first so the deleter does not close it again; workbook_close is where the file is
    // actually written, so its error is the write error.
    const lxw_error closed = workbook_close(book.release());
    if (closed != LXW_NO_ERROR)
        return discard(QStringLiteral("cannot write %1: %2").arg(tmpPath, describe(closed)), error);

    // The mode is set before the rename, so the target never appears with the temporary file's own
    // permissions.
    setFinalPermissions(tmpPath, targetPath);
    if (::rename(tmpName.constData(), QFile::encodeName(targetPath).constData()) != 0)
        return discard(QStringLiteral("cannot replace %1: %2")
                           .arg(targetPath, QString::fromLocal8Bit(std::strerror(errno))),
                       error);
    return true;
}

} // namespace korvalis

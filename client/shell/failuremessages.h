#pragma once

#include <QString>
#include <exception>

namespace korvalis {

// What the operator reads of a failure: the handler of unhandled errors
// (TMainForm::AppException) and every window that shows a failure ask here.
// The server's answers reach the operator in the catalogue's words, never in
// the server's own English and never with a path of either machine; the
// detail belongs in the error log, which the caller writes (AddException).
//
// - A text of the server in Persian (a refusal naming a catalogue message)
//   stands as it is, every path in it cut to the file's name. Whether a
//   text is Persian is judged without its paths: English with a path of
//   Persian folders is English.
// - A known refusal of the server shows the catalogue message it stands for
//   (the next fiscal period missing or not usable: client message 119).
// - The server not answering in time: shared message 101.
// - Any other text of the server: shared message 73 ("امكان انجام عمليات
//   مورد نظر وجود ندارد.").
// - A failure of the client itself: its own text, every path in it cut to
//   the file's name.
//
//     } catch (const std::exception &e) {
//         AddException(QString::fromUtf8(e.what()));
//         MB->ShowMessage(failureMessage(e));
//     }
QString failureMessage(const std::exception &failure);

// The same for a text the server answered in place of an exception (the
// error of one row of an apply).
QString serverFailureMessage(const QString &text);

// `text` with every absolute path in it cut to its last part
// ("/home/a/DB/KORVALIS2.db is missing" reads "KORVALIS2.db is missing").
// Folders and files may hold blanks, so a path runs to a known end: ".db",
// a quote, a line break, the next path or the end of the text.
QString withoutMachinePaths(const QString &text);

} // namespace korvalis

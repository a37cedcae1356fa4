#pragma once

#include <QString>
#include <exception>

namespace korvalis {

// What the operator reads of a failure: the handler of unhandled errors
// (TMainForm::AppException) and every window that shows a failure ask here.
// The server answers in a catalogue's words (Persian, a file named by its
// name where one is meant) and keeps its technical text and its paths in
// its own log; what is left to decide here:
//
// - An answer of the server (a ServerError it sent): the message it was
//   told in.
// - The server not answering in time, or the connection lost: shared
//   message 101.
// - Anything else that is not written for the operator (a reply the client
//   cannot read, the client's own check of a call, a failure of the client
//   in technical words): shared message 73 ("امكان انجام عمليات مورد نظر
//   وجود ندارد.").
// - A failure of the client itself in its own Persian words: its text.
//
//     } catch (const std::exception &e) {
//         AddException(QString::fromUtf8(e.what()));
//         MB->ShowMessage(failureMessage(e));
//     }
QString failureMessage(const std::exception &failure);

// The same for a text the server answered in place of an exception (the
// error of one row of an apply).
QString serverFailureMessage(const QString &text);

} // namespace korvalis

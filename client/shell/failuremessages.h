#pragma once

#include "platform/core/wire/frame.h"

#include <QString>
#include <exception>

namespace korvalis {

// What the operator reads of a failure: the handler of unhandled errors
// (TMainForm::AppException) and every window that shows a failure ask here.
// The server answers in a catalogue's words (Persian, a file named by its
// name where one is meant) and keeps its technical text and its paths in
// its own log; what is left to decide here, by how the failure was made and
// never by its letters:
//
// - An answer of the server with the number of a catalogue's message
//   (shared, the client's or the server's own): the message it was told in.
// - The server not answering in time, or the connection lost: shared
//   message 101.
// - Anything else (a reply the client cannot read, the client's own check
//   of a call, an answer without a catalogue's number, any other exception
//   of the client): shared message 73 ("امكان انجام عمليات مورد نظر وجود
//   ندارد."). The client's own messages are shown from its catalogue by
//   the code that meets them, not thrown.
//
//     } catch (const std::exception &e) {
//         AddException(QString::fromUtf8(e.what()));
//         MB->ShowMessage(failureMessage(e));
//     }
QString failureMessage(const std::exception &failure);

// The same for a failure the server answered in place of an exception (the
// error of one row of an apply, UpdateError::failure).
QString serverFailureMessage(const wire::Failure &failure);

} // namespace korvalis

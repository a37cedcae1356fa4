#pragma once

#include <QString>
#include <functional>

namespace korvalis::test {

// Runs f and answers the message of the server error it raised (what the
// operator is told); empty when it raised none. Other exceptions go on to
// the test.
QString serverMessage(const std::function<void()> &f);

// Runs f and answers what the server's error log gained while it ran, when
// it raised a server error: the technical text of the failure (the last
// entry), which the client is not told. The log is this process's own, so
// this serves the in-process server. Empty when f raised none; the message
// when the log gained nothing.
QString serverDetail(const std::function<void()> &f);

} // namespace korvalis::test

#pragma once

#include <QString>
#include <functional>

namespace korvalis::test {

// Runs f and answers the message of the server error it raised (what the
// operator is told); empty when it raised none. Other exceptions go on to
// the test.
QString serverMessage(const std::function<void()> &f);

// Runs f and answers what the server said of the failure it raised: the
// message, or, where the client was told shared message 73 in place of a
// technical text or a message of the server's own catalogue, the text or
// detail as the server's error log got it (its first new entry). The log is this process's own, so this
// serves the in-process server. Empty when f raised no server error.
QString serverDetail(const std::function<void()> &f);

// Runs f and answers the first entry the server's error log gained while f
// failed with a server error (a refusal's detail beside the catalogue
// message the client was told); empty when f raised none or the log gained
// nothing.
QString serverLogged(const std::function<void()> &f);

} // namespace korvalis::test

#pragma once

#include <QString>
#include <functional>

namespace korvalis::test {

// Runs f and answers the message of the server error it raised; empty when
// it raised none. Other exceptions go on to the test.
QString serverMessage(const std::function<void()> &f);

} // namespace korvalis::test

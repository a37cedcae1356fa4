#include "tests/support/servermessage.h"

#include "platform/core/wire/client.h"

namespace korvalis::test {

QString serverMessage(const std::function<void()> &f)
{
    try {
        f();
    } catch (const ServerError &e) {
        return e.message();
    }
    return QString();
}

} // namespace korvalis::test

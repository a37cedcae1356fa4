/*
 * Turns SIGTERM and SIGINT into the stopRequested Qt signal: the handler writes the signal number
 * as one byte into a shared socket pair, and a notifier on the read end emits it on the event
 * loop.
 */
#include "platform/core/stopsignals.h"

#include <QSocketNotifier>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace korvalis {

namespace {

int g_pair[2] = {-1, -1};

void onSignal(int number)
{
    const char c = char(number);
    [[maybe_unused]] const ssize_t n = ::write(g_pair[1], &c, 1);
}

} // namespace

StopSignals::StopSignals(QObject *parent) : QObject(parent)
{
    // A pair already open means another instance lives; this one then stays uninstalled, with no
    // notifier.
    if (g_pair[0] >= 0 || ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_pair) != 0)
        return;
    ::fcntl(g_pair[1], F_SETFL, O_NONBLOCK); // a handler never blocks
    m_notifier = new QSocketNotifier(g_pair[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, [this] {
        char c = 0;
        if (::read(g_pair[0], &c, 1) == 1)
            emit stopRequested(int(c));
    });
    struct sigaction sa = {};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);
}

StopSignals::~StopSignals()
{
    if (!m_notifier)
        return;
    // The defaults come back before the pair closes, so a late signal never writes to a closed
    // descriptor.
    std::signal(SIGTERM, SIG_DFL);
    std::signal(SIGINT, SIG_DFL);
    delete m_notifier;
    ::close(g_pair[0]);
    ::close(g_pair[1]);
    g_pair[0] = g_pair[1] = -1;
}

} // namespace korvalis

#pragma once

// Clients of an in-process server for the posting benchmarks: each client
// logs in as its own operator ("OP<id>", password "PW"), then all of them
// post at once.

#include "platform/core/handshake.h"
#include "platform/core/wire/client.h"

#include <QElapsedTimer>
#include <atomic>
#include <cstdio>
#include <functional>
#include <latch>
#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

namespace bench {

// A client logged in as operator `userId`; throws std::runtime_error when it
// cannot connect or log in.
inline std::unique_ptr<korvalis::WireClient> loggedInClient(quint16 port, const QByteArray &key, int userId)
{
    auto c = std::make_unique<korvalis::WireClient>();
    QString error;
    if (!c->connectToServer(QStringLiteral("127.0.0.1"), port, key, &error))
        throw std::runtime_error(error.toStdString());
    QVariantList hello{korvalis::kHandshakeValue};
    c->call(QStringLiteral("ExportAll"), hello);
    QVariantList login{QStringLiteral("OP%1").arg(userId), QStringLiteral("PW")};
    if (c->call(QStringLiteral("Login"), login).toInt() != userId)
        throw std::runtime_error(QStringLiteral("login of operator %1 failed").arg(userId).toStdString());
    return c;
}

// Nanoseconds for `total` postings by `clients` clients at once (operators
// 2, 3, ...): client s posts numbers s, s + clients, s + 2 * clients, ...
// The clients connect and log in before the clock starts; `clock`, when
// given, is called as it starts (true) and as it stops (false). Throws
// std::runtime_error, once every client has stopped, when any of them failed
// (each failure is printed).
inline qint64 concurrentPostingNs(quint16 port, const QByteArray &key, int clients, int total,
                                  const std::function<void(korvalis::WireClient &, int)> &post,
                                  const std::function<void(bool)> &clock = {})
{
    std::vector<std::thread> threads;
    std::atomic<bool> failed{false};
    std::latch ready(clients + 1);
    std::latch go(1);
    for (int s = 0; s < clients; ++s) {
        threads.emplace_back([&, s] {
            std::unique_ptr<korvalis::WireClient> c;
            try {
                c = loggedInClient(port, key, s + 2);
            } catch (const std::exception &e) {
                std::fprintf(stderr, "%s\n", e.what());
                failed = true;
            }
            ready.count_down();
            go.wait();
            try {
                for (int k = s; c && k < total; k += clients)
                    post(*c, k);
            } catch (const std::exception &e) {
                std::fprintf(stderr, "%s\n", e.what());
                failed = true;
            }
        });
    }
    ready.arrive_and_wait();
    if (clock)
        clock(true);
    QElapsedTimer t;
    t.start();
    go.count_down();
    for (auto &th : threads)
        th.join();
    const qint64 ns = t.nsecsElapsed();
    if (clock)
        clock(false);
    if (failed)
        throw std::runtime_error("a posting failed");
    return ns;
}

} // namespace bench

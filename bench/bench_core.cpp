// Cost of the date conversion, the amount in words and the amount text:
// nanoseconds per call and milliseconds per million calls.

#include "common/core/jalali.h"
#include "common/core/numbers.h"

#include <QDate>
#include <QElapsedTimer>
#include <cstdio>
#include <functional>

using namespace korvalis;

namespace {

constexpr int kCalls = 1000000;

// Runs `body` kCalls times (after a short warm-up) and prints its cost.
void measure(const char *name, const std::function<qint64(int)> &body)
{
    qint64 sink = 0;
    for (int i = 0; i < kCalls / 100; ++i)
        sink += body(i);
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < kCalls; ++i)
        sink += body(i);
    const qint64 ns = timer.nsecsElapsed();
    std::printf("%-12s %8.1f ns/call %9.1f ms per million (check %lld)\n", name, double(ns) / kCalls,
                double(ns) / 1e6 * (1000000.0 / kCalls), static_cast<long long>(sink));
}

} // namespace

int main()
{
    const QDate first(2000, 1, 1);
    measure("ConvertDate", [&](int i) { return qint64(ConvertDate(first.addDays(i % 40000))); });
    measure("GetNum", [](int i) { return GetNum(qint64(i) * 7919 * 1000003).size(); });
    measure("IntToStr1", [](int i) { return IntToStr1(qint64(i) * 7919 * 1000003).size(); });
    return 0;
}

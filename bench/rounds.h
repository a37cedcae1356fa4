#pragma once

// Measuring that holds on a noisy machine: both sides of a comparison are
// timed in alternating rounds (A, B, A, B, ...), and the ratio of each round
// is reported as its median and its minimum, with the machine's load, so a
// burst of other work shows as a spread rather than as a false figure.

#include <QElapsedTimer>
#include <QFile>
#include <QString>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <thread>
#include <vector>

namespace bench {

// The load averages of /proc/loadavg and the processor count.
inline QString machineLoad()
{
    QFile f(QStringLiteral("/proc/loadavg"));
    QString load = QStringLiteral("unknown");
    if (f.open(QIODevice::ReadOnly))
        load = QString::fromLatin1(f.readAll()).section(u' ', 0, 2);
    return QStringLiteral("load %1 on %2 processors").arg(load).arg(std::thread::hardware_concurrency());
}

inline void printLoad(const char *when)
{
    std::printf("  machine %s: %s\n", when, qPrintable(machineLoad()));
}

// Seconds one call of `work` takes.
inline double seconds(const std::function<void()> &work)
{
    QElapsedTimer t;
    t.start();
    work();
    return double(t.nsecsElapsed()) / 1e9;
}

// The seconds of each of `rounds` calls of `work`, round by round.
inline std::vector<double> roundTimes(int rounds, const std::function<void()> &work)
{
    std::vector<double> times;
    for (int r = 0; r < rounds; ++r)
        times.push_back(seconds(work));
    return times;
}

inline double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n == 0 ? 0 : (n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2);
}

struct Comparison
{
    std::vector<double> a; // seconds of each round of side A
    std::vector<double> b;
    // a[i] / b[i], round by round
    std::vector<double> ratios() const
    {
        std::vector<double> r;
        for (size_t i = 0; i < a.size() && i < b.size(); ++i)
            r.push_back(b[i] > 0 ? a[i] / b[i] : 0);
        return r;
    }
};

// Runs `rounds` alternating rounds of A then B (which side goes first
// alternates too).
inline Comparison alternate(int rounds, const std::function<void()> &sideA,
                            const std::function<void()> &sideB)
{
    Comparison c;
    for (int i = 0; i < rounds; ++i) {
        if (i % 2 == 0) {
            c.a.push_back(seconds(sideA));
            c.b.push_back(seconds(sideB));
        } else {
            c.b.push_back(seconds(sideB));
            c.a.push_back(seconds(sideA));
        }
    }
    return c;
}

// One line: the label, A's and B's median time per unit (ms), and the ratio
// A/B as median and minimum over the rounds; with a goal (the largest ratio
// allowed), the goal and whether the median meets it.
inline void printComparison(const char *label, const Comparison &c, double units = 1, double goal = 0)
{
    const std::vector<double> r = c.ratios();
    std::printf("  %-40s %10.3f ms %10.3f ms   ratio median %5.2fx  min %5.2fx", label,
                median(c.a) * 1000 / units, median(c.b) * 1000 / units, median(r),
                r.empty() ? 0 : *std::min_element(r.begin(), r.end()));
    if (goal > 0)
        std::printf("   goal <= %.2fx %s", goal, median(r) <= goal ? "met" : "MISSED");
    std::printf("\n");
}

// The same for sides that time themselves (setting up outside the clock):
// each returns the seconds its timed part took.
inline Comparison alternateTimed(int rounds, const std::function<double()> &sideA,
                                 const std::function<double()> &sideB)
{
    Comparison c;
    for (int i = 0; i < rounds; ++i) {
        if (i % 2 == 0) {
            c.a.push_back(sideA());
            c.b.push_back(sideB());
        } else {
            c.b.push_back(sideB());
            c.a.push_back(sideA());
        }
    }
    return c;
}

// Rounds of several sides that time themselves: each round runs every side
// once, the first side of a round rotating from round to round. The seconds
// of side i are result[i], round by round.
inline std::vector<std::vector<double>> rotateTimed(int rounds,
                                                    const std::vector<std::function<double()>> &sides)
{
    std::vector<std::vector<double>> seconds(sides.size());
    for (int i = 0; i < rounds; ++i) {
        for (size_t k = 0; k < sides.size(); ++k) {
            const size_t side = (k + size_t(i)) % sides.size();
            seconds[side].push_back(sides[side]());
        }
    }
    return seconds;
}

} // namespace bench

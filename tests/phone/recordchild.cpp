// recordchild: records a known run of samples in real time, as a line's
// recorder does, for the test that kills it in the middle. Sample i of the
// run is recordedSample(i) (tests/phone/recordpattern.h). After each 20 ms
// frame it prints the count of samples written so far, one number a line.
//
// recordchild FILE [ulaw]

#include "platform/core/wavefile.h"
#include "recordpattern.h"

#include <QString>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fputs("usage: recordchild FILE [ulaw]\n", stderr);
        return 2;
    }
    korvalis::WaveRecording rec;
    QString error;
    if (!rec.open(QString::fromLocal8Bit(argv[1]), argc > 2 && std::strcmp(argv[2], "ulaw") == 0, &error)) {
        std::fprintf(stderr, "recordchild: %s\n", qPrintable(error));
        return 1;
    }
    std::int64_t written = 0;
    for (;;) {
        std::int16_t frame[160];
        for (int i = 0; i < 160; ++i)
            frame[i] = recordedSample(written + i);
        if (!rec.write(frame, 160, &error)) {
            std::fprintf(stderr, "recordchild: %s\n", qPrintable(error));
            return 1;
        }
        written += 160;
        std::printf("%lld\n", static_cast<long long>(written));
        std::fflush(stdout);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

#pragma once

#include <cstdint>

// Sample i of the run that recordchild records: a saw tooth that never
// repeats within a short recording's length, so a lost or moved sample shows.
inline std::int16_t recordedSample(std::int64_t i)
{
    return std::int16_t((i * 7) % 20011 - 10005);
}

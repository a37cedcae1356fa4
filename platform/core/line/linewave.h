#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace korvalis {

// G.711 companding of one 16-bit linear sample, both ways.
std::uint8_t linearToULaw(std::int16_t sample);
std::int16_t uLawToLinear(std::uint8_t code);
std::uint8_t linearToALaw(std::int16_t sample);
std::int16_t aLawToLinear(std::uint8_t code);

// Reads the samples of a prompt as 16-bit linear PCM: a RIFF wave file of
// 8000 samples per second, mono, either 16-bit PCM, mu-law or A-law. False,
// with the reason in `error`, for any other file.
bool readLineWave(const QString &path, std::vector<std::int16_t> &samples, QString *error);

// Reads a list of prompts one after the other into one run of samples.
bool readLineWaves(const QStringList &paths, std::vector<std::int16_t> &samples, QString *error);

// The 44-byte header of a wave file of 8000 samples per second, mono: 16-bit
// PCM, or mu-law (8 bits) when `ulaw`, with `dataBytes` bytes of samples.
QByteArray lineWaveHeader(bool ulaw, std::uint32_t dataBytes);

} // namespace korvalis

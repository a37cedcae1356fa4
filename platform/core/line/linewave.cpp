/*
 * Converts samples between 16-bit linear PCM and the two G.711 codes, reads 8 kHz mono wave
 * prompts as linear samples, and builds the header of the wave files that are written.
 * readLineWave walks the RIFF chunks, takes the sample format from the fmt chunk and decodes only
 * the first data chunk. It appends to the caller's vector, which lets readLineWaves join prompts
 * by calling it in turn. A header from lineWaveHeader passes every check readLineWave makes.
 */
#include "platform/core/line/linewave.h"

#include <QFile>
#include <QtEndian>

namespace korvalis {

namespace {

// Added (shifted right by two, as 33) to the magnitude before mu-law encoding and taken off again
// when decoding.
constexpr int kULawBias = 0x84;

// Little-endian fields of the header, read byte by byte. The callers have
// already checked that the bytes lie inside b; indexing keeps the reads
// within the array's bounds where the compiler can see it.
quint16 u16At(const QByteArray &b, qsizetype at)
{
    return quint16(quint8(b.at(at)) | quint8(b.at(at + 1)) << 8);
}

quint32 u32At(const QByteArray &b, qsizetype at)
{
    return quint32(u16At(b, at)) | quint32(u16At(b, at + 2)) << 16;
}

} // namespace

std::uint8_t linearToULaw(std::int16_t sample)
{
    static const int segEnd[8] = {0x3F, 0x7F, 0xFF, 0x1FF, 0x3FF, 0x7FF, 0xFFF, 0x1FFF};
    int value = sample >> 2;
    int mask = 0xFF;
    // Positive samples keep mask 0xFF, so the final XOR sets the top bit; negative ones use 0x7F
    // and leave it clear.
    if (value < 0) {
        value = -value;
        mask = 0x7F;
    }
    if (value > 8159)
        value = 8159;
    value += kULawBias >> 2;
    int segment = 0;
    // Picks the first segment whose end the biased magnitude does not pass; a zero sample gives
    // 33, stays in segment 0 and, with (33 >> 1) & 0x0F = 0, encodes as 0 ^ 0xFF = 0xFF.
    while (segment < 8 && value > segEnd[segment])
        ++segment;
    // A full-scale sample clips to 8159, and adding 33 gives 8192, past the last end 0x1FFF, so
    // the loudest samples take this branch.
    if (segment >= 8)
        return std::uint8_t(0x7F ^ mask);
    return std::uint8_t(((segment << 4) | ((value >> (segment + 1)) & 0x0F)) ^ mask);
}

std::int16_t uLawToLinear(std::uint8_t code)
{
    // Inverting undoes the encoder's XOR: 0xFF becomes 0 and decodes to (132 << 0) - 132 = 0.
    code = std::uint8_t(~code);
    const int sign = code & 0x80;
    const int exponent = (code >> 4) & 0x07;
    const int mantissa = code & 0x0F;
    const int value = (((mantissa << 3) + kULawBias) << exponent) - kULawBias;
    return std::int16_t(sign ? -value : value);
}

std::uint8_t linearToALaw(std::int16_t sample)
{
    static const int segEnd[8] = {0x1F, 0x3F, 0x7F, 0xFF, 0x1FF, 0x3FF, 0x7FF, 0xFFF};
    int value = sample >> 3;
    int mask = 0xD5; // positive
    if (value < 0) {
        mask = 0x55;
        // Negative magnitudes are taken one less, so -8 (shifted to -1) becomes 0, the same as a
        // zero sample.
        value = -value - 1;
    }
    int segment = 0;
    while (segment < 8 && value > segEnd[segment])
        ++segment;
    if (segment >= 8)
        return std::uint8_t(0x7F ^ mask);
    // The two lowest segments share one step size, so both shift by one; each higher segment
    // shifts by its own number.
    const int mantissa = segment < 2 ? (value >> 1) & 0x0F : (value >> segment) & 0x0F;
    return std::uint8_t(((segment << 4) | mantissa) ^ mask);
}

std::int16_t aLawToLinear(std::uint8_t code)
{
    code ^= 0x55;
    const int exponent = (code >> 4) & 0x07;
    const int mantissa = code & 0x0F;
    // Segment 0 decodes to the middle of its step: a zero sample encodes as 0xD5, which XOR 0x55
    // gives 0x80, and it decodes here to +8.
    int value = exponent == 0 ? (mantissa << 4) + 8 : ((mantissa << 4) + 0x108) << (exponent - 1);
    return std::int16_t((code & 0x80) ? value : -value);
}

bool readLineWave(const QString &path, std::vector<std::int16_t> &samples, QString *error)
{
    const auto fail = [&](const QString &why) {
        if (error)
            *error = QStringLiteral("%1: %2").arg(path, why);
        return false;
    };
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return fail(f.errorString());
    const QByteArray b = f.readAll();
    if (b.size() < 12 || !b.startsWith("RIFF") || b.mid(8, 4) != "WAVE")
        return fail(QStringLiteral("not a RIFF wave file"));
    int format = -1;
    qsizetype at = 12;
    while (at + 8 <= b.size()) {
        const QByteArray id = b.mid(at, 4);
        const qsizetype size = u32At(b, at + 4);
        const qsizetype body = at + 8;
        if (id == "fmt ") {
            // Only the first 16 bytes of the fmt body are read; any extra bytes are skipped with
            // the chunk's size.
            if (size < 16 || body + 16 > b.size())
                return fail(QStringLiteral("short format chunk"));
            const quint16 tag = u16At(b, body);
            const quint16 channels = u16At(b, body + 2);
            const quint32 rate = u32At(b, body + 4);
            const quint16 bits = u16At(b, body + 14);
            if (channels != 1 || rate != 8000)
                return fail(QStringLiteral("not 8000 samples per second, mono (%1 Hz, %2 channels)")
                                .arg(rate)
                                .arg(channels));
            // Wave format tags: 1 is linear PCM, 6 A-law and 7 mu-law; format keeps the tag, so 7
            // picks the mu-law decoder below.
            if (tag == 1 && bits == 16)
                format = 1;
            else if ((tag == 6 || tag == 7) && bits == 8)
                format = tag;
            else
                return fail(QStringLiteral("samples neither 16-bit PCM nor G.711 (format %1, %2 bits)")
                                .arg(tag)
                                .arg(bits));
        } else if (id == "data") {
            if (format < 0)
                return fail(QStringLiteral("samples before the format chunk"));
            // A data chunk longer than the file is cut to the bytes present; with 16-bit samples
            // an odd last byte is dropped.
            const qsizetype n = qMin(size, b.size() - body);
            const auto *data = reinterpret_cast<const std::uint8_t *>(b.constData() + body);
            if (format == 1) {
                for (qsizetype i = 0; i + 1 < n; i += 2)
                    samples.push_back(std::int16_t(qFromLittleEndian<quint16>(data + i)));
            } else {
                for (qsizetype i = 0; i < n; ++i)
                    samples.push_back(format == 7 ? uLawToLinear(data[i]) : aLawToLinear(data[i]));
            }
            return true;
        }
        // Chunk bodies are padded to an even length, so a 3-byte body moves on by 8 + 3 + 1 = 12
        // bytes.
        at = body + size + (size & 1);
    }
    return fail(QStringLiteral("no samples"));
}

bool readLineWaves(const QStringList &paths, std::vector<std::int16_t> &samples, QString *error)
{
    // Stops at the first file that fails; samples of the files before it stay in the vector.
    for (const QString &p : paths)
        if (!readLineWave(p, samples, error))
            return false;
    return true;
}

QByteArray lineWaveHeader(bool ulaw, std::uint32_t dataBytes)
{
    QByteArray wav;
    const auto u32 = [&](quint32 v) {
        char b[4];
        qToLittleEndian(v, b);
        wav.append(b, 4);
    };
    const auto u16 = [&](quint16 v) {
        char b[2];
        qToLittleEndian(v, b);
        wav.append(b, 2);
    };
    const quint16 bytes = ulaw ? 1 : 2;
    wav.append("RIFF", 4);
    // The RIFF size counts everything after its own field: 36 header bytes plus the samples, so
    // 2000 mu-law bytes give 2036.
    u32(36 + dataBytes);
    wav.append("WAVEfmt ", 8);
    u32(16);
    u16(ulaw ? 7 : 1);
    u16(1);
    u32(8000);
    u32(8000 * bytes);
    u16(bytes);
    u16(bytes * 8);
    wav.append("data", 4);
    u32(dataBytes);
    return wav;
}

} // namespace korvalis

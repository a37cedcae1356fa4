/*
 * Writes, measures and repairs wave files of line recordings. WaveRecording keeps a raw
 * descriptor: open() truncates the file, writes an empty header and leaves the offset at byte 44.
 * write() then appends converted samples with write(), while writeHeader() rewrites the 44 bytes
 * in place with pwrite(), about once a second, leaving the offset at the end. finish() writes the
 * last header and syncs. repairLineRecording() patches only the two size fields of a closed file
 * from its length.
 */
#include "platform/core/wavefile.h"

#include "platform/core/line/linewave.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QtEndian>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace korvalis {

namespace {

// The exact layout that repairLineRecording() accepts: RIFF, a 16-byte fmt chunk, and the data
// chunk's head at 36.
constexpr int kHeaderBytes = 44;
constexpr std::int64_t kHeaderIntervalMs = 1000;

// A monotonic clock, so a change of the wall clock neither delays nor hurries the header rewrite.
std::int64_t steadyMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

QString errnoText()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

// A little-endian field of a header, read byte by byte inside the array
// (the callers have checked its length), which keeps every compiler's bounds
// checks quiet.
quint32 le32At(const QByteArray &b, qsizetype at)
{
    return quint32(quint8(b.at(at))) | quint32(quint8(b.at(at + 1))) << 8 |
           quint32(quint8(b.at(at + 2))) << 16 | quint32(quint8(b.at(at + 3))) << 24;
}

// Writes all of `size` bytes at `offset`, or appends them when offset < 0.
bool writeAll(int fd, const char *data, std::size_t size, off_t offset = -1)
{
    // write() and pwrite() may take fewer bytes than asked; the loop moves past what was taken and
    // retries on EINTR. Example: 1000 bytes with 600 taken leave 400 at data+600 (and offset+600
    // for pwrite).
    while (size > 0) {
        const ssize_t n = offset < 0 ? ::write(fd, data, size) : ::pwrite(fd, data, size, offset);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        size -= std::size_t(n);
        if (offset >= 0)
            offset += n;
    }
    return true;
}

} // namespace

int waveDurationMs(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray head = f.read(44);
    if (head.size() < 44 || !head.startsWith("RIFF"))
        return 0;
    const quint32 byteRate = qFromLittleEndian<quint32>(head.constData() + 28);
    // The whole file, header included, counts at the header's byte rate: 16044 bytes at 16000
    // bytes per second give 1002 ms. A zero byte rate gives 0 and no division.
    return byteRate ? int(qMin<qint64>(f.size() * 1000 / byteRate, 60000)) : 0;
}

// ---- WaveRecording ------------------------------------------------------------------

WaveRecording::~WaveRecording()
{
    finish();
}

bool WaveRecording::open(const QString &file, bool ulaw, QString *error)
{
    // Reopening first closes any recording in progress with its final header.
    finish();
    const int fd =
        ::open(QFile::encodeName(file).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) {
        if (error)
            *error = QStringLiteral("%1: %2").arg(file, errnoText());
        return false;
    }
    m_fd = fd;
    m_file = file;
    m_ulaw = ulaw;
    m_bytes = 0;
    // pwrite() leaves the file offset at 0, so it is moved to byte 44 explicitly; the appends then
    // begin there.
    if (!writeHeader() || ::lseek(m_fd, kHeaderBytes, SEEK_SET) != kHeaderBytes) {
        if (error)
            *error = QStringLiteral("%1: %2").arg(file, errnoText());
        ::close(m_fd);
        m_fd = -1;
        return false;
    }
    return true;
}

bool WaveRecording::writeHeader()
{
    const QByteArray header = lineWaveHeader(m_ulaw, m_bytes);
    m_headerMs = steadyMs();
    return writeAll(m_fd, header.constData(), std::size_t(header.size()), 0);
}

bool WaveRecording::write(const std::int16_t *samples, std::size_t count, QString *error)
{
    if (m_fd < 0 || count == 0)
        return m_fd >= 0;
    // Mu-law takes one byte per sample, linear PCM two with the low byte first: sample -2 (0xFFFE)
    // becomes FE FF.
    std::vector<char> bytes(m_ulaw ? count : count * 2);
    for (std::size_t i = 0; i < count; ++i) {
        if (m_ulaw) {
            bytes[i] = char(linearToULaw(samples[i]));
        } else {
            const auto v = quint16(samples[i]);
            bytes[2 * i] = char(v & 0xFF);
            bytes[2 * i + 1] = char(v >> 8);
        }
    }
    // A wave file counts its samples in 32 bits: a recording stops growing
    // there (more than 37 hours of the line's 16-bit samples).
    if (std::uint64_t(m_bytes) + bytes.size() > 0xFFFFFFFFu - kHeaderBytes)
        return true;
    // The file's end is where the samples go: write() appends after the
    // header, the header itself goes in place with pwrite().
    if (!writeAll(m_fd, bytes.data(), bytes.size())) {
        if (error)
            *error = QStringLiteral("%1: %2").arg(m_file, errnoText());
        return false;
    }
    m_bytes += std::uint32_t(bytes.size());
    // The header is rewritten only once a second has passed since its last writing, so a steady
    // run of small writes costs one pwrite per second.
    if (steadyMs() - m_headerMs >= kHeaderIntervalMs && !writeHeader()) {
        if (error)
            *error = QStringLiteral("%1: %2").arg(m_file, errnoText());
        return false;
    }
    return true;
}

void WaveRecording::finish()
{
    if (m_fd < 0)
        return;
    writeHeader();
    ::fdatasync(m_fd);
    ::close(m_fd);
    m_fd = -1;
}

// ---- repair ----------------------------------------------------------------------------

bool repairLineRecording(const QString &path, QString *error)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = f.read(kHeaderBytes);
    const qint64 size = f.size();
    f.close();
    if (head.size() < kHeaderBytes || !head.startsWith("RIFF") || head.mid(8, 8) != "WAVEfmt " ||
        le32At(head, 16) != 16 || head.mid(36, 4) != "data")
        return false;
    // Format tag 1 is linear PCM and 7 is mu-law.
    const quint32 tag = le32At(head, 20) & 0xFFFF;
    if (tag != 1 && tag != 7)
        return false;
    // The data size is the file's length past the header, capped as in write(); the RIFF size adds
    // the 36 bytes after its own field. Example: an 8044-byte file gives data 8000 and RIFF 8036.
    const qint64 data = qMin<qint64>(size - kHeaderBytes, 0xFFFFFFFFu - kHeaderBytes);
    const quint32 riff = quint32(data + 36);
    // Sizes that already agree need no repair: false with no error.
    if (le32At(head, 40) == quint32(data) && le32At(head, 4) == riff)
        return false;
    QFile out(path);
    if (!out.open(QIODevice::ReadWrite)) {
        if (error)
            *error = QStringLiteral("%1: %2").arg(path, out.errorString());
        return false;
    }
    char field[4];
    qToLittleEndian(riff, field);
    bool ok = out.seek(4) && out.write(field, 4) == 4;
    qToLittleEndian(quint32(data), field);
    ok = ok && out.seek(40) && out.write(field, 4) == 4;
    if (!ok) {
        if (error)
            *error = QStringLiteral("%1: %2").arg(path, out.errorString());
        return false;
    }
    return true;
}

QStringList repairLineRecordings(const QString &folder, QStringList *errors)
{
    QStringList repaired;
    const QDir dir(folder);
    const QStringList names =
        dir.entryList({QStringLiteral("*.wav")}, QDir::Files, QDir::Name | QDir::IgnoreCase);
    for (const QString &name : names) {
        QString error;
        // A file left untouched reports no error, so only failed writes reach *errors.
        if (repairLineRecording(dir.filePath(name), &error))
            repaired << name;
        else if (!error.isEmpty() && errors)
            *errors << error;
    }
    return repaired;
}

} // namespace korvalis

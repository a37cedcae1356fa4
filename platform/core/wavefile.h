#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>

namespace korvalis {

// The playing time of a wave file from its header (byte rate at offset 28),
// capped at one minute; 0 when the file is missing or not a RIFF wave.
int waveDurationMs(const QString &path);

// A recording of a telephone line being written: a wave file of 8000
// samples per second, mono, 16-bit PCM or mu-law, whose header is the
// 44-byte one of lineWaveHeader(). The samples go straight to the file,
// through no buffer of the process, and the header's sizes are brought up to
// date at least once a second: a recording cut by a kill or a crash plays
// back up to its last second, and repairLineRecording() gives it the rest.
// The file is replaced, never appended to.
class WaveRecording
{
public:
    WaveRecording() = default;
    ~WaveRecording();
    WaveRecording(const WaveRecording &) = delete;
    WaveRecording &operator=(const WaveRecording &) = delete;

    // Creates the file with an empty recording's header. False, with the
    // file and the reason in *error, when it cannot be created.
    bool open(const QString &file, bool ulaw, QString *error);
    bool isOpen() const { return m_fd >= 0; }
    QString file() const { return m_file; }

    // Appends samples (16-bit linear) in the file's format. False, with the
    // reason in *error, when the file cannot take them (a full disk); the
    // recording then keeps what was written.
    bool write(const std::int16_t *samples, std::size_t count, QString *error = nullptr);

    // Writes the final sizes, puts the file on the disk and closes it.
    void finish();

    // The bytes of samples written so far.
    std::uint32_t dataBytes() const { return m_bytes; }

private:
    bool writeHeader();

    int m_fd = -1;
    QString m_file;
    bool m_ulaw = false;
    std::uint32_t m_bytes = 0;
    std::int64_t m_headerMs = 0; // when the header's sizes were last written
};

// Gives a recording whose header's sizes disagree with its length (cut off
// by a kill, a crash or a power cut) the sizes of the samples it holds: the
// audio counted, nothing cut. Only files with the header of a line
// recording are touched. True when the file was repaired; false when it
// needed nothing or is no such recording, or, with the reason in *error,
// when it cannot be written.
bool repairLineRecording(const QString &path, QString *error = nullptr);

// Repairs every wave file of a folder; the names of those repaired, and in
// *errors one line for each that could not be.
QStringList repairLineRecordings(const QString &folder, QStringList *errors = nullptr);

} // namespace korvalis

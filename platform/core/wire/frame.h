#pragma once

#include <QByteArray>
#include <QCborMap>
#include <QString>

namespace korvalis::wire {

// Client and server exchange frames: a 4-byte big-endian length N, then N
// bytes holding one CBOR map.
constexpr qint64 kMaxFrameSize = 256 * 1024 * 1024;
constexpr int kProtocolVersion = 1;

// The whole frame of `map`; empty when its body would exceed maxSize.
QByteArray encodeFrame(const QCborMap &map, qint64 maxSize = kMaxFrameSize);

// The error reply {t:"err", code, msg} (with id when id >= 0).
QCborMap errorMap(const QString &code, const QString &message, qint64 id = -1);

// Collects bytes as they arrive and hands out whole maps. After an error
// (a length of 0 or over the limit, a body that is no valid CBOR, holds bytes
// after its item, or is not a map) the reader stays in error: the stream can
// no longer be trusted and the connection must end.
class FrameReader
{
public:
    enum class Status
    {
        NeedMore,
        Frame,
        Error
    };

    explicit FrameReader(qint64 maxSize = kMaxFrameSize) : m_maxSize(maxSize) {}

    // Applies to frames not yet begun.
    void setMaxSize(qint64 maxSize) { m_maxSize = maxSize; }
    qint64 maxSize() const { return m_maxSize; }

    void feed(const QByteArray &bytes);
    // Takes the next whole frame out of the buffer.
    Status next(QCborMap *map);

    bool hasError() const { return !m_error.isEmpty(); }
    QString errorString() const { return m_error; }
    // Bytes received but not yet handed out.
    qint64 pending() const { return m_buffer.size() - m_pos; }

private:
    Status fail(const QString &message);

    QByteArray m_buffer;
    qsizetype m_pos = 0;
    qint64 m_maxSize;
    QString m_error;
};

} // namespace korvalis::wire

#pragma once

#include "platform/core/wire/cbor.h"

#include <QByteArray>
#include <QCborMap>
#include <QString>
#include <QStringList>
#include <memory>

class QIODevice;

namespace korvalis::wire {

// Client and server exchange frames: a 4-byte big-endian length N, then N
// bytes holding one CBOR map.
constexpr qint64 kMaxFrameSize = 256 * 1024 * 1024;
// The limit of a request frame that carries no data (everything but "apply").
constexpr qint64 kMaxCallFrameSize = 4 * 1024 * 1024;
constexpr int kProtocolVersion = 2; // 2: the key is proven, never sent

// The whole frame of `map`; empty when its body would exceed maxSize.
QByteArray encodeFrame(const QCborMap &map, qint64 maxSize = kMaxFrameSize);

// The error reply {t:"err", code, msg} (with id when id >= 0).
QCborMap errorMap(const QString &code, const QString &message, qint64 id = -1);

// What a client is told of a request that failed, in the words the operator
// reads: a message of a catalogue (Persian), never the server's technical
// text or a path of its machine, which stay in the server's error log.
struct Failure
{
    QString text;          // msg: the message as the operator reads it
    int shared = 0;        // num: its number in the shared catalogue (0: none)
    int window = 0;        // win: its number in the client's catalogue (0: none)
    QString argument;      // arg: what the message names (a file by its name), empty: none
    int server = 0;        // srv: its number in the server's own catalogue (0: none)
    QStringList arguments; // args: every argument of a server message, in order ("%1", "%2"...)
};

// The error reply of a failure: {t:"err", code, msg, num?, win?, srv?, arg?, args?}
// (with id when id >= 0).
QCborMap errorMap(const QString &code, const Failure &failure, qint64 id = -1);

// Decodes the body of one frame: exactly one CBOR item, a map. False with
// the reason ("Undecodable frame: ...", "Frame is not a map") otherwise.
bool decodeBody(const QByteArray &body, QCborMap *map, QString *error);

// Builds one frame whose body is written in two parts: its tail first,
// through tail(), into blocks of bounded size, then its head (the beginning
// of the body), which may depend on what the tail turned out to hold (a
// count, a column's type). The frame comes out as its parts, to be sent one
// after the other: the 4-byte length and the head, then the tail's blocks.
// A large tail is so never copied, neither to grow nor to put the head
// before it.
class FrameBuilder
{
public:
    FrameBuilder();
    FrameBuilder(const FrameBuilder &) = delete;
    FrameBuilder &operator=(const FrameBuilder &) = delete;

    CborWriter &tail() { return *m_tail; }
    // Ends the tail (tail() is gone afterwards) and gives the frame's parts.
    QByteArrayList finish(QByteArrayView head);

private:
    QByteArrayList m_blocks;
    std::unique_ptr<CborWriter> m_tail;
};

// The size of a frame given in parts.
qint64 partsSize(const QByteArrayList &parts);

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
    // Reads what `device` has available straight into the buffer.
    void readFrom(QIODevice *device);
    // Takes the next whole frame out of the buffer.
    Status next(QCborMap *map);
    // Takes the next whole frame out of the buffer without decoding it: its
    // body as received, not copied but referring to the reader's buffer, so
    // valid until the reader is next fed or asked for a frame. The body is
    // not checked; decodeBody() does that.
    Status nextBody(QByteArray *body);

    // The next frame, whole or not: its body's size and the part of the body
    // received so far (valid as nextBody()'s). Frame once the 4-byte length
    // is there (and checked); nothing is taken out of the buffer.
    Status peekFrame(quint32 *size, QByteArrayView *received);
    // Takes the length and the part of the body received so far out of the
    // buffer, for a frame read on piece by piece by the caller; the buffer
    // must hold nothing after them.
    Status takeFrameStart(quint32 *size, QByteArray *received);
    // The next `bytes` bytes to arrive are the rest of a frame given up
    // half-way: they are dropped.
    void discard(qint64 bytes) { m_discard += bytes; }

    bool hasError() const { return !m_error.isEmpty(); }
    QString errorString() const { return m_error; }
    // Bytes received but not yet handed out.
    qint64 pending() const { return m_buffer.size() - m_pos; }

private:
    Status fail(const QString &message);
    // The size of the next whole frame's body; 0 with NeedMore or Error in *status.
    quint32 nextSize(Status *status);
    void take(qsizetype bytes);
    void dropHandedOut();

    QByteArray m_buffer;
    qsizetype m_pos = 0;
    qint64 m_discard = 0;
    qint64 m_maxSize;
    QString m_error;
};

} // namespace korvalis::wire

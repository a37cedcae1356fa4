#include "platform/core/wire/frame.h"

#include <QCborValue>
#include <QtEndian>

namespace korvalis::wire {

QByteArray encodeFrame(const QCborMap &map, qint64 maxSize)
{
    const QByteArray body = QCborValue(map).toCbor();
    if (body.size() > maxSize)
        return {};
    QByteArray frame(4, Qt::Uninitialized);
    qToBigEndian(quint32(body.size()), frame.data());
    frame.append(body);
    return frame;
}

QCborMap errorMap(const QString &code, const QString &message, qint64 id)
{
    QCborMap m;
    m.insert(QStringLiteral("t"), QStringLiteral("err"));
    if (id >= 0)
        m.insert(QStringLiteral("id"), id);
    m.insert(QStringLiteral("code"), code);
    m.insert(QStringLiteral("msg"), message);
    return m;
}

void FrameReader::feed(const QByteArray &bytes)
{
    if (hasError() || bytes.isEmpty())
        return;
    // Drop what was handed out before the buffer grows again.
    if (m_pos > 0 && (m_pos == m_buffer.size() || m_pos >= m_buffer.size() / 2)) {
        m_buffer.remove(0, m_pos);
        m_pos = 0;
    }
    m_buffer.append(bytes);
}

FrameReader::Status FrameReader::fail(const QString &message)
{
    m_error = message;
    m_buffer.clear();
    m_pos = 0;
    return Status::Error;
}

FrameReader::Status FrameReader::next(QCborMap *map)
{
    if (hasError())
        return Status::Error;
    const qint64 available = m_buffer.size() - m_pos;
    if (available < 4)
        return Status::NeedMore;
    const quint32 size = qFromBigEndian<quint32>(m_buffer.constData() + m_pos);
    if (size == 0)
        return fail(QStringLiteral("Empty frame"));
    if (qint64(size) > m_maxSize)
        return fail(
            QStringLiteral("Frame of %1 bytes exceeds the limit of %2 bytes").arg(size).arg(m_maxSize));
    if (available < 4 + qint64(size)) {
        if (m_buffer.capacity() < m_pos + 4 + qsizetype(size))
            m_buffer.reserve(m_pos + 4 + qsizetype(size));
        return Status::NeedMore;
    }

    const QByteArray body = QByteArray::fromRawData(m_buffer.constData() + m_pos + 4, size);
    QCborParserError error;
    const QCborValue value = QCborValue::fromCbor(body, &error);
    if (error.error != QCborError::NoError)
        return fail(QStringLiteral("Undecodable frame: %1").arg(error.errorString()));
    if (error.offset != qint64(size))
        return fail(
            QStringLiteral("Undecodable frame: %1 bytes after its item").arg(qint64(size) - error.offset));
    if (!value.isMap())
        return fail(QStringLiteral("Frame is not a map"));
    m_pos += 4 + qsizetype(size);
    if (m_pos == m_buffer.size()) {
        m_buffer.clear();
        m_pos = 0;
    }
    if (map)
        *map = value.toMap();
    return Status::Frame;
}

} // namespace korvalis::wire

#pragma once

// A reply's bytes taken on the client as they arrive, without decoding,
// frame after frame of a packet of several frames.

#include "platform/core/wire/cbor.h"
#include "platform/core/wire/client.h"

#include <QByteArray>
#include <QByteArrayList>
#include <algorithm>

namespace korvalis::bench {

// Whether the head of a packet's frame (its entries before "rows") says
// more:true.
inline bool headSaysMore(const QByteArray &head)
{
    wire::CborReader r(head);
    wire::CborReader::Head map;
    if (!r.readHead(&map) || map.major != 5)
        return false;
    for (quint64 i = 0; i < map.value; ++i) {
        wire::CborReader::Head key;
        const char *name = nullptr;
        if (!r.readHead(&key) || key.major != 3 || !r.readString(key.value, &name))
            return false;
        const QByteArrayView entry(name, qsizetype(key.value));
        if (entry == "rows")
            return false;
        if (entry == "more") {
            wire::CborReader::Head value;
            return r.readHead(&value) && value.major == 7 && value.info == 21;
        }
        if (!r.skipItem())
            return false;
    }
    return false;
}

// Counts a reply's bytes and frames; with `keep`, keeps each frame's body.
class ReplyBytes : public WireClient::BodyStream
{
public:
    explicit ReplyBytes(bool keep = false) : m_keep(keep) {}
    void begin(qint64) override
    {
        m_head.clear();
        ++frames;
        if (m_keep)
            bodies.append(QByteArray());
    }
    qsizetype take(QByteArrayView bytes, bool last, QString *) override
    {
        size += bytes.size();
        if (m_keep)
            bodies.last().append(bytes);
        if (m_head.size() < kHeadRoom)
            m_head.append(bytes.first(std::min<qsizetype>(bytes.size(), kHeadRoom - m_head.size())));
        if (last)
            m_more = headSaysMore(m_head);
        return bytes.size();
    }
    bool more() const override { return m_more; }

    qint64 size = 0;
    int frames = 0;
    QByteArrayList bodies;

private:
    static constexpr qsizetype kHeadRoom = 65536;
    QByteArray m_head;
    bool m_keep;
    bool m_more = false;
};

} // namespace korvalis::bench

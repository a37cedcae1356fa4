// The frame reader and the CBOR decoders on arbitrary bytes, fed in pieces
// as a socket would deliver them: no crash, no undefined behaviour, and a
// body the reader hands out either decodes or is refused.

#include "platform/core/wire/cbor.h"
#include "platform/core/wire/frame.h"
#include "platform/core/wire/value.h"

#include <QCborMap>
#include <QCborValue>
#include <cstddef>
#include <cstdint>

using namespace korvalis::wire;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    // The first byte chooses the piece size and the limit.
    const qsizetype piece = bytes.isEmpty() ? 1 : 1 + (quint8(bytes.at(0)) % 61);
    FrameReader reader(bytes.isEmpty() || (quint8(bytes.at(0)) & 0x80) ? 4096 : kMaxCallFrameSize);
    for (qsizetype at = 1; at < bytes.size(); at += piece) {
        reader.feed(bytes.mid(at, piece));
        for (;;) {
            QByteArray body;
            quint32 announced = 0;
            QByteArrayView received;
            reader.peekFrame(&announced, &received);
            const FrameReader::Status status = reader.nextBody(&body);
            if (status != FrameReader::Status::Frame)
                break;
            QCborMap map;
            QString error;
            if (decodeBody(body, &map, &error)) {
                checkedInteger(map.value(QStringLiteral("id")), 0);
                checkedInteger(map.value(QStringLiteral("proto")));
                QByteArray again = encodeFrame(map);
                (void)again;
            }
            CborReader r(body);
            while (!r.atEnd() && r.skipItem()) {
            }
        }
        if (reader.hasError())
            break;
    }
    return 0;
}

// The client's packet reader on arbitrary reply bodies: whole, and in
// pieces as they arrive. What it takes it reads as the map decoder does; no
// crash, no undefined behaviour, no room made for rows that never came.

#include "platform/core/dataset/packetrows.h"
#include "platform/core/wire/frame.h"

#include <QCborMap>
#include <cstddef>
#include <cstdint>

using namespace korvalis;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const qsizetype piece = 1 + (data[0] % 97);
    const QByteArray body(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));

    DecodedPacket whole;
    QString error;
    const bool ok = decodePacketBody(body, &whole, &error);

    DecodedPacket pieces;
    PacketStreamReader reader(&pieces);
    reader.begin(body.size());
    QByteArray pending;
    bool failed = false;
    for (qsizetype at = 0; at < body.size() && !failed; at += piece) {
        pending += body.mid(at, piece);
        const bool last = at + piece >= body.size();
        const qsizetype taken = reader.take(pending, last, &error);
        if (taken < 0)
            failed = true;
        else
            pending.remove(0, taken);
    }
    if (ok && !failed && whole.rows.rowCount() != pieces.rows.rowCount())
        __builtin_trap(); // the two readings must agree
    for (qsizetype r = 0; ok && r < whole.rows.rowCount(); ++r)
        (void)whole.rows.row(r);
    return 0;
}

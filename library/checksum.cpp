#include "library/checksum.h"

#include <zlib.h>

namespace checksum {

quint32 crc32Start()
{
    return quint32(::crc32(0, nullptr, 0));
}

quint32 crc32Of(quint32 crc, const char *data, qint64 length)
{
    // zlib takes at most an unsigned int at a time.
    while (length > 0) {
        const uInt n = uInt(qMin<qint64>(length, 1 << 30));
        crc = quint32(::crc32(crc, reinterpret_cast<const Bytef *>(data), n));
        data += n;
        length -= n;
    }
    return crc;
}

quint32 crc32Of(const QByteArray &bytes)
{
    return crc32Of(crc32Start(), bytes.constData(), bytes.size());
}

} // namespace checksum

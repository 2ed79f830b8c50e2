#pragma once
// zlib's CRC-32, over bytes in memory of any length.

#include <QByteArray>
#include <QtGlobal>

namespace checksum {

// The CRC-32 of no bytes, to carry a running sum on from.
quint32 crc32Start();
// `crc` carried on over `length` bytes at `data`.
quint32 crc32Of(quint32 crc, const char *data, qint64 length);
// The CRC-32 of `bytes`.
quint32 crc32Of(const QByteArray &bytes);

} // namespace checksum

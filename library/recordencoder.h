#pragma once
// Images into records: the layouts the library component writes.

#include <QByteArray>
#include <QImage>

namespace recordencoder {

// False where the picture is wider or higher than a record can say (65,535 pixels, the
// width rounded up to a multiple of 4).
bool fitsRecord16(const QImage &graphic);
// The uncompressed 16-bit record of a graphic: its width rounded up to a multiple of 4, its
// height, the placement, then the rows bottom first, the added columns black. Empty when the
// memory for it cannot be had.
QByteArray record16(const QImage &graphic, qint16 px, qint16 py);

} // namespace recordencoder

// The record of an image without pixels: width, height, px and py all 1, then one zero byte.
QByteArray emptyRecordBytes();

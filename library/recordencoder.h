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

// False where the compressed record of the picture would hold more than the decoders read
// (8192 x 8192 pixels): its header's width is the rounded width, signed.
bool fitsCompressed16(const QImage &graphic);
// The compressed record of a graphic: the same RGB565 pixels as record16's, deflated (method 8)
// with the CRC-32 of the pixel sequence. The header states the rounded width, not the
// picture's: the decoders take only width x height pixels of the rows of the rounded width, so
// a narrower width would lose the end of the top rows. Empty when the picture does not fit or
// the memory for it cannot be had.
QByteArray compressed16(const QImage &graphic, qint16 px, qint16 py);
// The compressed record of the same image as the uncompressed 16-bit record `record`: its rows,
// bottom first and of the rounded width, are the pixel sequence as they stand. Empty where
// `record` is not one or cannot be deflated.
QByteArray compressRecord16(const QByteArray &record);

} // namespace recordencoder

// The record of an image without pixels: width, height, px and py all 1, then one zero byte.
QByteArray emptyRecordBytes();

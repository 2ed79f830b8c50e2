#pragma once
// 16-bit RGB565 Windows bitmap files, as export writes them.

#include <QByteArray>
#include <QImage>

// Fills the 66-byte header of a 16-bit RGB565 bitmap file; the caller fills the size fields.
void InitBitmapHeader16(quint8 header[66]);
// A 16-bit RGB565 Windows bitmap file of the image (66-byte header, rows bottom first, each
// padded to 4 bytes); an empty QByteArray for an image without pixels.
QByteArray encodeBitmap16(const QImage &image);

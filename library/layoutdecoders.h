#pragma once
// One decoder per uncompressed layout: a record's pixels into an RGB565 image. Each leaves
// `bitmap` as it was and returns false where the pixels cannot all be read or the image
// cannot be made. (Compressed records have their own, CompressedDecoder.)

#include "library/recordsource.h"
#include "library/scratchbuffer.h"

#include <QImage>
#include <array>

// RGB565 rows, bottom first, from `pixels`.
bool decodeUncompressed16(RecordSource::Reader &pixels, int width, int height, QImage &bitmap);
// Palette indices, rows bottom first, from `indices`; `row` holds one row of them.
bool decodeUncompressed8(RecordSource::Reader &indices, int width, int height,
                         const std::array<quint8, 1024> &palette, ScratchBuffer &row,
                         QImage &bitmap);
// The run data of a run-length record, `words` uint16 words at `data`: height + 1 rows, each a
// length word and that many more, of skip (0xC0) and copy (0xC1-0xC3) codes.
bool decodeRunLength(const char *data, qint64 words, int width, int height, QImage &bitmap);

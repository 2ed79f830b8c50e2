/*
 * Turns a record's pixels into an RGB565 QImage. The two uncompressed decoders pull rows from a
 * Reader and fill the image from its last row up. The run-length decoder walks little-endian words
 * already in memory, from the top down.
 */
#include "library/layoutdecoders.h"

#include <QtEndian>

bool decodeUncompressed16(RecordSource::Reader &pixels, int width, int height, QImage &bitmap)
{
    const int w = width, h = height;
    QImage image(w, h, QImage::Format_RGB16);
    if (image.isNull())
        return false;
    // Rows carry no padding: a 3-pixel row takes 6 bytes.
    const qint64 rowBytes = qint64(w) * 2;
    for (int y = h - 1; y >= 0; --y)
        if (pixels.take(reinterpret_cast<char *>(image.scanLine(y)), rowBytes) != rowBytes)
            return false;
    bitmap = std::move(image);
    return true;
}

bool decodeUncompressed8(RecordSource::Reader &indices, int width, int height,
                         const std::array<quint8, 1024> &palette, ScratchBuffer &row,
                         QImage &bitmap)
{
    const int w = width, h = height;
    QImage image(w, h, QImage::Format_RGB16);
    if (image.isNull())
        return false;
    row.resize(w);
    const auto *src = reinterpret_cast<const quint8 *>(row.constData());
    quint16 lut[256];
    for (int i = 0; i < 256; ++i) {
        const quint8 *e = palette.data() + 4 * i;
        // Each four-byte palette entry holds blue, green, red; each entry is cut to 5, 6 and 5
        // bits once, so red 255 alone gives 0xF800.
        lut[i] = quint16(((e[2] >> 3) << 11) | ((e[1] >> 2) << 5) | (e[0] >> 3));
    }
    for (int y = h - 1; y >= 0; --y) {
        if (indices.take(row.data(), w) != w)
            return false;
        auto *line = reinterpret_cast<quint16 *>(image.scanLine(y));
        for (int x = 0; x < w; ++x)
            line[x] = lut[src[x]];
    }
    bitmap = std::move(image);
    return true;
}

bool decodeRunLength(const char *data, qint64 words, int width, int height, QImage &bitmap)
{
    const int w = width, h = height;
    QImage image(w, h, QImage::Format_RGB16);
    // A zero-sized image is null and still accepted; otherwise the image starts black, so skipped
    // pixels stay 0.
    if (w > 0 && h > 0) {
        if (image.isNull())
            return false;
        image.fill(0);
    }
    auto word = [data](qint64 i) { return qFromLittleEndian<quint16>(data + 2 * i); };
    qint64 pos = 0;
    // The first row of run data is walked but not drawn; row r lands on scan line r - 1.
    for (int r = 0; r <= h && pos < words; ++r) {
        const qint64 length = word(pos);
        const qint64 codesEnd = qMin(pos + length, words); // the length-th word closes the row
        qint64 p = pos + 1;
        qint64 x = 0;
        auto *line = r >= 1 && w > 0 ? reinterpret_cast<quint16 *>(image.scanLine(r - 1)) : nullptr;
        while (p < codesEnd) {
            const quint16 code = word(p++);
            if (code < 0xC0 || code > 0xC3 || p >= codesEnd)
                break; // an unknown code ends its row
            const qint64 n = word(p++);
            if (code != 0xC0) {
                // A copy code's pixels are read only up to the row's end; x still advances by n,
                // and pixels past the width are dropped.
                const qint64 available = qMin(n, codesEnd - p);
                if (line) {
                    for (qint64 i = 0; i < available && x + i < w; ++i)
                        line[x + i] = word(p + i);
                }
                p += available;
            }
            x += n;
        }
        // The next row starts after this row's length word and its `length` words, wherever its
        // codes broke off.
        pos += 1 + length;
    }
    bitmap = std::move(image);
    return true;
}

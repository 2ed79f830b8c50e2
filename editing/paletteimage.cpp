/*
 * Converts pictures to palette indices for the library. A PaletteSearch shared per palette answers
 * nearest-colour queries, and mapRows fills an index buffer row by row, padding with the index
 * nearest to black. convert writes the buffer top row first into an Indexed8 QImage. makeRecord
 * writes it bottom row first after a wilformat header, at a width rounded up to a multiple of
 * four. recordOf chooses between that record and the empty record.
 */
#include "editing/paletteimage.h"

#include "editing/palettesearch.h"
#include "library/mywil.h"
#include "library/wilformat.h"

#include <algorithm>
#include <cstring>

PaletteImage::PaletteImage(const QVector<QRgb> &colorTable)
    : m_search(PaletteSearch::forPalette(colorTable))
{
    // Only the first 256 colours are kept, since an index is one byte, and alpha is dropped so
    // every table entry is opaque.
    const qsizetype count = std::min<qsizetype>(colorTable.size(), 256);
    for (qsizetype e = 0; e < count; ++e)
        m_table << qRgb(qRed(colorTable[e]), qGreen(colorTable[e]), qBlue(colorTable[e]));
    // An empty palette becomes one black entry, matching PaletteSearch, which falls back to black
    // at index 0 for an empty table.
    if (m_table.isEmpty())
        m_table << qRgb(0, 0, 0);
    // The padding index is whichever entry is nearest to black, not necessarily index 0.
    m_black = m_search->nearest(qRgb(0, 0, 0));
}

PaletteImage::~PaletteImage() = default;

quint8 PaletteImage::nearest(QRgb rgb) const
{
    return m_search->nearest(rgb);
}

bool PaletteImage::fitsRecord(const QSize &pictureSize)
{
    // Only the width is rounded: a picture 65533 wide has a record width of 65536 and does not
    // fit.
    return recordWidth(pictureSize.width()) <= 0xFFFF && pictureSize.height() <= 0xFFFF;
}

int PaletteImage::recordWidth(int pictureWidth)
{
    // Bytes per row at 8 bits per pixel, rounded up to 32 bits: width 5 gives 4*((40+31)/32) = 8,
    // and width 0 counts as 1 and gives 4. The qint64 keeps 8 * width from overflowing.
    return int(4 * ((8 * qint64(std::max(pictureWidth, 1)) + 31) / 32));
}

namespace {

// The picture's pixels as colours drawn over black: opaque ones as they are, translucent ones
// blended (premultiplied), so that the alpha byte can simply be ignored.
QImage opaqueOverBlack(const QImage &picture)
{
    switch (picture.format()) {
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32_Premultiplied:
        return picture;
    default:
        return picture.convertToFormat(
            picture.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    }
}

} // namespace

void PaletteImage::mapRows(const QImage &picture, int width, int height, uchar *dst,
                           qsizetype rowStep, bool bottomUp) const
{
    // A null picture yields all-padding rows at whatever size the caller asked for.
    const QImage source = picture.isNull() ? QImage() : opaqueOverBlack(picture);
    const int w = source.isNull() ? 0 : std::min(source.width(), width);
    const int h = source.isNull() ? 0 : std::min(source.height(), height);
    PaletteSearch::Memo memo;
    for (int y = 0; y < height; ++y) {
        // With bottomUp, picture row 0 lands in the last output row.
        quint8 *out = dst + rowStep * (bottomUp ? height - 1 - y : y);
        int x = 0;
        if (y < h) {
            // The Memo lives for this one call, so its hit counts and any bypass decision apply
            // only to this picture's rows.
            m_search->map(reinterpret_cast<const QRgb *>(source.constScanLine(y)), out, w, memo);
            x = w;
        }
        // Columns past the picture's width, and every column of rows below its height, get the
        // black index.
        std::memset(out + x, m_black, size_t(width - x));
    }
}

QImage PaletteImage::convert(const QImage &picture) const
{
    const int width = recordWidth(picture.isNull() ? 1 : picture.width());
    const int height = std::max(picture.isNull() ? 1 : picture.height(), 1);
    QImage image(width, height, QImage::Format_Indexed8);
    // A null image here means the allocation failed, and it is returned unchanged.
    if (image.isNull())
        return image;
    image.setColorTable(m_table);
    mapRows(picture, width, height, image.bits(), image.bytesPerLine(), false);
    return image;
}

QByteArray PaletteImage::recordOf(const QImage &picture, qint16 px, qint16 py,
                                  bool secondPlacement) const
{
    return picture.isNull() ? emptyRecordBytes() : makeRecord(picture, px, py, secondPlacement);
}

QByteArray PaletteImage::makeRecord(const QImage &picture, qint16 px, qint16 py,
                                    bool secondPlacement) const
{
    const int width = recordWidth(picture.isNull() ? 1 : picture.width());
    const int height = std::max(picture.isNull() ? 1 : picture.height(), 1);
    if (width > 0xFFFF || height > 0xFFFF)
        return {};
    const wilformat::PlainHeader header{quint16(width), quint16(height), px, py, secondPlacement};
    QByteArray record(header.recordSize(1), Qt::Uninitialized);
    header.write(record.data());
    auto *p = reinterpret_cast<uchar *>(record.data());
    // The row step equals width, so rows in a record carry no padding beyond the rounding to four.
    mapRows(picture, width, height, p + header.size(), width, true);
    return record;
}

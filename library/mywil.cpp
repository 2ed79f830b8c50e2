// The library component's fetching: records located by their entries and extents, inspected,
// decoded, and drawn.

#include "library/mywil.h"

#include "library/fileio.h"
#include "library/recorddecoder.h"
#include "library/wilformat.h"

#include <QFile>
#include <QPainter>
#include <algorithm>
#include <atomic>

// The 1x1 black bitmap gives LoadBitmap a valid image before any record is read.
TWIL::TWIL(QObject *owner)
    : QObject(owner), m_bitmap(1, 1, QImage::Format_RGB16),
      m_decoder(std::make_unique<RecordDecoder>())
{
    m_bitmap.fill(0);
}

TWIL::~TWIL()
{
    Close();
}

void TWIL::nextGeneration()
{
    // The counter is shared by every component in the process, so no two generations anywhere get
    // the same number.
    static std::atomic<quint64> generations{0};
    m_generation = ++generations;
}

const QImage *TWIL::GetBitmap(int index)
{
    return LibType == ltLoadBmp ? &LoadBitmap(index) : nullptr;
}

const QImage &TWIL::LoadBitmap(int index)
{
    // For FileType 2 and above, one entry per image counts. Below that, the last entry is not
    // taken as a record, so 5 entries allow 4 images.
    const qsizetype loaded = FileType >= 2 ? qMin<qsizetype>(Offsets.size(), m_imageCount)
                                           : qMax<qsizetype>(0, Offsets.size() - 1);
    // An index out of range yields a 1x1 black image and marks the decode failed, so fittedBitmap
    // draws nothing.
    if (index < 0 || index >= m_imageCount || index >= loaded || !LibraryStream) {
        m_bitmap = QImage(1, 1, QImage::Format_RGB16);
        m_bitmap.fill(0);
        m_lastDecodeOk = false;
        return m_bitmap;
    }
    const qint64 offset = Offsets.at(index);
    m_lastDecodeOk =
        FileType >= 2 ? ReadRunLengthImage(offset, index) : ReadCompressedImage(offset, index);
    // Size and placement are taken from whatever m_bitmap holds, even after a failed decode; an
    // image with no stored placement gets 0, 0.
    Width = m_bitmap.width();
    Height = m_bitmap.height();
    px = index < m_placementX.size() ? m_placementX[index] : 0;
    py = index < m_placementY.size() ? m_placementY[index] : 0;
    return m_bitmap;
}

void TWIL::setEntries(QVector<qint32> entries)
{
    m_offsets = std::move(entries);
    // The sorted copy is rebuilt on the next sortedEntries call.
    m_sortedStale = true;
}

const QVector<qint32> &TWIL::sortedEntries() const
{
    if (m_sortedStale) {
        const qsizetype n = FileType >= 2 ? qMin<qsizetype>(m_offsets.size(), m_imageCount)
                                          : qMax<qsizetype>(0, m_offsets.size() - 1);
        m_sorted = m_offsets.mid(0, n);
        // Sorted so that extentEndFor can find the next record by binary search.
        std::sort(m_sorted.begin(), m_sorted.end());
        m_sortedStale = false;
    }
    return m_sorted;
}

qint64 TWIL::librarySize() const
{
    return m_library ? m_library->size() : 0;
}

bool TWIL::readLibraryBytes(qint64 pos, char *dst, qint64 length) const
{
    return m_library && fileio::readAt(*m_library, pos, dst, length);
}

PixelBlockCheck TWIL::checkPixelBlockOf(const RecordInfo &info) const
{
    using wilformat::CompressedHeader;
    if (!m_library)
        return {};
    // The pixel sequence is at most rows of the rounded width; more is not read.
    const qint64 sequence = wilformat::roundedWidth(info.width) * info.height * 2;
    return checkPixelBlock(*m_library, info.offset + CompressedHeader::kSize,
                           info.size - CompressedHeader::kSize, sequence);
}

qint64 TWIL::extentEndFor(qint64 offset) const
{
    if (!LibraryStream || m_knownSize < 0)
        return 0;
    const QVector<qint32> &sorted = sortedEntries();
    const auto next = std::upper_bound(sorted.begin(), sorted.end(), offset,
                                       [](qint64 o, qint32 e) { return o < qint64(e); });
    return next == sorted.end() ? m_knownSize : qMin<qint64>(*next, m_knownSize);
}

qint64 TWIL::recordExtentEnd(int n) const
{
    if (n < 0 || n >= m_imageCount || n >= Offsets.size())
        return 0;
    return extentEndFor(Offsets[n]);
}

RecordInfo TWIL::inspectRecord(int index) const
{
    if (!LibraryStream || index < 0 || index >= m_imageCount || index >= Offsets.size())
        return {};
    const qint64 offset = Offsets.at(index);
    // Run-length records are bounded by the known size alone, not by the next entry.
    if (FileType >= 2)
        return inspectRunLengthAt(*LibraryStream, offset, m_knownSize);
    return inspectRecordAt(*LibraryStream, offset, extentEndFor(offset), OffSet);
}

void TWIL::storePlacement(int index, int x, int y)
{
    if (index < 0)
        return;
    // Both placement vectors grow together; the slots added in between hold zero.
    if (index >= m_placementX.size()) {
        m_placementX.resize(index + 1);
        m_placementY.resize(index + 1);
    }
    m_placementX[index] = x;
    m_placementY[index] = y;
}

bool TWIL::ReadCompressedImage(qint64 recordOffset, int index)
{
    if (!LibraryStream)
        return false;
    RecordInfo info;
    if (!m_decoder->decodeAt(*LibraryStream, recordOffset, extentEndFor(recordOffset), OffSet,
                             Palette, m_bitmap, info))
        return false;
    storePlacement(index, info.px, info.py);
    return true;
}

bool TWIL::ReadRunLengthImage(qint64 recordOffset, int index)
{
    if (!LibraryStream)
        return false;
    RecordInfo info;
    const bool decoded =
        m_decoder->decodeRunLengthAt(*LibraryStream, recordOffset, m_knownSize, m_bitmap, info);
    // The placement is the header's even where the run data cannot be read.
    if (info.kind == RecordInfo::RunLength)
        storePlacement(index, info.px, info.py);
    return decoded;
}

void TWIL::setWholeBlockInflate(bool enabled)
{
    // Goes through a static RecordDecoder method, so it is not limited to this component's
    // decoder.
    RecordDecoder::setWholeBlockInflate(enabled);
}

QVector<QRgb> TWIL::colorTable() const
{
    QVector<QRgb> table(256);
    // Palette bytes are stored blue, green, red in each entry, hence the reversed indices.
    for (int i = 0; i < 256; ++i)
        table[i] = qRgb(Palette[4 * i + 2], Palette[4 * i + 1], Palette[4 * i]);
    return table;
}

void TWIL::DrawImage(QPainter &canvas, const QRect &rect, bool fromTop, int index)
{
    const QImage fitted = fittedBitmap(index, rect.size());
    if (fitted.isNull())
        return;
    // With fromTop false, rect.top() is where the image's bottom edge lands, and the image is
    // drawn above it.
    DrawTransparent(canvas, rect.left(), fromTop ? rect.top() : rect.top() - fitted.height(), 0,
                    fitted);
}

QImage TWIL::fittedBitmap(int index, const QSize &box)
{
    if (LibType != ltLoadBmp)
        return {};
    const QImage *image = GetBitmap(index);
    // A record that does not decode leaves the previous picture: it is not this image's.
    if (!image || !m_lastDecodeOk || image->isNull())
        return {};
    // The box only shrinks an image, never enlarges it, and each side is clamped on its own: a
    // 200x100 image in a 150x150 box becomes 150x100.
    const int w = qMin(box.width(), image->width());
    const int h = qMin(box.height(), image->height());
    if (w <= 0 || h <= 0)
        return {};
    // Nearest-neighbour keeps black exactly black, so shrinking never makes halos.
    return (w == image->width() && h == image->height())
               ? *image
               : image->scaled(w, h, Qt::IgnoreAspectRatio, Qt::FastTransformation);
}

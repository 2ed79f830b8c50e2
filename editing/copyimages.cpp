/*
 * Copies image records from one library into another, turning each into a record fit for the
 * destination. recordsFor checks that both libraries are open, that they are different files and
 * that every image number is in range. It then reads the source under its edit lock and refuses a
 * pair that changed since it was read. Run-length records are decoded and rewritten as 16-bit
 * records. Uncompressed 8-bit records are remapped or re-laid out when the palettes or layouts
 * differ, and all other records are copied byte for byte. copyImages builds all records first,
 * then checks the position and splices them into the destination within one LibraryEdit run.
 */
#include "editing/copyimages.h"

#include "editing/operationerror.h"
#include "editing/paletteimage.h"
#include "library/editlock.h"
#include "library/libraryedit.h"
#include "library/libraryopen.h"
#include "library/mywil.h"
#include "library/rangetexts.h"
#include "library/recordsplice.h"
#include "library/regularfile.h"
#include "library/wilformat.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QtEndian>

#include <array>
#include <optional>

namespace copyimages {

namespace {

bool sameLibrary(TWIL &source, const TWIL &destination)
{
    // If the open files match, the libraries are the same. Otherwise the index files are compared.
    // The exists checks are needed because canonicalFilePath returns an empty string for a missing
    // file, so two missing files would otherwise compare equal.
    if (fileio::sameFile(*source.LibraryStream, *destination.LibraryStream))
        return true;
    // Two libraries sharing one index would be just as much one pair.
    const QFileInfo a(source.IndexFileName), b(destination.IndexFileName);
    return a.exists() && b.exists() && a.canonicalFilePath() == b.canonicalFilePath();
}

// Source palette index -> destination palette index; nullopt where both palettes are the same.
std::optional<std::array<quint8, 256>> indexMap(const TWIL &source, const TWIL &destination)
{
    // Identical colour tables need no mapping. Otherwise each of the 256 source indices is mapped
    // to the nearest destination colour. Indices beyond a short source table count as black: with
    // a 16-entry table, indices 16 to 255 all map to black's nearest colour.
    const QVector<QRgb> from = source.colorTable();
    const QVector<QRgb> to = destination.colorTable();
    if (from == to)
        return std::nullopt;
    const PaletteImage palette(to);
    std::array<quint8, 256> map{};
    for (int i = 0; i < 256; ++i)
        map[size_t(i)] = palette.nearest(i < from.size() ? from[i] : qRgb(0, 0, 0));
    return map;
}

// An 8-bit record laid out for the destination (one placement or two), its indices mapped.
QByteArray remade8(const QByteArray &bytes, const RecordInfo &info, bool sourceSecond,
                   bool destinationSecond, const std::optional<std::array<quint8, 256>> &map)
{
    // The source header's placement fields are zero because this header serves only to find where
    // the source pixels start, which depends on whether a second placement is present. The
    // placement written comes from `info`.
    const wilformat::PlainHeader from{quint16(info.width), quint16(info.height), 0, 0,
                                      sourceSecond};
    const wilformat::PlainHeader to{quint16(info.width), quint16(info.height), qint16(info.px),
                                    qint16(info.py), destinationSecond};
    const qint64 pixels = qint64(info.width) * info.height;
    QByteArray record(to.recordSize(1), Qt::Uninitialized);
    to.write(record.data());
    const auto *src = reinterpret_cast<const quint8 *>(bytes.constData() + from.size());
    auto *dst = reinterpret_cast<quint8 *>(record.data() + to.size());
    for (qint64 i = 0; i < pixels; ++i)
        dst[i] = map ? (*map)[src[i]] : src[i];
    return record;
}

// A run-length image as a 16-bit record: its RGB565 pixels are all there is to keep.
QByteArray record16Of(const QImage &bitmap, qint16 px, qint16 py)
{
    // The record is zero-filled, so any width recordWidth adds beyond the bitmap's own stays zero.
    // Rows are written from the bottom scanline up. Each row copies only the bitmap's own width at
    // two bytes per pixel, while the pointer advances by the full record width.
    const int width = PaletteImage::recordWidth(bitmap.width());
    const int height = bitmap.height();
    const wilformat::PlainHeader header{quint16(width), quint16(height), px, py, false};
    QByteArray record(header.recordSize(2), '\0');
    header.write(record.data());
    char *p = record.data() + header.size();
    const QImage rgb = bitmap.convertToFormat(QImage::Format_RGB16);
    for (int y = height - 1; y >= 0; --y, p += qsizetype(width) * 2)
        memcpy(p, rgb.constScanLine(y), size_t(rgb.width()) * 2);
    return record;
}

} // namespace

QList<int> numbers(int first, int last)
{
    // The list is empty when last is below first. For example, numbers(3, 5) gives 3, 4, 5.
    QList<int> list;
    for (int n = first; n <= last; ++n)
        list << n;
    return list;
}

bool recordsFor(TWIL &source, const QList<int> &images, const TWIL &destination,
                QList<QByteArray> *records, QString *error)
{
    // The output list is cleared first and filled only at the very end, so any refusal leaves it
    // empty.
    records->clear();
    if (!source.isOpen() || !destination.isOpen())
        return failWith(error,
                        QCoreApplication::translate("copyimages", "both libraries must be open"));
    if (sameLibrary(source, destination))
        return failWith(error, QCoreApplication::translate(
                                   "copyimages",
                                   "%1 is the destination itself: images are copied between two "
                                   "libraries")
                                   .arg(QDir::toNativeSeparators(source.FileName)));
    for (int n : images)
        if (n < 0 || n >= source.ImageCount())
            return failWith(
                error, QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(source.FileName),
                                                    imageOutOfRange(n, source.ImageCount() - 1)));

    EditLock lock(source.FileName);
    QString why;
    if (!lock.acquire(EditLock::kEditWaitMs, &why))
        return failWith(error, why);
    // A pair that changed since it was read is reopened, so the source shows its current state,
    // and the copy is refused.
    if (source.pairChangedSinceRead()) {
        reopenLibraryFile(source);
        return failWith(error, LibraryEdit::changedMessage(source.FileName));
    }

    // A positive OffSet is treated as marking a layout with the second placement. This flag is
    // passed into the record headers.
    const bool sourceSecond = source.OffSet > 0;
    const bool destinationSecond = destination.OffSet > 0;
    const auto map = indexMap(source, destination);
    QList<QByteArray> made;
    made.reserve(images.size());
    for (int n : images) {
        const RecordInfo info = source.inspectRecord(n);
        auto unreadable = [&] {
            return failWith(error,
                            QCoreApplication::translate(
                                "copyimages", "image %1 of %2 cannot be read: nothing was copied")
                                .arg(n)
                                .arg(QDir::toNativeSeparators(source.FileName)));
        };
        if (info.kind == RecordInfo::Invalid)
            return unreadable();
        if (info.kind == RecordInfo::RunLength) {
            const QImage &bitmap = source.LoadBitmap(n);
            if (!source.lastDecodeOk() || bitmap.isNull())
                return unreadable();
            made << record16Of(bitmap, qint16(info.px), qint16(info.py));
            continue;
        }
        // A run-length empty image, which has size 0, is written as the standard empty record.
        if (info.kind == RecordInfo::EmptyRecord && info.size == 0) { // a run-length empty image
            made << wilformat::EmptyRecord::bytes();
            continue;
        }
        QByteArray bytes(info.size, Qt::Uninitialized);
        if (!source.readLibraryBytes(info.offset, bytes.data(), info.size))
            return unreadable();
        // Only uncompressed 8-bit records hold palette indices. They are rebuilt when the palettes
        // differ or exactly one library uses the second placement; everything else is kept exactly
        // as read.
        if (info.kind == RecordInfo::Uncompressed8 && (map || sourceSecond != destinationSecond))
            bytes = remade8(bytes, info, sourceSecond, destinationSecond, map);
        made << bytes;
    }
    *records = std::move(made);
    return true;
}

bool copyImages(TWIL &source, const QList<int> &images, TWIL &destination, int position,
                QString *error)
{
    QList<QByteArray> records;
    if (!recordsFor(source, images, destination, &records, error))
        return false;
    // The records are built before the destination edit begins. The position is checked inside the
    // run against the destination's count at that moment; position equal to ImageCount appends.
    // Splicing with zero records removed is an insert.
    return LibraryEdit::run(
        destination,
        [&](QString *runError) {
            if (position < 0 || position > destination.ImageCount())
                return failWith(runError, QCoreApplication::translate(
                                              "copyimages", "there is no image %1 to insert at")
                                              .arg(position));
            return spliceRecords(destination, position, 0, records, runError);
        },
        error);
}

} // namespace copyimages

/*
 * Builds test libraries of compressed records from grid-palette pictures, writes picture folders
 * of bitmaps, PNGs and placement texts, and reads a library pair back as raw bytes. gridPalette()
 * feeds gridPicture() and makeLibrary(); somePictures() and somePlacements() supply
 * makeSomeLibrary(). readLibrary() splits the library into records by the index entries. decode8()
 * and decode16() read the header through readHeader(), and difference() compares their image with
 * the expected one.
 */
#include "folderfixture.h"

#include "mywil.h"
#include "wilfixture.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QtEndian>

namespace folderfixture {

QVector<QRgb> gridPalette()
{
    QVector<QRgb> table;
    // Each channel index 0..3 times 85 gives 0, 85, 170 or 255, and entry 16r + 4g + b comes out,
    // so entry 0 is black and entry 63 white; entries 64..255 are padded with white.
    for (int r = 0; r < 4; ++r)
        for (int g = 0; g < 4; ++g)
            for (int b = 0; b < 4; ++b)
                table << qRgb(r * 85, g * 85, b * 85);
    while (table.size() < 256)
        table << qRgb(255, 255, 255);
    return table;
}

QImage gridPicture(int width, int height, quint32 seed, bool black)
{
    QRandomGenerator rng(seed);
    const QVector<QRgb> table = gridPalette();
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, table[black ? rng.bounded(64) : 1 + rng.bounded(63)]);
    return image;
}

QImage asRgb565(const QImage &picture)
{
    // The round trip through RGB16 cuts each channel to 5/6/5 bits, the way a 16-bit record stores
    // it.
    return picture.convertToFormat(QImage::Format_RGB16).convertToFormat(QImage::Format_RGB32);
}

QImage asCompressedShows(const QImage &picture)
{
    const int w = picture.width(), h = picture.height();
    const int w4 = wilfixture::roundedWidth(w);
    QImage shown(w, h, QImage::Format_RGB32);
    shown.fill(qRgb(0, 0, 0));
    // Pixel k of the stored sequence is column k % w4 of row k / w4 counted from the bottom,
    // both in the stored rows and where the decoder puts it.
    for (qint64 k = 0; k < qint64(w) * h; ++k) {
        // Example: w = 5 gives w4 = 8. With h = 3, k runs 0..14: row 0 takes k 0..4, row 1 takes k
        // 8..12, and k 13 and 14 fall in padding columns. The top row (y 0) is never set and stays
        // black.
        const int col = int(k % w4), row = int(k / w4);
        if (col < w)
            shown.setPixel(col, h - 1 - row, picture.pixel(col, h - 1 - row));
    }
    return shown;
}

QString makeLibrary(const QString &folder, const QVector<QImage> &pictures,
                    const QVector<Placement> &placements, int tableStart, int frontSize)
{
    wilfixture::LibraryBuilder builder;
    builder.setPalette(gridPalette());
    builder.setFrontSize(frontSize);
    builder.setTableStart(tableStart, 0xA5A5A5A5u);
    for (int i = 0; i < pictures.size(); ++i)
        builder.add(wilfixture::compressedRecord(pictures[i], placements[i].px, placements[i].py));
    return builder.write(folder);
}

QString makeSomeLibrary(const QString &folder, int count, quint32 seed)
{
    return makeLibrary(folder, somePictures(count, seed), somePlacements(count));
}

QVector<QImage> somePictures(int count, quint32 seed)
{
    // Sizes cycle by i; 5 x 3 comes first so that one width is not a multiple of 4. Only odd i may
    // hold black pixels.
    static const QSize sizes[] = {{5, 3}, {8, 2}, {6, 6}, {1, 4}, {13, 5}, {4, 1}, {9, 7}};
    QVector<QImage> pictures;
    for (int i = 0; i < count; ++i) {
        const QSize s = sizes[i % int(std::size(sizes))];
        pictures << gridPicture(s.width(), s.height(), seed + quint32(i), i % 2 == 1);
    }
    return pictures;
}

QVector<Placement> somePlacements(int count)
{
    QVector<Placement> placements;
    for (int i = 0; i < count; ++i)
        placements << Placement{qint16(i * 3 - 5), qint16(7 - i)};
    return placements;
}

bool writePicture(const QString &path, const QImage &picture)
{
    QDir().mkpath(QFileInfo(path).path());
    if (!path.endsWith(QLatin1String(".png"), Qt::CaseInsensitive))
        return picture.convertToFormat(QImage::Format_RGB888).save(path, "BMP");
    QImage png = picture.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < png.height(); ++y)
        for (int x = 0; x < png.width(); ++x)
            if ((png.pixel(x, y) & 0xFFFFFF) == 0)
                png.setPixel(x, y, qRgba(200, 30, 40, 0));
    return png.save(path, "PNG");
}

bool writeText(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    return wilfixture::writeFile(path, bytes);
}

QByteArray Library::record(int n) const
{
    if (n < 0 || n >= entries.size())
        return {};
    // The last record runs to the end of the library file.
    const qint64 end = n + 1 < entries.size() ? entries[n + 1] : wil.size();
    return wil.mid(entries[n], end - entries[n]);
}

Library readLibrary(const QString &libraryPath, int tableStart)
{
    Library lib;
    lib.wil = wilfixture::readFile(libraryPath);
    const QFileInfo info(libraryPath);
    lib.wix = wilfixture::readFile(info.dir().filePath(info.completeBaseName() + ".WIX"));
    lib.tableStart = tableStart;
    // A file shorter than the 48-byte header leaves its count at 0.
    if (lib.wil.size() >= 48)
        lib.wilCount = wilfixture::int32At(lib.wil, 44);
    if (lib.wix.size() >= 48)
        lib.wixCount = wilfixture::int32At(lib.wix, 44);
    // The 1,000,000 cap keeps a huge count from building a huge vector. Entries past the end of
    // the index are recorded as 0.
    for (int i = 0; i < lib.wixCount && i < 1000000; ++i) {
        const qint64 pos = tableStart + 4 * qint64(i);
        lib.entries << (pos + 4 <= lib.wix.size() ? wilfixture::int32At(lib.wix, pos) : 0);
    }
    return lib;
}

bool openWil(TWIL &wil, const QString &path)
{
    wil.FileName = path;
    wil.Open();
    return wil.isOpen();
}

// The record header's width and placement into `d`; returns the height. The caller has checked
// that the 8 header bytes are there.
static int readHeader(const uchar *p, Decoded &d)
{
    // Little-endian fields: the stored width at 0, the height at 2, px at 4 and py at 6.
    d.storedWidth = qFromLittleEndian<quint16>(p);
    d.placement = {qFromLittleEndian<qint16>(p + 4), qFromLittleEndian<qint16>(p + 6)};
    return qFromLittleEndian<quint16>(p + 2);
}

Decoded decode8(const QByteArray &record, const QVector<QRgb> &palette, int pictureWidth,
                bool secondPlacement)
{
    Decoded d;
    const int header = secondPlacement ? 12 : 8;
    if (record.size() < header)
        return d;
    const auto *p = reinterpret_cast<const uchar *>(record.constData());
    const int h = readHeader(p, d);
    const int w = d.storedWidth;
    // With a second placement, bytes 8-11 must repeat bytes 4-7; a mismatch returns with `ok`
    // still false.
    if (secondPlacement && (qFromLittleEndian<qint16>(p + 8) != d.placement.px ||
                            qFromLittleEndian<qint16>(p + 10) != d.placement.py))
        return d;
    // The record must hold w x h index bytes, and the picture may not be wider than the stored
    // width.
    if (record.size() < header + qint64(w) * h || pictureWidth > w)
        return d;
    d.image = QImage(pictureWidth, h, QImage::Format_RGB32);
    for (int row = 0; row < h; ++row) {
        // Rows are stored bottom up, so stored row 0 is drawn at y = h - 1.
        const uchar *line = p + header + qint64(row) * w;
        for (int x = 0; x < w; ++x) {
            // An index beyond the palette reads as 0 (black) through QVector::value; the alpha is
            // forced opaque.
            const QRgb colour = palette.value(line[x]) | 0xFF000000u;
            if (x < pictureWidth)
                d.image.setPixel(x, h - 1 - row, colour);
            else if ((colour & 0xFFFFFF) != 0)
                return d;
        }
    }
    d.ok = true;
    return d;
}

Decoded decode16(const QByteArray &record, int pictureWidth)
{
    Decoded d;
    if (record.size() < 8)
        return d;
    const auto *p = reinterpret_cast<const uchar *>(record.constData());
    const int h = readHeader(p, d);
    const int w = d.storedWidth;
    // At two bytes per pixel the header is always 8 bytes. Padding columns are neither read nor
    // checked.
    if (record.size() < 8 + 2 * qint64(w) * h || pictureWidth > w)
        return d;
    QImage image(pictureWidth, h, QImage::Format_RGB16);
    for (int row = 0; row < h; ++row)
        for (int x = 0; x < pictureWidth; ++x)
            reinterpret_cast<quint16 *>(image.scanLine(h - 1 - row))[x] =
                qFromLittleEndian<quint16>(p + 8 + 2 * (qint64(row) * w + x));
    // Converted to RGB32 so it compares directly with asRgb565() output.
    d.image = image.convertToFormat(QImage::Format_RGB32);
    d.ok = true;
    return d;
}

QString difference(const QImage &got, const QImage &expected)
{
    if (got.size() != expected.size())
        return QStringLiteral("size %1x%2, expected %3x%4")
            .arg(got.width())
            .arg(got.height())
            .arg(expected.width())
            .arg(expected.height());
    for (int y = 0; y < got.height(); ++y)
        for (int x = 0; x < got.width(); ++x)
            if ((got.pixel(x, y) & 0xFFFFFF) != (expected.pixel(x, y) & 0xFFFFFF))
                return QStringLiteral("pixel (%1,%2) is %3, expected %4")
                    .arg(x)
                    .arg(y)
                    .arg(got.pixel(x, y) & 0xFFFFFF, 6, 16, QLatin1Char('0'))
                    .arg(expected.pixel(x, y) & 0xFFFFFF, 6, 16, QLatin1Char('0'));
    return {};
}

} // namespace folderfixture

/*
 * Draws pictures that depend only on their seed and packs them into the library's on-disk format
 * for the benchmarks. gameSprite, sprite and photo each render an RGB32 image. compressedRecord
 * turns an image into one record: a 22-byte header followed by a raw deflate stream. writeLibrary
 * asks its callback for each record in index order, writes each one after a 1080-byte header that
 * holds the palette, and writes a second file with the offset of every record. Records are written
 * as they are produced, so only the offset table grows with the count.
 */
#include "benchlibrary.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QtEndian>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <zlib.h>

namespace benchlibrary {

// Keeps channel arithmetic in 0..255, so the shading below may overshoot in either direction.
int clampByte(int v)
{
    return std::clamp(v, 0, 255);
}

QImage gameSprite(int width, int height, quint32 seed)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(qRgb(0, 0, 0));
    Lcg noise(seed);
    // The hue steps by 47 degrees per seed, so nearby seeds differ clearly: seed 3 gives 141 and
    // seed 8 gives 16.
    const int hue = int(seed * 47 % 360);
    // The centre shifts by -3..3 pixels through the first noise draw; every later draw follows
    // from it, so reordering the calls changes every sprite.
    const int cx = width / 2 + noise.next(7) - 3, cy = height / 2;
    // Radii are 40% and 46% of the frame and at least 2, so the divisions below never divide by
    // zero; a width of 40 gives rx 16.
    const int rx = std::max(width * 40 / 100, 2), ry = std::max(height * 46 / 100, 2);
    QColor base = QColor::fromHsv(hue, 170, 255);
    const int br = base.red(), bg = base.green(), bb = base.blue();
    for (int y = 0; y < height; ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            // Inside the ellipse when d < 1024 (d in 1/1024ths).
            const int dx = (x - cx) * 32 / rx, dy = (y - cy) * 32 / ry;
            // dx and dy reach 32 at the radius, so d is 1024 on the edge: with rx 16, a pixel 16
            // to the right gives dx 32 and d 1024.
            const int d = dx * dx + dy * dy;
            // Lowering the threshold by 0..63 per pixel roughens the outline; this draw happens
            // for every pixel, inside the figure or not, so the number of draws depends only on
            // the size.
            if (d >= 1024 - noise.next(64))
                continue;
            // The centre (d 0) gives 255, and pixels get darker toward the bottom right, where dx
            // + dy is positive.
            const int light = 90 + (1024 - d) * 165 / 1024 - (dx + dy) * 2;
            const int texture = ((x * 7 + y * 13 + int(seed)) % 5) * 4 + noise.next(10);
            const int v = std::max(light - texture, 24);
            line[x] = qRgb(clampByte(br * v / 255), clampByte(bg * v / 255),
                           clampByte(bb * v / 255));
        }
    }
    return image;
}

QVector<QRgb> gamePalette()
{
    // Ten fixed colours, then 216 ramp entries, grey up to 246 and ten more fixed colours: 256 in
    // all, which is the count writeLibrary stores.
    QVector<QRgb> table{qRgb(0, 0, 0),      qRgb(128, 0, 0),     qRgb(0, 128, 0),
                        qRgb(128, 128, 0),  qRgb(0, 0, 128),     qRgb(128, 0, 128),
                        qRgb(0, 128, 128),  qRgb(192, 192, 192), qRgb(85, 128, 151),
                        qRgb(157, 185, 200)};
    // 12 hues x 18 levels, then greys.
    for (int hue = 0; hue < 12; ++hue)
        for (int level = 0; level < 18; ++level)
            table << QColor::fromHsv(hue * 30, 200 - level * 4, 30 + level * 12).rgb();
    // Each grey is three times its index modulo 256: entry 226 is 678 % 256 = 166 in each channel.
    while (table.size() < 246)
        table << qRgb(table.size() * 3 % 256, table.size() * 3 % 256, table.size() * 3 % 256);
    table << qRgb(255, 251, 240) << qRgb(160, 160, 164) << qRgb(128, 128, 128) << qRgb(255, 0, 0)
          << qRgb(0, 255, 0) << qRgb(255, 255, 0) << qRgb(0, 0, 255) << qRgb(255, 0, 255)
          << qRgb(0, 255, 255) << qRgb(255, 255, 255);
    return table;
}

QImage sprite(int width, int height, quint32 seed)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(qRgb(0, 0, 0));
    const int hue = int(seed * 47 % 360);
    // Here the shape varies only through seed % 7, and no random numbers are drawn.
    const double cx = width / 2.0 + (seed % 7) - 3, cy = height / 2.0;
    const double rx = width * 0.38, ry = height * 0.45;
    for (int y = 0; y < height; ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const double dx = (x - cx) / rx, dy = (y - cy) / ry;
            const double d = dx * dx + dy * dy;
            if (d > 1.0)
                continue;
            // Lit from the top left, with a little cloth texture.
            const double light = 0.35 + 0.65 * (1.0 - d) * (1.0 - 0.3 * (dx + dy));
            const int texture = ((x * 7 + y * 13 + int(seed)) % 5) * 3;
            const int value = std::clamp(int(255 * light) - texture, 16, 255);
            line[x] = QColor::fromHsv((hue + y / 8) % 360, 160, value).rgb();
        }
    }
    return image;
}

QImage photo(int width, int height, quint32 seed)
{
    QImage image(width, height, QImage::Format_RGB32);
    // The generator is seeded, and the per-pixel grain also draws from it, so each seed yields the
    // same picture.
    QRandomGenerator rng(seed);
    double phase[3], fx[3], fy[3];
    for (int c = 0; c < 3; ++c) {
        phase[c] = rng.bounded(6.2832);
        fx[c] = 0.01 + rng.bounded(0.05);
        fy[c] = 0.01 + rng.bounded(0.05);
    }
    for (int y = 0; y < height; ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            int v[3];
            for (int c = 0; c < 3; ++c)
                v[c] = std::clamp(int(128 + 110 * std::sin(fx[c] * x + fy[c] * y + phase[c])) +
                                      int(rng.bounded(25)) - 12,
                                  0, 255);
            line[x] = qRgb(v[0], v[1], v[2]);
        }
    }
    return image;
}

QByteArray compressedRecord(const QImage &image, qint16 px, qint16 py)
{
    const QImage img = image.convertToFormat(QImage::Format_RGB16);
    // W4 rounds the width up to a multiple of four: width 5 gives (40 + 31) / 32 = 2, so W4 is 8.
    const int w4 = 4 * ((8 * img.width() + 31) / 32);
    QByteArray pixels(qsizetype(w4) * img.height() * 2, '\0');
    // Rows go in bottom-up at a stride of W4 pixels, with the padding left zero.
    for (int row = 0; row < img.height(); ++row)
        std::memcpy(pixels.data() + qsizetype(row) * w4 * 2,
                    img.constScanLine(img.height() - 1 - row), size_t(img.width()) * 2);
    // Only the first width x height x 2 bytes of the padded sequence are compressed and
    // checksummed: width 5 and height 3 fill 48 bytes and take 30.
    const qsizetype taken = qsizetype(img.width()) * img.height() * 2;

    z_stream z{};
    // Window bits of -15 give raw deflate, with no zlib header or trailer.
    deflateInit2(&z, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    // deflateBound makes the buffer large enough for a single Z_FINISH call to finish the stream;
    // the array is then cut to the bytes actually written.
    QByteArray deflated(qsizetype(deflateBound(&z, uLong(taken))), '\0');
    z.next_in = reinterpret_cast<Bytef *>(pixels.data());
    z.avail_in = uInt(taken);
    z.next_out = reinterpret_cast<Bytef *>(deflated.data());
    z.avail_out = uInt(deflated.size());
    deflate(&z, Z_FINISH);
    deflated.resize(qsizetype(z.total_out));
    deflateEnd(&z);
    const quint32 crc =
        quint32(crc32(0, reinterpret_cast<const Bytef *>(pixels.constData()), uInt(taken)));

    QByteArray record(16 + 6, '\0');
    auto *p = reinterpret_cast<uchar *>(record.data());
    qToLittleEndian<qint16>(qint16(img.width()), p);
    qToLittleEndian<qint16>(qint16(img.height()), p + 2);
    qToLittleEndian<qint16>(px, p + 4);
    qToLittleEndian<qint16>(py, p + 6);
    // The block length counts the 2-byte method, the 4-byte CRC and the deflate data; bytes 8 to
    // 11 stay zero.
    qToLittleEndian<quint32>(quint32(6 + deflated.size()), p + 12);
    qToLittleEndian<quint16>(8, p + 16);
    qToLittleEndian<quint32>(crc, p + 18);
    return record + deflated;
}

QString writeLibrary(const QString &folder, const QVector<QRgb> &palette, int count,
                     const std::function<QByteArray(int)> &record)
{
    const QString path = QDir(folder).filePath(QStringLiteral("bench.wil"));
    QFile wil(path);
    QFile wix(QDir(folder).filePath(QStringLiteral("bench.WIX")));
    if (!wil.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        !wix.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return {};
    // 56 bytes of fields followed by 256 four-byte palette entries: 56 + 1024 = 1080.
    QByteArray header(1080, '\0');
    QByteArray title("#ILIB v1.0-ORBENA Entertainment inc.");
    std::memcpy(header.data(), title.constData(), size_t(title.size()));
    qToLittleEndian<qint32>(count, header.data() + 44);
    qToLittleEndian<qint32>(256, header.data() + 48);
    qToLittleEndian<qint32>(1024, header.data() + 52);
    for (int i = 0; i < 256; ++i) {
        // Entries past the end of the palette come back from value() as 0 (black); the fourth byte
        // of each entry stays zero.
        const QRgb c = palette.value(i);
        header[56 + 4 * i] = char(qBlue(c));
        header[57 + 4 * i] = char(qGreen(c));
        header[58 + 4 * i] = char(qRed(c));
    }
    wil.write(header);
    QByteArray index(48, '\0');
    title = "#INDX v1.0-ORBENA Entertainment inc.";
    std::memcpy(index.data(), title.constData(), size_t(title.size()));
    qToLittleEndian<qint32>(count, index.data() + 44);
    index.reserve(48 + 4 * qsizetype(count));
    // Each offset is where its record starts; the first is 1080, right after the header.
    qint64 position = 1080;
    for (int i = 0; i < count; ++i) {
        const QByteArray r = record(i);
        char entry[4];
        qToLittleEndian<qint32>(qint32(position), entry);
        index.append(entry, 4);
        // A short write returns empty, and the files keep whatever had been written up to that
        // point.
        if (wil.write(r) != r.size())
            return {};
        position += r.size();
    }
    if (wix.write(index) != index.size())
        return {};
    return path;
}

} // namespace benchlibrary

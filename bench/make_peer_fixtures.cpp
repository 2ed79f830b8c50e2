// Writes the fixtures of bench/compare.sh, where wiltool races the Python peers in bench/peers:
//
//     make_peer_fixtures export   DIR   20,000 sprites and 200 large images, compressed records
//     make_peer_fixtures list     DIR   100,000 sprites, for the listing
//     make_peer_fixtures pictures DIR   2,000 photo-like 96 x 128 bitmaps with placement files,
//                                       and a small library (DIR/base) to append them to
//     make_peer_fixtures mixed    DIR   a small library with every kind of record, good and bad,
//                                       on which the peers' output is compared with wiltool's
//     make_peer_fixtures edits    DIR [MB]  a library of about MB megabytes (default 1024) of
//                                       8-bit records, and one picture (DIR/one.bmp) to insert
//
// The pictures come from a fixed generator, so every machine draws the same ones and figures
// from two machines describe the same work. Prints what it wrote, with the compression ratio.

#include "benchlibrary.h"

#include <QColor>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QtEndian>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>
#include <zlib.h>

namespace {

// A screen-sized picture of ground and sky (a map tile or a title), smooth with grain.
QImage largeImage(int width, int height, quint32 seed)
{
    QImage image(width, height, QImage::Format_RGB32);
    benchlibrary::Lcg noise(seed + 7777);
    const int horizon = height / 3 + int(seed % 5) * 20;
    for (int y = 0; y < height; ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const int grain = noise.next(16);
            if (y < horizon)
                line[x] = qRgb(benchlibrary::clampByte(60 + y * 80 / horizon + grain / 3),
                               benchlibrary::clampByte(90 + y * 90 / horizon + grain / 3),
                               benchlibrary::clampByte(200 - y * 40 / horizon + grain / 3));
            else {
                const int band = ((x / 16 + y / 12 + int(seed)) % 7) * 9;
                line[x] = qRgb(benchlibrary::clampByte(70 + band + grain), benchlibrary::clampByte(90 + band / 2 + grain),
                               benchlibrary::clampByte(40 + grain / 2));
            }
        }
    }
    return image;
}

struct Pool
{
    QVector<QByteArray> records;
    qint64 raw = 0;    // pixel bytes (width x height x 2)
    qint64 stored = 0; // pixel block bytes
};

// `count` different sprites of assorted sizes, widths of every remainder modulo 4 among them.
Pool spritePool(int count)
{
    Pool pool;
    benchlibrary::Lcg sizes(12345);
    for (int i = 0; i < count; ++i) {
        const int w = 24 + sizes.next(137), h = 32 + sizes.next(161);
        const QByteArray r = benchlibrary::compressedRecord(
            benchlibrary::gameSprite(w, h, quint32(i)), qint16(sizes.next(120) - 60), qint16(-sizes.next(150)));
        pool.raw += qint64(w) * h * 2;
        pool.stored += r.size() - 16;
        pool.records << r;
    }
    return pool;
}

Pool largePool(int count)
{
    Pool pool;
    for (int i = 0; i < count; ++i) {
        const int w = i % 2 ? 800 : 1024, h = i % 2 ? 600 : 768;
        const QByteArray r =
            benchlibrary::compressedRecord(largeImage(w, h, quint32(i)), qint16(-w / 2), 0);
        pool.raw += qint64(w) * h * 2;
        pool.stored += r.size() - 16;
        pool.records << r;
    }
    return pool;
}

void report(const char *what, const QString &path, int images, qint64 raw, qint64 stored)
{
    std::printf("%s: %s, %d images, %.1f MB of pixels in %.1f MB (%.1f:1)\n", what,
                qPrintable(path), images, raw / 1e6, stored / 1e6,
                stored > 0 ? double(raw) / double(stored) : 0.0);
}

int writeSpriteLibrary(const QString &dir, int sprites, int large)
{
    const Pool small = spritePool(1000);
    const Pool big = largePool(large > 0 ? 20 : 0);
    // One large image after every hundred sprites, as a library of figures holds its scenes.
    const int count = sprites + large;
    const int every = large > 0 ? std::max(count / large, 2) : 0;
    qint64 raw = 0, stored = 0;
    int s = 0, l = 0;
    const QString path = benchlibrary::writeLibrary(
        dir, benchlibrary::gamePalette(), count, [&](int i) {
            const bool isLarge = every > 0 && l < large && (i % every == every - 1 || s >= sprites);
            const Pool &pool = isLarge ? big : small;
            const int k = isLarge ? l++ % int(big.records.size()) : s++ % int(small.records.size());
            const QByteArray &r = pool.records[k];
            stored += r.size() - 16;
            raw += qint64(qFromLittleEndian<qint16>(r.constData())) *
                   qFromLittleEndian<qint16>(r.constData() + 2) * 2;
            return r;
        });
    if (path.isEmpty())
        return 1;
    report("library", path, count, raw, stored);
    return 0;
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

QByteArray placementText(int px, int py)
{
    return QByteArray::number(px) + "\r\n" + QByteArray::number(py) + "\r\n";
}

// A photograph's worth of colour: smooth light and shade with sensor grain, so that almost
// every pixel is a colour the batch has not met before.
QImage photo(int width, int height, quint32 seed)
{
    QImage image(width, height, QImage::Format_RGB888);
    benchlibrary::Lcg noise(seed * 31 + 5);
    const int r0 = noise.next(192), g0 = noise.next(192), b0 = noise.next(192);
    const int sx = 1 + noise.next(3), sy = 1 + noise.next(3);
    for (int y = 0; y < height; ++y) {
        uchar *line = image.scanLine(y);
        for (int x = 0; x < width; ++x) {
            const int wave = ((x * sx + y * sy + int(seed)) % 64) - 32;
            line[3 * x] = uchar(benchlibrary::clampByte(r0 + x * 90 / width + wave + noise.next(65) - 32));
            line[3 * x + 1] = uchar(benchlibrary::clampByte(g0 + y * 90 / height - wave + noise.next(65) - 32));
            line[3 * x + 2] = uchar(benchlibrary::clampByte(b0 + (x + y) * 45 / (width + height) * 2 +
                                              noise.next(65) - 32));
        }
    }
    return image;
}

int writePictures(const QString &dir, int count)
{
    const QString placements = dir + QStringLiteral("/Placements");
    if (!QDir().mkpath(placements))
        return 1;
    std::vector<bool> seen(1 << 24);
    qint64 colours = 0;
    qint64 pixels = 0;
    for (int i = 0; i < count; ++i) {
        const QImage image = photo(96, 128, quint32(i));
        for (int y = 0; y < image.height(); ++y) {
            const uchar *line = image.constScanLine(y);
            for (int x = 0; x < image.width(); ++x)
            {
                const quint32 c = quint32(line[3 * x]) << 16 | quint32(line[3 * x + 1]) << 8 |
                                  line[3 * x + 2];
                colours += seen[c] ? 0 : 1;
                seen[c] = true;
            }
        }
        pixels += qint64(image.width()) * image.height();
        const QString name = QString::asprintf("%.6d", i);
        if (!image.save(dir + u'/' + name + QStringLiteral(".bmp"), "BMP") ||
            !writeFile(placements + u'/' + name + QStringLiteral(".txt"),
                       placementText(i % 61 - 30, -(i % 97))))
            return 1;
    }
    std::printf("pictures: %s, %d bitmaps of 96 x 128, %lld different colours in %lld pixels "
                "(%.0f%%)\n",
                qPrintable(dir), count, colours, pixels,
                100.0 * double(colours) / double(pixels));
    // The library they are appended to: a few sprites in the game palette.
    const QString base = dir + QStringLiteral("-base");
    if (!QDir().mkpath(base))
        return 1;
    const Pool pool = spritePool(10);
    const QString path = benchlibrary::writeLibrary(
        base, benchlibrary::gamePalette(), 10, [&](int i) { return pool.records[i]; });
    if (path.isEmpty())
        return 1;
    report("library", path, 10, pool.raw, pool.stored);
    return 0;
}

// A compressed record with a chosen header and pixel block (method, payload as given).
QByteArray rawCompressed(qint16 w, qint16 h, qint16 px, qint16 py, quint16 method, quint32 crc,
                         const QByteArray &payload)
{
    QByteArray r(22, '\0');
    auto *p = reinterpret_cast<uchar *>(r.data());
    qToLittleEndian<qint16>(w, p);
    qToLittleEndian<qint16>(h, p + 2);
    qToLittleEndian<qint16>(px, p + 4);
    qToLittleEndian<qint16>(py, p + 6);
    qToLittleEndian<quint32>(quint32(6 + payload.size()), p + 12);
    qToLittleEndian<quint16>(method, p + 16);
    qToLittleEndian<quint32>(crc, p + 18);
    return r + payload;
}

// RGB565 pixel sequence of w4 x h (rows of the rounded width), every pixel visible.
QByteArray pixelSequence(int w, int h, quint32 seed)
{
    const int w4 = 4 * ((8 * w + 31) / 32);
    QByteArray s(qsizetype(w4) * h * 2, '\0');
    benchlibrary::Lcg noise(seed);
    for (qsizetype i = 0; i < s.size(); i += 2)
        qToLittleEndian<quint16>(quint16(1 + noise.next(65535)), s.data() + i);
    return s;
}

QByteArray deflated(const QByteArray &bytes)
{
    z_stream z{};
    deflateInit2(&z, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    QByteArray out(qsizetype(deflateBound(&z, uLong(bytes.size()))), '\0');
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(bytes.constData()));
    z.avail_in = uInt(bytes.size());
    z.next_out = reinterpret_cast<Bytef *>(out.data());
    z.avail_out = uInt(out.size());
    deflate(&z, Z_FINISH);
    out.resize(qsizetype(z.total_out));
    deflateEnd(&z);
    return out;
}

QByteArray header8(quint16 w, quint16 h, qint16 px, qint16 py)
{
    QByteArray r(8, '\0');
    qToLittleEndian<quint16>(w, r.data());
    qToLittleEndian<quint16>(h, r.data() + 2);
    qToLittleEndian<qint16>(px, r.data() + 4);
    qToLittleEndian<qint16>(py, r.data() + 6);
    return r;
}

// Every layout the reader tells apart, and the damage it must survive.
int writeMixed(const QString &dir)
{
    QVector<QByteArray> records;
    auto taken = [](int w, int h, quint32 seed) {
        return pixelSequence(w, h, seed).left(qsizetype(w) * h * 2);
    };
    auto crcOf = [](const QByteArray &b) {
        return quint32(crc32(0, reinterpret_cast<const Bytef *>(b.constData()), uInt(b.size())));
    };
    // Deflated, widths with every remainder modulo 4 (the sequence's rows are W4 wide).
    for (int w : {5, 6, 7, 8, 1, 13}) {
        const QByteArray s = taken(w, 3, quint32(w));
        records << rawCompressed(qint16(w), 3, qint16(w), qint16(-w), 8, crcOf(s), deflated(s));
    }
    // Stored, with a payload longer than the image needs.
    const QByteArray stored = taken(7, 4, 70) + QByteArray(10, '\x55');
    records << rawCompressed(7, 4, -3, 9, 0, 0, stored);
    // A wrong CRC-32: the pixels count all the same.
    const QByteArray s9 = taken(9, 2, 9);
    records << rawCompressed(9, 2, 0, 0, 8, crcOf(s9) ^ 1, deflated(s9));
    // A stream cut short: what is missing stays black.
    records << rawCompressed(10, 10, 4, 4, 8, 0, deflated(taken(10, 10, 10)).left(40));
    // Without pixels: block shorter than its header, width 0, height 0.
    records << rawCompressed(12, 12, 7, 8, 8, 0, {}).left(16);
    qToLittleEndian<quint32>(3, records.last().data() + 12);
    records.last() += QByteArray(3, '\0');
    records << rawCompressed(0, 5, 1, 2, 8, 0, deflated(taken(4, 5, 1)));
    records << rawCompressed(5, 0, 3, 4, 8, 0, deflated(taken(4, 5, 1)));
    // Uncompressed, 16-bit and 8-bit, and the empty record.
    records << header8(8, 3, 11, -11) + pixelSequence(8, 3, 83);
    records << header8(12, 2, -12, 12) + pixelSequence(6, 2, 122).left(24);
    records << QByteArray("\x01\x00\x01\x00\x01\x00\x01\x00\x00", 9);
    // Undecodable: a method no one knows, a negative width, a block longer than any deflate
    // stream of its pixels, deflate data that is garbage.
    records << rawCompressed(8, 8, 5, 5, 3, 0, deflated(taken(8, 8, 3)));
    records << rawCompressed(-8, 8, 5, 5, 8, 0, deflated(taken(8, 8, 3)));
    records << rawCompressed(2, 2, 6, 6, 0, 0, QByteArray(4000, '\x11'));
    records << rawCompressed(16, 16, 7, 7, 8, 0, QByteArray(200, '\xFF'));
    // Beyond the image limit.
    records << rawCompressed(9000, 2, 1, 1, 8, 0, deflated(QByteArray(36000, '\0')));
    // Two ordinary sprites to close.
    records << benchlibrary::compressedRecord(benchlibrary::gameSprite(37, 50, 1), -18, -49);
    records << benchlibrary::compressedRecord(benchlibrary::gameSprite(64, 64, 2), -32, -60);
    const QString path =
        benchlibrary::writeLibrary(dir, benchlibrary::gamePalette(), int(records.size()),
                                   [&](int i) { return records[i]; });
    if (path.isEmpty())
        return 1;
    std::printf("library: %s, %d images of every kind\n", qPrintable(path), int(records.size()));
    return 0;
}

// 8-bit 96 x 128 records, as the editor writes them, up to `megabytes`.
int writeEditLibrary(const QString &dir, qint64 megabytes)
{
    QByteArray record = header8(96, 128, 0, 0);
    QImage figure = benchlibrary::gameSprite(96, 128, 5);
    record.reserve(8 + 96 * 128);
    for (int y = 127; y >= 0; --y) {
        const auto *line = reinterpret_cast<const QRgb *>(figure.constScanLine(y));
        for (int x = 0; x < 96; ++x)
            record.append(char(qGray(line[x]) % 246 + 10));
    }
    const int count = int(megabytes * 1000 * 1000 / record.size());
    const QString path = benchlibrary::writeLibrary(dir, benchlibrary::gamePalette(), count,
                                                    [&](int) { return record; });
    if (path.isEmpty() || !figure.save(dir + QStringLiteral("/one.bmp"), "BMP"))
        return 1;
    std::printf("library: %s, %d images, %.0f MB\n", qPrintable(path), count,
                double(count) * record.size() / 1e6);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3) {
        std::fprintf(stderr, "usage: make_peer_fixtures export|list|pictures|mixed|edits DIR "
                             "[MB]\n");
        return 2;
    }
    const QString what = args[1];
    const QString dir = QDir(args[2]).absolutePath();
    if (!QDir().mkpath(dir)) {
        std::fprintf(stderr, "%s: cannot be created\n", qPrintable(dir));
        return 1;
    }
    int rc = 2;
    if (what == QLatin1String("export"))
        rc = writeSpriteLibrary(dir, 20000, 200);
    else if (what == QLatin1String("list"))
        rc = writeSpriteLibrary(dir, 100000, 0);
    else if (what == QLatin1String("pictures"))
        rc = writePictures(dir, 2000);
    else if (what == QLatin1String("mixed"))
        rc = writeMixed(dir);
    else if (what == QLatin1String("edits"))
        rc = writeEditLibrary(dir, args.size() > 3 ? args[3].toLongLong() : 1024);
    if (rc == 1)
        std::fprintf(stderr, "make_peer_fixtures: writing %s failed\n", qPrintable(dir));
    else if (rc == 2)
        std::fprintf(stderr, "make_peer_fixtures: unknown fixture \"%s\"\n", qPrintable(what));
    return rc;
}

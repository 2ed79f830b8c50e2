// Loading pictures for import: the bitmap variants of the shared BMP suite (good ones load with
// their size and colours, bad ones are refused or loaded but never crash), zero-length files,
// and transparency turned into black.

#include "pictureloader.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

namespace {

// Gives the bmpsuite folder inside the folder named by WIL_TESTDATA, or an empty string when that
// variable is unset or empty, which callers take to mean the suite is absent.
QString suiteFolder()
{
    const QString root = qEnvironmentVariable("WIL_TESTDATA");
    return root.isEmpty() ? QString() : QDir(root).filePath(QStringLiteral("bmpsuite"));
}

// Declares the path column and adds one row per .bmp file in the subfolder, named "subfolder/file"
// and sorted by name.
void addSuiteRows(const QString &subfolder)
{
    QTest::addColumn<QString>("path");
    const QString folder = suiteFolder();
    // Without the suite a single row with an empty path is added, so the test function runs once
    // and skips instead of failing for lack of data.
    if (folder.isEmpty() || !QDir(folder).exists(subfolder)) {
        QTest::newRow("suite absent") << QString();
        return;
    }
    const QDir dir(QDir(folder).filePath(subfolder));
    // Only plain files matching *.bmp are taken; other entries in the subfolder are ignored.
    for (const QString &name : dir.entryList({QStringLiteral("*.bmp")}, QDir::Files, QDir::Name))
        QTest::newRow(qPrintable(subfolder + u'/' + name)) << dir.filePath(name);
}

// The size a bitmap file's header gives (the OS/2 header has 16-bit fields).
QSize headerSize(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    // 26 bytes reach past the 14-byte file header to the width and height of either header kind.
    const QByteArray h = f.read(26);
    if (h.size() < 26)
        return {};
    const auto *p = reinterpret_cast<const uchar *>(h.constData());
    // A header size of 12 at offset 14 marks the OS/2 header, whose width and height are 16-bit at
    // 18 and 20; any other header has them 32-bit at 18 and 22.
    if (qFromLittleEndian<quint32>(p + 14) == 12)
        return QSize(qFromLittleEndian<qint16>(p + 18), qAbs(qFromLittleEndian<qint16>(p + 20)));
    return QSize(qFromLittleEndian<qint32>(p + 18), qAbs(qFromLittleEndian<qint32>(p + 22)));
}

} // namespace

class TestPictureLoader : public QObject
{
    Q_OBJECT
private slots:
    // Rows come from the suite's g subfolder; goodBitmaps expects every one of them to load.
    void goodBitmaps_data() { addSuiteRows(QStringLiteral("g")); }
    void goodBitmaps();
    void otherBitmaps_data();
    void otherBitmaps();
    void narrowChannels_data();
    void narrowChannels();
    void emptyAndMissing();
    void damagedOrTooLarge_data();
    void damagedOrTooLarge();
    void transparentIsBlack();
    void alphaDrawnOntoBlack_data();
    void alphaDrawnOntoBlack();
};

void TestPictureLoader::goodBitmaps()
{
    QFETCH(QString, path);
    if (path.isEmpty())
        QSKIP("the BMP suite is not there");
    // Each file must come in as RGB32 at the width and height its own header gives; on failure the
    // loader's error text is printed.
    const LoadedPicture picture = loadPicture(path);
    QVERIFY2(picture.status == LoadedPicture::Loaded, qPrintable(picture.error));
    QCOMPARE(picture.image.format(), QImage::Format_RGB32);
    QCOMPARE(picture.image.size(), headerSize(path));
}

void TestPictureLoader::otherBitmaps_data()
{
    // Rows from the q subfolder come first, then those from b, all run through otherBitmaps.
    addSuiteRows(QStringLiteral("q"));
    const QString folder = suiteFolder();
    if (folder.isEmpty() || !QDir(folder).exists(QStringLiteral("b")))
        return; // the row "suite absent" is already there
    const QDir dir(QDir(folder).filePath(QStringLiteral("b")));
    for (const QString &name : dir.entryList({QStringLiteral("*.bmp")}, QDir::Files, QDir::Name))
        QTest::newRow(qPrintable(QStringLiteral("b/") + name)) << dir.filePath(name);
}

void TestPictureLoader::otherBitmaps()
{
    QFETCH(QString, path);
    if (path.isEmpty())
        QSKIP("the BMP suite is not there");
    // Questionable and bad files load or are refused with a reason; either way nothing
    // crashes and a loaded picture is usable.
    const LoadedPicture picture = loadPicture(path);
    // A loaded picture must be non-null and RGB32; a refusal must be Unreadable, never Empty, and
    // carry a reason.
    if (picture.status == LoadedPicture::Loaded) {
        QVERIFY(!picture.image.isNull());
        QCOMPARE(picture.image.format(), QImage::Format_RGB32);
    } else {
        QCOMPARE(picture.status, LoadedPicture::Unreadable);
        QVERIFY(!picture.error.isEmpty());
    }
}

// A one-pixel 16-bit bitmap file; masks empty for the 5-5-5 layout without bit fields.
QByteArray bitmap16(quint16 pixel, const QList<quint32> &masks)
{
    // 54 bytes are the 14-byte file header plus the 40-byte info header; three 4-byte masks after
    // it move the pixels to 66.
    const int offset = masks.isEmpty() ? 54 : 66;
    // Four bytes of pixel data: the one 16-bit pixel and two bytes padding its row to a multiple
    // of 4.
    QByteArray bmp(offset + 4, '\0');
    auto *h = reinterpret_cast<uchar *>(bmp.data());
    h[0] = 'B';
    h[1] = 'M';
    // Little-endian fields: file size at 2, pixel offset at 10, header size 40 at 14, width and
    // height 1 at 18 and 22, one plane at 26, 16 bits per pixel at 28.
    qToLittleEndian<quint32>(quint32(bmp.size()), h + 2);
    qToLittleEndian<quint32>(quint32(offset), h + 10);
    qToLittleEndian<quint32>(40, h + 14);
    qToLittleEndian<qint32>(1, h + 18);
    qToLittleEndian<qint32>(1, h + 22);
    qToLittleEndian<quint16>(1, h + 26);
    qToLittleEndian<quint16>(16, h + 28);
    // Compression 3 means the channels come from the masks that follow; 0 means the plain 5-5-5
    // layout.
    qToLittleEndian<quint32>(masks.isEmpty() ? 0 : 3, h + 30);
    qToLittleEndian<quint32>(4, h + 34);
    for (int i = 0; i < masks.size(); ++i)
        qToLittleEndian<quint32>(masks[i], h + 54 + 4 * i);
    qToLittleEndian<quint16>(pixel, h + offset);
    return bmp;
}

void TestPictureLoader::narrowChannels_data()
{
    // Channels of fewer than 8 bits come in over the full range, as RGB565 is shown: white is
    // white, not (248, 252, 248).
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QRgb>("expected");
    // Red in the top 5 bits, green in the middle 6, blue in the low 5.
    const QList<quint32> rgb565{0xF800, 0x07E0, 0x001F};
    QTest::newRow("565 white") << bitmap16(0xFFFF, rgb565) << qRgb(255, 255, 255);
    // 0xA815 holds red 21 of 31, green 0, blue 21 of 31; 21 * 255 / 31 is about 172.7, expected as
    // 173.
    QTest::newRow("565 as Qt shows RGB565") << bitmap16(0xA815, rgb565) << qRgb(173, 0, 173);
    // 0x0821 sets the lowest bit of each channel: 1 of 31 gives 8 and 1 of 63 gives 4.
    QTest::newRow("565 darkest") << bitmap16(0x0821, rgb565) << qRgb(8, 4, 8);
    QTest::newRow("555 white") << bitmap16(0x7FFF, {}) << qRgb(255, 255, 255);
    // Each field holds 1: 1 of 3 gives 85, 1 of 7 gives 36, and the one-bit blue gives 255.
    QTest::newRow("2-3-1 bits") << bitmap16(0x4000 | 0x0800 | 0x0400, {0xC000, 0x3800, 0x0400})
                                << qRgb(85, 36, 255);
}

void TestPictureLoader::narrowChannels()
{
    QFETCH(QByteArray, file);
    QFETCH(QRgb, expected);
    // The bytes go to a real file because loadPicture takes a path.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QFile f(dir.filePath("p.bmp"));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(file);
    f.close();
    const LoadedPicture picture = loadPicture(f.fileName());
    QCOMPARE(picture.status, LoadedPicture::Loaded);
    QCOMPARE(picture.image.pixel(0, 0), expected);
}

void TestPictureLoader::emptyAndMissing()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QFile empty(dir.filePath("empty.bmp"));
    QVERIFY(empty.open(QIODevice::WriteOnly));
    empty.close();
    // A zero-length file is reported as Empty, kept apart from a missing file and from one that
    // starts with the BM signature but holds no bitmap, which are both Unreadable.
    QCOMPARE(loadPicture(dir.filePath("empty.bmp")).status, LoadedPicture::Empty);
    QCOMPARE(loadPicture(dir.filePath("none.bmp")).status, LoadedPicture::Unreadable);
    QFile junk(dir.filePath("junk.bmp"));
    QVERIFY(junk.open(QIODevice::WriteOnly));
    junk.write("BM this is no bitmap");
    junk.close();
    QCOMPARE(loadPicture(dir.filePath("junk.bmp")).status, LoadedPicture::Unreadable);
    // blackPixel must give a 1 x 1 image whose one pixel is opaque black.
    const QImage black = blackPixel();
    QCOMPARE(black.size(), QSize(1, 1));
    QCOMPARE(black.pixel(0, 0), qRgb(0, 0, 0));
}

// The bitmap file Qt writes for `image`.
QByteArray bitmapFile(const QImage &image)
{
    // The buffer writes into bytes, so the returned array holds the file Qt wrote.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "BMP");
    return bytes;
}

void TestPictureLoader::damagedOrTooLarge_data()
{
    // A damaged or forged picture is refused with its name, never filled with black rows; one
    // beyond 8192 x 8192 is refused before its pixels are read.
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("refusal"); // empty: it loads
    const QImage sprite = QImage(32, 16, QImage::Format_RGB32);
    const QByteArray whole = bitmapFile(sprite);
    QTest::newRow("whole") << whole << QString();
    // Losing even the last byte of pixel data must be refused as damaged.
    QTest::newRow("last byte missing") << whole.chopped(1) << "damaged";
    // Keeps the headers and a little more than half the file, so rows are lost partway through.
    QTest::newRow("half the rows missing") << whole.chopped(whole.size() / 2 - 30) << "damaged";
    {
        QByteArray topDown = whole;
        // A height of -16 at offset 22 makes the same rows read top row first, so the cut removes
        // rows from the bottom of the picture instead of the top.
        qToLittleEndian<qint32>(-16, topDown.data() + 22);
        QTest::newRow("top row first, rows missing") << topDown.chopped(100) << "damaged";
    }
    {
        // The 8-bit variant, with its colour table before the pixels, loses its last 64 bytes.
        QByteArray indexed = bitmapFile(sprite.convertToFormat(QImage::Format_Indexed8));
        QTest::newRow("8-bit, rows missing") << indexed.chopped(64) << "damaged";
    }
    {
        // 102 bytes that claim 16000 x 16000 pixels.
        QByteArray forged = whole.left(102);
        // Width and height at 18 and 22 are overwritten; the refusal text must quote the claimed
        // size.
        qToLittleEndian<qint32>(16000, forged.data() + 18);
        qToLittleEndian<qint32>(16000, forged.data() + 22);
        QTest::newRow("forged 16000 x 16000") << forged << "16000 x 16000 pixels";
    }
    // 8192 is the largest side that loads; one column more is refused with the size quoted.
    QTest::newRow("8192 wide loads") << bitmapFile(QImage(8192, 1, QImage::Format_RGB32))
                                     << QString();
    QTest::newRow("8193 wide") << bitmapFile(QImage(8193, 1, QImage::Format_RGB32))
                               << "8193 x 1 pixels";
    {
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        // The size limit is expected to hold for a PNG as well, not only for bitmaps.
        QImage(1, 8193, QImage::Format_RGB32).save(&buffer, "PNG");
        QTest::newRow("8193 high, not a bitmap") << png << "1 x 8193 pixels";
    }
}

void TestPictureLoader::damagedOrTooLarge()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, refusal);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // Every row's bytes are written under the name pic.bmp, the PNG row's too.
    const QString path = dir.filePath(QStringLiteral("pic.bmp"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(file);
    f.close();
    const LoadedPicture picture = loadPicture(path);
    if (refusal.isEmpty()) {
        QVERIFY2(picture.status == LoadedPicture::Loaded, qPrintable(picture.error));
        return;
    }
    QCOMPARE(picture.status, LoadedPicture::Unreadable);
    QVERIFY(picture.image.isNull());
    // No image may come back, and the reason must name the file's path and contain the expected
    // text, such as "damaged" or the quoted size.
    QVERIFY2(picture.error.contains(path) && picture.error.contains(refusal),
             qPrintable(picture.error));
}

void TestPictureLoader::transparentIsBlack()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QImage image(2, 1, QImage::Format_ARGB32);
    // Red at alpha 0 must come in as black, not as the red its colour bytes hold; the opaque green
    // must stay as it is.
    image.setPixel(0, 0, qRgba(255, 0, 0, 0));
    image.setPixel(1, 0, qRgba(0, 255, 0, 255));
    QVERIFY(image.save(dir.filePath("alpha.png")));
    const LoadedPicture picture = loadPicture(dir.filePath("alpha.png"));
    QCOMPARE(picture.status, LoadedPicture::Loaded);
    QCOMPARE(picture.image.pixel(0, 0), qRgb(0, 0, 0));
    QCOMPARE(picture.image.pixel(1, 0), qRgb(0, 255, 0));
}

void TestPictureLoader::alphaDrawnOntoBlack_data()
{
    QTest::addColumn<QRgb>("pixel");
    QTest::addColumn<QRgb>("expected");
    QTest::newRow("opaque") << qRgba(10, 200, 30, 255) << qRgb(10, 200, 30);
    QTest::newRow("transparent, a colour behind") << qRgba(200, 30, 40, 0) << qRgb(0, 0, 0);
    // 255 * 128 / 255 = 128 and 128 * 128 / 255 is about 64.3, so (128, 64, 0).
    QTest::newRow("half") << qRgba(255, 128, 0, 128) << qRgb(128, 64, 0);
    // 255 * 1 / 255 = 1 in each channel.
    QTest::newRow("nearly transparent white") << qRgba(255, 255, 255, 1) << qRgb(1, 1, 1);
    // Blue 255 * 254 / 255 = 254; red 100 * 254 / 255 is about 99.6, within one level of the 100
    // expected.
    QTest::newRow("nearly opaque") << qRgba(100, 0, 255, 254) << qRgb(100, 0, 254);
}

// A picture with alpha comes in as it looks over black, not with its alpha dropped.
void TestPictureLoader::alphaDrawnOntoBlack()
{
    QFETCH(QRgb, pixel);
    QFETCH(QRgb, expected);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QImage image(3, 2, QImage::Format_ARGB32);
    image.fill(pixel);
    const QString path = dir.filePath("alpha.png");
    QVERIFY(image.save(path, "PNG"));
    const LoadedPicture picture = loadPicture(path);
    QCOMPARE(picture.status, LoadedPicture::Loaded);
    QCOMPARE(picture.image.format(), QImage::Format_RGB32);
    // Every pixel was filled alike, so the bottom-right one stands for all.
    const QRgb got = picture.image.pixel(2, 1);
    // Premultiplying rounds either way by one.
    const auto near = [](int a, int b) { return qAbs(a - b) <= 1; };
    // Each channel may be one level off, but the result must be fully opaque.
    QVERIFY2(near(qRed(got), qRed(expected)) && near(qGreen(got), qGreen(expected)) &&
                 near(qBlue(got), qBlue(expected)) && qAlpha(got) == 255,
             qPrintable(QStringLiteral("got %1").arg(got, 8, 16, QLatin1Char('0'))));
}

// Runs the tests with only a core application object; the .moc include supplies the meta-object
// code the private slots need.
QTEST_GUILESS_MAIN(TestPictureLoader)
#include "tst_pictureloader.moc"

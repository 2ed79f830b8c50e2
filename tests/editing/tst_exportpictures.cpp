// Batch export: an exported range reads back, by the picture-folder rules, as the same
// pictures in the same order with the same placements; every bitmap is the 16-bit layout;
// re-exporting replaces only files of the same numbers.

#include "fileio.h"
#include "folderfixture.h"
#include "integertext.h"
#include "mywil.h"
#include "outpic.h"
#include "pictureloader.h"
#include "wilfixture.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

using namespace folderfixture;

namespace {

// Plain files only, sorted by name, so a Placements subfolder is never counted; a missing folder
// gives an empty list.
QStringList filesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files, QDir::Name);
}

} // namespace

class TestExportPictures : public QObject
{
    Q_OBJECT
  private slots:
    // Runs after each test function; clearing the hook keeps writeFailure's failing writes from
    // reaching later tests.
    void cleanup() { fileio::setFaultHook({}); }

    void roundTrip_data();
    void roundTrip();
    void bitmapLayout();
    void pngLayout();
    void imagesWithoutPixels();
    void undecodableInOrder();
    void emptyLibrary();
    void reexport();
    void writeFailure_data();
    void writeFailure();
    void refusals_data();
    void refusals();
    void plantedLinks_data();
    void plantedLinks();
};

void TestExportPictures::roundTrip_data()
{
    // begin and end are inclusive image numbers; tableStart is passed to makeLibrary, so both
    // table positions, 48 and 52, are exercised.
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("tableStart");
    QTest::addColumn<int>("begin");
    QTest::addColumn<int>("end");
    QTest::addColumn<bool>("png");
    QTest::newRow("all") << 6 << 48 << 0 << 5 << false;
    QTest::newRow("all, table at 52") << 6 << 52 << 0 << 5 << false;
    QTest::newRow("middle") << 6 << 48 << 2 << 3 << false;
    QTest::newRow("one image") << 6 << 48 << 4 << 4 << false;
    // Enough images to be shared out among the cores.
    QTest::newRow("all of 150") << 150 << 48 << 0 << 149 << false;
    QTest::newRow("101 of 150") << 150 << 52 << 17 << 117 << false;
    // The PNG rows check the same folder rules with .png names, including a range large enough to
    // be shared among cores.
    QTest::newRow("PNG, middle") << 6 << 48 << 1 << 4 << true;
    QTest::newRow("PNG, 101 of 150") << 150 << 48 << 17 << 117 << true;
}

void TestExportPictures::roundTrip()
{
    QFETCH(int, count);
    QFETCH(int, tableStart);
    QFETCH(int, begin);
    QFETCH(int, end);
    QFETCH(bool, png);
    const auto type = png ? outpic::PictureType::Png : outpic::PictureType::Bmp;
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QVector<QImage> pictures = somePictures(count, 5);
    const QVector<Placement> placements = somePlacements(count);
    const QString path = makeLibrary(dir.path(), pictures, placements, tableStart);
    const QString out = dir.filePath("out");
    QDir().mkpath(out);
    TWIL wil;
    QVERIFY(openWil(wil, path));
    QList<int> positions;
    QString error;
    // Only the callback's first argument is collected. Its last value must equal the number of
    // images exported, end - begin + 1 (101 for 17 to 117), and the values must never go down,
    // even when the work is shared among cores.
    QVERIFY2(outpic::exportPictures(
                 wil, out, {begin, end}, [&](int p, int) { positions << p; }, &error, nullptr,
                 type),
             qPrintable(error));
    QCOMPARE(positions.last(), end - begin + 1);
    QVERIFY(std::is_sorted(positions.begin(), positions.end()));

    // Read back by the rules: the picture list in order, each picture's placement file.
    const outpic::PictureFolder folder(out);
    QCOMPARE(folder.pictures().size(), end - begin + 1);
    QCOMPARE(filesIn(out).size(), end - begin + 1);
    for (int k = 0; k < folder.pictures().size(); ++k) {
        const int n = begin + k;
        // Files are named by the image's number in the library, not by its place in the export, so
        // the middle row's first file is numbered 2.
        QCOMPARE(folder.pictures()[k], outpic::pictureFileName(n, type));
        const LoadedPicture loaded = loadPicture(folder.filePath(folder.pictures()[k]));
        QCOMPARE(loaded.status, LoadedPicture::Loaded);
        // The expected pixels are the original picture as its compressed record shows it, then
        // narrowed to RGB565, since every exported picture holds 16-bit colours.
        const QString diff = difference(loaded.image, asRgb565(asCompressedShows(pictures[n])));
        QVERIFY2(diff.isEmpty(), qPrintable(QStringLiteral("image %1: %2").arg(n).arg(diff)));
        const QString placementPath = folder.placementFileFor(folder.pictures()[k]);
        // The placement file sits in a Placements subfolder of the export folder; folder.path()
        // already ends with a separator here.
        QCOMPARE(placementPath,
                 folder.path() + "Placements" + QDir::separator() + outpic::placementFileName(n));
        QCOMPARE(wilfixture::readFile(placementPath),
                 outpic::placementText(placements[n].px, placements[n].py));
    }
}

void TestExportPictures::bitmapLayout()
{
    // The 66-byte header of a 16-bit RGB565 bitmap, rows bottom first and padded to 4 bytes;
    // also for an image exported after one without pixels.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    wilfixture::LibraryBuilder builder;
    builder.setPalette(gridPalette());
    // Image 0 is an empty record, so the next image must still come out with its own pixels.
    builder.add(wilfixture::compressedEmptyRecord(5, 3, 1, 2));
    QImage picture(3, 2, QImage::Format_RGB16);
    picture.setPixel(0, 0, qRgb(255, 0, 0)); // top row
    picture.setPixel(1, 0, qRgb(0, 255, 0));
    picture.setPixel(2, 0, qRgb(0, 0, 255));
    picture.setPixel(0, 1, qRgb(255, 255, 255)); // bottom row
    picture.setPixel(1, 1, qRgb(8, 4, 8));
    picture.setPixel(2, 1, qRgb(0, 0, 0));
    builder.add(wilfixture::compressedRecord(picture, 0, 0));
    const QString path = builder.write(dir.path());
    TWIL wil;
    QVERIFY(openWil(wil, path));
    QString error;
    QVERIFY2(outpic::exportPictures(wil, dir.path(), {0, 1}, {}, &error), qPrintable(error));
    // The empty record gives a zero-length 000000.bmp.
    QCOMPARE(wilfixture::readFile(dir.filePath("000000.bmp")).size(), 0);
    const QByteArray bmp = wilfixture::readFile(dir.filePath("000001.bmp"));
    // A compressed record 3 wide holds 3 x 2 pixels of rows 4 wide: the top row's third
    // pixel is not among them and shows black.
    // Bottom row, then top row; fromHex skips the blanks.
    const QByteArray rows = QByteArray::fromHex("ffff 2108 0000 0000  00f8 e007 0000 0000");
    // Each row is 3 pixels x 2 bytes = 6 bytes, padded to 8, so the file is 66 + 16 = 82 bytes.
    // The header holds the file size at 2 and the pixel offset 66 at 10. The 40-byte info header
    // starts at 14, with width 3 and a positive height 2, so rows run bottom first. Then come one
    // plane, 16 bits, compression 3 (bit fields), and the red, green and blue masks of RGB565 at
    // 54, 58 and 62.
    QCOMPARE(bmp.size(), 66 + rows.size());
    QCOMPARE(bmp.left(2), QByteArray("BM"));
    QCOMPARE(wilfixture::int32At(bmp, 2), 66 + rows.size());
    QCOMPARE(wilfixture::int32At(bmp, 10), 66);
    QCOMPARE(wilfixture::int32At(bmp, 14), 40);
    QCOMPARE(wilfixture::int32At(bmp, 18), 3);
    QCOMPARE(wilfixture::int32At(bmp, 22), 2);
    QCOMPARE(int(wilfixture::int16At(bmp, 26)), 1);
    QCOMPARE(int(wilfixture::int16At(bmp, 28)), 16);
    QCOMPARE(wilfixture::int32At(bmp, 30), 3);
    QCOMPARE(wilfixture::int32At(bmp, 54), 0xF800);
    QCOMPARE(wilfixture::int32At(bmp, 58), 0x07E0);
    QCOMPARE(wilfixture::int32At(bmp, 62), 0x001F);
    QCOMPARE(bmp.mid(66), rows);
}

void TestExportPictures::pngLayout()
{
    // 32 bits a pixel, 8 a channel: the bitmap's RGB565 colours widened, black (and whatever
    // RGB565 makes black) fully transparent, every other pixel opaque; an image without pixels
    // is a zero-length file.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    wilfixture::LibraryBuilder builder;
    builder.setPalette(gridPalette());
    builder.add(wilfixture::compressedEmptyRecord(5, 3, 1, 2));
    QImage picture(4, 2, QImage::Format_RGB32);
    picture.setPixel(0, 0, qRgb(255, 0, 0));
    picture.setPixel(1, 0, qRgb(0, 255, 0));
    picture.setPixel(2, 0, qRgb(0, 0, 255));
    picture.setPixel(3, 0, qRgb(7, 3, 7)); // below RGB565's first step: black
    picture.setPixel(0, 1, qRgb(255, 255, 255));
    picture.setPixel(1, 1, qRgb(8, 4, 8)); // the darkest colour that is not black
    picture.setPixel(2, 1, qRgb(0, 0, 0));
    picture.setPixel(3, 1, qRgb(170, 85, 255));
    // The placement -4, 5 is written as two lines, each ended by CR LF, as the check on the
    // Placements file shows.
    builder.add(wilfixture::compressedRecord(picture, -4, 5));
    const QString path = builder.write(dir.path());
    TWIL wil;
    QVERIFY(openWil(wil, path));
    QString error;
    QVERIFY2(outpic::exportPictures(wil, dir.path(), {0, 1}, {}, &error, nullptr,
                                    outpic::PictureType::Png),
             qPrintable(error));
    // A PNG export writes no bitmap beside the PNG.
    QVERIFY(!QFileInfo::exists(dir.filePath("000001.bmp")));
    QCOMPARE(wilfixture::readFile(dir.filePath("000000.png")).size(), 0);
    QCOMPARE(wilfixture::readFile(dir.filePath("Placements/000001.txt")),
             QByteArray("-4\r\n5\r\n"));
    const QByteArray png = wilfixture::readFile(dir.filePath("000001.png"));
    // The file must start with the PNG signature and have IHDR as its first chunk; bytes 24 and 25
    // are that chunk's bit depth and colour type.
    QCOMPARE(png.left(8), QByteArray("\x89PNG\r\n\x1a\n"));
    QCOMPARE(png.mid(12, 4), QByteArray("IHDR"));
    QCOMPARE(int(png[24]), 8); // bits a channel
    QCOMPARE(int(png[25]), 6); // colour with alpha
    QImage got;
    QVERIFY(got.loadFromData(png, "PNG"));
    QCOMPARE(got.size(), QSize(4, 2));
    got.convertTo(QImage::Format_ARGB32);
    // RGB565 keeps 5 bits of the red 170, which is 21, and widening them back gives 21 x 8 + 21 /
    // 4 = 173. Green 85 keeps 6 bits, 21, and comes back as 85. (7, 3, 7) and true black both
    // become 0, fully transparent.
    const QRgb expected[2][4] = {
        {qRgba(255, 0, 0, 255), qRgba(0, 255, 0, 255), qRgba(0, 0, 255, 255), 0},
        {qRgba(255, 255, 255, 255), qRgba(8, 4, 8, 255), 0, qRgba(173, 85, 255, 255)}};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x)
            QVERIFY2(got.pixel(x, y) == expected[y][x],
                     qPrintable(QStringLiteral("(%1, %2): %3").arg(x).arg(y).arg(
                         got.pixel(x, y), 8, 16, QLatin1Char('0'))));
}

void TestExportPictures::imagesWithoutPixels()
{
    // Empty records give zero-length bitmaps with placement files; a record that cannot be
    // decoded is never written as the previous image's pixels.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    wilfixture::LibraryBuilder builder;
    builder.setPalette(gridPalette());
    builder.add(wilfixture::compressedRecord(gridPicture(4, 4, 1), 3, 4));
    builder.add(wilfixture::compressedEmptyRecord(7, 7, -5, 6, 3));
    wilfixture::Compressed broken;
    broken.width = 4;
    broken.height = 4;
    broken.px = 9;
    broken.py = -9;
    // Method 8, a CRC, and bytes that are no deflate stream.
    broken.block = QByteArray::fromHex("0800 00000000") + QByteArray(20, '\x55');
    builder.add(wilfixture::compressedRecord(broken));
    const QString path = builder.write(dir.path());
    const QString out = dir.filePath("out");
    QDir().mkpath(out);
    TWIL wil;
    QVERIFY(openWil(wil, path));
    QString error;
    QList<int> undecodable;
    // The last argument collects the numbers of records that could not be decoded. Only the broken
    // image 2 is listed; the empty record at 1 is not.
    QVERIFY2(outpic::exportPictures(wil, out, {0, 2}, {}, &error, &undecodable), qPrintable(error));
    QVERIFY(wilfixture::readFile(out + "/000000.bmp").size() > 66);
    QCOMPARE(wilfixture::readFile(out + "/000001.bmp").size(), 0);
    // The broken record gives a zero-length bitmap rather than image 0's pixels, yet its placement
    // file still holds its own 9 and -9.
    QCOMPARE(wilfixture::readFile(out + "/000002.bmp").size(), 0);
    QCOMPARE(undecodable, QList<int>{2});
    QCOMPARE(wilfixture::readFile(out + "/Placements/000000.txt"), QByteArray("3\r\n4\r\n"));
    QVERIFY(QFileInfo::exists(out + "/Placements/000001.txt"));
    QCOMPARE(wilfixture::readFile(out + "/Placements/000002.txt"), QByteArray("9\r\n-9\r\n"));
}

void TestExportPictures::undecodableInOrder()
{
    // Shared out among the cores, the records that cannot be decoded are still listed in order
    // and written as zero-byte bitmaps with their own placements.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    wilfixture::LibraryBuilder builder;
    builder.setPalette(gridPalette());
    QList<int> broken;
    for (int n = 0; n < 200; ++n) {
        // The images at 3, 10, 17 and on to 199 are broken, 29 in all, since 199 % 7 = 3.
        if (n % 7 == 3) {
            wilfixture::Compressed c;
            // Broken images have py -1 and good ones py 1, and px is always n, so each placement
            // file shows both its image and its kind of record.
            c.width = 4, c.height = 4, c.px = qint16(n), c.py = -1;
            c.block = QByteArray::fromHex("0800 00000000") + QByteArray(20, '\x55');
            builder.add(wilfixture::compressedRecord(c));
            broken << n;
        } else {
            builder.add(wilfixture::compressedRecord(gridPicture(4, 4, n), qint16(n), 1));
        }
    }
    const QString path = builder.write(dir.path());
    const QString out = dir.filePath("out");
    QDir().mkpath(out);
    TWIL wil;
    QVERIFY(openWil(wil, path));
    QString error;
    QList<int> undecodable;
    QVERIFY2(outpic::exportPictures(wil, out, {0, 199}, {}, &error, &undecodable),
             qPrintable(error));
    QCOMPARE(undecodable, broken);
    for (int n = 0; n < 200; ++n) {
        const QByteArray bmp = wilfixture::readFile(out + "/" + outpic::pictureFileName(n));
        QCOMPARE(bmp.isEmpty(), broken.contains(n));
        QCOMPARE(wilfixture::readFile(out + "/Placements/" + outpic::placementFileName(n)),
                 outpic::placementText(n, broken.contains(n) ? -1 : 1));
    }
}

void TestExportPictures::emptyLibrary()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = makeLibrary(dir.path(), {}, {});
    const QString out = dir.filePath("out");
    QDir().mkpath(out);
    TWIL wil;
    QVERIFY(openWil(wil, path));
    outpic::ExportRange range;
    // With no images, the input 0 to 0 is accepted and becomes the empty range 0 to -1.
    QVERIFY(outpic::checkExportInput(wil, 0, 0, out, range).accepted());
    QCOMPARE(range.begin, 0);
    QCOMPARE(range.end, -1);
    QString error;
    // Exporting the empty range still creates Placements but writes no file in either folder.
    QVERIFY2(outpic::exportPictures(wil, out, range, {}, &error), qPrintable(error));
    QVERIFY(QFileInfo(out + "/Placements").isDir());
    QVERIFY(filesIn(out).isEmpty());
    QVERIFY(filesIn(out + "/Placements").isEmpty());
}

void TestExportPictures::reexport()
{
    // Files of the same numbers are replaced (also where their names differ in case), an
    // existing "placements" folder is used, and nothing else is touched.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = makeSomeLibrary(dir.path(), 3, 1);
    const QString out = dir.filePath("out");
    // This name differs from the exported 000001.bmp only in case. It must be overwritten in place
    // and keep its upper-case name, as the expected listing shows.
    writeText(out + "/000001.BMP", "old");
    writeText(out + "/notes.txt", "keep");
    // Number 9 lies beyond the three exported images, so both of its files must keep their
    // content.
    writeText(out + "/000009.bmp", "keep");
    writeText(out + "/placements/000001.txt", "old");
    writeText(out + "/placements/000009.txt", "keep");
    TWIL wil;
    QVERIFY(openWil(wil, path));
    QString error;
    QVERIFY2(outpic::exportPictures(wil, out, {0, 2}, {}, &error), qPrintable(error));
    QCOMPARE(filesIn(out),
             (QStringList{"000000.bmp", "000001.BMP", "000002.bmp", "000009.bmp", "notes.txt"}));
    QVERIFY(wilfixture::readFile(out + "/000001.BMP").startsWith("BM"));
    QCOMPARE(wilfixture::readFile(out + "/000009.bmp"), QByteArray("keep"));
    // An existing lower-case placements folder is used, and no second Placements folder is created
    // beside it.
    QVERIFY(!QFileInfo::exists(out + "/Placements"));
    QCOMPARE(filesIn(out + "/placements"),
             (QStringList{"000000.txt", "000001.txt", "000002.txt", "000009.txt"}));
    QCOMPARE(wilfixture::readFile(out + "/placements/000001.txt"),
             outpic::placementText(somePlacements(3)[1].px, somePlacements(3)[1].py));
}

void TestExportPictures::writeFailure_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<QList<int>>("failing"); // bitmaps that cannot be written
    QTest::newRow("one by one") << 4 << QList<int>{2};
    // Shared out among the cores: the first failure in order is the one told, and every
    // image before it is written.
    QTest::newRow("on all cores") << 200 << QList<int>{170, 150};
    // A failure at image 0 leaves nothing before it, so only the error text and the missing bitmap
    // are checked.
    QTest::newRow("on all cores, first image") << 200 << QList<int>{0};
}

void TestExportPictures::writeFailure()
{
    QFETCH(int, count);
    QFETCH(QList<int>, failing);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = makeSomeLibrary(dir.path(), count, 1);
    const QString out = dir.filePath("out");
    QDir().mkpath(out);
    TWIL wil;
    QVERIFY(openWil(wil, path));
    // The hook fails writes to any path that contains a failing bitmap's name and lets every other
    // operation through.
    fileio::setFaultHook([failing](fileio::Op op, const QString &file) {
        for (int n : failing)
            if (op == fileio::Op::Write && file.contains(outpic::pictureFileName(n)))
                return fileio::Fault::Fail;
        return fileio::Fault::None;
    });
    QString error;
    QVERIFY(!outpic::exportPictures(wil, out, {0, count - 1}, {}, &error));
    // The error must name the lowest failing number, not the first one listed: 150 in the row that
    // lists 170 first. Every image before that number must have its bitmap and placement file.
    const int first = *std::min_element(failing.begin(), failing.end());
    QVERIFY2(error.contains(outpic::pictureFileName(first)), qPrintable(error));
    for (int n = 0; n < first; ++n) {
        QVERIFY(QFileInfo::exists(out + "/" + outpic::pictureFileName(n)));
        QVERIFY(QFileInfo::exists(out + "/Placements/" + outpic::placementFileName(n)));
    }
    QVERIFY(!QFileInfo::exists(out + "/" + outpic::pictureFileName(first)));
    // Exporting one by one stops at the failure, so image 3 after the failing 2 is never written.
    if (count == 4)
        QVERIFY(!QFileInfo::exists(out + "/000003.bmp"));
    // No temporary file is left behind.
    QCOMPARE(QDir(out).entryList({".*.part"}, QDir::Files | QDir::Hidden), QStringList());

    // A folder that vanished: Placements cannot be created, nothing is written.
    QVERIFY(!outpic::exportPictures(wil, dir.filePath("gone"), {0, 3}, {}, &error));
    QVERIFY(error.contains("gone"));
}

void TestExportPictures::refusals_data()
{
    QTest::addColumn<bool>("open");
    QTest::addColumn<QString>("begin");
    QTest::addColumn<QString>("end");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("field");
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("last");
    // Each row gives the begin and end text, the folder, the expected message and field, and the
    // range expected when the input is accepted.
    const QString bad = editmsg::badNumber();
    QTest::newRow("no library") << false << "0"
                                << "0"
                                << "x" << outpicmsg::openLibraryFirst() << "" << 0 << 0;
    QTest::newRow("begin with a trailing blank") << true << "5 "
                                                 << "0"
                                                 << "x" << bad << "editBegin" << 0 << 0;
    QTest::newRow("begin empty") << true << ""
                                 << "0"
                                 << "x" << bad << "editBegin" << 0 << 0;
    QTest::newRow("end not a number") << true << "0"
                                      << "z"
                                      << "x" << bad << "EditEnd" << 0 << 0;
    QTest::newRow("reversed range") << true << "5"
                                    << "3"
                                    << "x" << bad << "EditEnd" << 0 << 0;
    QTest::newRow("no folder") << true << "0"
                               << "1"
                               << "" << outpicmsg::noExportFolder() << "" << 0 << 0;
    // -5 is raised to 0 and 100 lowered to 9, the last of the ten images.
    QTest::newRow("clamped") << true << "-5"
                             << "100"
                             << "x"
                             << ""
                             << "" << 0 << 9;
    QTest::newRow("leading blank and hex") << true << " 5"
                                           << "$8"
                                           << "x"
                                           << ""
                                           << "" << 5 << 8;
    // End one below begin is accepted as the empty range 5 to 4.
    QTest::newRow("end just below begin") << true << "5"
                                          << "4"
                                          << "x"
                                          << ""
                                          << "" << 5 << 4;
    // Begin 12 lies beyond the last image, 9, and is refused on the EditEnd field.
    QTest::newRow("begin beyond the end") << true << "12"
                                          << "20"
                                          << "x" << bad << "EditEnd" << 0 << 0;
    // Begin 10, one past the last image, is accepted as the empty range 10 to 9, like the empty
    // library's 0 to -1.
    QTest::newRow("begin just beyond the end") << true << "10"
                                               << "20"
                                               << "x"
                                               << ""
                                               << "" << 10 << 9;
}

void TestExportPictures::refusals()
{
    QFETCH(bool, open);
    QFETCH(QString, begin);
    QFETCH(QString, end);
    QFETCH(QString, folder);
    QFETCH(QString, message);
    QFETCH(QString, field);
    QFETCH(int, first);
    QFETCH(int, last);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // Ten images, so valid numbers run from 0 to 9.
    const QString path = makeSomeLibrary(dir.path(), 10, 1);
    TWIL wil;
    // Left unopened only for the no library row.
    if (open)
        QVERIFY(openWil(wil, path));
    outpic::ExportRange range;
    // Both entries go through parseIntegerEntry, as typed text does, so blanks and empty text are
    // judged by that parser.
    const InputRefusal r = outpic::checkExportInput(wil, parseIntegerEntry(begin),
                                                    parseIntegerEntry(end), folder, range);
    QCOMPARE(r.message, message);
    QCOMPARE(r.field, field);
    // The range is compared only when the input was accepted.
    if (message.isEmpty()) {
        QCOMPARE(range.begin, first);
        QCOMPARE(range.end, last);
    }
}

// A link planted in the export folder is replaced by the exported file, never written
// through; a Placements that is a link or no folder is refused before anything is written.
void TestExportPictures::plantedLinks_data()
{
    QTest::addColumn<QString>("planted"); // the path in the export folder
    QTest::addColumn<QString>("kind");    // "link", "dangling link", "file", "folder"
    QTest::addColumn<QString>("refusal"); // empty: the export succeeds
    QTest::newRow("picture is a link") << "000000.bmp" << "link" << "";
    QTest::newRow("picture is a dangling link") << "000001.bmp" << "dangling link" << "";
    QTest::newRow("placement file is a link") << "Placements/000000.txt" << "link" << "";
    QTest::newRow("picture is a folder") << "000001.bmp" << "folder" << "is a directory";
    QTest::newRow("Placements is a link") << "Placements" << "link" << "is a link";
    QTest::newRow("placements is a link") << "placements" << "link" << "is a link";
    QTest::newRow("Placements is a file") << "Placements" << "file" << "is not a folder";
}

void TestExportPictures::plantedLinks()
{
    QFETCH(QString, planted);
    QFETCH(QString, kind);
    QFETCH(QString, refusal);
    QTemporaryDir dir;
    const QString path = makeSomeLibrary(dir.path(), 3, 1);
    const QString out = dir.filePath("out");
    const QString victims = dir.filePath("victims");
    QDir().mkpath(out + "/Placements");
    QDir().mkpath(victims);
    // For the rows about the Placements folder itself, the prepared folder is removed so the
    // planted thing can take its place.
    if (planted.startsWith("Placements") || planted.startsWith("placements"))
        QDir(out + "/Placements").removeRecursively();
    // A planted file inside Placements needs the folder back.
    if (planted.startsWith("Placements/"))
        QDir().mkpath(out + "/Placements");
    const QString victim = victims + "/victim";
    const QString target = out + u'/' + planted;
    // A link named like a folder, such as Placements, points to the victims folder. A link at a
    // picture or placement file points to the victim file, which holds text that must survive.
    if (kind == "link" && !planted.contains(u'/') && !planted.endsWith(".bmp"))
        QVERIFY(QFile::link(victims, target)); // a folder elsewhere
    else if (kind == "link")
        QVERIFY(wilfixture::writeFile(victim, "not yours") && QFile::link(victim, target));
    else if (kind == "dangling link")
        QVERIFY(QFile::link(victim, target));
    else if (kind == "file")
        QVERIFY(wilfixture::writeFile(target, "not a folder"));
    else
        QVERIFY(QDir().mkpath(target));
    // The checks below treat an empty victimBefore as no victim file, which must then still not
    // exist after the export.
    const QByteArray victimBefore = wilfixture::readFile(victim);

    TWIL wil;
    QVERIFY(openWil(wil, path));
    QString error;
    const bool ok = outpic::exportPictures(wil, out, {0, 2}, {}, &error);
    QCOMPARE(ok, refusal.isEmpty());
    // For successful rows the refusal is empty, and every text contains an empty string, so only
    // the refusal rows constrain the error text.
    QVERIFY2(error.contains(refusal), qPrintable(error));
    // Nothing reached what the links point to.
    QCOMPARE(wilfixture::readFile(victim), victimBefore);
    QCOMPARE(QFileInfo::exists(victim), !victimBefore.isEmpty());
    QCOMPARE(filesIn(victims), victimBefore.isEmpty() ? QStringList() : QStringList{"victim"});
    if (ok) {
        // The planted link must have become a real file, and the folders must hold exactly the
        // three bitmaps and three placement files.
        QVERIFY(!QFileInfo(target).isSymLink());
        QCOMPARE(filesIn(out), (QStringList{"000000.bmp", "000001.bmp", "000002.bmp"}));
        QCOMPARE(filesIn(out + "/Placements"),
                 (QStringList{"000000.txt", "000001.txt", "000002.txt"}));
    }
    // No temporary file is left behind.
    QCOMPARE(QDir(out).entryList(QDir::Hidden | QDir::Files), filesIn(out));
}

QTEST_GUILESS_MAIN(TestExportPictures)
#include "tst_exportpictures.moc"

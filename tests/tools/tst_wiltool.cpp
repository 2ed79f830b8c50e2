// The wiltool binary as a user runs it: exit status, stdout, the one stderr line, the files.
#include "editjournal.h"
#include "integertext.h"
#include "mywil.h"
#include "wilfixture.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>
#include <sys/stat.h>
#include <unistd.h>

using namespace wilfixture;

namespace {

// Outcome of one wiltool run: its exit status and both output streams as text.
struct Run
{
    // Stays -1 when the run timed out or ended abnormally, so no expected exit status (0, 1 or 2)
    // can match it.
    int code = -1;
    QString out;
    QString err;
};

QString wiltoolPath()
{
    // Empty when WILTOOL is unset, and no file exists at an empty path, so initTestCase then
    // fails.
    return qEnvironmentVariable("WILTOOL");
}

// Root ignores file permissions; without the capability that lets it, a read-only file is
// read-only for root as well.
bool needsPrivilegeDrop()
{
    return ::geteuid() == 0;
}

// Runs wiltool and gives it up to a minute to finish. With dropPrivileges, and only under root, it
// runs through setpriv, so the read-only files and folders that editRefused prepares stop wiltool
// as they would stop any other user; otherwise the request is ignored.
Run wiltool(const QStringList &args, bool dropPrivileges = false)
{
    QProcess p;
    if (dropPrivileges && needsPrivilegeDrop()) {
        // When setpriv is absent this path is empty; editRefused skips its read-only rows before
        // asking for a drop in that case.
        p.setProgram(QStandardPaths::findExecutable(QStringLiteral("setpriv")));
        // With the permission-override capability removed from the bounding set, wiltool started
        // by setpriv runs without it, even as root.
        p.setArguments(QStringList{QStringLiteral("--bounding-set=-dac_override"), wiltoolPath()} +
                       args);
    } else {
        p.setProgram(wiltoolPath());
        p.setArguments(args);
    }
    p.start();
    Run r;
    // A crash counts like a timeout: stdout and stderr are not read, and err names the command, so
    // the failing assertion shows which run hung or died.
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit) {
        // Killing the process and waiting once more leaves no running child behind when p is
        // destroyed at the end of this function.
        p.kill();
        p.waitForFinished(5000);
        r.err = QStringLiteral("wiltool did not finish: ") + args.join(u' ');
        return r;
    }
    r.code = p.exitCode();
    // Both streams are decoded as UTF-8 and kept apart, because the macros check each stream on
    // its own.
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

// A refusal is exactly one line on stderr and nothing on stdout.
#define VERIFY_REFUSED(run, expectedCode, fragment)                                                \
    do {                                                                                           \
        QVERIFY2((run).code == (expectedCode), qPrintable((run).err));                             \
        QCOMPARE((run).err.count(u'\n'), 1);                                                       \
        QVERIFY2((run).err.contains(fragment), qPrintable((run).err));                             \
        QCOMPARE((run).out, QString());                                                            \
    } while (false)

// Success is exit status 0 with stderr entirely empty, so even a note makes it fail; each test
// compares stdout itself.
#define VERIFY_OK(run)                                                                             \
    do {                                                                                           \
        QVERIFY2((run).code == 0, qPrintable((run).err));                                          \
        QCOMPARE((run).err, QString());                                                            \
    } while (false)

// The image as the decoder shows it: `stored` columns wide, only the first `shown` coloured.
QImage padded(const QImage &image, int storedWidth)
{
    // RGB16 pixels start at 0, which is black, and only the first image.width() columns are
    // copied. A 6 x 4 image padded to 8 columns therefore keeps x = 6 and 7 black in every row.
    // Copying through pixel() and setPixel() rounds each colour to RGB565.
    QImage out(storedWidth, image.height(), QImage::Format_RGB16);
    out.fill(0);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            out.setPixel(x, y, image.pixel(x, y));
    return out;
}

// What a compressed record of `image` shows: its pixels run in rows of the rounded width, and
// only width x height of them are stored, so an odd width leaves the top row's end black.
QImage compressedView(const QImage &image)
{
    // pixels is read in stored order. Stored pixel k lies in stored row k / w4 and column k % w4,
    // and stored rows run bottom up. For 5 x 2 with a rounded width of 8, k runs from 0 to 9: k 0
    // to 4 fill the bottom line, k 5 to 7 fall in hidden columns, and k 8 and 9 give columns 0 and
    // 1 of the top line, so its columns 2 to 4 stay black.
    const QVector<quint16> pixels = rgb565Rows(image);
    const int w = image.width(), h = image.height(), w4 = roundedWidth(w);
    QImage out(w, h, QImage::Format_RGB16);
    out.fill(0);
    // w * h is widened to qsizetype before multiplying, and only that many stored pixels are
    // placed.
    for (qsizetype k = 0; k < qsizetype(w) * h; ++k)
        if (k % w4 < w)
            reinterpret_cast<quint16 *>(out.scanLine(h - 1 - int(k / w4)))[k % w4] = pixels[k];
    return out;
}

// Checks every header field of a 16-bit RGB565 bitmap file and returns its pixels.
QImage readBitmap16(const QByteArray &file)
{
    // The 66 bytes are the 14-byte file header, the 40-byte info header and three 4-byte colour
    // masks. A shorter file, or one not starting with BM, gives a null image.
    if (file.size() < 66 || !file.startsWith("BM"))
        return {};
    const int width = int32At(file, 18), height = int32At(file, 22);
    // Each row is padded to a multiple of 4 bytes, so a 5-pixel row of 10 bytes takes 12 and a
    // 6-pixel row of 12 bytes also takes 12.
    const int stride = (width * 2 + 3) / 4 * 4;
    // Every field must match exactly: the file size, pixel data at 66, a 40-byte info header, one
    // plane, 16 bits per pixel, compression 3 (bit fields) with the RGB565 red, green and blue
    // masks, an image size of stride times height, and no bytes after the last row.
    const bool headerOk = int32At(file, 2) == file.size() && int32At(file, 10) == 66 &&
                          int32At(file, 14) == 40 && int16At(file, 26) == 1 &&
                          int16At(file, 28) == 16 && int32At(file, 30) == 3 &&
                          int32At(file, 34) == stride * height && int32At(file, 54) == 0xF800 &&
                          int32At(file, 58) == 0x07E0 && int32At(file, 62) == 0x001F &&
                          file.size() == 66 + qint64(stride) * height;
    // A negative height, which a top-down bitmap would carry, also fails here, so only bottom-up
    // files pass.
    if (!headerOk || width <= 0 || height <= 0)
        return {};
    QImage image(width, height, QImage::Format_RGB16);
    for (int row = 0; row < height; ++row) // bottom row first
        for (int x = 0; x < width; ++x)
            reinterpret_cast<quint16 *>(image.scanLine(height - 1 - row))[x] =
                quint16(int16At(file, 66 + qint64(row) * stride + 2 * x));
    return image;
}

QString writePicture(const QString &folder, const QString &name, const QImage &image)
{
    // The picture is saved in folder under name through Qt's BMP writer from an RGB32 copy, and
    // its path is returned.
    const QString path = QDir(folder).filePath(name);
    image.convertToFormat(QImage::Format_RGB32).save(path, "BMP");
    return path;
}

QString indexOf(const QString &lib)
{
    // Replaces the last four characters with .WIX, so test.wil becomes test.WIX in the same
    // folder; every library here ends in a four-character extension.
    return lib.left(lib.size() - 4) + QStringLiteral(".WIX");
}

// Three images for the edits: compressed 5 x 2, uncompressed 16-bit 6 x 4 (stored 8 wide),
// compressed 4 x 4.
LibraryBuilder plainLibrary(int tableStart)
{
    // With the table at 52, the second argument to setTableStart is the word found at index offset
    // 48, and append and replace check that it survives. The three placements differ from one
    // another, so a moved placement shows.
    LibraryBuilder b;
    b.setTableStart(tableStart, 0xDEADBEEF);
    b.add(compressedRecord(patternImage(5, 2), -3, 7));
    b.add(uncompressed16Record(patternImage(6, 4), 11, -12));
    b.add(compressedRecord(patternImage(4, 4), 100, 200));
    return b;
}

// Image 0 loses the hidden end of its top row, image 1 gains two black columns (6 wide stored as
// 8), and image 2, 4 wide, shows as built; any n above 1 gives image 2.
QImage plainImage(int n)
{
    switch (n) {
    case 0:
        return compressedView(patternImage(5, 2));
    case 1:
        return padded(patternImage(6, 4), 8);
    default:
        return patternImage(4, 4);
    }
}

// The listing of an image, as info --list prints it.
QString listLine(int n, int w, int h, int px, int py, qint64 offset)
{
    // Six tab-separated fields: number, width, height, x, y and offset. Tests split listings on
    // tabs and read fields 3 and 4 as the placement.
    return QStringLiteral("%1\t%2\t%3\t%4\t%5\t%6")
        .arg(n)
        .arg(w)
        .arg(h)
        .arg(px)
        .arg(py)
        .arg(offset);
}

QStringList infoLines(const QString &lib)
{
    // info --list prints four header lines (images, filetype, offset, table) and then one line per
    // image, so image n is at index 4 + n.
    const Run r = wiltool({QStringLiteral("info"), lib, QStringLiteral("--list")});
    // On failure, the one-element list holding stderr makes any later size or line comparison fail
    // and shows the reason.
    if (r.code != 0)
        return {r.err};
    return r.out.split(u'\n', Qt::SkipEmptyParts);
}

QImage rendered(const QString &folder, const QString &lib, int n)
{
    // The bitmap is written into folder as rN.bmp and read back at once; a failed run or a
    // malformed header gives a null image, which never equals an expected picture.
    const QString out = QDir(folder).filePath(QStringLiteral("r%1.bmp").arg(n));
    const Run r = wiltool({QStringLiteral("render"), lib, QString::number(n), out});
    return r.code == 0 ? readBitmap16(readFile(out)) : QImage();
}

} // namespace

// QtTest runs each slot that has a _data twin once per row the twin adds, and QFETCH reads that
// row's columns.
class TestWilTool : public QObject
{
    Q_OBJECT
  private slots:
    void initTestCase();
    void info_data();
    void info();
    void render_data();
    void render();
    void renderRefused_data();
    void renderRefused();
    void append_data();
    void append();
    void replace_data();
    void replace();
    void replaceWithZeroLengthPicture();
    void setxy_data();
    void setxy();
    void editRefused_data();
    void editRefused();
    void inconsistentPairReadOnly_data();
    void inconsistentPairReadOnly();
    void usageErrors_data();
    void usageErrors();
    void help();
    void interruptedEditIsANote_data();
    void interruptedEditIsANote();
    void notAFileRefused_data();
    void notAFileRefused();
    void fullDisk_data();
    void fullDisk();
};

void TestWilTool::initTestCase()
{
    // Stops the whole run at once when WILTOOL does not name an existing file, so that a missing
    // binary does not show up as every test failing.
    QVERIFY2(QFile::exists(wiltoolPath()), "WILTOOL must name the wiltool binary");
}

// Every kind of record info can meet: pixels compressed, deflated or stored, 16-bit
// uncompressed, both empty layouts, two records whose headers show they cannot be decoded, and
// one whose pixel block only shows it when inflated.
void TestWilTool::info_data()
{
    // The table start moves where the index entries begin; both 48 and 52 must give the same
    // listing.
    QTest::addColumn<int>("tableStart");
    QTest::addColumn<QString>("option"); // empty: the counts alone
    QTest::newRow("table at 48") << 48 << "";
    QTest::newRow("table at 52") << 52 << "";
    QTest::newRow("table at 48, listed") << 48 << "--list";
    QTest::newRow("table at 52, listed") << 52 << "--list";
    // --verify is only tried with the table at 48; its listing differs from --list just for images
    // 6 and 8.
    QTest::newRow("table at 48, verified") << 48 << "--verify";
}

void TestWilTool::info()
{
    QFETCH(int, tableStart);
    QFETCH(QString, option);
    QTemporaryDir dir;
    // Ten images, numbered in the order they are added; the expected lines below follow the same
    // order.
    LibraryBuilder b;
    b.setTableStart(tableStart, 0xDEADBEEF);
    b.add(compressedRecord(patternImage(5, 2), -3, 7));
    // Image 1 is compressed yet empty: info lists it as 0 x 0 with its placement (11,-12).
    b.add(compressedEmptyRecord(4, 4, 11, -12, 3));
    // An uncompressed image 6 wide is listed as 8 wide, its stored width.
    b.add(uncompressed16Record(patternImage(6, 3), 1, 2));
    // emptyRecord is listed as 0 x 0 at (1,1), a placement the test never sets.
    b.add(emptyRecord());
    Compressed unknownMethod; // a flat block deflates far below any uncompressed layout
    unknownMethod.width = 32;
    unknownMethod.height = 32;
    unknownMethod.pixels = QVector<quint16>(32 * 32, 0x1234);
    // Method 5 is enough for info to list image 4 as undecodable without --verify.
    unknownMethod.method = 5;
    b.add(compressedRecord(unknownMethod));
    // With a final 0, render_data names this layout a stored block; it is listed normally in every
    // mode.
    b.add(compressedRecord(patternImage(4, 4), 0, -1, 0));
    // The header of image 6 stays sound, so only --verify, which inflates the block, finds the
    // damage; the other modes list it as 4 x 4 at (2,3).
    QByteArray badStream = compressedRecord(patternImage(4, 4), 2, 3);
    badStream[22] = char(0xFF); // a deflate block of the reserved type
    b.add(badStream);
    QByteArray longBlock = compressedRecord(patternImage(4, 4), 2, 3);
    longBlock.append(4096, '\0'); // longer than any deflate stream of 4 x 4 pixels
    // The little-endian field at byte 12 is rewritten to the record length less 16, so the header
    // claims the whole padded block, and image 7 is listed as undecodable even without --verify.
    qToLittleEndian<quint32>(quint32(longBlock.size() - 16), longBlock.data() + 12);
    b.add(longBlock);
    // Fixed-code symbol 286, which zlib refuses and a faster inflater may read past: --verify
    // must call it undecodable, as check does, whatever the viewer makes of it.
    Compressed lenient;
    lenient.width = 12, lenient.height = 20;
    lenient.block = QByteArray::fromHex("0800 00000000") +
                    QByteArray::fromHex("3a3a0e3a3a3a3a3a000300000003000000030003000000030000");
    // Without --verify this record is listed as 12 x 20 at (0,0).
    b.add(compressedRecord(lenient));
    // An index entry with no record behind it: image 9 at 999999, listed as undecodable with that
    // offset.
    b.addEntry(999999); // beyond the end of the file
    const QString lib = b.write(dir.path());
    // The builder's index entries are the offsets of the images, which are the last field of every
    // listing line.
    const QVector<qint32> e = b.entries();

    QStringList args{QStringLiteral("info"), lib};
    // An empty option adds nothing, so only the four header lines are printed.
    if (!option.isEmpty())
        args << option;
    const Run r = wiltool(args);
    VERIFY_OK(r);
    // filetype and offset are 0 for every library LibraryBuilder writes here, and table repeats
    // the table start.
    QStringList expected{QStringLiteral("images: 10"), QStringLiteral("filetype: 0"),
                         QStringLiteral("offset: 0"), QStringLiteral("table: %1").arg(tableStart)};
    if (!option.isEmpty())
        expected << listLine(0, 5, 2, -3, 7, e[0]) << listLine(1, 0, 0, 11, -12, e[1])
                 << listLine(2, 8, 3, 1, 2, e[2]) << listLine(3, 0, 0, 1, 1, e[3])
                 << QStringLiteral("4\tundecodable\t%1").arg(e[4]) << listLine(5, 4, 4, 0, -1, e[5])
                 << (option == QLatin1String("--verify")
                         ? QStringLiteral("6\tundecodable\t%1").arg(e[6])
                         : listLine(6, 4, 4, 2, 3, e[6]))
                 << QStringLiteral("7\tundecodable\t%1").arg(e[7])
                 << (option == QLatin1String("--verify")
                         ? QStringLiteral("8\tundecodable\t%1").arg(e[8])
                         : listLine(8, 12, 20, 0, 0, e[8]))
                 << QStringLiteral("9\tundecodable\t999999");
    // Skipping empty parts drops the empty piece after the final newline.
    QCOMPARE(r.out.split(u'\n', Qt::SkipEmptyParts), expected);
}

void TestWilTool::render_data()
{
    // The number reaches wiltool exactly as typed, so $3 and x0 test its hex forms for the image
    // number.
    QTest::addColumn<QString>("number");
    QTest::addColumn<QImage>("expected"); // null: the 0-byte file of an image without pixels
    QTest::newRow("compressed, odd width") << "0" << compressedView(patternImage(5, 2));
    QTest::newRow("16-bit, padded columns black") << "1" << padded(patternImage(6, 4), 8);
    QTest::newRow("stored block, hex number") << "$3" << patternImage(4, 4);
    QTest::newRow("x hex") << "x0" << compressedView(patternImage(5, 2));
    // Rows 2 and 4 are the two empty layouts, and each renders to a file that exists and holds
    // zero bytes.
    QTest::newRow("compressed empty") << "2" << QImage();
    QTest::newRow("9-byte empty") << "4" << QImage();
}

void TestWilTool::render()
{
    QFETCH(QString, number);
    QFETCH(QImage, expected);
    QTemporaryDir dir;
    LibraryBuilder b;
    b.add(compressedRecord(patternImage(5, 2), -3, 7));
    b.add(uncompressed16Record(patternImage(6, 4), 1, 2));
    // Image 2 is a compressed record with no pixels; image 4 is the 9-byte empty record.
    b.add(compressedEmptyRecord(3, 3, 4, 4));
    b.add(compressedRecord(patternImage(4, 4), 0, 0, 0));
    b.add(emptyRecord());
    const QString lib = b.write(dir.path());
    const QString out = dir.filePath(QStringLiteral("out.bmp"));

    // render prints nothing on success; the picture exists only in the file.
    const Run r = wiltool({QStringLiteral("render"), lib, number, out});
    VERIFY_OK(r);
    QCOMPARE(r.out, QString());
    QVERIFY(QFile::exists(out));
    const QByteArray bytes = readFile(out);
    // An image without pixels must still create the output file, at 0 bytes.
    if (expected.isNull()) {
        QCOMPARE(bytes.size(), 0);
        return;
    }
    const QImage image = readBitmap16(bytes);
    QVERIFY2(!image.isNull(), "bitmap header wrong");
    // The expected image also goes through RGB16, so both sides carry the same RGB565 rounding.
    QCOMPARE(image, expected.convertToFormat(QImage::Format_RGB16));
    // Other programs read what we write.
    QCOMPARE(QImage(out).convertToFormat(QImage::Format_RGB16), image);
}

void TestWilTool::renderRefused_data()
{
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("output"); // relative to the temporary folder
    QTest::addColumn<QString>("fragment");
    QTest::newRow("negative") << "-1"
                              << "out.bmp"
                              << "out of range";
    // The library holds three images, so 3 is one past the last.
    QTest::newRow("count") << "3"
                           << "out.bmp"
                           << "out of range";
    // $7fffffff is 2147483647, which still parses as a number, so it must be refused as out of
    // range.
    QTest::newRow("hex beyond") << "$7fffffff"
                                << "out.bmp"
                                << "out of range";
    // Image 1 carries a method the renderer refuses.
    QTest::newRow("unknown method") << "1"
                                    << "out.bmp"
                                    << "cannot be decoded";
    // Image 2 is the entry at 16 MiB, far past the end of this small file.
    QTest::newRow("record beyond the file") << "2"
                                            << "out.bmp"
                                            << "cannot be decoded";
    // The folder does not exist, so the output cannot be written, and the message names the output
    // file.
    QTest::newRow("missing folder") << "0"
                                    << "no/such/out.bmp"
                                    << "out.bmp";
    // An output path equal to the library or to its index must be refused, and that file must stay
    // byte for byte as it was.
    QTest::newRow("over the library") << "0"
                                      << "test.wil"
                                      << "own file";
    QTest::newRow("over the index") << "0"
                                    << "test.WIX"
                                    << "own file";
}

void TestWilTool::renderRefused()
{
    QFETCH(QString, number);
    QFETCH(QString, output);
    QFETCH(QString, fragment);
    QTemporaryDir dir;
    LibraryBuilder b;
    b.add(compressedRecord(patternImage(5, 2), -3, 7));
    Compressed bad;
    bad.width = 32;
    bad.height = 32;
    bad.pixels = QVector<quint16>(32 * 32, 0x1234);
    bad.method = 1;
    b.add(compressedRecord(bad));
    b.addEntry(1 << 24);
    const QString lib = b.write(dir.path());
    const QByteArray libBefore = readFile(lib), indexBefore = readFile(indexOf(lib));
    const QString out = dir.filePath(output);
    // True only for the rows whose output is the library or the index; then the file must still be
    // there, while in every other row no output may appear.
    const bool existed = QFile::exists(out);

    const Run r = wiltool({QStringLiteral("render"), lib, number, out});
    VERIFY_REFUSED(r, 1, fragment);
    QCOMPARE(QFile::exists(out), existed);
    QCOMPARE(readFile(lib), libBefore);
    QCOMPARE(readFile(indexOf(lib)), indexBefore);
    // Only the library and its index remain, so neither an output file nor a temporary file was
    // left in the folder.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files).size(), 2);
}

void TestWilTool::append_data()
{
    QTest::addColumn<int>("tableStart");
    QTest::addColumn<QImage>("picture"); // null: a zero-length picture file
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<int>("px");
    QTest::addColumn<int>("py");
    QTest::addColumn<int>("recordSize");
    const QImage p53 = patternImage(5, 3);
    // A 5-wide picture is stored 8 wide, so its record is 8 bytes ahead of 8 x 3 pixels of 2 bytes
    // each: 56 bytes.
    const int size53 = 8 + 8 * 3 * 2;
    QTest::newRow("negative x") << 48 << p53 << QStringList{"--xy", "-10,20"} << -10 << 20
                                << size53;
    QTest::newRow("option=value") << 48 << p53 << QStringList{"--xy=-10,-20"} << -10 << -20
                                  << size53;
    QTest::newRow("xy before the library")
        << 48 << p53 << QStringList{"--xy", "1,2", "--"} << 1 << 2 << size53;
    // $10 is 16 and -x20 is -32.
    QTest::newRow("hex") << 48 << p53 << QStringList{"--xy", "$10,-x20"} << 16 << -32 << size53;
    // Only the low 16 bits are kept, read as signed: 70000 - 65536 = 4464, and -70000 + 131072 =
    // 61072, which as a signed 16-bit value is -4464.
    QTest::newRow("low 16 bits") << 48 << p53 << QStringList{"--xy", "70000,-70000"} << 4464
                                 << -4464 << size53;
    // Without --xy the placement is (0,0).
    QTest::newRow("no placement") << 48 << p53 << QStringList{} << 0 << 0 << size53;
    QTest::newRow("table at 52") << 52 << p53 << QStringList{"--xy", "-1,-1"} << -1 << -1 << size53;
    // 8 is already a multiple of 4, so there is no padding: 8 + 8 x 2 x 2 = 40 bytes.
    QTest::newRow("width multiple of 4")
        << 52 << patternImage(8, 2) << QStringList{} << 0 << 0 << 8 + 8 * 2 * 2;
    // A one-pixel-wide picture becomes the 9-byte empty record, whose placement is (1,1) whatever
    // --xy says.
    QTest::newRow("one pixel wide: empty")
        << 48 << patternImage(1, 50) << QStringList{"--xy", "5,5"} << 1 << 1 << 9;
    // A zero-length picture file appends the same empty record.
    QTest::newRow("zero-length file: empty") << 52 << QImage() << QStringList{} << 1 << 1 << 9;
}

void TestWilTool::append()
{
    QFETCH(int, tableStart);
    QFETCH(QImage, picture);
    QFETCH(QStringList, options);
    QFETCH(int, px);
    QFETCH(int, py);
    QFETCH(int, recordSize);
    QTemporaryDir dir;
    const QString lib = plainLibrary(tableStart).write(dir.path());
    // A null picture cannot be saved, so the zero-length file is written directly instead.
    const QString pic = picture.isNull()
                            ? dir.filePath(QStringLiteral("empty.bmp"))
                            : writePicture(dir.path(), QStringLiteral("p.bmp"), picture);
    if (picture.isNull())
        QVERIFY(writeFile(pic, {}));
    const qint64 oldSize = QFileInfo(lib).size();

    QStringList args{QStringLiteral("append")};
    // When -- is among the options, they and the -- go before the library and the picture, so
    // {--xy, 1,2, --} gives append --xy 1,2 -- LIB PIC; otherwise the options follow the files.
    if (options.contains(QStringLiteral("--")))
        args << options.mid(0, options.indexOf(QStringLiteral("--")) + 1) << lib << pic;
    else
        args << lib << pic << options;
    const Run r = wiltool(args);
    VERIFY_OK(r);
    // append prints the new image's number; the library had images 0 to 2.
    QCOMPARE(r.out, QStringLiteral("image: 3\n"));

    const QByteArray library = readFile(lib), index = readFile(indexOf(lib));
    // The record is appended at the old end, so the library grows by exactly its size.
    QCOMPARE(library.size(), oldSize + recordSize);
    // Offset 44 holds the image count in both files, which goes from 3 to 4.
    QCOMPARE(int32At(library, 44), 4);
    QCOMPARE(int32At(index, 44), 4);
    // The index gains one 4-byte entry, so four entries end at tableStart + 16.
    QCOMPARE(index.size(), tableStart + 16);
    // The fourth entry points at the old end of the library.
    QCOMPARE(int32At(index, tableStart + 12), oldSize);
    if (tableStart == 52)
        QCOMPARE(quint32(int32At(index, 48)), 0xDEADBEEFu);

    // A size of 9 marks the rows whose picture became the empty record; it is listed as 0 x 0 and
    // not rendered.
    const bool empty = recordSize == 9;
    const int w4 = empty ? 0 : roundedWidth(picture.width());
    const QStringList lines = infoLines(lib);
    // Four header lines and four images.
    QCOMPARE(lines.size(), 8);
    QCOMPARE(lines[7], listLine(3, w4, empty ? 0 : picture.height(), px, py, oldSize));
    // The three earlier images must render exactly as before.
    for (int n = 0; n < 3; ++n)
        QCOMPARE(rendered(dir.path(), lib, n), plainImage(n).convertToFormat(QImage::Format_RGB16));
    // The new image renders padded to its rounded width w4, with the extra columns black.
    if (!empty)
        QCOMPARE(rendered(dir.path(), lib, 3), padded(picture, w4));
}

void TestWilTool::replace_data()
{
    QTest::addColumn<int>("tableStart");
    QTest::addColumn<QString>("number");
    QTest::addColumn<QImage>("picture");
    QTest::addColumn<bool>("sameSize");
    // Image 1 is a 16-bit record 8 x 4: a 7 x 4 picture fits its place exactly.
    QTest::newRow("same size in place") << 48 << "1" << patternImage(7, 4).mirrored() << true;
    // Every replacement uses the 16-bit layout, whatever kind of record it replaces.
    QTest::newRow("larger, first image") << 48 << "0" << patternImage(12, 10) << false;
    QTest::newRow("larger, table at 52") << 52 << "0" << patternImage(12, 10) << false;
    QTest::newRow("smaller, middle image") << 52 << "1" << patternImage(2, 2) << false;
    QTest::newRow("last image, hex number") << 48 << "$2" << patternImage(9, 3) << false;
    // Unlike append, here a one-pixel picture does not turn into the empty record.
    QTest::newRow("one pixel stays a picture") << 48 << "x0" << patternImage(1, 1) << false;
}

void TestWilTool::replace()
{
    QFETCH(int, tableStart);
    QFETCH(QString, number);
    QFETCH(QImage, picture);
    QFETCH(bool, sameSize);
    QTemporaryDir dir;
    const LibraryBuilder b = plainLibrary(tableStart);
    const QString lib = b.write(dir.path());
    const QString pic = writePicture(dir.path(), QStringLiteral("p.bmp"), picture);
    // parseIntegerEntry reads $2 and x0 as hex, giving the image index the checks below use.
    const int n = *parseIntegerEntry(number);
    const QByteArray oldLibrary = readFile(lib);
    const QStringList before = infoLines(lib);

    const Run r = wiltool({QStringLiteral("replace"), lib, number, pic});
    VERIFY_OK(r);
    QCOMPARE(r.out, QString());

    const QByteArray library = readFile(lib), index = readFile(indexOf(lib));
    const QVector<qint32> e = b.entries();
    // The old record runs up to the next entry, or, for the last image, to the end of the file.
    const qint64 oldEnd = n + 1 < e.size() ? e[n + 1] : oldLibrary.size();
    const int w4 = roundedWidth(picture.width());
    // The new record takes 8 + w4 x h x 2 bytes, and delta is that minus the old record's size. In
    // the same-size row, 7 wide is stored 8 wide: 8 + 8 x 4 x 2 = 72, which is the old size, so
    // delta is 0.
    const qint64 delta = 8 + qint64(w4) * picture.height() * 2 - (oldEnd - e[n]);
    QCOMPARE(delta == 0, sameSize);
    // The file changes by exactly delta, whichever its sign.
    QCOMPARE(library.size(), oldLibrary.size() + delta);
    QCOMPARE(int32At(index, 44), 3);
    // A replacement adds no entry, so the index still ends after three.
    QCOMPARE(index.size(), tableStart + 12);
    if (tableStart == 52)
        QCOMPARE(quint32(int32At(index, 48)), 0xDEADBEEFu);
    for (int k = 0; k < 3; ++k)
        QCOMPARE(int32At(index, tableStart + 4 * k), e[k] + (k > n ? delta : 0));
    // Every byte before the replaced record is untouched.
    QCOMPARE(library.left(e[n]), oldLibrary.left(e[n]));
    QCOMPARE(library.mid(e[n] + 4, 4), oldLibrary.mid(e[n] + 4, 4)); // the placement stays

    const QStringList lines = infoLines(lib);
    QCOMPARE(lines.size(), 7);
    for (int k = 0; k < 3; ++k) {
        // Fields 1 and 2 of an old line are the width and height, 3 and 4 the placement; the
        // replaced image keeps its old placement.
        const QStringList was = before[4 + k].split(u'\t');
        if (k == n) {
            QCOMPARE(lines[4 + k],
                     listLine(k, w4, picture.height(), was[3].toInt(), was[4].toInt(), e[k]));
            QCOMPARE(rendered(dir.path(), lib, k), padded(picture, w4));
        } else {
            QCOMPARE(lines[4 + k], listLine(k, was[1].toInt(), was[2].toInt(), was[3].toInt(),
                                            was[4].toInt(), e[k] + (k > n ? delta : 0)));
            QCOMPARE(rendered(dir.path(), lib, k),
                     plainImage(k).convertToFormat(QImage::Format_RGB16));
        }
    }
}

void TestWilTool::replaceWithZeroLengthPicture()
{
    // An exported image without pixels is a zero-length file; it comes back as one.
    QTemporaryDir dir;
    const LibraryBuilder b = plainLibrary(48);
    const QString lib = b.write(dir.path());
    const QString pic = dir.filePath(QStringLiteral("empty.bmp"));
    QVERIFY(writeFile(pic, {}));
    const QByteArray oldLibrary = readFile(lib);
    const QVector<qint32> e = b.entries();

    VERIFY_OK(wiltool({QStringLiteral("replace"), lib, QStringLiteral("1"), pic}));
    const QByteArray library = readFile(lib), index = readFile(indexOf(lib));
    // The 9-byte empty record takes the place of image 1, and the bytes of image 2 follow straight
    // after it.
    QCOMPARE(library.left(e[1]), oldLibrary.left(e[1]));
    QCOMPARE(library.mid(e[1], 9), emptyRecord());
    QCOMPARE(library.mid(e[1] + 9), oldLibrary.mid(e[2]));
    // The entry of image 2, the third one at 48 + 8, now points just past those 9 bytes.
    QCOMPARE(int32At(index, 48 + 8), e[1] + 9);
    // check must find the edited pair consistent.
    VERIFY_OK(wiltool({QStringLiteral("check"), lib}));
}

void TestWilTool::setxy_data()
{
    QTest::addColumn<int>("tableStart");
    QTest::addColumn<QStringList>("args"); // N X Y
    QTest::addColumn<int>("n");
    QTest::addColumn<int>("px");
    QTest::addColumn<int>("py");
    QTest::newRow("negative x") << 48 << QStringList{"2", "-5", "7"} << 2 << -5 << 7;
    QTest::newRow("both negative") << 52 << QStringList{"0", "-5", "-7"} << 0 << -5 << -7;
    QTest::newRow("hex") << 48 << QStringList{"x1", "$10", "-x10"} << 1 << 16 << -16;
    // The uppercase 0X prefix is accepted; -0x8000 is -32768, the smallest 16-bit value.
    QTest::newRow("0x hex") << 52 << QStringList{"0x2", "0X7FFF", "-0x8000"} << 2 << 32767
                            << -32768;
    QTest::newRow("low 16 bits") << 48 << QStringList{"1", "70000", "-70000"} << 1 << 4464 << -4464;
    // 2147483647 keeps the low 16 bits 0xFFFF, which is -1 as a signed value; -2147483648 has low
    // 16 bits of 0, so 0.
    QTest::newRow("int32 limits") << 48 << QStringList{"0", "2147483647", "-2147483648"} << 0 << -1
                                  << 0;
    // After --, -1 and -2 are values, not options.
    QTest::newRow("after --") << 48 << QStringList{"--", "0", "-1", "-2"} << 0 << -1 << -2;
}

void TestWilTool::setxy()
{
    QFETCH(int, tableStart);
    QFETCH(QStringList, args);
    QFETCH(int, n);
    QFETCH(int, px);
    QFETCH(int, py);
    QTemporaryDir dir;
    const LibraryBuilder b = plainLibrary(tableStart);
    const QString lib = b.write(dir.path());
    const QByteArray before = readFile(lib), indexBefore = readFile(indexOf(lib));
    const Run r = wiltool(QStringList{QStringLiteral("setxy"), lib} + args);
    VERIFY_OK(r);
    QCOMPARE(r.out, QString());
    // The placement is two little-endian 16-bit values at bytes 4 and 6 of the record, and the
    // expected file differs from the old one in just those bytes.
    QByteArray expected = before;
    const qint32 at = b.entries()[n];
    qToLittleEndian<qint16>(qint16(px), expected.data() + at + 4);
    qToLittleEndian<qint16>(qint16(py), expected.data() + at + 6);
    QCOMPARE(readFile(lib), expected); // those four bytes and nothing else
    QCOMPARE(readFile(indexOf(lib)), indexBefore);
    // value() gives an empty string for a missing line or field, so a short listing fails the
    // comparison instead of crashing.
    const QStringList fields = infoLines(lib).value(4 + n).split(u'\t');
    QCOMPARE(fields.value(3).toInt(), px);
    QCOMPARE(fields.value(4).toInt(), py);
}

void TestWilTool::editRefused_data()
{
    QTest::addColumn<QStringList>("args"); // LIB, PIC, EMPTY, JUNK stand for the files
    QTest::addColumn<QString>("setup");    // "", "readonly", "rofolder", "noindex"
    QTest::addColumn<QString>("fragment"); // DIR stands for the library's folder
    QTest::newRow("append, read-only") << QStringList{"append", "LIB", "PIC"} << "readonly"
                                       << "cannot be changed";
    QTest::newRow("replace, read-only") << QStringList{"replace", "LIB", "0", "PIC"} << "readonly"
                                        << "cannot be changed";
    QTest::newRow("setxy, read-only") << QStringList{"setxy", "LIB", "0", "1", "2"} << "readonly"
                                      << "cannot be changed";
    QTest::newRow("replace, beyond") << QStringList{"replace", "LIB", "3", "PIC"} << ""
                                     << "out of range";
    QTest::newRow("replace, negative") << QStringList{"replace", "LIB", "-1", "PIC"} << ""
                                       << "out of range";
    QTest::newRow("setxy, beyond") << QStringList{"setxy", "LIB", "$3", "1", "2"} << ""
                                   << "out of range";
    QTest::newRow("setxy, negative") << QStringList{"setxy", "LIB", "-1", "1", "2"} << ""
                                     << "out of range";
    QTest::newRow("append, missing picture") << QStringList{"append", "LIB", "nothere.bmp"} << ""
                                             << "nothere.bmp";
    QTest::newRow("append, not a picture") << QStringList{"append", "LIB", "JUNK"} << ""
                                           << "junk.bmp";
    QTest::newRow("replace, not a picture") << QStringList{"replace", "LIB", "0", "JUNK"} << ""
                                            << "junk.bmp";
    QTest::newRow("append, missing library") << QStringList{"append", "none.wil", "PIC"} << ""
                                             << "none.wil";
    // An empty fragment accepts any single stderr line, since every string contains it.
    QTest::newRow("append, index missing") << QStringList{"append", "LIB", "PIC"} << "noindex"
                                           << "";
    QTest::newRow("setxy, index missing") << QStringList{"setxy", "LIB", "0", "1", "2"} << "noindex"
                                          << "is missing";
    // The folder and the reason, not an empty path.
    QTest::newRow("delete, read-only folder") << QStringList{"delete", "LIB", "0-1"} << "rofolder"
                                              << "folder DIR (Permission denied)";
}

void TestWilTool::editRefused()
{
    QFETCH(QStringList, args);
    QFETCH(QString, setup);
    QFETCH(QString, fragment);
    QTemporaryDir dir;
    const QString lib = plainLibrary(48).write(dir.path());
    const QString index = indexOf(lib);
    const QString pic = writePicture(dir.path(), QStringLiteral("p.bmp"), patternImage(5, 3));
    const QString junk = dir.filePath(QStringLiteral("junk.bmp"));
    const QString empty = dir.filePath(QStringLiteral("empty.bmp"));
    QVERIFY(writeFile(junk, "this is no picture"));
    QVERIFY(writeFile(empty, {}));
    // The index is removed before the snapshots below are taken.
    if (setup == u"noindex")
        QVERIFY(QFile::remove(index));
    const bool readOnly = setup == u"readonly" || setup == u"rofolder";
    if (readOnly) {
        // As root, read-only permissions only take effect when setpriv drops the override
        // capability; without setpriv these rows cannot be tested.
        if (needsPrivilegeDrop() &&
            QStandardPaths::findExecutable(QStringLiteral("setpriv")).isEmpty())
            QSKIP("running as root without setpriv: files cannot be made read-only");
        // For readonly both files lose every write bit; for rofolder the condition short-circuits,
        // the files stay writable and only the folder is locked.
        for (const QString &f : {lib, index})
            QVERIFY(
                setup != u"readonly" ||
                QFile::setPermissions(f, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    }
    // Read and search for everyone and no write, so the folder can be listed and entered but
    // nothing can be created or removed in it.
    const auto readable = QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup |
                          QFile::ReadOther | QFile::ExeOther;
    if (setup == u"rofolder")
        QVERIFY(QFile::setPermissions(dir.path(), readable));
    // The expected message carries the folder with native separators.
    fragment.replace(QStringLiteral("DIR"), QDir::toNativeSeparators(dir.path()));
    const QByteArray libBefore = readFile(lib), indexBefore = readFile(index);
    // Placeholders become real paths, and any other name ending in .bmp or .wil is placed in the
    // temporary folder, so the message names it there.
    for (QString &a : args) {
        if (a == u"LIB")
            a = lib;
        else if (a == u"PIC")
            a = pic;
        else if (a == u"JUNK")
            a = junk;
        else if (a == u"EMPTY")
            a = empty;
        else if (a.endsWith(u".bmp") || a.endsWith(u".wil"))
            a = dir.filePath(a);
    }

    // The read-only rows run wiltool with privileges dropped.
    const Run r = wiltool(args, readOnly);
    // Write permission comes back before any check can return, so the temporary folder can still
    // be removed.
    QFile::setPermissions(dir.path(), readable | QFile::WriteOwner);
    VERIFY_REFUSED(r, 1, fragment);
    QCOMPARE(readFile(lib), libBefore);
    // The index must exist exactly when it existed before the run.
    QCOMPARE(QFile::exists(index), setup != u"noindex");
    // indexBefore was read after any removal, so for noindex both reads see the same missing file.
    QCOMPARE(readFile(index), indexBefore);
    if (readOnly) { // reading still works
        // info and render also run with privileges dropped, so they must manage without write
        // access.
        const Run info = wiltool({QStringLiteral("info"), lib}, true);
        VERIFY_OK(info);
        QVERIFY(info.out.startsWith(QStringLiteral("images: 3\n")));
        const QString out = dir.filePath(QStringLiteral("ro.bmp"));
        VERIFY_OK(wiltool({QStringLiteral("render"), lib, QStringLiteral("0"), out}, true));
        // plainImage(0) is already RGB16, as compressedView builds it.
        QCOMPARE(readBitmap16(readFile(out)), plainImage(0));
    }
}

// A pair that does not hold together opens for reading only with one notice that names the
// problem, the file and the checker; no edit writes a byte, and wiltool refuses with the same
// reason. Sound pairs of every layout the reader accepts open for editing without a word.
void TestWilTool::inconsistentPairReadOnly_data()
{
    QTest::addColumn<QString>("damage");
    QTest::addColumn<QString>("fragment"); // empty: a sound pair
    QTest::newRow("random file") << "random"
                                 << "the pair is inconsistent";
    QTest::newRow("bitmap renamed") << "bitmap"
                                    << "is missing";
    QTest::newRow("index missing") << "noindex"
                                   << "is missing";
    QTest::newRow("index cut short") << "shortindex"
                                     << "holds 2 of the library's 3 images";
    QTest::newRow("counts disagree") << "counts"
                                     << "counts 2 images and its index 3";
    QTest::newRow("count beyond the file") << "toomany"
                                           << "1000 images cannot fit";
    QTest::newRow("no image, bytes behind") << "zero"
                                            << "counts no image but holds";
    QTest::newRow("first record elsewhere")
        << "first"
        << "the first record in the file (image 0's) is at 1100";
    QTest::newRow("entry in the front part") << "front"
                                             << "image 2 (100) points into the header";
    QTest::newRow("entry beyond the end") << "beyond"
                                          << "lies beyond the end";
    // The sound pairs have the table at 48 or 52, a front part of 1084 bytes, or no image at all,
    // and each must open for editing without a notice.
    QTest::newRow("sound, table at 48") << ""
                                        << "";
    QTest::newRow("sound, table at 52") << "table52"
                                        << "";
    QTest::newRow("sound, front part of 1084 bytes") << "front1084"
                                                     << "";
    QTest::newRow("sound, no image") << "empty"
                                     << "";
}

void TestWilTool::inconsistentPairReadOnly()
{
    QFETCH(QString, damage);
    QFETCH(QString, fragment);
    QTemporaryDir dir;
    // Only table52 builds the plain library with its table at 52; every other row starts from 48
    // and is then damaged.
    LibraryBuilder b = plainLibrary(damage == u"table52" ? 52 : 48);
    if (damage == u"front1084") {
        b = LibraryBuilder();
        // A two-image library whose front part is 1084 bytes, with the table at 52.
        b.setFrontSize(1084).setTableStart(52);
        b.add(compressedRecord(patternImage(5, 2), -3, 7));
        b.add(uncompressed16Record(patternImage(6, 4), 11, -12));
    } else if (damage == u"empty") {
        // A builder with no records gives a sound pair with no image.
        b = LibraryBuilder();
    } else if (damage == u"counts") {
        // The library counts 2 while the index keeps 3.
        b.setLibraryCount(2);
    } else if (damage == u"toomany") {
        // Adding 997 more entries, all at 1080, makes the index count 1000 images.
        for (int i = 3; i < 1000; ++i)
            b.addEntry(1080);
    } else if (damage == u"zero") {
        // Both counts say 0 while the records stay in the file.
        b.setLibraryCount(0).setIndexCount(0);
    } else if (damage == u"first") {
        // The entry of image 0 points at 1100 instead of at the first record.
        b.setEntry(0, 1100);
    } else if (damage == u"front") {
        // The entry of image 2 points at 100, inside the header.
        b.setEntry(2, 100);
    } else if (damage == u"beyond") {
        // The entry of image 2 lies far past the end of the file.
        b.setEntry(2, 2147483000);
    }
    const QString lib = b.write(dir.path());
    const QString index = indexOf(lib);
    if (damage == u"random") {
        // A fixed seed gives the same 30000 bytes on every run; fillRange writes 7500 32-bit
        // words.
        QRandomGenerator random(7);
        QByteArray bytes(30000, Qt::Uninitialized);
        random.fillRange(reinterpret_cast<quint32 *>(bytes.data()), bytes.size() / 4);
        QVERIFY(writeFile(lib, bytes));
    } else if (damage == u"bitmap") {
        // The library becomes a plain BMP, and the index is gone.
        QVERIFY(QFile::remove(lib) && QFile::remove(index));
        QVERIFY(patternImage(20, 20).save(lib, "BMP"));
    } else if (damage == u"noindex") {
        QVERIFY(QFile::remove(index));
    } else if (damage == u"shortindex") {
        // Chopping 4 bytes drops the last entry, so the index holds two of the three images.
        QVERIFY(writeFile(index, readFile(index).chopped(4)));
    }
    // The snapshots are taken after all the damage, and every later edit must leave these bytes
    // unchanged.
    const QByteArray libBefore = readFile(lib), indexBefore = readFile(index);

    QStringList notices;
    TWIL wil;
    // The library class runs in this process so that every notice Open raises is collected here.
    wil.setNotifier([&notices](const QString &text) { notices << text; });
    wil.FileName = lib;
    // Open must succeed even on a damaged pair, which it then opens for reading only.
    wil.Open();
    QVERIFY(wil.isOpen());
    QString why;
    // A sound pair gives no notice and can be edited.
    if (fragment.isEmpty()) {
        QCOMPARE(notices, QStringList());
        QVERIFY2(!wil.isReadOnly() && wil.canEdit(&why), qPrintable(why));
        return;
    }
    // Exactly one notice, naming the problem, the library path and the wiltool check command.
    QCOMPARE(notices.size(), 1);
    QVERIFY2(notices[0].contains(fragment) && notices[0].contains(lib) &&
                 notices[0].contains(QStringLiteral("wiltool check")),
             qPrintable(notices[0]));
    QVERIFY(wil.isReadOnly());
    QVERIFY(!wil.canEdit(&why));
    QVERIFY2(why.contains(fragment), qPrintable(why));
    // Adding a bitmap and moving image 0 both fail through the class itself.
    QVERIFY(!wil.AddBitmap(patternImage(4, 4), 0, 0));
    QVERIFY(!wil.SetImagePx(0, 5));
    // Closed before wiltool runs on the same files.
    wil.Close();

    const QString pic = writePicture(dir.path(), QStringLiteral("p.bmp"), patternImage(5, 3));
    // The add and delete commands refuse with the same reason and exit 1.
    VERIFY_REFUSED(wiltool({QStringLiteral("add"), lib, pic}), 1, fragment);
    VERIFY_REFUSED(wiltool({QStringLiteral("delete"), lib, QStringLiteral("0")}), 1, fragment);
    QCOMPARE(readFile(lib), libBefore);
    QCOMPARE(readFile(index), indexBefore);
}

void TestWilTool::usageErrors_data()
{
    QTest::addColumn<QStringList>("args"); // LIB and PIC stand for the files
    QTest::addColumn<QString>("fragment");
    // Usage errors exit 2, unlike refusals of a well-formed command, which exit 1.
    QTest::newRow("nothing") << QStringList{} << "usage: wiltool COMMAND";
    QTest::newRow("unknown command")
        << QStringList{"frobnicate", "LIB"} << "unknown command frobnicate";
    QTest::newRow("info without library") << QStringList{"info"} << "usage: wiltool info LIB";
    QTest::newRow("info, two libraries") << QStringList{"info", "LIB", "LIB"} << "expected LIB";
    QTest::newRow("unknown option")
        << QStringList{"info", "LIB", "--lsit"} << "unknown option --lsit";
    QTest::newRow("flag with a value")
        << QStringList{"info", "LIB", "--list=1"} << "takes no value";
    QTest::newRow("single-dash word")
        << QStringList{"render", "LIB", "-q", "o.bmp"} << "unknown option -q";
    QTest::newRow("N not a number")
        << QStringList{"render", "LIB", "abc", "o.bmp"} << "N is not a number";
    // A fraction is not accepted as an image number.
    QTest::newRow("N with a fraction")
        << QStringList{"render", "LIB", "1.5", "o.bmp"} << "not a number";
    // 2147483648 is one past the largest 32-bit int, so it does not parse.
    QTest::newRow("N overflows") << QStringList{"render", "LIB", "2147483648", "o.bmp"}
                                 << "not a number";
    QTest::newRow("render without output")
        << QStringList{"render", "LIB", "0"} << "usage: wiltool render";
    QTest::newRow("setxy without Y")
        << QStringList{"setxy", "LIB", "0", "1"} << "usage: wiltool setxy";
    QTest::newRow("setxy, extra") << QStringList{"setxy", "LIB", "0", "1", "2", "3"}
                                  << "expected LIB N X Y";
    QTest::newRow("X not a number")
        << QStringList{"setxy", "LIB", "0", "7x", "1"} << "X is not a number";
    QTest::newRow("Y not a number")
        << QStringList{"setxy", "LIB", "0", "1", "$"} << "Y is not a number";
    QTest::newRow("xy without value")
        << QStringList{"append", "LIB", "PIC", "--xy"} << "--xy needs a value";
    // --xy needs exactly two comma-separated values.
    QTest::newRow("xy without comma") << QStringList{"append", "LIB", "PIC", "--xy", "5"} << "X,Y";
    QTest::newRow("xy with three") << QStringList{"append", "LIB", "PIC", "--xy", "1,2,3"} << "X,Y";
    QTest::newRow("replace, missing picture arg")
        << QStringList{"replace", "LIB", "0"} << "usage: wiltool replace";
}

void TestWilTool::usageErrors()
{
    QFETCH(QStringList, args);
    QFETCH(QString, fragment);
    QTemporaryDir dir;
    const QString lib = plainLibrary(48).write(dir.path());
    const QString pic = writePicture(dir.path(), QStringLiteral("p.bmp"), patternImage(5, 3));
    const QByteArray libBefore = readFile(lib), indexBefore = readFile(indexOf(lib));
    for (QString &a : args)
        a = a == u"LIB" ? lib : a == u"PIC" ? pic : a == u"o.bmp" ? dir.filePath(a) : a;

    const Run r = wiltool(args);
    VERIFY_REFUSED(r, 2, fragment);
    QCOMPARE(readFile(lib), libBefore);
    QCOMPARE(readFile(indexOf(lib)), indexBefore);
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("o.bmp"))));
}

void TestWilTool::help()
{
    const Run all = wiltool({QStringLiteral("--help")});
    VERIFY_OK(all);
    // Each command must appear indented by two spaces and followed by a space.
    for (const char *command : {"info", "render", "append", "replace", "setxy"})
        QVERIFY2(all.out.contains(QStringLiteral("  %1 ").arg(QLatin1String(command))), command);
    const Run one = wiltool({QStringLiteral("setxy"), QStringLiteral("--help")});
    VERIFY_OK(one);
    // Help for one command is exactly its usage line on stdout.
    QCOMPARE(one.out, QStringLiteral("usage: wiltool setxy LIB N X Y\n"));
}

// An edit a crash cut short is undone when a command opens the library: the user hears of it on
// stderr as a note, and the command's own outcome (and its one failure line) still follows.
void TestWilTool::interruptedEditIsANote_data()
{
    QTest::addColumn<QString>("command"); // LIB and DIR stand for the library and a folder
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("failure"); // part of the failure line; empty: none
    QTest::newRow("info") << "info LIB" << 0 << "";
    QTest::newRow("setxy") << "setxy LIB 0 5 6" << 0 << "";
    // Image 9 does not exist in this one-image library.
    QTest::newRow("setxy out of range") << "setxy LIB 9 5 6" << 1 << "out of range";
    QTest::newRow("blank") << "blank LIB 0" << 0 << "";
    QTest::newRow("export") << "export LIB DIR" << 0 << "";
}

void TestWilTool::interruptedEditIsANote()
{
    QFETCH(QString, command);
    QFETCH(int, code);
    QFETCH(QString, failure);
    QTemporaryDir dir;
    LibraryBuilder b;
    b.add(compressedRecord(patternImage(8, 2), 1, 2));
    const QString lib = b.write(dir.path());
    {
        // What a crash in the middle of an edit leaves: an armed journal.
        EditJournal journal(lib, indexOf(lib));
        QFile file(lib);
        QString error;
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(journal.begin(file.size(), QFileInfo(indexOf(lib)).size(), &error));
        QVERIFY(journal.save(EditJournal::Library, file, 44, 4, &error));
        QVERIFY(journal.arm(&error));
    }
    // Commands are split on spaces before the paths are substituted, so each row is written with
    // placeholders.
    QStringList args = command.split(u' ');
    args.replaceInStrings(QStringLiteral("LIB"), lib);
    args.replaceInStrings(QStringLiteral("DIR"), dir.filePath(QStringLiteral("out")));
    const Run r = wiltool(args);
    QVERIFY2(r.code == code, qPrintable(r.err));
    // The note comes first; when the command fails, its failure line follows as the second and
    // last line.
    const QStringList lines = r.err.split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), failure.isEmpty() ? 1 : 2);
    QVERIFY2(lines[0].startsWith(QStringLiteral("wiltool: note: ")) &&
                 lines[0].contains(QStringLiteral("undone")),
             qPrintable(lines[0]));
    if (!failure.isEmpty())
        QVERIFY2(lines[1].contains(failure), qPrintable(lines[1]));
    // After the undo the journal file is gone.
    QVERIFY(!QFile::exists(EditJournal::pathFor(lib)));
}

// Something that is no regular file where the library or its index should be is refused by what
// it is, at once: a FIFO is never opened (it would wait for a writer forever).
void TestWilTool::notAFileRefused_data()
{
    QTest::addColumn<QString>("command"); // LIB stands for the library, DIR for a folder
    QTest::addColumn<QString>("file");    // "library" or "index"
    QTest::addColumn<QString>("thing");   // what stands in its place
    QTest::addColumn<QString>("fragment");
    // Each row is named after its command, its file and what stands in that file's place.
    auto row = [](const char *command, const char *file, const char *thing, const char *fragment) {
        QTest::addRow("%s: %s is %s", command, file, thing) << command << file << thing << fragment;
    };
    row("info LIB", "library", "directory", "is a directory");
    row("info LIB", "library", "fifo", "is not a regular file");
    row("info LIB", "library", "device", "is not a regular file");
    row("info LIB", "library", "loop", "is a loop of links");
    row("info LIB", "index", "directory", "is a directory");
    row("info LIB", "index", "fifo", "is not a regular file");
    row("info LIB", "index", "device", "is not a regular file");
    // A missing index is simply absent, and it is reported as missing.
    row("info LIB", "index", "missing", "is missing");
    row("check LIB", "library", "fifo", "is not a regular file");
    row("check LIB", "index", "fifo", "is not a regular file");
    row("check LIB", "index", "directory", "is a directory");
    row("setxy LIB 0 1 2", "index", "fifo", "is not a regular file");
    row("delete LIB 0-1", "index", "fifo", "is not a regular file");
    row("export LIB DIR", "library", "fifo", "is not a regular file");
}

void TestWilTool::notAFileRefused()
{
    QFETCH(QString, command);
    QFETCH(QString, file);
    QFETCH(QString, thing);
    QFETCH(QString, fragment);
    QTemporaryDir dir;
    const QString lib = plainLibrary(48).write(dir.path());
    const QString target = file == u"library" ? lib : indexOf(lib);
    // The real file is removed first so the thing can take its exact path.
    QVERIFY(QFile::remove(target));
    const QByteArray path = QFile::encodeName(target);
    if (thing == u"directory")
        QVERIFY(QDir().mkdir(target));
    else if (thing == u"fifo")
        QCOMPARE(::mkfifo(path.constData(), 0644), 0);
    else if (thing == u"device")
        QCOMPARE(::symlink("/dev/null", path.constData()), 0);
    else if (thing == u"loop")
        QCOMPARE(::symlink(path.constData(), path.constData()), 0);
    // The other file of the pair must stay byte for byte as it was.
    const QString other = file == u"library" ? indexOf(lib) : lib;
    const QByteArray otherBefore = readFile(other);
    const QDir folder(dir.path());
    // Hidden and system entries count too, so a FIFO, a link, or a stray lock or temporary file
    // shows up in the listing.
    const auto filter = QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot;
    const QStringList namesBefore = folder.entryList(filter);

    QStringList args = command.split(u' ');
    args.replaceInStrings(QStringLiteral("LIB"), lib);
    args.replaceInStrings(QStringLiteral("DIR"), dir.filePath(QStringLiteral("out")));
    const Run r = wiltool(args);
    // check reports its findings on stdout and exits 1, so VERIFY_REFUSED does not apply.
    if (args[0] == u"check") { // the findings go to stdout
        QVERIFY2(r.code == 1, qPrintable(r.err));
        QVERIFY2(r.out.contains(fragment), qPrintable(r.out));
    } else {
        VERIFY_REFUSED(r, 1, fragment);
    }
    QVERIFY2(!r.err.contains(QStringLiteral("不存在")) && !r.out.contains(QStringLiteral("exist")),
             qPrintable(r.err + r.out));
    QCOMPARE(readFile(other), otherBefore);
    // The folder keeps the same names: nothing is created or removed, and the odd thing is still
    // in place.
    QCOMPARE(folder.entryList(filter), namesBefore);
}

// A real full disk: a small file system of its own (a tmpfs in a mount namespace), filled up.
// The message says so, never "Unknown error", and the pair is as it was.
void TestWilTool::fullDisk_data()
{
    QTest::addColumn<QString>("command"); // LIB stands for the library, PIC for a picture
    QTest::addColumn<QString>("fragment");
    QTest::newRow("insert") << "add LIB PIC --insert-at 0"
                            << "The disk is full: the edit needs";
    QTest::newRow("delete") << "delete LIB 0-1"
                            << "The disk is full: the edit needs";
    QTest::newRow("blank") << "blank LIB 0-1"
                           << "The disk is full: the edit needs";
    QTest::newRow("export") << "export LIB OUT"
                            << ".bmp: the disk is full";
}

void TestWilTool::fullDisk()
{
    QFETCH(QString, command);
    QFETCH(QString, fragment);
    const QString unshare = QStandardPaths::findExecutable(QStringLiteral("unshare"));
    // unshare -rm maps the user to root in a new user and mount namespace; if even running true
    // that way fails, the test cannot mount a disk of its own.
    if (unshare.isEmpty() ||
        QProcess::execute(unshare, {QStringLiteral("-rm"), QStringLiteral("true")}) != 0)
        QSKIP("no mount namespace for a small file system of its own");
    QTemporaryDir dir;
    LibraryBuilder b;
    // Six 40 x 40 images of 8 + 40 x 40 x 2 = 3208 bytes each come to more than 19 kB, more than
    // the 16 kB left on the disk.
    for (int i = 0; i < 6; ++i)
        b.add(uncompressed16Record(patternImage(40, 40), qint16(i), 0));
    const QString lib = b.write(dir.path());
    const QString pic = writePicture(dir.path(), QStringLiteral("p.bmp"), patternImage(5, 3));
    const QString disk = dir.filePath(QStringLiteral("disk"));
    QVERIFY(QDir().mkdir(disk));
    // The library and the export folder point into the mounted folder, while the picture stays
    // outside it.
    QString args = command;
    args.replace(QStringLiteral("LIB"), disk + QStringLiteral("/test.wil"))
        .replace(QStringLiteral("PIC"), pic)
        .replace(QStringLiteral("OUT"), disk + QStringLiteral("/out"));
    // A filler leaves 16 kB: room for the lock, not for a copy of the library. The files are
    // compared with their copies before the namespace (and the disk) goes.
    const QString script =
        QStringLiteral(
            "set -e; mount -t tmpfs -o size=160k tmpfs '%1'; cp '%2' '%3' '%1/'; "
            "avail=$(df -k --output=avail '%1' | tail -1); "
            "dd if=/dev/zero of='%1/filler' bs=4k count=$(( (avail - 16) / 4 )) 2>/dev/null; "
            "set +e; '%4' %5; echo \"rc=$?\"; "
            "cmp -s '%2' '%1/test.wil' && cmp -s '%3' '%1/test.WIX' && echo same; ls -A '%1'")
            .arg(disk, lib, indexOf(lib), wiltoolPath(), args);
    QProcess p;
    // The script mounts a 160 kB tmpfs, copies the pair in, fills all but about 16 kB in 4 kB
    // blocks, then runs wiltool with errors allowed. It prints wiltool's exit status, prints same
    // when both files match their originals, and lists what is left; all of it runs inside the
    // namespace, so the mount goes away with it.
    p.start(unshare, {QStringLiteral("-rm"), QStringLiteral("sh"), QStringLiteral("-c"), script});
    QVERIFY(p.waitForFinished(60000));
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    const QString err = QString::fromUtf8(p.readAllStandardError());
    // wiltool must exit 1.
    QVERIFY2(out.contains(QStringLiteral("rc=1\n")), qPrintable(out + err));
    // The message must name the full disk.
    QVERIFY2(err.contains(fragment) && !err.contains(QStringLiteral("Unknown error")),
             qPrintable(err));
    // same stands on its own line after the rc line, which shows the pair came through unchanged.
    QVERIFY2(out.contains(QStringLiteral("\nsame\n")), qPrintable(out));
    // Nothing is left behind but the pair, the filler and an export folder.
    const QStringList left =
        out.section(QStringLiteral("same\n"), 1).split(u'\n', Qt::SkipEmptyParts);
    // Every name ls printed after same must be one of the pair, the filler or the export folder.
    for (const QString &name : left)
        QVERIFY2(QStringList({"filler", "test.wil", "test.WIX", "out"}).contains(name),
                 qPrintable(name));
}

// Runs the slots without a GUI application; QImage is used here only off screen.
QTEST_GUILESS_MAIN(TestWilTool)
#include "tst_wiltool.moc"

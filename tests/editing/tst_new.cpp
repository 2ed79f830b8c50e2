// Creating a library from a picture folder: the operation, and the create window.

#include "editjournal.h"
#include "pairswap.h"
#include "edittestsupport.h"
#include "extractrec.h"
#include "fakeeditorhost.h"
#include "folderfixture.h"
#include "mywil.h"
#include "new.h"
#include "newform.h"
#include "outpic.h"

#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>

using namespace edittest;
using wilfixture::LibraryBuilder;

namespace {

// Leaves what an edit interrupted by a crash leaves beside a library: an armed journal that
// would put 4 bytes at offset 44 back (the old image count) at the next opening.
void leaveArmedJournal(const QString &library)
{
    // begin gets the current sizes of both the library and its index, save copies the 4 bytes at
    // offset 44 from the library, and arm makes the journal live. A failing QVERIFY only returns
    // from this helper, so the calling test carries on.
    EditJournal journal(library, indexOf(library));
    QFile file(library);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QString error;
    QVERIFY(journal.begin(file.size(), QFileInfo(indexOf(library)).size(), &error));
    QVERIFY(journal.save(EditJournal::Library, file, 44, 4, &error));
    QVERIFY(journal.arm(&error));
}

// A picture of `size` whose pixels are all different and none black.
QImage picture(QSize size)
{
    // Converting to RGB32 gives an opaque 32-bit picture whatever format patternImage returns.
    return wilfixture::patternImage(size.width(), size.height())
        .convertToFormat(QImage::Format_RGB32);
}

// "NAME:WxH" writes a bitmap of that size (a PNG for a .png name), "NAME:0" a file of length 0, "NAME:junk" a file
// that is not a picture; "Placements/NAME.txt=TEXT" a placement file (\n in TEXT as is).
void makeFolder(const QString &folder, const QStringList &files)
{
    QDir().mkpath(folder);
    for (const QString &entry : files) {
        // Entries holding '=' are placement files and are handled first, so a picture spec never
        // contains '='; the file's own folder (e.g. Placements) is made before writing.
        const qsizetype eq = entry.indexOf(u'=');
        if (eq >= 0) {
            const QString path = folder + u'/' + entry.left(eq);
            QDir().mkpath(QFileInfo(path).absolutePath());
            QVERIFY(wilfixture::writeFile(path, entry.mid(eq + 1).toLatin1()));
            continue;
        }
        // "B.bmp:5x2" gives name B.bmp and spec 5x2, which is later split at 'x' into width 5 and
        // height 2.
        const QString name = entry.section(u':', 0, 0);
        const QString what = entry.section(u':', 1);
        const QString path = folder + u'/' + name;
        if (what == u"0") {
            QVERIFY(wilfixture::writeFile(path, {}));
        } else if (what == u"junk") {
            QVERIFY(wilfixture::writeFile(path, "not a picture at all"));
        } else {
            const QStringList wh = what.split(u'x');
            // The format follows the extension in any case: A.PNG is saved as PNG, b.BMP and every
            // other name as a bitmap.
            const bool png = name.endsWith(QLatin1String(".png"), Qt::CaseInsensitive);
            QVERIFY(picture(QSize(wh[0].toInt(), wh[1].toInt())).save(path, png ? "PNG" : "BMP"));
        }
    }
}

// One entry of the create test's expected column, filled by parseExpected.
struct Expected
{
    QSize size; // of the decoded image; empty for an image without pixels
    // Placement the image must report through wil.px and wil.py after LoadBitmap.
    int px;
    int py;
};

// "WxH@PX,PY", or "empty".
Expected parseExpected(const QString &text)
{
    // "4x2@-12,34" gives size 4x2, px -12 and py 34; "empty" gives a zero size, which create
    // checks as an empty record.
    if (text == u"empty")
        return {QSize(0, 0), 0, 0};
    const QString size = text.section(u'@', 0, 0);
    const QString xy = text.section(u'@', 1);
    return {QSize(size.section(u'x', 0, 0).toInt(), size.section(u'x', 1).toInt()),
            xy.section(u',', 0, 0).toInt(), xy.section(u',', 1).toInt()};
}

// The library and index that a creation from an empty folder must reproduce byte for byte.
QByteArray templateBytes(const char *name)
{
    return embeddedResource(QStringLiteral("exefile"), QString::fromLatin1(name)).value();
}

} // namespace

// Covers createLibrary called directly and the TFormnew window, whose FakeEditorHost supplies
// scripted file-dialog answers and records the messages shown.
class TestNew : public QObject
{
    Q_OBJECT
  private slots:
    void exportedFolderRoundTrip();
    void pngRoundTrip_data();
    void pngRoundTrip();
    void create_data();
    void create();
    void emptyFolderGivesTheTemplates_data();
    void emptyFolderGivesTheTemplates();
    void paletteFromFirstPicture_data();
    void paletteFromFirstPicture();
    void refusedFolders_data();
    void refusedFolders();
    void failureKeepsTheOldLibrary();
    void replacesTheLibraryOpenInTheEditor();
    void dropsTheOldLibrarysJournal();
    void leavesAnotherOpenLibraryAlone();
    void windowRefuses_data();
    void windowRefuses();
    void windowCreates();
    void windowReportsFailure();
    void windowNotesIgnoredPngs();
};

// A folder exported from a library and turned into a new library gives the same images in the
// same order with the same placements (widths rounded up to 4 with black columns); an image
// without pixels stays one.
void TestNew::exportedFolderRoundTrip()
{
    QTemporaryDir dir;
    const QList<Sample> images = samples(6);
    LibraryBuilder b;
    for (int i = 0; i < images.size(); ++i) {
        b.add(wilfixture::compressedRecord(images[i].image, images[i].px, images[i].py));
        // Adding the empty record after sample 2 makes it image 3 and shifts later samples by one.
        if (i == 2)
            b.add(wilfixture::compressedEmptyRecord(0, 0, 9, 9));
    }
    const QString source = b.write(dir.path(), QStringLiteral("source"));
    FakeEditorHost host;
    QVERIFY(host.open(source));
    // Decoded from the opened component, not from images, so index n matches the library order
    // including the empty record.
    const QList<Sample> shown = decodeAll(host.component);
    const QString folder = dir.filePath(QStringLiteral("pictures"));
    QVERIFY(QDir().mkpath(folder));
    QString error;
    QVERIFY2(outpic::exportPictures(host.component, folder, {0, host.component.ImageCount() - 1},
                                    {}, &error),
             qPrintable(error));

    const QString created = dir.filePath(QStringLiteral("created.wil"));
    NewLibraryOptions options;
    options.pictureFolder = folder;
    options.libraryPath = created;
    // No editor component is passed, so createLibrary has no open library to replace.
    QVERIFY2(createLibrary(options, nullptr, &error), qPrintable(error));

    TWIL wil;
    wil.FileName = created;
    wil.Open();
    QCOMPARE(wil.ImageCount(), host.component.ImageCount());
    for (int n = 0; n < wil.ImageCount(); ++n) {
        const QImage &got = wil.LoadBitmap(n);
        QVERIFY(wil.lastDecodeOk());
        if (n == 3) { // the image without pixels
            QVERIFY(!wil.inspectRecord(n).hasPixels());
            continue;
        }
        const Sample &s = shown[n];
        QCOMPARE(got, padded(s.image));
        QCOMPARE(wil.px, int(s.px));
        QCOMPARE(wil.py, int(s.py));
    }
}

void TestNew::pngRoundTrip_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("emptyAt"); // the image without pixels, -1: none
    QTest::newRow("a few, one without pixels") << 5 << 2;
    // Enough images to be exported on all cores.
    QTest::newRow("150") << 150 << -1;
}

// PNG export, a library created from it, and its PNG export hold the same pictures with the
// same placements: the transparent colour goes out as alpha and comes back as black. Widths are
// multiples of 4, which a created library keeps, and no picture is one pixel high (a created
// library makes that an image without pixels).
void TestNew::pngRoundTrip()
{
    QFETCH(int, count);
    QFETCH(int, emptyAt);
    QTemporaryDir dir;
    LibraryBuilder b;
    b.setPalette(folderfixture::gridPalette());
    for (int i = 0; i < count; ++i) {
        // Placements differ per image and cross zero: image 0 gets (-40,25), image 20 gets
        // (20,-15).
        const qint16 px = qint16(3 * i - 40), py = qint16(25 - 2 * i);
        if (i == emptyAt)
            b.add(wilfixture::compressedEmptyRecord(0, 0, px, py));
        else
            b.add(wilfixture::compressedRecord(
                folderfixture::gridPicture(4 * (1 + i % 3), 2 + i % 5, quint32(i), true), px, py));
    }
    const QString source = b.write(dir.path(), QStringLiteral("source"));

    // Exports every image of a library as PNG into a new subfolder and returns its path; a failure
    // only logs a warning, so the comparisons below show what is missing.
    const auto exportAll = [&dir](const QString &library, const QString &name) {
        TWIL wil;
        QString error;
        const QString out = dir.filePath(name);
        QDir().mkpath(out);
        if (!folderfixture::openWil(wil, library) ||
            !outpic::exportPictures(wil, out, {0, wil.ImageCount() - 1}, {}, &error, nullptr,
                                    outpic::PictureType::Png))
            qWarning("%s: %s", qPrintable(library), qPrintable(error));
        return out;
    };
    const QString first = exportAll(source, QStringLiteral("first"));
    NewLibraryOptions options;
    options.pictureFolder = first;
    options.libraryPath = dir.filePath(QStringLiteral("created.wil"));
    QString error;
    QVERIFY2(createLibrary(options, nullptr, &error), qPrintable(error));
    const QString second = exportAll(options.libraryPath, QStringLiteral("second"));

    // QDir::Files leaves out the Placements folder, so the count shows each image, the empty one
    // included, gives exactly one picture file.
    const QStringList names = QDir(first).entryList(QDir::Files, QDir::Name);
    QCOMPARE(names.size(), count);
    QCOMPARE(QDir(second).entryList(QDir::Files, QDir::Name), names);
    for (int n = 0; n < count; ++n) {
        const QString name = outpic::pictureFileName(n, outpic::PictureType::Png);
        const QByteArray a = wilfixture::readFile(first + u'/' + name);
        const QByteArray c = wilfixture::readFile(second + u'/' + name);
        if (n == emptyAt) {
            // The image without pixels exports as a zero-length file in both passes.
            QVERIFY(a.isEmpty() && c.isEmpty());
            // Created, as from any folder, without a placement: not compared.
            continue;
        }
        QImage before, after;
        QVERIFY(before.loadFromData(a, "PNG") && after.loadFromData(c, "PNG"));
        // Both sides go to ARGB32 so equality compares pixels, not whichever formats the PNG
        // loader chose.
        before.convertTo(QImage::Format_ARGB32);
        after.convertTo(QImage::Format_ARGB32);
        QVERIFY2(before == after, qPrintable(QStringLiteral("image %1").arg(n)));
        // Some of every picture is transparent, the rest opaque.
        QVERIFY(before.pixel(0, 0) == 0 || qAlpha(before.pixel(0, 0)) == 255);
        const QString placement = QStringLiteral("/Placements/") + outpic::placementFileName(n);
        QCOMPARE(wilfixture::readFile(second + placement), wilfixture::readFile(first + placement));
    }
}

void TestNew::create_data()
{
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QString>("fixed"); // the placement typed for all; null: placement files
    QTest::addColumn<QStringList>("expected");
    // Names sort ignoring case, giving a, B, c; widths 4, 5 and 3 round up to 4, 8 and 4.
    QTest::newRow("letter case does not order")
        << QStringList{"c.bmp:3x3", "B.bmp:5x2", "a.bmp:4x4"} << QString()
        << QStringList{"4x4@0,0", "8x2@0,0", "4x3@0,0"};
    // Sorted as text, 10.bmp comes before 2.bmp because '1' precedes '2'.
    QTest::newRow("text order, not numbers")
        << QStringList{"2.bmp:3x3", "10.bmp:5x2"} << QString() << QStringList{"8x2@0,0", "4x3@0,0"};
    // a.txt sets a's placement; b has no placement file and gets 0,0.
    QTest::newRow("placement files, one missing")
        << QStringList{"a.bmp:2x2", "b.bmp:2x2", "Placements/a.txt=-12\r\n34\r\n"} << QString()
        << QStringList{"4x2@-12,34", "4x2@0,0"};
    QTest::newRow("placement file LF, further lines")
        << QStringList{"a.bmp:2x2", "Placements/a.txt=7\n-8\nxx\n"} << QString()
        << QStringList{"4x2@7,-8"};
    // Only the low 16 bits are kept: 70000 - 65536 = 4464 and -70000 + 65536 = -4464.
    QTest::newRow("placement low 16 bits")
        << QStringList{"a.bmp:2x2", "Placements/a.txt=70000\r\n-70000\r\n"} << QString()
        << QStringList{"4x2@4464,-4464"};
    QTest::newRow("placement lenient")
        << QStringList{"a.bmp:2x2", "Placements/a.txt=-12 \r\nzz\r\n"} << QString()
        << QStringList{"4x2@12,0"};
    QTest::newRow("no Placements folder")
        << QStringList{"a.bmp:6x2"} << QString() << QStringList{"8x2@0,0"};
    // A single number fixes py alone and px becomes 0; the typed value overrides a's placement
    // file.
    QTest::newRow("fixed py only")
        << QStringList{"a.bmp:2x2", "b.bmp:3x3", "Placements/a.txt=1\r\n1\r\n"} << "5"
        << QStringList{"4x2@0,5", "4x3@0,5"};
    QTest::newRow("fixed pair") << QStringList{"a.bmp:2x2"} << "3,-4" << QStringList{"4x2@3,-4"};
    // A zero-length bitmap keeps its place in the order as an image without pixels.
    QTest::newRow("zero-length picture") << QStringList{"a.bmp:2x2", "b.bmp:0", "c.bmp:2x2"}
                                         << QString() << QStringList{"4x2@0,0", "empty", "4x2@0,0"};
    // A picture one pixel wide or one pixel high becomes an image without pixels.
    QTest::newRow("one pixel wide or high")
        << QStringList{"a.bmp:1x50", "b.bmp:50x1", "c.bmp:2x2"} << QString()
        << QStringList{"empty", "empty", "4x2@0,0"};
    // Only .bmp names, in any letter case, are taken when the folder has bitmaps; a.png and
    // c.bmp.txt are skipped.
    QTest::newRow("other files ignored")
        << QStringList{"a.png:2x2", "b.BMP:2x2", "c.bmp.txt=1\r\n2\r\n"} << QString()
        << QStringList{"4x2@0,0"};
    // A folder with PNGs only uses them: A.PNG (5x2 padded to 8x2) sorts first, b.png takes
    // b.txt's 1,2 and the zero-length c.png is empty.
    QTest::newRow("PNG folder")
        << QStringList{"b.png:3x3", "A.PNG:5x2", "c.png:0", "Placements/b.txt=1\r\n2\r\n"}
        << QString() << QStringList{"8x2@0,0", "4x3@1,2", "empty"};
}

void TestNew::create()
{
    QFETCH(QStringList, files);
    QFETCH(QString, fixed);
    QFETCH(QStringList, expected);
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("pictures"));
    makeFolder(folder, files);
    NewLibraryOptions options;
    options.pictureFolder = folder;
    options.libraryPath = dir.filePath(QStringLiteral("new.wil"));
    // A null fixed string means placement files; any non-null one, even empty, turns fixed
    // placement on.
    options.fixedPlacement = !fixed.isNull();
    options.placement = parseFixedPlacement(fixed);
    QList<int> steps;
    QString error;
    QVERIFY2(createLibrary(options, nullptr, &error,
                           [&steps](int position, int) { steps.append(position); }),
             qPrintable(error));
    // The progress callback's last position must equal the number of images, so progress ends at
    // the count.
    QCOMPARE(steps.last(), int(expected.size()));

    TWIL wil;
    wil.FileName = options.libraryPath;
    wil.Open();
    QCOMPARE(wil.ImageCount(), int(expected.size()));
    for (int n = 0; n < expected.size(); ++n) {
        const Expected e = parseExpected(expected[n]);
        const QImage &got = wil.LoadBitmap(n);
        QVERIFY(wil.lastDecodeOk());
        QCOMPARE(got.size(), e.size);
        if (e.size.isEmpty()) {
            QCOMPARE(wil.inspectRecord(n).kind, RecordInfo::EmptyRecord);
            continue;
        }
        // Every image with pixels is stored uncompressed 16-bit, whatever the source file's
        // format.
        QCOMPARE(wil.inspectRecord(n).kind, RecordInfo::Uncompressed16);
        QCOMPARE(wil.px, e.px);
        QCOMPARE(wil.py, e.py);
    }
    // Only the new library, its index and the picture folder remain, so no temporary or marker
    // file is left behind.
    QCOMPARE(entriesOf(dir.path()), QStringList({"new.WIX", "new.wil", "pictures"}));
}

void TestNew::emptyFolderGivesTheTemplates_data()
{
    QTest::addColumn<bool>("paletteFromFirst");
    QTest::newRow("template palette") << false;
    QTest::newRow("palette of a first picture there is not") << true;
}

void TestNew::emptyFolderGivesTheTemplates()
{
    QFETCH(bool, paletteFromFirst);
    QTemporaryDir dir;
    NewLibraryOptions options;
    // The temporary directory itself is the picture folder and is still empty when createLibrary
    // reads it.
    options.pictureFolder = dir.path();
    options.libraryPath = dir.filePath(QStringLiteral("empty.wil"));
    options.paletteFromFirst = paletteFromFirst;
    QString error;
    QVERIFY2(createLibrary(options, nullptr, &error), qPrintable(error));
    // Both files must equal the embedded templates; with no first picture, asking for its palette
    // changes nothing.
    QCOMPARE(readPair(options.libraryPath, indexOf(options.libraryPath)),
             (Pair{templateBytes("wil"), templateBytes("wix")}));
}

void TestNew::paletteFromFirstPicture_data()
{
    QTest::addColumn<bool>("eightBit"); // else a zero-length first picture
    QTest::newRow("8-bit bitmap") << true;
    QTest::newRow("short first picture") << false;
}

// The 1024 bytes at offset 54 of the first picture become the palette, as they are; bytes
// the file does not have count as 0.
void TestNew::paletteFromFirstPicture()
{
    QFETCH(bool, eightBit);
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("pictures"));
    QDir().mkpath(folder);
    if (eightBit) {
        // A 6x3 8-bit image with a full 256-entry table, so its bitmap file carries that table
        // right after the headers.
        QImage first(6, 3, QImage::Format_Indexed8);
        QVector<QRgb> table;
        for (int i = 0; i < 256; ++i)
            table.append(qRgb(i, 255 - i, (7 * i) & 0xFF));
        first.setColorTable(table);
        first.fill(5);
        QVERIFY(first.save(folder + QStringLiteral("/a.bmp"), "BMP"));
    } else {
        QVERIFY(wilfixture::writeFile(folder + QStringLiteral("/a.bmp"), {}));
    }
    // b.bmp adds a second image; a.bmp sorts first and supplies the palette, and in the
    // zero-length case it still counts as an image.
    makeFolder(folder, {"b.bmp:3x3"});
    NewLibraryOptions options;
    options.pictureFolder = folder;
    options.libraryPath = dir.filePath(QStringLiteral("new.wil"));
    options.paletteFromFirst = true;
    QString error;
    QVERIFY2(createLibrary(options, nullptr, &error), qPrintable(error));

    QByteArray expected = wilfixture::readFile(folder + QStringLiteral("/a.bmp")).mid(54, 1024);
    // The zero-length case reads nothing at offset 54, so expected becomes 1024 zero bytes.
    expected.append(QByteArray(1024 - expected.size(), '\0'));
    const QByteArray library = wilfixture::readFile(options.libraryPath);
    QCOMPARE(library.mid(56, 1024), expected);
    // The first 56 bytes stay the template's except the count at offset 44, which must be 2 stored
    // low byte first.
    QCOMPARE(library.left(56), templateBytes("wil").left(56).replace(44, 4, "\x02\0\0\0", 4));
}

void TestNew::refusedFolders_data()
{
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QString>("why"); // part of the reason given
    // The refusal reason must name the picture that cannot be read.
    QTest::newRow("picture not readable") << QStringList{"a.bmp:2x2", "b.bmp:junk"} << "b.bmp";
    // A placement file needs two lines; one with a single line is refused and named.
    QTest::newRow("placement file of one line")
        << QStringList{"a.bmp:2x2", "b.bmp:2x2", "Placements/b.txt=5\r\n"} << "b.txt";
    // No files: the folder "nowhere" is never made, and the reason must name it.
    QTest::newRow("folder missing") << QStringList() << "nowhere";
}

// A creation that cannot finish says why and leaves the library of that name as it was.
void TestNew::refusedFolders()
{
    QFETCH(QStringList, files);
    QFETCH(QString, why);
    QTemporaryDir dir;
    LibraryBuilder b;
    b.add(wilfixture::compressedRecord(samples(1)[0].image, 1, 2));
    // A library named new already stands where the new one goes, so every refusal must keep its
    // pair byte for byte.
    const QString old = b.write(dir.path(), QStringLiteral("new"));
    const Pair before = readPair(old, indexOf(old));
    const QString folder =
        dir.filePath(files.isEmpty() ? QStringLiteral("nowhere") : QStringLiteral("pictures"));
    if (!files.isEmpty())
        makeFolder(folder, files);

    NewLibraryOptions options;
    options.pictureFolder = folder;
    options.libraryPath = old;
    QString error;
    QVERIFY(!createLibrary(options, nullptr, &error));
    QVERIFY2(error.contains(why), qPrintable(error));
    QCOMPARE(readPair(old, indexOf(old)), before);
    // Besides the untouched old pair, only the picture folder may exist, and only when one was
    // made.
    QStringList expectedEntries{"new.WIX", "new.wil"};
    if (!files.isEmpty())
        expectedEntries.append(QStringLiteral("pictures"));
    QCOMPARE(entriesOf(dir.path()), expectedEntries);
}

// A failure at any file operation leaves the old library or the complete new one.
void TestNew::failureKeepsTheOldLibrary()
{
    QTemporaryDir reference;
    const QString folder = reference.filePath(QStringLiteral("pictures"));
    makeFolder(folder, {"a.bmp:5x3", "b.bmp:0", "c.bmp:7x2", "Placements/a.txt=1\r\n2\r\n"});
    NewLibraryOptions options;
    options.pictureFolder = folder;
    options.paletteFromFirst = true;
    options.libraryPath = reference.filePath(QStringLiteral("clean.wil"));
    QString error;
    // A creation with no injected failure gives the exact pair every later run that reports
    // success must match.
    QVERIFY(createLibrary(options, nullptr, &error));
    const Pair newPair = readPair(options.libraryPath, indexOf(options.libraryPath));

    LibraryBuilder old;
    old.add(wilfixture::compressedRecord(samples(1)[0].image, 1, 2));
    int points = 0;
    // Round k makes the k-th file operation fail; the loop ends at the first k that triggers
    // nothing, after checking that run succeeded.
    for (int k = 1;; ++k) {
        QTemporaryDir dir;
        // Each round starts from a fresh directory holding the old library and an armed journal.
        options.libraryPath = old.write(dir.path(), QStringLiteral("lib"));
        const Pair oldPair = readPair(options.libraryPath, indexOf(options.libraryPath));
        leaveArmedJournal(options.libraryPath);
        const QByteArray journal = wilfixture::readFile(EditJournal::pathFor(options.libraryPath));
        bool ok = false;
        bool triggered = false;
        {
            // FailAt is scoped so failure injection ends before the results are read back.
            FailAt failure(k);
            ok = createLibrary(options, nullptr, &error);
            triggered = failure.triggered();
        }
        if (!triggered) {
            QVERIFY(ok);
            break;
        }
        ++points;
        const Pair now = readPair(options.libraryPath, indexOf(options.libraryPath));
        // A triggered failure can still end in success once the new pair is in place; the files
        // must then be the complete new pair, otherwise the untouched old one.
        QVERIFY2(now == (ok ? newPair : oldPair),
                 qPrintable(QStringLiteral("failure at operation %1").arg(k)));
        // The old library keeps its journal; the new one has none.
        QCOMPARE(wilfixture::readFile(EditJournal::pathFor(options.libraryPath)),
                 ok ? QByteArray() : journal);
        // A replacement marker that could not be removed once the new pair was in place goes
        // at the next opening.
        if (ok && QFile::exists(pairswap::markerPathFor(options.libraryPath))) {
            TWIL reopened;
            reopened.FileName = options.libraryPath;
            reopened.Open();
            QVERIFY(reopened.isOpen());
        }
        // A failed run keeps the old pair with its journal; a successful one leaves just the new
        // pair, any marker having gone at the reopening above.
        QCOMPARE(entriesOf(dir.path()),
                 ok ? QStringList({"lib.WIX", "lib.wil"})
                    : QStringList({"lib.WIX", "lib.wil", "lib.wil-journal"}));
    }
    qInfo("%d failure points", points);
    // At least six failure points must be found, so the loop really exercised the creation's file
    // operations.
    QVERIFY(points >= 6);
}

void TestNew::replacesTheLibraryOpenInTheEditor()
{
    QTemporaryDir dir;
    LibraryBuilder b;
    // The open library's index is built with a table start of 52; the created index is checked
    // below at 48 + 4 bytes for its one image.
    b.setTableStart(52);
    for (const Sample &s : samples(3))
        b.add(wilfixture::compressedRecord(s.image, s.px, s.py));
    const QString lib = b.write(dir.path(), QStringLiteral("open"));
    FakeEditorHost host;
    QVERIFY(host.open(lib));
    QCOMPARE(host.component.ImageCount(), 3);
    const QString folder = dir.filePath(QStringLiteral("pictures"));
    makeFolder(folder, {"a.bmp:9x4"});

    NewLibraryOptions options;
    options.pictureFolder = folder;
    options.libraryPath = lib;
    bool replaced = false;
    QString error;
    // Passing the open component lets createLibrary reopen it on the new library and report this
    // through replaced.
    QVERIFY2(createLibrary(options, &host.component, &error, {}, &replaced), qPrintable(error));
    QVERIFY(replaced);
    QVERIFY(host.component.isOpen());
    QCOMPARE(host.component.ImageCount(), 1);
    // The 9x4 picture comes back padded to a width of 12.
    QCOMPARE(host.component.LoadBitmap(0), padded(picture(QSize(9, 4))));
    QCOMPARE(wilfixture::readFile(indexOf(lib)).size(), 48 + 4);
}

// A journal of an interrupted edit of the old library goes with it: played back over the new
// library it would give the new file the old count.
void TestNew::dropsTheOldLibrarysJournal()
{
    QTemporaryDir dir;
    LibraryBuilder b;
    for (const Sample &s : samples(3))
        b.add(wilfixture::compressedRecord(s.image, s.px, s.py));
    const QString lib = b.write(dir.path());
    leaveArmedJournal(lib);
    const QString folder = dir.filePath(QStringLiteral("pictures"));
    makeFolder(folder, {"a.bmp:4x4"});
    NewLibraryOptions options;
    options.pictureFolder = folder;
    options.libraryPath = lib;
    QString error;
    QVERIFY2(createLibrary(options, nullptr, &error), qPrintable(error));
    QVERIFY(!QFile::exists(EditJournal::pathFor(lib)));
    FakeEditorHost host;
    QVERIFY(host.open(lib));
    // No notices at opening: no journal was left to play back.
    QVERIFY(host.notices.isEmpty());
    QCOMPARE(host.component.ImageCount(), 1);
}

void TestNew::leavesAnotherOpenLibraryAlone()
{
    QTemporaryDir dir;
    LibraryBuilder b;
    b.add(wilfixture::compressedRecord(samples(1)[0].image, 1, 2));
    const QString lib = b.write(dir.path(), QStringLiteral("open"));
    FakeEditorHost host;
    QVERIFY(host.open(lib));
    NewLibraryOptions options;
    // The folder holds only the open library's files and no pictures.
    options.pictureFolder = dir.path();
    options.libraryPath = dir.filePath(QStringLiteral("other.wil"));
    // replaced starts true so the check below proves createLibrary sets it false for a path other
    // than the component's library.
    bool replaced = true;
    QString error;
    QVERIFY(createLibrary(options, &host.component, &error, {}, &replaced));
    QVERIFY(!replaced);
    QVERIFY(host.component.isOpen());
    QCOMPARE(host.component.ImageCount(), 1);
}

void TestNew::windowRefuses_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("message");
    QTest::newRow("no folder") << ""
                               << "x.wil"
                               << "请输入图片所在路径!";
    QTest::newRow("no file") << "pictures"
                             << ""
                             << "请输入新建数据文件名!";
    // With both fields empty only the folder message appears, so the folder is checked first.
    QTest::newRow("neither") << ""
                             << ""
                             << "请输入图片所在路径!";
}

void TestNew::windowRefuses()
{
    QFETCH(QString, folder);
    QFETCH(QString, file);
    QFETCH(QString, message);
    QTemporaryDir dir;
    FakeEditorHost host;
    TFormnew form(host);
    form.show();
    // suiButton1 asks for the picture folder and suiButton4 for the library file, each consuming
    // the next scripted answer; suiButton2 starts the creation.
    if (!folder.isEmpty()) {
        host.scripted.fileAnswers.enqueue(dir.filePath(folder));
        QTest::mouseClick(form.suiButton1, Qt::LeftButton);
    }
    if (!file.isEmpty()) {
        host.scripted.fileAnswers.enqueue(dir.filePath(file));
        QTest::mouseClick(form.suiButton4, Qt::LeftButton);
    }
    QTest::mouseClick(form.suiButton2, Qt::LeftButton);
    QCOMPARE(host.scripted.messages.size(), 1);
    QVERIFY(lastIsError(host));
    QCOMPARE(host.scripted.lastMessage(), message);
    QVERIFY(form.isVisible());
    // The directory stays empty: the folder name was only a dialog answer and never created.
    QCOMPARE(entriesOf(dir.path()), QStringList());
}

void TestNew::windowCreates()
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("pictures"));
    makeFolder(folder, {"a.bmp:5x3", "b.bmp:2x2", "Placements/a.txt=1\r\n2\r\n"});
    FakeEditorHost host;
    TFormnew form(host);
    form.show();
    host.scripted.fileAnswers.enqueue(folder);
    QTest::mouseClick(form.suiButton1, Qt::LeftButton);
    QCOMPARE(QDir::fromNativeSeparators(form.EditPicPath->text()), folder);
    host.scripted.fileAnswers.enqueue(dir.filePath(QStringLiteral("made.wil")));
    QTest::mouseClick(form.suiButton4, Qt::LeftButton);
    // The second radio button with editxy "3,-4" selects a fixed placement, overriding a.txt's
    // 1,2.
    form.suiRadioButton2->setChecked(true);
    form.editxy->setText(QStringLiteral("3,-4"));
    QTest::mouseClick(form.suiButton2, Qt::LeftButton);

    QCOMPARE(host.scripted.lastMessage(), QStringLiteral("建立新文件成功!"));
    QVERIFY(!lastIsError(host));
    QVERIFY(!form.isVisible());
    // The progress bar is hidden again once the creation ends.
    QVERIFY(!form.suiProgressBar1->isVisible());
    TWIL wil;
    wil.FileName = dir.filePath(QStringLiteral("made.wil"));
    wil.Open();
    QCOMPARE(wil.ImageCount(), 2);
    wil.LoadBitmap(0);
    QCOMPARE(wil.px, 3);
    QCOMPARE(wil.py, -4);
    // The library open in the editor was another one (none): it was left alone.
    QVERIFY(host.refreshedCounts.isEmpty());
}

void TestNew::windowReportsFailure()
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("pictures"));
    makeFolder(folder, {"a.bmp:junk"});
    FakeEditorHost host;
    TFormnew form(host);
    form.show();
    host.scripted.fileAnswers.enqueue(folder);
    QTest::mouseClick(form.suiButton1, Qt::LeftButton);
    host.scripted.fileAnswers.enqueue(dir.filePath(QStringLiteral("made.wil")));
    QTest::mouseClick(form.suiButton4, Qt::LeftButton);
    QTest::mouseClick(form.suiButton2, Qt::LeftButton);
    // The window's own words first, then why.
    QCOMPARE(host.scripted.lastMessage().section(u'\n', 0, 0), QStringLiteral("建立新文件失败!"));
    QVERIFY(host.scripted.lastMessage().section(u'\n', 1).contains(QStringLiteral("a.bmp")));
    // No message at any point may contain this text, which the success message contains.
    for (const ScriptedDialogs::Shown &box : std::as_const(host.scripted.messages))
        QVERIFY(!box.text.contains(QStringLiteral("成功")));
    // The failed creation leaves no library behind.
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("made.wil"))));
}

// A folder with bitmaps and PNGs gives the bitmaps, and the message says the PNGs were left out.
void TestNew::windowNotesIgnoredPngs()
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("pictures"));
    makeFolder(folder, {"a.bmp:5x3", "b.png:2x2", "c.PNG:2x2"});
    FakeEditorHost host;
    TFormnew form(host);
    form.show();
    // The paths are typed into the fields directly rather than chosen through the dialog buttons.
    form.EditPicPath->setText(folder);
    form.EditFileName->setText(dir.filePath(QStringLiteral("made.wil")));
    QTest::mouseClick(form.suiButton2, Qt::LeftButton);
    QVERIFY(!lastIsError(host));
    // The note counts both PNGs, c.PNG included despite its upper-case extension.
    QCOMPARE(host.scripted.lastMessage(),
             QStringLiteral("建立新文件成功!") + u'\n' + editmsg::ignoredPngNote(2));
    TWIL wil;
    wil.FileName = dir.filePath(QStringLiteral("made.wil"));
    wil.Open();
    QCOMPARE(wil.ImageCount(), 1);
}

QTEST_MAIN(TestNew)
#include "tst_new.moc"

// TWIL writing: appending, replacing and re-placing images. Results are compared byte for byte
// with the library the fixture writer builds from the expected records.
#include "library/fileio.h"
#include "library/mywil.h"
#include "wilfixture.h"

#include <QFileInfo>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>
#include <sys/stat.h>

using namespace wilfixture;

namespace {

// Names the write operations that runOp dispatches, so a data row can choose one;
// Q_DECLARE_METATYPE(Op) below lets QTest columns hold it.
enum Op
{
    Add,
    AddEmptyOp,
    Replace,
    SetPx,
    SetPy
};

// Different layouts and sizes, so that shifts and extents show.
QByteArray sampleRecord(int i)
{
    // The layout cycles with i % 4, and size and placement grow with i. For example, i = 5 gives
    // an 8 x 7 16-bit record placed at (25, -25), and i = 2 gives the empty record.
    switch (i % 4) {
    case 0:
        return compressedRecord(patternImage(12, 3 + i), qint16(10 + i), qint16(-10 - i));
    case 1:
        return uncompressed16Record(patternImage(8, 2 + i), qint16(20 + i), qint16(-20 - i));
    case 2:
        return emptyRecord();
    default:
        return compressedEmptyRecord(30, 30, qint16(40 + i), qint16(-40 - i), 3);
    }
}

// Records are added in order, so entry i of the built index points at records[i]; tableStart (48
// or 52 here) is where the index's entry table begins.
LibraryBuilder builderFor(const QList<QByteArray> &records, int tableStart)
{
    LibraryBuilder b;
    b.setTableStart(tableStart, 0x01020304);
    for (const QByteArray &r : records)
        b.add(r);
    return b;
}

// Writes the builder's pair into `folder` and opens it in `wil`.
void openWritten(TWIL &wil, const LibraryBuilder &builder, const QString &folder)
{
    // The path that write returns becomes FileName, so every later call on wil, and filesOf, works
    // on these files; calling this again rewrites the pair from the builder.
    wil.FileName = builder.write(folder);
    wil.Open();
}

QList<QByteArray> sampleRecords(int count)
{
    QList<QByteArray> out;
    for (int i = 0; i < count; ++i)
        out.append(sampleRecord(i));
    return out;
}

// Both files of a pair as raw bytes; equality needs both to match, so a comparison fails whether
// the library or the index differs.
struct Files
{
    QByteArray library;
    QByteArray index;
    bool operator==(const Files &o) const { return library == o.library && index == o.index; }
};

Files filesOf(const QString &libraryPath)
{
    QString index = libraryPath;
    // The index is found by swapping the .wil extension for .WIX.
    index.replace(QStringLiteral(".wil"), QStringLiteral(".WIX"));
    return {readFile(libraryPath), readFile(index)};
}

// The picture as a record shows it: widened to a multiple of 4 with black.
QImage widened(const QImage &graphic)
{
    // The result starts black at the rounded width and the picture is painted at the left. For a 5
    // x 3 picture, columns 5 to 7 stay black, as a loaded record shows them.
    QImage out(roundedWidth(graphic.width()), graphic.height(), QImage::Format_RGB16);
    out.fill(0);
    QPainter(&out).drawImage(0, 0, graphic);
    return out;
}

bool runOp(TWIL &wil, Op op, int index, const QImage &graphic)
{
    // Add and the placement setters use fixed values ((-3, 4), -5 and 300); the two appends ignore
    // index, and only Add and Replace use graphic. The operation's own success flag is returned.
    switch (op) {
    case Add:
        return wil.AddBitmap(graphic, -3, 4);
    case AddEmptyOp:
        return wil.AddEmpty();
    case Replace:
        return wil.ReplaceBitmap(index, graphic);
    case SetPx:
        return wil.SetImagePx(index, -5);
    case SetPy:
        return wil.SetImagePy(index, 300);
    }
    // Reached only for a value outside the enum.
    return false;
}

} // namespace

Q_DECLARE_METATYPE(Op)

class TestTWILWrite : public QObject
{
    Q_OBJECT
  private slots:
    void addBitmap_data();
    void addBitmap();
    void addToEmptyTemplate();
    void addBitmapTruncatesColours();
    void addEmpty();
    void refusedWhenCountsDisagree();
    void replaceBitmap_data();
    void replaceBitmap();
    void setPlacement_data();
    void setPlacement();
    void setPlacementsIsOneEdit();
    void refusals_data();
    void refusals();
    void failedWritesChangeNothing_data();
    void failedWritesChangeNothing();
    void flushThatCannotReachTheDiskFails();
};

void TestTWILWrite::addBitmap_data()
{
    QTest::addColumn<int>("tableStart");
    QTest::addColumn<int>("images");
    QTest::addColumn<QImage>("graphic");
    QTest::addColumn<bool>("empty");
    // Rows marked empty expect the append to store the empty record instead of pixels: a
    // one-pixel-wide picture, a one-pixel-tall one and a null image.
    QTest::newRow("after images, table 48") << 48 << 4 << patternImage(7, 5) << false;
    QTest::newRow("after images, table 52") << 52 << 4 << patternImage(8, 3) << false;
    QTest::newRow("first image, table 52") << 52 << 0 << patternImage(2, 2) << false;
    QTest::newRow("1 x 50 is empty") << 48 << 2 << patternImage(1, 50) << true;
    QTest::newRow("50 x 1 is empty") << 52 << 2 << patternImage(50, 1) << true;
    QTest::newRow("no picture is empty") << 48 << 1 << QImage() << true;
}

void TestTWILWrite::addBitmap()
{
    QFETCH(int, tableStart);
    QFETCH(int, images);
    QFETCH(QImage, graphic);
    QFETCH(bool, empty);
    QTemporaryDir dir;
    QList<QByteArray> records = sampleRecords(images);
    TWIL wil;
    openWritten(wil, builderFor(records, tableStart), dir.path());
    // Placement (-10, 20) is the one the expected 16-bit record is built with.
    QVERIFY2(wil.AddBitmap(graphic, -10, 20), qPrintable(wil.errorString()));
    records.append(empty ? emptyRecord() : uncompressed16Record(graphic, -10, 20));
    // The expected pair is built afresh with the new record last, so the append must leave the
    // earlier records, the counts and the entry table byte for byte as a fresh write would.
    const LibraryBuilder expected = builderFor(records, tableStart);
    QVERIFY(filesOf(wil.FileName) == (Files{expected.library(), expected.index()}));

    // Closing and reopening checks that the written counts and entry survive a new read, not just
    // the in-memory state.
    wil.Close();
    wil.Open();
    QCOMPARE(wil.ImageCount(), images + 1);
    const QImage &img = wil.LoadBitmap(images);
    // An empty image loads with no pixels and placement (1, 1), whatever placement AddBitmap was
    // given.
    if (empty) {
        QCOMPARE(img.size(), QSize(0, 0));
        QCOMPARE(wil.px, 1);
        QCOMPARE(wil.py, 1);
    } else {
        QCOMPARE(pixels565(img), pixels565(widened(graphic)));
        QCOMPARE(wil.px, -10);
        QCOMPARE(wil.py, 20);
    }
}

void TestTWILWrite::addToEmptyTemplate()
{
    QTemporaryDir dir;
    TWIL wil;
    // A default builder gives a pair with no images; loading image 0 from it still yields a 1 x 1
    // picture.
    openWritten(wil, LibraryBuilder(), dir.path());
    QCOMPARE(wil.ImageCount(), 0);
    QCOMPARE(wil.LoadBitmap(0).size(), QSize(1, 1));
    QVERIFY(wil.AddBitmap(patternImage(5, 3), -10, 20));
    const Files files = filesOf(wil.FileName);
    // Width 5 rounds up to 8, so the record is an 8-byte header plus 8 x 3 pixels of 2 bytes: 1080
    // + 8 + 48 = 1136 bytes. It starts at 1080, where the single index entry points, its stored
    // width reads 8, and the count at offset 44 becomes 1 in both files.
    QCOMPARE(files.library.size(), 1080 + 8 + 8 * 3 * 2);
    QCOMPARE(int32At(files.library, 44), 1);
    QCOMPARE(int16At(files.library, 1080), 8);
    QCOMPARE(files.index.size(), 52);
    QCOMPARE(int32At(files.index, 44), 1);
    QCOMPARE(int32At(files.index, 48), 1080);
    // The new image reads back at once, columns 5-7 black.
    QCOMPARE(wil.ImageCount(), 1);
    QCOMPARE(pixels565(wil.LoadBitmap(0)), pixels565(widened(patternImage(5, 3))));
    QCOMPARE(wil.LoadBitmap(0).pixel(6, 1), qRgb(0, 0, 0));
}

void TestTWILWrite::addBitmapTruncatesColours()
{
    // Colours keep their top 5/6/5 bits; pixels that are see-through become black.
    QImage graphic(4, 2, QImage::Format_ARGB32);
    // 0xFF, 0x87 and 0x0F keep 11111, 100001 and 00001, which pack into 1111 1100 0010 0001 =
    // 0xFC21.
    graphic.fill(qRgba(0xFF, 0x87, 0x0F, 0xFF));
    // Alpha 0 at (3, 1): the white colour bits must not survive, and the pixel reads 0.
    graphic.setPixel(3, 1, qRgba(0xFF, 0xFF, 0xFF, 0));
    QTemporaryDir dir;
    TWIL wil;
    openWritten(wil, LibraryBuilder(), dir.path());
    QVERIFY(wil.AddBitmap(graphic, 0, 0));
    const QImage &img = wil.LoadBitmap(0);
    QCOMPARE(reinterpret_cast<const quint16 *>(img.constScanLine(0))[0], quint16(0xFC21));
    QCOMPARE(reinterpret_cast<const quint16 *>(img.constScanLine(1))[3], quint16(0));
}

void TestTWILWrite::addEmpty()
{
    QTemporaryDir dir;
    QList<QByteArray> records = sampleRecords(3);
    TWIL wil;
    openWritten(wil, builderFor(records, 52), dir.path());
    // Two appends in a row: the second must build on the counts and the table that the first
    // wrote.
    QVERIFY(wil.AddEmpty());
    QVERIFY(wil.AddEmpty());
    records << emptyRecord() << emptyRecord();
    const LibraryBuilder expected = builderFor(records, 52);
    QVERIFY(filesOf(wil.FileName) == (Files{expected.library(), expected.index()}));
    QCOMPARE(wil.ImageCount(), 5);
    QCOMPARE(wil.inspectRecord(4).kind, RecordInfo::EmptyRecord);
}

void TestTWILWrite::refusedWhenCountsDisagree()
{
    // The library says 2, the index 3: which one is right cannot be known, and an append would
    // write its entry and counts from a guess. The pair is open for reading only.
    QTemporaryDir dir;
    // Built with 3 records, then only the library's count is set to 2, so the two files disagree.
    LibraryBuilder b = builderFor(sampleRecords(3), 48);
    b.setLibraryCount(2);
    TWIL wil;
    openWritten(wil, b, dir.path());
    // ImageCount follows the library's 2, and the pair opens read-only, so AddEmpty fails and both
    // files keep their bytes.
    QCOMPARE(wil.ImageCount(), 2);
    QVERIFY(wil.isReadOnly());
    QVERIFY(!wil.AddEmpty());
    QVERIFY(filesOf(wil.FileName) == (Files{b.library(), b.index()}));
}

void TestTWILWrite::replaceBitmap_data()
{
    QTest::addColumn<int>("tableStart");
    QTest::addColumn<int>("images");
    QTest::addColumn<int>("index");
    QTest::addColumn<QImage>("graphic");
    // sampleRecord(1) is an 8 x 3 16-bit record, (0) a compressed one, (2) the empty record.
    QTest::newRow("same size, in place") << 48 << 4 << 1 << patternImage(6, 3).mirrored();
    // Each case runs at both table starts; the "last" rows replace the final record, so no records
    // after it have to move.
    for (int start : {48, 52}) {
        const QByteArray t = ", table " + QByteArray::number(start);
        QTest::newRow("larger" + t) << start << 4 << 1 << patternImage(20, 9);
        QTest::newRow("smaller" + t) << start << 4 << 1 << patternImage(4, 1);
        QTest::newRow("compressed record" + t) << start << 4 << 0 << patternImage(16, 2);
        QTest::newRow("last, larger" + t) << start << 3 << 2 << patternImage(12, 12);
        QTest::newRow("last, smaller" + t) << start << 2 << 1 << patternImage(3, 1);
    }
    // sampleRecord(2) is the empty record; a width of 1 is padded to 4.
    QTest::newRow("1 x 1 becomes 4 x 1") << 48 << 4 << 2 << patternImage(1, 1);
    // sampleRecord(3) is a compressed record with no pixels.
    QTest::newRow("no-pixel compressed record") << 52 << 4 << 3 << patternImage(9, 2);
    // A zero-length picture file loads as no picture: the image becomes an empty one.
    QTest::newRow("no picture, middle") << 48 << 4 << 1 << QImage();
    QTest::newRow("no picture, last") << 52 << 3 << 2 << QImage();
}

void TestTWILWrite::replaceBitmap()
{
    QFETCH(int, tableStart);
    QFETCH(int, images);
    QFETCH(int, index);
    QFETCH(QImage, graphic);
    QTemporaryDir dir;
    QList<QByteArray> records = sampleRecords(images);
    TWIL wil;
    openWritten(wil, builderFor(records, tableStart), dir.path());
    // Offsets 4 and 6 hold the record's placement; ReplaceBitmap keeps it, so the expected record
    // reuses it, and the old file size serves the same-size check.
    const qint16 oldPx = int16At(records[index], 4), oldPy = int16At(records[index], 6);
    const qint64 oldSize = QFileInfo(wil.FileName).size();
    QVERIFY2(wil.ReplaceBitmap(index, graphic), qPrintable(wil.errorString()));

    // A null picture turns the image into the empty record; otherwise a 16-bit record at the old
    // placement takes its place, and the rebuilt expectation fixes where later records must land.
    records[index] = graphic.isNull() ? emptyRecord() : uncompressed16Record(graphic, oldPx, oldPy);
    const LibraryBuilder expected = builderFor(records, tableStart);
    const Files files = filesOf(wil.FileName);
    // Sizes are compared first, so a length mismatch reports both numbers rather than only a
    // failed byte comparison.
    QCOMPARE(files.library.size(), expected.library().size());
    QVERIFY(files.library == expected.library());
    QCOMPARE(files.index, expected.index());
    if (QByteArray(QTest::currentDataTag()).startsWith("same size"))
        QCOMPARE(files.library.size(), oldSize);

    // Read back without reopening: the index was reloaded.
    QCOMPARE(wil.Offsets.mid(0, images), expected.entries());
    // For a null picture the image is empty, so no pixels or placement are compared.
    if (!graphic.isNull()) {
        QCOMPARE(pixels565(wil.LoadBitmap(index)), pixels565(widened(graphic)));
        QCOMPARE(wil.px, oldPx);
        QCOMPARE(wil.py, oldPy);
    }
    // Every image, not just the replaced one, must still decode at its possibly moved offset.
    for (int i = 0; i < images; ++i) {
        wil.LoadBitmap(i);
        QVERIFY(wil.lastDecodeOk());
    }
}

void TestTWILWrite::setPlacement_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<Op>("op");
    QTest::addColumn<int>("field");
    QTest::addColumn<int>("value");
    // Rows cover each record layout of sampleRecords(4); field is the byte offset within the
    // record, 4 for px and 6 for py.
    QTest::newRow("compressed px") << 0 << SetPx << 4 << -5;
    QTest::newRow("16-bit py") << 1 << SetPy << 6 << 300;
    QTest::newRow("empty record px") << 2 << SetPx << 4 << -5;
    QTest::newRow("no-pixel compressed py") << 3 << SetPy << 6 << 300;
}

void TestTWILWrite::setPlacement()
{
    QFETCH(int, index);
    QFETCH(Op, op);
    QFETCH(int, field);
    QFETCH(int, value);
    QTemporaryDir dir;
    const LibraryBuilder b = builderFor(sampleRecords(4), 52);
    TWIL wil;
    openWritten(wil, b, dir.path());
    // runOp gets a null picture, which the placement setters do not use.
    QVERIFY2(runOp(wil, op, index, {}), qPrintable(wil.errorString()));
    QByteArray expected = b.library();
    // The expected library is the original with only two little-endian bytes changed, at the
    // image's entry offset plus field; the index stays as it was.
    qToLittleEndian<qint16>(qint16(value), expected.data() + b.entries()[index] + field);
    QVERIFY(filesOf(wil.FileName) == (Files{expected, b.index()}));
    // px and py are read back through LoadBitmap, which sets them for the loaded image.
    wil.LoadBitmap(index);
    QCOMPARE(field == 4 ? wil.px : wil.py, value);
}

// A batch writes each field it names and no other, and a bad image anywhere in it leaves
// every record as it was.
void TestTWILWrite::setPlacementsIsOneEdit()
{
    QTemporaryDir dir;
    const LibraryBuilder b = builderFor(sampleRecords(4), 48);
    TWIL wil;
    openWritten(wil, b, dir.path());
    // Image 4 does not exist among 4 images (0 to 3), so the whole batch is refused and image 0's
    // valid change is not written either.
    QVERIFY(!wil.setPlacements({{0, qint16(7), qint16(8)}, {4, qint16(1), std::nullopt}}));
    QVERIFY(wil.errorString().contains(QLatin1String("image 4")));
    QVERIFY(filesOf(wil.FileName) == (Files{b.library(), b.index()}));

    int done = 0;
    // std::nullopt leaves that field alone; the callback's last value must be 3, one for each
    // entry in the batch.
    QVERIFY2(wil.setPlacements({{0, qint16(7), qint16(8)},
                                {1, std::nullopt, qint16(-9)},
                                {3, qint16(-300), std::nullopt}},
                               [&](int n) { done = n; }),
             qPrintable(wil.errorString()));
    QCOMPARE(done, 3);
    QByteArray expected = b.library();
    // Patches the expected library exactly as a placement write should: two little-endian bytes at
    // the entry offset plus field.
    auto put = [&](int image, int field, int value) {
        qToLittleEndian<qint16>(qint16(value), expected.data() + b.entries()[image] + field);
    };
    put(0, 4, 7);
    put(0, 6, 8);
    put(1, 6, -9);
    put(3, 4, -300);
    QVERIFY(filesOf(wil.FileName) == (Files{expected, b.index()}));
}

void TestTWILWrite::refusals_data()
{
    QTest::addColumn<Op>("op");
    QTest::addColumn<QString>("state"); // closed, readonly, runlength, or a bad argument
    QTest::addColumn<int>("index");
    QTest::addColumn<QImage>("graphic");
    const QImage pic = patternImage(8, 8);
    // Each operation must be refused on a closed pair, on one opened read-only, and when FileType
    // is forced to 2 after Open (the run-length rows).
    for (Op op : {Add, AddEmptyOp, Replace, SetPx, SetPy}) {
        const QByteArray name = QByteArray("op ") + QByteArray::number(int(op));
        QTest::newRow(name + ", closed") << op << "closed" << 0 << pic;
        QTest::newRow(name + ", read-only") << op << "readonly" << 0 << pic;
        QTest::newRow(name + ", run-length") << op << "runlength" << 0 << pic;
    }
    // Only the operations that take an index get out-of-range rows: -1, and 3, the count of the 3
    // sample records.
    for (Op op : {Replace, SetPx, SetPy}) {
        const QByteArray name = QByteArray("op ") + QByteArray::number(int(op));
        QTest::newRow(name + ", index -1") << op << "" << -1 << pic;
        QTest::newRow(name + ", index = count") << op << "" << 3 << pic;
    }
    // 70000 is above any 16-bit value, so the width cannot be stored.
    QTest::newRow("picture wider than a record")
        << Add << "" << 0 << QImage(70000, 2, QImage::Format_RGB16);
    // Entry 1 is set to 1 << 24 = 16777216, far past the end of the small library.
    QTest::newRow("entry outside the file") << SetPx << "badentry" << 1 << pic;
}

void TestTWILWrite::refusals()
{
    QFETCH(Op, op);
    QFETCH(QString, state);
    QFETCH(int, index);
    QFETCH(QImage, graphic);
    QTemporaryDir dir;
    LibraryBuilder b = builderFor(sampleRecords(3), 48);
    if (state == "badentry")
        b.setEntry(1, 1 << 24);
    TWIL wil;
    wil.FileName = b.write(dir.path());
    // The bytes are captured before opening and the count before the operation, so the test can
    // show a refusal changes neither.
    const Files before = filesOf(wil.FileName);
    if (state == "readonly")
        wil.OpenReadOnly();
    else if (state != "closed")
        wil.Open();
    // FileType is set after Open, so the files themselves stay as written.
    if (state == "runlength")
        wil.FileType = 2;
    const int count = wil.ImageCount();
    QVERIFY(!runOp(wil, op, index, graphic));
    // Every refusal must leave a message, and the read-only one must name the cause.
    QVERIFY(!wil.errorString().isEmpty());
    if (state == "readonly")
        QVERIFY(wil.errorString().contains(QStringLiteral("reading only")));
    QVERIFY(filesOf(wil.FileName) == before);
    QCOMPARE(wil.ImageCount(), count);
}

void TestTWILWrite::failedWritesChangeNothing_data()
{
    QTest::addColumn<Op>("op");
    QTest::addColumn<int>("index");
    QTest::addColumn<QImage>("graphic");
    // Index 0 is a 12 x 3 compressed record, so 40 x 30 grows it and 2 x 2 shrinks it; index 1 is
    // 8 x 3, so the 8 x 3 picture replaces it in place.
    QTest::newRow("AddBitmap") << Add << 0 << patternImage(9, 4);
    QTest::newRow("AddEmpty") << AddEmptyOp << 0 << QImage();
    QTest::newRow("ReplaceBitmap growing") << Replace << 0 << patternImage(40, 30);
    QTest::newRow("ReplaceBitmap shrinking") << Replace << 0 << patternImage(2, 2);
    QTest::newRow("ReplaceBitmap same size") << Replace << 1 << patternImage(8, 3);
    QTest::newRow("SetImagePx") << SetPx << 2 << QImage();
}

void TestTWILWrite::failedWritesChangeNothing()
{
    QFETCH(Op, op);
    QFETCH(int, index);
    QFETCH(QImage, graphic);
    QTemporaryDir dir;
    const LibraryBuilder b = builderFor(sampleRecords(4), 52);
    const Files original{b.library(), b.index()};
    // On pass k the k-th file operation fails, with k rising from 1 until a pass ends with no
    // fault injected; 1000 caps a run that never ends.
    for (int k = 1;; ++k) {
        QVERIFY2(k < 1000, "the operation never finished");
        TWIL wil;
        // openWritten rewrites the original pair on each pass, so every k starts from the same
        // bytes.
        openWritten(wil, b, dir.path());
        int seen = 0;
        // The hook sees each file operation that fileio makes; returning Fail for the k-th one
        // injects the fault.
        fileio::setFaultHook([&](fileio::Op, const QString &) {
            return ++seen == k ? fileio::Fault::Fail : fileio::Fault::None;
        });
        const bool ok = runOp(wil, op, index, graphic);
        // Cleared right after the operation, so filesOf and the next pass's openWritten run
        // without faults.
        fileio::setFaultHook({});
        // A fault after the commit point (the folder's flush once the journal is removed)
        // leaves a complete edit behind.
        if (ok && seen >= k)
            continue;
        // Success with seen < k means the k-th operation was never reached, so every operation has
        // failed once; k > 1 proves at least one failure path was tested.
        if (ok) {
            QVERIFY(k > 1);
            break;
        }
        // The failure must report the injected fault and leave both files and the in-memory count
        // as they were.
        QVERIFY(wil.errorString().contains(QStringLiteral("injected")));
        QVERIFY2(filesOf(wil.FileName) == original,
                 qPrintable(QStringLiteral("failure at %1").arg(k)));
        QCOMPARE(wil.ImageCount(), 4);
    }
}

// A flush whose data the system cannot put on the disk must say so: the journal and the edits
// rely on it before they go on. A pipe cannot be synced, which stands in for a failing disk.
void TestTWILWrite::flushThatCannotReachTheDiskFails()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("pipe"));
    // Makes a FIFO in the temporary folder; mode 0600 gives read and write to the owner only.
    QVERIFY(::mkfifo(QFile::encodeName(path).constData(), 0600) == 0);
    QFile f(path);
    // Opening read-write holds both ends of the pipe, so the open does not wait for a partner;
    // Unbuffered leaves flush no Qt buffer to write first.
    QVERIFY(f.open(QIODevice::ReadWrite | QIODevice::Unbuffered));
    QString error;
    // flush must return false and fill in the error text.
    QVERIFY(!fileio::flush(f, &error));
    QVERIFY2(error.contains(QStringLiteral("cannot be written to the disk")), qPrintable(error));
}

QTEST_GUILESS_MAIN(TestTWILWrite)
#include "tst_twilwrite.moc"

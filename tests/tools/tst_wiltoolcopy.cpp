// wiltool copy: images moved between two libraries as their records.
#include "libraryrecords.h"
#include "mywil.h"
#include "wilfixture.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace wilfixture;

namespace {

// code stays at -1 when the tool did not finish in time, so such a run fails every check on the
// exit code.
struct Run
{
    int code = -1;
    QString out;
    QString err;
};

// Runs the executable named by the WILTOOL environment variable and waits up to 60 s; on timeout
// it kills the process, waits up to 5 s more and returns the default Run with empty output. Output
// is read only after the process has finished.
Run wiltool(const QStringList &args)
{
    QProcess p;
    p.start(qEnvironmentVariable("WILTOOL"), args);
    Run r;
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished(5000);
        return r;
    }
    r.code = p.exitCode();
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

QString indexOf(const QString &lib)
{
    // Swaps the last four characters for ".WIX", so "dir/other.wil" gives "dir/other.WIX"; the
    // path is assumed to end in a four-character extension.
    return lib.left(lib.size() - 4) + QStringLiteral(".WIX");
}

QString build(const QString &folder, const QString &name, const QList<QByteArray> &records,
              const QVector<QRgb> &palette = {})
{
    // The palette is set only when one is given, so the default empty palette leaves the builder's
    // own. Records are added in list order and keep their positions.
    LibraryBuilder b;
    if (!palette.isEmpty())
        b.setPalette(palette);
    for (const QByteArray &r : records)
        b.add(r);
    return b.write(folder, name);
}

QByteArray indices(int count, int start)
{
    // Byte i is (start + 37 * i) mod 256, so count 3 and start 5 give 5, 42, 79; because 37 is
    // odd, any 256 consecutive bytes are all different.
    QByteArray bytes(count, '\0');
    for (int i = 0; i < count; ++i)
        bytes[i] = char((start + 37 * i) % 256);
    return bytes;
}

QVector<QRgb> grayPalette()
{
    QVector<QRgb> colors;
    for (int i = 0; i < 256; ++i)
        colors << qRgb(i, i, i);
    return colors;
}

// Palette index nearest to `c`: squared RGB distance, ties to the lowest index.
int nearestIn(const QVector<QRgb> &palette, QRgb c)
{
    // With an empty palette the loop never runs and index 0 is returned; the strict < keeps the
    // earliest of equal distances.
    int best = 0;
    qint64 bestDistance = std::numeric_limits<qint64>::max();
    for (int i = 0; i < palette.size(); ++i) {
        const qint64 dr = qRed(c) - qRed(palette[i]), dg = qGreen(c) - qGreen(palette[i]),
                     db = qBlue(c) - qBlue(palette[i]);
        const qint64 d = dr * dr + dg * dg + db * db;
        if (d < bestDistance) {
            bestDistance = d;
            best = i;
        }
    }
    return best;
}

} // namespace

class WiltoolCopyTest : public QObject
{
    Q_OBJECT

  private slots:
    void copiesRecords_data();
    void copiesRecords();
    void redrawsIntoAnotherPalette();
    void refusals_data();
    void refusals();
};

void WiltoolCopyTest::copiesRecords_data()
{
    QTest::addColumn<QList<QByteArray>>("source");
    QTest::addColumn<QList<QByteArray>>("destination");
    // args[0] is the range and goes between the two library paths; the remaining entries are
    // appended after the destination.
    QTest::addColumn<QStringList>("args"); // RANGE and the placing option
    QTest::addColumn<QList<QByteArray>>("expected");
    QTest::addColumn<int>("expectedCount");

    // One record of each kind the tool must carry over byte for byte: compressed, uncompressed
    // 16-bit, empty and uncompressed 8-bit.
    const QByteArray packed = compressedRecord(patternImage(7, 5), -3, 9);
    const QByteArray plain16 = uncompressed16Record(patternImage(6, 4), 12, -40);
    const QByteArray empty = emptyRecord();
    const QByteArray eight = uncompressed8Record(8, 3, -7, 21, indices(24, 5));
    const QByteArray a = mixedRecord(0), b = mixedRecord(1);

    QTest::newRow("append, every kind byte for byte")
        << QList<QByteArray>{packed, plain16, empty, eight} << QList<QByteArray>{a, b}
        << QStringList{"0-3", "--append"} << QList<QByteArray>{a, b, packed, plain16, empty, eight}
        << 6;
    // "1-2" is inclusive and picks plain16 and empty; inserting at 1 places them after a and
    // before b.
    QTest::newRow("insert in the middle, a part of the source")
        << QList<QByteArray>{packed, plain16, empty, eight} << QList<QByteArray>{a, b}
        << QStringList{"1-2", "--insert-at", "1"} << QList<QByteArray>{a, plain16, empty, b} << 4;
    // "$3" is a hexadecimal index and picks eight, the fourth source record.
    QTest::newRow("insert at 0, one image in hex")
        << QList<QByteArray>{packed, plain16, empty, eight} << QList<QByteArray>{a}
        << QStringList{"$3", "--insert-at", "0"} << QList<QByteArray>{eight, a} << 2;
    // The destination has one image, so position 99 lies past its end and the record lands last.
    QTest::newRow("insert past the end appends")
        << QList<QByteArray>{packed} << QList<QByteArray>{a}
        << QStringList{"0", "--insert-at", "99"} << QList<QByteArray>{a, packed} << 2;
    QTest::newRow("empty destination")
        << QList<QByteArray>{packed, eight} << QList<QByteArray>{} << QStringList{"0-1", "--append"}
        << QList<QByteArray>{packed, eight} << 2;
}

void WiltoolCopyTest::copiesRecords()
{
    QFETCH(QList<QByteArray>, source);
    QFETCH(QList<QByteArray>, destination);
    QFETCH(QStringList, args);
    QFETCH(QList<QByteArray>, expected);
    QFETCH(int, expectedCount);
    QTemporaryDir dir;
    const QString src = build(dir.path(), "src", source);
    const QString dst = build(dir.path(), "dst", destination);
    // Snapshot of the source, which the copy must leave unchanged.
    const QByteArray sourceBefore = readFile(src);

    const Run r = wiltool(QStringList{"copy", src, args[0], dst} + args.mid(1));
    QVERIFY2(r.code == 0, qPrintable(r.err));
    // Standard output reports the destination's image count after the copy, not the number of
    // copied records.
    QCOMPARE(r.out, QStringLiteral("images: %1\n").arg(expectedCount));
    QCOMPARE(recordsOf(dst), expected);
    QCOMPARE(readFile(src), sourceBefore);
    // The destination stays a sound pair the component opens for editing.
    TWIL wil;
    wil.FileName = dst;
    wil.Open();
    QVERIFY2(wil.canEdit(), qPrintable(wil.inconsistency()));
    QCOMPARE(wil.ImageCount(), expectedCount);
}

void WiltoolCopyTest::redrawsIntoAnotherPalette()
{
    QTemporaryDir dir;
    QVector<QRgb> colours;
    for (int i = 0; i < 256; ++i)
        colours << qRgb((i * 7) % 256, 255 - i, (i * 13) % 256);
    const QVector<QRgb> gray = grayPalette();
    // A 16 x 2 8-bit image needs 32 index bytes, starting at 3 and stepping by 37.
    const QByteArray pixels = indices(16 * 2, 3);
    const QByteArray packed = compressedRecord(patternImage(5, 5), 1, 2);
    const QString src =
        build(dir.path(), "src", {uncompressed8Record(16, 2, 4, -5, pixels), packed}, colours);
    const QString dst = build(dir.path(), "dst", {}, gray);

    const Run r = wiltool({"copy", src, "0-1", dst, "--append"});
    QVERIFY2(r.code == 0, qPrintable(r.err));
    QByteArray redrawn(pixels.size(), '\0');
    // Expected pixels: each source index is looked up in the source palette and mapped to the
    // nearest grey. Index 3 is (21, 252, 39), whose nearest grey is the channel mean 312 / 3 =
    // 104.
    for (int i = 0; i < pixels.size(); ++i)
        redrawn[i] = char(nearestIn(gray, colours[quint8(pixels[i])]));
    // If remapping left the bytes unchanged, the comparison below could pass without any redraw
    // taking place.
    QVERIFY(redrawn != pixels);
    // The pixels take the nearest grey, the placement stays; the compressed record is untouched.
    QCOMPARE(recordsOf(dst),
             (QList<QByteArray>{uncompressed8Record(16, 2, 4, -5, redrawn), packed}));
}

void WiltoolCopyTest::refusals_data()
{
    // Exit code 1 marks a rejected value and 2 a wrong set of placing options; the fragment must
    // appear on standard error.
    QTest::addColumn<QString>("destination"); // "" the destination library, "src" the source
                                              // itself, "link" a link to the source
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("fragment");

    QTest::newRow("the source itself")
        << "src" << QStringList{"0-1", "--append"} << 1 << "destination itself";
    QTest::newRow("the source through a link")
        << "link" << QStringList{"0", "--insert-at", "0"} << 1 << "destination itself";
    // The source built below holds images 0 to 2, so 3 is out of range.
    QTest::newRow("range past the end")
        << "" << QStringList{"1-3", "--append"} << 1 << "请输入正确的编号";
    QTest::newRow("range backwards")
        << "" << QStringList{"2-1", "--append"} << 1 << "请输入正确的编号";
    QTest::newRow("not a range") << "" << QStringList{"x", "--append"} << 1 << "请输入正确的编号";
    // Rejected range, position and range-syntax cases all share the same message fragment.
    QTest::newRow("negative insert")
        << "" << QStringList{"0", "--insert-at", "-1"} << 1 << "请输入正确的编号";
    QTest::newRow("no placing option") << "" << QStringList{"0"} << 2 << "--append";
    QTest::newRow("both placing options")
        << "" << QStringList{"0", "--append", "--insert-at", "1"} << 2 << "--append";
}

void WiltoolCopyTest::refusals()
{
    QFETCH(QString, destination);
    QFETCH(QStringList, args);
    QFETCH(int, code);
    QFETCH(QString, fragment);
    QTemporaryDir dir;
    // Three source records and one destination record give every range and position case something
    // to check against.
    const QString src = build(dir.path(), "src", {mixedRecord(0), mixedRecord(1), mixedRecord(2)});
    QString dst = build(dir.path(), "dst", {mixedRecord(3)});
    if (destination == "src") {
        dst = src;
    } else if (destination == "link") {
        // Both the library and its index are linked under a new name, so the tool has to recognise
        // the source through the link rather than by comparing path strings.
        dst = QDir(dir.path()).filePath("other.wil");
        QVERIFY(QFile::link(src, dst));
        QVERIFY(QFile::link(indexOf(src), indexOf(dst)));
    }
    // Snapshots of both files of each library; a refusal must leave all four unchanged and write
    // nothing to standard output.
    const QByteArray srcBefore = readFile(src), srcIndexBefore = readFile(indexOf(src));
    const QByteArray dstBefore = readFile(dst), dstIndexBefore = readFile(indexOf(dst));

    const Run r = wiltool(QStringList{"copy", src, args[0], dst} + args.mid(1));
    QVERIFY2(r.code == code, qPrintable(r.err));
    QVERIFY2(r.err.contains(fragment), qPrintable(r.err));
    QCOMPARE(r.out, QString());
    QCOMPARE(readFile(src), srcBefore);
    QCOMPARE(readFile(indexOf(src)), srcIndexBefore);
    QCOMPARE(readFile(dst), dstBefore);
    QCOMPARE(readFile(indexOf(dst)), dstIndexBefore);
}

// QTEST_GUILESS_MAIN creates a QCoreApplication, so the tests run without a GUI.
QTEST_GUILESS_MAIN(WiltoolCopyTest)
#include "tst_wiltoolcopy.moc"

// Copying images between libraries of the two record layouts: 8-bit records carry their
// placement once, or twice where the library has the extra header bytes (FileType 1, OffSet 4).
#include "copyimages.h"
#include "mywil.h"
#include "wilfixture.h"

#include <QTemporaryDir>
#include <QTest>

using namespace wilfixture;

namespace {

QString build(const QString &folder, const QString &name, bool secondPlacement,
              const QList<QByteArray> &records)
{
    LibraryBuilder b;
    if (secondPlacement)
        b.setFrontSize(1084).setTableStart(52);
    for (const QByteArray &r : records)
        b.add(r);
    return b.write(folder, name);
}

// The layout is the caller's word, not read from the files.
void open(TWIL &wil, const QString &path, bool secondPlacement, int fileType = 1)
{
    wil.FileName = path;
    wil.Open();
    if (secondPlacement) {
        wil.FileType = fileType;
        wil.LoadIndex(wil.IndexFileName);
    }
}

QList<QByteArray> recordsOf(const QString &path, bool secondPlacement)
{
    TWIL wil;
    open(wil, path, secondPlacement);
    QList<QByteArray> records;
    for (int n = 0; n < wil.ImageCount(); ++n) {
        const RecordInfo info = wil.inspectRecord(n);
        QByteArray bytes(info.size, '\0');
        if (!wil.readLibraryBytes(info.offset, bytes.data(), info.size))
            return {};
        records << bytes;
    }
    return records;
}

} // namespace

class CopyImagesTest : public QObject
{
    Q_OBJECT

  private slots:
    void betweenLayouts_data();
    void betweenLayouts();
    void fromRunLengthLibrary();
};

void CopyImagesTest::betweenLayouts_data()
{
    QTest::addColumn<bool>("sourceSecond");
    QTest::addColumn<bool>("destinationSecond");
    QTest::newRow("one placement into two") << false << true;
    QTest::newRow("two placements into one") << true << false;
    QTest::newRow("two into two, as they are") << true << true;
}

void CopyImagesTest::betweenLayouts()
{
    QFETCH(bool, sourceSecond);
    QFETCH(bool, destinationSecond);
    QTemporaryDir dir;
    const QByteArray indices("\x01\x02\x03\x04\x05\x06\x07\x08", 8);
    const QByteArray plain16 = uncompressed16Record(patternImage(4, 3), 12, -40);
    const QByteArray packed = compressedRecord(patternImage(5, 2), 3, 4);
    const QString src =
        build(dir.path(), "src", sourceSecond,
              {uncompressed8Record(4, 2, -7, 9, indices, sourceSecond), plain16, packed});
    const QByteArray own = mixedRecord(0);
    const QString dst = build(dir.path(), "dst", destinationSecond, {own});

    TWIL source, destination;
    open(source, src, sourceSecond);
    open(destination, dst, destinationSecond);
    QCOMPARE(destination.OffSet > 0, destinationSecond);
    QString error;
    QVERIFY2(copyimages::copyImages(source, {2, 0, 1}, destination, 0, &error), qPrintable(error));

    // The 8-bit record in the destination's layout, the other kinds byte for byte.
    QCOMPARE(
        recordsOf(dst, destinationSecond),
        (QList<QByteArray>{packed, uncompressed8Record(4, 2, -7, 9, indices, destinationSecond),
                           plain16, own}));
    QCOMPARE(destination.ImageCount(), 4);
}

// Run-length records belong to their own kind of library: their images arrive as 16-bit
// records, which keep every RGB565 pixel, and an empty image as the empty record.
void CopyImagesTest::fromRunLengthLibrary()
{
    QTemporaryDir dir;
    const QImage picture = patternImage(5, 4);
    LibraryBuilder b;
    b.setFileType2();
    b.add(runLengthRecord(5, 4, 1, -2, runLengthRows(picture)));
    b.addEntry(0);
    const QString src = b.write(dir.path(), QStringLiteral("src"));
    const QString dst = build(dir.path(), "dst", false, {});

    TWIL source, destination;
    open(source, src, true, 2);
    open(destination, dst, false);
    QCOMPARE(source.ImageCount(), 2);
    QString error;
    QVERIFY2(copyimages::copyImages(source, {0, 1}, destination, 0, &error), qPrintable(error));
    QCOMPARE(recordsOf(dst, false),
             (QList<QByteArray>{uncompressed16Record(picture, 1, -2), emptyRecord()}));
}

QTEST_GUILESS_MAIN(CopyImagesTest)
#include "tst_copyimages.moc"

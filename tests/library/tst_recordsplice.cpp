// Replacing and inserting records, in place and as a new pair: the result must be byte for byte
// the library the fixture writer builds from the new list of records, and a failure anywhere
// must leave both files exactly as they were.
#include "editjournal.h"
#include "fileio.h"
#include "mywil.h"
#include "recordsplice.h"
#include "wilfixture.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

using namespace wilfixture;

namespace {

// Records come from mixedRecord with seeds seed to seed + count - 1; tests draw inserted records
// from seeds 40, 50, 70 or 100, so they differ from the originals taken from seed 0.
QList<QByteArray> sampleRecords(int count, int seed)
{
    QList<QByteArray> out;
    for (int i = 0; i < count; ++i)
        out.append(mixedRecord(i + seed));
    return out;
}

// The "before" and the expected "after" library come from this one helper with the same table
// start and fill value, so a comparison differs only in the records.
LibraryBuilder builderFor(const QList<QByteArray> &records, int tableStart)
{
    LibraryBuilder b;
    b.setTableStart(tableStart, 0xA5A5A5A5);
    for (const QByteArray &r : records)
        b.add(r);
    return b;
}

// The raw bytes of a library and its index; == needs both to match.
struct Files
{
    QByteArray library;
    QByteArray index;
    bool operator==(const Files &o) const { return library == o.library && index == o.index; }
};

// Reads through the component's own file names, so after a splice it sees whatever those names now
// lead to.
Files filesOf(const TWIL &wil)
{
    return {readFile(wil.FileName), readFile(wil.IndexFileName)};
}

// Fails the k-th write, flush or resize (counted from 1) of anything going through fileio.
class FailAt
{
  public:
    explicit FailAt(int k)
    {
        // Counts every operation the hook sees, and answers Fail for the k-th alone; seen() later
        // tells whether the splice ever reached the k-th.
        fileio::setFaultHook([this, k](fileio::Op, const QString &) {
            return ++m_seen == k ? fileio::Fault::Fail : fileio::Fault::None;
        });
    }
    // fileio holds one hook, so the destructor clears it; a FailAt and a WayWatch alive at the
    // same time would replace each other.
    ~FailAt() { fileio::setFaultHook({}); }
    int seen() const { return m_seen; }

  private:
    int m_seen = 0;
};

// Which way a splice took: a new pair is renamed over the library, the way in place writes its
// journal.
class WayWatch
{
  public:
    explicit WayWatch(const QString &library)
    {
        // A rename onto the library marks a new pair, and any operation on the journal's path
        // marks the in-place way.
        fileio::setFaultHook([this, library](fileio::Op op, const QString &path) {
            if (op == fileio::Op::Rename && path == library)
                m_newPair = true;
            if (path == EditJournal::pathFor(library))
                m_journal = true;
            return fileio::Fault::None;
        });
    }
    ~WayWatch() { fileio::setFaultHook({}); }
    // Each answer needs one flag set and the other clear: a splice that did both, or neither,
    // satisfies neither check.
    bool newPair() const { return m_newPair && !m_journal; }
    bool inPlace() const { return m_journal && !m_newPair; }

  private:
    bool m_newPair = false;
    bool m_journal = false;
};

} // namespace

// Needed so SpliceWay can be a QTest data column.
Q_DECLARE_METATYPE(SpliceWay)

class TestRecordSplice : public QObject
{
    Q_OBJECT
  private slots:
    // Puts back the defaults after each test function: 1 MiB chunks, the way chosen by size, and
    // no free-space hook, so no test inherits another's settings.
    void cleanup()
    {
        setSpliceChunkSize(1 << 20);
        setSpliceWay(SpliceWay::BySize);
        fileio::setFreeSpaceHook({});
    }
    void splice_data();
    void splice();
    void failureLeavesFilesUnchanged_data();
    void failureLeavesFilesUnchanged();
    void refusals_data();
    void refusals();
    void entriesOutOfOrderShiftByValue();
    void reportsTailProgress();
    void waysWriteTheSameBytes_data();
    void waysWriteTheSameBytes();
    void wayBySize_data();
    void wayBySize();
    void newPairOnlyWhereItKeepsTheFiles_data();
    void newPairOnlyWhereItKeepsTheFiles();
    void newPairKeepsOwnerAndMode();
};

// newRecords of -1 means one replacement record of the same size; chunk sizes of 3 to 11 bytes
// force the move into many chunks, and 1 << 20 moves it in one.
void TestRecordSplice::splice_data()
{
    QTest::addColumn<int>("images");
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("removeCount");
    QTest::addColumn<int>("newRecords");
    QTest::addColumn<int>("tableStart");
    QTest::addColumn<qint64>("chunk");
    QTest::addColumn<SpliceWay>("way");

    // Every case runs both ways and with table starts 48 and 52.
    for (const SpliceWay way : {SpliceWay::InPlace, SpliceWay::NewPair}) {
        const QByteArray w = way == SpliceWay::InPlace ? "in place, " : "new pair, ";
        for (int start : {48, 52}) {
            const QByteArray t = "table " + QByteArray::number(start);
            QTest::newRow(w + "insert at 0, " + t) << 5 << 0 << 0 << 2 << start << qint64(7) << way;
            QTest::newRow(w + "insert in the middle, " + t)
                << 5 << 2 << 0 << 1 << start << qint64(1 << 20) << way;
            QTest::newRow(w + "insert at the end, " + t)
                << 5 << 5 << 0 << 3 << start << qint64(5) << way;
            QTest::newRow(w + "insert into an empty library, " + t)
                << 0 << 0 << 0 << 2 << start << qint64(7) << way;
            QTest::newRow(w + "replace growing, " + t)
                << 6 << 1 << 1 << 3 << start << qint64(11) << way;
            QTest::newRow(w + "replace shrinking, " + t)
                << 6 << 0 << 4 << 1 << start << qint64(11) << way;
            QTest::newRow(w + "replace the last, " + t)
                << 4 << 3 << 1 << 1 << start << qint64(3) << way;
            QTest::newRow(w + "replace all, " + t)
                << 4 << 0 << 4 << 2 << start << qint64(64) << way;
            QTest::newRow(w + "remove two, " + t) << 5 << 1 << 2 << 0 << start << qint64(9) << way;
        }
        QTest::newRow(w + "replace same size") << 4 << 0 << 1 << -1 << 48 << qint64(7) << way;
    }
}

void TestRecordSplice::splice()
{
    QFETCH(int, images);
    QFETCH(int, first);
    QFETCH(int, removeCount);
    QFETCH(int, newRecords);
    QFETCH(int, tableStart);
    QFETCH(qint64, chunk);
    QFETCH(SpliceWay, way);
    setSpliceChunkSize(chunk);
    setSpliceWay(way);

    const QList<QByteArray> before = sampleRecords(images, 0);
    QList<QByteArray> inserted = sampleRecords(qMax(newRecords, 0), 100);
    // Flipping the last byte with 0x5A keeps the size and changes the content, so nothing behind
    // the record has to move.
    if (newRecords < 0) { // same size, other content
        QByteArray r = before[first];
        r[r.size() - 1] = char(r[r.size() - 1] ^ 0x5A);
        inserted = {r};
    }
    // For example, 6 images with first 0, removeCount 4 and one new record give [new, before[4],
    // before[5]].
    QList<QByteArray> after = before;
    after.remove(first, removeCount);
    for (int i = 0; i < inserted.size(); ++i)
        after.insert(first + i, inserted[i]);

    QTemporaryDir dir;
    TWIL wil;
    wil.FileName = builderFor(before, tableStart).write(dir.path());
    wil.Open();
    QCOMPARE(wil.ImageCount(), images);
    QString error;
    {
        // The watch lives only across the splice, so its hook is gone before the files are read
        // back.
        const WayWatch watch(wil.FileName);
        QVERIFY2(spliceRecords(wil, first, removeCount, inserted, &error), qPrintable(error));
        QVERIFY(way == SpliceWay::InPlace ? watch.inPlace() : watch.newPair());
    }

    const LibraryBuilder expected = builderFor(after, tableStart);
    const Files files = filesOf(wil);
    // Sizes are compared first because QCOMPARE prints both values; the byte comparison of whole
    // libraries uses QVERIFY.
    QCOMPARE(files.library.size(), expected.library().size());
    QVERIFY(files.library == expected.library());
    QCOMPARE(files.index, expected.index());
    // The component matches the files without reopening.
    QCOMPARE(wil.ImageCount(), after.size());
    // Only the first after.size() offsets are checked against the builder's entries.
    QCOMPARE(wil.Offsets.mid(0, after.size()), expected.entries());
    // ... and reads the new library, not the one it had open.
    TWIL fresh;
    fresh.FileName = wil.FileName;
    fresh.OpenReadOnly();
    for (int i = 0; i < after.size(); ++i)
        QCOMPARE(wil.LoadBitmap(i).copy(), fresh.LoadBitmap(i).copy());
    // Nothing of the splice (journal or scratch file) may stay beside the pair; names are compared
    // case-insensitively.
    QCOMPARE(QDir(dir.path())
                 .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                            QDir::Name | QDir::IgnoreCase),
             QStringList({QStringLiteral("test.wil"), QStringLiteral("test.WIX")}));
    wil.Close();
    // Reopening must find the same count and keep the table start the library had.
    wil.Open();
    QCOMPARE(wil.ImageCount(), after.size());
    QCOMPARE(wil.indexTableStart(), tableStart);
}

void TestRecordSplice::failureLeavesFilesUnchanged_data()
{
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("removeCount");
    QTest::addColumn<int>("newRecords");
    QTest::addColumn<int>("tableStart");
    QTest::addColumn<SpliceWay>("way");
    for (const SpliceWay way : {SpliceWay::InPlace, SpliceWay::NewPair}) {
        const QByteArray w = way == SpliceWay::InPlace ? "in place, " : "new pair, ";
        QTest::newRow(w + "insert at 0") << 0 << 0 << 2 << 48 << way;
        QTest::newRow(w + "append") << 4 << 0 << 1 << 52 << way;
        QTest::newRow(w + "replace growing") << 1 << 1 << 3 << 52 << way;
        QTest::newRow(w + "replace shrinking") << 0 << 3 << 1 << 48 << way;
        QTest::newRow(w + "replace the last") << 3 << 1 << 2 << 48 << way;
    }
}

void TestRecordSplice::failureLeavesFilesUnchanged()
{
    QFETCH(int, first);
    QFETCH(int, removeCount);
    QFETCH(int, newRecords);
    QFETCH(int, tableStart);
    QFETCH(SpliceWay, way);
    // Many chunks, so failures land inside the move; a new pair's copy into the scratch folder
    // leaves the pair alone wherever it fails.
    setSpliceChunkSize(way == SpliceWay::InPlace ? 13 : 300);
    setSpliceWay(way);
    const QList<QByteArray> before = sampleRecords(4, 0);
    const QList<QByteArray> inserted = sampleRecords(newRecords, 50);
    const LibraryBuilder built = builderFor(before, tableStart);
    const Files original{built.library(), built.index()};

    bool succeeded = false;
    int k = 1;
    // k counts up from 1, failing the k-th operation each time. When a splice succeeds without
    // reaching the k-th, every operation has been failed once, and the loop breaks without ++k, so
    // k - 1 is their number.
    for (; !succeeded; ++k) {
        // Bounds the loop in case the splice never finishes.
        QVERIFY2(k < 10000, "the operation never finished");
        // A fresh folder each time: a fault after the swap leaves its marker for the next Open.
        QTemporaryDir dir;
        TWIL wil;
        wil.FileName = built.write(dir.path());
        wil.Open();
        const QVector<qint32> offsets = wil.Offsets;
        QString error;
        {
            FailAt fault(k);
            succeeded = spliceRecords(wil, first, removeCount, inserted, &error);
            // A fault after the commit point (the folder's flush once the journal is
            // removed, or once the new index is in) leaves a complete edit behind: go on to
            // the next k.
            if (succeeded && fault.seen() >= k) {
                succeeded = false;
                continue;
            }
        }
        if (succeeded)
            break;
        // The error must carry the injected fault's text, not some other failure.
        QVERIFY(error.contains(QStringLiteral("injected")));
        // After any failure, both files, the image count and the offsets must equal those from
        // before the splice.
        QVERIFY2(filesOf(wil) == original, qPrintable(QStringLiteral("failure at %1").arg(k)));
        QCOMPARE(wil.ImageCount(), 4);
        QCOMPARE(wil.Offsets, offsets);
        // Nothing of the edit is left beside the pair, and the component still reads it.
        QCOMPARE(QDir(dir.path())
                     .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                                QDir::Name | QDir::IgnoreCase),
                 QStringList({QStringLiteral("test.wil"), QStringLiteral("test.WIX")}));
        // The last of the four images must still decode from the untouched pair.
        wil.LoadBitmap(3);
        QVERIFY(wil.lastDecodeOk());
    }
    qInfo() << "operations that could fail:" << k - 1;
    // At least six operations must have been open to failure, or the loop tested too little.
    QVERIFY(k > 6);
}

void TestRecordSplice::refusals_data()
{
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("removeCount");
    QTest::addColumn<bool>("emptyRecord");
    QTest::addColumn<bool>("removeIndex");
    QTest::addColumn<bool>("sharedEntry");
    // With four images, first 4 is an append, so 5 is the first position beyond; 3 + 2 covers a
    // fifth image that does not exist.
    QTest::newRow("first negative") << -1 << 0 << false << false << false;
    QTest::newRow("first beyond the count") << 5 << 0 << false << false << false;
    QTest::newRow("range beyond the count") << 3 << 2 << false << false << false;
    QTest::newRow("record without bytes") << 1 << 1 << true << false << false;
    QTest::newRow("index missing") << 1 << 1 << false << true << false;
    // Image 3's entry is made to point at image 1's bytes, so replacing image 1 would pull them
    // from under a kept image.
    QTest::newRow("kept image shares the bytes") << 1 << 1 << false << false << true;
}

void TestRecordSplice::refusals()
{
    QFETCH(int, first);
    QFETCH(int, removeCount);
    QFETCH(bool, emptyRecord);
    QFETCH(bool, removeIndex);
    QFETCH(bool, sharedEntry);
    QTemporaryDir dir;
    LibraryBuilder b = builderFor(sampleRecords(4, 0), 48);
    if (sharedEntry)
        b.setEntry(3, b.entries()[1]);
    TWIL wil;
    wil.FileName = b.write(dir.path());
    wil.Open();
    if (removeIndex)
        QVERIFY(QFile::remove(wil.IndexFileName));
    const Files before = filesOf(wil);
    QString error;
    const QList<QByteArray> records{emptyRecord ? QByteArray() : mixedRecord(9)};
    // Every refusal must give an error text and leave both files as they were.
    QVERIFY(!spliceRecords(wil, first, removeCount, records, &error));
    QVERIFY(!error.isEmpty());
    QVERIFY(filesOf(wil) == before);
    // An index taken away after the component read the pair is seen before anything is
    // written: the component reads the pair again and holds no images now.
    QCOMPARE(wil.ImageCount(), removeIndex ? 0 : 4);
}

void TestRecordSplice::entriesOutOfOrderShiftByValue()
{
    // Image 0's record lies behind image 1's: replacing image 1 moves image 0's entry only.
    QTemporaryDir dir;
    // c is added first and so lies at 1080, a behind it; the entries then point image 0 at a and
    // image 1 at c.
    const QByteArray a = mixedRecord(0), c = mixedRecord(1);
    LibraryBuilder b;
    b.setTableStart(52);
    b.add(c); // image 0 for now
    b.add(a);
    b.setEntry(0, 1080 + c.size());
    b.setEntry(1, 1080);
    TWIL wil;
    wil.FileName = b.write(dir.path());
    wil.Open();
    QString error;
    // Replacing image 1's record at 1080 shifts whatever lies behind it, here only image 0's
    // record.
    QVERIFY2(spliceRecords(wil, 1, 1, {uncompressed16Record(patternImage(16, 16), 1, 1)}, &error),
             qPrintable(error));
    // Eight bytes plus two bytes per pixel of the 16×16 picture: 8 + 512 = 520, so image 0 moves
    // to 1080 + 520 = 1600.
    const qint64 newSize = 8 + 16 * 16 * 2;
    QCOMPARE(wil.Offsets[1], 1080);
    QCOMPARE(wil.Offsets[0], 1080 + newSize);
    wil.Close();
    wil.Open();
    QCOMPARE(wil.LoadBitmap(1).size(), QSize(16, 16));
    QCOMPARE(wil.LoadBitmap(0).size(), patternImage(4, 2).size());
}

void TestRecordSplice::reportsTailProgress()
{
    setSpliceChunkSize(10);
    QTemporaryDir dir;
    const QList<QByteArray> records = sampleRecords(3, 0);
    TWIL wil;
    wil.FileName = builderFor(records, 48).write(dir.path());
    wil.Open();
    // Inserting at 1 moves records 1 and 2, the tail, in 10-byte chunks.
    const qint64 tail = records[1].size() + records[2].size();
    QList<QPair<int, int>> calls;
    QString error;
    QVERIFY(spliceRecords(wil, 1, 0, {mixedRecord(7)}, &error, [&](int pos, int max) {
        calls.append({pos, max});
    }));
    // Chunks are rounded up: a tail of 95 bytes gives 10 chunks, and 11 calls, from (0, 10) to
    // (10, 10).
    const int chunks = int((tail + 9) / 10);
    QCOMPARE(calls.size(), chunks + 1);
    QCOMPARE(calls.first(), qMakePair(0, chunks));
    QCOMPARE(calls.last(), qMakePair(chunks, chunks));
}

// Layouts the fixture writer does not lay out by itself: each way must leave what the other
// leaves, byte for byte.
void TestRecordSplice::waysWriteTheSameBytes_data()
{
    QTest::addColumn<int>("layout");
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("removeCount");
    QTest::addColumn<int>("newRecords");
    const char *layouts[] = {"index longer than its table", "bytes behind the last record",
                             "front of 1084 bytes"};
    for (int layout = 0; layout < 3; ++layout) {
        const QByteArray name = layouts[layout];
        QTest::newRow(name + ", insert at 0") << layout << 0 << 0 << 2;
        QTest::newRow(name + ", replace shrinking") << layout << 1 << 2 << 1;
        QTest::newRow(name + ", remove the last") << layout << 3 << 1 << 0;
    }
}

void TestRecordSplice::waysWriteTheSameBytes()
{
    QFETCH(int, layout);
    QFETCH(int, first);
    QFETCH(int, removeCount);
    QFETCH(int, newRecords);
    LibraryBuilder b;
    // Layout 1 uses table start 52 and another fill value, and adds padding behind the last
    // record.
    if (layout == 1)
        b.setTableStart(52, 0x01020304);
    if (layout == 2)
        b.setFrontSize(1084);
    for (const QByteArray &r : sampleRecords(4, 0))
        b.add(r);
    if (layout == 1)
        b.addBytes("padding behind the last record");
    QByteArray index = b.index();
    // Layout 0 gives the index 12 bytes past its table, written over the builder's index after
    // write.
    if (layout == 0)
        index += QByteArray(12, '\x7f');
    QList<Files> results;
    for (const SpliceWay way : {SpliceWay::InPlace, SpliceWay::NewPair}) {
        QTemporaryDir dir;
        TWIL wil;
        wil.FileName = b.write(dir.path());
        QVERIFY(writeFile(dir.filePath(QStringLiteral("test.WIX")), index));
        wil.Open();
        // The odd layout must still open as editable, or the splice would be refused and nothing
        // compared.
        QVERIFY2(wil.canEdit(), qPrintable(wil.inconsistency()));
        setSpliceWay(way);
        QString error;
        const WayWatch watch(wil.FileName);
        QVERIFY2(spliceRecords(wil, first, removeCount, sampleRecords(newRecords, 70), &error),
                 qPrintable(error));
        // Both ways are forced and watched, so the comparison is between the two ways and not one
        // way twice.
        QVERIFY(way == SpliceWay::InPlace ? watch.inPlace() : watch.newPair());
        results.append(filesOf(wil));
    }
    QCOMPARE(results[1].index, results[0].index);
    QVERIFY(results[1].library == results[0].library);
}

namespace {
// 1 MiB and a few bytes.
QByteArray megabyteRecord(int seed)
{
    // 512 × 1024 pixels of two bytes each, 1 MiB of pixels plus the record's header.
    return uncompressed16Record(patternImage(512, 1024), qint16(seed), 0);
}
} // namespace

// Left to itself, a splice writes a new pair only where that writes fewer bytes than the journal
// and the move, and moves at least 8 MiB.
void TestRecordSplice::wayBySize_data()
{
    QTest::addColumn<int>("images");
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("removeCount");
    QTest::addColumn<bool>("newPair");
    // With 1 MiB records, inserting at 8 moves 12 MiB and expects a new pair, inserting at 12
    // moves 8 MiB and expects the in-place way, and the seven-image library moves at most 7 MiB.
    QTest::newRow("insert at 0") << 20 << 0 << 0 << true;
    QTest::newRow("blank at 0") << 20 << 0 << 1 << true;
    QTest::newRow("insert behind two fifths") << 20 << 8 << 0 << true;
    QTest::newRow("insert behind three fifths") << 20 << 12 << 0 << false;
    QTest::newRow("insert near the end") << 20 << 17 << 0 << false;
    QTest::newRow("insert at 0 of a small library") << 7 << 0 << 0 << false;
    // A replacement of the same size shifts nothing behind it, so it stays in place even at 0 of
    // 20 images.
    QTest::newRow("replace of the same size at 0") << 20 << 0 << 1 << false;
}

void TestRecordSplice::wayBySize()
{
    QFETCH(int, images);
    QFETCH(int, first);
    QFETCH(int, removeCount);
    QFETCH(bool, newPair);
    QList<QByteArray> before;
    for (int i = 0; i < images; ++i)
        before.append(megabyteRecord(i));
    // The data tag decides: only "replace of the same size at 0" contains "same", and only it gets
    // a 1 MiB replacement.
    const bool sameSize = removeCount == 1 && QByteArray(QTest::currentDataTag()).contains("same");
    const QList<QByteArray> records{sameSize ? megabyteRecord(99) : mixedRecord(5)};
    QList<QByteArray> after = before;
    after.remove(first, removeCount);
    after.insert(first, records[0]);
    QTemporaryDir dir;
    TWIL wil;
    wil.FileName = builderFor(before, 48).write(dir.path());
    wil.Open();
    QString error;
    const WayWatch watch(wil.FileName);
    QVERIFY2(spliceRecords(wil, first, removeCount, records, &error), qPrintable(error));
    QCOMPARE(watch.newPair(), newPair);
    QCOMPARE(watch.inPlace(), !newPair);
    QVERIFY(filesOf(wil).library == builderFor(after, 48).library());
}

// Even when asked for, a new pair is written only where it stands for the old files in every way
// and the disk has room for it; elsewhere the splice writes in place, as it always did.
void TestRecordSplice::newPairOnlyWhereItKeepsTheFiles_data()
{
    QTest::addColumn<QString>("setting");
    QTest::addColumn<bool>("newPair");
    QTest::newRow("plain files") << "plain" << true;
    QTest::newRow("library through a symbolic link") << "library link" << false;
    QTest::newRow("index through a symbolic link") << "index link" << false;
    QTest::newRow("library with a second name") << "hard link" << false;
    QTest::newRow("library with an extended attribute") << "attribute" << false;
    QTest::newRow("disk with room only in place") << "room in place" << false;
    QTest::newRow("disk with room for neither") << "no room" << false;
}

void TestRecordSplice::newPairOnlyWhereItKeepsTheFiles()
{
    QFETCH(QString, setting);
    QFETCH(bool, newPair);
    setSpliceWay(SpliceWay::NewPair);
    const QList<QByteArray> before = sampleRecords(4, 0);
    const QList<QByteArray> inserted = sampleRecords(2, 40);
    QTemporaryDir dir;
    // The pair the component opens, and the files its names lead to.
    QString lib = builderFor(before, 48).write(dir.path());
    // libFile and indexFile follow where the names lead, so the checks read the real files behind
    // any link.
    QString libFile = lib, indexFile = dir.filePath(QStringLiteral("test.WIX"));
    const QString other = dir.filePath(QStringLiteral("other"));
    QVERIFY(QDir().mkpath(other));
    if (setting == QLatin1String("library link")) {
        libFile = other + QStringLiteral("/real.wil");
        // The real library moves into "other" and a symbolic link takes its name.
        QVERIFY(QFile::rename(lib, libFile) && QFile::link(libFile, lib));
    } else if (setting == QLatin1String("index link")) {
        indexFile = other + QStringLiteral("/real.WIX");
        QVERIFY(QFile::rename(dir.filePath(QStringLiteral("test.WIX")), indexFile) &&
                QFile::link(indexFile, dir.filePath(QStringLiteral("test.WIX"))));
    } else if (setting == QLatin1String("hard link")) {
        libFile = other + QStringLiteral("/second.wil");
        QCOMPARE(::link(QFile::encodeName(lib).constData(), QFile::encodeName(libFile).constData()),
                 0);
    } else if (setting == QLatin1String("attribute")) {
        // The library gets a four-byte user attribute; a file system without them skips the row.
        if (::setxattr(QFile::encodeName(lib).constData(), "user.note", "kept", 4, 0) != 0)
            QSKIP("no extended attributes on this file system");
    }
    const Files original{readFile(libFile), readFile(indexFile)};
    TWIL wil;
    wil.FileName = lib;
    wil.Open();
    const qint64 growth = inserted[0].size() + inserted[1].size();
    // The room the test allows a new pair: both files, the growth, and 8 + 16384 bytes more; "room
    // in place" offers 4096 bytes less.
    const qint64 newPairRoom = original.library.size() + growth + original.index.size() + 8 + 16384;
    if (setting == QLatin1String("room in place"))
        fileio::setFreeSpaceHook([&](const QString &) { return newPairRoom - 4096; });
    if (setting == QLatin1String("no room"))
        fileio::setFreeSpaceHook([&](const QString &) { return growth; });

    QString error;
    const WayWatch watch(lib);
    const bool ok = spliceRecords(wil, 0, 0, inserted, &error);
    // The hook goes away at once, so the reads below see the real disk.
    fileio::setFreeSpaceHook({});
    if (setting == QLatin1String("no room")) {
        QVERIFY(!ok);
        QVERIFY2(error.contains(QStringLiteral("The disk is full")), qPrintable(error));
        QVERIFY(Files({readFile(libFile), readFile(indexFile)}) == original);
        return;
    }
    QVERIFY2(ok, qPrintable(error));
    QCOMPARE(watch.newPair(), newPair);
    QCOMPARE(watch.inPlace(), !newPair);
    // The files the names lead to hold the new pair, and the links are still links.
    QList<QByteArray> after = before;
    // Inserting inserted[1] and then inserted[0] at 0 gives [inserted[0], inserted[1], before...],
    // the order the splice writes.
    after.insert(0, inserted[1]);
    after.insert(0, inserted[0]);
    const LibraryBuilder expected = builderFor(after, 48);
    QVERIFY(readFile(libFile) == expected.library());
    QCOMPARE(readFile(indexFile), expected.index());
    // Links must still be links, with the new pair written through them into the files they lead
    // to.
    QCOMPARE(QFileInfo(lib).isSymLink(), setting == QLatin1String("library link"));
    QCOMPARE(QFileInfo(dir.filePath(QStringLiteral("test.WIX"))).isSymLink(),
             setting == QLatin1String("index link"));
    if (setting == QLatin1String("attribute")) {
        char value[8] = {};
        // The attribute on the library must survive the splice with its four bytes.
        QCOMPARE(::getxattr(QFile::encodeName(lib).constData(), "user.note", value, sizeof value),
                 ssize_t(4));
    }
}

// The new files take the place of the old with their access rights, owner and group.
void TestRecordSplice::newPairKeepsOwnerAndMode()
{
    setSpliceWay(SpliceWay::NewPair);
    QTemporaryDir dir;
    TWIL wil;
    wil.FileName = builderFor(sampleRecords(3, 0), 48).write(dir.path());
    const QString index = dir.filePath(QStringLiteral("test.WIX"));
    // Two different modes, so a swapped library and index would show.
    QVERIFY(::chmod(QFile::encodeName(wil.FileName).constData(), 0640) == 0 &&
            ::chmod(QFile::encodeName(index).constData(), 0604) == 0);
    // Only the superuser can give a file away; anyone else checks the access rights alone.
    const bool owners = ::geteuid() == 0;
    if (owners)
        QVERIFY(::chown(QFile::encodeName(wil.FileName).constData(), 1234, 2345) == 0 &&
                ::chown(QFile::encodeName(index).constData(), 3456, 4567) == 0);
    wil.Open();
    QString error;
    const WayWatch watch(wil.FileName);
    QVERIFY2(spliceRecords(wil, 0, 0, {mixedRecord(9)}, &error), qPrintable(error));
    QVERIFY(watch.newPair());
    struct stat lib = {}, idx = {};
    QVERIFY(::stat(QFile::encodeName(wil.FileName).constData(), &lib) == 0 &&
            ::stat(QFile::encodeName(index).constData(), &idx) == 0);
    // Only the permission bits, with setuid, setgid and sticky, are compared; the file type bits
    // are masked off.
    QCOMPARE(lib.st_mode & 07777, mode_t(0640));
    QCOMPARE(idx.st_mode & 07777, mode_t(0604));
    if (owners) {
        QCOMPARE(lib.st_uid, uid_t(1234));
        QCOMPARE(lib.st_gid, gid_t(2345));
        QCOMPARE(idx.st_uid, uid_t(3456));
        QCOMPARE(idx.st_gid, gid_t(4567));
    }
}

QTEST_GUILESS_MAIN(TestRecordSplice)
#include "tst_recordsplice.moc"

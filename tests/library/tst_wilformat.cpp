// The field layouts read from, and written to, bytes the independent fixture writer made.

#include "library/wilformat.h"
#include "wilfixture.h"

#include <QtTest>

using namespace wilformat;

class TestWilFormat : public QObject
{
    Q_OBJECT

  private slots:
    void frontAndIndexOfAWrittenPair_data();
    void frontAndIndexOfAWrittenPair();
    void recordHeadersOfWrittenRecords();
    void writeThenReadKeepsEveryField();
    void tooFewBytesAreRefused_data();
    void tooFewBytesAreRefused();
};

void TestWilFormat::frontAndIndexOfAWrittenPair_data()
{
    // Index tables at 48 and at 52 are both read, so the header and table readers are tested at
    // either start.
    QTest::addColumn<int>("tableStart");
    QTest::newRow("table at 48") << 48;
    QTest::newRow("table at 52") << 52;
}

void TestWilFormat::frontAndIndexOfAWrittenPair()
{
    QFETCH(int, tableStart);
    // Two records: the empty one, then a 4 x 2 16-bit record placed at (-3, 7).
    wilfixture::LibraryBuilder b;
    b.setTableStart(tableStart, 0xDEADBEEF);
    b.add(wilfixture::emptyRecord());
    b.add(wilfixture::uncompressed16Record(wilfixture::patternImage(4, 2), -3, 7));
    const QByteArray library = b.library();
    const QByteArray index = b.index();

    const auto front = LibraryFront::read(library.constData(), library.size());
    QVERIFY(front);
    QVERIFY(front->isValid());
    QCOMPARE(front->imageCount, 2);
    // The fixture's default palette: entry i is red 255 - i, green 3i, blue i.
    QCOMPARE(front->palette[4 * 10 + 0], quint8(10));
    QCOMPARE(front->palette[4 * 10 + 1], quint8(30));
    QCOMPARE(front->palette[4 * 10 + 2], quint8(245));
    // The first entry the fixture wrote must be recognised as a first-record offset.
    QVERIFY(LibraryFront::isFirstRecordOffset(b.entries().first()));

    const auto header = IndexHeader::read(index.constData(), index.size());
    QVERIFY(header);
    QCOMPARE(header->entryCount, 2);
    // The table is read from tableStart with only the bytes after it, for the count the header
    // gave.
    const EntryTable table = EntryTable::read(index.constData() + tableStart,
                                              index.size() - tableStart, header->entryCount);
    QCOMPARE(table.entries, b.entries());
    QVERIFY(table.isValid());
    // Written back, the count and table are the fixture's bytes.
    QByteArray rewritten = index;
    // The comparison holds only if writing the count and the table reproduces the bytes already
    // there.
    IndexHeader{2}.write(rewritten.data());
    rewritten.replace(tableStart, table.write().size(), table.write());
    QCOMPARE(rewritten, index);
}

void TestWilFormat::recordHeadersOfWrittenRecords()
{
    // A 5 x 2 compressed record at (-3, 7); recordSize must equal the whole record's length.
    const QByteArray packed =
        wilfixture::compressedRecord(wilfixture::patternImage(5, 2), -3, 7, 8);
    const auto c = CompressedHeader::read(packed.constData(), packed.size());
    QVERIFY(c);
    QCOMPARE(c->width, qint16(5));
    QCOMPARE(c->height, qint16(2));
    QCOMPARE(c->px, qint16(-3));
    QCOMPARE(c->py, qint16(7));
    QCOMPARE(c->recordSize(), qint64(packed.size()));
    QCOMPARE(CompressedHeader::readMethod(packed.constData(), packed.size()),
             std::optional<quint16>(CompressedHeader::kDeflate));
    // A hand-built compressed record with method 0 and a given crc, for checking the pixel block
    // head that follows the first CompressedHeader::kSize bytes.
    wilfixture::Compressed stored;
    stored.width = 4;
    stored.height = 1;
    stored.pixels = {1, 2, 3, 4};
    stored.method = 0;
    stored.crc = 0x12345678;
    const QByteArray storedRecord = wilfixture::compressedRecord(stored);
    const auto head = PixelBlockHead::read(storedRecord.constData() + CompressedHeader::kSize,
                                           storedRecord.size() - CompressedHeader::kSize);
    QVERIFY(head);
    QVERIFY(head->isValid());
    QCOMPARE(head->method, PixelBlockHead::kStored);
    QCOMPARE(head->crc, 0x12345678u);
    // A head built from {3, 0} fails isValid.
    QVERIFY(!(PixelBlockHead{3, 0}).isValid());

    // 8 x 3 palette indices, all 5; the true flag, passed to both the fixture and the reader, adds
    // the second placement.
    const QByteArray indices(8 * 3, '\x05');
    const QByteArray plain = wilfixture::uncompressed8Record(8, 3, 11, -12, indices, true);
    const auto p = PlainHeader::read(plain.constData(), plain.size(), true);
    QVERIFY(p);
    QVERIFY(p->isValid());
    QCOMPARE(p->width, quint16(8));
    QCOMPARE(p->height, quint16(3));
    QCOMPARE(p->px, qint16(11));
    QCOMPARE(p->py, qint16(-12));
    QCOMPARE(p->recordSize(1), qint64(plain.size()));
    // The second placement repeats the first at offsets 8-11.
    QByteArray header(PlainHeader::kSizeWithSecondPlacement, '\0');
    // Writing the header that was read must reproduce the record's leading
    // kSizeWithSecondPlacement bytes exactly.
    p->write(header.data());
    QCOMPARE(header, plain.left(PlainHeader::kSizeWithSecondPlacement));

    // A 3 x 1 run-length record at (2, -2); recordSize must again cover every byte.
    const QByteArray runs = wilfixture::runLengthRecord(
        3, 1, 2, -2, wilfixture::runLengthRows(wilfixture::patternImage(3, 1)));
    const auto r = RunLengthHeader::read(runs.constData(), runs.size());
    QVERIFY(r);
    QVERIFY(r->isValid());
    QCOMPARE(r->px, qint16(2));
    QCOMPARE(r->py, qint16(-2));
    QCOMPARE(r->recordSize(), qint64(runs.size()));

    // The library's empty-record bytes must equal the fixture's.
    QCOMPARE(EmptyRecord::bytes(), wilfixture::emptyRecord());
    // RecordPlacement reads px and py directly from a record, here the compressed one, and gets
    // the same values as CompressedHeader.
    const auto placement = RecordPlacement::read(packed.constData(), packed.size());
    QCOMPARE(placement->px, qint16(-3));
    QCOMPARE(placement->py, qint16(7));
}

void TestWilFormat::writeThenReadKeepsEveryField()
{
    // Extremes of each field's type, so that a sign or width mistake shows.
    char bytes[64];
    // 0x5A fills the buffer, so any byte a write touches beyond its header shows.
    memset(bytes, 0x5A, sizeof bytes);
    // Uses -1, 32767, -32768, 1 and 0xFFFFFFFF; every value must read back unchanged, even though
    // the header is invalid.
    const CompressedHeader c{-1, 32767, -32768, 1, 0xFFFFFFFFu};
    c.write(bytes);
    const auto c2 = CompressedHeader::read(bytes, CompressedHeader::kSize);
    QCOMPARE(c2->width, c.width);
    QCOMPARE(c2->height, c.height);
    QCOMPARE(c2->px, c.px);
    QCOMPARE(c2->py, c.py);
    QCOMPARE(c2->blockLength, c.blockLength);
    QVERIFY(!c2->isValid());                          // a negative width
    QCOMPARE(bytes[CompressedHeader::kSize], '\x5A'); // nothing behind the header is touched

    // Values 1000, 0, -5, 5 and -1 round-trip, and the negative word count makes the header
    // invalid.
    const RunLengthHeader r{1000, 0, -5, 5, -1};
    r.write(bytes);
    const auto r2 = RunLengthHeader::read(bytes, RunLengthHeader::kSize);
    QCOMPARE(r2->width, r.width);
    QCOMPARE(r2->wordCount, r.wordCount);
    QVERIFY(!r2->isValid()); // a negative word count

    QVERIFY(!(PlainHeader{6, 1}).isValid()); // uncompressed widths are multiples of 4

    LibraryFront front;
    // A count of -7 and the last palette byte, index 1023, must round-trip even though the front
    // is invalid; the bytes before kCountAt keep their 0x11, so write leaves them alone.
    front.imageCount = -7;
    front.palette[1023] = 0xAB;
    QByteArray file(LibraryFront::kSize, '\x11');
    front.write(file.data());
    const auto back = LibraryFront::read(file.constData(), file.size());
    QCOMPARE(back->imageCount, -7);
    QVERIFY(!back->isValid());
    QCOMPARE(back->palette[1023], quint8(0xAB));
    QCOMPARE(file.left(LibraryFront::kCountAt), QByteArray(LibraryFront::kCountAt, '\x11'));
}

void TestWilFormat::tooFewBytesAreRefused_data()
{
    QTest::addColumn<int>("layout");
    QTest::addColumn<qint64>("size");
    // Each row names a reader and the exact byte count it needs: the method field takes 2 bytes at
    // kMethodAt, and the placement takes kSize bytes at kAt.
    QTest::newRow("library front") << 0 << LibraryFront::kSize;
    QTest::newRow("index header") << 1 << IndexHeader::kSize;
    QTest::newRow("run-length index header") << 2 << RunLengthIndexHeader::kSize;
    QTest::newRow("compressed header") << 3 << CompressedHeader::kSize;
    QTest::newRow("pixel block method") << 4 << CompressedHeader::kMethodAt + 2;
    QTest::newRow("plain header") << 5 << PlainHeader::kSize;
    QTest::newRow("run-length header") << 6 << RunLengthHeader::kSize;
    QTest::newRow("placement") << 7 << RecordPlacement::kAt + RecordPlacement::kSize;
    QTest::newRow("pixel block head") << 8 << PixelBlockHead::kSize;
}

void TestWilFormat::tooFewBytesAreRefused()
{
    QFETCH(int, layout);
    QFETCH(qint64, size);
    // All zero bytes, so only the length decides whether a read succeeds.
    const QByteArray bytes(size, '\0');
    auto readable = [&](qint64 length) {
        const char *p = bytes.constData();
        switch (layout) {
        case 0:
            return LibraryFront::read(p, length).has_value();
        case 1:
            return IndexHeader::read(p, length).has_value();
        case 2:
            return RunLengthIndexHeader::read(p, length).has_value();
        case 3:
            return CompressedHeader::read(p, length).has_value();
        case 4:
            return CompressedHeader::readMethod(p, length).has_value();
        case 5:
            return PlainHeader::read(p, length).has_value();
        case 6:
            return RunLengthHeader::read(p, length).has_value();
        case 7:
            return RecordPlacement::read(p, length).has_value();
        default:
            return PixelBlockHead::read(p, length).has_value();
        }
    };
    // Exactly size bytes must read, while one byte fewer, or none, must be refused.
    QVERIFY(readable(size));
    QVERIFY(!readable(size - 1));
    QVERIFY(!readable(0));
    // A table holds only the whole entries its bytes have.
    QCOMPARE(EntryTable::read(bytes.constData(), 9, 5).entries.size(), 2);
}

QTEST_GUILESS_MAIN(TestWilFormat)
#include "tst_wilformat.moc"

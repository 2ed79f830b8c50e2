// The picture-folder rules: names, placement files, the picture list and the lookup of files
// whose names differ only in letter case.

#include "outpic.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace outpic;

namespace {

// Writes bytes to path, replacing any file there. It returns true only when the file opened and
// every byte was written, so callers can wrap it in QVERIFY. The default "x" makes the file
// non-empty.
bool touch(const QString &path, const QByteArray &bytes = QByteArray("x"))
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

} // namespace

// Each private slot is a QTest case. The _data slots supply rows to the slot of the same name.
class TestOutpic : public QObject
{
    Q_OBJECT
private slots:
    void names_data();
    void names();
    void separator();
    void placementBytes_data();
    void placementBytes();
    void parsePlacement_data();
    void parsePlacement();
    void placementFile();
    void pictureList_data();
    void pictureList();
    void pngPictureList_data();
    void pngPictureList();
    void caseInsensitiveLookup();
    void missingFolder();
};

void TestOutpic::names_data()
{
    QTest::addColumn<int>("n");
    QTest::addColumn<QString>("bitmap");
    QTest::addColumn<QString>("placement");
    QTest::newRow("0") << 0 << "000000.bmp"
                       << "000000.txt";
    // Numbers are padded with zeros to six digits, so 7 becomes 000007.
    QTest::newRow("7") << 7 << "000007.bmp"
                       << "000007.txt";
    QTest::newRow("123") << 123 << "000123.bmp"
                         << "000123.txt";
    QTest::newRow("999999") << 999999 << "999999.bmp"
                            << "999999.txt";
    // A number wider than six digits keeps every digit rather than being cut.
    QTest::newRow("seven digits") << 1234567 << "1234567.bmp"
                                  << "1234567.txt";
}

void TestOutpic::names()
{
    QFETCH(int, n);
    QFETCH(QString, bitmap);
    QFETCH(QString, placement);
    QCOMPARE(pictureFileName(n), bitmap);
    QCOMPARE(placementFileName(n), placement);
    // The placements folder name is fixed, and it is checked once per row.
    QCOMPARE(placementsFolderName(), QStringLiteral("Placements"));
}

void TestOutpic::separator()
{
    const QString sep = QDir::separator();
    // A path without a final separator gets one native separator appended. A path that already
    // ends in one is only converted to native separators, so the separator is never doubled.
    QCOMPARE(withSeparator(QStringLiteral("/a/b")), QDir::toNativeSeparators("/a/b") + sep);
    QCOMPARE(withSeparator(QStringLiteral("/a/b/")), QDir::toNativeSeparators("/a/b/"));
}

void TestOutpic::placementBytes_data()
{
    QTest::addColumn<int>("px");
    QTest::addColumn<int>("py");
    QTest::addColumn<QByteArray>("bytes");
    // Each value is written in decimal followed by CR LF, and the same bytes must read back to the
    // same pair.
    QTest::newRow("negative") << -12 << 34 << QByteArray("-12\r\n34\r\n");
    QTest::newRow("zero") << 0 << 0 << QByteArray("0\r\n0\r\n");
    // The ends of the signed 16-bit range survive the round trip.
    QTest::newRow("extremes") << -32768 << 32767 << QByteArray("-32768\r\n32767\r\n");
}

void TestOutpic::placementBytes()
{
    QFETCH(int, px);
    QFETCH(int, py);
    QFETCH(QByteArray, bytes);
    QCOMPARE(placementText(px, py), bytes);
    const auto back = parsePlacementText(bytes);
    QVERIFY(back);
    QCOMPARE(int(back->px), px);
    QCOMPARE(int(back->py), py);
}

void TestOutpic::parsePlacement_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("px");
    QTest::addColumn<int>("py");
    QTest::newRow("CR LF") << QByteArray("-12\r\n34\r\n") << true << -12 << 34;
    QTest::newRow("LF") << QByteArray("5\n6\n") << true << 5 << 6;
    QTest::newRow("CR") << QByteArray("5\r6\r") << true << 5 << 6;
    // A last line without a line break still counts.
    QTest::newRow("no final break") << QByteArray("5\r\n6") << true << 5 << 6;
    // Line breaks may be mixed within one file, and anything after the second line is ignored.
    QTest::newRow("mixed, third line ignored") << QByteArray("1\n2\r\n3") << true << 1 << 2;
    // An empty second line still makes a valid placement and reads as 0.
    QTest::newRow("empty second line") << QByteArray("7\r\n\r\n") << true << 7 << 0;
    // Each CR ends a line, so the second CR closes an empty second line, which reads as 0.
    QTest::newRow("CR CR is two lines") << QByteArray("7\r\r") << true << 7 << 0;
    // Parsing is lenient: "-12 " reads as 12 and "3x" reads as 3, as this row expects.
    QTest::newRow("lenient: sign lost") << QByteArray("-12 \r\n3x\r\n") << true << 12 << 3;
    // A leading $ or 0x marks hexadecimal, so $10 is 16 and -0x10 is -16.
    QTest::newRow("hex") << QByteArray("$10\r\n-0x10\r\n") << true << 16 << -16;
    // Only the low 16 bits are kept. 70000 - 65536 gives 4464. -70000 + 131072 gives 61072, which
    // as a signed 16-bit value is -4464.
    QTest::newRow("low 16 bits") << QByteArray("70000\r\n-70000\r\n") << true << 4464 << -4464;
    // The UTF-8 signature bytes before the first line are skipped.
    QTest::newRow("UTF-8 signature") << QByteArray("\xEF\xBB\xBF-3\r\n4\r\n") << true << -3 << 4;
    // Fewer than two lines gives no placement, whether or not the single line ends in a break.
    QTest::newRow("one line") << QByteArray("5\r\n") << false << 0 << 0;
    QTest::newRow("one line, no break") << QByteArray("5") << false << 0 << 0;
    QTest::newRow("empty") << QByteArray() << false << 0 << 0;
}

void TestOutpic::parsePlacement()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, ok);
    QFETCH(int, px);
    QFETCH(int, py);
    const auto p = parsePlacementText(bytes);
    // The values are checked only when a placement was expected.
    QCOMPARE(p.has_value(), ok);
    if (ok) {
        QCOMPARE(int(p->px), px);
        QCOMPARE(int(p->py), py);
    }
}

void TestOutpic::placementFile()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // An empty path is reported as Missing, the same as a file that does not exist.
    QCOMPARE(readPlacementFile(QString()).status, PlacementFile::Missing);
    QCOMPARE(readPlacementFile(dir.filePath("none.txt")).status, PlacementFile::Missing);
    QVERIFY(touch(dir.filePath("short.txt"), "5\r\n"));
    const PlacementFile shortFile = readPlacementFile(dir.filePath("short.txt"));
    QCOMPARE(shortFile.status, PlacementFile::TooShort);
    // The TooShort error text names the file it read.
    QVERIFY(shortFile.error.contains("short.txt"));
    QVERIFY(touch(dir.filePath("good.txt"), "-1\r\n2\r\n"));
    const PlacementFile good = readPlacementFile(dir.filePath("good.txt"));
    QCOMPARE(good.status, PlacementFile::Read);
    QCOMPARE(int(good.placement.px), -1);
    QCOMPARE(int(good.placement.py), 2);
}

void TestOutpic::pictureList_data()
{
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QStringList>("pictures");
    QTest::newRow("case-insensitive order")
        << QStringList{"b.bmp", "A.bmp", "c.bmp"} << QStringList{"A.bmp", "b.bmp", "c.bmp"};
    QTest::newRow("numbered") << QStringList{"000010.bmp", "000002.bmp", "000001.bmp"}
                              << QStringList{"000001.bmp", "000002.bmp", "000010.bmp"};
    QTest::newRow("extension in any case")
        << QStringList{"x.BMP", "y.Bmp", "z.bmp"} << QStringList{"x.BMP", "y.Bmp", "z.bmp"};
    QTest::newRow("other files left out")
        << QStringList{"a.bmp", "a.txt", "b.bmp.txt", "c.png", "bmp"} << QStringList{"a.bmp"};
    QTest::newRow("exact name breaks ties")
        << QStringList{"a.bmp", "A.bmp", "A.BMP"} << QStringList{"A.BMP", "A.bmp", "a.bmp"};
    QTest::newRow("hidden files left out")
        << QStringList{".hidden.bmp", "shown.bmp"} << QStringList{"shown.bmp"};
    QTest::newRow("empty folder") << QStringList{} << QStringList{};
}

void TestOutpic::pictureList()
{
    QFETCH(QStringList, files);
    QFETCH(QStringList, pictures);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    for (const QString &f : files)
        QVERIFY(touch(dir.filePath(f)));
    // A folder is never a picture, whatever its name.
    QVERIFY(QDir(dir.path()).mkdir("folder.bmp"));
    const PictureFolder folder(dir.path());
    QVERIFY(folder.exists());
    QCOMPARE(folder.pictures(), pictures);
    // The folder's path ends in a native separator, so the tests below append file names to it
    // directly.
    QVERIFY(folder.path().endsWith(QDir::separator()));
}

void TestOutpic::pngPictureList_data()
{
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QStringList>("pictures");
    QTest::addColumn<bool>("png"); // the folder's picture type
    QTest::addColumn<QStringList>("ignored");
    // With no bitmap present, the folder's type is PNG, and .png is matched in any case.
    QTest::newRow("PNG folder") << QStringList{"b.png", "A.PNG", "c.txt", "d.Png"}
                                << QStringList{"A.PNG", "b.png", "d.Png"} << true << QStringList{};
    QTest::newRow("PNGs beside a bitmap left out")
        << QStringList{"b.png", "z.BMP", "a.PNG"} << QStringList{"z.BMP"} << false
        << QStringList{"a.PNG", "b.png"};
    QTest::newRow("a hidden bitmap does not count")
        << QStringList{".h.bmp", "a.png"} << QStringList{"a.png"} << true << QStringList{};
    QTest::newRow("bitmaps alone") << QStringList{"a.bmp"} << QStringList{"a.bmp"} << false
                                   << QStringList{};
}

void TestOutpic::pngPictureList()
{
    QFETCH(QStringList, files);
    QFETCH(QStringList, pictures);
    QFETCH(bool, png);
    QFETCH(QStringList, ignored);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    for (const QString &f : files)
        QVERIFY(touch(dir.filePath(f)));
    // A folder is never a picture: this one neither makes a bitmap folder.
    QVERIFY(QDir(dir.path()).mkdir("folder.bmp"));
    const PictureFolder folder(dir.path());
    QCOMPARE(folder.pictures(), pictures);
    QCOMPARE(folder.pictureType(), png ? PictureType::Png : PictureType::Bmp);
    QCOMPARE(folder.ignoredPictures(), ignored);
    // Numbered pictures are looked for by the folder's type.
    QVERIFY(touch(dir.filePath("000001.png")));
    // A fresh folder is built after 000001.png is added. Number 1 is found only when the folder's
    // type is PNG; a bitmap folder gives an empty string.
    QCOMPARE(PictureFolder(dir.path()).numberedPicture(1),
             png ? folder.path() + "000001.png" : QString());
}

void TestOutpic::caseInsensitiveLookup()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QDir d(dir.path());
    QVERIFY(d.mkdir("PLACEMENTS"));
    QVERIFY(touch(dir.filePath("000003.BMP")));
    QVERIFY(touch(dir.filePath("000004.bmp")));
    QVERIFY(touch(dir.filePath("000004.Bmp")));
    QVERIFY(touch(dir.filePath("pic.bmp")));
    QVERIFY(touch(dir.filePath("PLACEMENTS/PIC.TXT")));
    QVERIFY(touch(dir.filePath("PLACEMENTS/000003.Txt")));
    const PictureFolder folder(dir.path());
    const QString sep = QDir::separator();
    // Number 3 finds 000003.BMP although its extension differs in case.
    QCOMPARE(folder.numberedPicture(3), folder.path() + "000003.BMP");
    // The exact name wins over a name that differs only in case.
    QCOMPARE(folder.numberedPicture(4), folder.path() + "000004.bmp");
    // A number with no file gives an empty string.
    QCOMPARE(folder.numberedPicture(5), QString());
    // The placements folder is found ignoring case. It is returned with its on-disk name and a
    // final separator.
    QCOMPARE(folder.placementsFolder(), folder.path() + "PLACEMENTS" + sep);
    // A picture's placement file is its base name with .txt, looked up ignoring case in the
    // placements folder. A picture with none gives an empty string.
    QCOMPARE(folder.placementFileFor("pic.bmp"), folder.path() + "PLACEMENTS" + sep + "PIC.TXT");
    QCOMPARE(folder.placementFileFor("nothing.bmp"), QString());
    // In placement-only mode the chosen folder is the placements folder itself.
    const PictureFolder placements(dir.filePath("PLACEMENTS"));
    // Number 3 finds 000003.Txt although its extension differs in case.
    QCOMPARE(placements.numberedPlacement(3), placements.path() + "000003.Txt");

    // An exactly named Placements folder is preferred.
    QVERIFY(d.mkdir("Placements"));
    QVERIFY(touch(dir.filePath("Placements/pic.txt")));
    const PictureFolder again(dir.path());
    // With both spellings present, a fresh folder takes Placements and its pic.txt rather than
    // PLACEMENTS/PIC.TXT.
    QCOMPARE(again.placementFileFor("pic.bmp"), again.path() + "Placements" + sep + "pic.txt");
}

void TestOutpic::missingFolder()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // A folder that does not exist reports this through exists() and an error naming the path. It
    // lists no pictures and finds no placement files.
    const PictureFolder folder(dir.filePath("gone"));
    QVERIFY(!folder.exists());
    QVERIFY(folder.error().contains("gone"));
    QVERIFY(folder.pictures().isEmpty());
    QCOMPARE(folder.placementFileFor("a.bmp"), QString());
}

QTEST_GUILESS_MAIN(TestOutpic)
#include "tst_outpic.moc"

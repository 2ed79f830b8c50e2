// wiltool export and import: exit status, the refusal texts of the windows on stderr, and what
// lands in the library.

#include "folderfixture.h"
#include "outpic.h"
#include "wilfixture.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace folderfixture;

// Runs the wiltool executable once per data row against a freshly built folder of files, then
// checks its exit status, its stderr and the library and export folder it leaves behind.
class TestWiltoolFolder : public QObject
{
    Q_OBJECT
  private slots:
    void initTestCase();
    void commands_data();
    void commands();

  private:
    // Path read from the WILTOOL environment variable; every row starts the child process from it.
    QString m_wiltool;
};

void TestWiltoolFolder::initTestCase()
{
    m_wiltool = qEnvironmentVariable("WILTOOL");
    // A QSKIP in initTestCase skips every row of commands, so a build without the tool passes
    // instead of failing each row.
    if (m_wiltool.isEmpty() || !QFileInfo(m_wiltool).isExecutable())
        QSKIP("WILTOOL does not name the wiltool executable");
}

// Each row gives the arguments with placeholder words, the exit status, a piece of text stderr
// must contain (empty: stderr must be empty on success), the library's count afterwards and the
// bitmaps exported.
void TestWiltoolFolder::commands_data()
{
    // Words LIB, IN (three numbered pictures with placement files), PL (its Placements) and
    // OUT (a folder that does not exist yet) stand for paths.
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("stderrText");
    QTest::addColumn<int>("count");    // the library's count afterwards
    QTest::addColumn<int>("exported"); // bitmaps in OUT afterwards, -1: OUT must not exist
    // One shared text for every refused number or range; rows match it by containment, so the tool
    // may add to it.
    const QString number = editmsg::badNumber();
    // The library starts with six images, so six is the count wherever the tool refuses or only
    // exports.
    QTest::newRow("export all into a new folder")
        << QStringList{"export", "LIB", "OUT"} << 0 << "" << 6 << 6;
    QTest::newRow("export a range")
        << QStringList{"export", "LIB", "OUT", "--range", "2-$3"} << 0 << "" << 6 << 2;
    // -5-99 reaches past both ends of a six-image library and still exports all six.
    QTest::newRow("export clamps")
        << QStringList{"export", "LIB", "OUT", "--range", "-5-99"} << 0 << "" << 6 << 6;
    QTest::newRow("export, reversed range")
        << QStringList{"export", "LIB", "OUT", "--range", "4-1"} << 1 << number << 6 << -1;
    QTest::newRow("export, range not a number")
        << QStringList{"export", "LIB", "OUT", "--range", "a-b"} << 1 << number << 6 << -1;
    QTest::newRow("export, no library")
        << QStringList{"export", "OUT/none.wil", "OUT"} << 1 << "none.wil" << 6 << -1;
    QTest::newRow("export, usage") << QStringList{"export", "LIB"} << 2 << "usage" << 6 << -1;
    QTest::newRow("export PNG")
        << QStringList{"export", "LIB", "OUT", "--format", "png"} << 0 << "" << 6 << 6;
    QTest::newRow("export, unknown format")
        << QStringList{"export", "LIB", "OUT", "--format", "gif"} << 2 << "bmp or png" << 6 << -1;
    // Appending IN's three pictures to six images gives 6 + 3 = 9.
    QTest::newRow("append") << QStringList{"import", "LIB", "IN", "--append"} << 0 << "" << 9 << -1;
    QTest::newRow("append, fixed placement")
        << QStringList{"import", "LIB", "IN", "--append", "--xy", "-3,7"} << 0 << "" << 9 << -1;
    QTest::newRow("insert") << QStringList{"import", "LIB", "IN", "--insert", "0"} << 0 << "" << 9
                            << -1;
    // Position 6 equals the count of a six-image library, and the tool refuses it, leaving six
    // images.
    QTest::newRow("insert past the last")
        << QStringList{"import", "LIB", "IN", "--insert", "6"} << 1 << number << 6 << -1;
    QTest::newRow("replace") << QStringList{"import", "LIB", "IN", "--replace", "3-5"} << 0 << ""
                             << 6 << -1;
    // Range 1-4 covers four images while IN holds only three pictures; the expected text is the
    // window's own refusal.
    QTest::newRow("replace, too few pictures")
        << QStringList{"import", "LIB", "IN", "--replace", "1-4"} << 1
        << QStringLiteral("图片数目不够！") << 6 << -1;
    QTest::newRow("pixels") << QStringList{"import", "LIB", "IN", "--pixels", "0-2"} << 0 << "" << 6
                            << -1;
    QTest::newRow("placements") << QStringList{"import", "LIB", "PL", "--placements", "0-2"} << 0
                                << "" << 6 << -1;
    QTest::newRow("placements, bad range")
        << QStringList{"import", "LIB", "PL", "--placements", "0-6"} << 1
        << QStringLiteral("请输入正确的格式") << 6 << -1;
    // With --xy fixing the placement, a folder that does not exist is not refused, unlike the
    // "folder gone" row.
    QTest::newRow("fixed placements")
        << QStringList{"import", "LIB", "NOWHERE", "--placements", "1-2", "--xy", "4,5"} << 0 << ""
        << 6 << -1;
    QTest::newRow("folder gone") << QStringList{"import", "LIB", "NOWHERE", "--append"} << 1
                                 << "NOWHERE" << 6 << -1;
    QTest::newRow("no mode") << QStringList{"import", "LIB", "IN"} << 2 << "usage" << 6 << -1;
    QTest::newRow("two modes") << QStringList{"import", "LIB", "IN", "--append", "--insert", "0"}
                               << 2 << "usage" << 6 << -1;
    // PNGIN holds three numbered PNGs with placement files; MIXED two bitmaps and a PNG.
    QTest::newRow("append a PNG folder")
        << QStringList{"import", "LIB", "PNGIN", "--append"} << 0 << "" << 9 << -1;
    QTest::newRow("pixels from a PNG folder")
        << QStringList{"import", "LIB", "PNGIN", "--pixels", "0-2"} << 0 << "" << 6 << -1;
    // MIXED holds two bitmaps and a PNG, so the PNG is noted and skipped: append gives 6 + 2 = 8
    // and create gives a library of 2.
    const QString ignored = "wiltool: note: 1 PNG picture(s) ignored";
    QTest::newRow("append, PNG beside bitmaps noted")
        << QStringList{"import", "LIB", "MIXED", "--append"} << 0 << ignored << 8 << -1;
    QTest::newRow("create, PNG beside bitmaps noted")
        << QStringList{"create", "LIB", "MIXED"} << 0 << ignored << 2 << -1;
    QTest::newRow("bad --xy") << QStringList{"import", "LIB", "IN", "--append", "--xy", "1"} << 2
                              << "usage" << 6 << -1;
}

void TestWiltoolFolder::commands()
{
    QFETCH(QStringList, args);
    QFETCH(int, exitCode);
    QFETCH(QString, stderrText);
    QFETCH(int, count);
    QFETCH(int, exported);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The library of six images that every row runs against and counts afterwards.
    const QString library = makeSomeLibrary(dir.path(), 6, 2);
    const QString in = dir.filePath("IN");
    const QVector<QImage> pictures = somePictures(3, 9);
    for (int i = 0; i < 3; ++i) {
        QVERIFY(writePicture(in + "/" + outpic::pictureFileName(i), pictures[i]));
        // IN's placement text for picture i is built from 10 * i and -i, PNGIN's from i and 2 * i;
        // MIXED gets no Placements folder.
        QVERIFY(writeText(in + "/Placements/" + outpic::placementFileName(i),
                          outpic::placementText(10 * i, -i)));
    }
    const QString pngIn = dir.filePath("PNGIN");
    const QString mixed = dir.filePath("MIXED");
    for (int i = 0; i < 3; ++i) {
        QVERIFY(writePicture(pngIn + "/" + outpic::pictureFileName(i, outpic::PictureType::Png),
                             pictures[i]));
        QVERIFY(writeText(pngIn + "/Placements/" + outpic::placementFileName(i),
                          outpic::placementText(i, 2 * i)));
        QVERIFY(writePicture(mixed + "/" + outpic::pictureFileName(i, i < 2
                                                                           ? outpic::PictureType::Bmp
                                                                           : outpic::PictureType::Png),
                             pictures[i]));
    }
    const QString out = dir.filePath("OUT");
    // Placeholders become paths inside the temporary folder; startsWith maps "OUT/none.wil" too,
    // so the missing library lies inside OUT.
    for (QString &a : args) {
        if (a == "LIB")
            a = library;
        else if (a == "IN" || a == "NOWHERE" || a == "PNGIN" || a == "MIXED")
            a = dir.filePath(a);
        else if (a == "PL")
            a = in + "/Placements";
        else if (a.startsWith("OUT"))
            a = dir.filePath(a);
    }
    QProcess tool;
    // A private runtime folder, so that the platform never complains on stderr.
    QTemporaryDir runtime;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_RUNTIME_DIR", runtime.path());
    tool.setProcessEnvironment(env);
    tool.start(m_wiltool, args);
    // Waits up to 60 s; a tool that hangs fails the row rather than the whole run.
    QVERIFY(tool.waitForFinished(60000));
    const QString err = QString::fromUtf8(tool.readAllStandardError());
    QCOMPARE(tool.exitCode(), exitCode);
    if (!stderrText.isEmpty())
        QVERIFY2(err.contains(stderrText), qPrintable(err));
    // A success may print only the expected note, as a single line; any failure, usage errors
    // included, must print exactly one line.
    if (exitCode == 0) // nothing on stderr but an expected note
        QVERIFY2(stderrText.isEmpty() ? err.isEmpty() : err.count(u'\n') == 1, qPrintable(err));
    else
        QCOMPARE(err.count(u'\n'), 1);
    // Both the .wil and the .wix count must match, so a tool that updates only one file fails.
    const Library after = readLibrary(library);
    QCOMPARE(after.wilCount, count);
    QCOMPARE(after.wixCount, count);
    // Rows with -1 prove that a refused export creates no OUT folder at all.
    if (exported < 0)
        QVERIFY(!QFileInfo::exists(out));
    else
        QCOMPARE(outpic::PictureFolder(out).pictures().size(), exported);
    // Only the PNG export row has the word "png" as an argument of its own, since PNGIN has
    // already been replaced by a path.
    if (args.contains("png"))
        QCOMPARE(outpic::PictureFolder(out).pictureType(), outpic::PictureType::Png);
}

QTEST_GUILESS_MAIN(TestWiltoolFolder)
#include "tst_wiltoolfolder.moc"

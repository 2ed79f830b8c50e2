// New images stored compressed (wiltool's --compress, the windows' check box): the same pixels
// and placements as the records written without it, in the compressed layout, in a library the
// checker passes, and in less room.

#include "addoneform.h"
#include "addpicform.h"
#include "fakeeditorhost.h"
#include "folderfixture.h"
#include "mywil.h"
#include "newform.h"
#include "outpic.h"
#include "samplelibrary.h"

#include <QCheckBox>
#include <QPushButton>
#include <QRadioButton>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace folderfixture;

namespace {

// What one library image reads back as: its decoded pixels, its placement offsets and the record
// kind inspectRecord reports, so the runs with and without --compress can be compared image by
// image.
struct Shown
{
    QImage image;
    qint16 px = 0;
    qint16 py = 0;
    RecordInfo::Kind kind = RecordInfo::Invalid;
};

// Reads every image of the library at `path` in order. A library that openWil cannot open gives an
// empty list, which sameImagesCompressed then fails through its non-empty check.
QList<Shown> showAll(const QString &path)
{
    TWIL wil;
    QList<Shown> out;
    if (!openWil(wil, path))
        return out;
    for (int n = 0; n < wil.ImageCount(); ++n) {
        // px and py are taken from the reader right after LoadBitmap(n), as the placement of image
        // n, so these two steps keep this order.
        const QImage image = wil.LoadBitmap(n);
        out.append({image, qint16(wil.px), qint16(wil.py), wil.inspectRecord(n).kind});
    }
    return out;
}

} // namespace

class TestCompressNew : public QObject
{
    Q_OBJECT
  private slots:
    void initTestCase();
    void sameImagesCompressed_data();
    void sameImagesCompressed();
    void spritesTakeLessRoom();
    void windowsCompressWhenChecked_data();
    void windowsCompressWhenChecked();

  private:
    // wiltool with `args`; its exit status, stdout and stderr.
    int run(const QStringList &args, QString *out = nullptr, QString *err = nullptr);

    // Set once in initTestCase from the WILTOOL environment variable; run() starts this path.
    QString m_wiltool;
};

void TestCompressNew::initTestCase()
{
    m_wiltool = qEnvironmentVariable("WILTOOL");
    // QSKIP in initTestCase skips every test function of the class, so without a usable executable
    // nothing runs.
    if (m_wiltool.isEmpty() || !QFileInfo(m_wiltool).isExecutable())
        QSKIP("WILTOOL does not name the wiltool executable");
}

int TestCompressNew::run(const QStringList &args, QString *out, QString *err)
{
    QProcess tool;
    // A private runtime folder, so that the platform never complains on stderr.
    QTemporaryDir runtime;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_RUNTIME_DIR", runtime.path());
    tool.setProcessEnvironment(env);
    tool.start(m_wiltool, args);
    // A tool still running after 60 seconds gives -1, which no comparison with 0 accepts; its
    // output is then not read.
    if (!tool.waitForFinished(60000))
        return -1;
    if (out)
        *out = QString::fromUtf8(tool.readAllStandardOutput());
    if (err)
        *err = QString::fromUtf8(tool.readAllStandardError());
    return tool.exitCode();
}

void TestCompressNew::sameImagesCompressed_data()
{
    // LIB: six images; IN: three pictures (the first 5 x 3, a width no multiple of 4) with
    // placement files; PIC: one picture 7 x 5; NEW: a library that does not exist yet.
    // `added`: the images the command writes, which only --compress makes compressed.
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QList<int>>("added");
    // `added` holds positions in the resulting library: three appended after six images land at 6
    // to 8, three inserted at 2 take 2 to 4, and replacing 3-5 keeps them at 3 to 5.
    QTest::newRow("import append")
        << QStringList{"import", "LIB", "IN", "--append"} << QList<int>{6, 7, 8};
    QTest::newRow("import insert")
        << QStringList{"import", "LIB", "IN", "--insert", "2"} << QList<int>{2, 3, 4};
    QTest::newRow("import replace, fixed placement")
        << QStringList{"import", "LIB", "IN", "--replace", "3-5", "--xy", "-4,9"}
        << QList<int>{3, 4, 5};
    QTest::newRow("import pixels")
        << QStringList{"import", "LIB", "IN", "--pixels", "0-2"} << QList<int>{0, 1, 2};
    // Without --insert-at the one picture lands after the six images, at 6.
    QTest::newRow("add append") << QStringList{"add", "LIB", "PIC", "--xy", "-5,11"}
                                << QList<int>{6};
    QTest::newRow("add insert") << QStringList{"add", "LIB", "PIC", "--insert-at", "1"}
                                << QList<int>{1};
    // NEW is turned into new.wil inside each copy's folder by the test body, and that new file is
    // the one read back.
    QTest::newRow("create") << QStringList{"create", "NEW", "IN"} << QList<int>{0, 1, 2};
}

void TestCompressNew::sameImagesCompressed()
{
    QFETCH(QStringList, args);
    QFETCH(QList<int>, added);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString in = dir.filePath("IN");
    const QVector<QImage> pictures = somePictures(3, 9);
    for (int i = 0; i < 3; ++i) {
        QVERIFY(writePicture(in + "/" + outpic::pictureFileName(i), pictures[i]));
        // Each picture gets its own offsets, 10 * i - 3 and 5 - i, that is (-3, 5), (7, 4) and
        // (17, 3), so a placement taken from the wrong picture shows up in the px and py
        // comparison.
        QVERIFY(writeText(in + "/Placements/" + outpic::placementFileName(i),
                          outpic::placementText(10 * i - 3, 5 - i)));
    }
    const QString picture = dir.filePath("pic.bmp");
    QVERIFY(writePicture(picture, gridPicture(7, 5, 4, true)));

    // The same command on two copies of one library, once with --compress.
    QList<QList<Shown>> results;
    QString compressedLibrary;
    // The plain run comes first, so results[0] is plain and results[1] packed; compressedLibrary
    // ends up holding the packed target.
    for (const bool compress : {false, true}) {
        const QString copy = dir.filePath(compress ? "packed" : "plain");
        QVERIFY(QDir().mkpath(copy));
        // Each copy gets its own library from makeSomeLibrary with the same arguments, so neither
        // run sees the other's writes.
        const QString library = makeSomeLibrary(copy, 6, 2);
        const QString target = args[1] == "NEW" ? copy + "/new.wil" : library;
        QStringList command = args;
        command[1] = target;
        // The anchored patterns replace only whole IN and PIC arguments, leaving option values
        // such as 3-5 or -4,9 untouched.
        command.replaceInStrings(QRegularExpression("^IN$"), in);
        command.replaceInStrings(QRegularExpression("^PIC$"), picture);
        if (compress)
            command << "--compress";
        QString err;
        QCOMPARE(run(command, nullptr, &err), 0);
        // Any stderr output fails the row, which is why run() gives the tool its own runtime
        // folder.
        QVERIFY2(err.isEmpty(), qPrintable(err));
        results.append(showAll(target));
        compressedLibrary = target;
    }
    const QList<Shown> &plain = results[0];
    const QList<Shown> &packed = results[1];
    QVERIFY(!plain.isEmpty());
    QCOMPARE(packed.size(), plain.size());
    // In the packed library every image must be compressed, the old ones included. In the plain
    // library, each image listed in `added` must not be compressed, which shows it was --compress
    // that packed it.
    for (int n = 0; n < plain.size(); ++n) {
        const QString d = difference(packed[n].image, plain[n].image);
        QVERIFY2(d.isEmpty(), qPrintable(QStringLiteral("image %1: %2").arg(n).arg(d)));
        QCOMPARE(packed[n].px, plain[n].px);
        QCOMPARE(packed[n].py, plain[n].py);
        QCOMPARE(packed[n].kind, RecordInfo::Compressed);
        if (added.contains(n))
            QVERIFY(plain[n].kind != RecordInfo::Compressed);
    }

    QString report;
    // A zero exit status is not enough; the check report must also state no problems and no
    // warnings.
    QCOMPARE(run({"check", compressedLibrary}, &report), 0);
    QVERIFY2(report.contains(QStringLiteral(", 0 problems, 0 warnings")), qPrintable(report));
}

void TestCompressNew::spritesTakeLessRoom()
{
    // A walk cycle of 96 x 128 figures on black: 24,584 bytes a 16-bit record.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString in = dir.filePath("walk");
    // Eight frames; frame / 3 and frame % 3 give the pairs (0,0), (0,1), (0,2), (1,0), (1,1),
    // (1,2), (2,0) and (2,1).
    for (int frame = 0; frame < 8; ++frame)
        QVERIFY(writePicture(in + "/" + outpic::pictureFileName(frame),
                             sample::walker(96, 128, frame / 3, frame % 3)));
    const QString plain = dir.filePath("plain.wil");
    const QString packed = dir.filePath("packed.wil");
    QCOMPARE(run({"create", plain, in}), 0);
    QCOMPARE(run({"create", packed, in, "--compress"}), 0);
    const qint64 plainSize = QFileInfo(plain).size();
    const qint64 packedSize = QFileInfo(packed).size();
    // The plain library must exceed eight full 16-bit records, 8 x 24,584 = 196,672 bytes, and the
    // compressed one must take less than a third of the plain size.
    QVERIFY2(plainSize > 8 * 24584 && packedSize * 3 < plainSize,
             qPrintable(QStringLiteral("%1 bytes, %2 compressed").arg(plainSize).arg(packedSize)));
}

void TestCompressNew::windowsCompressWhenChecked_data()
{
    // `window` picks the form: import uses TFormadd, create uses TFormnew, and append and insert
    // use TFormaddone.
    QTest::addColumn<QString>("window");
    QTest::addColumn<bool>("checked");
    QTest::newRow("import") << "import" << true;
    QTest::newRow("import, not checked") << "import" << false;
    QTest::newRow("add one, append") << "append" << true;
    QTest::newRow("add one, insert") << "insert" << true;
    QTest::newRow("add one, insert, not checked") << "insert" << false;
    QTest::newRow("create") << "create" << true;
    QTest::newRow("create, not checked") << "create" << false;
}

void TestCompressNew::windowsCompressWhenChecked()
{
    QFETCH(QString, window);
    QFETCH(bool, checked);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // Three images, so an appended image lands at 3, the default of `image` below.
    const QString library = makeSomeLibrary(dir.path(), 3, 2);
    const QString in = dir.filePath("IN");
    const QString picture = in + "/" + outpic::pictureFileName(0);
    QVERIFY(writePicture(picture, gridPicture(5, 3, 8)));
    FakeEditorHost host;
    QVERIFY(host.open(library));
    // The insert case below expects its new image at position 1, the same as this current image.
    host.current = 1;

    // The library's images are compressed already: only the new one tells.
    QString target = library;
    int image = 3;
    if (window == "import") {
        TFormadd form(host);
        form.show();
        // The scripted answer is queued before the click that opens the file dialog, which
        // consumes answers in order.
        host.scripted.fileAnswers << in;
        QTest::mouseClick(form.suiButton1, Qt::LeftButton);
        // The box is set after the folder is chosen and before suiButton2 starts the work, so its
        // state at that click is what counts.
        form.compressNewImages->setChecked(checked);
        QTest::mouseClick(form.suiButton2, Qt::LeftButton);
    } else if (window == "create") {
        TFormnew form(host);
        form.show();
        target = dir.filePath("made.wil");
        image = 0;
        // create asks twice, first for the picture folder on suiButton1 and then for the library
        // name on suiButton4, each answer queued just before its click.
        host.scripted.fileAnswers << in;
        QTest::mouseClick(form.suiButton1, Qt::LeftButton);
        host.scripted.fileAnswers << target;
        QTest::mouseClick(form.suiButton4, Qt::LeftButton);
        form.compressNewImages->setChecked(checked);
        QTest::mouseClick(form.suiButton2, Qt::LeftButton);
    } else {
        TFormaddone form(host);
        form.show();
        host.scripted.fileAnswers << picture;
        QTest::mouseClick(form.suiButton1, Qt::LeftButton);
        if (window == "insert") {
            form.RabtnInsert->setChecked(true);
            image = 1;
        }
        form.compressNewImages->setChecked(checked);
        QTest::mouseClick(form.suiButton2, Qt::LeftButton);
    }
    // No error text and exactly one information text: the operation ran once and reported success.
    QVERIFY2(host.errorTexts().isEmpty(), qPrintable(host.errorTexts().join(u'\n')));
    QCOMPARE(host.infoTexts().size(), 1);

    TWIL wil;
    QVERIFY(openWil(wil, target));
    // Adding to the three-image library gives 4 images; a new library holds only the one picture
    // in IN.
    QCOMPARE(wil.ImageCount(), target == library ? 4 : 1);
    // The new record's kind must follow the check box both ways: compressed when checked, not
    // compressed when unchecked.
    QCOMPARE(wil.inspectRecord(image).kind == RecordInfo::Compressed, checked);
}

QTEST_MAIN(TestCompressNew)
#include "tst_compressnew.moc"

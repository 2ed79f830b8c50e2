/*
 * Tests saveImageAsBitmap against a three-image library that init writes into a temporary folder
 * and opens in m_wil before every test function and every data row. The successful save must write
 * exactly the 16-bit bitmap encoding of the picture the component decodes. Each refused row
 * expects a given status and detail text. In every refused row, the target's existence and the
 * library's bytes must stay exactly as they were.
 */
#include "editing/imagesave.h"
#include "library/mywil.h"
#include "wilfixture.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace wilfixture;

// Image 0 decodes; image 1 claims more pixels than any image may have; image 2's pixel block
// uses a method no decoder knows, so the component keeps the picture of the image before.
class TestImageSave : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void savesTheDecodedImage();
    void refused_data();
    void refused();

private:
    QTemporaryDir m_dir;
    QString m_library;
    TWIL m_wil;
};

// Runs before each test and each data row, so every case sees a freshly written library; the same
// m_wil persists across rows, hence closing it before pointing it at the file again.
void TestImageSave::init()
{
    QVERIFY(m_dir.isValid());
    LibraryBuilder b;
    b.add(compressedRecord(patternImage(7, 5), 2, 3));
    // 8196 by 1 pixels; the "too large" row expects the refusal detail to name these dimensions.
    b.add(compressedRecord(patternImage(8196, 1), 0, 0));
    Compressed unknown;
    unknown.width = 32;
    unknown.height = 32;
    unknown.pixels = QVector<quint16>(32 * 32, 0x1234);
    // The method value that makes image 2 undecodable.
    unknown.method = 1;
    b.add(compressedRecord(unknown));
    m_library = b.write(m_dir.path());
    if (m_wil.isOpen())
        m_wil.Close();
    m_wil.FileName = m_library;
    m_wil.Open();
    QVERIFY(m_wil.isOpen());
}

void TestImageSave::savesTheDecodedImage()
{
    const QString path = m_dir.filePath(QStringLiteral("out.png")); // a bitmap whatever the name
    const ImageSaveResult saved = saveImageAsBitmap(m_wil, 0, path);
    QVERIFY(saved.ok());
    const QByteArray bytes = readFile(path);
    // The file must match encodeBitmap16 of what LoadBitmap(0) returns, so the save goes through
    // the same decode the component does.
    QCOMPARE(bytes, encodeBitmap16(m_wil.LoadBitmap(0)));
    QVERIFY(bytes.startsWith("BM"));
}

void TestImageSave::refused_data()
{
    QTest::addColumn<int>("image");
    QTest::addColumn<QString>("target");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("detail");
    QTest::newRow("over the library") << 0 << "test.wil" << int(ImageSaveResult::OwnFile) << "";
    QTest::newRow("over the index") << 0 << "test.WIX" << int(ImageSaveResult::OwnFile) << "";
    QTest::newRow("too large") << 1 << "out.bmp" << int(ImageSaveResult::TooLarge) << "8196 x 1 pixels";
    QTest::newRow("undecodable after a sound one")
        << 2 << "out.bmp" << int(ImageSaveResult::Undecodable) << "";
    QTest::newRow("missing folder") << 0 << "no/such/out.bmp" << int(ImageSaveResult::WriteFailed) << "";
}

void TestImageSave::refused()
{
    QFETCH(int, image);
    QFETCH(QString, target);
    QFETCH(int, status);
    QFETCH(QString, detail);
    // With image 0's picture loaded, a failed decode of image 2 leaves that picture in the
    // component; the undecodable row checks the save refuses instead of writing it.
    m_wil.LoadBitmap(0); // the component's picture is then another image's
    const QByteArray library = readFile(m_library);
    const QString path = m_dir.filePath(target);
    const bool existed = QFile::exists(path);

    const ImageSaveResult saved = saveImageAsBitmap(m_wil, image, path);

    QCOMPARE(int(saved.status), status);
    // Rows with an empty detail accept any text, since every string contains the empty one; a
    // WriteFailed result must still carry some detail.
    QVERIFY2(saved.detail.contains(detail), qPrintable(saved.detail));
    if (status == ImageSaveResult::WriteFailed)
        QVERIFY(!saved.detail.isEmpty());
    QCOMPARE(QFile::exists(path), existed);
    QCOMPARE(readFile(m_library), library);
}

QTEST_GUILESS_MAIN(TestImageSave)
#include "tst_imagesave.moc"

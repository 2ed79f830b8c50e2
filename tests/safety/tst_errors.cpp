// Edits that cannot be done: a library or index that refuses writes, a full disk, an index that
// is missing or shorter than its count, a folder that vanished, a picture that is not one, an
// inconsistent pair (negative counts, an entry beyond the end), too little free space. Each
// must say why in one message and leave both files (and the folder) exactly as they were.
#include "addone.h"
#include "addpic.h"
#include "del.h"
#include "fileio.h"
#include "folderfixture.h"
#include "mywil.h"
#include "new.h"
#include "outpic.h"
#include "pictureloader.h"
#include "recordsplice.h"
#include "wilfixture.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

using namespace wilfixture;

namespace {

// Each value names one way the pair, the pictures or the disk make an edit impossible. refusedEdit
// pairs a value with an Edit, arranges the condition before or while it runs, and then expects a
// failure with a message.
enum class Setup {
    OpenedReadOnly,  // the library could only be opened for reading
    // The first write to the library (the index) is refused, as when its permissions changed
    // after it was opened. (Were every later write refused too, putting the file back would
    // fail as well, and the journal would be left for the next Open.)
    LibraryRefuses,
    // Only the first operation on a file named test.WIX fails. Operations on any other file, and
    // later ones on the index, go through.
    IndexRefuses,
    FullDisk,        // the first write of all fails
    IndexMissing,
    IndexShort,      // the index holds fewer entries than its count
    FolderVanished,  // the picture or export folder is gone when the operation starts
    NotAPicture,     // the picture file holds text
    DamagedPicture,  // a bitmap cut short: its last rows are missing (in the folder: 000001.bmp)
    NegativeCount,   // the library's count is negative (the index's too, for a delete)
    EntryBeyondEnd,  // an entry points past the end of the file: an insert would wrap it
    // The free-space hook reports 1000 bytes, and every file operation fails as well. An edit that
    // writes before it checks the space still cannot change the pair.
    NoRoom,          // the disk has less free space than the edit needs
};

// Each value maps to exactly one call in the switch of refusedEdit. AppendOne, InsertOne and Load
// first pass their picture file through loadPicture, as the form does.
enum class Edit {
    AddBitmap,
    ReplaceGrowing,
    SetPx,
    SpliceInsert,
    BatchAppend,
    Export,
    AppendOne,
    InsertOne,
    Delete,
    Blank,
    Create,
    Load, // replacing the current image by a picture file
    // Splices written as a new pair beside the library and swapped in.
    SpliceInsertNewPair,
    BlankNewPair,
};

// Odd i gives an uncompressed 16-bit record and even i a compressed one, with sizes that vary with
// i. For example, i = 3 is uncompressed, 4 wide (4 * (1 + 0)) and 4 high (1 + 3), placed at (3,
// 7). i = 2 is compressed, 12 wide (4 + 4 * 2) and 4 high (2 + 2), placed at (2, 3).
QByteArray sampleRecord(int i)
{
    return i % 2 ? uncompressed16Record(patternImage(4 * (1 + i % 3), 1 + i % 4), qint16(i), 7)
                 : compressedRecord(patternImage(4 + 4 * (i % 4), 2 + i % 5), qint16(i), 3);
}

// Every file below `folder`, with its bytes.
QMap<QString, QByteArray> snapshot(const QString &folder)
{
    // Keys are paths relative to the top folder, joined with '/'. Hidden entries are included, so
    // a journal, marker or scratch folder left behind shows up as a new key. An empty subfolder
    // adds no key.
    QMap<QString, QByteArray> files;
    const QDir dir(folder);
    const auto entries =
        dir.entryInfoList(QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QFileInfo &info : entries) {
        if (info.isDir()) {
            const auto inner = snapshot(info.filePath());
            for (auto it = inner.begin(); it != inner.end(); ++it)
                files.insert(info.fileName() + u'/' + it.key(), it.value());
        } else {
            files.insert(info.fileName(), readFile(info.filePath()));
        }
    }
    return files;
}

} // namespace

// QTest::addColumn and QFETCH need both enums registered as metatypes.
Q_DECLARE_METATYPE(Setup)
Q_DECLARE_METATYPE(Edit)

class TestErrors : public QObject
{
    Q_OBJECT
  private slots:
    // The hooks and the splice way are process-wide. The new-pair rows change the splice way and
    // nothing else resets it, so each row is reset here before the next one runs.
    void cleanup()
    {
        fileio::setFaultHook({});
        fileio::setFreeSpaceHook({});
        setSpliceWay(SpliceWay::BySize);
    }
    void refusedEdit_data();
    void refusedEdit();
};

// Each row names one refusal and one edit. Only the listed combinations are run, not the full
// cross product.
void TestErrors::refusedEdit_data()
{
    QTest::addColumn<Setup>("setup");
    QTest::addColumn<Edit>("edit");
    auto row = [](const char *name, Setup s, Edit e) { QTest::newRow(name) << s << e; };
    row("read-only: AddBitmap", Setup::OpenedReadOnly, Edit::AddBitmap);
    row("read-only: SetImagePx", Setup::OpenedReadOnly, Edit::SetPx);
    row("read-only: batch append", Setup::OpenedReadOnly, Edit::BatchAppend);
    row("read-only: delete", Setup::OpenedReadOnly, Edit::Delete);
    row("read-only: blank", Setup::OpenedReadOnly, Edit::Blank);
    row("read-only: insert one", Setup::OpenedReadOnly, Edit::InsertOne);
    row("library refuses a write: AddBitmap", Setup::LibraryRefuses, Edit::AddBitmap);
    row("library refuses a write: splice", Setup::LibraryRefuses, Edit::SpliceInsert);
    row("library refuses a write: blank", Setup::LibraryRefuses, Edit::Blank);
    row("index refuses a write: AddBitmap", Setup::IndexRefuses, Edit::AddBitmap);
    row("index refuses a write: insert one", Setup::IndexRefuses, Edit::InsertOne);
    row("index refuses a write: delete", Setup::IndexRefuses, Edit::Delete);
    row("full disk: AddBitmap", Setup::FullDisk, Edit::AddBitmap);
    row("full disk: ReplaceBitmap", Setup::FullDisk, Edit::ReplaceGrowing);
    row("full disk: splice", Setup::FullDisk, Edit::SpliceInsert);
    row("full disk: batch append", Setup::FullDisk, Edit::BatchAppend);
    row("full disk: append one", Setup::FullDisk, Edit::AppendOne);
    row("full disk: insert one", Setup::FullDisk, Edit::InsertOne);
    row("full disk: delete", Setup::FullDisk, Edit::Delete);
    row("full disk: blank", Setup::FullDisk, Edit::Blank);
    row("full disk: create over the library", Setup::FullDisk, Edit::Create);
    row("index missing: AddBitmap", Setup::IndexMissing, Edit::AddBitmap);
    row("index missing: delete", Setup::IndexMissing, Edit::Delete);
    row("index missing: insert one", Setup::IndexMissing, Edit::InsertOne);
    row("index short: AddBitmap", Setup::IndexShort, Edit::AddBitmap);
    row("index short: splice", Setup::IndexShort, Edit::SpliceInsert);
    row("index short: insert one", Setup::IndexShort, Edit::InsertOne);
    row("index short: delete", Setup::IndexShort, Edit::Delete);
    row("folder vanished: batch append", Setup::FolderVanished, Edit::BatchAppend);
    row("folder vanished: export", Setup::FolderVanished, Edit::Export);
    row("folder vanished: create", Setup::FolderVanished, Edit::Create);
    row("not a picture: add one", Setup::NotAPicture, Edit::AppendOne);
    row("not a picture: load", Setup::NotAPicture, Edit::Load);
    row("damaged picture: add one", Setup::DamagedPicture, Edit::AppendOne);
    row("damaged picture: load", Setup::DamagedPicture, Edit::Load);
    row("damaged picture: batch append", Setup::DamagedPicture, Edit::BatchAppend);
    row("damaged picture: create", Setup::DamagedPicture, Edit::Create);
    row("negative count: AddBitmap", Setup::NegativeCount, Edit::AddBitmap);
    row("negative count: insert one", Setup::NegativeCount, Edit::InsertOne);
    row("negative count: batch append", Setup::NegativeCount, Edit::BatchAppend);
    row("negative counts: delete", Setup::NegativeCount, Edit::Delete);
    row("entry beyond the end: splice", Setup::EntryBeyondEnd, Edit::SpliceInsert);
    row("entry beyond the end: insert one", Setup::EntryBeyondEnd, Edit::InsertOne);
    row("entry beyond the end: delete", Setup::EntryBeyondEnd, Edit::Delete);
    row("no room: AddBitmap", Setup::NoRoom, Edit::AddBitmap);
    row("no room: ReplaceBitmap", Setup::NoRoom, Edit::ReplaceGrowing);
    row("no room: splice", Setup::NoRoom, Edit::SpliceInsert);
    row("no room: insert one", Setup::NoRoom, Edit::InsertOne);
    row("no room: delete", Setup::NoRoom, Edit::Delete);
    row("no room: blank", Setup::NoRoom, Edit::Blank);
    row("library refuses a write: splice, new pair", Setup::LibraryRefuses,
        Edit::SpliceInsertNewPair);
    row("index refuses a write: blank, new pair", Setup::IndexRefuses, Edit::BlankNewPair);
    row("full disk: splice, new pair", Setup::FullDisk, Edit::SpliceInsertNewPair);
    row("full disk: blank, new pair", Setup::FullDisk, Edit::BlankNewPair);
    row("index short: splice, new pair", Setup::IndexShort, Edit::SpliceInsertNewPair);
    row("no room: splice, new pair", Setup::NoRoom, Edit::SpliceInsertNewPair);
}

void TestErrors::refusedEdit()
{
    QFETCH(Setup, setup);
    QFETCH(Edit, edit);

    // Only the work folder (the pair) is compared afterwards. The pictures folder holds two
    // numbered pictures with their placement files, for the batch and create edits.
    QTemporaryDir dir;
    const QString work = dir.filePath(QStringLiteral("work"));
    const QString pictures = dir.filePath(QStringLiteral("pictures"));
    const QString exportTo = dir.filePath(QStringLiteral("export"));
    QDir().mkpath(work);
    QDir().mkpath(exportTo);
    QDir().mkpath(pictures + u'/' + outpic::placementsFolderName());
    const QVector<QImage> somePictures = folderfixture::somePictures(2, 5);
    for (int n = 0; n < 2; ++n) {
        folderfixture::writePicture(QDir(pictures).filePath(outpic::pictureFileName(n)),
                                    somePictures[n]);
        folderfixture::writeText(QDir(pictures).filePath(outpic::placementsFolderName() + u'/' +
                                                         outpic::placementFileName(n)),
                                 outpic::placementText(qint16(n), qint16(-n)));
    }
    const QString notAPicture = dir.filePath(QStringLiteral("notes.bmp"));
    writeFile(notAPicture, "These are notes, not pixels.\n");

    // Five sample records. NegativeCount writes -5 as the library's count, and as the index's
    // count too only for Delete. EntryBeyondEnd sets entry 4 to an offset close to the signed
    // 32-bit limit.
    LibraryBuilder b;
    for (int i = 0; i < 5; ++i)
        b.add(sampleRecord(i));
    if (setup == Setup::NegativeCount) {
        b.setLibraryCount(-5);
        if (edit == Edit::Delete)
            b.setIndexCount(-5);
    }
    if (setup == Setup::EntryBeyondEnd)
        b.setEntry(4, 2147483000);
    const QString lib = work + QStringLiteral("/test.wil");
    const QString index = work + QStringLiteral("/test.WIX");
    writeFile(lib, b.library());
    // IndexShort writes the index 8 bytes short while its count stays the same. IndexMissing
    // writes no index at all.
    if (setup == Setup::IndexShort)
        writeFile(index, b.index().chopped(8));
    else if (setup != Setup::IndexMissing)
        writeFile(index, b.index());
    // The snapshot is taken before Open. Anything that Open or the edit leaves in the work folder
    // therefore counts as a change.
    const auto before = snapshot(work);

    TWIL wil;
    QStringList notes;
    wil.setNotifier([&](const QString &text) { notes << text; });
    wil.FileName = lib;
    // OpenedReadOnly opens only for reading, so the edits must refuse because of that state, with
    // no fault injected.
    if (setup == Setup::OpenedReadOnly)
        wil.OpenReadOnly();
    else
        wil.Open();

    // The folders are removed after Open and before the edit, so the failure happens when the
    // operation starts, not when the library is opened.
    if (setup == Setup::FolderVanished) {
        QDir(pictures).removeRecursively();
        QDir(exportTo).removeRecursively();
    }
    // NotAPicture uses the text file. Every other setup writes p.bmp from the first sample
    // picture.
    const QString picturePath =
        setup == Setup::NotAPicture ? notAPicture : QDir(dir.path()).filePath(QStringLiteral("p.bmp"));
    if (setup != Setup::NotAPicture)
        folderfixture::writePicture(picturePath, somePictures[0]);
    QString damaged;
    // Both p.bmp and the folder's second picture lose their last 8 bytes. damaged holds the name
    // the message must contain: the full p.bmp path for AppendOne and Load, the bare folder file
    // name otherwise. contains() finds a bare name inside a full path too.
    if (setup == Setup::DamagedPicture) {
        for (const QString &path : {picturePath, QDir(pictures).filePath(outpic::pictureFileName(1))})
            writeFile(path, readFile(path).chopped(8));
        damaged = edit == Edit::AppendOne || edit == Edit::Load ? picturePath
                                                                : outpic::pictureFileName(1);
    }

    int operations = 0;
    int refused = 0;
    // ++refused runs only when the name matches, so refused counts operations on that one file,
    // and only its first operation fails.
    auto refuseFirst = [&](const QString &path, const QString &name) {
        return QFileInfo(path).fileName() == name && ++refused == 1 ? fileio::Fault::Fail
                                                                     : fileio::Fault::None;
    };
    // operations counts every file operation on any file. That is how FullDisk fails the very
    // first one, whatever it touches.
    fileio::setFaultHook([&](fileio::Op, const QString &path) {
        ++operations;
        switch (setup) {
        case Setup::LibraryRefuses:
            return refuseFirst(path, QStringLiteral("test.wil"));
        case Setup::IndexRefuses:
            return refuseFirst(path, QStringLiteral("test.WIX"));
        case Setup::FullDisk:
            return operations == 1 ? fileio::Fault::Fail : fileio::Fault::None;
        case Setup::NoRoom: // checked before anything is written
            return fileio::Fault::Fail;
        default:
            return fileio::Fault::None;
        }
    });

    // Every path reports 1000 bytes free.
    if (setup == Setup::NoRoom)
        fileio::setFreeSpaceHook([](const QString &) { return qint64(1000); });

    QString error;
    bool ok = false;
    const outpic::PictureFolder folder(pictures);
    const addpic::PlacementRule rule;
    // The form's first step for one picture: load it, and stop there when it is not a picture.
    auto loaded = [&](QImage *image) {
        const LoadedPicture picture = loadPicture(picturePath);
        if (picture.status == LoadedPicture::Unreadable) {
            error = picture.error;
            return false;
        }
        *image = picture.image;
        return true;
    };
    QImage image;
    // The TWIL methods report through errorString(), which is copied into error after each call.
    // The free functions write their message through the error pointer.
    switch (edit) {
    case Edit::AddBitmap:
        ok = wil.AddBitmap(patternImage(9, 4), 3, -4);
        error = wil.errorString();
        break;
    case Edit::ReplaceGrowing:
        ok = wil.ReplaceBitmap(0, patternImage(30, 9));
        error = wil.errorString();
        break;
    case Edit::SetPx:
        ok = wil.SetImagePx(2, -77);
        error = wil.errorString();
        break;
    case Edit::SpliceInsert:
        ok = spliceRecords(wil, 0, 0, {sampleRecord(7)}, &error);
        break;
    case Edit::SpliceInsertNewPair:
        setSpliceWay(SpliceWay::NewPair);
        ok = spliceRecords(wil, 0, 0, {sampleRecord(7)}, &error);
        break;
    case Edit::BlankNewPair:
        setSpliceWay(SpliceWay::NewPair);
        ok = Del1(wil, 1, 2, &error);
        break;
    case Edit::BatchAppend:
        ok = addpic::Add(wil, folder, QStringList{outpic::pictureFileName(0), outpic::pictureFileName(1)},
                         rule, {}, &error);
        break;
    case Edit::Export:
        ok = outpic::exportPictures(wil, exportTo, {0, 2}, {}, &error);
        break;
    case Edit::AppendOne:
        ok = loaded(&image) && appendOnePicture(wil, image, 1, 2, &error);
        break;
    case Edit::InsertOne:
        ok = loaded(&image) && insertOnePicture(wil, image, 1, 2, 1, &error);
        break;
    case Edit::Delete:
        ok = Del(wil, 1, 2, &error);
        break;
    case Edit::Blank:
        ok = Del1(wil, 1, 2, &error);
        break;
    case Edit::Create: {
        NewLibraryOptions options;
        options.pictureFolder = pictures;
        options.libraryPath = lib;
        ok = createLibrary(options, &wil, &error);
        break;
    }
    // A message from the loader is kept. errorString() is used only when loading gave none.
    case Edit::Load:
        ok = loaded(&image) && wil.ReplaceBitmap(0, image);
        if (error.isEmpty())
            error = wil.errorString();
        break;
    }
    // The hooks are cleared before Close, so Close's own file operations are neither counted nor
    // refused.
    fileio::setFaultHook({});
    fileio::setFreeSpaceHook({});
    wil.Close();

    // The checks are: the edit reports failure, gives a non-empty message, names the damaged file
    // with either separator style, and stays one message (text with a line break must be under 400
    // characters).
    QVERIFY2(!ok, "the edit reported success");
    QVERIFY2(!error.trimmed().isEmpty(), "no message");
    if (!damaged.isEmpty())
        QVERIFY2(error.contains(QDir::fromNativeSeparators(damaged)) ||
                     error.contains(QDir::toNativeSeparators(damaged)),
                 qPrintable(error));
    QVERIFY2(!error.contains(u'\n') || error.size() < 400, qPrintable(error));
    qInfo().noquote() << "message:" << error;
    // The refusals that say what is wrong with the pair, or how much room the edit needs.
    const QString reason = setup == Setup::NegativeCount  ? QStringLiteral("is negative")
                           : setup == Setup::EntryBeyondEnd ? QStringLiteral("beyond the end")
                           : setup == Setup::NoRoom ? QStringLiteral("The disk is full: the edit needs")
                                                    : QString();
    // A specific wording is given only for NegativeCount, EntryBeyondEnd and NoRoom.
    QVERIFY2(error.contains(reason), qPrintable(error));
    const auto after = snapshot(work);
    // Equal key lists mean nothing was added or removed. The loop then compares every file byte
    // for byte against its state before Open.
    QCOMPARE(after.keys(), before.keys());
    for (auto it = before.begin(); it != before.end(); ++it)
        QVERIFY2(after.value(it.key()) == it.value(), qPrintable(it.key() + " changed"));
}

QTEST_GUILESS_MAIN(TestErrors)
#include "tst_errors.moc"

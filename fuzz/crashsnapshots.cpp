/*
 * Builds fuzz inputs that show a library folder as a crash during an edit leaves it. Each edit
 * runs in a fresh temporary folder, normally holding a three-record library. A file-operation hook
 * that lets every operation through records the folder just before each one. Snapshots are
 * deduplicated by their packed bytes across all edits of one list. journalSnapshots covers three
 * journalled edits; swapSnapshots covers a deletion and a pair replacement.
 */
#include "crashsnapshots.h"

#include "editing/del.h"
#include "library/fileio.h"
#include "library/libraryopen.h"
#include "library/mywil.h"
#include "library/pairswap.h"
#include "wilfixture.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <functional>

using namespace wilfixture;

namespace fuzzinput {

namespace {

LibraryBuilder fixture()
{
    LibraryBuilder b;
    for (int i = 0; i < 3; ++i)
        b.add(mixedRecord(i));
    return b;
}

// `edit` run on the fixture pair in a fresh folder; the folder is taken as it stands before each
// file operation, which is what a crash at that point leaves.
void snapshotsOf(const std::function<void(TWIL &)> &edit, QList<FolderInput> &out,
                 QSet<QByteArray> &seen, bool withLibrary = true)
{
    QTemporaryDir dir;
    if (withLibrary)
        fixture().write(dir.path(), QStringLiteral("f"));
    // The hook runs before each file operation, and Fault::None lets the operation go ahead. The
    // edit therefore runs to its end, while each distinct folder state is kept in the order it
    // first appears.
    fileio::setFaultHook([&](fileio::Op, const QString &) {
        const FolderInput now = readFolder(dir.path());
        if (!seen.contains(packFolder(now))) {
            seen.insert(packFolder(now));
            out.append(now);
        }
        return fileio::Fault::None;
    });
    TWIL wil;
    wil.setNotifier([](const QString &) {});
    wil.FileName = QDir(dir.path()).filePath(libraryName());
    if (withLibrary)
        openLibraryFile(wil, wil.FileName);
    edit(wil);
    // The hook holds references to dir, out and seen. Clearing it before returning keeps later
    // file operations from reaching this call's destroyed locals.
    fileio::setFaultHook({});
}

} // namespace

QByteArray snapshotLibrary()
{
    return fixture().library();
}

QList<FolderInput> journalSnapshots()
{
    QList<FolderInput> out;
    QSet<QByteArray> seen;
    // The three edits share one seen set, so a folder state reached by more than one of them is
    // kept once.
    snapshotsOf([](TWIL &wil) { wil.AddBitmap(patternImage(5, 3), 2, -2); }, out, seen);
    snapshotsOf([](TWIL &wil) { wil.ReplaceBitmap(0, patternImage(2, 2)); }, out, seen);
    snapshotsOf([](TWIL &wil) { wil.SetImagePx(1, 77); }, out, seen);
    return out;
}

QList<FolderInput> swapSnapshots()
{
    QList<FolderInput> out;
    QSet<QByteArray> seen;
    snapshotsOf(
        [](TWIL &wil) {
            QString error;
            Del(wil, 1, 1, &error);
        },
        out, seen);
    // This edit starts from an empty folder (withLibrary false) and only swaps a freshly built
    // one-record pair into place. Its snapshots therefore show the replacement steps without an
    // open library.
    snapshotsOf(
        [](TWIL &wil) {
            QTemporaryDir work(scratchTemplateFor(wil.FileName));
            LibraryBuilder b;
            b.add(mixedRecord(4));
            b.write(work.path(), QStringLiteral("new"));
            QString error;
            replaceLibraryPair(work.filePath(QStringLiteral("new.wil")), wil.FileName,
                               work.filePath(QStringLiteral("new.WIX")),
                               indexFileNameFor(wil.FileName), work, &error);
        },
        out, seen, false);
    return out;
}

} // namespace fuzzinput

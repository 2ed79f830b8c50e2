// The library component's opening and closing: the pair put back from an interrupted edit,
// the front part and the index read, and whether the pair holds together well enough to edit.

#include "library/mywil.h"

#include "library/fileio.h"
#include "library/indexreader.h"
#include "library/openrecovery.h"
#include "library/pairconsistency.h"
#include "library/pairswap.h"
#include "library/wilformat.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>

namespace {

void defaultNotify(const QString &text)
{
    qWarning().noquote() << text;
}

} // namespace

void TWIL::Open()
{
    openFile(false);
}
void TWIL::OpenReadOnly()
{
    openFile(true);
}

void TWIL::openFile(bool readOnly)
{
    if (FileName.isEmpty())
        throw WilError(QStringLiteral("FileName not assigned.."));
    const Notifier notify = m_notify ? m_notify : Notifier(defaultNotify);
    // A half-made edit that could not be undone must not be built upon: a new journal would
    // take the old one's place. (A replacement cut short may have left no library in place
    // until it is undone.)
    if (!LibraryStream && !openrecovery::recoverInterruptedEdit(FileName, notify))
        readOnly = true;
    // Opening for editing clears away what killed edits left (reading changes nothing).
    if (!LibraryStream && !readOnly)
        pairswap::removeDeadScratchFolders(FileName);
    // Taken before anything is read: a write between it and the reading shows as a change.
    if (!LibraryStream)
        m_readStamp = PairStamp::take(FileName, indexFileNameFor(FileName));
    // A directory, a FIFO or a device is no library (opening a FIFO would wait for a writer
    // forever); only a name with nothing behind it is missing.
    if (const QString why = fileio::notRegularFile(FileName); !why.isEmpty()) {
        const QFileInfo info(FileName);
        if (!info.exists() && !info.isSymLink())
            notify(FileName + QStringLiteral(" 不存在."));
        else
            notify(QCoreApplication::translate("TWIL",
                                               "%1 %2: it cannot be opened as an image library.")
                       .arg(QDir::toNativeSeparators(FileName), why));
        return;
    }
    if (!LibraryStream) {
        auto file = std::make_unique<QFile>(FileName);
        bool ro = readOnly;
        // Unbuffered: images are fetched from anywhere in the file, one read each.
        if (ro || !file->open(QIODevice::ReadWrite | QIODevice::Unbuffered)) {
            ro = true;
            if (!file->open(QIODevice::ReadOnly | QIODevice::Unbuffered))
                throw WilError(QStringLiteral("%1: %2").arg(FileName, file->errorString()));
        }
        m_readOnly = ro;
        m_library = file.release();
    }
    using wilformat::LibraryFront;
    char bytes[LibraryFront::kSize];
    const std::optional<LibraryFront> front =
        fileio::readAt(*LibraryStream, 0, bytes, LibraryFront::kSize)
            ? LibraryFront::read(bytes, LibraryFront::kSize)
            : std::nullopt;
    if (!front) {
        notify(QCoreApplication::translate(
                   "TWIL", "%1 is not an image library: it is too short to hold the header "
                           "and the palette.")
                   .arg(FileName));
        Close();
        return;
    }
    FileType = 0;
    OffSet = 0;
    m_headerCount = front->imageCount;
    Palette = front->palette;
    IndexFileName = indexFileNameFor(FileName);
    LoadIndex(IndexFileName);
    // Without a readable index no image can be located.
    m_imageCount = std::clamp(m_headerCount, 0, int(qMax<qsizetype>(0, Offsets.size() - 1)));
    // An edit works out where to write from the counts and entries: on a pair that does not
    // hold together it would write over records, or over whatever the file really is.
    m_inconsistency = findInconsistency();
    if (!m_inconsistency.isEmpty()) {
        m_readOnly = true;
        if (!readOnly)
            notify(QCoreApplication::translate(
                       "TWIL", "%1 The library is open for reading only; \"wiltool check %2\" "
                               "lists every problem.")
                       .arg(m_inconsistency, QDir::toNativeSeparators(FileName)));
    }
}

void TWIL::Close()
{
    nextGeneration();
    m_readStamp = PairStamp();
    delete m_library;
    m_library = nullptr;
    setEntries({});
    OffSet = 0;
    FileType = 0;
    m_readOnly = false;
    m_knownSize = -1;
    m_indexError.clear();
    m_inconsistency.clear();
}

bool TWIL::openSecondReader(const TWIL &source)
{
    Close();
    if (!source.LibraryStream)
        return false;
    auto file = std::make_unique<QFile>(source.FileName);
    if (!fileio::openRegularFile(*file, QIODevice::ReadOnly | QIODevice::Unbuffered, nullptr) ||
        !fileio::sameFile(*file, *source.LibraryStream))
        return false;
    FileName = source.FileName;
    IndexFileName = source.IndexFileName;
    LibType = source.LibType;
    FileType = source.FileType;
    OffSet = source.OffSet;
    setEntries(source.m_offsets);
    Palette = source.Palette;
    m_imageCount = source.m_imageCount;
    m_headerCount = source.m_headerCount;
    m_indexCount = source.m_indexCount;
    m_entryBeyondEnd = source.m_entryBeyondEnd;
    m_tableStart = source.m_tableStart;
    m_knownSize = source.m_knownSize;
    m_inconsistency = source.m_inconsistency;
    m_indexError = source.m_indexError;
    m_readStamp = source.m_readStamp;
    m_readOnly = true;
    m_library = file.release();
    nextGeneration();
    return true;
}

void TWIL::LoadIndex(const QString &indexPath)
{
    nextGeneration();
    m_indexError.clear();
    m_entryBeyondEnd = -1;
    // Extents are cut at the file's end as it is now, learned here once: fetches never ask the
    // file system again. A file changed behind the component's back only makes reads fail,
    // because every read is checked against what the system actually returns.
    m_knownSize = LibraryStream ? LibraryStream->size() : -1;
    IndexRead read = readIndex(indexPath, FileType);
    m_indexError = read.error;
    if (read.layoutDecided) {
        FileType = read.fileType;
        OffSet = read.offSet;
    }
    if (!read.entries)
        return;
    m_tableStart = read.tableStart;
    if (FileType == 2) {
        m_imageCount = read.imageCount;
        setEntries(std::move(*read.entries));
        return;
    }
    const qsizetype present = read.entries->size();
    m_indexCount = read.count;
    setEntries(std::move(*read.entries) << 0);
    m_imageCount = std::clamp(m_headerCount, 0, int(present));
    // An entry beyond the end of the file locates nothing, and an insert would move it past
    // what 32 bits can hold.
    if (LibraryStream) {
        const qint64 librarySize = LibraryStream->size();
        for (int i = 0; i < m_imageCount && m_entryBeyondEnd < 0; ++i)
            if (Offsets.at(i) > librarySize)
                m_entryBeyondEnd = i;
    }
}

bool TWIL::pairChangedSinceRead() const
{
    return m_readStamp.isNull() ||
           !(PairStamp::take(FileName, IndexFileName.isEmpty() ? indexFileNameFor(FileName)
                                                               : IndexFileName) == m_readStamp);
}

void TWIL::notePairRead()
{
    m_readStamp = PairStamp::take(FileName, IndexFileName.isEmpty() ? indexFileNameFor(FileName)
                                                                    : IndexFileName);
}

QString TWIL::findInconsistency() const
{
    if (!LibraryStream || (FileType != 0 && FileType != 1))
        return {};
    PairFacts facts;
    facts.fileName = FileName;
    facts.indexFileName = IndexFileName;
    facts.librarySize = m_knownSize;
    facts.offSet = OffSet;
    facts.headerCount = m_headerCount;
    facts.indexCount = m_indexCount;
    facts.imageCount = m_imageCount;
    facts.entryBeyondEnd = m_entryBeyondEnd;
    facts.indexError = m_indexError;
    facts.entries = m_offsets;
    return pairInconsistency(facts);
}

bool TWIL::canEdit(QString *reason) const
{
    QString why;
    if (!LibraryStream)
        why = QCoreApplication::translate("TWIL", "No library is open.");
    else if (!m_inconsistency.isEmpty())
        why = m_inconsistency;
    else if (m_readOnly)
        why = QCoreApplication::translate("TWIL",
                                          "%1 is open for reading only: it cannot be changed.")
                  .arg(FileName);
    else if (FileType != 0 && FileType != 1)
        why = QCoreApplication::translate("TWIL",
                                          "%1: libraries of run-length records cannot be changed.")
                  .arg(FileName);
    if (reason)
        *reason = why;
    return why.isEmpty();
}

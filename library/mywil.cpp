#include "library/mywil.h"

#include "library/editjournal.h"
#include "library/fileio.h"
#include "library/libraryedit.h"
#include "library/mywil_p.h"
#include "library/openrecovery.h"
#include "library/pairconsistency.h"
#include "library/pairswap.h"
#include "library/recorddecoder.h"
#include "library/recordencoder.h"
#include "library/recordsplice.h"
#include "library/wilformat.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QtEndian>
#include <algorithm>
#include <atomic>

namespace {

void defaultNotify(const QString &text)
{
    qWarning().noquote() << text;
}


} // namespace

TWIL::TWIL(QObject *owner)
    : QObject(owner), m_bitmap(1, 1, QImage::Format_RGB16), m_decoder(std::make_unique<RecordDecoder>())
{
    m_bitmap.fill(0);
}

TWIL::~TWIL()
{
    Close();
}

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

void TWIL::nextGeneration()
{
    static std::atomic<quint64> generations{0};
    m_generation = ++generations;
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
    QFile f(indexPath);
    const QString name = QDir::toNativeSeparators(indexPath);
    if (const QString why = fileio::notRegularFile(indexPath); !why.isEmpty()) {
        const QFileInfo info(indexPath);
        m_indexError =
            !info.exists() && !info.isSymLink()
                ? QCoreApplication::translate("TWIL", "The index file %1 is missing.").arg(name)
                : QCoreApplication::translate("TWIL", "The index file %1 %2.").arg(name, why);
        return;
    }
    if (!fileio::openRegularFile(f, QIODevice::ReadOnly, &m_indexError)) {
        m_indexError = QCoreApplication::translate("TWIL", "The index file cannot be read: %1")
                           .arg(m_indexError);
        return;
    }
    const qint64 size = f.size();
    using wilformat::EntryTable;
    using wilformat::IndexHeader;
    using wilformat::LibraryFront;
    using wilformat::RunLengthIndexHeader;
    const qint64 headerSize = FileType == 2 ? RunLengthIndexHeader::kSize : IndexHeader::kSize;
    if (size < headerSize) {
        m_indexError = QCoreApplication::translate(
                           "TWIL", "The index file %1 is shorter than its header (%2 bytes).")
                           .arg(name)
                           .arg(size);
        return;
    }
    auto readEntries = [&](qint64 start, qint64 count, QVector<qint32> &out) {
        const qint64 present = size > start ? (size - start) / EntryTable::kEntrySize : 0;
        const qint64 n = std::clamp<qint64>(count, 0, present);
        QByteArray raw(n * EntryTable::kEntrySize, Qt::Uninitialized);
        if (!fileio::readAt(f, start, raw.data(), raw.size()))
            return false;
        out = EntryTable::read(raw.constData(), raw.size(), n).entries;
        return true;
    };
    // A single entry where the table may start (0 where it cannot be read).
    auto entryAt = [&](qint64 pos) {
        char b[EntryTable::kEntrySize];
        return fileio::readAt(f, pos, b, sizeof b) ? EntryTable::read(b, sizeof b, 1).entries[0]
                                                    : 0;
    };
    // The header's count (0 where it cannot be read).
    auto countIn = [&](auto read, qint64 headerBytes) -> qint32 {
        QByteArray b(headerBytes, Qt::Uninitialized);
        if (!fileio::readAt(f, 0, b.data(), b.size()))
            return 0;
        const auto header = read(b.constData(), b.size());
        return header ? header->entryCount : 0;
    };

    if (FileType == 0 || FileType == 1) {
        if (size < IndexHeader::kSize)
            return;
        const qint32 count = countIn(IndexHeader::read, IndexHeader::kSize);
        QVector<qint32> entries;
        int start = IndexHeader::kWideTableStart;
        if (FileType == 1) {
            OffSet = 4;
            if (entryAt(IndexHeader::kWideTableStart) != LibraryFront::recordsStart(OffSet)) {
                start = IndexHeader::kSize;
                FileType = 0;
                OffSet = 0;
            }
        } else {
            OffSet = 0;
            if (count > 0) {
                const bool at48 =
                    LibraryFront::isFirstRecordOffset(entryAt(IndexHeader::kSize));
                const bool at52 =
                    LibraryFront::isFirstRecordOffset(entryAt(IndexHeader::kWideTableStart));
                if (at48 != at52)
                    start = at48 ? IndexHeader::kSize : IndexHeader::kWideTableStart;
                else if (size == EntryTable::entryAt(IndexHeader::kSize, count))
                    start = IndexHeader::kSize;
            } else if (size == IndexHeader::kSize) {
                start = IndexHeader::kSize;
            }
        }
        if (!readEntries(start, count, entries))
            return;
        m_indexCount = count;
        m_tableStart = start;
        setEntries(QVector<qint32>(entries) << 0);
        m_imageCount = std::clamp(m_headerCount, 0, int(entries.size()));
        // An entry beyond the end of the file locates nothing, and an insert would move it past
        // what 32 bits can hold.
        if (LibraryStream) {
            const qint64 librarySize = LibraryStream->size();
            for (int i = 0; i < m_imageCount && m_entryBeyondEnd < 0; ++i)
                if (Offsets.at(i) > librarySize)
                    m_entryBeyondEnd = i;
        }
    } else if (FileType == 2) {
        if (size < RunLengthIndexHeader::kSize)
            return;
        QVector<qint32> entries;
        if (!readEntries(RunLengthIndexHeader::kSize,
                         countIn(RunLengthIndexHeader::read, RunLengthIndexHeader::kSize),
                         entries))
            return;
        int skipped = 0;
        while (skipped < entries.size() && entries[skipped] < 0)
            ++skipped;
        OffSet = skipped;
        m_tableStart = int(EntryTable::entryAt(RunLengthIndexHeader::kSize, skipped));
        m_imageCount = int(entries.size()) - skipped;
        QVector<qint32> table = entries.mid(skipped);
        table.resize(entries.size());
        setEntries(std::move(table));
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

const QImage *TWIL::GetBitmap(int index)
{
    return LibType == ltLoadBmp ? &LoadBitmap(index) : nullptr;
}

const QImage &TWIL::LoadBitmap(int index)
{
    const qsizetype loaded = FileType >= 2 ? qMin<qsizetype>(Offsets.size(), m_imageCount)
                                           : qMax<qsizetype>(0, Offsets.size() - 1);
    if (index < 0 || index >= m_imageCount || index >= loaded || !LibraryStream) {
        m_bitmap = QImage(1, 1, QImage::Format_RGB16);
        m_bitmap.fill(0);
        m_lastDecodeOk = false;
        return m_bitmap;
    }
    const qint64 offset = Offsets.at(index);
    m_lastDecodeOk =
        FileType >= 2 ? ReadRunLengthImage(offset, index) : ReadCompressedImage(offset, index);
    Width = m_bitmap.width();
    Height = m_bitmap.height();
    px = index < m_placementX.size() ? m_placementX[index] : 0;
    py = index < m_placementY.size() ? m_placementY[index] : 0;
    return m_bitmap;
}

void TWIL::setEntries(QVector<qint32> entries)
{
    m_offsets = std::move(entries);
    m_sortedStale = true;
}

const QVector<qint32> &TWIL::sortedEntries() const
{
    if (m_sortedStale) {
        const qsizetype n = FileType >= 2 ? qMin<qsizetype>(m_offsets.size(), m_imageCount)
                                          : qMax<qsizetype>(0, m_offsets.size() - 1);
        m_sorted = m_offsets.mid(0, n);
        std::sort(m_sorted.begin(), m_sorted.end());
        m_sortedStale = false;
    }
    return m_sorted;
}

qint64 TWIL::librarySize() const
{
    return m_library ? m_library->size() : 0;
}

bool TWIL::readLibraryBytes(qint64 pos, char *dst, qint64 length) const
{
    return m_library && fileio::readAt(*m_library, pos, dst, length);
}

PixelBlockCheck TWIL::checkPixelBlockOf(const RecordInfo &info) const
{
    using wilformat::CompressedHeader;
    if (!m_library)
        return {};
    // The pixel sequence is at most rows of the rounded width; more is not read.
    const qint64 sequence = wilformat::roundedWidth(info.width) * info.height * 2;
    return checkPixelBlock(*m_library, info.offset + CompressedHeader::kSize,
                           info.size - CompressedHeader::kSize, sequence);
}

qint64 TWIL::extentEndFor(qint64 offset) const
{
    if (!LibraryStream || m_knownSize < 0)
        return 0;
    const QVector<qint32> &sorted = sortedEntries();
    const auto next = std::upper_bound(sorted.begin(), sorted.end(), offset,
                                       [](qint64 o, qint32 e) { return o < qint64(e); });
    return next == sorted.end() ? m_knownSize : qMin<qint64>(*next, m_knownSize);
}

qint64 TWIL::recordExtentEnd(int n) const
{
    if (n < 0 || n >= m_imageCount || n >= Offsets.size())
        return 0;
    return extentEndFor(Offsets[n]);
}

RecordInfo TWIL::inspectRecord(int index) const
{
    if (!LibraryStream || index < 0 || index >= m_imageCount || index >= Offsets.size())
        return {};
    const qint64 offset = Offsets.at(index);
    if (FileType >= 2)
        return inspectRunLengthAt(*LibraryStream, offset, m_knownSize);
    return inspectRecordAt(*LibraryStream, offset, extentEndFor(offset), OffSet);
}

void TWIL::storePlacement(int index, int x, int y)
{
    if (index < 0)
        return;
    if (index >= m_placementX.size()) {
        m_placementX.resize(index + 1);
        m_placementY.resize(index + 1);
    }
    m_placementX[index] = x;
    m_placementY[index] = y;
}

bool TWIL::ReadCompressedImage(qint64 recordOffset, int index)
{
    if (!LibraryStream)
        return false;
    RecordInfo info;
    if (!m_decoder->decodeAt(*LibraryStream, recordOffset, extentEndFor(recordOffset), OffSet,
                             Palette, m_bitmap, info))
        return false;
    storePlacement(index, info.px, info.py);
    return true;
}

bool TWIL::ReadRunLengthImage(qint64 recordOffset, int index)
{
    if (!LibraryStream)
        return false;
    RecordInfo info;
    const bool decoded =
        m_decoder->decodeRunLengthAt(*LibraryStream, recordOffset, m_knownSize, m_bitmap, info);
    // The placement is the header's even where the run data cannot be read.
    if (info.kind == RecordInfo::RunLength)
        storePlacement(index, info.px, info.py);
    return decoded;
}

void TWIL::setWholeBlockInflate(bool enabled)
{
    RecordDecoder::setWholeBlockInflate(enabled);
}

QVector<QRgb> TWIL::colorTable() const
{
    QVector<QRgb> table(256);
    for (int i = 0; i < 256; ++i)
        table[i] = qRgb(Palette[4 * i + 2], Palette[4 * i + 1], Palette[4 * i]);
    return table;
}

void TWIL::DrawImage(QPainter &canvas, const QRect &rect, bool fromTop, int index)
{
    const QImage fitted = fittedBitmap(index, rect.size());
    if (fitted.isNull())
        return;
    DrawTransparent(canvas, rect.left(), fromTop ? rect.top() : rect.top() - fitted.height(), 0,
                    fitted);
}

QImage TWIL::fittedBitmap(int index, const QSize &box)
{
    if (LibType != ltLoadBmp)
        return {};
    const QImage *image = GetBitmap(index);
    // A record that does not decode leaves the previous picture: it is not this image's.
    if (!image || !m_lastDecodeOk || image->isNull())
        return {};
    const int w = qMin(box.width(), image->width());
    const int h = qMin(box.height(), image->height());
    if (w <= 0 || h <= 0)
        return {};
    // Nearest-neighbour keeps black exactly black, so shrinking never makes halos.
    return (w == image->width() && h == image->height())
               ? *image
               : image->scaled(w, h, Qt::IgnoreAspectRatio, Qt::FastTransformation);
}

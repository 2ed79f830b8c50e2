// The library component's writing: records appended, replaced and re-placed, and the state
// it keeps brought up to date after the record splice rewrote the pair behind it.

#include "library/mywil.h"

#include "library/editjournal.h"
#include "library/fileio.h"
#include "library/libraryedit.h"
#include "library/rangetexts.h"
#include "library/recordencoder.h"
#include "library/recordsplice.h"
#include "library/wilformat.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

namespace {

// Records are at most 65,535 pixels wide and high, and the library at most 2 GB.
bool graphicFits(const QImage &graphic, QString *error)
{
    // Only recordencoder::fitsRecord16 decides whether the picture fits; otherwise `error`, which
    // must not be null, gets the width and height in its message.
    if (recordencoder::fitsRecord16(graphic))
        return true;
    *error = QCoreApplication::translate("TWIL",
                                         "The picture is too large for a library record (%1 x %2).")
                 .arg(graphic.width())
                 .arg(graphic.height());
    return false;
}

} // namespace

// Called after a splice rewrote the pair: the new files agree, so the header, index and image
// counts all become the entry count. The trailing 0 kept for FileType 0 and 1 is appended again,
// and the generation moves on so pictures from the old table can be told apart.
void TWIL::adoptTable(const QVector<qint32> &entries)
{
    m_imageCount = int(entries.size());
    m_headerCount = int(entries.size());
    m_indexCount = int(entries.size());
    m_entryBeyondEnd = -1;
    setEntries(QVector<qint32>(entries) << 0);
    nextGeneration();
}

// Placements are shifted like the images: the `removeCount` slots from `first` go and the
// `inserted` pairs take their place. For example, a cache of 3 with first 5, removeCount 1 and one
// inserted pair is padded to 5 zeros-filled slots, loses min(1, 0) = 0, and ends with 6 entries.
void TWIL::splicePlacementCache(int first, int removeCount,
                                const QVector<QPair<qint32, qint32>> &inserted)
{
    auto fix = [&](QVector<qint32> &cache, bool x) {
        if (cache.size() < first)
            cache.resize(first);
        // The clamp keeps the removal inside a cache shorter than first + removeCount.
        cache.remove(first, qMin<qsizetype>(removeCount, cache.size() - first));
        QVector<qint32> add;
        for (const auto &p : inserted)
            add.append(x ? p.first : p.second);
        // Zero slots are opened first, then overwritten with the x or y half of each inserted
        // pair.
        cache.insert(first, add.size(), 0);
        std::copy(add.begin(), add.end(), cache.begin() + first);
    };
    fix(m_placementX, true);
    fix(m_placementY, false);
}

void TWIL::adoptLibrarySize(qint64 size)
{
    m_knownSize = size;
    nextGeneration();
}

// begin() comes first, so an edit on a library that may not be changed is refused before the
// picture is looked at.
bool TWIL::AddBitmap(const QImage &graphic, qint16 x, qint16 y)
{
    m_error.clear();
    LibraryEdit edit(*this);
    if (!edit.begin(&m_error))
        return false;
    // A picture one pixel or less wide or high is stored as the empty record.
    if (graphic.width() <= 1 || graphic.height() <= 1)
        return AddEmpty();
    if (!graphicFits(graphic, &m_error))
        return false;
    const QByteArray record = recordencoder::record16(graphic, x, y);
    // record16 giving no bytes is taken as an allocation failure.
    if (record.isEmpty()) {
        m_error = QCoreApplication::translate("TWIL", "Too little memory for the picture.");
        return false;
    }
    // Inserting at m_imageCount and removing nothing appends behind the last image.
    return spliceRecords(*this, m_imageCount, 0, {record}, &m_error);
}

bool TWIL::AddEmpty()
{
    m_error.clear();
    LibraryEdit edit(*this);
    // begin() refuses a library that may not be changed.
    if (!edit.begin(&m_error))
        return false;
    return spliceRecords(*this, m_imageCount, 0, {emptyRecordBytes()}, &m_error);
}

bool TWIL::ReplaceBitmap(int index, const QImage &graphic)
{
    m_error.clear();
    LibraryEdit edit(*this);
    if (!edit.begin(&m_error))
        return false;
    const QByteArray record = replacementRecord(index, graphic);
    if (record.isEmpty())
        return false;
    // One record is removed at `index` and the new one takes its place.
    if (!spliceRecords(*this, index, 1, {record}, &m_error))
        return false;
    // The index is read again so that the entries, the known size and the generation match the
    // files the splice left.
    LoadIndex(IndexFileName);
    return true;
}

QByteArray TWIL::replacementRecord(int index, const QImage &graphic)
{
    m_error.clear();
    LibraryEdit edit(*this);
    if (!edit.begin(&m_error))
        return {};
    // imageOutOfRange is given the last valid index, -1 for an empty library.
    if (index < 0 || index >= m_imageCount) {
        m_error = imageOutOfRange(index, m_imageCount - 1);
        return {};
    }
    // A zero-length picture (as an image without pixels is exported) comes back as one.
    if (graphic.isNull())
        return emptyRecordBytes();
    if (!graphicFits(graphic, &m_error))
        return {};
    // Every layout keeps its placement at record offsets 4-7.
    const qint64 offset = Offsets.at(index);
    using wilformat::RecordPlacement;
    // The head starts zeroed: when the offset is negative or the record is too short for a plain
    // header, nothing is read and the placement comes from the zero bytes.
    char head[RecordPlacement::kAt + RecordPlacement::kSize] = {};
    if (offset >= 0 && offset + wilformat::PlainHeader::kSize <= recordExtentEnd(index) &&
        !fileio::readAt(*LibraryStream, offset, head, sizeof head)) {
        m_error = QCoreApplication::translate("TWIL", "%1 cannot be read.").arg(FileName);
        return {};
    }
    const RecordPlacement place = *RecordPlacement::read(head, sizeof head);
    const QByteArray record = recordencoder::record16(graphic, place.px, place.py);
    if (record.isEmpty())
        m_error = QCoreApplication::translate("TWIL", "Too little memory for the picture.");
    return record;
}

bool TWIL::SetImagePx(int index, qint16 value)
{
    // Only px is set and py is left empty, so only the px bytes are written and journaled.
    bool notPutBack = false;
    if (setPlacements({{index, value, std::nullopt}}, {}, &notPutBack))
        return true;
    if (notPutBack)
        m_error += QCoreApplication::translate(
            "TWIL", " (the old value could not be put back: the next Open does)");
    return false;
}

bool TWIL::SetImagePy(int index, qint16 value)
{
    bool notPutBack = false;
    if (setPlacements({{index, std::nullopt, value}}, {}, &notPutBack))
        return true;
    if (notPutBack)
        m_error += QCoreApplication::translate(
            "TWIL", " (the old value could not be put back: the next Open does)");
    return false;
}

bool TWIL::setPlacements(const QVector<PlacementWrite> &writes,
                         const std::function<void(int done)> &progress, bool *notPutBack)
{
    using wilformat::RecordPlacement;
    if (notPutBack)
        *notPutBack = false;
    m_error.clear();
    LibraryEdit edit(*this);
    // begin() refuses a library that may not be changed.
    if (!edit.begin(&m_error))
        return false;
    // Every record is checked before anything is written.
    const qint64 size = m_library->size();
    QList<std::pair<qint64, QByteArray>> spans;
    for (const PlacementWrite &w : writes) {
        if (w.index < 0 || w.index >= m_imageCount) {
            m_error = imageOutOfRange(w.index, m_imageCount - 1);
            return false;
        }
        const qint64 offset = m_offsets.at(w.index);
        // A record starting before the records area, or whose plain header would run past the end
        // of the file, is refused before anything is written.
        if (offset < wilformat::LibraryFront::recordsStart(OffSet) ||
            offset + wilformat::PlainHeader::kSize > size) {
            m_error = QCoreApplication::translate(
                          "TWIL", "The record of image %1 lies outside the library file.")
                          .arg(w.index);
            return false;
        }
        // A write with neither field passes the checks but adds no span.
        if (!w.px && !w.py)
            continue;
        // Only the fields that change are written (and kept by the journal).
        char head[RecordPlacement::kAt + RecordPlacement::kSize] = {};
        RecordPlacement{w.px.value_or(0), w.py.value_or(0)}.write(head);
        // One span covers the changed fields: px alone gives [kPxAt, kPxAt + 2), py alone gives
        // [kPyAt, kPyAt + 2), and both give kPxAt through kPyAt + 2.
        const qint64 from = w.px ? RecordPlacement::kPxAt : RecordPlacement::kPyAt;
        const qint64 to = w.py ? RecordPlacement::kPyAt + 2 : RecordPlacement::kPxAt + 2;
        spans.append({offset + from, QByteArray(head + from, to - from)});
    }
    EditJournal journal(FileName, IndexFileName);
    journal.setNewSizes(size, -1);
    QString why;
    // The old bytes of every span are saved before the journal is armed. A failure here rolls back
    // before any byte of the library was written, and the error may be explained as a full disk.
    bool ok = journal.begin(size, -1, &m_error);
    for (const auto &span : std::as_const(spans)) {
        if (!ok)
            break;
        ok = journal.save(EditJournal::Library, *m_library, span.first, span.second.size(),
                          &m_error);
    }
    if (!ok || !journal.arm(&m_error)) {
        journal.rollBack(*m_library, nullptr, &why);
        // A journal of a few bytes still takes a block of the disk, and its folder may grow.
        fileio::explainFullDisk(QFileInfo(FileName).absolutePath(), 8192, &m_error);
        return false;
    }
    for (int k = 0; ok && k < spans.size(); ++k) {
        // Progress is reported after each write, even a failing one, with the count of writes
        // tried.
        ok = fileio::writeAt(*m_library, spans[k].first, spans[k].second, &m_error);
        if (progress)
            progress(k + 1);
    }
    // The journal is finished only after the writes and the flush succeed, so it is dropped once
    // the new bytes are in the file.
    if (ok && fileio::flush(*m_library, &m_error) && journal.finish(&m_error))
        return true;
    // Rollback puts the saved bytes back. When it fails, the caller hears so through notPutBack.
    if (!journal.rollBack(*m_library, nullptr, &why) && notPutBack)
        *notPutBack = true;
    return false;
}

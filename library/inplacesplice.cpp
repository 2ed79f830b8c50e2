/*
 * Carries out a SplicePlan on the open library and index files in place. run first has
 * writeJournal copy every byte and count field the edit will overwrite into an EditJournal and arm
 * it. apply then writes the records, moves the tail with moveTail and rewrites the changed end of
 * the index table. Only after both files are flushed is the journal finished, and any failure
 * before that rolls both files back from it. The two count fields read by writeJournal stay in
 * members, so apply can skip writes that would change no byte.
 */
#include "library/inplacesplice.h"

#include "library/diskspace.h"
#include "library/editjournal.h"
#include "library/fileops.h"
#include "library/mywil.h"
#include "library/spliceplan.h"
#include "library/wilformat.h"

#include <QCoreApplication>
#include <QFile>

InPlaceSplice::InPlaceSplice(SplicePlan &plan, qint64 chunk, const ProgressFn &progress)
    : m_plan(plan), m_chunk(chunk), m_progress(progress)
{
}

bool InPlaceSplice::run(QString *error)
{
    QFile &lib = *m_plan.wil.LibraryStream;
    EditJournal journal(m_plan.wil.FileName, m_plan.wil.IndexFileName);
    QString why;
    // A failure here comes before any byte of either file changes. The rollback's own error is
    // therefore dropped, and only the journal's reason, with a full-disk explanation where it
    // applies, is reported.
    if (!writeJournal(journal, &why)) {
        QString ignored;
        journal.rollBack(lib, &m_plan.index, &ignored);
        fileio::explainFullDisk(m_plan.folder(), m_plan.needed, &why);
        return SplicePlan::fail(error, why);
    }
    // On success only the index is closed; the library stream stays open for the caller.
    if (apply(&why) && journal.finish(&why)) {
        m_plan.index.close();
        return true;
    }
    QString rollbackError;
    const bool restored = journal.rollBack(lib, &m_plan.index, &rollbackError);
    fileio::explainFullDisk(m_plan.folder(), m_plan.needed, &why);
    // When the rollback fails too, the message adds that the next Open undoes the edit.
    if (error)
        *error = restored ? why
                          : QCoreApplication::translate(
                                "recordsplice", "%1 (the files could not all be put back as they "
                                                "were: the next Open undoes the edit)")
                                .arg(why);
    return false;
}

// Copies everything the edit will overwrite, and the old sizes, into the journal and
// flushes it before a byte of either file changes.
bool InPlaceSplice::writeJournal(EditJournal &journal, QString *error)
{
    QFile &lib = *m_plan.wil.LibraryStream;
    if (!m_plan.readIndexSize(m_indexSize, error)) {
        m_plan.index.close();
        return false;
    }
    if (!fileio::readAt(lib, wilformat::LibraryFront::kCountAt, m_libraryCount, 4) ||
        !fileio::readAt(m_plan.index, wilformat::IndexHeader::kCountAt, m_indexCount, 4))
        return SplicePlan::cannotRead(m_plan.wil.FileName, error);
    const qint64 libraryEnd = m_plan.overwrittenEnd();
    journal.setNewSizes(m_plan.newLibrarySize(), m_plan.newIndexSize());
    // The chain stops at the first failure. The saved index range runs from the first table
    // position the plan may change to the old end, and is empty when that position lies past the
    // end.
    return journal.begin(m_plan.oldSize, m_indexSize, error) &&
           journal.save(EditJournal::Library, lib, wilformat::LibraryFront::kCountAt, 4, error) &&
           journal.save(EditJournal::Library, lib, m_plan.start, libraryEnd - m_plan.start,
                        error) &&
           journal.save(EditJournal::Index, m_plan.index, wilformat::IndexHeader::kCountAt, 4,
                        error) &&
           journal.save(EditJournal::Index, m_plan.index, m_plan.tableFrom(),
                        qMax<qint64>(0, m_indexSize - m_plan.tableFrom()), error) &&
           journal.arm(error);
}

bool InPlaceSplice::apply(QString *error)
{
    QFile &lib = *m_plan.wil.LibraryStream;

    // Growing: make room first, moving the tail from its end. Shrinking: write the records,
    // then pull the tail forward from its start.
    if (m_plan.delta > 0 && !moveTail(error))
        return false;
    // Growing records reach past m_plan.end into the old tail, which is why moveTail ran first.
    // Shrinking records end before the tail, so it can wait until they are written.
    qint64 at = m_plan.start;
    for (const QByteArray &r : m_plan.records) {
        if (!fileio::writeAt(lib, at, r, error))
            return false;
        at += r.size();
    }
    if (m_plan.delta < 0 &&
        (!moveTail(error) || !fileio::resize(lib, m_plan.newLibrarySize(), error)))
        return false;

    // The index: only what differs. Its table ends with the last entry.
    const qint32 newCount = qint32(m_plan.table.size());
    const QByteArray countBytes = SplicePlan::int32Bytes(newCount);
    const qint64 indexEnd = m_plan.newIndexSize();
    // A firstChanged equal to the table's length means no entry changes, so nothing is written to
    // the table.
    const bool tableChanges = m_plan.firstChanged < m_plan.table.size();
    const QByteArray oldIndexCount(m_indexCount, 4);
    const QByteArray oldLibraryCount(m_libraryCount, 4);
    const bool indexChanges =
        tableChanges || m_indexSize != indexEnd || oldIndexCount != countBytes;
    if (tableChanges) {
        QByteArray bytes;
        bytes.reserve((m_plan.table.size() - m_plan.firstChanged) * 4);
        for (qsizetype i = m_plan.firstChanged; i < m_plan.table.size(); ++i)
            bytes.append(SplicePlan::int32Bytes(m_plan.table[i]));
        if (!fileio::writeAt(m_plan.index, m_plan.tableFrom(), bytes, error))
            return false;
    }
    // A longer table has already grown the index through the write above; only a shorter one needs
    // a cut.
    if (m_indexSize > indexEnd && !fileio::resize(m_plan.index, indexEnd, error))
        return false;
    if (oldIndexCount != countBytes &&
        !fileio::writeAt(m_plan.index, wilformat::IndexHeader::kCountAt, countBytes, error))
        return false;
    // The library holds the same count as the index, so both are compared against the same new
    // bytes.
    if (oldLibraryCount != countBytes &&
        !fileio::writeAt(lib, wilformat::LibraryFront::kCountAt, countBytes, error))
        return false;
    return (!indexChanges || fileio::flush(m_plan.index, error)) && fileio::flush(lib, error);
}

// Moves the bytes behind the replaced records by the plan's delta, one chunk at a time, never
// overwriting a byte that is still to be read.
bool InPlaceSplice::moveTail(QString *error)
{
    QFile &lib = *m_plan.wil.LibraryStream;
    const qint64 tail = m_plan.oldSize - m_plan.end;
    const qint64 chunk = m_chunk;
    // The count of chunks is rounded up. A tail of 2.5 MiB in 1 MiB chunks makes 3 moves, the last
    // of 0.5 MiB, while an empty tail makes none. The chunk must be positive.
    const int chunks = int((tail + chunk - 1) / chunk);
    if (m_progress)
        m_progress(0, chunks);
    for (int i = 0; i < chunks; ++i) {
        const qint64 done = qint64(i) * chunk;
        const qint64 length = qMin(chunk, tail - done);
        // When growing, chunks go from the old end backwards, so each lands only over bytes
        // already read; when shrinking, they go from m_plan.end forwards for the same reason. Each
        // chunk is read whole before it is written, so overlap with its own destination is
        // harmless.
        const qint64 from = m_plan.delta > 0 ? m_plan.oldSize - done - length : m_plan.end + done;
        QByteArray bytes(length, Qt::Uninitialized);
        if (!fileio::readAt(lib, from, bytes.data(), length))
            return SplicePlan::cannotRead(m_plan.wil.FileName, error);
        if (!fileio::writeAt(lib, from + m_plan.delta, bytes, error))
            return false;
        if (m_progress)
            m_progress(i + 1, chunks);
    }
    return true;
}

#include "library/recordappend.h"

#include "library/fileio.h"
#include "library/mywil.h"
#include "library/mywil_p.h"
#include "library/wilformat.h"

#include <QDir>

using wilformat::EntryTable;
using wilformat::IndexHeader;
using wilformat::LibraryFront;

RecordAppend::RecordAppend(TWIL &wil) : m_wil(wil), m_journal(wil.FileName, wil.IndexFileName) {}

bool RecordAppend::begin(qsizetype count, QString *error)
{
    m_index.setFileName(m_wil.IndexFileName);
    if (!m_index.open(QIODevice::ReadWrite)) {
        *error = QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(m_wil.IndexFileName),
                                              m_index.errorString());
        return false;
    }
    QFile &library = TWILPrivate::library(m_wil);
    const int oldCount = m_wil.ImageCount();
    m_newCount = qint32(oldCount + count);
    // The new entries go where the index's reader takes entries oldCount on from, whatever
    // the index file's length.
    m_entryStart = EntryTable::entryAt(m_wil.indexTableStart(), oldCount);
    m_position = library.size();
    m_indexSize = m_index.size();
    m_entries.clear();
    m_entries.reserve(EntryTable::kEntrySize * count);
    // The records go behind the end, so the journal needs only both counts, the index from
    // the first new entry on, and the old sizes.
    m_journal.setNewSizes(-1, m_entryStart + EntryTable::kEntrySize * qint64(count));
    if (!m_journal.begin(m_position, m_indexSize, error) ||
        !m_journal.save(EditJournal::Library, library, LibraryFront::kCountAt, 4, error) ||
        !m_journal.save(EditJournal::Index, m_index, IndexHeader::kCountAt, 4, error) ||
        !m_journal.save(EditJournal::Index, m_index, qMin(m_entryStart, m_indexSize),
                        qMax<qint64>(0, m_indexSize - m_entryStart), error) ||
        !m_journal.arm(error)) {
        rollBack();
        return false;
    }
    return true;
}

bool RecordAppend::append(const QByteArray &record, QString *error)
{
    if (!fileio::writeAt(TWILPrivate::library(m_wil), m_position, record, error))
        return false;
    m_entries += EntryTable{{qint32(m_position)}}.write();
    m_position += record.size();
    return true;
}

bool RecordAppend::finish(QString *error)
{
    QFile &library = TWILPrivate::library(m_wil);
    if (m_entryStart > m_indexSize &&
        !fileio::writeAt(m_index, m_indexSize, QByteArray(m_entryStart - m_indexSize, '\0'), error))
        return false;
    const QByteArray count = wilformat::countBytes(m_newCount);
    // The table ends with its last entry: entries the index held beyond its count go.
    const qint64 indexEnd = m_entryStart + m_entries.size();
    if ((m_indexSize > indexEnd && !fileio::resize(m_index, indexEnd, error)) ||
        !fileio::writeAt(m_index, m_entryStart, m_entries, error) ||
        !fileio::writeAt(library, LibraryFront::kCountAt, count, error) ||
        !fileio::writeAt(m_index, IndexHeader::kCountAt, count, error) ||
        !fileio::flush(library, error) || !fileio::flush(m_index, error) ||
        !m_journal.finish(error))
        return false;
    m_index.close();
    return true;
}

bool RecordAppend::rollBack()
{
    QString ignored;
    return m_journal.rollBack(TWILPrivate::library(m_wil), &m_index, &ignored);
}

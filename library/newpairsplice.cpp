#include "library/newpairsplice.h"

#include "library/diskspace.h"
#include "library/fileops.h"
#include "library/filereplace.h"
#include "library/mywil.h"
#include "library/ownfiles.h"
#include "library/pairswap.h"
#include "library/spliceplan.h"
#include "library/wilformat.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtEndian>

NewPairSplice::NewPairSplice(SplicePlan &plan, qint64 chunk, const ProgressFn &progress)
    : m_plan(plan), m_chunk(chunk), m_progress(progress)
{
}

NewPairSplice::Outcome NewPairSplice::run(QString *error)
{
    QFile &lib = *m_plan.wil.LibraryStream;
    const QString libraryPath = m_plan.wil.FileName;
    const QString indexPath = m_plan.wil.IndexFileName;
    QString why;
    const auto failed = [&] {
        m_plan.index.close();
        fileio::explainFullDisk(m_plan.folder(), m_plan.needed, &why);
        if (error)
            *error = why;
        return Outcome::Failed;
    };
    QByteArray index;
    if (!newIndexBytes(index, &why))
        return failed();
    QTemporaryDir work(scratchTemplateFor(libraryPath));
    if (!work.isValid()) {
        why = fileio::folderRefusal(m_plan.folder(), work.errorString());
        return failed();
    }
    const QString newLibraryPath = work.filePath(QFileInfo(libraryPath).fileName());
    const QString newIndexPath = work.filePath(QFileInfo(indexPath).fileName());
    for (const auto &[path, original] :
         {std::pair{newLibraryPath, libraryPath}, std::pair{newIndexPath, indexPath}}) {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
            why = QStringLiteral("%1: %2").arg(path, file.errorString());
            return failed();
        }
        // A new file of another owner or group would take the library from its owner.
        if (!fileio::matchOwner(file, original))
            return Outcome::NotHere;
        if (!(path == newIndexPath ? fileio::writeAt(file, 0, index, &why)
                                   : writeNewLibrary(file, &why)) ||
            !fileio::flush(file, &why))
            return failed();
    }
    m_plan.index.close();
    // The component's file is let go for the swap and opened again on whichever library
    // the swap leaves in place.
    lib.close();
    const bool swapped =
        replaceLibraryPair(newLibraryPath, libraryPath, newIndexPath, indexPath, work, &why);
    // A swap that could not even be undone left its marker for the next Open, and files in
    // place that the component does not describe: it must not read or write them.
    if (!swapped &&
        fileio::entryAt(pairswap::markerPathFor(libraryPath)) != fileio::Entry::Missing) {
        m_plan.wil.Close();
        return failed();
    }
    if (!lib.open(QIODevice::ReadWrite | QIODevice::Unbuffered)) {
        const QString reason = lib.errorString();
        m_plan.wil.Close();
        if (swapped)
            why = QCoreApplication::translate("recordsplice",
                                              "%1 was changed but cannot be opened again: %2")
                      .arg(libraryPath, reason);
        return failed();
    }
    if (!swapped)
        return failed();
    return Outcome::Done;
}

// The library as the way in place leaves it: the front, the records, the tail behind the
// replaced bytes, the new count.
bool NewPairSplice::writeNewLibrary(QFile &out, QString *error)
{
    QFile &lib = *m_plan.wil.LibraryStream;
    const qint64 chunk = m_chunk;
    const qint64 tail = m_plan.oldSize - m_plan.end;
    const int chunks = int((m_plan.start + chunk - 1) / chunk + (tail + chunk - 1) / chunk);
    int done = 0;
    if (m_progress)
        m_progress(0, chunks);
    QByteArray bytes;
    const auto copy = [&](qint64 from, qint64 to, qint64 at) {
        for (qint64 pos = from; pos < to; pos += chunk, at += chunk) {
            const qint64 length = qMin(chunk, to - pos);
            bytes.resize(length);
            if (!fileio::readAt(lib, pos, bytes.data(), length))
                return SplicePlan::cannotRead(m_plan.wil.FileName, error);
            if (!fileio::writeAt(out, at, bytes, error))
                return false;
            if (m_progress)
                m_progress(++done, chunks);
        }
        return true;
    };
    if (!copy(0, m_plan.start, 0))
        return false;
    qint64 at = m_plan.start;
    for (const QByteArray &r : m_plan.records) {
        if (!fileio::writeAt(out, at, r, error))
            return false;
        at += r.size();
    }
    return copy(m_plan.end, m_plan.oldSize, at) &&
           fileio::writeAt(out, wilformat::LibraryFront::kCountAt,
                           SplicePlan::int32Bytes(qint32(m_plan.table.size())), error);
}

// The index as the way in place leaves it: the table rewritten from the first entry that
// changes, cut behind the last entry, the new count.
bool NewPairSplice::newIndexBytes(QByteArray &index, QString *error)
{
    qint64 indexSize = 0;
    if (!m_plan.readIndexSize(indexSize, error))
        return false;
    index.resize(indexSize);
    if (!fileio::readAt(m_plan.index, 0, index.data(), indexSize))
        return SplicePlan::cannotRead(m_plan.wil.IndexFileName, error);
    const qint64 indexEnd = m_plan.newIndexSize();
    if (m_plan.firstChanged < m_plan.table.size()) {
        if (index.size() < indexEnd)
            index.append(QByteArray(indexEnd - index.size(), '\0'));
        for (qsizetype i = m_plan.firstChanged; i < m_plan.table.size(); ++i)
            qToLittleEndian<qint32>(m_plan.table[i], index.data() + wilformat::EntryTable::entryAt(
                                                                        m_plan.tableStart, i));
    }
    if (index.size() > indexEnd)
        index.truncate(indexEnd);
    qToLittleEndian<qint32>(qint32(m_plan.table.size()),
                            index.data() + wilformat::IndexHeader::kCountAt);
    return true;
}

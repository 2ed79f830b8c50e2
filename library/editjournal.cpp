#include "library/editjournal.h"

#include "library/checksum.h"
#include "library/fileops.h"
#include "library/journalformat.h"
#include "library/journalidentity.h"
#include "library/journalrollback.h"
#include "library/ownfiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

using namespace journal;

namespace {
QString folderOf(const QString &path)
{
    return QFileInfo(path).absolutePath();
}
} // namespace

EditJournal::EditJournal(const QString &libraryPath, const QString &indexPath)
    : m_libraryPath(libraryPath), m_indexPath(indexPath), m_lock(libraryPath),
      m_file(pathFor(libraryPath))
{
}

EditJournal::~EditJournal()
{
    // An armed journal left here belongs to an edit that could not be finished or rolled
    // back: it stays for the next Open.
    if (!m_armed && m_file.isOpen())
        discard();
}

QString EditJournal::pathFor(const QString &libraryPath)
{
    return libraryPath + QStringLiteral("-journal");
}

void EditJournal::setChunkSize(qint64 bytes)
{
    chunkSize() = qMax<qint64>(1, bytes);
}

bool EditJournal::append(const char *data, qint64 len, QString *error)
{
    if (!fileio::writeAt(m_file, m_pos, data, len, error))
        return false;
    m_crc = checksum::crc32Of(m_crc, data, len);
    m_pos += len;
    return true;
}

bool EditJournal::begin(qint64 librarySize, qint64 indexSize, QString *error)
{
    m_armed = false;
    m_pos = 0;
    m_ranges = 0;
    m_crc = checksum::crc32Start();
    m_oldSizes[Library] = librarySize;
    m_oldSizes[Index] = indexSize;
    m_sources[Library] = m_sources[Index] = nullptr;
    m_saved.clear();
    if (!m_lock.acquire(EditLock::kEditWaitMs, error))
        return false;
    // Only ever a new file: never through a link planted under its name, and never over a
    // journal left by an edit that was cut short (it holds the only way back for that edit).
    if (!fileio::createNew(m_file, error)) {
        if (error && fileio::entryAt(m_file.fileName()) == fileio::Entry::File)
            *error =
                QCoreApplication::translate(
                    "EditJournal", "%1 is left from an edit that was cut short; open the library "
                                   "again to undo that edit first.")
                    .arg(QDir::toNativeSeparators(m_file.fileName()));
        m_lock.release();
        return false;
    }
    m_created = true;
    char header[kHeaderSize];
    encodeHeader(header, librarySize, indexSize);
    if (append(header, kHeaderSize, error))
        return true;
    discard();
    return false;
}

bool EditJournal::save(Target target, QFileDevice &source, qint64 pos, qint64 length,
                       QString *error)
{
    char h[kRangeHeaderSize];
    encodeRangeHeader(h, target, pos, length);
    if (!append(h, kRangeHeaderSize, error))
        return false;
    QByteArray buf(qMin(chunkSize(), length), Qt::Uninitialized);
    for (qint64 done = 0; done < length;) {
        const qint64 n = qMin<qint64>(buf.size(), length - done);
        if (!fileio::readAt(source, pos + done, buf.data(), n)) {
            if (error)
                *error = QCoreApplication::translate("EditJournal", "%1 cannot be read.")
                             .arg(source.fileName());
            return false;
        }
        if (!append(buf.constData(), n, error))
            return false;
        done += n;
    }
    ++m_ranges;
    m_saved.append({quint32(target), pos, length});
    if (!m_sources[target])
        m_sources[target] = &source;
    return true;
}

void EditJournal::setNewSizes(qint64 librarySize, qint64 indexSize)
{
    m_newSizes[Library] = librarySize;
    m_newSizes[Index] = indexSize;
}

bool EditJournal::arm(QString *error)
{
    QVector<Range> ranges;
    for (const SavedRange &r : std::as_const(m_saved))
        ranges.append({r.target, r.pos, r.length, 0});
    FileIdentity identities[2];
    for (const Target t : {Library, Index}) {
        FileIdentity &id = identities[t];
        if (m_oldSizes[t] >= 0) {
            id = stretchesOf(t, m_oldSizes[t], m_newSizes[t], ranges);
            QFile byPath(t == Library ? m_libraryPath : m_indexPath);
            QFileDevice *source = m_sources[t];
            if (!source) {
                if (!byPath.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
                    if (error)
                        *error =
                            QStringLiteral("%1: %2").arg(byPath.fileName(), byPath.errorString());
                    return false;
                }
                source = &byPath;
            }
            bool ok = false;
            id.crc = identityCrc(*source, t, ranges, id, &ok);
            if (!ok) {
                if (error)
                    *error = QCoreApplication::translate("EditJournal", "%1 cannot be read.")
                                 .arg(source->fileName());
                return false;
            }
        }
    }
    char identity[kIdentitySize];
    encodeIdentity(identity, identities);
    if (!append(identity, kIdentitySize, error))
        return false;
    char trailer[kTrailerSize];
    encodeTrailer(trailer, m_ranges, m_crc);
    if (!fileio::writeAt(m_file, m_pos, trailer, kTrailerSize, error))
        return false;
    // From the moment the trailer is written the journal may be complete on the disk, and a
    // later Open would play it back: harmless, as nothing has been changed yet.
    m_armed = true;
    return fileio::flush(m_file, error) && fileio::flushFolder(folderOf(m_libraryPath), error);
}

bool EditJournal::finish(QString *error)
{
    m_file.close();
    if (!fileio::remove(pathFor(m_libraryPath), error))
        return false;
    m_created = false;
    // The removal is the edit's commit point: whatever the folder's flush says, the journal
    // no longer exists for this process, and a journal that reappears after a power cut holds
    // the old bytes of an edit that was complete, which it would undo whole.
    m_armed = false;
    QString ignored;
    fileio::flushFolder(folderOf(m_libraryPath), &ignored);
    m_lock.release();
    return true;
}

void EditJournal::discard()
{
    QString ignored;
    m_file.close();
    // A file this journal did not make is not its to remove.
    if (m_created)
        fileio::remove(pathFor(m_libraryPath), &ignored);
    m_created = false;
    m_armed = false;
    m_lock.release();
}

bool EditJournal::rollBack(QFileDevice &library, QFileDevice *index, QString *error)
{
    if (!m_armed) {
        discard();
        return true;
    }
    Parsed p;
    if (!m_file.isOpen()) {
        m_file.setFileName(pathFor(m_libraryPath));
        if (!fileio::openExisting(m_file, error))
            return false;
    }
    if (parse(m_file, p) != Parse::Complete) {
        // The trailer never reached the file: nothing was overwritten behind it.
        discard();
        return true;
    }
    if (!playBack(m_file, p, library, index, error))
        return false;
    return finish(error);
}

EditJournal::Recovery EditJournal::recover(const QString &libraryPath, const QString &indexPath,
                                           QString *error)
{
    return journal::recover(libraryPath, indexPath, error);
}

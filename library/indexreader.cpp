/*
 * Opens an index file once it is shown to be a regular file and at least as long as its header,
 * then works out where its entry table starts and reads the table. FileType 0 and 1 share one
 * header and choose between the header's end and IndexHeader::kWideTableStart by testing the entry
 * found at each. FileType 2 has its own header, and its leading negative entries are counted as
 * placeholders. Fields of the IndexRead are filled step by step, so an early return leaves the
 * later ones at their defaults.
 */
#include "library/indexreader.h"

#include "library/fileio.h"
#include "library/wilformat.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>

IndexRead readIndex(const QString &indexPath, int fileType)
{
    IndexRead read;
    QFile f(indexPath);
    const QString name = QDir::toNativeSeparators(indexPath);
    // A path that is absent, and not even a dangling link, is called missing; anything else is
    // named with the reason notRegularFile gave.
    if (const QString why = fileio::notRegularFile(indexPath); !why.isEmpty()) {
        const QFileInfo info(indexPath);
        read.error =
            !info.exists() && !info.isSymLink()
                ? QCoreApplication::translate("TWIL", "The index file %1 is missing.").arg(name)
                : QCoreApplication::translate("TWIL", "The index file %1 %2.").arg(name, why);
        return read;
    }
    if (!fileio::openRegularFile(f, QIODevice::ReadOnly, &read.error)) {
        read.error = QCoreApplication::translate("TWIL", "The index file cannot be read: %1")
                         .arg(read.error);
        return read;
    }
    const qint64 size = f.size();
    using wilformat::EntryTable;
    using wilformat::IndexHeader;
    using wilformat::LibraryFront;
    using wilformat::RunLengthIndexHeader;
    const qint64 headerSize = fileType == 2 ? RunLengthIndexHeader::kSize : IndexHeader::kSize;
    if (size < headerSize) {
        read.error = QCoreApplication::translate(
                         "TWIL", "The index file %1 is shorter than its header (%2 bytes).")
                         .arg(name)
                         .arg(size);
        return read;
    }
    // Reads at most the whole entries the file holds after `start`. With 10 asked for but room for
    // 3, only 3 are read, so a short file yields a short table rather than a failed read.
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
    auto countIn = [&](auto parse, qint64 headerBytes) -> qint32 {
        QByteArray b(headerBytes, Qt::Uninitialized);
        if (!fileio::readAt(f, 0, b.data(), b.size()))
            return 0;
        const auto header = parse(b.constData(), b.size());
        return header ? header->entryCount : 0;
    };

    if (fileType == 0 || fileType == 1) {
        if (size < IndexHeader::kSize)
            return read;
        const qint32 count = countIn(IndexHeader::read, IndexHeader::kSize);
        QVector<qint32> entries;
        int start = IndexHeader::kWideTableStart;
        // The layout counts as decided from here even if the table read below fails; entries then
        // stay nullopt and count and tableStart stay 0.
        read.layoutDecided = true;
        read.fileType = fileType;
        if (fileType == 1) {
            read.offSet = 4;
            // A FileType 1 table at kWideTableStart begins with where the library's records start
            // under OffSet 4. When it does not, the index is read as FileType 0.
            if (entryAt(IndexHeader::kWideTableStart) != LibraryFront::recordsStart(read.offSet)) {
                start = IndexHeader::kSize;
                read.fileType = 0;
                read.offSet = 0;
            }
        } else {
            read.offSet = 0;
            if (count > 0) {
                const bool at48 = LibraryFront::isFirstRecordOffset(entryAt(IndexHeader::kSize));
                const bool at52 =
                    LibraryFront::isFirstRecordOffset(entryAt(IndexHeader::kWideTableStart));
                // When exactly one candidate looks like a first record offset, it wins. When both
                // or neither do, the header's end is taken only if the file ends exactly after
                // `count` entries from there; otherwise the wide start stays.
                if (at48 != at52)
                    start = at48 ? IndexHeader::kSize : IndexHeader::kWideTableStart;
                else if (size == EntryTable::entryAt(IndexHeader::kSize, count))
                    start = IndexHeader::kSize;
            } else if (size == IndexHeader::kSize) {
                start = IndexHeader::kSize;
            }
        }
        if (!readEntries(start, count, entries))
            return read;
        read.count = count;
        read.tableStart = start;
        read.entries = std::move(entries);
    } else if (fileType == 2) {
        if (size < RunLengthIndexHeader::kSize)
            return read;
        QVector<qint32> entries;
        if (!readEntries(RunLengthIndexHeader::kSize,
                         countIn(RunLengthIndexHeader::read, RunLengthIndexHeader::kSize), entries))
            return read;
        // Leading negative entries are placeholders. With entries -1, -1, 100, 200, the OffSet is
        // 2, the table starts two entries past the header, imageCount is 2, and the entries become
        // 100, 200, 0, 0, since resize pads with zeros.
        int skipped = 0;
        while (skipped < entries.size() && entries[skipped] < 0)
            ++skipped;
        read.layoutDecided = true;
        read.fileType = fileType;
        read.offSet = skipped;
        read.tableStart = int(EntryTable::entryAt(RunLengthIndexHeader::kSize, skipped));
        read.imageCount = int(entries.size()) - skipped;
        QVector<qint32> table = entries.mid(skipped);
        table.resize(entries.size());
        read.entries = std::move(table);
    }
    return read;
}

#pragma once
// Reading an index file: where its table starts, its count and its entries.

#include <QString>
#include <QVector>
#include <optional>

struct IndexRead
{
    // Why the index could not be read (missing, not a regular file, shorter than its header);
    // empty when it was read.
    QString error;
    // FileType and OffSet as the index shows them (a FileType 1 index whose table is not at 52
    // is read as FileType 0); only where layoutDecided.
    bool layoutDecided = false;
    int fileType = 0;
    int offSet = 0;
    // The entries (for FileType 2 the placeholders left out, the table as long as the index's);
    // nullopt where they could not be read.
    std::optional<QVector<qint32>> entries;
    qint32 count = 0;   // the header's count (FileType 0 and 1)
    int tableStart = 0; // where entry 0 is
    int imageCount = 0; // FileType 2: the entries behind the placeholders
};

// Reads the index at `indexPath` as one of FileType `fileType` (0, 1 or 2; others read nothing).
IndexRead readIndex(const QString &indexPath, int fileType);

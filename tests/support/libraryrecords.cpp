/*
 * Opens a library read-only through TWIL and copies out each record's bytes at the offset and size
 * inspectRecord reports.
 */
#include "libraryrecords.h"

#include "library/libraryopen.h"
#include "library/mywil.h"

QList<QByteArray> recordsOf(const QString &library)
{
    TWIL wil;
    if (!openLibraryFile(wil, library, OpenMode::ReadingOnly))
        return {};
    QList<QByteArray> records;
    for (int n = 0; n < wil.ImageCount(); ++n) {
        const RecordInfo info = wil.inspectRecord(n);
        QByteArray bytes(info.size, '\0');
        // One failed read drops every record collected so far.
        if (!wil.readLibraryBytes(info.offset, bytes.data(), info.size))
            return {};
        records << bytes;
    }
    return records;
}

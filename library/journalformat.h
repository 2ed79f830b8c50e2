#pragma once
// The layout of an edit journal file (editjournal.h), little-endian:
//   header   "WILJRNL2", int64 library size, int64 index size, 8 zero bytes      (32 bytes)
//   ranges   uint32 target, uint32 0, int64 position, int64 length, the bytes    (24 + length)
//   identity "WILJIDN1", then for the library and for the index: int64 old size,
//            int64 new size (-1: grows by an amount not known in advance), int64 end of the
//            front stretch, int64 start and end of the near stretch, uint32 CRC-32 of both
//            stretches without the saved ranges, uint32 0                          (104 bytes)
//   trailer  uint32 range count, uint32 CRC-32 of everything before, "WILJEND2" (16 bytes)
//
// The identity says which pair the journal belongs to (journalidentity.h). A journal of the
// first layout ends with "WILJEND1" and carries no identity.

#include "library/wilformat.h"

#include <QVector>
#include <QtGlobal>

class QFileDevice;

namespace journal {

constexpr qint64 kHeaderSize = 32;
constexpr qint64 kRangeHeaderSize = 24;
constexpr qint64 kFileIdentitySize = 48;
constexpr qint64 kIdentitySize = 8 + 2 * kFileIdentitySize;
constexpr qint64 kTrailerSize = 16;
// The front stretch: a library's header and palette, an index's header.
constexpr qint64 kLibraryFront = wilformat::LibraryFront::kSize;
constexpr qint64 kIndexFront = wilformat::IndexHeader::kSize;
constexpr qint64 kNearStretch = 64 * 1024;

// Bytes copied at a time, into and out of the journal.
qint64 &chunkSize();

struct Range
{
    quint32 target;
    qint64 pos;
    qint64 length;
    qint64 dataAt; // where its bytes start in the journal
};

// What one file of the pair looked like when the edit began.
struct FileIdentity
{
    qint64 oldSize = -1; // -1: the edit leaves the file alone, and it is not looked at
    qint64 newSize = -1;
    qint64 frontEnd = 0;
    qint64 nearStart = 0;
    qint64 nearEnd = 0;
    quint32 crc = 0;
};

struct Parsed
{
    qint64 librarySize = 0;
    qint64 indexSize = 0;
    QVector<Range> ranges;
    FileIdentity identity[2];
};

enum class Parse
{
    Incomplete, // cut short or damaged: nothing was overwritten behind it
    Complete,
    Unidentified // complete, of the first layout: it cannot tell which pair it belongs to
};

// Reads a journal file whole; `out` is filled in for a complete one.
Parse parse(QFileDevice &j, Parsed &out);

// The records as they are written, each into a buffer of its size above.
void encodeHeader(char *out, qint64 librarySize, qint64 indexSize);
void encodeRangeHeader(char *out, quint32 target, qint64 pos, qint64 length);
void encodeIdentity(char *out, const FileIdentity (&identity)[2]);
void encodeTrailer(char *out, quint32 rangeCount, quint32 crc);

} // namespace journal

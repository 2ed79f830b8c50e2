#pragma once
// The bytes of the record being decoded: its first part read in one go, the rest, where a
// record is too large for that, a piece at a time.

#include "library/mywil.h"
#include "library/scratchbuffer.h"

class QFileDevice;

class RecordSource
{
  public:
    // One read brings in the header and, for all but large records, the whole record.
    static constexpr qint64 kPrefetch = 256 * 1024;

    // Reads the first bytes of the record at `offset` whose extent ends at `end`; false on a
    // read error.
    bool prefetch(QFileDevice &file, qint64 offset, qint64 end);
    const char *prefetched() const { return m_record.constData(); }
    qint64 prefetchedSize() const { return m_record.size(); }
    // True when the whole of `info`'s record is in the prefetched bytes.
    bool holdsWhole(const RecordInfo &info) const
    {
        return m_recordOffset == info.offset && m_record.size() >= info.size;
    }

    // Hands out the bytes [from, to) of the record `info` in order, a piece at a time: from the
    // prefetched part where they lie in it, else read from the file. Nothing beyond `to` is
    // read, and memory stays one piece whatever the record claims.
    class Reader
    {
      public:
        Reader(RecordSource &source, const RecordInfo &info, qint64 from, qint64 to)
            : m_source(source), m_info(info), m_pos(from), m_end(to)
        {
        }
        // The next piece in `piece`/`length` (length 0 once `to` is reached); false on a read
        // error.
        bool next(const char *&piece, qint64 &length);
        // Copies the next `length` bytes to `dst`; how many there were (fewer once `to` is
        // reached), or -1 on a read error.
        qint64 take(char *dst, qint64 length);

      private:
        RecordSource &m_source;
        const RecordInfo &m_info;
        qint64 m_pos;
        qint64 m_end;
        const char *m_piece = nullptr;
        qint64 m_left = 0;
    };

  private:
    QFileDevice *m_file = nullptr;
    ScratchBuffer m_record; // the record's first bytes
    qint64 m_recordOffset = -1;
    ScratchBuffer m_block; // further bytes of a record too large to prefetch
};

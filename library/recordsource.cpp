/*
 * Serves a record's bytes: prefetch reads up to kPrefetch bytes at the record's start and
 * remembers the file and offset, and each Reader hands out pieces, from those bytes where they
 * lie, else read through m_block. prefetch must come first, as it sets the file later reads use.
 */
#include "library/recordsource.h"

#include "library/positionalread.h"

#include <cstring>

bool RecordSource::prefetch(QFileDevice &file, qint64 offset, qint64 end)
{
    m_file = &file;
    const qint64 have = qMin<qint64>(end - offset, kPrefetch);
    m_record.resize(have);
    m_recordOffset = offset;
    if (!readBytesAt(file, offset, m_record.data(), have)) {
        // A failed read leaves no offset to match, so Readers never serve its partial bytes.
        m_recordOffset = -1;
        return false;
    }
    return true;
}

bool RecordSource::Reader::next(const char *&piece, qint64 &length)
{
    RecordSource &s = m_source;
    length = 0;
    if (m_pos >= m_end)
        return true;
    if (s.m_recordOffset == m_info.offset && m_pos < s.m_record.size()) {
        piece = s.m_record.constData() + m_pos;
        length = qMin(m_end, s.m_record.size()) - m_pos;
    } else {
        length = qMin(kPrefetch, m_end - m_pos);
        s.m_block.resize(length);
        if (!s.m_file || !readBytesAt(*s.m_file, m_info.offset + m_pos, s.m_block.data(), length))
            return false;
        piece = s.m_block.constData();
    }
    m_pos += length;
    return true;
}

qint64 RecordSource::Reader::take(char *dst, qint64 length)
{
    qint64 done = 0;
    while (done < length) {
        // A used-up piece is replaced; next giving length 0 means `to` was reached, so fewer bytes
        // come back.
        if (m_left == 0 && (!next(m_piece, m_left)))
            return -1;
        if (m_left == 0)
            break;
        const qint64 n = qMin(m_left, length - done);
        memcpy(dst + done, m_piece, n);
        m_piece += n;
        m_left -= n;
        done += n;
    }
    return done;
}

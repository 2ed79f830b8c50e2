/*
 * Reads and writes the fixed-layout pieces of the library and index files: headers, the entry
 * table, a record's placement and the heads of its pixel blocks. Every field is little-endian.
 * Each read checks that the buffer holds the whole piece and returns nullopt otherwise, and each
 * write fills a caller's buffer of the piece's size. Field offsets come from each kind's
 * constants, so every read and write pair shares one layout.
 */
#include "library/wilformat.h"

#include <QtEndian>
#include <algorithm>

namespace wilformat {

namespace {

// Helpers that read a signed or unsigned little-endian value through a pointer that need not be
// aligned.
qint16 s16(const char *p)
{
    return qFromLittleEndian<qint16>(p);
}
quint16 u16(const char *p)
{
    return qFromLittleEndian<quint16>(p);
}
qint32 s32(const char *p)
{
    return qFromLittleEndian<qint32>(p);
}
quint32 u32(const char *p)
{
    return qFromLittleEndian<quint32>(p);
}

} // namespace

std::optional<LibraryFront> LibraryFront::read(const char *bytes, qint64 length)
{
    if (!bytes || length < kSize)
        return std::nullopt;
    LibraryFront front;
    front.imageCount = s32(bytes + kCountAt);
    // The palette is copied byte for byte; only the count is decoded.
    std::copy(bytes + kPaletteAt, bytes + kPaletteAt + kPaletteSize, front.palette.begin());
    return front;
}

void LibraryFront::write(char *bytes) const
{
    // Only the count and the palette are written; the buffer's other header bytes keep whatever
    // they held.
    qToLittleEndian<qint32>(imageCount, bytes + kCountAt);
    std::copy(palette.begin(), palette.end(), bytes + kPaletteAt);
}

std::optional<IndexHeader> IndexHeader::read(const char *bytes, qint64 length)
{
    if (!bytes || length < kSize)
        return std::nullopt;
    return IndexHeader{s32(bytes + kCountAt)};
}

void IndexHeader::write(char *bytes) const
{
    qToLittleEndian<qint32>(entryCount, bytes + kCountAt);
}

std::optional<RunLengthIndexHeader> RunLengthIndexHeader::read(const char *bytes, qint64 length)
{
    if (!bytes || length < kSize)
        return std::nullopt;
    return RunLengthIndexHeader{s32(bytes + kCountAt)};
}

void RunLengthIndexHeader::write(char *bytes) const
{
    qToLittleEndian<qint32>(entryCount, bytes + kCountAt);
}

EntryTable EntryTable::read(const char *bytes, qint64 length, qint64 count)
{
    EntryTable table;
    // The count is clamped to the whole entries the buffer holds, so a short or null buffer gives
    // fewer entries and no read past its end, and a negative count gives none. Example: a count of
    // 10 over a buffer three and a half entries long reads 3.
    const qint64 n = std::clamp<qint64>(count, 0, bytes ? qMax<qint64>(0, length) / kEntrySize : 0);
    table.entries.resize(n);
    for (qint64 i = 0; i < n; ++i)
        table.entries[i] = s32(bytes + kEntrySize * i);
    return table;
}

QByteArray EntryTable::write() const
{
    QByteArray out(kEntrySize * entries.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < entries.size(); ++i)
        qToLittleEndian<qint32>(entries[i], out.data() + kEntrySize * i);
    return out;
}

bool EntryTable::isValid() const
{
    // Any negative entry makes the table invalid; an empty table is valid.
    return std::none_of(entries.begin(), entries.end(), [](qint32 e) { return e < 0; });
}

QByteArray countBytes(qint32 count)
{
    QByteArray bytes(4, Qt::Uninitialized);
    qToLittleEndian<qint32>(count, bytes.data());
    return bytes;
}

std::optional<RecordPlacement> RecordPlacement::read(const char *record, qint64 length)
{
    // The record must hold kAt + kSize bytes before px and py are read from kPxAt and kPyAt.
    if (!record || length < kAt + kSize)
        return std::nullopt;
    return RecordPlacement{s16(record + kPxAt), s16(record + kPyAt)};
}

void RecordPlacement::write(char *record) const
{
    qToLittleEndian<qint16>(px, record + kPxAt);
    qToLittleEndian<qint16>(py, record + kPyAt);
}

QByteArray RecordPlacement::bytes() const
{
    QByteArray out(kSize, Qt::Uninitialized);
    // bytes() lays px and py out back to back from offset 0, not at their place in a record, where
    // write puts them.
    qToLittleEndian<qint16>(px, out.data());
    qToLittleEndian<qint16>(py, out.data() + 2);
    return out;
}

std::optional<PixelBlockHead> PixelBlockHead::read(const char *bytes, qint64 length)
{
    if (!bytes || length < kSize)
        return std::nullopt;
    // The method is the 16 bits at the front, followed by the 32-bit CRC from byte 2.
    return PixelBlockHead{u16(bytes), u32(bytes + 2)};
}

void PixelBlockHead::write(char *bytes) const
{
    qToLittleEndian<quint16>(method, bytes);
    qToLittleEndian<quint32>(crc, bytes + 2);
}

std::optional<CompressedHeader> CompressedHeader::read(const char *bytes, qint64 length)
{
    if (!bytes || length < kSize)
        return std::nullopt;
    CompressedHeader h;
    h.width = s16(bytes);
    h.height = s16(bytes + 2);
    h.px = s16(bytes + RecordPlacement::kPxAt);
    h.py = s16(bytes + RecordPlacement::kPyAt);
    h.blockLength = u32(bytes + kBlockLengthAt);
    return h;
}

void CompressedHeader::write(char *bytes) const
{
    // The buffer is zeroed first, so any byte the header does not set is always written as zero.
    std::fill(bytes, bytes + kSize, 0);
    qToLittleEndian<qint16>(width, bytes);
    qToLittleEndian<qint16>(height, bytes + 2);
    // px and py go where RecordPlacement keeps them, the same offsets that read takes them from.
    RecordPlacement{px, py}.write(bytes);
    qToLittleEndian<quint32>(blockLength, bytes + kBlockLengthAt);
}

std::optional<quint16> CompressedHeader::readMethod(const char *bytes, qint64 length)
{
    // Only the two bytes of the method field are needed, not the whole header.
    if (!bytes || length < kMethodAt + 2)
        return std::nullopt;
    return u16(bytes + kMethodAt);
}

std::optional<PlainHeader> PlainHeader::read(const char *bytes, qint64 length, bool secondPlacement)
{
    PlainHeader h;
    // secondPlacement is not read from the bytes: the caller says whether the record carries the
    // placement twice, and write uses that.
    h.secondPlacement = secondPlacement;
    if (!bytes || length < kSize)
        return std::nullopt;
    // Width and height are read unsigned here, while the compressed and run-length headers read
    // them signed.
    h.width = u16(bytes);
    h.height = u16(bytes + 2);
    h.px = s16(bytes + RecordPlacement::kPxAt);
    h.py = s16(bytes + RecordPlacement::kPyAt);
    return h;
}

void PlainHeader::write(char *bytes) const
{
    qToLittleEndian<quint16>(width, bytes);
    qToLittleEndian<quint16>(height, bytes + 2);
    RecordPlacement{px, py}.write(bytes);
    // The copy is written with its base moved to kSize - RecordPlacement::kAt, so its fields lie
    // that far past the first copy's.
    if (secondPlacement)
        RecordPlacement{px, py}.write(bytes + kSize - RecordPlacement::kAt);
}

QByteArray EmptyRecord::bytes()
{
    const char bytes[kSize] = {1, 0, 1, 0, 1, 0, 1, 0, 0};
    return QByteArray(bytes, kSize);
}

std::optional<RunLengthHeader> RunLengthHeader::read(const char *bytes, qint64 length)
{
    if (!bytes || length < kSize)
        return std::nullopt;
    RunLengthHeader h;
    h.width = s16(bytes);
    h.height = s16(bytes + 2);
    h.px = s16(bytes + RecordPlacement::kPxAt);
    h.py = s16(bytes + RecordPlacement::kPyAt);
    // wordCount is read signed, and read does not check it against the record's length.
    h.wordCount = s32(bytes + kWordCountAt);
    return h;
}

void RunLengthHeader::write(char *bytes) const
{
    // Zeroed first, like the compressed header, so any byte not set is written as zero.
    std::fill(bytes, bytes + kSize, 0);
    qToLittleEndian<qint16>(width, bytes);
    qToLittleEndian<qint16>(height, bytes + 2);
    RecordPlacement{px, py}.write(bytes);
    qToLittleEndian<qint32>(wordCount, bytes + kWordCountAt);
}

} // namespace wilformat

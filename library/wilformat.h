#pragma once
// Where every field of a library file, of its index and of each record lies. Everything that
// reads or writes the pair's bytes goes through these: no other file knows an offset.
// Each `read` takes the bytes and how many of them there are, and refuses (nullopt) where
// they are too few; `write` fills exactly the struct's own bytes.

#include <QByteArray>
#include <QVector>
#include <QtGlobal>
#include <array>
#include <optional>

namespace wilformat {

// The library file in front of its first record: title, image count and palette (1,080
// bytes), four bytes more with an extra-header amount (OffSet) of 4.
struct LibraryFront
{
    static constexpr qint64 kSize = 1080;
    static constexpr qint64 kCountAt = 44;
    static constexpr qint64 kPaletteAt = 56;
    static constexpr qint64 kPaletteSize = 1024;

    qint32 imageCount = 0;
    std::array<quint8, kPaletteSize> palette{}; // blue, green, red, 0 per entry

    static std::optional<LibraryFront> read(const char *bytes, qint64 length);
    // The count and the palette into `bytes` (at least kSize); title and filler stay.
    void write(char *bytes) const;
    bool isValid() const { return imageCount >= 0; }

    // Where the first record starts in front of `offSet` extra header bytes.
    static constexpr qint64 recordsStart(int offSet) { return kSize + offSet; }
    // The entry of the first record in the file: behind the 1,080- or 1,084-byte front part.
    static constexpr bool isFirstRecordOffset(qint64 entry)
    {
        return entry == kSize || entry == kSize + 4;
    }
};

// The index header of FileType 0 and 1: title, entry count; the table from 48 or 52.
struct IndexHeader
{
    static constexpr qint64 kSize = 48;
    static constexpr qint64 kCountAt = 44;
    // The table behind the four further header bytes at 48-51.
    static constexpr qint64 kWideTableStart = 52;

    qint32 entryCount = 0;

    static std::optional<IndexHeader> read(const char *bytes, qint64 length);
    void write(char *bytes) const;
    bool isValid() const { return entryCount >= 0; }
};

// The index header of FileType 2 (run-length records): the entries follow the count.
struct RunLengthIndexHeader
{
    static constexpr qint64 kSize = 24;
    static constexpr qint64 kCountAt = 20;

    qint32 entryCount = 0;

    static std::optional<RunLengthIndexHeader> read(const char *bytes, qint64 length);
    void write(char *bytes) const;
    bool isValid() const { return entryCount >= 0; }
};

// The index's table of record offsets, one int32 per image.
struct EntryTable
{
    static constexpr qint64 kEntrySize = 4;

    QVector<qint32> entries;

    // The first `count` entries, or as many as `length` bytes hold when they are fewer.
    static EntryTable read(const char *bytes, qint64 length, qint64 count);
    QByteArray write() const;
    // No entry is negative (a FileType 2 index marks placeholders and empty images so).
    bool isValid() const;
    // Where entry `n` lies in an index whose table starts at `tableStart`.
    static qint64 entryAt(qint64 tableStart, qint64 n) { return tableStart + kEntrySize * n; }
};

// A count field (library image count, index entry count) as its four bytes.
QByteArray countBytes(qint32 count);

// Width, height and placement open every record layout; the placement is at record offset 4.
struct RecordPlacement
{
    static constexpr qint64 kAt = 4;
    static constexpr qint64 kSize = 4;
    static constexpr qint64 kPxAt = 4;
    static constexpr qint64 kPyAt = 6;

    qint16 px = 0;
    qint16 py = 0;

    // From a record's first bytes (at least kAt + kSize of them).
    static std::optional<RecordPlacement> read(const char *record, qint64 length);
    // Into a record's first bytes.
    void write(char *record) const;
    QByteArray bytes() const;
    bool isValid() const { return true; }
};

// The 6-byte head of a compressed record's pixel block: method and CRC-32 of the pixels.
struct PixelBlockHead
{
    static constexpr qint64 kSize = 6;
    static constexpr quint16 kStored = 0;
    static constexpr quint16 kDeflate = 8;

    quint16 method = kDeflate;
    quint32 crc = 0;

    static std::optional<PixelBlockHead> read(const char *bytes, qint64 length);
    void write(char *bytes) const;
    // Any other method makes the block undecodable.
    bool isValid() const { return method == kStored || method == kDeflate; }
};

// The 16-byte header of a compressed record, with the 6-byte head of its pixel block.
struct CompressedHeader
{
    static constexpr qint64 kSize = 16;
    static constexpr qint64 kBlockLengthAt = 12;
    // The pixel block's own head: method and CRC-32, then the payload.
    static constexpr qint64 kMethodAt = 16;
    static constexpr qint64 kBlockHeadSize = PixelBlockHead::kSize;
    static constexpr qint64 kPayloadAt = kSize + kBlockHeadSize;
    static constexpr quint16 kStored = PixelBlockHead::kStored;
    static constexpr quint16 kDeflate = PixelBlockHead::kDeflate;

    qint16 width = 0;
    qint16 height = 0;
    qint16 px = 0;
    qint16 py = 0;
    quint32 blockLength = 0;

    static std::optional<CompressedHeader> read(const char *bytes, qint64 length);
    void write(char *bytes) const;
    // A block too short for its own head holds no pixels, whatever the size says.
    bool isValid() const { return width >= 0 && height >= 0; }
    bool hasBlock() const { return blockLength >= kBlockHeadSize; }
    qint64 recordSize() const { return kSize + qint64(blockLength); }
    static bool isKnownMethod(quint16 method) { return method == kStored || method == kDeflate; }
    // The method word behind the header (at least kMethodAt + 2 bytes).
    static std::optional<quint16> readMethod(const char *bytes, qint64 length);
};

// The header of an uncompressed record: 8 bytes, or 12 with the placement a second time.
struct PlainHeader
{
    static constexpr qint64 kSize = 8;
    static constexpr qint64 kSizeWithSecondPlacement = 12;

    quint16 width = 0; // the rounded width: always a multiple of 4
    quint16 height = 0;
    qint16 px = 0;
    qint16 py = 0;
    bool secondPlacement = false;

    static std::optional<PlainHeader> read(const char *bytes, qint64 length,
                                           bool secondPlacement = false);
    void write(char *bytes) const;
    bool isValid() const { return width % 4 == 0; }
    qint64 size() const { return secondPlacement ? kSizeWithSecondPlacement : kSize; }
    // The whole record at `bytesPerPixel` (2 for RGB565, 1 for palette indices).
    qint64 recordSize(int bytesPerPixel) const
    {
        return size() + qint64(width) * height * bytesPerPixel;
    }
};

// The 9-byte record of an image without pixels: width, height, px and py all 1, one zero.
struct EmptyRecord
{
    static constexpr qint64 kSize = 9;
    static QByteArray bytes();
};

// The 17-byte header of a run-length record (FileType 2).
struct RunLengthHeader
{
    static constexpr qint64 kSize = 17;
    static constexpr qint64 kWordCountAt = 13;
    static constexpr int kLargestSide = 1000;

    qint16 width = 0;
    qint16 height = 0;
    qint16 px = 0;
    qint16 py = 0;
    qint32 wordCount = 0;

    static std::optional<RunLengthHeader> read(const char *bytes, qint64 length);
    void write(char *bytes) const;
    bool isValid() const
    {
        return wordCount >= 0 && width >= 0 && height >= 0 && width <= kLargestSide &&
               height <= kLargestSide;
    }
    qint64 recordSize() const { return kSize + 2 * qint64(wordCount); }
};

// Bytes per row of the rounded width W4 (a multiple of 4 pixels): 4 x ((8 x width + 31) / 32).
inline qint64 roundedWidth(qint64 width)
{
    return 4 * ((8 * width + 31) / 32);
}

} // namespace wilformat

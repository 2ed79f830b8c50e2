#include "library/recordinspect.h"

#include "library/imagelimits.h"
#include "library/wilformat.h"

#include <cstring>

namespace recordinspect {

using namespace wilformat;

RecordInfo inspect(const char *header, qint64 length, qint64 offset, qint64 end, int offSet)
{
    RecordInfo info;
    info.offset = offset;
    if (offset < 0 || end <= offset)
        return info;
    info.extent = end - offset;
    const qint64 extent = info.extent;
    if (extent < PlainHeader::kSize)
        return info;
    // Bytes the extent does not reach read as zero, as the layouts below never look at them.
    char h[kHeaderBytes] = {};
    memcpy(h, header, size_t(qBound<qint64>(0, qMin(length, extent), kHeaderBytes)));

    const PlainHeader plain = *PlainHeader::read(h, kHeaderBytes, offSet > 0);
    const CompressedHeader packed = *CompressedHeader::read(h, kHeaderBytes);
    info.px = plain.px;
    info.py = plain.py;
    const bool hasBlockLength = extent >= CompressedHeader::kSize;
    const qint64 blockLength = hasBlockLength ? qint64(packed.blockLength) : -1;
    const bool hasBlock = blockLength >= CompressedHeader::kBlockHeadSize &&
                          extent >= CompressedHeader::kMethodAt + 2;
    const bool compressed =
        hasBlock && CompressedHeader::isKnownMethod(*CompressedHeader::readMethod(h, kHeaderBytes));
    const bool compressedEmpty = hasBlockLength && blockLength < CompressedHeader::kBlockHeadSize;
    const qint64 compressedSize = CompressedHeader::kSize + blockLength;
    // Uncompressed records always store the rounded width.
    const bool uncompressed = plain.isValid();
    const qint64 size16 = PlainHeader{plain.width, plain.height}.recordSize(2);
    const qint64 size8 = plain.recordSize(1);

    auto as = [&](RecordInfo::Kind kind, qint64 size) {
        info.kind = kind;
        info.size = size;
        const bool signedHeader =
            kind == RecordInfo::Compressed || kind == RecordInfo::CompressedEmpty;
        info.width = signedHeader ? int(packed.width) : int(plain.width);
        info.height = signedHeader ? int(packed.height) : int(plain.height);
        return info;
    };

    if (compressed && compressedSize == extent)
        return as(RecordInfo::Compressed, compressedSize);
    if (uncompressed && size16 == extent)
        return as(RecordInfo::Uncompressed16, size16);
    if (uncompressed && size8 == extent)
        return as(RecordInfo::Uncompressed8, size8);
    if (compressedEmpty && compressedSize == extent)
        return as(RecordInfo::CompressedEmpty, compressedSize);
    if (extent == EmptyRecord::kSize)
        return as(RecordInfo::EmptyRecord, EmptyRecord::kSize);
    // A block whose length makes the record exactly its extent is a compressed record's, even
    // with a method no one knows: reading the same bytes as a smaller layout shows garbage.
    if (hasBlock && compressedSize == extent)
        return info;
    // Padding or a gap behind the record.
    if (compressed && compressedSize <= extent)
        return as(RecordInfo::Compressed, compressedSize);
    if (uncompressed && size16 <= extent)
        return as(RecordInfo::Uncompressed16, size16);
    if (uncompressed && size8 <= extent)
        return as(RecordInfo::Uncompressed8, size8);
    return info;
}

RecordInfo inspectRunLength(const char *header, qint64 length, qint64 offset, qint64 fileSize)
{
    RecordInfo info;
    info.offset = offset;
    if (offset <= 0) { // an empty image of a run-length index
        info.kind = RecordInfo::EmptyRecord;
        return info;
    }
    const auto h = RunLengthHeader::read(header, length);
    if (!h || offset + RunLengthHeader::kSize > fileSize)
        return info;
    info.extent = fileSize - offset;
    info.width = h->width;
    info.height = h->height;
    info.px = h->px;
    info.py = h->py;
    if (!h->isValid() || offset + h->recordSize() > fileSize)
        return info;
    info.kind = RecordInfo::RunLength;
    info.size = h->recordSize();
    return info;
}

} // namespace recordinspect

namespace {
// Deflate cannot expand its input more than about 1032 times; a pixel block that claims more
// than that is damaged, and is refused before anything is allocated for it.
constexpr qint64 kMaxInflateRatio = 1040;
} // namespace

bool isStructurallyDecodable(const RecordInfo &info)
{
    const qint64 w = info.width, h = info.height;
    switch (info.kind) {
    case RecordInfo::Invalid:
        return false;
    case RecordInfo::CompressedEmpty:
    case RecordInfo::EmptyRecord:
        return true;
    case RecordInfo::Compressed: {
        if (w < 0 || h < 0 || imagelimits::isTooLarge(w, h))
            return false;
        if (w == 0 || h == 0)
            return true;
        const qint64 blockLength = info.size - wilformat::CompressedHeader::kSize;
        // A block longer than any deflate stream of these pixels is not this image's block, and
        // one too short to inflate to them is not either.
        return blockLength <= imagelimits::maxPixelBlockLength(w, h) &&
               w * h * 2 <= blockLength * kMaxInflateRatio;
    }
    default:
        return !imagelimits::isTooLarge(w, h);
    }
}

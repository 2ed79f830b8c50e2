#pragma once
// The decoder of compressed records: a pixel block, stored or deflated, into an RGB565 image.

#include "library/recordsource.h"
#include "library/scratchbuffer.h"
#include "library/wholeblockinflater.h"

#include <QImage>
#include <zlib.h>

class CompressedDecoder
{
  public:
    CompressedDecoder();
    ~CompressedDecoder();
    CompressedDecoder(const CompressedDecoder &) = delete;
    CompressedDecoder &operator=(const CompressedDecoder &) = delete;

    // The pixels of the Compressed record `info` (with width and height above 0) from `source`
    // into `bitmap`, whose memory serves again where it is the right size and no one else
    // holds it. False (and `bitmap` as it was) where the block cannot be read or inflated.
    bool decode(RecordSource &source, const RecordInfo &info, QImage &bitmap);

    // Off: every pixel block takes the streaming inflater.
    static void setWholeBlockInflate(bool enabled);

  private:
    bool decodeWholeBlock(RecordSource &source, const RecordInfo &info, QImage &bitmap);
    bool decodeStreaming(RecordSource &source, const RecordInfo &info, bool stored, QImage &bitmap);

    z_stream m_z{};
    bool m_ready = false;
    ScratchBuffer m_band; // a band of rows of the pixel sequence
    WholeBlockInflater m_whole;
    ScratchBuffer m_payload;  // a deflate stream read whole, where the prefetch does not hold it
    ScratchBuffer m_sequence; // the whole pixel sequence, inflated in one call
};

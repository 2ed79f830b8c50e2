#pragma once
// Records into images: reads the record at an offset of an open library file and decodes it
// with the decoder of its layout. Holds the scratch memory that serves one decode after another.

#include "library/compresseddecoder.h"
#include "library/mywil.h"
#include "library/recordsource.h"
#include "library/scratchbuffer.h"

#include <QImage>
#include <array>

class QFileDevice;

class RecordDecoder
{
  public:
    using Palette = std::array<quint8, 1024>;

    // The record of a FileType 0 or 1 library at `offset`, whose extent ends at `end`: what it
    // is in `info`, its picture in `bitmap` (null for an image without pixels). False where
    // it cannot be read or decoded: `bitmap` is then as it was.
    bool decodeAt(QFileDevice &file, qint64 offset, qint64 end, int offSet, const Palette &palette,
                  QImage &bitmap, RecordInfo &info);
    // The run-length record at `offset` of a file of `fileSize` bytes, likewise.
    bool decodeRunLengthAt(QFileDevice &file, qint64 offset, qint64 fileSize, QImage &bitmap,
                           RecordInfo &info);

    static void setWholeBlockInflate(bool enabled)
    {
        CompressedDecoder::setWholeBlockInflate(enabled);
    }

  private:
    bool decodeValid(const RecordInfo &info, const Palette &palette, QImage &bitmap);
    bool decodeUncompressed16(const RecordInfo &info, QImage &bitmap);
    bool decodeUncompressed8(const RecordInfo &info, const Palette &palette, QImage &bitmap);
    bool decodeRunLength(QFileDevice &file, const RecordInfo &info, QImage &bitmap);

    RecordSource m_source;
    CompressedDecoder m_compressed;
    ScratchBuffer m_row;   // one row of palette indices
    ScratchBuffer m_words; // the run data of a run-length record
};

// The run-length record header at `offset` read and inspected (recordinspect).
RecordInfo inspectRunLengthAt(QFileDevice &file, qint64 offset, qint64 fileSize);
// The record header at `offset`, whose extent ends at `end`, read and inspected.
RecordInfo inspectRecordAt(QFileDevice &file, qint64 offset, qint64 end, int offSet);

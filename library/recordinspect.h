#pragma once
// What a record is, judged from its first bytes and its extent only: no pixels are decoded.

#include "library/mywil.h"

namespace recordinspect {

// Enough of a record's first bytes to tell every layout apart.
constexpr qint64 kHeaderBytes = 18;

// The record at `offset` whose extent ends at `end`; `header` holds its first
// min(end - offset, kHeaderBytes) bytes, `length` of them. `offSet` is the library's extra-header
// amount: above 0, 8-bit records carry their placement twice.
RecordInfo inspect(const char *header, qint64 length, qint64 offset, qint64 end, int offSet);

// The run-length record at `offset` of a file of `fileSize` bytes; `header` holds its first
// `length` bytes (17 are needed). An offset of 0 or below is an empty image.
RecordInfo inspectRunLength(const char *header, qint64 length, qint64 offset, qint64 fileSize);

} // namespace recordinspect

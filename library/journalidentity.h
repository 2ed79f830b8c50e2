#pragma once
// Which pair an edit journal belongs to. The stretches are bytes the edit never changes: the
// front of the file (header and palette, or the index's header) and up to 64 KiB in front of
// the first byte the edit saves beyond it. Whatever the edit has done so far, they are the
// same, and the sizes lie between the old and the new. A backup copied over the pair after a
// crash (even over the same inodes) fails that test, and the journal is moved aside instead of
// being played over it.

#include "library/journalformat.h"

namespace journal {

// The CRC-32 of the stretches `id` names in `f`, without the saved ranges of `target`; `ok`
// is false when the file is too short or cannot be read.
quint32 identityCrc(QFileDevice &f, quint32 target, const QVector<Range> &ranges,
                    const FileIdentity &id, bool *ok);

// Where the stretches of a file lie that the edit described by `ranges` never changes.
FileIdentity stretchesOf(quint32 target, qint64 oldSize, qint64 newSize,
                         const QVector<Range> &ranges);

// Whether `f` is the file `id` was taken from, before the edit or part-way through it.
bool matches(QFileDevice &f, quint32 target, const QVector<Range> &ranges, const FileIdentity &id);

} // namespace journal

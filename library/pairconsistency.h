#pragma once
// Whether a library and its index hold together well enough to be edited: an edit works out
// where to write from the counts and entries, and on a pair that does not hold together it
// would write over records, or over whatever the file really is.

#include <QString>
#include <QVector>

// What was read of a pair of FileType 0 or 1.
struct PairFacts
{
    QString fileName;
    QString indexFileName;
    qint64 librarySize = 0;
    int offSet = 0;
    int headerCount = 0;     // the library header's count
    int indexCount = 0;      // the index header's count
    int imageCount = 0;      // images the index locates (the header's count at most)
    int entryBeyondEnd = -1; // the first image whose entry lies beyond the end of the file
    QString indexError;      // why the index could not be read
    QVector<qint32> entries;
};

// Why the pair does not hold together; empty for a sound pair.
QString pairInconsistency(const PairFacts &facts);

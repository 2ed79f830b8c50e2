#pragma once
// The marker of a pair swap (pairswap.h) and the marks that tell the files it names apart
// from any others put in their place.

#include <QByteArray>
#include <QString>
#include <QtGlobal>

namespace pairswap {

// A marker names five files; anything longer is not one of ours.
constexpr qint64 kMaxMarkerSize = 8 * 1024;

// Which file one of the pair was when the marker was written: its size and the CRC-32 of its
// first and last 64 KiB. Enough to tell it from a backup or another library copied in its place.
struct FileMark
{
    qint64 size = -1; // -1: no file; -2: something that is not a regular file
    quint32 crc = 0;
    bool operator==(const FileMark &o) const { return size == o.size && crc == o.crc; }
};

// The mark of the file at `path`; false when it is there but cannot be read.
bool markOf(const QString &path, FileMark &mark);
// The same, with a file that cannot be read marked as no regular file.
FileMark markOf(const QString &path);

// What a marker says: where the swap of one library keeps its files. Every name is a bare file
// name: the scratch folder and the index lie in the library's folder, the rest in the scratch
// folder.
struct Marker
{
    bool hadLibrary = false;
    QString work; // the scratch folder
    QString newLibrary;
    QString newIndex;
    QString index;
    // The pair before the swap and the pair it puts in place.
    FileMark oldLibrary, oldIndex, newLibraryMark, newIndexMark;

    bool isValid() const;
};

QByteArray encode(const Marker &m);
// False for a marker cut short while it was written (or not one of ours).
bool decode(const QByteArray &bytes, Marker &m);
// True for bytes long enough to show a marker's magic that do not: a file of the marker's name
// that is not one.
bool isForeign(const QByteArray &bytes);

// Where the swap keeps the old library, and a journal of the old pair, in its scratch folder.
QString keptLibraryName(const QString &library);
QString keptJournalName();

} // namespace pairswap

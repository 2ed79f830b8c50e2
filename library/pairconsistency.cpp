/*
 * Decides, from facts already read of a library and its index, whether the pair may be edited, and
 * returns the first reason it finds against it as a translated message, or an empty string. The
 * checks on counts and sizes run first, in a fixed order, each only when every earlier one passed.
 * Only then does it walk the located entries: none may point into the front part, and the lowest
 * must be where the first record begins.
 */
#include "library/pairconsistency.h"

#include "library/wilformat.h"

#include <QCoreApplication>
#include <QDir>

QString pairInconsistency(const PairFacts &f)
{
    const QString name = QDir::toNativeSeparators(f.fileName);
    const qint64 size = f.librarySize;
    using wilformat::LibraryFront;
    // Where records begin depends on offSet, the library's placement.
    const qint64 front = LibraryFront::recordsStart(f.offSet);
    // The smallest record the layouts have: width, height and placement, no pixels.
    constexpr qint64 kSmallestRecord = wilformat::PlainHeader::kSize;
    QString why;
    // The order matters: counts are compared only once neither is negative. value() gives 0 rather
    // than failing when entryBeyondEnd is outside entries.
    if (!f.indexError.isEmpty())
        why = f.indexError;
    else if (f.headerCount < 0 || f.indexCount < 0)
        why =
            QCoreApplication::translate(
                "TWIL", "%1: the image count of the %2 is negative (%3): the pair is "
                        "inconsistent and cannot be changed.")
                .arg(f.fileName, f.headerCount < 0 ? QCoreApplication::translate("TWIL", "library")
                                                   : QCoreApplication::translate("TWIL", "index"))
                .arg(f.headerCount < 0 ? f.headerCount : f.indexCount);
    else if (f.entryBeyondEnd >= 0)
        why = QCoreApplication::translate(
                  "TWIL", "%1: the entry of image %2 (%3) lies beyond the end of the library "
                          "file: the pair is inconsistent and cannot be changed.")
                  .arg(f.fileName)
                  .arg(f.entryBeyondEnd)
                  .arg(f.entries.value(f.entryBeyondEnd));
    else if (f.headerCount != f.indexCount)
        why = QCoreApplication::translate(
                  "TWIL", "%1: the library counts %2 images and its index %3: the pair is "
                          "inconsistent and cannot be changed.")
                  .arg(name)
                  .arg(f.headerCount)
                  .arg(f.indexCount);
    // Images the index cannot locate would be lost, or overwritten, by any edit.
    else if (f.headerCount > f.imageCount)
        why = QCoreApplication::translate(
                  "TWIL", "The index file %1 holds %2 of the library's %3 images: the "
                          "library cannot be changed.")
                  .arg(f.indexFileName)
                  .arg(f.imageCount)
                  .arg(f.headerCount);
    else if (qint64(f.headerCount) * kSmallestRecord > qMax<qint64>(0, size - front))
        why = QCoreApplication::translate(
                  "TWIL", "%1: %2 images cannot fit in a library file of %3 bytes: the pair "
                          "is inconsistent and cannot be changed.")
                  .arg(name)
                  .arg(f.headerCount)
                  .arg(size);
    else if (f.headerCount == 0 && size > LibraryFront::recordsStart(4))
        why = QCoreApplication::translate(
                  "TWIL", "%1: the library counts no image but holds %2 bytes behind its "
                          "header and palette: the pair is inconsistent and cannot be "
                          "changed.")
                  .arg(name)
                  .arg(size - LibraryFront::kSize);
    // With no located image there are no entries to walk.
    if (!why.isEmpty() || f.imageCount == 0)
        return why;
    // Records may be stored in another order than their images, but the first one in the file
    // starts where the header and palette end.
    int first = 0;
    for (int i = 0; i < f.imageCount; ++i) {
        // entries must hold at least imageCount values; at() is used unchecked.
        if (f.entries.at(i) < front)
            return QCoreApplication::translate(
                       "TWIL", "%1: the entry of image %2 (%3) points into the header and "
                               "palette: the pair is inconsistent and cannot be changed.")
                .arg(name)
                .arg(i)
                .arg(f.entries.at(i));
        // A strict comparison, so on equal entries the lower image number stays first.
        if (f.entries.at(i) < f.entries.at(first))
            first = i;
    }
    // LibraryFront decides which offsets are valid for a first record; front is quoted in the
    // message for comparison.
    if (!LibraryFront::isFirstRecordOffset(f.entries.at(first)))
        why = QCoreApplication::translate(
                  "TWIL", "%1: the first record in the file (image %2's) is at %3, not where "
                          "the header and palette end (%4): the pair is inconsistent and "
                          "cannot be changed.")
                  .arg(name)
                  .arg(first)
                  .arg(f.entries.at(first))
                  .arg(front);
    return why;
}

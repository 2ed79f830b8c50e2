#pragma once
// Moves images from one library into another without loss: the records themselves are copied,
// with their placements, wherever their bytes do not depend on the palette (compressed and
// 16-bit records, empty ones). Palette indices mean other colours in a library with another
// palette, so 8-bit records are drawn again into the destination's palette (each colour to its
// nearest); with the same palette and the same record layout they too are copied as they are.

#include <QByteArray>
#include <QList>
#include <QString>

class TWIL;

namespace copyimages {

// The records `images` of `source` become in `destination`, in that order. Reads the source
// under its edit lock, so that no other program's edit is half seen. Refuses (an empty list,
// with the reason) a source that is the destination's file, an image number out of range and
// a record that cannot be read.
bool recordsFor(TWIL &source, const QList<int> &images, const TWIL &destination,
                QList<QByteArray> *records, QString *error);

// Copies `images` of `source` into `destination` as images position, position + 1, ...
// (position == ImageCount appends): all of them as one journaled edit, or nothing. The
// destination is read again afterwards, whatever happened.
bool copyImages(TWIL &source, const QList<int> &images, TWIL &destination, int position,
                QString *error);

// Image numbers first to last.
QList<int> numbers(int first, int last);

} // namespace copyimages

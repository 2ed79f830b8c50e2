#pragma once
// Adding one picture to the open library: appended behind the last image, or inserted before
// an image. Callers reopen the component afterwards (Close, then Open).

#include "editing/editmessages.h"
#include "library/progress.h"

#include <QImage>
#include <QString>

class TWIL;

// A null `picture` stands for a picture without pixels (a picture file of length 0).

// Through the component's own append: 16-bit pixels; a picture at most 1 pixel wide or high,
// or one without pixels, becomes an empty image. With `compress`, the same pixels as a
// compressed record.
bool appendOnePicture(TWIL &wil, const QImage &picture, qint16 px, qint16 py, QString *error,
                      bool compress = false);

// As image `at` (at or beyond the last image: behind it), as a record of palette indices, or
// with `compress` as a compressed record of its 16-bit pixels; a picture without pixels becomes
// an empty image. Only the part of the library behind the new record moves; on failure both
// files are put back as they were.
bool insertOnePicture(TWIL &wil, const QImage &picture, qint16 px, qint16 py, int at,
                      QString *error, const ProgressFn &progress = {}, bool compress = false);

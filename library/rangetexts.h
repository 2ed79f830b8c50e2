#pragma once
// How every part of the program says that an image number is not in the library: the windows,
// the operations, the component and wiltool in the same words. `last` is the highest number
// the request may name (the last image, or the count where a number may stand behind the last
// image); below 0 the library has no images.

#include <QString>

QString imageOutOfRange(qint64 n, qint64 last);
QString imagesOutOfRange(qint64 first, qint64 end, qint64 last);

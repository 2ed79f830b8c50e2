#pragma once
// Every write the library code makes to a library or index file goes through fileio, so that a
// test can make the k-th write, flush, resize or rename fail (or the process "die" there) and
// check that the pair on disk is still whole. This header gathers all of it for callers that
// use several parts; each part has its own header.

#include "library/diskspace.h"
#include "library/faultpoints.h"
#include "library/fileops.h"
#include "library/filereplace.h"
#include "library/ownfiles.h"
#include "library/regularfile.h"

#include <QFile>

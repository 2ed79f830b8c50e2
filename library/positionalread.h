#pragma once
// Reading at a position without moving the file position where the system allows it: one call
// per fetch instead of a seek and a read.

#include <QtGlobal>

class QFileDevice;

// fileio::readAt, through pread on a file opened unbuffered. False unless all `len` bytes came.
bool readBytesAt(QFileDevice &file, qint64 pos, char *dst, qint64 len);

#pragma once
// The records of a library as the component finds their extents: what tests compare when
// records must travel byte for byte.

#include <QByteArray>
#include <QList>
#include <QString>

// Empty when the library does not open or a record cannot be read.
QList<QByteArray> recordsOf(const QString &library);

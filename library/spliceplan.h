#pragma once
// Everything a record splice (recordsplice.h) checks and works out before a byte is written:
// the bytes it replaces, the new entry table, the room it needs, and which way it writes.

#include "library/recordsplice.h"

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>
#include <QVector>

class TWIL;

class SplicePlan
{
  public:
    SplicePlan(TWIL &wil, int first, int removeCount, const QList<QByteArray> &records);

    // Checks the edit and lays it out; on success the index is open for reading and writing.
    // On failure nothing is held open.
    bool make(SpliceWay way, QString *error);

    // The folder of the pair, where every file of the edit is made.
    QString folder() const;
    qint64 newLibrarySize() const { return oldSize + delta; }
    qint64 newIndexSize() const { return tableStart + 4 * qint64(table.size()); }
    // The first index byte that changes.
    qint64 tableFrom() const { return tableStart + 4 * qint64(firstChanged); }
    // Where the library's bytes the edit overwrites end: a replacement of the same size
    // overwrites only its own bytes; any other moves the whole tail.
    qint64 overwrittenEnd() const { return delta == 0 ? end : oldSize; }

    // The index's size, read now; false (with a message, the index left open) when it is
    // shorter than its header.
    bool readIndexSize(qint64 &size, QString *error);
    // "FILE cannot be read." into `error`; false.
    static bool cannotRead(const QString &path, QString *error);
    // `message` into `error`; false.
    static bool fail(QString *error, const QString &message);
    // The four bytes of a count or an entry as the files hold them.
    static QByteArray int32Bytes(qint32 v);

    // The component follows the files.
    void updateComponent();

    TWIL &wil;
    const int first;
    const int removeCount;
    const QList<QByteArray> &records;

    bool newPair = false;
    qint64 oldSize = 0;
    qint64 needed = 0; // bytes of free space the edit takes at most
    qint64 inPlaceNeeded = 0;
    qint64 start = 0; // the bytes being replaced: [start, end)
    qint64 end = 0;
    qint64 delta = 0;
    QVector<qint32> table;
    qsizetype firstChanged = 0;
    int tableStart = 48;
    QFile index;

  private:
    bool checkFreeSpace(SpliceWay way, QString *error);
    bool chooseNewPair(SpliceWay way, qint64 moved, qint64 newPairWrites,
                       qint64 inPlaceWrites) const;
};

#pragma once
// Access to TWIL's inner state for the code in this folder that rewrites a library behind it
// (the record splice), so that the component matches the files afterwards.

#include "library/mywil.h"

#include <QFile>

class TWILPrivate
{
  public:
    // Count and entries as the files now hold them.
    static void setTable(TWIL &wil, const QVector<qint32> &entries) { wil.adoptTable(entries); }
    // Placements follow their images: `removeCount` from `first` are replaced by `inserted`.
    static void splicePlacements(TWIL &wil, int first, int removeCount,
                                 const QVector<QPair<qint32, qint32>> &inserted)
    {
        wil.splicePlacementCache(first, removeCount, inserted);
    }
    // The library file's size after a write the component did not make itself.
    static void setLibrarySize(TWIL &wil, qint64 size) { wil.adoptLibrarySize(size); }
    static qint64 fileSize(const TWIL &wil) { return wil.librarySize(); }
    // The open library file, for the code here that writes it (the component is open).
    static QFile &library(TWIL &wil) { return *wil.m_library; }
};

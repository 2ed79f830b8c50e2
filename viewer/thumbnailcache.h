#pragma once
// The thumbnails of the grid, kept once drawn: scrolling back over cells already seen, or a
// repaint of the same screen, decodes nothing. Entries belong to one state of one library (its
// content generation) and to one cell size; any change empties the cache.

#include <QCache>
#include <QImage>
#include <QSize>

class ThumbnailCache
{
  public:
    struct Thumbnail
    {
        QImage image;         // fitted to the cell; null for an image without pixels
        bool decoded = false; // false: the record does not decode
    };

    // Holds thumbnails up to about `maxBytes` of pixels.
    explicit ThumbnailCache(qint64 maxBytes = 16 * 1024 * 1024);

    // The thumbnail of image n for cells of `cell` in library state `generation`, or null.
    const Thumbnail *find(quint64 generation, int n, const QSize &cell);
    void insert(quint64 generation, int n, const QSize &cell, const Thumbnail &thumbnail);
    void clear();
    int count() const { return m_cache.count(); }

  private:
    void keepOnly(quint64 generation, const QSize &cell);

    QCache<int, Thumbnail> m_cache;
    quint64 m_generation = 0;
    QSize m_cell;
};

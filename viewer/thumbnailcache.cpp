/*
 * Thumbnails sit in a QCache keyed by image number; find and insert each first empty it when the
 * generation or cell size asked for differs from the stored one.
 */
#include "viewer/thumbnailcache.h"

#include <algorithm>

namespace {
// Costs are counted in kilobytes: QCache counts in int.
qsizetype costOf(const QImage &image)
{
    // At least 1, so images under a kilobyte still count; 64×64 at 4 bytes a pixel costs 16.
    return std::max<qsizetype>(1, image.sizeInBytes() / 1024);
}
} // namespace

// The default 16 MiB gives a total cost of 16384.
ThumbnailCache::ThumbnailCache(qint64 maxBytes) : m_cache(qsizetype(maxBytes / 1024)) {}

void ThumbnailCache::keepOnly(quint64 generation, const QSize &cell)
{
    if (generation == m_generation && cell == m_cell)
        return;
    m_cache.clear();
    m_generation = generation;
    m_cell = cell;
}

const ThumbnailCache::Thumbnail *ThumbnailCache::find(quint64 generation, int n, const QSize &cell)
{
    keepOnly(generation, cell);
    return m_cache.object(n);
}

void ThumbnailCache::insert(quint64 generation, int n, const QSize &cell,
                            const Thumbnail &thumbnail)
{
    keepOnly(generation, cell);
    m_cache.insert(n, new Thumbnail(thumbnail), costOf(thumbnail.image));
}

void ThumbnailCache::clear()
{
    m_cache.clear();
}

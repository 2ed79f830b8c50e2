#include "editing/palettesearch.h"

#include <algorithm>
#include <climits>
#include <iterator>
#include <mutex>
#include <vector>

namespace {

constexpr int BlockCount = 16 * 16 * 16; // blocks of 16 x 16 x 16 colours
constexpr int CellsPerBlock = 2 * 2 * 2; // cells of 8 x 8 x 8 colours
constexpr int Side = 8;
constexpr int Width = 4; // candidates measured side by side
constexpr quint32 Making = 1u << 30;
constexpr quint32 Made = 1u << 31;

int square(int v)
{
    return v * v;
}

int red(quint32 entry)
{
    return int(entry >> 24);
}
int green(quint32 entry)
{
    return int(entry >> 16 & 0xFF);
}
int blue(quint32 entry)
{
    return int(entry >> 8 & 0xFF);
}

// The squared distance above the index: the smaller of two keys is the nearer entry, of two
// equally near ones the lower index. 3 x 255^2 << 8 still fits. The squares are taken in
// floats, exactly (every value stays an integer below 2^24), since SSE2 multiplies four floats
// at once but not four 32-bit integers.
int key(quint32 entry, int r, int g, int b)
{
    const float dr = float(r - red(entry)), dg = float(g - green(entry)),
                db = float(b - blue(entry));
    return int(dr * dr + dg * dg + db * db) << 8 | int(entry & 0xFF);
}

// Squared distance from v to the interval [lo, hi] and to its farther end.
int nearSquare(int v, int lo, int hi)
{
    return v < lo ? square(lo - v) : v > hi ? square(v - hi) : 0;
}
int farSquare(int v, int lo, int hi)
{
    return square(std::max(v - lo, hi - v));
}

struct Box
{
    int lo[3];
    int hi[3];
};

// Of `count` entries (in index order), those that can be nearest to some colour of the box,
// still in index order; returns how many.
//
// First a bound: no colour of the box is farther than `bound` from the entry whose farthest
// corner is nearest, so an entry that comes no closer than that to the whole box never wins
// there, nor ties. (Taken over fewer entries, those a larger box kept, the bound can only grow,
// which keeps every entry that can win.) Then pairs: an entry loses everywhere in the box to
// another one when the difference of their squared distances, a linear function of the colour,
// stays above zero at the box's corner where it is least (or reaches zero there, where the
// other one has the lower index). Whatever loses everywhere to one that is dropped in turn also
// loses everywhere to the one that beat that: dropping in any order keeps every winner.
int keepCandidates(const quint32 *entries, int count, const Box &box, quint32 *kept)
{
    const int *lo = box.lo, *hi = box.hi;
    int nearest[256];
    int bound = INT_MAX;
    for (int i = 0; i < count; ++i) {
        const quint32 e = entries[i];
        nearest[i] = nearSquare(red(e), lo[0], hi[0]) + nearSquare(green(e), lo[1], hi[1]) +
                     nearSquare(blue(e), lo[2], hi[2]);
        bound =
            std::min(bound, farSquare(red(e), lo[0], hi[0]) + farSquare(green(e), lo[1], hi[1]) +
                                farSquare(blue(e), lo[2], hi[2]));
    }
    int n = 0;
    for (int i = 0; i < count; ++i)
        if (nearest[i] <= bound)
            kept[n++] = entries[i];

    bool loses[256] = {};
    for (int i = 0; i < n; ++i) {
        const quint32 e = kept[i];
        const int selfSquare = square(red(e)) + square(green(e)) + square(blue(e));
        for (int j = 0; j < n && !loses[i]; ++j) {
            if (j == i)
                continue;
            const quint32 f = kept[j];
            // |x - e|^2 - |x - f|^2 = 2 x.(f - e) + |e|^2 - |f|^2, least where each channel
            // of x is at the end of the box that f - e points away from.
            const int dr = red(f) - red(e), dg = green(f) - green(e), db = blue(f) - blue(e);
            const int least = 2 * ((dr > 0 ? lo[0] : hi[0]) * dr + (dg > 0 ? lo[1] : hi[1]) * dg +
                                   (db > 0 ? lo[2] : hi[2]) * db) +
                              selfSquare - (square(red(f)) + square(green(f)) + square(blue(f)));
            loses[i] = least > 0 || (least == 0 && j < i);
        }
    }
    int m = 0;
    for (int i = 0; i < n; ++i)
        if (!loses[i])
            kept[m++] = kept[i];
    return m;
}

// The searches of the palettes asked for last, most recent at the back.
constexpr size_t KeptPalettes = 4;

struct KeptSearch
{
    QVector<QRgb> key;
    std::shared_ptr<const PaletteSearch> search;
};

std::mutex &keptMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::vector<KeptSearch> &kept()
{
    static std::vector<KeptSearch> searches;
    return searches;
}

QVector<QRgb> paletteKey(const QVector<QRgb> &colorTable)
{
    QVector<QRgb> key;
    const qsizetype count = std::min<qsizetype>(colorTable.size(), 256);
    key.reserve(count);
    for (qsizetype e = 0; e < count; ++e)
        key << (colorTable[e] | 0xFF000000u);
    return key;
}

} // namespace

std::shared_ptr<const PaletteSearch> PaletteSearch::forPalette(const QVector<QRgb> &colorTable)
{
    const QVector<QRgb> key = paletteKey(colorTable);
    std::lock_guard lock(keptMutex());
    auto &searches = kept();
    const auto it = std::find_if(searches.begin(), searches.end(),
                                 [&](const KeptSearch &s) { return s.key == key; });
    if (it != searches.end()) {
        std::rotate(it, it + 1, searches.end());
        return searches.back().search;
    }
    if (searches.size() == KeptPalettes)
        searches.erase(searches.begin());
    searches.push_back({key, std::make_shared<const PaletteSearch>(key)});
    return searches.back().search;
}

void PaletteSearch::forgetAll()
{
    std::lock_guard lock(keptMutex());
    kept().clear();
}

PaletteSearch::PaletteSearch(const QVector<QRgb> &colorTable)
    : m_blocks(std::make_unique<std::atomic<quint32>[]>(BlockCount)),
      m_cells(std::make_unique_for_overwrite<quint32[]>(BlockCount * CellsPerBlock * Width)),
      m_more(std::make_unique<std::unique_ptr<quint32[]>[]>(BlockCount))
{
    const int count = int(std::min<qsizetype>(colorTable.size(), 256));
    for (int e = 0; e < count; ++e) {
        const quint32 packed = (colorTable[e] & 0xFFFFFFu) << 8 | quint32(e);
        // A later copy of a colour always loses the tie.
        if (std::none_of(m_entries, m_entries + m_count,
                         [&](quint32 seen) { return (seen ^ packed) >> 8 == 0; }))
            m_entries[m_count++] = packed;
    }
    if (m_count == 0)
        m_entries[m_count++] = 0; // black, index 0
    for (int block = 0; block < BlockCount; ++block)
        m_blocks[block].store(0, std::memory_order_relaxed);
}

PaletteSearch::~PaletteSearch() = default;

quint32 PaletteSearch::makeBlock(int block) const
{
    quint32 state = 0;
    if (!m_blocks[block].compare_exchange_strong(state, Making, std::memory_order_acquire))
        return state & Made ? state : 0;
    struct Publish
    {
        std::atomic<quint32> &state;
        quint32 to = 0; // an exception leaves the block to be made again
        ~Publish() { state.store(to, std::memory_order_release); }
    } publish{m_blocks[block]};

    const Box blockBox{
        {(block >> 8) << 4, (block >> 4 & 15) << 4, (block & 15) << 4},
        {((block >> 8) << 4) + 15, ((block >> 4 & 15) << 4) + 15, ((block & 15) << 4) + 15}};
    quint32 inBlock[256];
    const int blockCount = keepCandidates(m_entries, m_count, blockBox, inBlock);

    quint32 overflowing = 0;
    std::vector<quint32> more(CellsPerBlock + 1, CellsPerBlock + 1);
    quint32 *cells = m_cells.get() + block * CellsPerBlock * Width;
    for (int cell = 0; cell < CellsPerBlock; ++cell) {
        Box box;
        for (int c = 0; c < 3; ++c) {
            box.lo[c] = blockBox.lo[c] + (cell >> (2 - c) & 1) * Side;
            box.hi[c] = box.lo[c] + Side - 1;
        }
        quint32 kept[256];
        const int n = keepCandidates(inBlock, blockCount, box, kept);
        for (int i = 0; i < Width; ++i)
            cells[cell * Width + i] = kept[i < n ? i : 0];
        if (n > Width) {
            overflowing |= 1u << cell;
            more.insert(more.end(), kept + Width, kept + n);
        }
        more[cell + 1] = quint32(more.size());
    }
    if (overflowing) {
        m_more[block] = std::make_unique_for_overwrite<quint32[]>(more.size());
        std::copy(more.begin(), more.end(), m_more[block].get());
    }
    publish.to = Made | overflowing;
    return publish.to;
}

quint8 PaletteSearch::searchAll(int r, int g, int b) const
{
    int best = INT_MAX;
    for (int i = 0; i < m_count; ++i)
        best = std::min(best, key(m_entries[i], r, g, b));
    return quint8(best);
}

Q_ALWAYS_INLINE quint8 PaletteSearch::lookUp(quint32 rgb) const
{
    const int r = int(rgb >> 16 & 0xFF), g = int(rgb >> 8 & 0xFF), b = int(rgb & 0xFF);
    const int block = (r >> 4) << 8 | (g >> 4) << 4 | b >> 4;
    quint32 state = m_blocks[block].load(std::memory_order_acquire);
    if (!(state & Made)) {
        state = makeBlock(block);
        if (!state)
            return searchAll(r, g, b); // another thread is making the block
    }
    const int cell = (r >> 3 & 1) << 2 | (g >> 3 & 1) << 1 | (b >> 3 & 1);
    const quint32 *candidates = m_cells.get() + (block * CellsPerBlock + cell) * Width;
    int best = INT_MAX;
    for (int i = 0; i < Width; ++i)
        best = std::min(best, key(candidates[i], r, g, b));
    if (state & (1u << cell)) {
        const quint32 *more = m_more[block].get();
        for (quint32 i = more[cell]; i < more[cell + 1]; ++i)
            best = std::min(best, key(more[i], r, g, b));
    }
    return quint8(best);
}

quint8 PaletteSearch::nearest(QRgb rgb) const
{
    return lookUp(rgb);
}

PaletteSearch::Memo::Memo()
{
    std::fill(std::begin(keys), std::end(keys), ~0u); // no colour
}

void PaletteSearch::map(const QRgb *in, quint8 *out, int count, Memo &memo) const
{
    // Cheaper still: the left neighbour, most often of the same colour.
    quint32 last = ~0u;
    quint8 lastIndex = 0;
    if (memo.bypass) {
        for (int x = 0; x < count; ++x) {
            const quint32 c = in[x] & 0xFFFFFFu;
            if (c != last) {
                last = c;
                lastIndex = lookUp(c);
            }
            out[x] = lastIndex;
        }
        return;
    }
    int probes = 0, hits = 0;
    for (int x = 0; x < count; ++x) {
        const quint32 c = in[x] & 0xFFFFFFu;
        if (c != last) {
            last = c;
            const quint32 slot = (c * 2654435761u) >> (32 - Memo::Bits);
            ++probes;
            if (memo.keys[slot] != c) {
                memo.keys[slot] = c;
                memo.answers[slot] = lookUp(c);
            } else {
                ++hits;
            }
            lastIndex = memo.answers[slot];
        }
        out[x] = lastIndex;
    }
    // Judged on the first few thousand colours of a picture.
    memo.probes += probes;
    memo.hits += hits;
    if (memo.probes >= 4096 && memo.hits * 8 < memo.probes)
        memo.bypass = true;
}

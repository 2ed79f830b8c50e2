#pragma once
// The nearest entry of a palette to a colour, exactly: the smallest squared distance of the
// red, green and blue values, of equally near entries the lowest index.
//
// Photo-like pictures bring a colour never seen before in almost every pixel, so a search has to
// be cheap without a memo. The colour cube is cut into cells of 8 x 8 x 8 colours, and a cell
// keeps only the entries that can be nearest to some colour inside it: two on average for a game
// palette, seldom more than four. Four of them sit side by side, and every colour is measured
// against all four without a branch. Cells are worked out a block of 16 x 16 x 16 colours at a
// time, when a colour of the block is first asked for; a block is made once for the program's
// run and shared by every thread that maps pictures into the same palette.

#include <QRgb>
#include <QVector>
#include <atomic>
#include <memory>

class PaletteSearch
{
  public:
    // The search for the first 256 entries of `colorTable` (alpha ignored; an empty table is
    // one black entry). The same palette gets the same search for as long as the program keeps
    // it: the few palettes asked for last are kept.
    static std::shared_ptr<const PaletteSearch> forPalette(const QVector<QRgb> &colorTable);
    // Lets go of the kept searches (those in use stay valid): benchmarks measure the first
    // batch of a program with it.
    static void forgetAll();

    explicit PaletteSearch(const QVector<QRgb> &colorTable);
    ~PaletteSearch();
    PaletteSearch(const PaletteSearch &) = delete;
    PaletteSearch &operator=(const PaletteSearch &) = delete;

    // The entry nearest to `rgb`. Any number of threads may ask at once.
    quint8 nearest(QRgb rgb) const;
    // Answers remembered while one picture is drawn: a drawn picture comes back to the same
    // colours again and again (three in four of those a sprite asks for), a photo hardly ever,
    // and then loses only the probe into a table small enough to stay in the nearest cache.
    struct Memo
    {
        static constexpr int Bits = 12;
        quint32 keys[1 << Bits];
        quint8 answers[1 << Bits];
        // A picture whose colours seldom come back (a photo) stops asking the memo: the probe
        // would cost more than it saves.
        int probes = 0;
        int hits = 0;
        bool bypass = false;
        Memo();
    };
    // out[i] = nearest(in[i]) for i < count. One memo to a thread.
    void map(const QRgb *in, quint8 *out, int count, Memo &memo) const;

  private:
    quint32 makeBlock(int block) const;
    quint8 lookUp(quint32 rgb) const;
    quint8 searchAll(int red, int green, int blue) const;

    // The entries that can ever be nearest, the first of each colour, in index order, each
    // packed as red << 24 | green << 16 | blue << 8 | index.
    int m_count = 0;
    quint32 m_entries[256] = {};

    // Per block: 0 until it is made, Making while one thread makes it (the others search all
    // entries meanwhile), then Made | one bit for each of its cells that has more than four
    // candidates.
    std::unique_ptr<std::atomic<quint32>[]> m_blocks;
    // Four candidates of each cell (repeated when there are fewer), the cells of a block
    // together.
    std::unique_ptr<quint32[]> m_cells;
    // Per block with a cell of more than four: where each cell's further candidates start
    // (8 + 1 offsets), then those candidates.
    std::unique_ptr<std::unique_ptr<quint32[]>[]> m_more;
};

// The nearest palette entry through cells of candidates gives what measuring every entry gives,
// over a walk through the whole colour cube: for palettes that leave many candidates in a cell,
// that put ties on the borders of cells, that repeat colours, and while several threads make
// the same tables at once.

#include "palettesearch.h"

#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTest>
#include <thread>

namespace {

int plainNearest(const QVector<QRgb> &table, QRgb c)
{
    int best = INT_MAX, index = 0;
    for (int e = 0; e < table.size(); ++e) {
        const int dr = qRed(c) - qRed(table[e]);
        const int dg = qGreen(c) - qGreen(table[e]);
        const int db = qBlue(c) - qBlue(table[e]);
        const int d = dr * dr + dg * dg + db * db;
        if (d < best) {
            best = d;
            index = e;
        }
    }
    return index;
}

QVector<QRgb> randomPalette(quint32 seed)
{
    QRandomGenerator rng(seed);
    QVector<QRgb> table;
    for (int i = 0; i < 256; ++i)
        table << (rng.generate() | 0xFF000000u);
    return table;
}

// The palette of a new library.
QVector<QRgb> templatePalette()
{
    QVector<QRgb> table(256);
    QFile file(QStringLiteral(WIL_PALETTE_TABLE));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).section(u'#', 0, 0).trimmed();
        const QStringList f = line.split(QRegularExpression(QStringLiteral("\\s+")));
        if (f.size() == 4)
            table[f[0].toInt()] = qRgb(f[1].toInt(), f[2].toInt(), f[3].toInt());
    }
    return table;
}

// All 256 entries within a few steps of one colour: cells near it keep far more than four
// candidates.
QVector<QRgb> clusteredPalette()
{
    QRandomGenerator rng(5);
    QVector<QRgb> table;
    for (int i = 0; i < 256; ++i)
        table << qRgb(100 + rng.bounded(12), 60 + rng.bounded(12), 200 + rng.bounded(12));
    return table;
}

// Pairs of entries on both sides of the borders of cells (every 8 values) and blocks (every
// 16), as far from the first value behind the border, which ties; the lower index of a pair
// alternates.
QVector<QRgb> borderTies()
{
    QVector<QRgb> table;
    for (int i = 0; table.size() < 256; ++i) {
        const int border = 8 * (1 + i % 31), off = 1 + i % 4;
        const int g = (i * 37) % 256, b = (i * 91) % 256;
        const QRgb below = qRgb(border - off, g, b), above = qRgb(border + off, g, b);
        table << (i % 2 ? below : above) << (i % 2 ? above : below);
    }
    return table;
}

// Entry 0 as far from (7, 7, 7), the far corner of the first cell, as entry 1 is, and that
// distance is the least any entry can be from the whole cell: entry 0 comes just as near as
// the bound that decides which entries a cell keeps, and wins there.
QVector<QRgb> tieAtTheBound()
{
    QVector<QRgb> table{qRgb(14, 14, 14), qRgb(0, 0, 0)};
    while (table.size() < 256)
        table << qRgb(255, 255, 255);
    return table;
}

QVector<QRgb> greyRamp(int step)
{
    QVector<QRgb> table;
    for (int i = 0; i < 256; ++i)
        table << qRgb((i * step) % 256, (i * step) % 256, (i * step) % 256);
    return table;
}

// Colours from a walk through the whole cube with a prime step, so that every block and every
// position in a cell is met, the greys, and the cube's corners.
QVector<QRgb> walkThroughCube()
{
    QVector<QRgb> colours{qRgb(255, 0, 0), qRgb(0, 255, 255)};
    for (int v = 0; v < 256; ++v)
        colours << qRgb(v, v, v);
    for (quint32 c = 0; c < (1u << 24); c += 101)
        colours << (c | 0xFF000000u);
    return colours;
}

QString describe(QRgb c, int got, int expected)
{
    return QStringLiteral("colour %1: %2, expected %3")
        .arg(c & 0xFFFFFF, 6, 16, QLatin1Char('0'))
        .arg(got)
        .arg(expected);
}

} // namespace

class TestPaletteSearch : public QObject
{
    Q_OBJECT
  private slots:
    void matchesPlainSearch_data();
    void matchesPlainSearch();
    void threadsMakingTablesAtOnce();
    void keptPerPalette();
};

void TestPaletteSearch::matchesPlainSearch_data()
{
    QTest::addColumn<QVector<QRgb>>("table");
    QTest::newRow("random") << randomPalette(1);
    QTest::newRow("template") << templatePalette();
    QTest::newRow("clustered") << clusteredPalette();
    QTest::newRow("ties on cell borders") << borderTies();
    QTest::newRow("tie at the bound") << tieAtTheBound();
    QTest::newRow("grey ramp with repeats") << greyRamp(3);
    QTest::newRow("one colour throughout") << QVector<QRgb>(256, qRgb(40, 50, 60));
    QTest::newRow("two entries") << QVector<QRgb>{qRgb(10, 20, 30), qRgb(200, 100, 0)};
}

void TestPaletteSearch::matchesPlainSearch()
{
    QFETCH(QVector<QRgb>, table);
    QVERIFY(!table.isEmpty());
    const PaletteSearch search(table);
    const QVector<QRgb> colours = walkThroughCube();
    // The second time through, many answers come from the memo.
    PaletteSearch::Memo memo;
    QVector<quint8> mapped(colours.size()), again(colours.size());
    search.map(colours.constData(), mapped.data(), int(colours.size()), memo);
    search.map(colours.constData(), again.data(), int(colours.size()), memo);
    for (qsizetype i = 0; i < colours.size(); ++i) {
        const int expected = plainNearest(table, colours[i]);
        if (mapped[i] != expected || again[i] != expected)
            QFAIL(qPrintable(
                describe(colours[i], mapped[i] != expected ? mapped[i] : again[i], expected)));
        // Once more on its own, from the tables now made.
        if (search.nearest(colours[i]) != expected)
            QFAIL(qPrintable(describe(colours[i], search.nearest(colours[i]), expected)));
    }
}

void TestPaletteSearch::threadsMakingTablesAtOnce()
{
    // Every thread starts on the same fresh tables with the same colours: they meet blocks
    // another thread is still making.
    const QVector<QRgb> table = randomPalette(9);
    const PaletteSearch search(table);
    QVector<QRgb> colours;
    QRandomGenerator rng(3);
    for (int i = 0; i < 200000; ++i)
        colours << (rng.generate() | 0xFF000000u);
    constexpr int Threads = 4;
    QVector<QVector<quint8>> mapped(Threads, QVector<quint8>(colours.size()));
    std::vector<std::thread> threads;
    for (int t = 0; t < Threads; ++t)
        threads.emplace_back([&, t] {
            PaletteSearch::Memo memo;
            search.map(colours.constData(), mapped[t].data(), int(colours.size()), memo);
        });
    for (auto &thread : threads)
        thread.join();
    for (qsizetype i = 0; i < colours.size(); ++i) {
        const int expected = plainNearest(table, colours[i]);
        for (int t = 0; t < Threads; ++t)
            if (mapped[t][i] != expected)
                QFAIL(qPrintable(describe(colours[i], mapped[t][i], expected)));
    }
}

void TestPaletteSearch::keptPerPalette()
{
    // The same colours (alpha aside) share one search; another palette gets its own.
    QVector<QRgb> table = randomPalette(2);
    const auto first = PaletteSearch::forPalette(table);
    table[7] &= 0x00FFFFFFu;
    QCOMPARE(PaletteSearch::forPalette(table), first);
    table[7] ^= 1;
    QVERIFY(PaletteSearch::forPalette(table) != first);
    // One kept while in use outlives being forgotten, and still answers.
    PaletteSearch::forgetAll();
    QVERIFY(PaletteSearch::forPalette(randomPalette(2)) != first);
    QCOMPARE(int(first->nearest(randomPalette(2)[200])), 200);
}

QTEST_GUILESS_MAIN(TestPaletteSearch)
#include "tst_palettesearch.moc"

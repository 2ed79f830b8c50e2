// FillInfo of one large image, one full repaint of a screenful of thumbnails, and a repaint after
// a jump through a library of 100,000 images. Run headless:
//   build/bench/bench_viewer
#include "library/mywil.h"
#include "scripteddialogs.h"
#include "viewer/mail.h"
#include "viewer/thumbnailgrid.h"
#include "wilfixture.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QSplitter>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

// A shown main window with a library of `count` images of `size` open.
struct OpenWindow
{
    OpenWindow(int count, QSize size)
    {
        wilfixture::LibraryBuilder builder;
        for (int i = 0; i < count; ++i) {
            QImage image = wilfixture::patternImage(size.width(), size.height());
            image.setPixel(0, 0, qRgb(255, i % 256, 0));
            builder.add(wilfixture::compressedRecord(image, qint16(-i), qint16(i)));
        }
        const QString library = dir.filePath(QStringLiteral("bench.wil"));
        ok = wilfixture::writeFile(library, builder.library()) &&
             wilfixture::writeFile(dir.filePath(QStringLiteral("bench.WIX")), builder.index());
        window.show();
        QApplication::processEvents();
        ok = ok && window.openLibrary(library);
    }
    QTemporaryDir dir;
    ScriptedDialogs dialogs;
    TFormMain window{dialogs};
    bool ok = false;
};

void BM_FillInfo800x600(benchmark::State &state)
{
    OpenWindow f(2, {800, 600});
    if (!f.ok) {
        state.SkipWithError("library not opened");
        return;
    }
    for (auto _ : state)
        f.window.FillInfo(0);
}
BENCHMARK(BM_FillInfo800x600)->Unit(benchmark::kMillisecond);

// The decode alone, for comparison: what FillInfo adds is the rest.
void BM_Decode800x600(benchmark::State &state)
{
    OpenWindow f(2, {800, 600});
    if (!f.ok) {
        state.SkipWithError("library not opened");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(f.window.Wil->GetBitmap(0));
}
BENCHMARK(BM_Decode800x600)->Unit(benchmark::kMillisecond);

void BM_GridRepaint24Thumbnails(benchmark::State &state)
{
    OpenWindow f(60, {96, 128});
    if (!f.ok) {
        state.SkipWithError("library not opened");
        return;
    }
    // Exactly four rows of six cells in sight.
    ThumbnailGrid *grid = f.window.DrawGrid1;
    const int frames = grid->height() - grid->viewport()->height();
    f.window.Splitter1->setSizes({400, 4 * (ThumbnailGrid::CellSize + 1) + frames});
    QApplication::processEvents();
    const QSize area = grid->viewport()->size();
    state.counters["visible_cells"] =
        double((area.height() / (ThumbnailGrid::CellSize + 1)) *
               std::min(6, area.width() / (ThumbnailGrid::CellSize + 1)));
    QImage target(area, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        grid->viewport()->render(&target);
        benchmark::DoNotOptimize(target.constBits());
    }
}
BENCHMARK(BM_GridRepaint24Thumbnails)->Unit(benchmark::kMillisecond);

// A jump of 10,000 images in a library of 100,000, then a repaint of the screenful: the cells
// in sight are all that is decoded. The anchor, measured in the same run, fits the same
// images straight from the component; the cached repaint is the same screen once more.
void BM_GridRepaintAfterJump(benchmark::State &state)
{
    OpenWindow f(100000, {48, 64});
    if (!f.ok) {
        state.SkipWithError("library not opened");
        return;
    }
    ThumbnailGrid *grid = f.window.DrawGrid1;
    const int frames = grid->height() - grid->viewport()->height();
    f.window.Splitter1->setSizes({400, 4 * (ThumbnailGrid::CellSize + 1) + frames});
    QApplication::processEvents();
    const QSize area = grid->viewport()->size();
    QImage target(area, QImage::Format_ARGB32_Premultiplied);
    const int rowsInSight = area.height() / (ThumbnailGrid::CellSize + 1);
    const int jumpRows = 10000 / ThumbnailGrid::Columns;
    const int rows = 100000 / ThumbnailGrid::Columns;
    int row = 0;
    double repaint = 0, cached = 0, anchor = 0;
    for (auto _ : state) {
        // Never a screen seen before: each jump lands a little further on.
        row = (row + jumpRows + rowsInSight) % (rows - rowsInSight);
        grid->scrollTo(grid->model()->index(row, 0), QAbstractItemView::PositionAtTop);
        const int top = grid->rowAt(0);
        QElapsedTimer timer;
        timer.start();
        grid->viewport()->render(&target);
        repaint += double(timer.nsecsElapsed());
        timer.restart();
        grid->viewport()->render(&target);
        cached += double(timer.nsecsElapsed());
        timer.restart();
        for (int n = top * ThumbnailGrid::Columns; n < (top + rowsInSight) * ThumbnailGrid::Columns;
             ++n)
            benchmark::DoNotOptimize(
                f.window.Wil->fittedBitmap(n, {ThumbnailGrid::CellSize, ThumbnailGrid::CellSize}));
        anchor += double(timer.nsecsElapsed());
        benchmark::DoNotOptimize(target.constBits());
    }
    const double runs = double(state.iterations());
    state.counters["repaint_ms"] = repaint / runs / 1e6;
    state.counters["cached_repaint_ms"] = cached / runs / 1e6;
    state.counters["decode_cells_ms"] = anchor / runs / 1e6;
    state.counters["repaint/decode_cells"] = anchor > 0 ? repaint / anchor : 0;
    state.counters["cells"] = double(rowsInSight * ThumbnailGrid::Columns);
}
BENCHMARK(BM_GridRepaintAfterJump)->Unit(benchmark::kMillisecond)->Iterations(50);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

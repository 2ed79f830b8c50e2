// Picture folders at speed: batch export of 10,000 sprites (against decoding alone plus
// writing the same bytes), the palette mapping of append (against Qt's own), the append of
// 1,000 sprites and of 2,000 photo-like bitmaps, and the insert, blank and delete at the front
// of a 1 GB library (against dd of the tail).
//
//     build/bench/bench_folder
//     WIL_BENCH_DIR=/dev/shm build/bench/bench_folder      (files in memory: steadier figures)
//     WIL_BENCH_1GB=1 WIL_BENCH_DIR=/dev/shm build/bench/bench_folder --benchmark_filter=1GB
//     WIL_BENCH_1GB=1 WIL_BENCH_DIR=<a folder on the disk> build/bench/bench_folder
//         --benchmark_filter=1GB

#include "benchlibrary.h"
#include "editing/addpic.h"
#include "editing/del.h"
#include "editing/outpic.h"
#include "editing/paletteimage.h"
#include "editing/palettesearch.h"
#include "editing/pictureloader.h"
#include "library/fileio.h"
#include "library/libraryopen.h"
#include "library/mywil.h"
#include "library/recordsplice.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QtEndian>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <functional>
#include <map>
#include <vector>

namespace {

constexpr int SpriteWidth = 96;
constexpr int SpriteHeight = 128;

// Under WIL_BENCH_DIR when set (a memory file system such as /dev/shm takes the disk, and the
// other users of a shared one, out of the figures), else the temporary folder.
QTemporaryDir &scratch()
{
    static QTemporaryDir dir([] {
        const QString base = qEnvironmentVariable("WIL_BENCH_DIR", QDir::tempPath());
        return base + QStringLiteral("/wilbench-XXXXXX");
    }());
    return dir;
}

bool openWil(TWIL &wil, const QString &path)
{
    return openLibraryFile(wil, path);
}

// 10,000 compressed sprites (64 distinct ones, cycled).
const QString &exportLibrary()
{
    static const QString path = [] {
        const QString folder = scratch().filePath(QStringLiteral("export"));
        QDir().mkpath(folder);
        QVector<QByteArray> records;
        for (int i = 0; i < 64; ++i)
            records << benchlibrary::compressedRecord(
                benchlibrary::sprite(SpriteWidth, SpriteHeight, quint32(i)), qint16(i - 40),
                qint16(-i));
        return benchlibrary::writeLibrary(folder, benchlibrary::gamePalette(), 10000,
                                          [&](int i) { return records[i % 64]; });
    }();
    return path;
}

void BM_Export10000Sprites(benchmark::State &state)
{
    TWIL wil;
    if (!openWil(wil, exportLibrary())) {
        state.SkipWithError("library not written");
        return;
    }
    const QString out = scratch().filePath(QStringLiteral("export-out"));
    QDir().mkpath(out);
    for (auto _ : state) {
        QString error;
        if (!outpic::exportPictures(wil, out, {0, wil.ImageCount() - 1}, {}, &error)) {
            state.SkipWithError(qPrintable(error));
            return;
        }
    }
    state.counters["images/s"] = benchmark::Counter(
        double(wil.ImageCount()) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Export10000Sprites)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// What export cannot beat: decoding every image and writing files of the same sizes.
void BM_DecodeAndWriteSameBytes(benchmark::State &state)
{
    TWIL wil;
    if (!openWil(wil, exportLibrary())) {
        state.SkipWithError("library not written");
        return;
    }
    const QString out = scratch().filePath(QStringLiteral("baseline-out"));
    QDir().mkpath(out + QStringLiteral("/Placements"));
    const QByteArray bitmap(66 + SpriteWidth * SpriteHeight * 2, 'b');
    const QByteArray placement("-12\r\n34\r\n");
    for (auto _ : state) {
        for (int n = 0; n < wil.ImageCount(); ++n) {
            benchmark::DoNotOptimize(wil.LoadBitmap(n).constBits());
            QFile b(out + u'/' + outpic::pictureFileName(n));
            if (!b.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
                b.write(bitmap) != bitmap.size())
                state.SkipWithError("write failed");
            b.close();
            QFile p(out + QStringLiteral("/Placements/") + outpic::placementFileName(n));
            if (!p.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
                p.write(placement) != placement.size())
                state.SkipWithError("write failed");
        }
    }
    state.counters["images/s"] = benchmark::Counter(
        double(wil.ImageCount()) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DecodeAndWriteSameBytes)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// 1,000 24-bit 96 x 128 bitmaps, all different.
const QString &pictureFolder()
{
    static const QString folder = [] {
        const QString f = scratch().filePath(QStringLiteral("pictures"));
        QDir().mkpath(f + QStringLiteral("/Placements"));
        for (int i = 0; i < 1000; ++i) {
            benchlibrary::sprite(SpriteWidth, SpriteHeight, quint32(1000 + i))
                .convertToFormat(QImage::Format_RGB888)
                .save(f + u'/' + outpic::pictureFileName(i), "BMP");
            QFile p(f + QStringLiteral("/Placements/") + outpic::placementFileName(i));
            if (p.open(QIODevice::WriteOnly))
                p.write(outpic::placementText(i % 50, -(i % 70)));
        }
        return f;
    }();
    return folder;
}

// The palette mapping alone, with tables that start empty for each batch of 1,000.
void BM_PaletteMapping(benchmark::State &state)
{
    const outpic::PictureFolder folder(pictureFolder());
    QVector<QImage> pictures;
    for (const QString &name : folder.pictures())
        pictures << loadPicture(folder.filePath(name)).image;
    const QVector<QRgb> palette = benchlibrary::gamePalette();
    qint64 pixels = 0;
    for (auto _ : state) {
        PaletteSearch::forgetAll();
        PaletteImage image(palette);
        for (const QImage &p : pictures) {
            benchmark::DoNotOptimize(image.makeRecord(p, 1, 2, false).constData());
            pixels += qint64(p.width()) * p.height();
        }
    }
    state.counters["Mpx/s"] = benchmark::Counter(double(pixels) / 1e6, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PaletteMapping)->Unit(benchmark::kMillisecond)->UseRealTime();

// The worst case: every pixel a colour not seen before, scattered over the whole colour cube.
void BM_PaletteMappingAllNewColours(benchmark::State &state)
{
    const QVector<QRgb> palette = benchlibrary::gamePalette();
    QImage noise(SpriteWidth, SpriteHeight, QImage::Format_RGB32);
    qint64 pixels = 0;
    quint32 colour = 0;
    for (auto _ : state) {
        state.PauseTiming();
        PaletteSearch::forgetAll();
        PaletteImage image(palette);
        state.ResumeTiming();
        for (int picture = 0; picture < 100; ++picture) {
            state.PauseTiming();
            // Consecutive colours scattered over the cube by a multiplicative step.
            for (int y = 0; y < SpriteHeight; ++y) {
                auto *line = reinterpret_cast<QRgb *>(noise.scanLine(y));
                for (int x = 0; x < SpriteWidth; ++x)
                    line[x] = 0xFF000000u | ((colour++ * 2654435761u) >> 8);
            }
            state.ResumeTiming();
            benchmark::DoNotOptimize(image.makeRecord(noise, 0, 0, false).constData());
            pixels += qint64(SpriteWidth) * SpriteHeight;
        }
    }
    state.counters["Mpx/s"] = benchmark::Counter(double(pixels) / 1e6, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PaletteMappingAllNewColours)->Unit(benchmark::kMillisecond)->UseRealTime();

// The palette mapping of 200 sprite-like pictures (few colours, mostly repeated) or 200
// photo-like ones (almost every pixel a colour of its own), next to Qt's own
// convertToFormat(Indexed8, colorTable) over the same pictures in the same run. Mpx/s is the
// first batch of a program, warm_Mpx/s a batch that finds the palette's tables already made.
void BM_MapPictures(benchmark::State &state)
{
    const bool photos = state.range(0) == 1;
    QVector<QImage> pictures;
    for (int i = 0; i < 200; ++i)
        pictures << (photos ? benchlibrary::photo(SpriteWidth, SpriteHeight, quint32(i))
                            : benchlibrary::sprite(SpriteWidth, SpriteHeight, quint32(i)));
    const QVector<QRgb> palette = benchlibrary::gamePalette();
    const double megapixels = double(pictures.size()) * SpriteWidth * SpriteHeight / 1e6;
    double ours = 0, warm = 0, qt = 0;
    for (auto _ : state) {
        PaletteSearch::forgetAll();
        QElapsedTimer timer;
        timer.start();
        {
            PaletteImage image(palette);
            for (const QImage &p : pictures)
                benchmark::DoNotOptimize(image.makeRecord(p, 1, 2, false).constData());
        }
        const double seconds = double(timer.nsecsElapsed()) / 1e9;
        ours += seconds;
        timer.restart();
        {
            PaletteImage image(palette);
            for (const QImage &p : pictures)
                benchmark::DoNotOptimize(image.makeRecord(p, 1, 2, false).constData());
        }
        warm += double(timer.nsecsElapsed()) / 1e9;
        timer.restart();
        for (const QImage &p : pictures)
            benchmark::DoNotOptimize(
                p.convertToFormat(QImage::Format_Indexed8, palette).constBits());
        qt += double(timer.nsecsElapsed()) / 1e9;
        state.SetIterationTime(seconds);
    }
    const double n = double(state.iterations());
    state.counters["Mpx/s"] = megapixels * n / ours;
    state.counters["warm_Mpx/s"] = megapixels * n / warm;
    state.counters["qt_Mpx/s"] = megapixels * n / qt;
    state.counters["ours/qt"] = qt / ours;
    state.SetLabel(photos ? "photo-like" : "sprite-like");
}
BENCHMARK(BM_MapPictures)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseManualTime();

// 2,000 24-bit 96 x 128 photo-like bitmaps, all different, without placement files.
const QString &photoFolder()
{
    static const QString folder = [] {
        const QString f = scratch().filePath(QStringLiteral("photos"));
        QDir().mkpath(f);
        for (int i = 0; i < 2000; ++i)
            benchlibrary::photo(SpriteWidth, SpriteHeight, quint32(i))
                .convertToFormat(QImage::Format_RGB888)
                .save(f + u'/' + outpic::pictureFileName(i), "BMP");
        return f;
    }();
    return folder;
}

// Whole append: listing, loading, mapping, writing, reopening.
void appendFolder(benchmark::State &state, const QString &folderPath)
{
    const QString libFolder = scratch().filePath(QStringLiteral("append"));
    QDir().mkpath(libFolder);
    const QVector<QByteArray> records{
        benchlibrary::compressedRecord(benchlibrary::sprite(SpriteWidth, SpriteHeight, 1), 0, 0)};
    const QString pristine = benchlibrary::writeLibrary(libFolder, benchlibrary::gamePalette(), 10,
                                                        [&](int) { return records[0]; });
    const QByteArray wilBytes = [&] {
        QFile f(pristine);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    const QByteArray wixBytes = [&] {
        QFile f(libFolder + QStringLiteral("/bench.WIX"));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    TWIL wil;
    qint64 pixels = 0;
    for (auto _ : state) {
        state.PauseTiming();
        for (const auto &[name, bytes] :
             {std::pair{pristine, wilBytes}, std::pair{libFolder + "/bench.WIX", wixBytes}}) {
            QFile f(name);
            if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
                f.write(bytes);
        }
        if (!openWil(wil, pristine)) {
            state.SkipWithError("library did not open");
            return;
        }
        state.ResumeTiming();
        const outpic::PictureFolder folder(folderPath);
        QString error;
        if (!addpic::Add(wil, folder, folder.pictures(), {}, {}, &error)) {
            state.SkipWithError(qPrintable(error));
            return;
        }
        pixels += qint64(folder.pictures().size()) * SpriteWidth * SpriteHeight;
    }
    state.counters["Mpx/s"] = benchmark::Counter(double(pixels) / 1e6, benchmark::Counter::kIsRate);
    state.counters["pictures/s"] = benchmark::Counter(double(pixels) / (SpriteWidth * SpriteHeight),
                                                      benchmark::Counter::kIsRate);
}
void BM_Append1000Bitmaps(benchmark::State &state)
{
    appendFolder(state, pictureFolder());
}
BENCHMARK(BM_Append1000Bitmaps)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

void BM_Append2000Photos(benchmark::State &state)
{
    appendFolder(state, photoFolder());
}
BENCHMARK(BM_Append2000Photos)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

double runDd(const QStringList &args)
{
    QElapsedTimer timer;
    timer.start();
    QProcess dd;
    dd.start(QStringLiteral("dd"), args);
    if (!dd.waitForFinished(-1) || dd.exitCode() != 0)
        return -1;
    return double(timer.nsecsElapsed()) / 1e9;
}

// A library of about 1 GB of 8-bit 96 x 128 records, as the editor writes them, flushed: the
// edit flushes the library, and would otherwise be timed writing out the whole fixture as well.
// Written once and shared by the edits below, each of which moves nearly all of it.
const QString &bigLibrary()
{
    static const QString path = [] {
        const qint64 target = qint64(1) << 30;
        const QString libFolder = scratch().filePath(QStringLiteral("big"));
        QDir().mkpath(libFolder);
        QByteArray record(8 + SpriteWidth * SpriteHeight, '\x07');
        qToLittleEndian<quint16>(SpriteWidth, record.data());
        qToLittleEndian<quint16>(SpriteHeight, record.data() + 2);
        qToLittleEndian<qint16>(0, record.data() + 4);
        qToLittleEndian<qint16>(0, record.data() + 6);
        const int count = int(target / record.size());
        const QString written = benchlibrary::writeLibrary(libFolder, benchlibrary::gamePalette(),
                                                           count, [&](int) { return record; });
        for (const QString &file : {written, indexFileNameFor(written)}) {
            QFile f(file);
            QString error;
            if (!f.open(QIODevice::ReadWrite) || !fileio::flush(f, &error))
                return QString();
        }
        return written;
    }();
    return path;
}

// Whether a 1 GB edit may run here; else the reason it is skipped.
QString bigEditRefusal()
{
    if (qEnvironmentVariableIntValue("WIL_BENCH_1GB") != 1)
        return QStringLiteral("opt-in: set WIL_BENCH_1GB=1");
    static const QString refusal = [] {
        // The library, the new pair an edit may write beside it, and dd's copy of the tail.
        if (QStorageInfo(scratch().path()).bytesAvailable() < 4 * (qint64(1) << 30))
            return QStringLiteral("less than 4 GB free beside the temporary folder");
        return bigLibrary().isEmpty() ? QStringLiteral("the library could not be written")
                                      : QString();
    }();
    return refusal;
}

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// An edit of image `n` (the iteration's number) of the 1 GB library that moves the bytes behind
// byte `tailStart(wil, n)`, each run paired with dd copying that same tail to another file with
// an fsync, so that both meet the same state of the disk and its other users. Reported: the
// medians of the edit, of dd, and of the ratio within each pair.
void runBigEdit(benchmark::State &state,
                const std::function<qint64(const TWIL &wil, int n)> &tailStart,
                const std::function<bool(TWIL &wil, int n, QString *error)> &edit)
{
    if (const QString why = bigEditRefusal(); !why.isEmpty()) {
        state.SkipWithError(qPrintable(why));
        return;
    }
    TWIL wil;
    if (!openWil(wil, bigLibrary())) {
        state.SkipWithError("library did not open");
        return;
    }
    const QString copy = scratch().filePath(QStringLiteral("tail.copy"));
    std::vector<double> edits, dds, ratios;
    qint64 tail = 0;
    int n = 0;
    for (auto _ : state) {
        const qint64 from = tailStart(wil, n);
        tail = QFileInfo(wil.FileName).size() - from;
        QElapsedTimer timer;
        timer.start();
        QString error;
        if (!edit(wil, n, &error)) {
            state.SkipWithError(qPrintable(error));
            return;
        }
        const double seconds = double(timer.nsecsElapsed()) / 1e9;
        state.SetIterationTime(seconds);
        const double dd =
            runDd({QStringLiteral("if=") + wil.FileName, QStringLiteral("of=") + copy,
                   QStringLiteral("bs=8M"), QStringLiteral("iflag=skip_bytes,count_bytes"),
                   QStringLiteral("skip=%1").arg(from), QStringLiteral("count=%1").arg(tail),
                   QStringLiteral("conv=fsync"), QStringLiteral("status=none")});
        QFile::remove(copy);
        edits.push_back(seconds);
        dds.push_back(dd);
        ratios.push_back(dd > 0 ? seconds / dd : 0);
        ++n;
        if (!wil.isOpen() && !openWil(wil, bigLibrary())) {
            state.SkipWithError("library did not reopen");
            return;
        }
    }
    state.counters["tail_MB"] = double(tail) / 1e6;
    state.counters["edit_s"] = median(edits);
    state.counters["dd_fsync_s"] = median(dds);
    state.counters["edit/dd_fsync"] = median(ratios);
}

// One picture inserted before image 0: the whole library moves up.
void BM_Insert1GB(benchmark::State &state)
{
    const QString one = scratch().filePath(QStringLiteral("one"));
    QDir().mkpath(one);
    benchlibrary::sprite(SpriteWidth, SpriteHeight, 5).save(one + QStringLiteral("/a.bmp"), "BMP");
    const outpic::PictureFolder folder(one);
    runBigEdit(
        state, [](const TWIL &wil, int) { return qint64(wil.Offsets[0]); },
        [&](TWIL &wil, int, QString *error) {
            return addpic::InSert(wil, folder, folder.pictures(), {}, 0, {}, error);
        });
}
BENCHMARK(BM_Insert1GB)->Unit(benchmark::kMillisecond)->Iterations(5)->UseManualTime();

// Image n (one of the first) blanked: everything behind it moves down.
void BM_Blank1GB(benchmark::State &state)
{
    runBigEdit(
        state, [](const TWIL &wil, int n) { return qint64(wil.Offsets[n + 1]); },
        [](TWIL &wil, int n, QString *error) { return Del1(wil, n, n, error); });
}
BENCHMARK(BM_Blank1GB)->Unit(benchmark::kMillisecond)->Iterations(5)->UseManualTime();

// Image 0 deleted: everything behind it moves down.
void BM_Delete1GB(benchmark::State &state)
{
    runBigEdit(
        state, [](const TWIL &wil, int) { return qint64(wil.Offsets[1]); },
        [](TWIL &wil, int, QString *error) { return Del(wil, 0, 0, error); });
}
BENCHMARK(BM_Delete1GB)->Unit(benchmark::kMillisecond)->Iterations(5)->UseManualTime();

// The two ways a splice can write, forced, for one record inserted at a share of a library's
// images: what the choice between them (chosen by size) rests on. Arguments: the library's
// size in MB, the insert's place in thousandths of the images, the way (0 in place, 1 a new
// pair). Opt-in with the 1 GB edits.
const QString &libraryOfSize(int megabytes)
{
    static std::map<int, QString> made;
    auto it = made.find(megabytes);
    if (it == made.end()) {
        const QString folder = scratch().filePath(QStringLiteral("ways-%1").arg(megabytes));
        QDir().mkpath(folder);
        QByteArray record(8 + SpriteWidth * SpriteHeight, '\x05');
        qToLittleEndian<quint16>(SpriteWidth, record.data());
        qToLittleEndian<quint16>(SpriteHeight, record.data() + 2);
        const int count = int((qint64(megabytes) << 20) / record.size());
        QString path = benchlibrary::writeLibrary(folder, benchlibrary::gamePalette(), count,
                                                  [&](int) { return record; });
        for (const QString &file : {path, indexFileNameFor(path)}) {
            QFile f(file);
            QString error;
            if (!f.open(QIODevice::ReadWrite) || !fileio::flush(f, &error))
                path.clear();
        }
        it = made.emplace(megabytes, path).first;
    }
    return it->second;
}

void BM_SpliceWays(benchmark::State &state)
{
    if (qEnvironmentVariableIntValue("WIL_BENCH_1GB") != 1) {
        state.SkipWithError("opt-in: set WIL_BENCH_1GB=1");
        return;
    }
    const int megabytes = int(state.range(0));
    if (QStorageInfo(scratch().path()).bytesAvailable() < 3 * (qint64(megabytes) << 20)) {
        state.SkipWithError("not enough free space beside the temporary folder");
        return;
    }
    setSpliceWay(state.range(2) == 0 ? SpliceWay::InPlace : SpliceWay::NewPair);
    TWIL wil;
    if (!openWil(wil, libraryOfSize(megabytes))) {
        state.SkipWithError("library did not open");
        return;
    }
    QByteArray record(8 + SpriteWidth * SpriteHeight, '\x09');
    qToLittleEndian<quint16>(SpriteWidth, record.data());
    qToLittleEndian<quint16>(SpriteHeight, record.data() + 2);
    for (auto _ : state) {
        const int at = int(qint64(wil.ImageCount()) * state.range(1) / 1000);
        QElapsedTimer timer;
        timer.start();
        QString error;
        if (!spliceRecords(wil, at, 0, {record}, &error)) {
            state.SkipWithError(qPrintable(error));
            break;
        }
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
    }
    setSpliceWay(SpliceWay::BySize);
}
BENCHMARK(BM_SpliceWays)
    ->ArgsProduct({{1, 4, 16, 64}, {0}, {0, 1}})
    ->ArgsProduct({{256}, {0, 250, 500, 750}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->UseManualTime();

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

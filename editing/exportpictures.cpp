// Export of a range of images to a picture folder, decoded and written on all cores.

#include "editing/outpic.h"
#include "library/fileio.h"
#include "library/mywil.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QImageWriter>
#include <QSysInfo>
#include <QThread>
#include <QtEndian>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

namespace outpic {
namespace {

// Below this many images the threads cost more than they bring.
constexpr int kParallelFrom = 64;
// Images a worker takes at a time: few enough that the workers finish together, enough that
// taking them costs nothing.
constexpr int kBatch = 16;
constexpr int kMaxWorkers = 8;

// Where a file of this name is to be written: an existing file whose name differs only in
// letter case is replaced, as on a file system that ignores case, so that re-exporting never
// leaves two pictures of one number.
QString targetPath(const QString &folder, const PictureFolder::Listing &listing,
                   const QString &name)
{
    const QString found = listing.find(folder, name);
    return found.isEmpty() ? folder + name : found;
}

// The folder the placement files go to: the Placements sub-folder, made when there is none. One
// that is a link (its files would be written wherever it points) or no folder at all is refused.
bool placementsForExport(const PictureFolder &folder, QString *placements, QString *error)
{
    const QString path = folder.path();
    // Whatever stands under the exact name counts, a file or a dangling link too; a name that
    // differs in case counts when it is a folder (or a link to one).
    QString found = path + placementsFolderName();
    const QFileInfo exact(found);
    if (!exact.exists() && !exact.isSymLink()) {
        found = folder.placementsFolder();
        found.chop(1); // the separator: a link is looked at, not followed
    }
    if (!found.isEmpty()) {
        const QFileInfo info(found);
        const QString name = QDir::toNativeSeparators(found);
        QString why;
        if (info.isSymLink())
            why = QCoreApplication::translate(
                      "outpic", "%1 is a link: the placement files are not written through it")
                      .arg(name);
        else if (!info.isDir())
            why = QCoreApplication::translate("outpic", "%1 is not a folder").arg(name);
        if (!why.isEmpty()) {
            if (error)
                *error = why;
            return false;
        }
        *placements = withSeparator(found);
        return true;
    }
    if (!QDir(path).mkdir(placementsFolderName())) {
        if (error)
            *error = QCoreApplication::translate("outpic", "%1%2: cannot be created (%3)")
                         .arg(QDir::toNativeSeparators(path), placementsFolderName(),
                              fileio::folderRefusesWrites(path));
        return false;
    }
    *placements = withSeparator(path + placementsFolderName());
    return true;
}

// The 16-bit RGB565 bitmap file of `image` into `out`, whose memory is reused from one image
// to the next (the bytes are those of encodeBitmap16). Empty for an image without pixels.
void encodeBitmapInto(const QImage &image, QByteArray &out)
{
    if (image.isNull() || image.width() <= 0 || image.height() <= 0) {
        out.clear();
        return;
    }
    const QImage img = image.format() == QImage::Format_RGB16
                           ? image
                           : image.convertToFormat(QImage::Format_RGB16);
    const int width = img.width(), height = img.height();
    const qint64 pixelBytes = qint64(width) * 2;
    const qint64 rowBytes = (pixelBytes + 3) / 4 * 4;
    out.resize(66 + rowBytes * height);
    auto *header = reinterpret_cast<quint8 *>(out.data());
    InitBitmapHeader16(header);
    qToLittleEndian<quint32>(quint32(out.size()), header + 2);
    qToLittleEndian<qint32>(width, header + 18);
    qToLittleEndian<qint32>(height, header + 22);
    qToLittleEndian<quint32>(quint32(rowBytes * height), header + 34);
    char *dst = out.data() + 66;
    for (int row = 0; row < height; ++row, dst += rowBytes) {
        const auto *src = reinterpret_cast<const quint16 *>(img.constScanLine(height - 1 - row));
        if constexpr (QSysInfo::ByteOrder == QSysInfo::LittleEndian)
            std::memcpy(dst, src, size_t(pixelBytes));
        else
            qToLittleEndian<quint16>(src, width, dst);
        std::memset(dst + pixelBytes, 0, size_t(rowBytes - pixelBytes));
    }
}

// The PNG file of `image` into `out`: the colours the bitmap would hold, widened to 8 bits a
// channel, with black (the libraries' transparent colour) as fully transparent pixels and every
// other pixel opaque. Empty for an image without pixels. False with the writer's reason when it
// cannot encode the picture.
bool encodePngInto(const QImage &image, QByteArray &out, QString *why)
{
    out.clear();
    if (image.isNull() || image.width() <= 0 || image.height() <= 0)
        return true;
    // Through RGB565 first, so that both picture types hold the same colours.
    QImage img = image.convertToFormat(QImage::Format_RGB16).convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < img.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(img.scanLine(y));
        for (int x = 0; x < img.width(); ++x)
            if ((line[x] & 0x00FFFFFF) == 0)
                line[x] = 0;
    }
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    if (writer.write(img))
        return true;
    *why = writer.errorString();
    return false;
}

// The folder an export writes to, with the names already there.
struct Target
{
    PictureType type = PictureType::Bmp;
    QString pictures;
    QString placements;
    PictureFolder::Listing pictureFiles;
    PictureFolder::Listing placementFiles;
};

// Writes image n's bitmap and placement file, decoded by `reader`. `bytes` is reused memory.
bool exportImage(TWIL &reader, int n, const Target &target, QByteArray &bytes, bool *undecodable,
                 QString *error)
{
    // Every fetch seeks the library file itself, so events processed in between (a repaint
    // decoding another image) cannot disturb it.
    const QImage *bitmap = reader.GetBitmap(n);
    int px = reader.px;
    int py = reader.py;
    *undecodable = !bitmap || !reader.lastDecodeOk();
    if (*undecodable) {
        // The component keeps the previous picture when a record cannot be decoded; exporting
        // that under this number would be a wrong picture.
        const RecordInfo info = reader.inspectRecord(n);
        px = info.px;
        py = info.py;
        bytes.clear();
    } else if (target.type == PictureType::Png) {
        if (QString why; !encodePngInto(*bitmap, bytes, &why)) {
            if (error)
                *error = QStringLiteral("%1: %2").arg(
                    QDir::toNativeSeparators(target.pictures + pictureFileName(n, target.type)),
                    why);
            return false;
        }
    } else {
        encodeBitmapInto(*bitmap, bytes);
    }
    // Each file is made anew and renamed over the old one: a link planted in the folder is
    // replaced, never written through.
    return fileio::replaceFile(
               targetPath(target.pictures, target.pictureFiles, pictureFileName(n, target.type)),
               bytes, error) &&
           fileio::replaceFile(
               targetPath(target.placements, target.placementFiles, placementFileName(n)),
               placementText(qint16(px), qint16(py)), error);
}

// Second readers of the library, one per worker; none where the machine has one core, the
// range is small or the file can no longer be opened as the one `wil` reads.
std::vector<std::unique_ptr<TWIL>> readersFor(const TWIL &wil, int count)
{
    std::vector<std::unique_ptr<TWIL>> readers;
    const int workers = std::min(QThread::idealThreadCount(), kMaxWorkers);
    if (count < kParallelFrom || workers < 2)
        return readers;
    for (int i = 0; i < workers; ++i) {
        auto reader = std::make_unique<TWIL>();
        if (!reader->openSecondReader(wil))
            return {};
        readers.push_back(std::move(reader));
    }
    return readers;
}

// The images of the range shared out among the readers, a batch at a time. A failure stops
// the images behind it from being started; those before it are still written, so that, as
// when writing in order, every image before the first failure is in the folder.
class ParallelExport
{
  public:
    ParallelExport(const Target &target, const ExportRange &range, int count)
        : m_target(target), m_first(range.begin), m_count(count)
    {
    }

    bool run(std::vector<std::unique_ptr<TWIL>> &readers, const ProgressFn &progress,
             QString *error, QList<int> *undecodable)
    {
        m_running = int(readers.size());
        std::vector<std::thread> threads;
        for (auto &reader : readers)
            threads.emplace_back([this, r = reader.get()] { work(*r); });
        {
            std::unique_lock lock(m_mutex);
            while (m_running > 0) {
                m_changed.wait_for(lock, std::chrono::milliseconds(50));
                if (progress) {
                    const int done = m_done;
                    lock.unlock();
                    progress(done, m_count);
                    lock.lock();
                }
            }
        }
        for (std::thread &t : threads)
            t.join();
        std::sort(m_undecodable.begin(), m_undecodable.end());
        if (undecodable)
            undecodable->append(m_undecodable);
        if (m_failedAt != INT_MAX) {
            if (error)
                *error = m_failure;
            return false;
        }
        return true;
    }

  private:
    void work(TWIL &reader)
    {
        QByteArray bytes;
        for (;;) {
            const int from = m_next.fetch_add(kBatch);
            if (from >= m_count || from > m_stopAfter.load())
                break;
            for (int k = from; k < std::min(from + kBatch, m_count); ++k) {
                if (k > m_stopAfter.load())
                    break;
                bool bad = false;
                QString why;
                bool ok = false;
                try {
                    ok = exportImage(reader, m_first + k, m_target, bytes, &bad, &why);
                } catch (const std::bad_alloc &) {
                    why = QCoreApplication::translate("outpic", "%1: too little memory to write it")
                              .arg(QDir::toNativeSeparators(
                                  m_target.pictures + pictureFileName(m_first + k, m_target.type)));
                }
                std::lock_guard lock(m_mutex);
                if (bad)
                    m_undecodable.append(m_first + k);
                if (!ok && k < m_failedAt) {
                    m_failedAt = k;
                    m_failure = why;
                    m_stopAfter = k;
                }
                ++m_done;
            }
        }
        std::lock_guard lock(m_mutex);
        --m_running;
        m_changed.notify_all();
    }

    const Target &m_target;
    const int m_first;
    const int m_count;
    std::atomic<int> m_next{0};
    std::atomic<int> m_stopAfter{INT_MAX}; // no image behind this one is started
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_running = 0;
    int m_done = 0;
    int m_failedAt = INT_MAX;
    QString m_failure;
    QList<int> m_undecodable;
};

} // namespace

bool exportPictures(TWIL &wil, const QString &folder, const ExportRange &range,
                    const ProgressFn &progress, QString *error, QList<int> *undecodable,
                    PictureType type)
{
    const QString path = withSeparator(folder);
    if (!QFileInfo(path).isDir()) {
        if (error)
            *error = QCoreApplication::translate("outpic", "%1: no such folder")
                         .arg(QDir::toNativeSeparators(path));
        return false;
    }
    const PictureFolder existing(path);
    Target target;
    target.type = type;
    target.pictures = path;
    if (!placementsForExport(existing, &target.placements, error))
        return false;
    target.placementFiles = PictureFolder::Listing::of(target.placements, false);
    target.pictureFiles = PictureFolder::Listing::of(path, false);

    const int count = std::max(range.end - range.begin + 1, 0);
    if (progress)
        progress(0, count);
    std::vector<std::unique_ptr<TWIL>> readers = readersFor(wil, count);
    if (!readers.empty()) {
        ParallelExport parallel(target, range, count);
        const bool ok = parallel.run(readers, progress, error, undecodable);
        if (ok && progress)
            progress(count, count);
        return ok;
    }
    QByteArray bytes;
    for (int k = 0; k < count; ++k) {
        const int n = range.begin + k;
        if (progress)
            progress(k + 1, count);
        bool bad = false;
        const bool ok = exportImage(wil, n, target, bytes, &bad, error);
        if (bad && undecodable)
            undecodable->append(n);
        if (!ok)
            return false;
    }
    return true;
}

} // namespace outpic

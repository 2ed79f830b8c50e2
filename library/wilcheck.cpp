/*
 * Checks a library and its index without writing anything, and gathers its findings into a report.
 * Checker::run first calls checkHeaders, which stops at leftovers of a cut-short swap or edit,
 * reads both headers and counts, and opens the library read-only through TWIL. Only when that
 * opening succeeds does checkImages visit each image's record in offset order and hand it to
 * RecordCheck. The findings are then stably sorted by scope and image. checkLibrary builds a fresh
 * Checker for each call, so no state carries over between checks.
 */
#include "library/wilcheck.h"

#include "library/editjournal.h"
#include "library/fileio.h"
#include "library/libraryopen.h"
#include "library/mywil.h"
#include "library/pairswap.h"
#include "library/recordcheck.h"
#include "library/wilformat.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <algorithm>
#include <numeric>

namespace {

using wilformat::IndexHeader;
using wilformat::LibraryFront;

// Header and palette in front of the first record.
constexpr qint64 kFrontSize = LibraryFront::kSize;

QString native(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

// The header `T` at the start of `f`; nullopt where it cannot be read.
template <typename T> std::optional<T> headerOf(QFileDevice &f)
{
    // Reads exactly T::kSize bytes from offset 0; a short read gives nullopt, never a header built
    // from part of the bytes.
    char b[T::kSize];
    return fileio::readAt(f, 0, b, T::kSize) ? T::read(b, T::kSize) : std::nullopt;
}

class Checker
{
  public:
    CheckReport run(const QString &libraryPath);

  private:
    void add(CheckFinding::Severity severity, CheckFinding::Scope scope, int image,
             const QString &text)
    {
        m_report.findings.append({severity, scope, image, text});
    }
    void libraryError(const QString &t) { add(CheckFinding::Error, CheckFinding::Library, -1, t); }
    void indexError(const QString &t) { add(CheckFinding::Error, CheckFinding::Index, -1, t); }

    bool checkHeaders(const QString &libraryPath);
    bool plantedInPlaceOf(const QString &editFile);
    void checkImages();

    CheckReport m_report;
    QFile m_library;
    qint64 m_size = 0;
    qint32 m_libraryCount = 0;
    qint32 m_indexCount = 0;
    qint64 m_indexSize = 0;
    TWIL m_wil;
    QHash<qint64, int> m_firstImageAt; // entry -> lowest image number that holds it
};

CheckReport Checker::run(const QString &libraryPath)
{
    if (checkHeaders(libraryPath))
        checkImages();
    // Ranks by scope, then by image number; the stable sort keeps findings of one scope and image
    // in the order they were added.
    auto rank = [](const CheckFinding &f) { return std::make_pair(int(f.scope), f.image); };
    std::stable_sort(
        m_report.findings.begin(), m_report.findings.end(),
        [&](const CheckFinding &a, const CheckFinding &b) { return rank(a) < rank(b); });
    return m_report;
}

// A link, folder or FIFO under the name of an edit's own file was not left by an edit, and
// calling it one would send the user to an opening that only refuses it.
bool Checker::plantedInPlaceOf(const QString &editFile)
{
    // An empty reason counts as nothing planted, and the caller goes on to its own check of the
    // name.
    const QString why = fileio::whyNotAFile(editFile);
    if (why.isEmpty())
        return false;
    libraryError(QStringLiteral("%1 %2, not left by an edit; no edit can be made while it is there")
                     .arg(native(editFile), why));
    return true;
}

bool Checker::checkHeaders(const QString &libraryPath)
{
    // A replacement of the whole pair that was cut short may have left the old library in its
    // scratch folder and no library in place; opening puts it back.
    const QString marker = pairswap::markerPathFor(libraryPath);
    // This comes first, so a link or folder under the marker's name gets its own finding and not
    // the cut-short message below.
    if (plantedInPlaceOf(marker))
        return false;
    // Any marker stops the check: recovery is left to opening, because checking writes nothing.
    if (fileio::entryAt(marker) != fileio::Entry::Missing) {
        libraryError(QStringLiteral("%1 is left from a replacement of the library that was cut "
                                    "short; opening the library undoes it, check again after "
                                    "that")
                         .arg(native(marker)));
        return false;
    }
    // A directory, FIFO or device is refused by what it is; a FIFO is never opened.
    m_library.setFileName(libraryPath);
    if (QString why; !fileio::openRegularFile(m_library, QIODevice::ReadOnly, &why)) {
        libraryError(why);
        return false;
    }
    m_size = m_library.size();
    // Below the size of the header and palette no count can be read, so the check stops here.
    if (m_size < kFrontSize) {
        libraryError(QStringLiteral("%1 bytes, too short for the header and the palette (%2 bytes)")
                         .arg(m_size)
                         .arg(kFrontSize));
        return false;
    }
    const auto front = headerOf<LibraryFront>(m_library);
    if (front)
        m_libraryCount = front->imageCount;
    if (!front) {
        libraryError(QStringLiteral("the header cannot be read"));
        return false;
    }
    // A negative count is reported, but the check goes on.
    if (m_libraryCount < 0)
        libraryError(QStringLiteral("image count %1 is negative").arg(m_libraryCount));

    // Opening would play the journal back, and checking writes nothing: the pair as it stands
    // may be half of an edit, which is the finding.
    const QString journal = EditJournal::pathFor(libraryPath);
    if (plantedInPlaceOf(journal))
        return false;
    if (fileio::entryAt(journal) != fileio::Entry::Missing) {
        libraryError(QStringLiteral("%1 is left from an edit that was cut short; opening the "
                                    "library undoes that edit, check again after that")
                         .arg(native(journal)));
        return false;
    }
    // Moved aside by an opening because they did not belong to the files in place: the pair
    // may be a backup restored over a half-made edit, which the user should know.
    const QFileInfo libraryInfo(libraryPath);
    // Hidden and system entries are listed too, so a stale leftover is found even when the
    // platform hides its name. Each one is only a warning.
    const QStringList stale = libraryInfo.absoluteDir().entryList(
        {libraryInfo.fileName() + QStringLiteral("-journal.stale-*"),
         libraryInfo.fileName() + QStringLiteral("-swap.stale-*")},
        QDir::AllEntries | QDir::Hidden | QDir::System);
    for (const QString &name : stale)
        add(CheckFinding::Warning, CheckFinding::Library, -1,
            QStringLiteral("%1 was left by an edit that was cut short and set aside, as the files "
                           "now in place are not those it was made for")
                .arg(native(libraryInfo.absoluteDir().filePath(name))));

    const QString indexPath = indexFileNameFor(libraryPath);
    QFile index(indexPath);
    if (QString why; !fileio::openRegularFile(index, QIODevice::ReadOnly, &why)) {
        indexError(why);
        return false;
    }
    m_indexSize = index.size();
    if (m_indexSize < IndexHeader::kSize) {
        indexError(QStringLiteral("%1 bytes, too short for its header (%2 bytes)")
                       .arg(m_indexSize)
                       .arg(IndexHeader::kSize));
        return false;
    }
    const auto indexHeader = headerOf<IndexHeader>(index);
    if (indexHeader)
        m_indexCount = indexHeader->entryCount;
    if (!indexHeader) {
        indexError(QStringLiteral("the header cannot be read"));
        return false;
    }
    if (m_indexCount < 0)
        indexError(QStringLiteral("entry count %1 is negative").arg(m_indexCount));
    // The counts are compared even when one is negative, so a mismatch is reported alongside the
    // negative-count finding.
    if (m_libraryCount != m_indexCount)
        libraryError(QStringLiteral("image count %1 disagrees with the index's entry count %2")
                         .arg(m_libraryCount)
                         .arg(m_indexCount));

    QStringList messages;
    // Messages the opening sends through the notifier are collected into one finding. The notifier
    // is cleared right after, because the lambda captures a local list.
    m_wil.setNotifier([&messages](const QString &text) { messages.append(text); });
    // An empty thrown text adds nothing, so only a real message joins the collected ones.
    if (QString thrown; !openLibraryFile(m_wil, libraryPath, OpenMode::ReadingOnly, &thrown) &&
                        !thrown.isEmpty())
        messages.append(thrown);
    m_wil.setNotifier({});
    if (!m_wil.isOpen()) {
        // The messages are joined with spaces into one finding; when there are none, a generic
        // text is used.
        libraryError(messages.isEmpty() ? QStringLiteral("cannot be opened") : messages.join(u' '));
        return false;
    }

    const qint64 start = m_wil.indexTableStart();
    // Counts the whole entries that fit behind the table start; an index that ends before that
    // start gives 0, not a negative count.
    const qint64 present =
        qMax<qint64>(0, (m_indexSize - start) / wilformat::EntryTable::kEntrySize);
    // A negative count is treated as wanting no entries.
    const qint64 wanted = qMax<qint32>(0, m_indexCount);
    if (present < wanted) {
        indexError(QStringLiteral("holds %1 entries, its count says %2").arg(present).arg(wanted));
    } else if (const qint64 behind = m_indexSize - wilformat::EntryTable::entryAt(start, wanted);
               behind > 0) {
        // This is reached only when the file holds every counted entry. Any bytes past the place
        // where entry number `wanted` would start are a warning, not an error.
        add(CheckFinding::Warning, CheckFinding::Index, -1,
            QStringLiteral("%1 bytes behind the last entry").arg(behind));
    }
    return true;
}

void Checker::checkImages()
{
    const int n = m_wil.ImageCount();
    m_report.imageCount = n;
    // Images are visited in offset order, so records that share an offset sit next to each other
    // and the last record checked has the largest offset. The stable sort keeps equal offsets in
    // image order.
    QVector<int> order(n);
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return m_wil.Offsets[a] < m_wil.Offsets[b]; });
    // Walking down from the last image, each insert replaces the one before, so every offset ends
    // up mapped to the lowest image that holds it. Example: images 2 and 5 at offset 900 map 900
    // to 2.
    for (int i = n - 1; i >= 0; --i)
        m_firstImageAt.insert(m_wil.Offsets[i], i);
    RecordCheck records(m_wil, m_library, m_size, m_firstImageAt, m_report.findings);

    qint64 lastOffset = -1;
    qint64 lastEnd = -1; // behind the record with the largest offset, when it was recognised
    for (int k = 0; k < n; ++k) {
        const int image = order[k];
        const qint64 offset = m_wil.Offsets[image];
        // Only the first image at an offset, which the stable sort makes the lowest-numbered one,
        // is checked; each later image there is reported as sharing it and skipped.
        if (k > 0 && offset == m_wil.Offsets[order[k - 1]]) {
            const int owner = m_firstImageAt.value(offset);
            records.imageError(
                image,
                QStringLiteral("shares its record at %1 with image %2").arg(offset).arg(owner));
            continue;
        }
        // An offset outside the file is reported and skipped, and never becomes lastOffset.
        if (offset < 0 || offset >= m_size) {
            records.imageError(image,
                               QStringLiteral("entry %1 lies outside the library file (%2 bytes)")
                                   .arg(offset)
                                   .arg(m_size));
            continue;
        }
        // An offset inside the header and palette is refused as well.
        if (offset < kFrontSize) {
            records.imageError(image,
                               QStringLiteral("entry %1 points into the library header (records "
                                              "start at %2)")
                                   .arg(offset)
                                   .arg(kFrontSize));
            continue;
        }
        // lastOffset only records that some in-range record was checked.
        lastOffset = offset;
        // check returns the record's end as RecordCheck found it. lastEnd keeps that end only when
        // TWIL's extent for the image runs to the end of the file; otherwise -1 keeps the
        // trailing-bytes warning from firing.
        const qint64 recordEnd = records.check(image);
        // Bytes behind the last image that an entry beyond the count points at are no one's.
        lastEnd = m_wil.recordExtentEnd(image) == m_size ? recordEnd : -1;
    }

    // No record was checked: a library whose counts are both zero but which runs past its header
    // holds bytes that no image owns.
    if (lastOffset < 0) {
        if (m_libraryCount == 0 && m_indexCount == 0 && m_size > kFrontSize)
            add(CheckFinding::Warning, CheckFinding::Library, -1,
                QStringLiteral("%1 bytes behind the header, and no image")
                    .arg(m_size - kFrontSize));
    } else if (lastEnd >= 0 && lastEnd < m_size) {
        // Example: a 10000-byte library whose last record ends at 9600 gets a warning of 400
        // bytes.
        add(CheckFinding::Warning, CheckFinding::Library, -1,
            QStringLiteral("%1 bytes behind the last record").arg(m_size - lastEnd));
    }
}

} // namespace

// Puts the scope in front of the text, with the image number for an image finding, then adds a
// marker for warnings; an error carries no severity word, as in "image 3: warning: text".
QString CheckFinding::line() const
{
    QString prefix;
    switch (scope) {
    case Library:
        prefix = QStringLiteral("library: ");
        break;
    case Index:
        prefix = QStringLiteral("index: ");
        break;
    case Image:
        prefix = QStringLiteral("image %1: ").arg(image);
        break;
    }
    if (severity == Warning)
        prefix += QStringLiteral("warning: ");
    return prefix + text;
}

int CheckReport::errorCount() const
{
    return int(std::count_if(findings.begin(), findings.end(), [](const CheckFinding &f) {
        return f.severity == CheckFinding::Error;
    }));
}

int CheckReport::warningCount() const
{
    // Every finding that is not an error is counted as a warning.
    return int(findings.size()) - errorCount();
}

CheckReport checkLibrary(const QString &libraryPath)
{
    return Checker().run(libraryPath);
}

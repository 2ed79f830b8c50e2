#pragma once
// The library component: opens an image library (.wil) with its index (.WIX), decodes images
// with their placements, draws them, and appends, replaces and re-places single images.

#include "library/bitmapfile.h"
#include "library/drawtransparent.h"
#include "library/librarynames.h"
#include "library/pairstamp.h"
#include "library/pixelblock.h"
#include "library/recordencoder.h"

#include <QImage>
#include <QObject>
#include <QRect>
#include <QString>
#include <QVector>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

class QFile;
class QPainter;
class RecordDecoder;

// Raised where the component cannot go on and the caller must hear of it (an empty file name,
// a library file that cannot be opened at all).
class WilError : public std::runtime_error
{
public:
    explicit WilError(const QString &message)
        : std::runtime_error(message.toStdString()), m_message(message)
    {
    }
    QString message() const { return m_message; }

private:
    QString m_message;
};

// What a record is, read from its header and its extent only (no pixels decoded).
struct RecordInfo
{
    enum Kind {
        Invalid,         // offset outside the file, or no layout fits its extent
        Compressed,      // 16-byte header + pixel block (method 0 or 8)
        CompressedEmpty, // compressed header whose block length is below 6
        Uncompressed16,  // 8-byte header + W4 x height RGB565 pixels
        Uncompressed8,   // 8-byte header (12 with a second placement) + palette indices
        EmptyRecord,     // the 9-byte record of an empty image
        RunLength        // run-length record of a FileType 2 library
    };
    Kind kind = Invalid;
    qint64 offset = 0;  // where the record starts
    qint64 extent = 0;  // bytes from its entry to the next larger entry or the end of the file
    qint64 size = 0;    // bytes its layout takes (<= extent)
    int width = 0;      // as stored in the header
    int height = 0;
    int px = 0;
    int py = 0;
    bool hasPixels() const { return (kind == Compressed || kind == Uncompressed16 ||
                                     kind == Uncompressed8 || kind == RunLength) &&
                                    width > 0 && height > 0; }
};

// False where the header and extent alone show that the record cannot be decoded: no layout
// fits, a negative size, sizes beyond the pixel limit, a pixel block that cannot belong to the
// image. True is no promise: the pixel block itself is not read.
bool isStructurallyDecodable(const RecordInfo &info);

class TWIL : public QObject
{
    Q_OBJECT
public:
    enum TLibType { ltLoadBmp = 0, ltLoadMemory = 1, ltLoadMunual = 2, ltUseCache = 3 };
    Q_ENUM(TLibType)

    Q_PROPERTY(QString FileName MEMBER FileName)
    Q_PROPERTY(int ImageCount READ ImageCount)
    Q_PROPERTY(TLibType LibType MEMBER LibType)
    Q_PROPERTY(int px MEMBER px)
    Q_PROPERTY(int py MEMBER py)
    Q_PROPERTY(int OffSet MEMBER OffSet)
    Q_PROPERTY(int Width MEMBER Width)
    Q_PROPERTY(int Height MEMBER Height)
    Q_PROPERTY(int FileType MEMBER FileType)

    explicit TWIL(QObject *owner = nullptr);
    ~TWIL() override;

    // Published properties.
    QString FileName;
    int ImageCount() const { return m_imageCount; }
    TLibType LibType = ltLoadBmp;
    int px = 0;
    int py = 0;
    int OffSet = 0;
    int Width = 0;
    int Height = 0;
    int FileType = 0;

    // Public state the editing operations read; the component alone changes it.
    QString IndexFileName;
    QFile *const &LibraryStream = m_library; // null while closed
    const QVector<qint32> &Offsets = m_offsets;
    std::array<quint8, 1024> Palette{}; // blue, green, red, 0 per entry

    // Messages Open shows the user (the missing-file warning, an undone edit). The editor
    // routes them to a message box, the command line to stderr.
    using Notifier = std::function<void(const QString &text)>;
    void setNotifier(Notifier notifier) { m_notify = std::move(notifier); }

    // Opens FileName. Throws WilError for an empty FileName ("FileName not assigned..") and when
    // the file exists but cannot be opened even for reading; a missing file is reported through
    // the notifier and leaves the component closed.
    void Open();
    // Opens FileName for reading only (viewing, export, the command line's read commands):
    // like Open, but every edit is refused.
    void OpenReadOnly();
    void Close();
    // Opens, for reading only, the very library file `source` holds open, with the entries,
    // counts and palette `source` read: a second reader that decodes on another thread. False
    // (and closed) when `source` is closed or the file under its name is no longer the one it
    // reads (another program put a new file in its place).
    bool openSecondReader(const TWIL &source);
    void LoadIndex(const QString &indexPath);
    bool isOpen() const { return LibraryStream != nullptr; }
    // True when the library could only be opened for reading: every edit is refused.
    bool isReadOnly() const { return m_readOnly; }
    // True when the open library may be changed; otherwise `reason` says why not (closed,
    // read-only, a run-length library, an index that is missing or not a regular file, an
    // inconsistent pair: negative counts, an entry beyond the end of the file).
    bool canEdit(QString *reason = nullptr) const;
    // True when the pair on disk is no longer the one the component read: another program wrote
    // to it, or put other files in its place. Edits check it under the edit lock (LibraryEdit).
    bool pairChangedSinceRead() const;
    // The pair on disk, as it is now, is the one the component holds (after its own edit).
    void notePairRead();
    // Why the pair does not hold together, found when it was opened (an index missing or short,
    // counts that are negative, disagree or do not fit the file, an entry outside the file or in
    // its front part): such a pair is open for reading only. Empty for a sound pair.
    QString inconsistency() const { return m_inconsistency; }
    // Why the index could not be read at the last LoadIndex (missing, a directory or another
    // thing that is not a regular file, shorter than its header); empty when it was read.
    QString indexError() const { return m_indexError; }
    // Byte offset of entry 0 in the index file (48 or 52), found when the index was loaded
    // (24 + 4 x OffSet for a FileType 2 index).
    int indexTableStart() const { return m_tableStart; }

    // Null unless LibType is ltLoadBmp.
    const QImage *GetBitmap(int index);
    // Fetches image `index` into the current bitmap (RGB565) and returns it.
    const QImage &LoadBitmap(int index);
    const QImage &currentBitmap() const { return m_bitmap; }
    // Both return false when the record could not be decoded (the previous picture stays).
    bool ReadCompressedImage(qint64 recordOffset, int index);
    bool ReadRunLengthImage(qint64 recordOffset, int index);
    // False when the last fetch could not decode its record (the previous picture stayed) or
    // asked for an image out of range.
    bool lastDecodeOk() const { return m_lastDecodeOk; }
    RecordInfo inspectRecord(int index) const;
    // Draws image `index` into `rect`, shrunk (never enlarged) to fit, black transparent.
    void DrawImage(QPainter &canvas, const QRect &rect, bool fromTop, int index);
    // Image `index` as DrawImage draws it into a box of `box`: shrunk (never enlarged) to fit.
    // Null for an image without pixels and where the record does not decode (then
    // lastDecodeOk() is false).
    QImage fittedBitmap(int index, const QSize &box);
    // Changes whenever what the component reads may have changed: at every opening, closing and
    // reading of the index, and at every edit of its records. Never the same for two states,
    // nor for two components, so a picture made from one state can be told from the next.
    quint64 contentGeneration() const { return m_generation; }
    // Off: every pixel block takes the streaming inflater, as when the program is built without
    // a whole-buffer one. For tests and benchmarks, which compare the two ways.
    static void setWholeBlockInflate(bool enabled);

    // First byte behind image n's record: the next larger entry, or the end of the file
    // (0 for an image out of range).
    qint64 recordExtentEnd(int n) const;
    // The library palette as a colour table (for 8-bit images and RGB565 conversion).
    QVector<QRgb> colorTable() const;
    // The library file as it is now: its size (0 while closed), and its bytes
    // [pos, pos + length) in `dst` (false where they cannot all be read).
    qint64 librarySize() const;
    bool readLibraryBytes(qint64 pos, char *dst, qint64 length) const;
    // The pixel block of the compressed record `info` inflated and its CRC-32 checked, no
    // further than the pixels its size can hold.
    PixelBlockCheck checkPixelBlockOf(const RecordInfo &info) const;

    // Writing. Every one returns false and sets errorString() when it fails, and then leaves
    // both files exactly as they were.
    bool AddBitmap(const QImage &graphic, qint16 px, qint16 py);
    bool AddEmpty();
    bool ReplaceBitmap(int index, const QImage &graphic);
    // The record ReplaceBitmap writes for image `index`: `graphic`, with the image's placement;
    // the empty record for a null graphic.
    // Empty (and errorString() set) when it cannot be made. Batch edits make a run of these and
    // write them as one edit with spliceRecords.
    QByteArray replacementRecord(int index, const QImage &graphic);
    bool SetImagePx(int index, qint16 value);
    bool SetImagePy(int index, qint16 value);
    // A new placement for image `index`: px, py, or both.
    struct PlacementWrite
    {
        int index = 0;
        std::optional<qint16> px;
        std::optional<qint16> py;
    };
    // Writes every placement of `writes` as one journaled edit: all of them, or after a
    // failure none. `progress(done)` follows each write. On failure `notPutBack` (where given)
    // says whether the old bytes could not all be put back, which the next Open then does.
    bool setPlacements(const QVector<PlacementWrite> &writes,
                       const std::function<void(int done)> &progress = {},
                       bool *notPutBack = nullptr);
    QString errorString() const { return m_error; }

private:
    friend class TWILPrivate;
    void openFile(bool readOnly);
    void storePlacement(int index, int x, int y);
    qint64 extentEndFor(qint64 offset) const;
    const QVector<qint32> &sortedEntries() const;
    QString findInconsistency() const;
    // Every change of the entries passes here, so that what is kept of them stays true.
    void setEntries(QVector<qint32> entries);
    // For TWILPrivate: the component matches files rewritten behind it.
    void adoptTable(const QVector<qint32> &entries);
    void splicePlacementCache(int first, int removeCount,
                              const QVector<QPair<qint32, qint32>> &inserted);
    void adoptLibrarySize(qint64 size);

    QFile *m_library = nullptr;
    QVector<qint32> m_offsets; // entries, then a 0 (FileType 0 and 1)

    PairStamp m_readStamp; // the pair as it was when it was read
    int m_imageCount = 0;
    int m_headerCount = 0; // the library header's count, before clamping to the index
    int m_indexCount = 0;  // the index header's count, as it stands
    int m_entryBeyondEnd = -1; // the first image whose entry lies beyond the end of the file
    QString m_indexError;
    QString m_inconsistency;
    bool m_readOnly = false;
    bool m_lastDecodeOk = true;
    int m_tableStart = 52;
    QImage m_bitmap;
    QVector<qint32> m_placementX;
    QVector<qint32> m_placementY;
    QString m_error;
    Notifier m_notify;
    std::unique_ptr<RecordDecoder> m_decoder;
    // Entries sorted, for extents; made again on first use after the entries changed.
    mutable QVector<qint32> m_sorted;
    mutable bool m_sortedStale = true;
    // The library file's size, learned when the index is loaded and kept by the component's
    // own writes: -1 while closed.
    qint64 m_knownSize = -1;
    quint64 m_generation = 0;
    void nextGeneration();
};

/*
 * Turns a swap marker into bytes and back, and works out the size-and-CRC mark of a file. encode
 * writes the magic, a flag byte, four length-prefixed UTF-8 names, four 12-byte file marks and a
 * trailing CRC-32 of everything before it. decode walks the same layout, refuses any short,
 * oversized or mismatched field, and then requires isValid. markOf reads at most the first and
 * last 64 KiB of a regular file, so its cost does not grow with the file's size.
 */
#include "library/swapmarker.h"

#include "library/checksum.h"
#include "library/fileops.h"
#include "library/ownfiles.h"
#include "library/scratchfolders.h"

#include <QFile>
#include <QFileInfo>
#include <QtEndian>

namespace pairswap {

namespace {
const QByteArray kMagic = QByteArrayLiteral("WILSWAP1");
// decode refuses names longer than this, though the 16-bit length field could claim up to 65535
// bytes.
constexpr int kMaxNameBytes = 1024;
// A file's mark covers this much of its front and of its end.
constexpr qint64 kMarkStretch = 64 * 1024;
} // namespace

bool markOf(const QString &path, FileMark &mark)
{
    // Reset to size -1, the mark of a missing file, which the Missing case returns unchanged.
    mark = {};
    switch (fileio::entryAt(path)) {
    case fileio::Entry::Missing:
        return true;
    case fileio::Entry::File:
        break;
    default:
        // A folder, link or other entry that is not a regular file is marked -2 and never opened.
        mark.size = -2;
        return true;
    }
    QFile f(path);
    if (!fileio::openExisting(f, nullptr))
        return false;
    const qint64 size = f.size();
    const qint64 head = qMin(size, kMarkStretch);
    // tailAt never falls before head, so the two stretches never overlap. A 100 KiB file gives
    // head 65536 and tailAt 36864, raised to 65536, so it is read once in full; a file of 64 KiB
    // or less is read whole, with an empty tail.
    const qint64 tailAt = qMax(head, size - kMarkStretch);
    QByteArray bytes(head + (size - tailAt), Qt::Uninitialized);
    if (!fileio::readAt(f, 0, bytes.data(), head) ||
        !fileio::readAt(f, tailAt, bytes.data() + head, size - tailAt))
        return false;
    mark.size = size;
    mark.crc = checksum::crc32Of(bytes);
    return true;
}

FileMark markOf(const QString &path)
{
    FileMark mark;
    // A read failure becomes the -2 mark, so it compares like a non-regular entry and not like the
    // mark of any readable file.
    if (!markOf(path, mark))
        mark.size = -2;
    return mark;
}

bool Marker::isValid() const
{
    // A bare name has no empty text, no dot entries, no separator of either platform and no NUL,
    // so joining it to a folder stays in that folder.
    auto plain = [](const QString &name) {
        return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
               !name.contains(u'/') && !name.contains(u'\\') && !name.contains(QChar(0));
    };
    return plain(work) && work.startsWith(scratchFolderPrefix()) && plain(newLibrary) &&
           plain(newIndex) && plain(index);
}

QByteArray encode(const Marker &m)
{
    QByteArray out = kMagic;
    out.append(char(m.hadLibrary ? 1 : 0));
    // Each name is written as a 16-bit little-endian byte length followed by its UTF-8 bytes, in
    // the order decode reads them.
    for (const QString *name : {&m.work, &m.newLibrary, &m.newIndex, &m.index}) {
        const QByteArray utf8 = name->toUtf8();
        char length[2];
        qToLittleEndian<quint16>(quint16(utf8.size()), length);
        out.append(length, 2).append(utf8);
    }
    // Each mark takes 12 bytes: the size as a 64-bit value, then the CRC.
    for (const FileMark *mark : {&m.oldLibrary, &m.oldIndex, &m.newLibraryMark, &m.newIndexMark}) {
        char bytes[12];
        qToLittleEndian<qint64>(mark->size, bytes);
        qToLittleEndian<quint32>(mark->crc, bytes + 8);
        out.append(bytes, 12);
    }
    char crc[4];
    // The CRC covers the magic and every field, so a marker cut short while it was written fails
    // decode.
    qToLittleEndian<quint32>(checksum::crc32Of(out), crc);
    return out.append(crc, 4);
}

bool decode(const QByteArray &bytes, Marker &m)
{
    // The magic, the flag byte and the CRC are the least that any marker holds.
    if (bytes.size() < kMagic.size() + 1 + 4 || !bytes.startsWith(kMagic))
        return false;
    const qsizetype body = bytes.size() - 4;
    // The CRC is checked before any field is parsed, so the bounds checks below only guard the
    // layout.
    if (qFromLittleEndian<quint32>(bytes.constData() + body) != checksum::crc32Of(bytes.left(body)))
        return false;
    qsizetype at = kMagic.size();
    m.hadLibrary = bytes[at++] != 0;
    for (QString *name : {&m.work, &m.newLibrary, &m.newIndex, &m.index}) {
        if (body - at < 2)
            return false;
        const int length = qFromLittleEndian<quint16>(bytes.constData() + at);
        at += 2;
        if (length > kMaxNameBytes || body - at < length)
            return false;
        *name = QString::fromUtf8(bytes.constData() + at, length);
        at += length;
    }
    for (FileMark *mark : {&m.oldLibrary, &m.oldIndex, &m.newLibraryMark, &m.newIndexMark}) {
        if (body - at < 12)
            return false;
        mark->size = qFromLittleEndian<qint64>(bytes.constData() + at);
        mark->crc = qFromLittleEndian<quint32>(bytes.constData() + at + 8);
        at += 12;
    }
    // Leftover bytes before the CRC, or a name that is not bare, make the marker fail decode.
    return at == body && m.isValid();
}

bool isForeign(const QByteArray &bytes)
{
    // Bytes shorter than the magic are not counted as foreign, so a marker cut off inside its
    // magic goes to decode and is treated as cut short.
    return bytes.size() >= kMagic.size() && !bytes.startsWith(kMagic);
}

QString keptLibraryName(const QString &library)
{
    return QStringLiteral("previous-") + QFileInfo(library).fileName();
}

QString keptJournalName()
{
    return QStringLiteral("previous-journal");
}

} // namespace pairswap

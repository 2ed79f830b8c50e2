/*
 * Names the files an export writes, reads and writes the two-line placement text, lists a picture
 * folder for an import, and checks the numbers of an export range. PictureFolder lists its folder
 * once when it is built, files and subfolders each with an exact and a case-folded index. It takes
 * the bitmaps, or failing those the PNGs, as the pictures in sorted order. The Placements
 * subfolder and its listing are looked up only on first request and then kept. placementFileFor
 * and readPlacementFile together give each picture's placement during an import.
 */
#include "editing/outpic.h"

#include "editing/integertext.h"
#include "library/fileio.h"
#include "library/mywil.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>

namespace outpic {

QString pictureFileName(int n, PictureType type)
{
    // Numbers are padded to six digits: 7 gives "000007.bmp", and a number past 999999 simply gets
    // longer.
    return QString::asprintf(type == PictureType::Png ? "%.6d.png" : "%.6d.bmp", n);
}

QString placementFileName(int n)
{
    return QString::asprintf("%.6d.txt", n);
}

QString placementsFolderName()
{
    return QStringLiteral("Placements");
}

QString withSeparator(const QString &folder)
{
    QString path = QDir::toNativeSeparators(folder);
    if (!path.endsWith(QDir::separator()))
        path += QDir::separator();
    return path;
}

QByteArray placementText(int px, int py)
{
    // Each number ends with CR LF: (12, -3) gives "12", CR LF, "-3", CR LF.
    return QByteArray::number(px) + "\r\n" + QByteArray::number(py) + "\r\n";
}

std::optional<Placement> parsePlacementText(const QByteArray &bytes)
{
    QByteArrayView text(bytes);
    // Editors that save "UTF-8 with signature" put three bytes in front of the first number.
    if (text.startsWith("\xEF\xBB\xBF"))
        text = text.sliced(3);
    QByteArrayView lines[2];
    int found = 0;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size() && found < 2; ++i) {
        const char c = text[i];
        if (c != '\r' && c != '\n')
            continue;
        lines[found++] = text.sliced(start, i - start);
        // A CR LF pair counts as one break. Otherwise "5", CR LF, "6" would give the lines "5" and
        // an empty one, and only the first two lines are ever split off.
        if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    // Text behind the last line break is a line of its own.
    if (found < 2 && start < text.size())
        lines[found++] = text.sliced(start);
    // "1" followed by one line feed has a single line and is refused. "1" followed by two line
    // feeds has an empty second line, which reads as 0.
    if (found < 2)
        return std::nullopt;
    const auto value = [](QByteArrayView line) {
        // Values are read leniently and cut to 16 bits: " 5 x" reads 5 and "abc" reads 0.
        return qint16(lenientInteger(QString::fromLatin1(line)));
    };
    return Placement{value(lines[0]), value(lines[1])};
}

PlacementFile readPlacementFile(const QString &path)
{
    PlacementFile result;
    // A missing file gives the default-constructed result. createLibrary's fill refuses only
    // TooShort and Unreadable, so it goes on with that result's placement.
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return result;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        result.status = PlacementFile::Unreadable;
        result.error =
            QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(path), file.errorString());
        return result;
    }
    // Two short lines are all that is read; a stray huge file is not taken in whole.
    const QByteArray bytes = file.read(64 * 1024);
    if (const auto placement = parsePlacementText(bytes)) {
        result.status = PlacementFile::Read;
        result.placement = *placement;
    } else {
        result.status = PlacementFile::TooShort;
        result.error = QCoreApplication::translate("outpic", "%1: fewer than two lines")
                           .arg(QDir::toNativeSeparators(path));
    }
    return result;
}

bool picturesInOrder(const QString &a, const QString &b)
{
    const int c = QString::compare(a, b, Qt::CaseInsensitive);
    // Ties in the case-insensitive order fall back to an exact comparison, which makes the order
    // total: "A.bmp" sorts before "a.bmp".
    return c != 0 ? c < 0 : a < b;
}

PictureFolder::Listing PictureFolder::Listing::of(const QString &folder, bool folders)
{
    Listing listing;
    QDir dir(folder);
    const QDir::Filters filter =
        (folders ? QDir::Dirs | QDir::NoDotAndDotDot : QDir::Files) | QDir::Hidden | QDir::System;
    QStringList names = dir.entryList(filter, QDir::NoSort);
    std::sort(names.begin(), names.end(), picturesInOrder);
    // Backwards, so that of several names differing only in case the first one stays.
    for (auto it = names.crbegin(); it != names.crend(); ++it) {
        listing.exact.insert(*it);
        listing.folded.insert(it->toCaseFolded(), *it);
    }
    return listing;
}

QString PictureFolder::Listing::find(const QString &folder, const QString &name) const
{
    // An exact match comes first, then the case-folded one. The returned path carries the name as
    // stored on disk, so "000001.TXT" finds "000001.txt". The result is empty when neither
    // matches.
    if (exact.contains(name))
        return folder + name;
    const auto it = folded.constFind(name.toCaseFolded());
    return it == folded.constEnd() ? QString() : folder + *it;
}

PictureFolder::PictureFolder(const QString &folder) : m_path(withSeparator(folder))
{
    const QFileInfo info(m_path);
    m_exists = info.isDir();
    // A folder that is not there leaves every listing and the picture list empty, and error() then
    // names it.
    if (!m_exists)
        return;
    m_files = Listing::of(m_path, false);
    m_folders = Listing::of(m_path, true);
    // Hidden and system files are no pictures, although they can be found by name.
    const QStringList ordinary =
        QDir(m_path).entryList({QStringLiteral("*")}, QDir::Files, QDir::NoSort);
    QStringList pngs;
    // Extensions are matched without regard to letter case; files with any other extension are
    // skipped.
    for (const QString &name : ordinary) {
        if (name.endsWith(QLatin1String(".bmp"), Qt::CaseInsensitive))
            m_pictures << name;
        else if (name.endsWith(QLatin1String(".png"), Qt::CaseInsensitive))
            pngs << name;
    }
    std::sort(pngs.begin(), pngs.end(), picturesInOrder);
    // Mixing the two would number the images by whichever sorts first; the bitmaps, the older
    // form, are taken whole and the PNGs only reported.
    if (m_pictures.isEmpty()) {
        m_pictures = pngs;
        if (!pngs.isEmpty())
            m_type = PictureType::Png;
    } else {
        m_ignored = pngs;
    }
    // Sorts the bitmaps, which were taken in directory order.
    std::sort(m_pictures.begin(), m_pictures.end(), picturesInOrder);
}

QString PictureFolder::error() const
{
    return m_exists ? QString()
                    : QCoreApplication::translate("outpic", "%1: no such folder")
                          .arg(QDir::toNativeSeparators(m_path));
}

QString PictureFolder::findFile(const QString &name) const
{
    return m_files.find(m_path, name);
}

QString PictureFolder::placementsFolder() const
{
    // The lookup runs on the first call only. A missing folder is kept as an empty string, so
    // later calls do not search again.
    if (!m_placementsFolder) {
        const QString found = m_folders.find(m_path, placementsFolderName());
        m_placementsFolder = found.isEmpty() ? QString() : withSeparator(found);
    }
    return *m_placementsFolder;
}

QString PictureFolder::placementFileFor(const QString &pictureName) const
{
    const QString folder = placementsFolder();
    if (folder.isEmpty())
        return {};
    // The Placements folder is listed once, when the first picture's file is asked for.
    if (!m_placementFiles)
        m_placementFiles = Listing::of(folder, false);
    const qsizetype dot = pictureName.lastIndexOf(u'.');
    // Only the last extension is replaced: "000003.bmp" looks for "000003.txt" in any letter case,
    // and a name without a dot simply gets ".txt" added.
    const QString base = dot < 0 ? pictureName : pictureName.left(dot);
    return m_placementFiles->find(folder, base + QStringLiteral(".txt"));
}

InputRefusal checkExportInput(const TWIL &wil, std::optional<qint32> begin,
                              std::optional<qint32> end, const QString &folder, ExportRange &range)
{
    if (!wil.isOpen())
        return InputRefusal::refused(outpicmsg::openLibraryFirst());
    if (!begin)
        return InputRefusal::refused(editmsg::badNumber(), QStringLiteral("editBegin"));
    if (!end)
        return InputRefusal::refused(editmsg::badNumber(), QStringLiteral("EditEnd"));
    // With 10 images, begin -5 and end 100 become 0 and 9. In an empty library the end becomes -1,
    // so begin 0 gives an empty range.
    ExportRange r{std::max(*begin, 0), *end};
    if (r.end >= wil.ImageCount())
        r.end = wil.ImageCount() - 1;
    // An end just below the beginning is an empty range (as for an empty library); one further
    // below is a mistyped range.
    if (qint64(r.end) < qint64(r.begin) - 1)
        return InputRefusal::refused(editmsg::badNumber(), QStringLiteral("EditEnd"));
    if (folder.isEmpty())
        return InputRefusal::refused(outpicmsg::noExportFolder());
    // The range is written only when every check passes; a refusal leaves the caller's value as it
    // was.
    range = r;
    return {};
}

} // namespace outpic

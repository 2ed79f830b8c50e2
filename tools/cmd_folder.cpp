// Commands between a library and a picture folder: export a range of images, and bring a folder
// in (append, insert, replace, pixels only, placements only). Refused input is reported with
// the words of the editor's windows.

#include "editing/addpic.h"
#include "editing/outpic.h"
#include "library/imagelimits.h"
#include "library/mywil.h"
#include "tools/wiltool.h"

#include <QDir>
#include <QFileInfo>

namespace wiltool {

void noteIgnoredPngs(int count)
{
    if (count > 0)
        note(
            QStringLiteral("%1 PNG picture(s) ignored: the folder holds .bmp pictures").arg(count));
}

namespace {

// Converts separators to the platform's own for messages only; the paths handed to Qt and to the
// library stay as typed.
QString native(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

// Parses LIB DIR, opens the library for reading, has outpic::checkExportInput check the range and
// folder, creates the folder if it is missing, then writes the pictures. It reports the count
// exported and lists the images written as empty files, split by cause. Returns Ok, Failed or
// Usage.
int exportCommand(const QStringList &args)
{
    // Only --range and --format are known options, and both take a value; any other option is a
    // usage error.
    const ParsedArgs a =
        parseArgs(args, {QStringLiteral("--range"), QStringLiteral("--format")}, {});
    if (!a.ok || a.positional.size() != 2)
        return usage("export");
    // BMP is the default. --format is compared case-insensitively, so "PNG" is accepted, while a
    // word other than bmp or png is a usage error.
    outpic::PictureType type = outpic::PictureType::Bmp;
    if (const auto format = a.value(QStringLiteral("--format"))) {
        if (format->compare(QLatin1String("png"), Qt::CaseInsensitive) == 0)
            type = outpic::PictureType::Png;
        else if (format->compare(QLatin1String("bmp"), Qt::CaseInsensitive) != 0)
            return usage("export", QStringLiteral("--format is bmp or png"));
    }
    const QString dir = a.positional[1];
    TWIL wil;
    // false opens the library for reading only, so openLibrary takes no edit lock.
    if (openLibrary(wil, a.positional[0], false) != Ok)
        return Failed;

    // Without --range the whole library is asked for, from 0 to count-1; an empty library gives an
    // end of -1, which is left to checkExportInput.
    std::optional<qint32> begin = 0;
    std::optional<qint32> end = wil.ImageCount() - 1;
    if (const auto text = a.value(QStringLiteral("--range"))) {
        const auto range = parseRange(*text);
        // An unparsable --range leaves both ends empty, so checkExportInput gives the refusal
        // rather than a usage line. A single number such as "7" parses as 7-7.
        begin = range ? std::optional<qint32>(range->first) : std::nullopt;
        end = range ? std::optional<qint32>(range->second) : std::nullopt;
    }
    outpic::ExportRange range;
    // Fills `range` with the accepted bounds; the count printed below comes from it, not from
    // begin and end.
    const InputRefusal refusal = outpic::checkExportInput(wil, begin, end, dir, range);
    if (!refusal.accepted())
        return fail(refusal.message);
    // The editor's folder picker can create the folder it is given; so can this.
    if (!QFileInfo(dir).isDir() && !QDir().mkpath(dir))
        return fail(QStringLiteral("%1: cannot be created").arg(native(dir)));

    QString error;
    QList<int> undecodable;
    if (!outpic::exportPictures(wil, dir, range, {}, &error, &undecodable, type))
        return fail(error);
    // Images in the accepted range, clamped at zero: a range of 5-9 gives 5, and an end before its
    // begin gives 0 rather than a negative count.
    const int count = std::max(range.end - range.begin + 1, 0);
    out(QStringLiteral("exported %1 image(s) to %2").arg(count).arg(native(dir)));
    const QString emptyFiles =
        type == outpic::PictureType::Png ? QStringLiteral("PNG files") : QStringLiteral("bitmaps");
    QStringList numbers;
    QStringList tooLarge;
    // Each image the export could not decode was still written as an empty file. Those whose
    // header size exceeds the image limits get a line of their own, so each line names its cause.
    for (int n : std::as_const(undecodable)) {
        const RecordInfo info = wil.inspectRecord(n);
        if (info.hasPixels() && imagelimits::isTooLarge(info.width, info.height))
            tooLarge << QString::number(n);
        else
            numbers << QString::number(n);
    }
    if (!numbers.isEmpty())
        out(QStringLiteral("not decodable, written as empty %1: %2")
                .arg(emptyFiles, numbers.join(u' ')));
    if (!tooLarge.isEmpty())
        out(QStringLiteral("too large (beyond %1 x %1 pixels), written as empty %2: %3")
                .arg(imagelimits::kMaxImageSide)
                .arg(emptyFiles, tooLarge.join(u' ')));
    return Ok;
}

// Exactly one mode must be chosen. addpic::check turns the request into a plan, addpic::run
// carries it out, and the lines printed depend on the plan's source.
int importCommand(const QStringList &args)
{
    const QStringList modes{QStringLiteral("--insert"), QStringLiteral("--replace"),
                            QStringLiteral("--pixels"), QStringLiteral("--placements")};
    // --append and --compress are flags; the four modes and --xy each take a value.
    const ParsedArgs a = parseArgs(args, modes + QStringList{QStringLiteral("--xy")},
                                   {QStringLiteral("--append"), QStringLiteral("--compress")});
    if (!a.ok || a.positional.size() != 2)
        return usage("import");
    // Counts the modes given: "--append --replace 3-5" gives 2 and no mode gives 0, and both are
    // usage errors.
    int chosen = a.has(QStringLiteral("--append")) ? 1 : 0;
    for (const QString &m : modes)
        chosen += a.value(m) ? 1 : 0;
    if (chosen != 1)
        return usage("import");

    addpic::Request request;
    request.folder = a.positional[1];
    request.compress = a.has(QStringLiteral("--compress"));
    // With --xy every imported image gets this one placement instead of one from placement files.
    // A malformed pair is a usage error, unlike a malformed range.
    if (const auto xy = a.value(QStringLiteral("--xy"))) {
        const auto fixed = parseXY(*xy);
        if (!fixed)
            return usage("import");
        request.placement.fromFiles = false;
        request.placement.fixed = {fixed->first, fixed->second};
    }

    TWIL wil;
    // true opens the library for editing, so it is held under the edit lock until the command
    // ends.
    if (openLibrary(wil, a.positional[0], true) != Ok)
        return Failed;

    // An unparsable range leaves request.start and request.end as they were, and addpic::check
    // judges them.
    const auto setRange = [&request](const QString &text) {
        if (const auto range = parseRange(text)) {
            request.start = range->first;
            request.end = range->second;
        }
    };
    if (a.has(QStringLiteral("--append"))) {
        request.operation = addpic::Operation::Append;
    } else if (const auto s = a.value(QStringLiteral("--insert"))) {
        request.operation = addpic::Operation::Insert;
        // parseNumber gives an empty result for a word that is not a number; it is stored
        // unchecked for addpic::check to judge.
        request.start = parseNumber(*s);
        // The window's end field holds the last image when the insert runs.
        request.end = wil.ImageCount() - 1;
    } else if (const auto r = a.value(QStringLiteral("--replace"))) {
        request.operation = addpic::Operation::Replace;
        setRange(*r);
    } else if (const auto p = a.value(QStringLiteral("--pixels"))) {
        request.source = addpic::Source::PicturesOnly;
        setRange(*p);
    } else if (const auto x = a.value(QStringLiteral("--placements"))) {
        request.source = addpic::Source::PlacementsOnly;
        setRange(*x);
    }

    addpic::Plan plan;
    const InputRefusal refusal = addpic::check(wil, request, plan);
    if (!refusal.accepted())
        return fail(refusal.message);
    // Taken before the run so that whole-picture imports can print both counts, for example "120
    // image(s) before, 130 now".
    const int before = wil.ImageCount();
    QString error;
    if (!addpic::run(wil, plan, {}, &error))
        return fail(error.isEmpty() ? addpicmsg::importFailed() : error);
    // A placements-only import reads no pictures, so it gets no PNG note; plan.folder is tested
    // because the plan may carry no folder.
    if (plan.source != addpic::Source::PlacementsOnly && plan.folder)
        noteIgnoredPngs(int(plan.folder->ignoredPictures().size()));
    switch (plan.source) {
    case addpic::Source::PicturesAndPlacements:
        out(QStringLiteral("%1 image(s) before, %2 now").arg(before).arg(wil.ImageCount()));
        break;
    case addpic::Source::PicturesOnly:
        // Reports the plan's start and end, the range as addpic::check resolved it, not the
        // request's.
        out(QStringLiteral("replaced the pixels of images %1-%2").arg(plan.start).arg(plan.end));
        break;
    case addpic::Source::PlacementsOnly:
        out(QStringLiteral("set the placements of images %1-%2").arg(plan.start).arg(plan.end));
        break;
    }
    return Ok;
}

// Runs during static initialization, so both commands are in the registry before run looks them
// up; the bool itself is never read.
const bool registered = [] {
    registerCommand({"export", "LIB DIR [--range A-B] [--format bmp|png]",
                     "write images (default: all) as DIR/%06d.bmp (16-bit) or DIR/%06d.png "
                     "(32-bit, black transparent) and DIR/Placements/%06d.txt",
                     exportCommand});
    registerCommand({"import",
                     "LIB DIR --append | --insert S | --replace S-E | --pixels S-E | "
                     "--placements S-E [--xy X,Y] [--compress]",
                     "bring a picture folder in (its .bmp files, or its .png files when it holds "
                     "no .bmp): whole pictures appended, inserted before S or in place of S-E; "
                     "only pixels (DIR/%06d.bmp or .png); only placements (DIR holds %06d.txt); "
                     "--xy: one fixed placement instead of placement files; --compress: new "
                     "records compressed from the pictures' 16-bit pixels, not palette indices",
                     importCommand});
    return true;
}();

} // namespace
} // namespace wiltool

// add, delete, blank, create: the add-one, delete and create windows on the command line.

#include "tools/wiltool.h"

#include "editing/addone.h"
#include "editing/del.h"
#include "editing/new.h"
#include "editing/pictureloader.h"
#include "library/libraryedit.h"
#include "library/libraryopen.h"
#include "library/mywil.h"

#include <QDir>

namespace {

using namespace wiltool;

// Opens LIB for editing; an empty optional when that worked, else the exit status.
std::optional<int> openForEditing(TWIL &wil, const QString &path)
{
    // Read-only is checked only after openLibrary succeeded, and gets its own message naming the
    // path in native separators.
    if (openLibrary(wil, path, true) != Ok)
        return Failed;
    if (wil.isReadOnly())
        return fail(
            QStringLiteral("%1 is read-only: nothing changed").arg(QDir::toNativeSeparators(path)));
    return std::nullopt;
}

// --xy X,Y where it is given; the exit status of a usage error where it is not a pair.
std::optional<int> readPlacementOption(const ParsedArgs &p, const char *command,
                                       std::optional<QPair<qint16, qint16>> &placement)
{
    const auto text = p.value(QStringLiteral("--xy"));
    // Without --xy, placement is left as the caller set it and nothing is returned, so the caller
    // goes on.
    if (!text)
        return std::nullopt;
    placement = parseXY(*text);
    // A non-empty result means a usage error; on success placement holds the parsed pair and the
    // caller goes on.
    if (!placement)
        return usage(command, QStringLiteral("--xy wants X,Y, not \"%1\"").arg(*text));
    return std::nullopt;
}

// delete and blank: LIB A-B, checked as the delete window checks its two fields.
int rangeCommand(const char *name, const QStringList &args, bool remove)
{
    const ParsedArgs p = parseArgs(args, {}, {});
    if (!p.ok)
        return usage(name, p.error);
    if (p.positional.size() != 2)
        return usage(name, QStringLiteral("expected LIB A-B"));
    TWIL wil;
    // A status means opening failed or the library is read-only; it is returned unchanged as the
    // exit status.
    if (const auto status = openForEditing(wil, p.positional[0]))
        return *status;
    const auto range = parseRange(p.positional[1]);
    // An unparsed range is passed to checkRange with both ends empty, so it meets the same check
    // and bad-number message as a parsed one.
    const RangeRefusal refusal = range ? checkRange(range->first, range->second, wil.ImageCount())
                                       : checkRange(std::nullopt, std::nullopt, wil.ImageCount());
    if (refusal != RangeRefusal::None)
        return fail(editmsg::badNumber());
    QString error;
    // The edit goes to LibraryEdit::run as a callback reporting through runError; run's result and
    // error come back in ok and error.
    const bool ok = LibraryEdit::run(
        wil,
        [&](QString *runError) {
            // remove picks Del for delete and Del1 for blank; range is dereferenced only after
            // checkRange returned None.
            return remove ? Del(wil, range->first, range->second, runError)
                          : Del1(wil, range->first, range->second, runError);
        },
        &error);
    if (!ok)
        return fail(QStringLiteral("%1 (%2)").arg(delmsg::failed(), error));
    out(QStringLiteral("images: %1").arg(wil.ImageCount()));
    return Ok;
}

// runDelete and runBlank differ only in the name used in usage messages and the remove flag passed
// on.
int runDelete(const QStringList &args)
{
    return rangeCommand("delete", args, true);
}
int runBlank(const QStringList &args)
{
    return rangeCommand("blank", args, false);
}

int runAdd(const QStringList &args)
{
    // Options in the second list are read with p.value and carry a value; those in the third are
    // read with p.has as flags.
    const ParsedArgs p = parseArgs(args, {QStringLiteral("--insert-at"), QStringLiteral("--xy")},
                                   {QStringLiteral("--compress")});
    if (!p.ok)
        return usage("add", p.error);
    if (p.positional.size() != 2)
        return usage("add", QStringLiteral("expected LIB PICTURE"));
    std::optional<QPair<qint16, qint16>> placement;
    if (const auto status = readPlacementOption(p, "add", placement))
        return *status;
    // Without --xy the picture is placed at 0,0.
    const QPair<qint16, qint16> xy = placement.value_or(QPair<qint16, qint16>(0, 0));
    std::optional<qint32> insertAt;
    if (const auto text = p.value(QStringLiteral("--insert-at"))) {
        insertAt = parseNumber(*text);
        if (!insertAt || *insertAt < 0)
            return fail(editmsg::badNumber());
    }
    TWIL wil;
    if (const auto status = openForEditing(wil, p.positional[0]))
        return *status;
    const LoadedPicture picture = loadPicture(p.positional[1]);
    // Only Unreadable stops the command; any other status goes on with picture.image.
    if (picture.status == LoadedPicture::Unreadable)
        return fail(picture.error);

    QString error;
    const bool compress = p.has(QStringLiteral("--compress"));
    // at is the index printed at the end; example with 5 images: --insert-at 9 gives 5,
    // --insert-at 2 gives 2, and no --insert-at gives 5.
    const int at = insertAt ? std::min(*insertAt, wil.ImageCount()) : wil.ImageCount();
    const bool ok = LibraryEdit::run(
        wil,
        [&](QString *runError) {
            // With insertAt the picture goes in at the clamped index; otherwise appendOnePicture
            // places it behind the last image and at is not passed.
            return insertAt ? insertOnePicture(wil, picture.image, xy.first, xy.second, at,
                                               runError, {}, compress)
                            : appendOnePicture(wil, picture.image, xy.first, xy.second, runError,
                                               compress);
        },
        &error);
    if (!ok)
        return fail(QStringLiteral("%1 (%2)").arg(addonemsg::failed(), error));
    out(QStringLiteral("image: %1").arg(at));
    return Ok;
}

int runCreate(const QStringList &args)
{
    const ParsedArgs p =
        parseArgs(args, {QStringLiteral("--xy")},
                  {QStringLiteral("--palette-from-first"), QStringLiteral("--compress")});
    if (!p.ok)
        return usage("create", p.error);
    if (p.positional.size() != 2)
        return usage("create", QStringLiteral("expected NEW.wil DIR"));
    NewLibraryOptions options;
    options.libraryPath = p.positional[0];
    options.pictureFolder = p.positional[1];
    std::optional<QPair<qint16, qint16>> placement;
    if (const auto status = readPlacementOption(p, "create", placement))
        return *status;
    // With --xy, fixedPlacement is set along with the pair; without it both keep the values
    // NewLibraryOptions starts with.
    if (placement) {
        options.fixedPlacement = true;
        options.placement = {placement->first, placement->second};
    }
    options.paletteFromFirst = p.has(QStringLiteral("--palette-from-first"));
    options.compress = p.has(QStringLiteral("--compress"));
    QString error;
    // ignoredPngs is passed to createLibrary by pointer and, only once creation succeeded, handed
    // to noteIgnoredPngs.
    int ignoredPngs = 0;
    if (!createLibrary(options, nullptr, &error, {}, nullptr, &ignoredPngs))
        return fail(QStringLiteral("%1 (%2)").arg(newmsg::failed(), error));
    noteIgnoredPngs(ignoredPngs);
    TWIL wil;
    // The new library is opened again from libraryPath only to read the image count printed below.
    openLibraryFile(wil, options.libraryPath);
    out(QStringLiteral("images: %1").arg(wil.ImageCount()));
    return Ok;
}

// One immediately invoked lambda registers all four commands during static initialization, in the
// order add, delete, blank, create.
const bool registered = [] {
    registerCommand({"add", "LIB PICTURE [--insert-at S] [--xy X,Y] [--compress]",
                     "Add one picture behind the last image, or as image S (at or past the end: "
                     "behind the last); --compress: as a compressed record of its 16-bit "
                     "pixels.",
                     runAdd});
    registerCommand(
        {"delete", "LIB A-B", "Remove images A to B; the images behind them move up.", runDelete});
    registerCommand({"blank", "LIB A-B",
                     "Blank images A to B: each becomes a black 4 x 1 image keeping its "
                     "placement.",
                     runBlank});
    registerCommand({"create", "NEW.wil DIR [--xy X,Y] [--palette-from-first] [--compress]",
                     "Create a library from a picture folder (placements from its placement "
                     "files, or --xy for all), replacing any library of that name; --compress: "
                     "compressed records.",
                     runCreate});
    return true;
}();

} // namespace

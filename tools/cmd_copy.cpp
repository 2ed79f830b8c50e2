// copy: images moved from one library into another as their records, without a picture folder
// in between.

#include "tools/wiltool.h"

#include "editing/copyimages.h"
#include "editing/del.h"
#include "library/mywil.h"

#include <QDir>

namespace {

using namespace wiltool;

int runCopy(const QStringList &args)
{
    const ParsedArgs p =
        parseArgs(args, {QStringLiteral("--insert-at")}, {QStringLiteral("--append")});
    if (!p.ok)
        return usage("copy", p.error);
    if (p.positional.size() != 3)
        return usage("copy", QStringLiteral("expected SRC A-B DST"));
    const auto insertText = p.value(QStringLiteral("--insert-at"));
    const bool append = p.has(QStringLiteral("--append"));
    // Equal values mean both options or neither were given; both cases are refused, so exactly one
    // of append or insert mode goes on.
    if (append == bool(insertText))
        return usage("copy", QStringLiteral("give either --append or --insert-at N"));
    std::optional<qint32> insertAt;
    if (insertText) {
        insertAt = parseNumber(*insertText);
        // Only negatives are refused here; values past DST's end are clamped when the position is
        // worked out below.
        if (!insertAt || *insertAt < 0)
            return fail(editmsg::badNumber());
    }

    TWIL source;
    if (openLibrary(source, p.positional[0], false) != Ok)
        return Failed;
    const auto range = parseRange(p.positional[1]);
    // A range that does not parse is still passed to checkRange, with both ends empty, so it meets
    // the same check and message as a parsed one.
    const RangeRefusal refusal = range
                                     ? checkRange(range->first, range->second, source.ImageCount())
                                     : checkRange(std::nullopt, std::nullopt, source.ImageCount());
    if (refusal != RangeRefusal::None)
        return fail(editmsg::badNumber());

    TWIL destination;
    const QString destinationPath = p.positional[2];
    if (openLibrary(destination, destinationPath, true) != Ok)
        return Failed;
    // Only the destination is checked for read-only, since it is the library that copyImages
    // writes into.
    if (destination.isReadOnly())
        return fail(QStringLiteral("%1 is read-only: nothing changed")
                        .arg(QDir::toNativeSeparators(destinationPath)));

    // Example: DST has 10 images; --insert-at 25 gives 10, the same as --append, and --insert-at 3
    // gives 3.
    const int position =
        insertAt ? std::min(*insertAt, destination.ImageCount()) : destination.ImageCount();
    QString error;
    // range is dereferenced only after checkRange returned None; the numbers copied run from its
    // first end to its second.
    if (!copyimages::copyImages(source, copyimages::numbers(range->first, range->second),
                                destination, position, &error))
        return fail(QStringLiteral("nothing copied (%1)").arg(error));
    // Prints DST's image count after the copy.
    out(QStringLiteral("images: %1").arg(destination.ImageCount()));
    return Ok;
}

// An immediately invoked lambda registers the command during static initialization.
const bool registered = [] {
    registerCommand({"copy", "SRC A-B DST (--append | --insert-at N)",
                     "Copy images A to B of SRC into DST behind its last image, or as images N "
                     "on (at or past the end: behind the last). Records are copied as they are; "
                     "8-bit images are drawn again into DST's palette where it differs.",
                     runCopy});
    return true;
}();

} // namespace

#pragma once
// One image of a library written to a Windows bitmap file (16 bits, RGB565 masks, as
// encodeBitmap16 makes it), whatever extension the name has; no placement file. The main
// window's "Save" and `wiltool render` both save through it and word its refusals themselves.

#include <QString>

class TWIL;

struct ImageSaveResult
{
    enum Status {
        Saved,
        OwnFile,     // the target is the library or its index: writing it would destroy the source
        TooLarge,    // the record's header claims more pixels than any image may have
        Undecodable, // the record does not decode; the component's picture is another image's
        WriteFailed, // the file could not be written (nothing of it is left behind)
    };
    Status status = Saved;
    // TooLarge: the size, as imagelimits::tooLargeText says it; WriteFailed: the file's error.
    QString detail;

    bool ok() const { return status == Saved; }
};

// Decodes image n of the open library `wil` and writes it to `path`, whole or not at all.
ImageSaveResult saveImageAsBitmap(TWIL &wil, int n, const QString &path);

#pragma once
// Creating a new library from a picture folder, starting from the two embedded templates.

#include "editing/editmessages.h"
#include "editing/integertext.h"
#include "library/progress.h"

#include <QString>

class TWIL;

struct NewLibraryOptions
{
    QString pictureFolder;
    QString libraryPath;           // the new library; its index is derived from it
    bool fixedPlacement = false;   // false: each picture's placement file
    FixedPlacement placement;      // when fixedPlacement
    bool paletteFromFirst = false; // the colour table of the first picture as the palette
    bool compress = false;         // compressed records of the pictures' 16-bit pixels
};

// Builds the library (every picture of the folder's picture list in order, a picture file of
// length 0 as an empty image) in a scratch folder beside it, then puts it in place of any
// library and index of the same name. A failure leaves whatever was there before untouched.
// `openLibrary` is the library open in the main window, if any: when the new library replaces
// its files, it is closed for the swap and reopened on the new files (`replacedOpen` then set).
// `ignoredPngs` gets the number of PNG pictures left out because the folder holds bitmaps.
bool createLibrary(const NewLibraryOptions &options, TWIL *openLibrary, QString *error,
                   const ProgressFn &progress = {}, bool *replacedOpen = nullptr,
                   int *ignoredPngs = nullptr);

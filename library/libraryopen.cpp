/*
 * Opens a library in a component, turning its throws and notifier reports into one true or false
 * answer.
 */
#include "library/libraryopen.h"

#include "library/mywil.h"

bool openLibraryFile(TWIL &wil, const QString &path, OpenMode mode, QString *error)
{
    if (wil.isOpen())
        wil.Close();
    wil.FileName = path;
    try {
        if (mode == OpenMode::ReadingOnly)
            wil.OpenReadOnly();
        else
            wil.Open();
    } catch (const WilError &e) {
        if (error)
            *error = e.message();
        return false;
    }
    // Open can return without throwing yet leave the file closed, so the state is checked.
    return wil.isOpen();
}

bool reopenLibraryFile(TWIL &wil, QString *error)
{
    const OpenMode mode =
        wil.isOpen() && wil.isReadOnly() ? OpenMode::ReadingOnly : OpenMode::Editing;
    return openLibraryFile(wil, wil.FileName, mode, error);
}

#pragma once
// One edit of the library a component has open, from its first read to its last write.
//
// An edit works out what to write from the counts and entries the component read when it
// opened the library. Should another program change the pair in between, the same image
// numbers may now mean other images, and offsets read earlier point into other records: the
// edit would destroy what the other program wrote. So every edit begins here:
//
//     LibraryEdit edit(wil);
//     if (!edit.begin(error))
//         return false;          // nothing was written
//     ... read what the edit needs, write, flush ...
//
// begin() refuses a library that cannot be edited at all (TWIL::canEdit), takes its edit lock
// (waiting a bounded time for another program's edit to end) and holds it until the LibraryEdit
// goes, and makes sure the component still describes the pair on disk. When it no longer does, the
// component is read again and the edit refused: the caller shows the library as it now is and the
// user decides again.
//
// Edits made of smaller edits (a window's operation calling the component's write methods)
// nest: the inner ones find the lock held and the pair already proven.
//
// A window or a command runs a whole edit with LibraryEdit::run, which also reads the pair
// afresh when the edit is over, whatever happened, so that what is shown next is the files as
// they are.

#include "library/editlock.h"

#include <QString>

#include <functional>

class TWIL;

class LibraryEdit
{
  public:
    explicit LibraryEdit(TWIL &wil);
    ~LibraryEdit();
    LibraryEdit(const LibraryEdit &) = delete;
    LibraryEdit &operator=(const LibraryEdit &) = delete;

    bool begin(QString *error);

    // begin(), then `body`; once the lock is let go, the component opens its file again (in the
    // mode it had). The result is the edit's: reading afresh cannot undo what was written, and a
    // library that no longer opens shows as closed.
    static bool run(TWIL &wil, const std::function<bool(QString *error)> &body, QString *error);

    // The refusal when another program changed the pair since the component read it.
    static QString changedMessage(const QString &libraryPath);

  private:
    TWIL &m_wil;
    QString m_path;
    EditLock m_lock;
    bool m_outermost = false;
};

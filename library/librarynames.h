#pragma once
// The names of a library and of the index that belongs to it.

#include <QString>

// Library name without folder and extension: "d:/a/b.wil" gives "b", "x.wil.wil" gives "x".
QString BaseFileName(const QString &path);
// The index that belongs to a library: its folder + BaseFileName + ".WIX"; where no file of
// exactly that name exists, one in the same folder whose name differs only in letter case.
QString indexFileNameFor(const QString &libraryPath);

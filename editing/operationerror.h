#pragma once
// How an editing operation fails: false, with the reason in the caller's error text where the
// caller asked for one.

#include <QString>

inline bool failWith(QString *error, const QString &why)
{
    if (error)
        *error = why;
    return false;
}

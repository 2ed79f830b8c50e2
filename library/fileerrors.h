#pragma once
// How fileio words the reason a file operation failed.

#include <QString>

class QFileDevice;

namespace fileio {

// The system's words for errno value `err`.
QString systemReason(int err);
// Whether `err` means the disk (or the user's quota) is full.
bool isFullDiskError(int err);
// "the disk is full", in the translation the program installed.
QString fullDiskWords();
// Why a write failed with errno `err`: a full disk in plain words, anything else as the system
// says it.
QString writeFailureReason(int err);
// The reason an operation on `f` failed; `err` is errno right after the failed call.
QString reasonFor(const QFileDevice &f, int err);
// "NAME: reason" for `f`. Called right after the failed call, while errno still holds its reason.
QString describe(const QFileDevice &f);

} // namespace fileio

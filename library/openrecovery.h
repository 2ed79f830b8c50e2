#pragma once
// Putting a pair back as it was when an edit of it was cut short, before anything reads it.

#include <QString>
#include <functional>

namespace openrecovery {

// An edit that was cut short (a crash, a kill, a power cut) left its journal or its swap
// marker beside the library at `fileName`: the pair is put back as it was. What was done, and
// journals set aside as stale, are told through `notify`. False where the pair could not be
// put back (or another program is editing it): it must then be opened for reading only.
bool recoverInterruptedEdit(const QString &fileName,
                            const std::function<void(const QString &)> &notify);

} // namespace openrecovery

#pragma once
// Every write the library code makes to a library or index file passes a fault point, so that a
// test can make the k-th write, flush, resize or rename fail (or the process "die" there) and
// check that the pair on disk is still whole.

#include <QString>
#include <functional>

namespace fileio {

enum class Op
{
    Write,
    Flush,
    Resize,
    Rename,
    Remove
};

// What an injected fault does: fail the call (as a full disk would), or end the process at
// once without flushing anything (as a crash would).
enum class Fault
{
    None,
    Fail,
    Die
};

// Called before each operation; the answer decides whether it runs. No hook: every call runs.
using FaultHook = std::function<Fault(Op op, const QString &path)>;
void setFaultHook(FaultHook hook);

// Asked by fileio before each operation on `path`: true when it may go ahead. A failure the
// hook injects is put in `error`; a death ends the process here.
bool operationAllowed(Op op, const QString &path, QString *error);

} // namespace fileio

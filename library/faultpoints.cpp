#include "library/faultpoints.h"

#include <QFileInfo>
#include <cstdlib>
#include <mutex>

namespace fileio {

namespace {
FaultHook &hook()
{
    static FaultHook h;
    return h;
}
} // namespace

void setFaultHook(FaultHook h)
{
    hook() = std::move(h);
}

// Exports write from several threads; a test's hook is asked by one at a time.
bool operationAllowed(Op op, const QString &path, QString *error)
{
    if (!hook())
        return true;
    static std::mutex asking;
    Fault fault;
    {
        std::lock_guard lock(asking);
        fault = hook()(op, path);
    }
    switch (fault) {
    case Fault::None:
        return true;
    case Fault::Die:
        std::_Exit(86);
    case Fault::Fail:
        break;
    }
    if (error)
        *error = QStringLiteral("%1: injected failure").arg(QFileInfo(path).fileName());
    return false;
}

} // namespace fileio

#include "scheduler/items/qschedulerheldcommands.h"

#include <QtCore/QSet>

#include <mutex>

namespace {

std::mutex& heldLock()
{
    static std::mutex lock;
    return lock;
}

QSet<const IfCmdBase*>& held()
{
    static QSet<const IfCmdBase*> commands;
    return commands;
}

} // namespace

void schedulerHoldCommand(IfCmdBase* command)
{
    if (!command)
        return;
    std::lock_guard<std::mutex> lock(heldLock());
    held().insert(command);
}

void schedulerReleaseCommand(IfCmdBase* command)
{
    std::lock_guard<std::mutex> lock(heldLock());
    held().remove(command);
}

bool schedulerHoldsCommand(IfCmdBase* command)
{
    std::lock_guard<std::mutex> lock(heldLock());
    return held().contains(command);
}

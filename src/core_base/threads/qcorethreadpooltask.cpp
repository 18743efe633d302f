#include "threads/qcorethreadpooltask.h"

QCoreThreadPoolTask::QCoreThreadPoolTask(IfCmdLine* cmdLine)
{
    setMaxThreadCount(DefaultThreads);
    setExpiryTimeout(DefaultExpiryTimeout);
    if (cmdLine) {
        setMaxThreadCount(option(cmdLine, "threadPoolThreads", DefaultThreads));
        setExpiryTimeout(option(cmdLine, "threadPoolExpiryTimeout", DefaultExpiryTimeout));
    }
}

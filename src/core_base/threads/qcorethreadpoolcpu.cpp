#include "threads/qcorethreadpoolcpu.h"

#include <QtCore/QThread>

QCoreThreadPoolCpu::QCoreThreadPoolCpu(IfCmdLine* cmdLine)
{
    const int ideal = QThread::idealThreadCount();
    setMaxThreadCount(ideal);
    setExpiryTimeout(-1);
    if (cmdLine)
        setMaxThreadCount(option(cmdLine, "threadPoolCpuThreads", ideal));
}

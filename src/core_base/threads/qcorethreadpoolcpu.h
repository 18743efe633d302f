#pragma once

#include "threads/qcorethreadpool.h"

class IfCmdLine;

// The pool for computing work (decoding, scaling): as many threads as the machine runs at once, or
// "threadPoolCpuThreads"; idle threads are kept.
class QCoreThreadPoolCpu : public QCoreThreadPool
{
public:
    explicit QCoreThreadPoolCpu(IfCmdLine* cmdLine = nullptr);
};

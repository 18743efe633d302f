#pragma once

#include "threads/qcorethreadpool.h"

class IfCmdLine;

// The pool for general background tasks: "threadPoolThreads" threads (16), idle ones ending after
// "threadPoolExpiryTimeout" ms (30000).
class QCoreThreadPoolTask : public QCoreThreadPool
{
public:
    static constexpr int DefaultThreads = 16;
    static constexpr int DefaultExpiryTimeout = 30000;

    explicit QCoreThreadPoolTask(IfCmdLine* cmdLine = nullptr);
};

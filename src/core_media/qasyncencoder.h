#pragma once

#include "qasynccodec.h"

class QEncoder;

// An asynchronous QEncoder that keeps the target codec it was made with.
class QAsyncEncoder : public QAsyncCodec
{
public:
    QAsyncEncoder(QEncoder* encoder, IfTaskQueue* cpuThreadPool, IfCallback* callback, int codec);

protected:
    void prepare() override;

private:
    int m_targetCodec;
};

#pragma once

#include "qasynccodec.h"

class QDecoder;

// An asynchronous QDecoder.
class QAsyncDecoder : public QAsyncCodec
{
public:
    QAsyncDecoder(QDecoder* decoder, IfTaskQueue* cpuThreadPool, IfCallback* callback);
};

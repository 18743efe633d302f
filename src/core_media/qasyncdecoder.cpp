#include "qasyncdecoder.h"

#include "qdecoder.h"

QAsyncDecoder::QAsyncDecoder(QDecoder* decoder, IfTaskQueue* cpuThreadPool, IfCallback* callback)
    : QAsyncCodec(decoder, cpuThreadPool, callback)
{
}

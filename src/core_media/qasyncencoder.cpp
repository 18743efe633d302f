#include "qasyncencoder.h"

#include "qencoder.h"

QAsyncEncoder::QAsyncEncoder(QEncoder* encoder, IfTaskQueue* cpuThreadPool, IfCallback* callback, int codec)
    : QAsyncCodec(encoder, cpuThreadPool, callback)
    , m_targetCodec(codec)
{
}

void QAsyncEncoder::prepare()
{
    auto* encoder = static_cast<QEncoder*>(codec());
    if (encoder && encoder->codec() != m_targetCodec)
        encoder->setCodec(m_targetCodec);
}

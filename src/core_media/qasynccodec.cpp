#include "qasynccodec.h"

#include "interfaces/ifframe.h"
#include "ifmediaobject.h"
#include "ifnotify.h"
#include "channels/qframequeue.h"

#include <QtCore/QDebug>

QAsyncCodec::QAsyncCodec(IfMediaObject* codec, IfTaskQueue* cpuThreadPool, IfCallback* callback)
    : m_cpuThreadPool(cpuThreadPool)
    , m_codec(codec)
    , m_callback(callback)
{
    if (m_callback)
        m_callback->addRef();
}

QAsyncCodec::~QAsyncCodec()
{
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        for (IfFrame* frame : m_queue)
            frame->release();
        m_queue.clear();
        if (m_codec)
            m_codec->destroy();
        m_codec = nullptr;
    }
    if (m_callback)
        m_callback->release();
}

bool QAsyncCodec::queryInterface(const QGuid& iid, void** out)
{
    if (!qLookupInterface<IfMediaObjectAsync, IfTask>(this, iid, out)) {
        if (!out || !(iid == IfUnknownObject::IID || iid == IfUnknownInterface::IID))
            return false;
        *out = static_cast<IfUnknownObject*>(static_cast<IfMediaObjectAsync*>(this));
    }
    addRef();
    return true;
}

bool QAsyncCodec::addRef()
{
    m_refCount.fetch_add(1, std::memory_order_relaxed);
    return true;
}

int QAsyncCodec::release()
{
    if (m_refCount.fetch_sub(1, std::memory_order_acq_rel) - 1 != 0)
        return 1;
    delete this;
    return 0;
}

void QAsyncCodec::enqueue(IfFrame* frame)
{
    const qint64 time = frame->meta() ? frame->meta()->time() : 0;
    auto timeOf = [](IfFrame* f) { return f->meta() ? f->meta()->time() : 0; };
    if (!m_queue.empty() && QFrameQueue::isSyncFrame(frame) && time - timeOf(m_queue.front()) > MaxDelayMsec) {
        for (IfFrame* waiting : m_queue)
            waiting->release();
        m_queue.clear();
    }
    frame->addRef();
    m_queue.push_back(frame);

    // A stream without key frames would otherwise grow the backlog without end.
    if (int(m_queue.size()) <= MaxQueuedFrames && time - timeOf(m_queue.front()) <= MaxQueuedMsec)
        return;
    int dropped = 0;
    do {
        m_queue.front()->release();
        m_queue.pop_front();
        ++dropped;
    } while (!m_queue.empty() && !QFrameQueue::isSyncFrame(m_queue.front()));
    qWarning().noquote() << QStringLiteral("Codec queue full: dropped %1 frames").arg(dropped);
}

bool QAsyncCodec::push(IfFrame* frame)
{
    if (!frame)
        return true;
    std::unique_lock<std::mutex> lock(m_mutex);
    enqueue(frame);
    if (!m_queued)
        startTask();
    return true;
}

void QAsyncCodec::startTask()
{
    m_queued = m_cpuThreadPool && m_cpuThreadPool->queue(this);
}

void QAsyncCodec::run()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    if (m_queue.empty()) {
        m_queued = false;
        return;
    }
    IfFrame* input = m_queue.front();
    m_queue.pop_front();
    prepare();
    IfFrame* output = nullptr;
    if (m_codec)
        m_codec->process(input, &output);
    input->release();
    lock.unlock();
    if (m_callback)
        m_callback->call(nullptr, output, 0);
    if (output)
        output->release();
    lock.lock();
    if (m_queue.empty())
        m_queued = false;
    else
        startTask();
}

void QAsyncCodec::reset()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    for (IfFrame* frame : m_queue)
        frame->release();
    m_queue.clear();
    if (m_codec)
        m_codec->reset();
}

int QAsyncCodec::queuedFrames() const
{
    std::unique_lock<std::mutex> lock(m_mutex);
    return int(m_queue.size());
}

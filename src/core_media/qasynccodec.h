#pragma once

#include "interfaces/ifmediaobjectasync.h"
#include "interfaces/iftask.h"


#include <atomic>
#include <deque>
#include <mutex>

class IfCallback;
class IfMediaObject;
class IfTaskQueue;

// A codec that runs its inner synchronous codec on the CPU thread pool, one frame per task run and
// at most one task queued or running at a time. The pool holds a reference to the task, so the
// codec lives until a running frame is done even when its owner lets go.
class QAsyncCodec : public IfMediaObjectAsync, public IfTask
{
public:
    // Backlog limits: past either, the oldest frames are dropped up to the next key frame.
    static constexpr int MaxQueuedFrames = 100;
    static constexpr qint64 MaxQueuedMsec = 2000;
    // A sync frame this much newer than the oldest waiting frame empties the backlog.
    static constexpr qint64 MaxDelayMsec = 500;

    // Takes ownership of codec; holds one reference to callback.
    QAsyncCodec(IfMediaObject* codec, IfTaskQueue* cpuThreadPool, IfCallback* callback);

    bool queryInterface(const QGuid& iid, void** out) override;
    bool addRef() override;
    int release() override;
    int refCount() const override { return m_refCount.load(std::memory_order_relaxed); }

    bool process(IfFrame* frame) override { return push(frame); }
    bool push(IfFrame* frame) override;
    void reset() override;
    void run() override;

    int queuedFrames() const;

protected:
    ~QAsyncCodec() override;
    // Called under the lock before each frame is processed.
    virtual void prepare() {}
    IfMediaObject* codec() const { return m_codec; }

private:
    void enqueue(IfFrame* frame);
    void startTask();

    std::atomic<int> m_refCount { 0 };
    IfTaskQueue* m_cpuThreadPool;
    IfMediaObject* m_codec;
    IfCallback* m_callback;
    std::deque<IfFrame*> m_queue;
    mutable std::mutex m_mutex;
    bool m_queued = false;
};

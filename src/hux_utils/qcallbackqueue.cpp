#include "qcallbackqueue.h"

#include "interfaces/apploginterface.h"
#include "qassert.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QEvent>

namespace {
std::atomic<qint64> g_reportPeriod { QCallbackQueue::DefaultReportPeriod };
}

void QCallbackQueue::setReportPeriod(qint64 ms) { g_reportPeriod = ms; }

QCallbackQueue::QCallbackQueue(QObject* owner, int maxLength, AppLogInterface* log)
    : m_owner(owner)
    , m_maxLength(maxLength)
    , m_log(log)
{
    if (log)
        m_reportTimer.start();
}

QCallbackQueue::~QCallbackQueue()
{
    for (const Pair& pair : m_queue) {
        if (pair.message)
            pair.message->release();
    }
}

bool QCallbackQueue::queryInterface(const QGuid& iid, void** out)
{
    if (!out)
        return false;
    if (iid == IfUnknownInterface::IID || iid == IfUnknownObject::IID || iid == IfCallback::IID) {
        *out = static_cast<IfCallback*>(this);
        addRef();
        return true;
    }
    return false;
}

bool QCallbackQueue::addRef() { return m_refCount.fetch_add(1, std::memory_order_relaxed) + 1 != 0; }

int QCallbackQueue::release()
{
    if (m_refCount.fetch_sub(1, std::memory_order_acq_rel) - 1 != 0)
        return 1;
    delete this;
    return 0;
}

int QCallbackQueue::refCount() const { return m_refCount.load(std::memory_order_relaxed); }

bool QCallbackQueue::call(void*, IfUnknownObject* message, int parameter)
{
    if (message)
        message->addRef();
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_log && m_rejected > 0 && m_reportTimer.elapsed() >= g_reportPeriod) {
            m_log->write(QStringLiteral("QCallbackQueue: %1 events were rejected").arg(m_rejected));
            m_reportTimer.restart();
            m_rejected = 0;
        }
        if (m_queue.length() >= m_maxLength) {
            // Once per report period: a stalled GUI thread must not make engine threads flood the log.
            if (m_rejected == 0)
                Q_ASSERTL(m_queue.length() < m_maxLength);
            ++m_rejected;
            if (message)
                message->release();
            return false;
        }
        m_queue.append(Pair { message, parameter });
    }
    // One wake-up per stored pair; posting threads do not wait for each other here.
    std::shared_lock<std::shared_mutex> owner(m_ownerLock);
    if (m_owner)
        QCoreApplication::postEvent(m_owner, new QEvent(static_cast<QEvent::Type>(EventType)), Qt::NormalEventPriority);
    return true;
}

bool QCallbackQueue::take(Pair& out)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_queue.isEmpty())
        return false;
    out = m_queue.takeFirst();
    return true;
}

void QCallbackQueue::clearOwner()
{
    std::unique_lock<std::shared_mutex> lock(m_ownerLock);
    m_owner = nullptr;
}

int QCallbackQueue::rejectedCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_rejected;
}

int QCallbackQueue::pendingCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_queue.size();
}

#include "callbacks/qcorecallback.h"

#include "qassert.h"

QCoreCallback::QCoreCallback(IfTaskQueue* queue, int locked)
    : m_queue(queue)
    , m_locked(locked)
{
}

QCoreCallback::~QCoreCallback() { disconnectAll(); }

bool QCoreCallback::canConnect(IfNotify* source, const void* observer, bool hasMethod) const
{
    return Q_ASSERTL(source && observer && hasMethod);
}

void QCoreCallback::add(IfCallbackProxy* proxy) { m_proxies.emplace_back(proxy); }

bool QCoreCallback::disconnect(IfNotify* source)
{
    // Taken out of the list first: a proxy's disconnect may run observer code that uses this holder.
    std::vector<QIfPtr<IfCallbackProxy>> matching;
    for (auto it = m_proxies.begin(); it != m_proxies.end();) {
        if (source && (*it)->source() == source) {
            matching.push_back(std::move(*it));
            it = m_proxies.erase(it);
        } else {
            ++it;
        }
    }
    for (const QIfPtr<IfCallbackProxy>& proxy : matching)
        proxy->disconnect();
    return !matching.empty();
}

void QCoreCallback::disconnectAll()
{
    std::vector<QIfPtr<IfCallbackProxy>> all;
    all.swap(m_proxies);
    for (const QIfPtr<IfCallbackProxy>& proxy : all)
        proxy->disconnect();
}

#include "qobjectproxy.h"

QObjectProxy::QObjectProxy(IfApp*, const QString& name)
    : QObjectProxyBase(name)
{
}

QObjectProxy::~QObjectProxy() = default;

bool QObjectProxy::addRef() { return m_refCount.fetch_add(1, std::memory_order_relaxed) + 1 != 0; }

int QObjectProxy::release()
{
    if (m_refCount.fetch_sub(1, std::memory_order_acq_rel) - 1 != 0)
        return 1;
    delete this;
    return 0;
}

int QObjectProxy::refCount() const { return m_refCount.load(std::memory_order_relaxed); }

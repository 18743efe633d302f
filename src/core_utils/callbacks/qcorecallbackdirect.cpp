#include "callbacks/qcorecallbackdirect.h"

QCoreCallbackDirectBase::QCoreCallbackDirectBase(IfNotify* source, bool locked)
    : m_source(source)
    , m_lock(locked)
{
}

void QCoreCallbackDirectBase::connectToSource()
{
    if (m_source)
        m_source->connect(static_cast<IfCallback*>(this), nullptr);
}

bool QCoreCallbackDirectBase::queryInterface(const QGuid& iid, void** out)
{
    if (!out)
        return false;
    *out = nullptr;
    if (iid == IfCallbackProxy::IID || iid == IfUnknownObject::IID)
        *out = static_cast<IfCallbackProxy*>(this);
    else if (iid == IfCallback::IID)
        *out = static_cast<IfCallback*>(this);
    else
        return false;
    addRef();
    return true;
}

void QCoreCallbackDirectBase::disconnect()
{
    {
        std::lock_guard<QCoreCallbackLock> lock(m_lock);
        clearObserver();
    }
    // Outside the lock: the notifier takes its own lock, under which it calls us.
    if (m_source && !m_sourceDisconnected.exchange(true))
        m_source->disconnect(static_cast<IfCallback*>(this), nullptr);
}

#include "cnotify.h"

namespace strongbox {

namespace {
std::atomic<WindowPoster> g_poster{nullptr};

void addRef(IUnknown* o)
{
    if (o)
        o->AddRef();
}
void release(IUnknown* o)
{
    if (o)
        o->Release();
}
} // namespace

void setWindowPoster(WindowPoster poster) { g_poster.store(poster); }

int32_t CNotifyMessage::Register(uint64_t window, uint32_t message, uint64_t first, uint64_t second) noexcept
{
    if (!window)
        return 0;
    std::lock_guard<std::mutex> lock(m_lock);
    try {
        if (!m_entries.insert(Entry(window, message, first, second)).second)
            return 0;
    } catch (...) {
        return 0;
    }
    m_hasSubscribers = 1;
    return 1;
}

int32_t CNotifyMessage::Unregister(uint64_t window, uint32_t message, uint64_t first, uint64_t second) noexcept
{
    if (!window)
        return 0;
    std::lock_guard<std::mutex> lock(m_lock);
    bool removed = m_entries.erase(Entry(window, message, first, second)) > 0;
    m_hasSubscribers = m_entries.empty() ? 0 : 1;
    return removed ? 1 : 0;
}

HRESULT CNotifyMessage::_QueryInterface(const GUID& iid, void** out) noexcept
{
    return answerQuery(static_cast<INotifyMessage*>(this), iid, out, {IID_IUnknown, IID_INotifyMessage});
}

void CNotifyMessage::Fire() noexcept
{
    if (!m_hasSubscribers)
        return;
    std::lock_guard<std::mutex> lock(m_lock);
    WindowPoster post = g_poster.load();
    if (!post)
        return;
    for (const Entry& e : m_entries)
        post(std::get<0>(e), std::get<1>(e), std::get<2>(e), std::get<3>(e));
}

int32_t CNotifyCallback::Register(ICallback* callback, uint64_t context) noexcept
{
    if (!callback)
        return 0;
    std::lock_guard<std::mutex> lock(m_lock);
    try {
        if (!m_entries.insert(Entry(context, callback)).second)
            return 0;
    } catch (...) {
        return 0;
    }
    m_hasSubscribers = 1;
    return 1;
}

int32_t CNotifyCallback::Unregister(ICallback* callback, uint64_t context) noexcept
{
    std::lock_guard<std::mutex> lock(m_lock);
    bool removed = m_entries.erase(Entry(context, callback)) > 0;
    m_hasSubscribers = m_entries.empty() ? 0 : 1;
    return removed ? 1 : 0;
}

HRESULT CNotifyCallback::_QueryInterface(const GUID& iid, void** out) noexcept
{
    return answerQuery(static_cast<INotifyCallback*>(this), iid, out, {IID_IUnknown, IID_INotifyCallback});
}

void CNotifyCallback::Fire(int64_t first, int64_t second, int64_t third) noexcept
{
    if (!m_hasSubscribers)
        return;
    std::lock_guard<std::mutex> lock(m_lock);
    for (const Entry& e : m_entries)
        e.second->Notify(first, e.first, second, third);
}

CNotifyCallbackEx::CNotifyCallbackEx(INotifyDispatcher* defaultDispatcher) : m_default(defaultDispatcher)
{
    addRef(m_default);
}

CNotifyCallbackEx::~CNotifyCallbackEx()
{
    for (Entry& e : m_inline)
        releaseEntry(e);
    for (auto& kv : m_more)
        releaseEntry(kv.second);
    release(m_default);
}

void CNotifyCallbackEx::releaseEntry(Entry& e)
{
    if (!e.sink)
        return;
    release(e.sink);
    release(e.context);
    release(e.dispatcher);
    e = Entry();
}

int32_t CNotifyCallbackEx::Register(INotifySink* sink, IUnknown* context, uint64_t cookie) noexcept
{
    return RegisterEx(sink, context, cookie, nullptr, 0);
}

int32_t CNotifyCallbackEx::RegisterEx(INotifySink* sink, IUnknown* context, uint64_t cookie,
                                      INotifyDispatcher* dispatcher, int32_t notifyOnRemoval) noexcept
{
    if (!sink)
        return 0;
    Entry e;
    e.cookie = cookie;
    e.context = context;
    e.dispatcher = dispatcher ? dispatcher : m_default;
    e.sink = sink;
    e.notifyOnRemoval = notifyOnRemoval;
    std::lock_guard<std::mutex> lock(m_lock);
    Entry* slot = nullptr;
    for (Entry& in : m_inline) {
        if (!in.sink) {
            slot = &in;
            break;
        }
    }
    try {
        if (!slot) {
            auto key = std::make_pair(sink, cookie);
            if (m_more.count(key))
                return 0;
            slot = &m_more[key];
        }
    } catch (...) {
        return 0;
    }
    *slot = e;
    addRef(e.sink);
    addRef(e.context);
    addRef(e.dispatcher);
    ++m_count;
    m_hasSubscribers = 1;
    return 1;
}

int32_t CNotifyCallbackEx::Unregister(INotifySink* sink, IUnknown* context, uint64_t cookie) noexcept
{
    Entry removed;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        bool found = false;
        for (Entry& in : m_inline) {
            if (in.sink && in.sink == sink && in.cookie == cookie) {
                removed = in;
                in = Entry();
                found = true;
                break;
            }
        }
        if (!found) {
            auto it = m_more.find(std::make_pair(sink, cookie));
            if (it != m_more.end()) {
                removed = it->second;
                m_more.erase(it);
                found = true;
            }
        }
        if (!found)
            return 0;
        --m_count;
        m_hasSubscribers = m_count > 0 ? 1 : 0;
    }
    // The entry's references are dropped only after the dispatcher has heard of the removal, so the
    // sink it is told about is still alive during that call.
    if (removed.dispatcher && removed.notifyOnRemoval)
        removed.dispatcher->SubscriptionEnded(context, cookie, sink);
    releaseEntry(removed);
    return 1;
}

HRESULT CNotifyCallbackEx::_QueryInterface(const GUID& iid, void** out) noexcept
{
    return answerQuery(static_cast<INotifyCallbackEx*>(this), iid, out, {IID_IUnknown, IID_INotifyCallbackEx});
}

void CNotifyCallbackEx::deliver(const Entry& e, int64_t first, int64_t second, int64_t third)
{
    if (e.dispatcher)
        e.dispatcher->DeliverLater(e.context, e.cookie, first, second, third, e.sink, 1);
    else
        e.sink->Notify(e.context, e.cookie, first, second, third);
}

void CNotifyCallbackEx::Fire(int64_t first, int64_t second, int64_t third) noexcept
{
    if (!m_hasSubscribers)
        return;
    std::lock_guard<std::mutex> lock(m_lock);
    for (const Entry& e : m_inline)
        if (e.sink)
            deliver(e, first, second, third);
    for (const auto& kv : m_more)
        deliver(kv.second, first, second, third);
}

CNotify::CNotify() = default;

HRESULT CNotify::_QueryInterface(const GUID& iid, void** out) noexcept
{
    return answerQuery(static_cast<INotify*>(this), iid, out, {IID_IUnknown, IID_INotify});
}

void CNotify::Fire() noexcept
{
    m_callbacksEx.Fire(0, 0, 0);
    m_callbacks.Fire(0, 0, 0);
    m_messages.Fire();
}

} // namespace strongbox

#pragma once

// Notifiers: the open and close events of a location reach the library's own objects through
// three subscription registries. Window messages are posted through a poster that the host may
// install; nothing installs one in this system, so that registry stays empty in practice.

#include <atomic>
#include <map>
#include <mutex>
#include <set>
#include <tuple>

#include "base/cobject.h"

namespace strongbox {

using WindowPoster = void (*)(uint64_t window, uint32_t message, uint64_t first, uint64_t second);
void setWindowPoster(WindowPoster poster);

class CNotifyMessage : public TObject<INotifyMessage> {
public:
    int32_t Register(uint64_t window, uint32_t message, uint64_t first, uint64_t second) noexcept override;
    int32_t Unregister(uint64_t window, uint32_t message, uint64_t first, uint64_t second) noexcept override;
    HRESULT _QueryInterface(const GUID& iid, void** out) noexcept override;
    void Fire() noexcept;
    // Held while firing; lets tests see that an empty registry does not take it.
    std::mutex& lock() { return m_lock; }

private:
    using Entry = std::tuple<uint64_t, uint32_t, uint64_t, uint64_t>;
    std::atomic<int32_t> m_hasSubscribers{0};
    std::mutex m_lock;
    std::set<Entry> m_entries;
};

class CNotifyCallback : public TObject<INotifyCallback> {
public:
    int32_t Register(ICallback* callback, uint64_t context) noexcept override;
    int32_t Unregister(ICallback* callback, uint64_t context) noexcept override;
    HRESULT _QueryInterface(const GUID& iid, void** out) noexcept override;
    void Fire(int64_t first, int64_t second, int64_t third) noexcept;
    std::mutex& lock() { return m_lock; }

private:
    using Entry = std::pair<uint64_t, ICallback*>;
    std::atomic<int32_t> m_hasSubscribers{0};
    std::mutex m_lock;
    std::set<Entry> m_entries;
};

class CNotifyCallbackEx : public TObject<INotifyCallbackEx> {
public:
    explicit CNotifyCallbackEx(INotifyDispatcher* defaultDispatcher = nullptr);
    ~CNotifyCallbackEx() override;
    int32_t Register(INotifySink* sink, IUnknown* context, uint64_t cookie) noexcept override;
    int32_t RegisterEx(INotifySink* sink, IUnknown* context, uint64_t cookie, INotifyDispatcher* dispatcher,
                       int32_t notifyOnRemoval) noexcept override;
    int32_t Unregister(INotifySink* sink, IUnknown* context, uint64_t cookie) noexcept override;
    HRESULT _QueryInterface(const GUID& iid, void** out) noexcept override;
    void Fire(int64_t first, int64_t second, int64_t third) noexcept;
    int32_t count() const { return m_count; }
    std::mutex& lock() { return m_lock; }

private:
    struct Entry {
        uint64_t cookie = 0;
        IUnknown* context = nullptr;
        INotifyDispatcher* dispatcher = nullptr;
        INotifySink* sink = nullptr; // null marks a free inline entry
        int32_t notifyOnRemoval = 0;
    };
    static void releaseEntry(Entry& e);
    void deliver(const Entry& e, int64_t first, int64_t second, int64_t third);

    std::atomic<int32_t> m_hasSubscribers{0};
    int32_t m_count = 0;
    std::mutex m_lock;
    INotifyDispatcher* m_default = nullptr;
    Entry m_inline[3];
    std::map<std::pair<INotifySink*, uint64_t>, Entry> m_more;
};

class CNotify : public TObject<INotify> {
public:
    CNotify();
    INotifyMessage* Messages() noexcept override { return &m_messages; }
    INotifyCallback* Callbacks() noexcept override { return &m_callbacks; }
    INotifyCallbackEx* CallbacksEx() noexcept override { return &m_callbacksEx; }
    HRESULT _QueryInterface(const GUID& iid, void** out) noexcept override;
    // Extended registry, then callbacks, then window messages.
    void Fire() noexcept;

private:
    CNotifyMessage m_messages;
    CNotifyCallback m_callbacks;
    CNotifyCallbackEx m_callbacksEx;
};

} // namespace strongbox

// The notifier and its three subscription registries.
#include <vector>

#include <gtest/gtest.h>

#include "notify/cnotify.h"

using namespace strongbox;

namespace {
std::vector<std::string>* g_journal = nullptr;

class Counted : public IUnknown {
public:
    HRESULT QueryInterface(const GUID&, void** out) noexcept override { return *out = nullptr, E_NOINTERFACE; }
    uint32_t AddRef() noexcept override { return uint32_t(++refs); }
    uint32_t Release() noexcept override { return uint32_t(--refs); }
    int refs = 0;
};

class Callback : public ICallback {
public:
    explicit Callback(std::string name) : m_name(std::move(name)) {}
    HRESULT QueryInterface(const GUID&, void** out) noexcept override { return *out = nullptr, E_NOINTERFACE; }
    uint32_t AddRef() noexcept override { return 1; }
    uint32_t Release() noexcept override { return 1; }
    void Notify(int64_t, uint64_t context, int64_t, int64_t) noexcept override
    {
        g_journal->push_back(m_name + ":" + std::to_string(context));
    }
    std::string m_name;
};

class Sink : public INotifySink {
public:
    explicit Sink(std::string name) : m_name(std::move(name)) {}
    HRESULT QueryInterface(const GUID&, void** out) noexcept override { return *out = nullptr, E_NOINTERFACE; }
    uint32_t AddRef() noexcept override { return uint32_t(++refs); }
    uint32_t Release() noexcept override { return uint32_t(--refs); }
    void Notify(IUnknown*, uint64_t cookie, int64_t, int64_t, int64_t) noexcept override
    {
        g_journal->push_back(m_name + ":" + std::to_string(cookie));
    }
    std::string m_name;
    int refs = 0;
};

class Dispatcher : public INotifyDispatcher {
public:
    HRESULT QueryInterface(const GUID&, void** out) noexcept override { return *out = nullptr, E_NOINTERFACE; }
    uint32_t AddRef() noexcept override { return uint32_t(++refs); }
    uint32_t Release() noexcept override { return uint32_t(--refs); }
    void Notify(IUnknown*, uint64_t, int64_t, int64_t, int64_t) noexcept override {}
    void DeliverLater(IUnknown*, uint64_t cookie, int64_t, int64_t, int64_t, INotifySink*, int32_t one) noexcept override
    {
        g_journal->push_back("later:" + std::to_string(cookie) + ":" + std::to_string(one));
    }
    void SubscriptionEnded(IUnknown*, uint64_t cookie, INotifySink*) noexcept override
    {
        g_journal->push_back("ended:" + std::to_string(cookie));
    }
    int refs = 0;
};

std::vector<std::tuple<uint64_t, uint32_t, uint64_t, uint64_t>> g_posted;
void poster(uint64_t w, uint32_t m, uint64_t a, uint64_t b) { g_posted.emplace_back(w, m, a, b); }

struct NotifyFixture : ::testing::Test {
    NotifyFixture() { g_journal = &journal; }
    ~NotifyFixture() override
    {
        g_journal = nullptr;
        setWindowPoster(nullptr);
        g_posted.clear();
    }
    std::vector<std::string> journal;
};
} // namespace

TEST_F(NotifyFixture, EmptyRegistriesFireWithoutTakingTheirLocks)
{
    CNotifyMessage m;
    CNotifyCallback c;
    CNotifyCallbackEx e;
    // Each lock is held here: a fire that took it would never return.
    std::lock_guard<std::mutex> l1(m.lock()), l2(c.lock()), l3(e.lock());
    m.Fire();
    c.Fire(0, 0, 0);
    e.Fire(0, 0, 0);
    SUCCEED();
}

TEST_F(NotifyFixture, MessageRegistryRefusesDuplicatesAndNullWindows)
{
    CNotifyMessage m;
    EXPECT_EQ(m.Register(0, 1, 2, 3), 0);
    EXPECT_EQ(m.Register(5, 1, 2, 3), 1);
    EXPECT_EQ(m.Register(5, 1, 2, 3), 0);
    EXPECT_EQ(m.Register(4, 9, 0, 0), 1);
    m.Fire();
    EXPECT_TRUE(g_posted.empty()) << "no poster installed: nothing is posted";
    setWindowPoster(&poster);
    m.Fire();
    ASSERT_EQ(g_posted.size(), 2u);
    EXPECT_EQ(std::get<0>(g_posted[0]), 4u) << "entry order is by window handle first";
    EXPECT_EQ(m.Unregister(5, 1, 2, 3), 1);
    EXPECT_EQ(m.Unregister(5, 1, 2, 3), 0);
    EXPECT_EQ(m.Unregister(0, 1, 2, 3), 0);
}

TEST_F(NotifyFixture, CallbackRegistryCallsInContextOrder)
{
    CNotifyCallback c;
    Callback a("a"), b("b");
    EXPECT_EQ(c.Register(nullptr, 1), 0);
    EXPECT_EQ(c.Register(&a, 1), 1);
    EXPECT_EQ(c.Register(&a, 1), 0);
    EXPECT_EQ(c.Register(&b, 0), 1);
    EXPECT_EQ(c.Register(&a, 0), 1);
    c.Fire(0, 0, 0);
    ASSERT_EQ(journal.size(), 3u);
    EXPECT_EQ(journal[2], "a:1");
    EXPECT_EQ(c.Unregister(&a, 1), 1);
    EXPECT_EQ(c.Unregister(&a, 1), 0);
}

TEST_F(NotifyFixture, ExtendedRegistryFourthEntryLandsInTheMap)
{
    Counted context;
    Sink s1("s1"), s2("s2"), s3("s3"), s4("s4");
    CNotifyCallbackEx e; // the entries it still holds are released before their objects go
    EXPECT_EQ(e.Register(nullptr, &context, 1), 0);
    EXPECT_EQ(e.Register(&s1, &context, 1), 1);
    EXPECT_EQ(e.Register(&s2, &context, 2), 1);
    EXPECT_EQ(e.Register(&s3, &context, 3), 1);
    EXPECT_EQ(e.Register(&s4, &context, 4), 1);
    EXPECT_EQ(e.count(), 4);
    EXPECT_EQ(s4.refs, 1);
    EXPECT_EQ(context.refs, 4);
    e.Fire(0, 0, 0);
    EXPECT_EQ(journal, (std::vector<std::string>{"s1:1", "s2:2", "s3:3", "s4:4"}));
    EXPECT_EQ(e.Register(&s4, &context, 4), 0) << "same sink and cookie in the map is not replaced";
    EXPECT_EQ(e.Unregister(&s4, &context, 4), 1);
    EXPECT_EQ(e.Unregister(&s4, &context, 4), 0);
    EXPECT_EQ(s4.refs, 0);
    EXPECT_EQ(e.Unregister(&s1, &context, 1), 1);
    EXPECT_EQ(e.Register(&s4, &context, 5), 1) << "a freed inline entry is reused";
    journal.clear();
    e.Fire(0, 0, 0);
    EXPECT_EQ(journal, (std::vector<std::string>{"s4:5", "s2:2", "s3:3"}));
}

TEST_F(NotifyFixture, DispatcherDeliversLaterAndHearsOfRemovalOnlyWithTheFlag)
{
    Counted context;
    Sink s1("s1"), s2("s2");
    Dispatcher d;
    {
        CNotifyCallbackEx e;
        EXPECT_EQ(e.RegisterEx(&s1, &context, 1, &d, 1), 1);
        EXPECT_EQ(e.RegisterEx(&s2, &context, 2, &d, 0), 1);
        EXPECT_EQ(d.refs, 2);
        e.Fire(0, 0, 0);
        EXPECT_EQ(journal, (std::vector<std::string>{"later:1:1", "later:2:1"}));
        journal.clear();
        EXPECT_EQ(e.Unregister(&s1, &context, 1), 1);
        EXPECT_EQ(e.Unregister(&s2, &context, 2), 1);
        EXPECT_EQ(journal, (std::vector<std::string>{"ended:1"}));
        EXPECT_EQ(d.refs, 0);
    }
    Dispatcher fallback;
    {
        CNotifyCallbackEx e(&fallback);
        e.Register(&s1, &context, 7);
        journal.clear();
        e.Fire(0, 0, 0);
        EXPECT_EQ(journal, (std::vector<std::string>{"later:7:1"})) << "the default dispatcher";
    }
    EXPECT_EQ(fallback.refs, 0);
    EXPECT_EQ(s1.refs, 0);
    EXPECT_EQ(context.refs, 0);
}

TEST_F(NotifyFixture, NotifierFiresExtendedThenCallbacksThenMessages)
{
    CNotify n;
    Callback open("open");
    Sink sink("sink");
    Counted context;
    setWindowPoster(&poster);
    EXPECT_EQ(n.Callbacks()->Register(&open, 1), 1);
    EXPECT_EQ(n.CallbacksEx()->Register(&sink, &context, 3), 1);
    EXPECT_EQ(n.Messages()->Register(9, 1, 0, 0), 1);
    n.Fire();
    EXPECT_EQ(journal, (std::vector<std::string>{"sink:3", "open:1"}));
    EXPECT_EQ(g_posted.size(), 1u);
    void* out = nullptr;
    EXPECT_EQ(n.QueryInterface(IID_INotify, &out), S_OK);
    EXPECT_EQ(n.Messages()->QueryInterface(IID_INotifyMessage, &out), S_OK);
    EXPECT_EQ(n.Callbacks()->QueryInterface(IID_INotifyCallback, &out), S_OK);
    EXPECT_EQ(n.CallbacksEx()->QueryInterface(IID_INotifyCallbackEx, &out), S_OK);
    EXPECT_EQ(n.Callbacks()->Unregister(&open, 1), 1);
    EXPECT_EQ(n.CallbacksEx()->Unregister(&sink, &context, 3), 1);
}

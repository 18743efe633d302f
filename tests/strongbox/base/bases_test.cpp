// Thread, buffer, queue and string bases.
#include <atomic>
#include <thread>

#include <gtest/gtest.h>

#include "base/cbasebuffer.h"
#include "base/cbasethread1.h"
#include "base/cframequeue.h"
#include "base/cwrapstringw.h"
#include "fakestrongboxhost.h"

using namespace strongbox;

TEST(BaseBuffer, SetSizeGrowsZeroFilledAndShrinksInPlace)
{
    CBaseBuffer b;
    b.SetSize(10);
    ASSERT_EQ(b.size(), 10u);
    EXPECT_EQ(b.capacity(), 10u);
    for (uint32_t i = 0; i < 10; ++i)
        EXPECT_EQ(b.data()[i], 0);
    for (uint32_t i = 0; i < 10; ++i)
        b.data()[i] = uint8_t(i + 1);
    b.SetSize(4);
    EXPECT_EQ(b.capacity(), 10u);
    b.SetSize(8);
    EXPECT_EQ(b.capacity(), 10u);
    EXPECT_EQ(b.data()[5], 6) << "old bytes 4 to 7 show again";
    EXPECT_EQ(b.data()[7], 8);
    b.SetSize(6, true);
    EXPECT_EQ(b.capacity(), 6u);
    EXPECT_EQ(b.data()[5], 6);
}

TEST(BaseBuffer, ReserveKeepsSizeAndAssignCopies)
{
    CBaseBuffer b;
    const uint8_t bytes[3] = {7, 8, 9};
    b.Assign(bytes, 3);
    b.Reserve(100);
    EXPECT_EQ(b.size(), 3u);
    EXPECT_EQ(b.capacity(), 100u);
    EXPECT_EQ(b.data()[2], 9);
    b.Assign(nullptr, 2);
    EXPECT_EQ(b.size(), 2u);
    EXPECT_EQ(b.data()[1], 8) << "null bytes set the size and copy nothing";
}

TEST(FrameQueue, FirstInFirstOutWithReferences)
{
    FakeSbFrameAllocator alloc;
    CFrameQueue q;
    EXPECT_EQ(q.Pop(), nullptr);
    EXPECT_EQ(q.Push(nullptr), 0);
    auto* a = static_cast<FakeSbFrame*>(alloc.Allocate(4));
    auto* b = static_cast<FakeSbFrame*>(alloc.Allocate(4));
    EXPECT_EQ(q.Push(a), 1);
    EXPECT_EQ(q.Push(b), 1);
    EXPECT_EQ(a->refs(), 2);
    EXPECT_EQ(q.AddRef(), 1u);
    EXPECT_EQ(q.Release(), 1u);
    EXPECT_EQ(q.Pop(), a);
    EXPECT_EQ(q.Pop(), b);
    EXPECT_EQ(q.Pop(), nullptr);
    a->Release();
    a->Release();
    b->Release();
    b->Release();
    EXPECT_EQ(alloc.live.load(), 0);
}

TEST(FrameQueue, QueryInterface)
{
    CFrameQueue q;
    void* out = nullptr;
    EXPECT_EQ(q.QueryInterface(IID_IFrameQueue, nullptr), E_POINTER);
    EXPECT_EQ(q.QueryInterface(IID_IFrameQueue, &out), S_OK);
    EXPECT_EQ(out, static_cast<IFrameQueue*>(&q));
    EXPECT_EQ(q.QueryInterface(IID_IFrame, &out), E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);
}

TEST(FrameQueue, PushedOnOneThreadPoppedOnAnother)
{
    FakeSbFrameAllocator alloc;
    CFrameQueue q;
    const int n = 2000;
    std::thread producer([&] {
        for (int i = 0; i < n; ++i) {
            IFrame* f = alloc.Allocate(1);
            f->Data()[0] = uint8_t(i);
            q.Push(f);
            f->Release();
        }
    });
    int got = 0;
    while (got < n) {
        if (IFrame* f = q.Pop()) {
            EXPECT_EQ(f->Data()[0], uint8_t(got));
            f->Release();
            ++got;
        } else {
            std::this_thread::yield();
        }
    }
    producer.join();
    EXPECT_EQ(alloc.live.load(), 0);
}

TEST(WrapStringW, SetFromBytesDropsAnOddByte)
{
    std::u16string target;
    CWrapStringW w(&target);
    const char16_t text[] = u"abcd";
    EXPECT_EQ(w.SetBytes(text, 7), 1);
    EXPECT_EQ(target, u"abc");
    EXPECT_EQ(w.SetBytes(nullptr, 2), 0);
    EXPECT_EQ(w.SetBytes(text, -1), 0);
    EXPECT_EQ(target, u"abc");
    w.Set(u"xyz");
    EXPECT_EQ(std::u16string(w.Get()), u"xyz");
    void* out = nullptr;
    EXPECT_EQ(w.QueryInterface(IID_IStringW, &out), S_OK);
    EXPECT_EQ(w.QueryInterface(IID_IFrame, &out), E_NOINTERFACE);
}

namespace {
class CountingThread : public CBaseThread1 {
public:
    CountingThread(std::atomic<int>* ended, std::atomic<bool>* running) : m_ended(ended), m_running(running) {}
    ~CountingThread() override { ++*m_ended; }
    bool InitInstance() override
    {
        *m_running = true;
        return true;
    }
    int ExitInstance() override { return 7; }

private:
    std::atomic<int>* m_ended;
    std::atomic<bool>* m_running;
};
} // namespace

TEST(BaseThread, StopEndsTheWaitingThreadAndDestroysTheObject)
{
    std::atomic<int> ended{0};
    std::atomic<bool> running{false};
    auto* t = new CountingThread(&ended, &running);
    ASSERT_TRUE(t->CreateThread());
    while (!running)
        std::this_thread::yield();
    EXPECT_EQ(t->Stop(), 7);
    EXPECT_EQ(ended.load(), 1);
}

TEST(BaseThread, StopBeforeTheThreadWaits)
{
    std::atomic<int> ended{0};
    std::atomic<bool> running{false};
    auto* t = new CountingThread(&ended, &running);
    ASSERT_TRUE(t->CreateThread());
    EXPECT_EQ(t->Stop(), 7);
    EXPECT_EQ(ended.load(), 1);
}

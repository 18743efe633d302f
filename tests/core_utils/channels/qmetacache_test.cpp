#include "channels/qmetacache.h"

#include "assertcapture.h"
#include "fakeframeallocator.h"
#include "qbinio.h"
#include "testmessages.h"

#include <gtest/gtest.h>

namespace {

// The binary form of a "TestNotify" with the code and text, padded with zero bytes to size.
QByteArray entry(qint32 code, const QString& text = QString(), int size = 0)
{
    QTestNotifyData data;
    data.code = code;
    data.text = text;
    QByteArray bytes = QBinIoWriter::toBytes(data);
    if (bytes.size() < size)
        bytes.append(QByteArray(size - bytes.size(), '\0'));
    return bytes;
}

QIfPtr<IfMsg> take(QMetaCache& cache, int slot, const QByteArray& bytes)
{
    IfMsg* out = nullptr;
    if (!cache.meta(slot, bytes, &out))
        return QIfPtr<IfMsg>();
    return QIfPtr<IfMsg>::adopt(out);
}

qint32 codeOf(const QIfPtr<IfMsg>& message)
{
    QIfPtr<IfTestNotify> typed = message.query<IfTestNotify>();
    return typed ? typed->data().code : -1;
}

TEST(MetaCache, SameBytesGiveTheSameMessage)
{
    FakeFrameAllocator allocator;
    QMetaCache cache(&allocator);
    const QIfPtr<IfMsg> first = take(cache, 4, entry(1, QStringLiteral("a")));
    const QIfPtr<IfMsg> second = take(cache, 4, entry(1, QStringLiteral("a")));
    const QIfPtr<IfMsg> other = take(cache, 4, entry(2, QStringLiteral("a")));
    ASSERT_TRUE(first && second && other);
    EXPECT_EQ(first, second);
    EXPECT_NE(first, other);
    EXPECT_EQ(codeOf(first), 1);
    EXPECT_EQ(codeOf(other), 2);
    EXPECT_EQ(allocator.created(), 2);
    EXPECT_EQ(cache.count(), 2);
    EXPECT_EQ(cache.totalCost(), 2 * entry(1, QStringLiteral("a")).size());
    // The cache's reference and the two held here.
    EXPECT_EQ(first->refCount(), 3);
}

TEST(MetaCache, EqualBytesOfAnotherKindAreAnotherMessage)
{
    FakeFrameAllocator allocator;
    allocator.setKinds({ 0, 4 });
    QMetaCache cache(&allocator);
    const QByteArray bytes = entry(1, QStringLiteral("same"));
    const QIfPtr<IfMsg> pos = take(cache, 0, bytes);
    const QIfPtr<IfMsg> vca = take(cache, 4, bytes);
    ASSERT_TRUE(pos && vca);
    EXPECT_NE(pos, vca);
    EXPECT_EQ(take(cache, 0, bytes), pos);
    EXPECT_EQ(take(cache, 4, bytes), vca);
    // A kind without messages stays without, whatever other kinds have cached.
    EXPECT_FALSE(take(cache, 5, bytes));
    EXPECT_EQ(allocator.created(), 2);
}

TEST(MetaCache, DropsTheLeastRecentlyUsedToFitTheCost)
{
    FakeFrameAllocator allocator;
    QMetaCache cache(&allocator, 60);
    const QByteArray a = entry(1, QString(), 20), b = entry(2, QString(), 20), c = entry(3, QString(), 20);
    take(cache, 0, a);
    take(cache, 0, b);
    take(cache, 0, c);
    take(cache, 0, a); // a is now the most recently used; b the least
    ASSERT_EQ(allocator.created(), 3);
    take(cache, 0, entry(4, QString(), 20));
    EXPECT_EQ(allocator.created(), 4);
    EXPECT_EQ(cache.totalCost(), 60);

    take(cache, 0, a);
    take(cache, 0, c);
    EXPECT_EQ(allocator.created(), 4);
    take(cache, 0, b);
    EXPECT_EQ(allocator.created(), 5);
}

TEST(MetaCache, EntriesAboveTheMaximumCostAreNotKept)
{
    FakeFrameAllocator allocator;
    QMetaCache cache(&allocator);
    ASSERT_EQ(cache.maxCost(), 10485760);
    const QByteArray atLimit = entry(1, QStringLiteral("fits"), QMetaCache::DefaultMaxCost);
    const QByteArray above = entry(2, QStringLiteral("too big"), QMetaCache::DefaultMaxCost + 1);

    const QIfPtr<IfMsg> big = take(cache, 7, above);
    ASSERT_TRUE(big);
    EXPECT_EQ(codeOf(big), 2);
    EXPECT_EQ(big->refCount(), 1);
    EXPECT_EQ(cache.count(), 0);
    EXPECT_NE(take(cache, 7, above), big);

    const QIfPtr<IfMsg> fits = take(cache, 7, atLimit);
    EXPECT_EQ(take(cache, 7, atLimit), fits);
    EXPECT_EQ(cache.totalCost(), QMetaCache::DefaultMaxCost);
    EXPECT_EQ(allocator.created(), 3);
}

TEST(MetaCache, KeysAreCopiesOfTheBytes)
{
    FakeFrameAllocator allocator;
    QMetaCache cache(&allocator);
    QByteArray buffer = entry(9, QStringLiteral("xy"));
    const QByteArray original = buffer;
    IfMsg* out = nullptr;
    ASSERT_TRUE(cache.meta(0, buffer.data(), buffer.size(), &out));
    const QIfPtr<IfMsg> first = QIfPtr<IfMsg>::adopt(out);
    buffer[0] = 10;
    EXPECT_EQ(take(cache, 0, original), first);
    EXPECT_EQ(codeOf(take(cache, 0, buffer)), 10);
    EXPECT_EQ(allocator.created(), 2);
}

TEST(MetaCache, FailuresCacheNothing)
{
    FakeFrameAllocator allocator;
    allocator.setKinds({ 4 });
    QMetaCache cache(&allocator);
    IfMsg* out = nullptr;
    EXPECT_FALSE(cache.meta(3, entry(1), &out));
    EXPECT_EQ(out, nullptr);

    // A text count with no text behind it.
    QByteArray undecodable = entry(1);
    undecodable.replace(4, 4, QByteArray("\x64\0\0\0", 4));
    EXPECT_FALSE(cache.meta(4, undecodable, &out));
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(cache.count(), 0);

    EXPECT_FALSE(cache.meta(4, entry(1), nullptr));
    EXPECT_FALSE(cache.meta(4, nullptr, 5, &out));
    EXPECT_FALSE(cache.meta(4, "abc", -1, &out));
    EXPECT_EQ(out, nullptr);
}

TEST(MetaCache, WithoutAllocatorItIsReportedAndMakesNothing)
{
    QAssertCapture capture;
    QMetaCache cache(nullptr);
    EXPECT_TRUE(capture.contains(QStringLiteral("Q_ASSERTL(m_frameAllocator)")));
    IfMsg* out = nullptr;
    EXPECT_FALSE(cache.meta(0, entry(1), &out));
    EXPECT_EQ(out, nullptr);
}

TEST(MetaCache, DestructionReleasesTheCachedMessages)
{
    FakeFrameAllocator allocator;
    QIfPtr<IfMsg> held;
    {
        QMetaCache cache(&allocator);
        held = take(cache, 1, entry(5));
        ASSERT_EQ(held->refCount(), 2);
    }
    EXPECT_EQ(held->refCount(), 1);
}

} // namespace

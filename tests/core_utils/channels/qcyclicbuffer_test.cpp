#include "assertcapture.h"
#include "channels/qcyclicbuffer.h"

#include <gtest/gtest.h>

#include <climits>
#include <limits>
#include <vector>

namespace {

constexpr int kMiB = 1024 * 1024;

// Writes numbered bytes and checks that the sender sees them in the same order.
class CyclicBufferTest : public ::testing::Test
{
protected:
    bool put(QCyclicBuffer& buffer, int n) { return buffer.reserve(n) && writeNumbered(buffer, n); }
    bool writeNumbered(QCyclicBuffer& buffer, int n)
    {
        std::vector<char> bytes(static_cast<size_t>(n));
        for (char& b : bytes)
            b = char(m_written++ % 251);
        return buffer.write(bytes.data(), n);
    }
    // Sends up to n bytes of the current run; returns how many were sent.
    int send(QCyclicBuffer& buffer, int n = std::numeric_limits<int>::max())
    {
        const int count = std::min(n, buffer.bytesToUse());
        qint64 firstWrong = -1;
        for (int i = 0; i < count; ++i, ++m_sent) {
            if (firstWrong < 0 && buffer.dataBegin()[i] != char(m_sent % 251))
                firstWrong = m_sent;
        }
        EXPECT_EQ(firstWrong, -1) << "first wrong byte";
        buffer.consume(count);
        return count;
    }
    void sendAll(QCyclicBuffer& buffer)
    {
        while (send(buffer) > 0) { }
        EXPECT_EQ(buffer.insertedBytes(), 0);
        EXPECT_EQ(m_sent, m_written);
    }

    qint64 m_written = 0;
    qint64 m_sent = 0;
    QAssertCapture m_asserts;
};

TEST_F(CyclicBufferTest, WrapsAroundAndWritesInFront)
{
    QCyclicBuffer buffer(65536);
    ASSERT_TRUE(put(buffer, 40000));
    EXPECT_EQ(buffer.bytesToUse(), 40000);
    EXPECT_EQ(send(buffer, 30000), 30000);

    ASSERT_TRUE(put(buffer, 28000));
    EXPECT_TRUE(buffer.isWrapped());
    EXPECT_FALSE(buffer.hasGrowthBlock());
    EXPECT_EQ(buffer.bytesToUse(), 10000);
    EXPECT_EQ(buffer.insertedBytes(), 38000);

    EXPECT_EQ(send(buffer), 10000);
    EXPECT_FALSE(buffer.isWrapped());
    EXPECT_EQ(buffer.bytesToUse(), 28000);
    sendAll(buffer);
    EXPECT_EQ(buffer.size(), 65536);
    EXPECT_EQ(m_asserts.count(), 0);
}

TEST_F(CyclicBufferTest, ReservingExactlyTheGapGrowsInstead)
{
    QCyclicBuffer buffer(65536);
    put(buffer, 40000);
    send(buffer, 30000);
    put(buffer, 28000); // wrapped: the gap is 2000 bytes
    ASSERT_TRUE(buffer.isWrapped());

    ASSERT_TRUE(buffer.reserve(2000));
    EXPECT_TRUE(buffer.hasGrowthBlock());
    EXPECT_EQ(buffer.growthBlockSize(), 2 * (2000 + 65536));
    // Only the current run stays in the main block; the wrapped bytes moved into the growth block.
    EXPECT_FALSE(buffer.isWrapped());
    EXPECT_EQ(buffer.bytesToUse(), 10000);
    ASSERT_TRUE(writeNumbered(buffer, 2000));
    sendAll(buffer);
}

TEST_F(CyclicBufferTest, WrappedBytesMoveIntoTheGrowthBlockInOrder)
{
    QCyclicBuffer buffer(65536);
    put(buffer, 40000);
    send(buffer, 30000);
    put(buffer, 28000);
    ASSERT_TRUE(put(buffer, 30000));
    EXPECT_EQ(buffer.growthBlockSize(), 2 * (30000 + 65536));
    EXPECT_EQ(buffer.insertedBytes(), 68000);

    EXPECT_EQ(send(buffer), 10000);
    EXPECT_FALSE(buffer.hasGrowthBlock());
    EXPECT_EQ(buffer.size(), 2 * (30000 + 65536));
    EXPECT_EQ(buffer.bytesToUse(), 58000);
    sendAll(buffer);
    EXPECT_EQ(m_asserts.count(), 0) << m_asserts.texts().join('\n').toStdString();
}

TEST_F(CyclicBufferTest, GrowthBlockReplacesTheMainBlockOnceItIsSent)
{
    QCyclicBuffer buffer(65536);
    put(buffer, 10000);
    ASSERT_TRUE(put(buffer, 100000));
    EXPECT_EQ(buffer.growthBlockSize(), 2 * (100000 + 65536));
    EXPECT_EQ(buffer.bytesToUse(), 10000);
    EXPECT_EQ(buffer.insertedBytes(), 110000);

    // While the growth block exists, more data go there too, and it grows itself when needed.
    ASSERT_TRUE(put(buffer, 200000)); // still fits behind the 100000 bytes
    EXPECT_EQ(buffer.growthBlockSize(), 2 * (100000 + 65536));
    ASSERT_TRUE(put(buffer, 50000));
    EXPECT_EQ(buffer.growthBlockSize(), 2 * (2 * (100000 + 65536)) + 2 * 50000);

    EXPECT_EQ(send(buffer), 10000);
    EXPECT_FALSE(buffer.hasGrowthBlock());
    EXPECT_EQ(buffer.size(), 2 * (2 * (100000 + 65536)) + 2 * 50000);
    EXPECT_EQ(buffer.bytesToUse(), 350000);
    sendAll(buffer);
    EXPECT_EQ(m_asserts.count(), 0);
}

TEST_F(CyclicBufferTest, EmptyBufferThatIsTooSmallIsReplaced)
{
    QCyclicBuffer buffer(1000);
    ASSERT_TRUE(put(buffer, 5000));
    EXPECT_EQ(buffer.size(), 2 * (5000 + 1000));
    EXPECT_FALSE(buffer.hasGrowthBlock());
    sendAll(buffer);
}

TEST_F(CyclicBufferTest, ManyFramesOfMixedSizesArriveIntact)
{
    QCyclicBuffer buffer(4096);
    const int sizes[] = { 8, 1000, 3000, 17, 4096, 8, 9000, 250, 2500, 1, 0, 6000 };
    for (int round = 0; round < 20; ++round) {
        for (int n : sizes) {
            ASSERT_TRUE(put(buffer, n));
            if ((n + round) % 3 == 0)
                send(buffer, n / 2 + 1);
        }
    }
    sendAll(buffer);
    EXPECT_EQ(m_asserts.count(), 0) << m_asserts.texts().join('\n').toStdString();
}

struct HostileCase
{
    const char* name;
    int n;
};

std::ostream& operator<<(std::ostream& os, const HostileCase& c) { return os << c.name << " " << c.n; }

class CyclicBufferHostile : public CyclicBufferTest, public ::testing::WithParamInterface<HostileCase>
{
};

TEST_P(CyclicBufferHostile, ReserveRefusesWithoutChangingAnything)
{
    QCyclicBuffer buffer(65536);
    put(buffer, 1000);
    EXPECT_FALSE(buffer.reserve(GetParam().n));
    EXPECT_FALSE(buffer.hasGrowthBlock());
    EXPECT_EQ(buffer.size(), 65536);
    sendAll(buffer);
}

INSTANTIATE_TEST_SUITE_P(Sizes, CyclicBufferHostile,
    ::testing::Values(HostileCase { "Negative", -1 }, HostileCase { "MostNegative", INT_MIN },
        HostileCase { "AboveTheLimit", QCyclicBuffer::MaxBlockSize + 1 }, HostileCase { "Largest", INT_MAX },
        // A growth block can hold at most one byte less than its size.
        HostileCase { "ExactlyTheLimitWhileSending", QCyclicBuffer::MaxBlockSize }),
    [](const ::testing::TestParamInfo<HostileCase>& info) { return info.param.name; });

TEST_F(CyclicBufferTest, ReserveFailsWhenTheGrownBlockStillCannotHoldTheBytes)
{
    QCyclicBuffer buffer(65536);
    put(buffer, 10);
    ASSERT_TRUE(put(buffer, 16 * kMiB));
    const int growth = buffer.growthBlockSize();
    EXPECT_EQ(growth, 2 * (16 * kMiB + 65536));

    // Doubling is capped at 64 MiB, which cannot take the 16 MiB waiting plus 50 MiB more.
    EXPECT_FALSE(buffer.reserve(50 * kMiB));
    EXPECT_EQ(buffer.growthBlockSize(), growth);
    // What fits after growing is still granted.
    ASSERT_TRUE(put(buffer, 40 * kMiB));
    EXPECT_EQ(buffer.growthBlockSize(), QCyclicBuffer::MaxBlockSize);

    // A growth block of 64 MiB cannot grow at all.
    EXPECT_FALSE(buffer.reserve(8 * kMiB));
    EXPECT_TRUE(put(buffer, 1000));
    sendAll(buffer);
    EXPECT_EQ(m_asserts.count(), 0) << m_asserts.texts().join('\n').toStdString();
}

TEST_F(CyclicBufferTest, WrappedTailPlusRequestMustFitTheNewGrowthBlock)
{
    QCyclicBuffer buffer(65536);
    put(buffer, 40000);
    send(buffer, 30000);
    put(buffer, 28000);
    ASSERT_TRUE(buffer.isWrapped());
    EXPECT_FALSE(buffer.reserve(QCyclicBuffer::MaxBlockSize - 20000));
    EXPECT_FALSE(buffer.hasGrowthBlock());
    EXPECT_TRUE(buffer.isWrapped());
    sendAll(buffer);
}

TEST_F(CyclicBufferTest, EmptyBufferMayTakeTheWholeLimit)
{
    QCyclicBuffer buffer(65536);
    ASSERT_TRUE(put(buffer, QCyclicBuffer::MaxBlockSize));
    EXPECT_EQ(buffer.size(), QCyclicBuffer::MaxBlockSize);
    sendAll(buffer);
}

TEST_F(CyclicBufferTest, WriteWithoutRoomWritesNothing)
{
    QCyclicBuffer buffer(100);
    const std::vector<char> bytes(200, 'x');
    EXPECT_FALSE(buffer.write(bytes.data(), 200));
    EXPECT_TRUE(m_asserts.contains("Q_ASSERTL(false)"));
    EXPECT_EQ(buffer.insertedBytes(), 0);
    EXPECT_FALSE(buffer.write(nullptr, 10));
    EXPECT_FALSE(buffer.write(bytes.data(), -1));
    EXPECT_TRUE(buffer.write(nullptr, 0));
    EXPECT_EQ(buffer.insertedBytes(), 0);
}

TEST_F(CyclicBufferTest, ConsumingMoreThanSendableNeverPassesTheData)
{
    QCyclicBuffer buffer(65536);
    put(buffer, 100);
    buffer.consume(500);
    EXPECT_TRUE(m_asserts.contains("Q_ASSERTL(m_bytesToUse >= 0)"));
    EXPECT_TRUE(m_asserts.contains("Q_ASSERTL(m_insertedBytes >= 0)"));
    EXPECT_EQ(buffer.bytesToUse(), 0);
    EXPECT_EQ(buffer.insertedBytes(), 0);
    buffer.consume(-5);
    EXPECT_EQ(buffer.insertedBytes(), 0);

    // Still usable afterwards.
    m_sent = m_written;
    m_asserts.clear();
    ASSERT_TRUE(put(buffer, 60000));
    sendAll(buffer);
    EXPECT_EQ(m_asserts.count(), 0);
}

TEST_F(CyclicBufferTest, HostileConstructorSizes)
{
    QCyclicBuffer negative(-5);
    EXPECT_EQ(negative.size(), 0);
    ASSERT_TRUE(put(negative, 10));
    EXPECT_EQ(negative.size(), 20);
    sendAll(negative);

    QCyclicBuffer huge(INT_MAX);
    EXPECT_EQ(huge.size(), QCyclicBuffer::MaxBlockSize);
}

} // namespace

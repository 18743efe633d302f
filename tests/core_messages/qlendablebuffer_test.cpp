#include "qbinio.h"
#include "qlendablebuffer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>

namespace {

constexpr int Big = QLendableBuffer::MinLend;

QLendableBuffer filled(size_t capacity, char fill)
{
    QLendableBuffer buffer(capacity);
    std::memset(buffer.data(), fill, capacity);
    return buffer;
}

TEST(LendableBufferTest, LendsOneLargeSliceOnly)
{
    struct Case
    {
        const char* what;
        size_t capacity;
        qptrdiff offset;
        int size;
        bool lent;
    };
    const Case cases[] = {
        { "the whole block", Big, 0, Big, true },
        { "half of it", 2 * Big, Big, Big, true },
        { "less than half", 2 * Big + 2, 0, Big, false },
        { "too small", 1000, 0, 1000, false },
        { "past the end", Big, 1, Big, false },
        { "before the start", Big, -1, Big, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QLendableBuffer buffer = filled(c.capacity, 'x');
        const QByteArray slice = buffer.lend(buffer.data() + c.offset, c.size);
        EXPECT_EQ(!slice.isNull(), c.lent);
        EXPECT_EQ(buffer.isLent(), c.lent);
        if (c.lent) {
            EXPECT_EQ(slice, QByteArray(c.size, 'x'));
            EXPECT_EQ(slice.constData(), buffer.data() + c.offset);
            EXPECT_TRUE(buffer.lend(buffer.data(), c.size).isNull());
        }
    }
    EXPECT_TRUE(QLendableBuffer().lend(nullptr, Big).isNull());
}

TEST(LendableBufferTest, TheBlockLivesUntilTheLastHolderLetsGo)
{
    // Buffer first: the array keeps the bytes (ASan reports any read of freed memory).
    QByteArray kept;
    {
        QLendableBuffer buffer = filled(Big, 'k');
        kept = buffer.lend(buffer.data(), Big);
    }
    EXPECT_EQ(kept, QByteArray(Big, 'k'));
    QByteArray copy = kept;
    kept = QByteArray();
    EXPECT_EQ(copy.size(), Big);
    copy = QByteArray();

    // Array first: the buffer stays usable.
    QLendableBuffer buffer = filled(Big, 'b');
    { const QByteArray gone = buffer.lend(buffer.data(), Big); }
    EXPECT_EQ(buffer.data()[Big - 1], 'b');

    // Moving the buffer moves its hold, once.
    QLendableBuffer moved = std::move(buffer);
    EXPECT_EQ(buffer.data(), nullptr);
    EXPECT_EQ(buffer.capacity(), 0u);
    EXPECT_TRUE(moved.isLent());
}

TEST(LendableBufferTest, ALentArrayCopiesBeforeItChanges)
{
    QLendableBuffer buffer = filled(Big, 'a');
    QByteArray slice = buffer.lend(buffer.data(), Big);
    slice[0] = 'z';
    slice.append('!');
    EXPECT_EQ(buffer.data()[0], 'a');
    EXPECT_NE(slice.constData(), buffer.data());
    EXPECT_EQ(slice.size(), Big + 1);
    EXPECT_EQ(slice.front(), 'z');
}

TEST(LendableBufferTest, AnArrayFreedOnAnotherThreadReleasesTheBlockOnce)
{
    QByteArray slice;
    {
        QLendableBuffer buffer = filled(Big, 't');
        slice = buffer.lend(buffer.data(), Big);
        std::thread other([held = slice]() mutable { held = QByteArray(); });
        other.join();
    }
    EXPECT_EQ(slice, QByteArray(Big, 't'));
}

// Readers borrow only inside a scope and only from their scope's buffer.
TEST(LendableBufferTest, ReadersBorrowLargeArraysInsideAScope)
{
    QLendableBuffer buffer(4 + Big);
    const qint32 length = Big;
    std::memcpy(buffer.data(), &length, 4);
    std::memset(buffer.data() + 4, 'r', Big);

    QByteArray outside;
    QBinIoReader first(buffer.data(), buffer.data() + 4 + Big);
    ASSERT_TRUE(first.read(outside));
    EXPECT_NE(outside.constData(), buffer.data() + 4);
    EXPECT_FALSE(buffer.isLent());

    QByteArray inside;
    {
        QLendableBuffer::Scope scope(&buffer);
        EXPECT_EQ(QLendableBuffer::current(), &buffer);
        QBinIoReader second(buffer.data(), buffer.data() + 4 + Big);
        ASSERT_TRUE(second.read(inside));
        EXPECT_TRUE(second.atEnd());
    }
    EXPECT_EQ(QLendableBuffer::current(), nullptr);
    EXPECT_EQ(inside.constData(), buffer.data() + 4);
    EXPECT_EQ(inside, outside);

    // Bytes elsewhere are copied even inside a scope.
    QByteArray other(4 + Big, 'o');
    std::memcpy(other.data(), &length, 4);
    QLendableBuffer::Scope scope(&buffer);
    QByteArray read;
    QBinIoReader third(other);
    ASSERT_TRUE(third.read(read));
    EXPECT_NE(read.constData(), other.constData() + 4);
}

} // namespace

#include "channels/qframemetadatablock.h"

#include "assertcapture.h"
#include "fakeframeallocator.h"
#include "interfaces/ifframe.h"
#include "channels/qmetacache.h"
#include "testmessages.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>

namespace {

// Frame metadata with extended-data slots; a slot's reported size can be made to lie.
class SlotMeta : public IfFrameMeta
{
public:
    explicit SlotMeta(int count = IfFrameMeta::ExDataSlots)
        : m_count(count)
    {
    }

    int codec() const override { return 0; }
    qint64 time() const override { return 0; }
    int frameType() const override { return 0; }

    int exDataCount() const override { return m_count; }
    qint64 exDataSize(int slot) const override
    {
        if (!inRange(slot))
            return 0;
        if (m_reported[slot] >= 0)
            return m_reported[slot];
        return m_slots[slot] ? m_slots[slot]->dataSize() : 0;
    }
    bool queryExData(int slot, const QGuid& iid, void** out) override
    {
        if (!out || !inRange(slot) || !m_slots[slot])
            return false;
        return m_slots[slot]->queryInterface(iid, out);
    }
    void setExData(int slot, IfMsg* message) override
    {
        if (inRange(slot))
            m_slots[slot].reset(message);
    }

    IfMsg* slot(int i) const { return inRange(i) ? m_slots[i].get() : nullptr; }
    void reportSize(int slot, qint64 size) { m_reported[slot] = size; }

private:
    bool inRange(int slot) const { return slot >= 0 && slot < m_count; }

    int m_count;
    std::array<QIfPtr<IfMsg>, IfFrameMeta::ExDataSlots> m_slots;
    std::array<qint64, IfFrameMeta::ExDataSlots> m_reported { -1, -1, -1, -1, -1, -1, -1, -1 };
};

QIfPtr<IfMsg> notify(qint32 code, const QString& text)
{
    QIfPtr<IfTestNotify> message = createTestMessage<QTestNotify>();
    message->data().code = code;
    message->data().text = text;
    return message;
}

QTestNotifyData dataOf(IfMsg* message)
{
    QIfPtr<IfTestNotify> typed = QIfPtr<IfMsg>(message).query<IfTestNotify>();
    return typed ? typed->data() : QTestNotifyData();
}

// Written out from the block layout: magic 12345, count 8, sizes 0, 0, 20, then the message in slot 2
// ("TestNotify": code 7, then "abcdef" as a count and UTF-16LE units), then five sizes of 0.
const QByteArray goldenBlock = QByteArray::fromHex("39300000"
                                                   "08000000"
                                                   "00000000"
                                                   "00000000"
                                                   "14000000"
                                                   "07000000"
                                                   "06000000"
                                                   "610062006300640065006600"
                                                   "00000000"
                                                   "00000000"
                                                   "00000000"
                                                   "00000000"
                                                   "00000000");

TEST(FrameMetadataBlock, EmptySlotsGiveAnEmptyBlockThatDoesNotRead)
{
    SlotMeta meta;
    EXPECT_EQ(metaBlockSize(&meta), 0);
    QByteArray bytes("stale");
    EXPECT_TRUE(metaToBytes(&meta, bytes));
    EXPECT_TRUE(bytes.isEmpty());

    SlotMeta target;
    const QIfPtr<IfMsg> kept = notify(1, QStringLiteral("kept"));
    target.setExData(0, kept.get());
    FakeFrameAllocator allocator;
    EXPECT_FALSE(metaFromBytes(&allocator, &target, bytes));
    EXPECT_EQ(target.slot(0), kept.get());
    EXPECT_EQ(allocator.created(), 0);

    SlotMeta noSlots(0);
    EXPECT_EQ(metaBlockSize(&noSlots), 0);
}

TEST(FrameMetadataBlock, OneMessageInSlotTwoMatchesTheLayout)
{
    ASSERT_EQ(goldenBlock.size(), 60);
    SlotMeta meta;
    const QIfPtr<IfMsg> message = notify(7, QStringLiteral("abcdef"));
    ASSERT_EQ(message->dataSize(), 20);
    meta.setExData(2, message.get());

    EXPECT_EQ(metaBlockSize(&meta), 60);
    QByteArray bytes;
    ASSERT_TRUE(metaToBytes(&meta, bytes));
    EXPECT_EQ(bytes.toHex(), goldenBlock.toHex());
}

TEST(FrameMetadataBlock, ReadsTheLayoutIntoTheSlots)
{
    FakeFrameAllocator allocator;
    SlotMeta meta;
    ASSERT_TRUE(metaFromBytes(&allocator, &meta, goldenBlock));
    EXPECT_EQ(allocator.created(), 1);
    for (int i = 0; i < IfFrameMeta::ExDataSlots; ++i)
        EXPECT_EQ(meta.slot(i) != nullptr, i == 2) << i;
    const QTestNotifyData data = dataOf(meta.slot(2));
    EXPECT_EQ(data.code, 7);
    EXPECT_EQ(data.text, QStringLiteral("abcdef"));
}

TEST(FrameMetadataBlock, RoundTripsSeveralSlotsThroughBothReaders)
{
    SlotMeta source;
    const QIfPtr<IfMsg> first = notify(-3, QString());
    const QIfPtr<IfMsg> last = notify(42, QStringLiteral("receipt line"));
    source.setExData(0, first.get());
    source.setExData(7, last.get());
    QByteArray bytes;
    ASSERT_TRUE(metaToBytes(&source, bytes));
    EXPECT_EQ(bytes.size(), 8 + 4 * 8 + 8 + 8 + 24);

    FakeFrameAllocator allocator;
    QMetaCache cache(&allocator);
    SlotMeta plain;
    SlotMeta cached;
    ASSERT_TRUE(metaFromBytes(&allocator, &plain, bytes));
    ASSERT_TRUE(metaFromBytesCached(&cache, &cached, bytes));
    for (SlotMeta* read : { &plain, &cached }) {
        EXPECT_EQ(dataOf(read->slot(0)).code, -3);
        EXPECT_EQ(dataOf(read->slot(7)).text, QStringLiteral("receipt line"));
        QByteArray again;
        ASSERT_TRUE(metaToBytes(read, again));
        EXPECT_EQ(again, bytes);
    }
}

TEST(FrameMetadataBlock, TrailingBytesAreIgnored)
{
    FakeFrameAllocator allocator;
    SlotMeta meta;
    EXPECT_TRUE(metaFromBytes(&allocator, &meta, goldenBlock + QByteArray("\x01\x02\x03", 3)));
    EXPECT_EQ(dataOf(meta.slot(2)).code, 7);
}

QByteArray le32(qint32 value)
{
    QByteArray bytes(4, '\0');
    for (int i = 0; i < 4; ++i)
        bytes[i] = char((quint32(value) >> (8 * i)) & 0xff);
    return bytes;
}

// The golden block with its header and the size of slot 2 replaced.
QByteArray patched(qint32 magic, qint32 count, qint32 slot2Size)
{
    QByteArray bytes = goldenBlock;
    bytes.replace(0, 4, le32(magic));
    bytes.replace(4, 4, le32(count));
    bytes.replace(16, 4, le32(slot2Size));
    return bytes;
}

using Reader = std::function<bool(FakeFrameAllocator&, SlotMeta&, const QByteArray&)>;

bool readPlain(FakeFrameAllocator& allocator, SlotMeta& meta, const QByteArray& bytes)
{
    return metaFromBytes(&allocator, &meta, bytes);
}

bool readCached(FakeFrameAllocator& allocator, SlotMeta& meta, const QByteArray& bytes)
{
    QMetaCache cache(&allocator);
    return metaFromBytesCached(&cache, &meta, bytes);
}

struct RefusedCase
{
    const char* name;
    QByteArray bytes;
    int metaSlots;
    QSet<int> kinds;
};

void PrintTo(const RefusedCase& c, std::ostream* out) { *out << c.name; }

class FrameMetadataBlockRefused : public ::testing::TestWithParam<std::tuple<RefusedCase, bool>>
{
};

TEST_P(FrameMetadataBlockRefused, ReadFailsWithoutGuessing)
{
    const RefusedCase& c = std::get<0>(GetParam());
    const Reader read = std::get<1>(GetParam()) ? Reader(readCached) : Reader(readPlain);
    FakeFrameAllocator allocator;
    allocator.setKinds(c.kinds);
    SlotMeta meta(c.metaSlots);
    QAssertCapture capture;
    EXPECT_FALSE(read(allocator, meta, c.bytes));
    EXPECT_EQ(meta.slot(2), nullptr);
}

const QSet<int> allKinds { 0, 1, 2, 3, 4, 5, 6, 7 };

// A "TestNotify" entry whose text claims 100 characters that are not there.
QByteArray undecodable()
{
    QByteArray bytes = goldenBlock.left(16) + le32(8) + le32(7) + le32(100);
    for (int i = 0; i < 5; ++i)
        bytes += le32(0);
    return bytes;
}

INSTANTIATE_TEST_SUITE_P(Cases, FrameMetadataBlockRefused,
    ::testing::Combine(::testing::Values(RefusedCase { "Short", goldenBlock.left(7), 8, allKinds },
                           RefusedCase { "WrongMagic", patched(12346, 8, 20), 8, allKinds },
                           RefusedCase { "MoreThanEightSlots", patched(12345, 9, 20) + le32(0), 8, allKinds },
                           RefusedCase { "NegativeCount", patched(12345, -1, 20), 8, allKinds },
                           RefusedCase { "MoreSlotsThanTheMetadata", goldenBlock, 4, allKinds },
                           RefusedCase { "EntrySizePastTheEnd", patched(12345, 8, 61), 8, allKinds },
                           RefusedCase { "EntryCutShort", goldenBlock.left(30), 8, allKinds },
                           RefusedCase { "SizeFieldCutShort", goldenBlock.left(18), 8, allKinds },
                           RefusedCase { "UnknownKind", goldenBlock, 8, { 0, 1, 3, 4, 5, 6, 7 } },
                           RefusedCase { "Undecodable", undecodable(), 8, allKinds }),
        ::testing::Bool()),
    [](const ::testing::TestParamInfo<std::tuple<RefusedCase, bool>>& info) {
        return std::string(std::get<0>(info.param).name) + (std::get<1>(info.param) ? "Cached" : "Plain");
    });

TEST(FrameMetadataBlock, EntryRunningPastTheEndIsReported)
{
    FakeFrameAllocator allocator;
    SlotMeta meta;
    QAssertCapture capture;
    EXPECT_FALSE(metaFromBytes(&allocator, &meta, patched(12345, 8, 61)));
    EXPECT_TRUE(capture.contains(QStringLiteral("Q_ASSERTL(ioBin.end-ioBin.begin >= dataSize)")));
    EXPECT_EQ(allocator.created(), 0);
}

TEST(FrameMetadataBlock, SlotsReadBeforeAFailureKeepTheirMessages)
{
    // Slot 0 holds a good entry, slot 1 an undecodable one.
    const QByteArray good = QByteArray::fromHex("05000000"
                                                "00000000");
    QByteArray bytes = le32(12345) + le32(8) + le32(8) + good + le32(8) + le32(7) + le32(100);
    for (int i = 0; i < 6; ++i)
        bytes += le32(0);
    FakeFrameAllocator allocator;
    SlotMeta meta;
    EXPECT_FALSE(metaFromBytes(&allocator, &meta, bytes));
    EXPECT_EQ(dataOf(meta.slot(0)).code, 5);
    EXPECT_EQ(meta.slot(1), nullptr);
}

TEST(FrameMetadataBlock, SlotSizeThatDiffersFromTheMessageIsReported)
{
    const QIfPtr<IfMsg> message = notify(7, QStringLiteral("abcdef"));
    {
        // Claims more: the block is cut to what was written and stays readable.
        SlotMeta meta;
        meta.setExData(2, message.get());
        meta.reportSize(2, 30);
        QAssertCapture capture;
        QByteArray bytes;
        EXPECT_TRUE(metaToBytes(&meta, bytes));
        EXPECT_TRUE(capture.contains(QStringLiteral("Q_ASSERTL(meta->exDataSize(i) == metaMsg->size())")));
        EXPECT_TRUE(capture.contains(QStringLiteral("Q_ASSERTL(actualSize == output.size())")));
        EXPECT_EQ(bytes, goldenBlock);
    }
    {
        // Claims less: the space runs out.
        SlotMeta meta;
        meta.setExData(2, message.get());
        meta.reportSize(2, 10);
        QAssertCapture capture;
        QByteArray bytes;
        EXPECT_FALSE(metaToBytes(&meta, bytes));
        EXPECT_TRUE(capture.contains(QStringLiteral("Q_ASSERTL(meta->exDataSize(i) == metaMsg->size())")));
        EXPECT_TRUE(bytes.isEmpty());
    }
}

TEST(FrameMetadataBlock, NullArgumentsAreReported)
{
    FakeFrameAllocator allocator;
    QMetaCache cache(&allocator);
    SlotMeta meta;
    QAssertCapture capture;
    QByteArray bytes;
    EXPECT_FALSE(metaToBytes(nullptr, bytes));
    EXPECT_TRUE(capture.contains(QStringLiteral("Q_ASSERTL(meta)")));
    capture.clear();
    EXPECT_FALSE(metaFromBytes(nullptr, &meta, goldenBlock));
    EXPECT_TRUE(capture.contains(QStringLiteral("Q_ASSERTL(allocator)")));
    capture.clear();
    EXPECT_FALSE(metaFromBytes(&allocator, nullptr, goldenBlock));
    EXPECT_TRUE(capture.contains(QStringLiteral("Q_ASSERTL(meta)")));
    capture.clear();
    EXPECT_FALSE(metaFromBytesCached(nullptr, &meta, goldenBlock));
    EXPECT_TRUE(capture.contains(QStringLiteral("Q_ASSERTL(cache)")));
    capture.clear();
    EXPECT_FALSE(metaFromBytesCached(&cache, nullptr, goldenBlock));
    EXPECT_TRUE(capture.contains(QStringLiteral("Q_ASSERTL(meta)")));
    EXPECT_EQ(metaBlockSize(nullptr), 0);
}

TEST(FrameMetadataBlock, CachedReadsShareOneMessage)
{
    FakeFrameAllocator allocator;
    QMetaCache cache(&allocator);
    SlotMeta first;
    SlotMeta second;
    ASSERT_TRUE(metaFromBytesCached(&cache, &first, goldenBlock));
    ASSERT_TRUE(metaFromBytesCached(&cache, &second, goldenBlock));
    EXPECT_EQ(allocator.created(), 1);
    ASSERT_NE(first.slot(2), nullptr);
    EXPECT_EQ(first.slot(2), second.slot(2));
    // The cache and the two slots.
    EXPECT_EQ(first.slot(2)->refCount(), 3);
}

TEST(FrameMetadataBlock, EntriesAboveTheCostLimitAreDecodedEveryTime)
{
    FakeFrameAllocator allocator;
    QMetaCache cache(&allocator, 19);
    SlotMeta first;
    SlotMeta second;
    ASSERT_TRUE(metaFromBytesCached(&cache, &first, goldenBlock));
    ASSERT_TRUE(metaFromBytesCached(&cache, &second, goldenBlock));
    EXPECT_EQ(allocator.created(), 2);
    EXPECT_NE(first.slot(2), second.slot(2));
    EXPECT_EQ(dataOf(second.slot(2)).code, 7);
    EXPECT_EQ(cache.count(), 0);
}

} // namespace

#include "qmediaframeallocator.h"

#include "assertcapture.h"
#include "ifiomanager.h"
#include "ifmsg.h"
#include "qbinio.h"
#include "qmediaframe.h"
#include "testmessages.h"

#include <gtest/gtest.h>

#include <QtCore/QByteArray>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include <unistd.h>

namespace {

using FramePtr = QIfPtr<IfFrame>;

FramePtr take(IfFrame* frame)
{
    return FramePtr::adopt(frame);
}

// Makes the test notification for an attachment kind and counts what it made.
class NotifyAllocator : public IfIoAllocator
{
public:
    explicit NotifyAllocator(std::atomic<int>* made = nullptr, bool* destroyed = nullptr)
        : m_made(made), m_destroyed(destroyed) {}
    ~NotifyAllocator() override
    {
        if (m_destroyed)
            *m_destroyed = true;
    }
    bool queryInterface(const QGuid& iid, void** out) override
    {
        return qLookupInterface<IfIoAllocator, IfUnknownInterface>(this, iid, out);
    }
    bool create(IfMsgBase** out, IfApp*) override
    {
        *out = createTestMessage<QTestNotify>().detach();
        if (m_made)
            ++*m_made;
        return true;
    }

private:
    std::atomic<int>* m_made;
    bool* m_destroyed;
};

QIfPtr<IfMsg> notifyMessage()
{
    return createTestMessage<QTestNotify>();
}

} // namespace

struct PoolCase
{
    int size;
    bool ok;
    int capacity; // block size + 512, or size + 512 outside the pools
    qint64 pooledBytes;
};

TEST(QMediaFrameAllocatorTest, SizesChooseTheirPool)
{
    const PoolCase cases[] = {
        { 1, true, 1024 + 512, 1024 },
        { 1024, true, 1024 + 512, 1024 },
        { 1025, true, 2048 + 512, 2048 },
        { 16777216, true, 16777216 + 512, 16777216 },
        { 16777217, true, 16777217 + 512, 0 },
        { 134217729, false, 0, 0 },
        { 0, false, 0, 0 },
        { -5, false, 0, 0 },
    };
    for (const PoolCase& c : cases) {
        SCOPED_TRACE(c.size);
        QMediaFrameAllocator allocator;
        IfFrame* raw = nullptr;
        ASSERT_EQ(allocator.allocate(c.size, &raw), c.ok);
        FramePtr frame = take(raw);
        EXPECT_EQ(allocator.allocatedBytes(), c.pooledBytes);
        if (!c.ok) {
            EXPECT_EQ(raw, nullptr);
            continue;
        }
        EXPECT_EQ(frame->size(), c.size);
        EXPECT_EQ(frame->capacity(), c.capacity);
        EXPECT_EQ(frame->refCount(), 1);
        EXPECT_EQ(reinterpret_cast<quintptr>(frame->data()) % 64, 0u);
        EXPECT_EQ(allocator.usedFrames(), c.pooledBytes ? 1 : 0);
        // The padding behind the data is zeroed.
        for (int i = 0; i < 512; ++i)
            ASSERT_EQ(frame->data()[c.size + i], 0) << i;
    }
    EXPECT_FALSE(QMediaFrameAllocator().allocate(10, nullptr));
}

TEST(QMediaFrameAllocatorTest, ReuseIsLastInFirstOutWithClearedMeta)
{
    QMediaFrameAllocator allocator;
    IfFrame* a = nullptr;
    IfFrame* b = nullptr;
    ASSERT_TRUE(allocator.allocate(3000, &a));
    ASSERT_TRUE(allocator.allocate(4000, &b));
    a->meta()->setTime(77);
    a->meta()->setCodec(5);
    a->meta()->setColourMatrix(IfFrameMeta::MatrixBt709);
    a->meta()->setColourRange(IfFrameMeta::RangeFull);
    a->meta()->setAttachment(IfFrameMeta::VCA, notifyMessage().get());
    EXPECT_EQ(allocator.usedFrames(), 2);
    b->release();
    EXPECT_EQ(a->release(), 0);
    EXPECT_EQ(allocator.usedFrames(), 0);
    EXPECT_EQ(allocator.freeFrames(), 2);

    IfFrame* again = nullptr;
    ASSERT_TRUE(allocator.allocate(3500, &again));
    EXPECT_EQ(again, a); // returned last, handed out first
    EXPECT_EQ(again->size(), 3500);
    EXPECT_EQ(again->refCount(), 1);
    EXPECT_EQ(again->meta()->time(), 0);
    EXPECT_EQ(again->meta()->codec(), 0);
    EXPECT_EQ(again->meta()->colourMatrix(), IfFrameMeta::MatrixUnnamed);
    EXPECT_EQ(again->meta()->colourRange(), IfFrameMeta::RangeUnnamed);
    EXPECT_FALSE(again->meta()->hasAttachment(IfFrameMeta::VCA));
    IfFrame* next = nullptr;
    ASSERT_TRUE(allocator.allocate(2049, &next));
    EXPECT_EQ(next, b);
    again->release();
    next->release();
    EXPECT_EQ(allocator.allocatedBytes(), 2 * 4096);
}

TEST(QMediaFrameAllocatorTest, TrimFreesOnlyFramesIdleSinceThePreviousTrim)
{
    QMediaFrameAllocator allocator;
    std::vector<FramePtr> frames;
    for (int i = 0; i < 5; ++i) {
        IfFrame* f = nullptr;
        ASSERT_TRUE(allocator.allocate(5000, &f));
        frames.push_back(take(f));
    }
    frames.clear();
    EXPECT_EQ(allocator.freeFrames(), 5);
    allocator.trim();
    EXPECT_EQ(allocator.freeFrames(), 5);
    allocator.trim();
    EXPECT_EQ(allocator.freeFrames(), 0);
    EXPECT_EQ(allocator.allocatedBytes(), 0);

    // Frames of the working set stay: two of three were needed again after the trim.
    for (int i = 0; i < 3; ++i) {
        IfFrame* f = nullptr;
        ASSERT_TRUE(allocator.allocate(5000, &f));
        frames.push_back(take(f));
    }
    frames.clear();
    allocator.trim(); // low-water 0: keeps all three
    for (int i = 0; i < 2; ++i) {
        IfFrame* f = nullptr;
        ASSERT_TRUE(allocator.allocate(5000, &f));
        frames.push_back(take(f));
    }
    frames.clear();
    allocator.trim(); // one of three was never taken since the previous trim
    EXPECT_EQ(allocator.freeFrames(), 2);
    EXPECT_EQ(allocator.allocatedBytes(), 2 * 8192);
}

// The process's resident bytes.
static qint64 residentBytes()
{
    FILE* statm = std::fopen("/proc/self/statm", "r");
    long size = 0, resident = 0;
    const bool read = statm && std::fscanf(statm, "%ld %ld", &size, &resident) == 2;
    if (statm)
        std::fclose(statm);
    return read ? qint64(resident) * sysconf(_SC_PAGESIZE) : -1;
}

// What a trim frees leaves the process: a 4K burst's pool blocks (and a frame outside the pools,
// freed on its release) no longer count in its resident memory once idle through two trims.
TEST(QMediaFrameAllocatorTest, FreedLargeBuffersGoBackToTheSystem)
{
    QMediaFrameAllocator allocator;
    const qint64 before = residentBytes();
    ASSERT_GT(before, 0);
    std::vector<FramePtr> frames;
    for (int i = 0; i < 8; ++i) {
        IfFrame* f = nullptr;
        ASSERT_TRUE(allocator.allocateVideo(&f, 3840, 2160, 16));
        frames.push_back(take(f));
    }
    IfFrame* outside = nullptr;
    ASSERT_TRUE(allocator.allocate(QMediaFrameAllocator::MaxPooledSize + 8 * 1048576, &outside));
    frames.push_back(take(outside));
    qint64 bytes = 0;
    for (const FramePtr& f : frames) {
        EXPECT_EQ(quintptr(f->data()) % QMediaFrame::Alignment, 0u);
        std::memset(f->data(), 1, size_t(f->capacity())); // every page touched
        bytes += f->capacity();
    }
    const qint64 full = residentBytes();
    EXPECT_GE(full - before, bytes * 9 / 10);
    const qint64 outsideBytes = frames.back()->capacity();
    frames.pop_back();
    EXPECT_LE(residentBytes(), full - outsideBytes * 9 / 10) << "the frame outside the pools is gone";
    frames.clear();
    allocator.trim(); // the burst's blocks were needed since the last trim: kept
    EXPECT_EQ(allocator.freeFrames(), 8);
    allocator.trim();
    EXPECT_EQ(allocator.freeFrames(), 0);
    EXPECT_LE(residentBytes(), before + bytes / 10) << "the trimmed blocks are no longer resident";
}

struct VideoCase
{
    int cx, cy, border;
    int strideY, strideC, offY, offU, offV, size;
};

TEST(QMediaFrameAllocatorTest, VideoLayouts)
{
    const VideoCase cases[] = {
        { 352, 288, 0, 352, 192, 0, 101376, 129024, 156672 },
        { 100, 50, 16, 160, 96, 2576, 14672, 20144, 24064 },
        // Odd sides keep a chroma sample for the last pixel: 342 chroma rows, not 341, which filled
        // a 2 MiB block exactly and left libswscale's last row outside it.
        { 2048, 683, 0, 2048, 1024, 0, 1398784, 1748992, 2099200 },
        // 33 chroma samples a row do not fit the 32 of a width of 64.
        { 65, 7, 0, 96, 64, 0, 672, 928, 1184 },
        { 101, 51, 16, 160, 96, 2576, 14832, 20400, 24416 },
    };
    QMediaFrameAllocator allocator;
    for (const VideoCase& c : cases) {
        SCOPED_TRACE(c.cx);
        IfFrame* raw = nullptr;
        ASSERT_TRUE(allocator.allocateVideo(&raw, c.cx, c.cy, c.border));
        FramePtr frame = take(raw);
        EXPECT_EQ(frame->meta()->codec(), IfFrame::RawVideo);
        EXPECT_EQ(frame->meta()->cx(), c.cx);
        EXPECT_EQ(frame->meta()->cy(), c.cy);
        EXPECT_EQ(frame->raw()->stride(0), c.strideY);
        EXPECT_EQ(frame->raw()->stride(1), c.strideC);
        EXPECT_EQ(frame->raw()->stride(2), c.strideC);
        EXPECT_EQ(frame->raw()->offset(0), c.offY);
        EXPECT_EQ(frame->raw()->offset(1), c.offU);
        EXPECT_EQ(frame->raw()->offset(2), c.offV);
        EXPECT_EQ(frame->size(), c.size);
    }
    static_assert(QMediaFrameAllocator::chromaSide(1) == 1 && QMediaFrameAllocator::chromaSide(683) == 342
            && QMediaFrameAllocator::chromaSide(684) == 342 && QMediaFrameAllocator::planeSide(0, 683) == 683,
        "chroma sides round up");
    IfFrame* none = nullptr;
    EXPECT_FALSE(allocator.allocateVideo(&none, 0, 10, 0));
    EXPECT_FALSE(allocator.allocateVideo(&none, 10, -1, 0));
    EXPECT_FALSE(allocator.allocateVideo(&none, 0x7fffffff, 0x7fffffff, 0x7fffffff));
    EXPECT_FALSE(allocator.allocateVideo(&none, 10, 10, -1));
    EXPECT_EQ(none, nullptr);
}

TEST(QMediaFrameAllocatorTest, AudioAndText)
{
    QMediaFrameAllocator allocator;
    IfFrame* raw = nullptr;
    ASSERT_TRUE(allocator.allocateAudio(&raw, 160, 8000));
    FramePtr audio = take(raw);
    EXPECT_EQ(audio->size(), 320);
    EXPECT_EQ(audio->meta()->codec(), IfFrame::RawAudio);
    EXPECT_EQ(audio->meta()->samples(), 160);
    EXPECT_EQ(audio->meta()->sampleRate(), 8000);
    raw = nullptr;
    EXPECT_FALSE(allocator.allocateAudio(&raw, 0, 8000));

    ASSERT_TRUE(allocator.allocateText(&raw, QString()));
    FramePtr empty = take(raw);
    EXPECT_EQ(empty->size(), 2);
    EXPECT_EQ(reinterpret_cast<const ushort*>(empty->data())[0], 0);
    EXPECT_EQ(empty->meta()->codec(), IfFrame::VideoText);
    EXPECT_EQ(empty->meta()->frameType(), 1);

    raw = nullptr;
    ASSERT_TRUE(allocator.allocateText(&raw, QStringLiteral("Zł")));
    FramePtr text = take(raw);
    EXPECT_EQ(text->size(), 6);
    EXPECT_EQ(QString::fromUtf16(reinterpret_cast<const ushort*>(text->data())), QStringLiteral("Zł"));
}

TEST(QMediaFrameAllocatorTest, SetSizeBeyondCapacityIsRefusedAndLogged)
{
    QMediaFrameAllocator allocator;
    IfFrame* raw = nullptr;
    ASSERT_TRUE(allocator.allocate(10, &raw));
    FramePtr frame = take(raw);
    QAssertCapture capture;
    EXPECT_TRUE(frame->setSize(1024));
    EXPECT_FALSE(frame->setSize(1025));
    EXPECT_FALSE(frame->setSize(-1));
    EXPECT_EQ(frame->size(), 1024);
    EXPECT_EQ(capture.count(), 2);
}

TEST(QMediaFrameAllocatorTest, QueryInterfaceAddsAReference)
{
    QMediaFrameAllocator allocator;
    IfFrame* raw = nullptr;
    ASSERT_TRUE(allocator.allocate(10, &raw));
    FramePtr frame = take(raw);
    IfUnknownObject* object = nullptr;
    ASSERT_TRUE(frame->query(&object));
    EXPECT_EQ(frame->refCount(), 2);
    object->release();
    IfMsg* wrong = nullptr;
    EXPECT_FALSE(frame->query(&wrong));
    EXPECT_EQ(wrong, nullptr);
    QAssertCapture capture;
    EXPECT_FALSE(frame->queryInterface(IfFrame::IID, nullptr));
    EXPECT_TRUE(capture.contains(QStringLiteral("Q_ASSERTL(result)")));
}

TEST(QMediaFrameAllocatorTest, MetaCopySharesAttachments)
{
    QMediaFrameAllocator allocator;
    IfFrame* a = nullptr;
    IfFrame* b = nullptr;
    ASSERT_TRUE(allocator.allocate(10, &a));
    ASSERT_TRUE(allocator.allocate(10, &b));
    QIfPtr<IfMsg> message = notifyMessage();
    IfFrameMeta* meta = a->meta();
    meta->setAttachment(IfFrameMeta::VCA, message.get());
    meta->setAttachment(9, message.get()); // ignored
    meta->setTime(1234567890123);
    meta->setRecord(true);
    meta->setDeviceChannel(3);
    meta->setFrameType(0x101);
    meta->setFlags(0x10);
    meta->setCx(7);
    meta->setCy(8);
    meta->setSamples(9);
    meta->setSampleRate(10);
    meta->setCodec(-3);
    EXPECT_EQ(meta->frameType(), 1);
    EXPECT_EQ(meta->attachmentCount(), 8);
    EXPECT_EQ(message->refCount(), 2);

    EXPECT_FALSE(b->meta()->copy(nullptr));
    ASSERT_TRUE(b->meta()->copy(meta));
    EXPECT_EQ(message->refCount(), 3);
    EXPECT_EQ(b->meta()->time(), 1234567890123);
    EXPECT_TRUE(b->meta()->record());
    EXPECT_EQ(b->meta()->deviceChannel(), 3);
    EXPECT_EQ(b->meta()->flags(), 0x10);
    EXPECT_EQ(b->meta()->cx() + b->meta()->cy() + b->meta()->samples() + b->meta()->sampleRate(), 34);
    EXPECT_EQ(b->meta()->codec(), -3);
    IfMsg* shared = nullptr;
    ASSERT_TRUE(b->meta()->queryAttachment(IfFrameMeta::VCA, IfMsg::IID, reinterpret_cast<void**>(&shared)));
    EXPECT_EQ(shared, message.get());
    shared->release();
    EXPECT_FALSE(b->meta()->hasAttachment(IfFrameMeta::MOTION));
    EXPECT_FALSE(b->meta()->hasAttachment(-1));

    a->release();
    EXPECT_EQ(message->refCount(), 2);
    EXPECT_TRUE(b->meta()->hasAttachment(IfFrameMeta::VCA));
    b->release();
    EXPECT_EQ(message->refCount(), 1);
}

// A picture's colours go with copies of its record, and values outside the two enumerations are
// unnamed (a frame taken again from its pool names none: ReuseIsLastInFirstOutWithClearedMeta).
TEST(QMediaFrameAllocatorTest, MetaColoursTravelWithCopies)
{
    QMediaFrameAllocator allocator;
    IfFrame* a = nullptr;
    IfFrame* b = nullptr;
    ASSERT_TRUE(allocator.allocate(100, &a));
    ASSERT_TRUE(allocator.allocate(100, &b));
    EXPECT_EQ(a->meta()->colourMatrix(), IfFrameMeta::MatrixUnnamed);
    EXPECT_EQ(a->meta()->colourRange(), IfFrameMeta::RangeUnnamed);
    const struct
    {
        int matrix, range;
        int keptMatrix, keptRange;
    } cases[] = {
        { IfFrameMeta::MatrixBt709, IfFrameMeta::RangeLimited, IfFrameMeta::MatrixBt709,
            IfFrameMeta::RangeLimited },
        { IfFrameMeta::MatrixBt601, IfFrameMeta::RangeFull, IfFrameMeta::MatrixBt601,
            IfFrameMeta::RangeFull },
        { IfFrameMeta::MatrixBt2020, IfFrameMeta::RangeUnnamed, IfFrameMeta::MatrixBt2020,
            IfFrameMeta::RangeUnnamed },
        { 6, 3, IfFrameMeta::MatrixUnnamed, IfFrameMeta::RangeUnnamed },
        { -1, 256 + IfFrameMeta::RangeFull, IfFrameMeta::MatrixUnnamed, IfFrameMeta::RangeUnnamed },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.matrix << " " << c.range);
        a->meta()->setColourMatrix(c.matrix);
        a->meta()->setColourRange(c.range);
        EXPECT_EQ(a->meta()->colourMatrix(), c.keptMatrix);
        EXPECT_EQ(a->meta()->colourRange(), c.keptRange);
        ASSERT_TRUE(b->meta()->copy(a->meta()));
        EXPECT_EQ(b->meta()->colourMatrix(), c.keptMatrix);
        EXPECT_EQ(b->meta()->colourRange(), c.keptRange);
    }
    a->release();
    b->release();
}

TEST(QMediaFrameAllocatorTest, MetaAllocatorsAndAttachmentsFromBinary)
{
    bool destroyed = false;
    std::atomic<int> made { 0 };
    {
        QMediaFrameAllocator allocator;
        QAssertCapture capture;
        IfMsg* message = nullptr;
        EXPECT_FALSE(allocator.createMeta(IfFrameMeta::MOTION, &message));
        EXPECT_TRUE(capture.contains(QStringLiteral("Q_LOG(allocator)")));

        auto* notifyAllocator = new NotifyAllocator(&made, &destroyed);
        EXPECT_FALSE(allocator.setMetaAllocator(8, notifyAllocator));
        EXPECT_FALSE(allocator.setMetaAllocator(-1, notifyAllocator));
        EXPECT_EQ(allocator.metaAllocator(8), nullptr);
        ASSERT_TRUE(allocator.setMetaAllocator(IfFrameMeta::MOTION, notifyAllocator));
        EXPECT_EQ(allocator.metaAllocator(IfFrameMeta::MOTION), notifyAllocator);

        ASSERT_TRUE(allocator.createMeta(IfFrameMeta::MOTION, &message));
        QByteArray bytes(int(message->dataSize()), '\0');
        {
            QBinIoWriter writer(bytes.data(), bytes.data() + bytes.size());
            ASSERT_TRUE(message->writeData(writer));
        }
        message->release();

        IfMsg* first = nullptr;
        IfMsg* second = nullptr;
        ASSERT_TRUE(allocator.metaFromBinary(IfFrameMeta::MOTION, bytes, &first));
        ASSERT_TRUE(allocator.metaFromBinary(IfFrameMeta::MOTION, bytes, &second));
        EXPECT_EQ(first, second);
        EXPECT_EQ(made.load(), 2);
        first->release();
        second->release();
        EXPECT_FALSE(destroyed);
    }
    EXPECT_TRUE(destroyed);
}

TEST(QMediaFrameAllocatorTest, FrameOutlivesItsAllocator)
{
    QAssertCapture capture;
    auto allocator = std::make_unique<QMediaFrameAllocator>();
    IfFrame* kept = nullptr;
    IfFrame* idle = nullptr;
    ASSERT_TRUE(allocator->allocateVideo(&kept, 64, 64, 16));
    ASSERT_TRUE(allocator->allocate(10, &idle));
    idle->release();
    allocator.reset();
    EXPECT_TRUE(capture.contains(QStringLiteral("Q_ASSERTL(m_usedFramesCount == 0)")));
    kept->data()[0] = 1; // still valid memory
    kept->addRef();
    EXPECT_EQ(kept->release(), 1);
    EXPECT_EQ(kept->release(), 0); // frees itself: no pool to return to
}

// Frames and one shared attachment go back and forth between threads; run under TSan.
TEST(QMediaFrameAllocatorTest, StressEightThreads)
{
    QMediaFrameAllocator allocator;
    QIfPtr<IfMsg> message = notifyMessage();
    IfFrame* source = nullptr;
    ASSERT_TRUE(allocator.allocate(100, &source));
    source->meta()->setAttachment(IfFrameMeta::OBJECTS, message.get());
    FramePtr shared = take(source);

    std::atomic<int> failures { 0 };
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 2000; ++i) {
                IfFrame* frame = nullptr;
                const int size = 1 + ((i * 7919 + t * 104729) % 70000);
                if (!allocator.allocate(size, &frame)) {
                    ++failures;
                    continue;
                }
                frame->data()[size - 1] = char(t);
                frame->meta()->copy(shared->meta());
                if (!frame->meta()->hasAttachment(IfFrameMeta::OBJECTS))
                    ++failures;
                if (i % 50 == 0)
                    allocator.trim();
                frame->release();
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(allocator.usedFrames(), 1);
    shared.reset();
    EXPECT_EQ(allocator.usedFrames(), 0);
    EXPECT_EQ(message->refCount(), 1);
}

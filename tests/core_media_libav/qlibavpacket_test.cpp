#include "core_media/qmediaframeallocator.h"
#include "qlibavpacket.h"

#include <gtest/gtest.h>

#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace {

// A frame with a buffer of its own size and no padding behind it.
class BareFrame : public QRefCounted<IfFrame>
{
public:
    explicit BareFrame(int size)
        : m_bytes(size_t(size), 7)
    {
    }
    bool queryInterface(const QGuid& iid, void** out) override
    {
        return qLookupInterface<IfFrame, IfUnknownObject>(this, iid, out);
    }
    IfFrameMeta* meta() override { return nullptr; }
    unsigned char* data() override { return m_bytes.data(); }
    int size() const override { return int(m_bytes.size()); }
    int capacity() const override { return int(m_bytes.size()); }

private:
    std::vector<unsigned char> m_bytes;
};

TEST(LibAVPacket, LendsThePooledFrameAndHoldsItUntilFFmpegLetsGo)
{
    QMediaFrameAllocator allocator;
    IfFrame* frame = nullptr;
    ASSERT_TRUE(allocator.allocate(1000, &frame));
    ASSERT_TRUE(frame->setSize(900));
    std::memset(frame->data(), 0x42, 900);
    frame->meta()->setTime(1234);
    frame->meta()->setFrameType(IfFrameMeta::KeyFrame);
    const int before = frame->refCount();

    QLibAVPacket packet;
    ASSERT_TRUE(packet.set(frame));
    AVPacket* p = packet.get();
    // The bytes are the frame's own, not a copy, and FFmpeg holds a reference to the frame.
    EXPECT_EQ(p->data, frame->data());
    ASSERT_NE(p->buf, nullptr);
    EXPECT_EQ(p->buf->data, frame->data());
    EXPECT_EQ(p->size, 900);
    EXPECT_EQ(p->pts, 1234);
    EXPECT_TRUE(p->flags & AV_PKT_FLAG_KEY);
    EXPECT_EQ(frame->refCount(), before + 1);

    // A reference FFmpeg takes keeps the frame alive after the packet is cleared.
    AVPacket* kept = av_packet_clone(p);
    ASSERT_NE(kept, nullptr);
    packet.clear();
    EXPECT_EQ(frame->refCount(), before + 1);
    av_packet_free(&kept);
    EXPECT_EQ(frame->refCount(), before);
    frame->release();
    EXPECT_EQ(allocator.usedFrames(), 0);
}

TEST(LibAVPacket, FrameWithoutPaddingIsNotLentAndEmptyFramesAreRefused)
{
    QIfPtr<BareFrame> bare(new BareFrame(100));
    QLibAVPacket packet;
    ASSERT_TRUE(packet.set(bare.get()));
    EXPECT_EQ(packet.get()->buf, nullptr);
    EXPECT_EQ(packet.get()->data, bare->data());
    EXPECT_EQ(bare->refCount(), 1);

    QIfPtr<BareFrame> empty(new BareFrame(0));
    EXPECT_FALSE(packet.set(empty.get()));
    EXPECT_FALSE(packet.set(nullptr));
    EXPECT_EQ(packet.get()->size, 0);
}

} // namespace

// The reader of the older multi-channel files, on files built here by hand.
#include <gtest/gtest.h>

#include "media/carchmediareader.h"
#include "media/sblayout.h"
#include "testutil.h"

using namespace strongbox;
using namespace strongbox::vsd;

namespace {

constexpr int64_t Unit = int64_t(1) << 23; // level-0 node times are multiples of this

struct Node {
    int64_t time;
    uint32_t a, b, c;
};

// Header, table, block, one summary record, a level-0 chain and a backwards index of one entry.
std::string build(int64_t first, int64_t last, const std::vector<Node>& nodes, bool loop = false)
{
    std::vector<uint8_t> f(24 + 272 + 856, 0);
    putI64(f.data(), first);
    putI64(f.data() + 8, last);
    putI32(f.data() + 16, 1);
    int64_t summary = int64_t(f.size());
    putI64(f.data() + 24, summary); // table value 0: the current record
    f.resize(f.size() + 322, 0);
    f[size_t(summary)] = 1;
    putI64(f.data() + summary + 2, 1);
    int64_t firstNode = int64_t(f.size());
    putI64(f.data() + summary + 186, nodes.empty() ? 0 : firstNode);
    for (size_t i = 0; i < nodes.size(); ++i) {
        size_t at = f.size();
        f.resize(at + 32, 0);
        putI64(f.data() + at + 4, nodes[i].time);
        putU32(f.data() + at + 12, nodes[i].a);
        putU32(f.data() + at + 16, nodes[i].b);
        putU32(f.data() + at + 20, nodes[i].c);
        int64_t next = i + 1 < nodes.size() ? int64_t(at + 32) : (loop ? firstNode : 0);
        putI64(f.data() + at + 24, next);
    }
    // Index entry 0 sits 17 bytes before the end: {time, offset of the summary record}, then one byte.
    size_t at = f.size();
    f.resize(at + 17, 0);
    putI64(f.data() + at, first);
    putI64(f.data() + at + 8, summary);
    return std::string(f.begin(), f.end());
}

} // namespace

TEST(MultiChannelReader, ActivityPerChannel)
{
    sbtest::TempDir dir;
    int64_t first = Unit * 15000000000LL / 1000; // a multiple of the node unit
    int64_t last = first + 1000000000LL;          // 100 s: 100 one-second buckets, level 0
    std::vector<Node> nodes = {{first, 1u | 8u, 8u, 0}, {first + Unit, 0, 0, 1u << 16}, {first + 5 * Unit, 1, 0, 0}};
    sbtest::writeFile(dir.file("old.vsd"), build(first, last, nodes));
    CArchReader r;
    ASSERT_TRUE(r.Open(0, dir.file("old.vsd")));
    EXPECT_TRUE(r.Open(0, dir.file("old.vsd"))) << "the same file: nothing to do";
    int64_t f = 0, l = 0;
    EXPECT_TRUE(r.TimeRange(f, l));
    std::vector<uint8_t> buffers[CArchReader::Channels];
    int64_t slot = 0;
    ASSERT_TRUE(r.ChannelActivity(slot, buffers));
    int64_t a = first / FineSlot * FineSlot;
    EXPECT_EQ(slot, a);
    int64_t n = ((last - a) / FineSlot) / 2;
    auto bucket = [&](int64_t t) { return size_t((t - a) * n / (last - a)); };
    ASSERT_EQ(buffers[0].size(), size_t(2 * n));
    EXPECT_EQ(buffers[0][2 * bucket(first)], 0x01);
    EXPECT_EQ(buffers[0][2 * bucket(first) + 1], 0x01);
    EXPECT_EQ(buffers[0][2 * bucket(first + 5 * Unit)], 0x01);
    EXPECT_EQ(buffers[3][2 * bucket(first)], 0x81);
    EXPECT_EQ(buffers[16][2 * bucket(first + Unit)], 0x40);
    for (int c : {1, 2, 4, 15})
        EXPECT_TRUE(buffers[c].empty()) << c;

    // A node off its level's grid ends the walk; a chain back to a node already seen ends it too.
    std::vector<Node> odd = {{first, 1, 0, 0}, {first + Unit + 1, 2, 0, 0}, {first + 2 * Unit, 4, 0, 0}};
    sbtest::writeFile(dir.file("odd.vsd"), build(first, last, odd));
    CArchReader r2;
    ASSERT_TRUE(r2.Open(0, dir.file("odd.vsd")));
    ASSERT_TRUE(r2.ChannelActivity(slot, buffers));
    EXPECT_FALSE(buffers[0].empty());
    EXPECT_TRUE(buffers[1].empty());
    EXPECT_TRUE(buffers[2].empty());
    sbtest::writeFile(dir.file("loop.vsd"), build(first, last, nodes, true));
    CArchReader r3;
    ASSERT_TRUE(r3.Open(0, dir.file("loop.vsd")));
    EXPECT_TRUE(r3.ChannelActivity(slot, buffers));
}

TEST(MultiChannelReader, NoActivityWithoutARangeOrWithALyingHeader)
{
    sbtest::TempDir dir;
    int64_t first = Unit * 15000000;
    sbtest::writeFile(dir.file("eq.vsd"), build(first, first, {{first, 1, 0, 0}}));
    CArchReader r;
    ASSERT_TRUE(r.Open(0, dir.file("eq.vsd")));
    int64_t f, l, slot;
    EXPECT_FALSE(r.TimeRange(f, l));
    std::vector<uint8_t> buffers[CArchReader::Channels];
    EXPECT_FALSE(r.ChannelActivity(slot, buffers)) << "first and last equal: no activity";

    // Gigabytes of buckets asked for: refused, nothing allocated.
    sbtest::writeFile(dir.file("huge.vsd"), build(first, first + (int64_t(1) << 60), {{first, 1, 0, 0}}));
    CArchReader h;
    ASSERT_TRUE(h.Open(0, dir.file("huge.vsd")));
    EXPECT_FALSE(h.ChannelActivity(slot, buffers));
    CArchReader none;
    EXPECT_FALSE(none.Open(0, dir.file("missing.vsd")));
    EXPECT_FALSE(none.ChannelActivity(slot, buffers));
}

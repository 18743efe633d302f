// Names, paths and the fixed structures of media files.
#include <gtest/gtest.h>

#include "frames/frameprefix.h"
#include "media/sblayout.h"

using namespace strongbox;
using namespace strongbox::vsd;

TEST(MediaLayout, FileNamesAndPaths)
{
    EXPECT_EQ(FileName(7, 133000000000000000LL), "m007.133000000000000000.vsd");
    EXPECT_EQ(FileName(-1, 5), "m-01.5.vsd");
    EXPECT_EQ(FileName(-2, 9), "m-02.9.vsd");
    EXPECT_EQ(FileName(5000, 1), "m5000.1.vsd");

    struct Case {
        const char* name;
        bool ok;
        int32_t channel;
        int64_t time;
    } cases[] = {
        {"m007.133000000000000000.vsd", true, 7, 133000000000000000LL},
        {"m-01.12.vsd", true, -1, 12},
        {"m7.5.vsd  ", true, 7, 5},
        {"m007.vsd", false, 0, 0},
        {"m007..vsd", false, 0, 0},
        {" m007.5.vsd", false, 0, 0}, // the first character must be "m"
        {"x007.5.vsd", false, 0, 0},
        {"m007.5.vmap", false, 0, 0},
        {"m007.5.vsd.tmp", false, 0, 0},
        {"m99999999999.5.vsd", false, 0, 0},
        {"", false, 0, 0},
    };
    for (const Case& c : cases) {
        int32_t ch = 0;
        int64_t t = 0;
        EXPECT_EQ(ParseFileName(c.name, ch, t), c.ok) << c.name;
        if (c.ok) {
            EXPECT_EQ(ch, c.channel) << c.name;
            EXPECT_EQ(t, c.time) << c.name;
        }
    }

    EXPECT_EQ(FilePath("/b", 12, 7, 5), "/b/data/00012/m007.5.vsd");
    EXPECT_EQ(FilePath("/b/", 0, -1, 3), "/b/m-01.3.vsd") << "folder 0 is the data path itself";
    EXPECT_EQ(FilePath("/b", 99999, 1, 1), "/b/data/99999/m001.1.vsd");
    EXPECT_EQ(FilePath("/b", 100000, 1, 1), "") << "a folder beyond the scheme never becomes a path";
    EXPECT_EQ(FilePath("/b", -1, 1, 1), "");
    EXPECT_NE(FilePath("/rec", 1, 1, 1), FilePath("/REC", 1, 1, 1));

    EXPECT_EQ(ParseFolderName("00012"), 12);
    EXPECT_EQ(ParseFolderName("99999"), 99999);
    for (const char* bad : {"12", "00000", "012345", "0001a", "-0001", "", "+0012"})
        EXPECT_EQ(ParseFolderName(bad), 0) << bad;
}

TEST(MediaLayout, StructuresRoundTripAndChecks)
{
    FileHeader h;
    h.channel = 3;
    h.beginTime = 130000000000000000LL;
    h.endTime = 130000000010000000LL;
    h.firstList = 512;
    uint8_t hb[HeaderSize];
    h.encode(hb);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(hb), 4), "VSD2");
    EXPECT_EQ(getI32(hb + 8), 1);
    FileHeader back;
    ASSERT_TRUE(back.decode(hb));
    EXPECT_EQ(back.beginTime, h.beginTime);
    EXPECT_EQ(back.firstListOffset(), 512);
    back.firstList = 0;
    EXPECT_EQ(back.firstListOffset(), 56) << "0 means right after the header";
    hb[3] = '1';
    EXPECT_FALSE(back.decode(hb));

    SegmentBlock s;
    s.chunks[0] = {3, 1536, 4004};
    s.chunks[1] = {1, 6144, 0};
    s.chunks[3] = {4, 9000, 10}; // a gap: the count runs to the last used entry
    EXPECT_EQ(s.count(), 4);
    EXPECT_EQ(s.find(1), 1);
    EXPECT_EQ(s.find(2), -1);
    uint8_t sb[SegmentBlockSize];
    s.encode(sb);
    SegmentBlock s2;
    ASSERT_TRUE(s2.decode(sb));
    EXPECT_EQ(s2.chunks[3].offset, 9000);
    sb[0] = 0;
    EXPECT_FALSE(s2.decode(sb));

    RecordHeader r;
    r.kind = 1;
    r.time = 1;
    r.payload = MaxPayload;
    EXPECT_TRUE(r.valid());
    r.payload = 0x400000;
    EXPECT_FALSE(r.valid()) << "payload 0x400000 is refused";
    r.payload = 10;
    for (int k : {1, 2, 3, 4, 5, 16, 33, 49, 65}) {
        r.kind = uint8_t(k);
        EXPECT_TRUE(r.valid()) << k;
    }
    for (int k : {0, 6, 17, 34, 255}) {
        r.kind = uint8_t(k);
        EXPECT_FALSE(r.valid()) << k;
    }
    r.kind = 1;
    r.time = 0;
    EXPECT_FALSE(r.valid());
    EXPECT_TRUE(isKeyKind(1) && isKeyKind(3) && isKeyKind(4) && !isKeyKind(2) && !isKeyKind(33));
    EXPECT_EQ(activityOfKind(3), 0x81);
    EXPECT_EQ(activityOfKind(4), 0x41);
    EXPECT_EQ(activityOfKind(33), 0x01);
}

TEST(MediaLayout, PackedFormatForms)
{
    uint32_t c = EncodeFormatCode(1920, 1080, 5);
    uint8_t b[4];
    std::memcpy(b, &c, 4);
    EXPECT_EQ(b[3], 240);
    EXPECT_EQ(b[2], 135);
    EXPECT_EQ(b[1], 5 | 0x80);
    EXPECT_EQ(b[0], uint8_t(240 + 135 + (5 | 0x80)));
    c = EncodeFormatCode(1920, 1088, 5);
    std::memcpy(b, &c, 4);
    EXPECT_EQ(b[3], 120);
    EXPECT_EQ(b[2], 68);
    EXPECT_EQ(b[1], 5);
    for (int codec : {1, 5, 127}) {
        int32_t cc, w, h;
        DecodeFormatCode(EncodeFormatCode(4096, 2160, codec), cc, w, h);
        EXPECT_EQ(w, 4096);
        EXPECT_EQ(h, 2160);
    }
}

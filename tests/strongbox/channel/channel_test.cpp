// Channel masks (text form, sizes, bitwise operations) and channel objects: name and links that
// follow the location, parameters, emptiness, and which reader kind a channel hands out.
#include <gtest/gtest.h>

#include "base/cwrapstringw.h"
#include "channel/cimplarchivechannel.h"
#include "channel/cmask.h"
#include "fakestrongboxhost.h"
#include "files.h"
#include "ini.h"
#include "location/carchlocation.h"
#include "maps/cimplarchivemap.h"
#include "media/carchio.h"
#include "reader/cimplarchivereader.h"
#include "testutil.h"

using namespace strongbox;
using sbtest::TempDir;

namespace {

std::u16string text(IMaskRO* m)
{
    std::u16string out;
    CWrapStringW w(&out);
    m->ToString(&w);
    return out;
}

} // namespace

TEST(Mask, TextFormSizesAndLimits)
{
    CMaskNorm m;
    EXPECT_EQ(m.GetSize(), 32);
    EXPECT_EQ(m.GetWordCount(), 1);
    m.FromString(u"101");
    EXPECT_EQ(m.GetSize(), 3);
    EXPECT_EQ(m.GetBit(0), 1);
    EXPECT_EQ(m.GetBit(1), 0);
    EXPECT_EQ(m.GetBit(2), 1);
    EXPECT_EQ(m.GetBit(3), 0) << "beyond the size";
    EXPECT_EQ(text(&m), u"101");
    m.FromString(u"1x0");
    EXPECT_EQ(m.GetWord(0), 6u) << "any character but '0' sets its bit";

    EXPECT_EQ(m.SetSize(128), E_FAIL);
    EXPECT_EQ(m.GetSize(), 3) << "a refused size keeps the mask";
    EXPECT_EQ(m.SetSize(127), S_OK);
    EXPECT_EQ(m.GetWordCount(), 4);
    m.SetBit(126, 1);
    m.SetBit(127, 1); // ignored
    EXPECT_EQ(m.GetWord(3), 0x40000000u);
    EXPECT_EQ(m.GetWord(4), 0u);

    // Grown again, bits that were cut off by a shrink stay 0.
    m.SetSize(40);
    m.Invert();
    m.SetSize(8);
    m.SetSize(40);
    for (int i = 8; i < 40; ++i)
        EXPECT_EQ(m.GetBit(i), 0) << i;
    EXPECT_EQ(m.GetWord(0), 0xF9u);

    // A text longer than the mask holds keeps its last 127 characters (the lowest bits).
    std::u16string longText = u"1" + std::u16string(199, u'0');
    longText[200 - 127] = u'1';
    m.FromString(longText.c_str());
    EXPECT_EQ(m.GetSize(), 127);
    EXPECT_EQ(m.GetBit(126), 1);
    EXPECT_EQ(m.GetWord(0) | m.GetWord(1) | m.GetWord(2), 0u);
    m.FromString(nullptr);
    EXPECT_EQ(m.GetSize(), 127) << "a null text clears the bits only";
    EXPECT_EQ(m.GetWord(3), 0u);
}

TEST(Mask, BitwiseOperationsEqualityAndWords)
{
    CMaskNorm a, b;
    a.FromString(u"1100");
    b.FromString(u"1010");
    CMaskNorm c;
    c.Assign(&a);
    EXPECT_EQ(c.IsEqual(&a), 1);
    EXPECT_EQ(c.IsEqual(nullptr), 0);
    c.Or(&b);
    EXPECT_EQ(text(&c), u"1110");
    c.Assign(&a);
    c.And(&b);
    EXPECT_EQ(text(&c), u"1000");
    c.Assign(&a);
    c.Xor(&b);
    EXPECT_EQ(text(&c), u"0110");
    c.Invert();
    EXPECT_EQ(text(&c), u"1001");
    EXPECT_EQ(c.GetWord(0), 9u) << "inverting leaves the bits above the size at 0";
    c.Or(&c); // itself as the operand
    EXPECT_EQ(text(&c), u"1001");

    // Sizes must match; the other's bits above the size do not count.
    CMaskNorm wide;
    wide.FromString(u"11001");
    EXPECT_EQ(wide.IsEqual(&c), 0);
    CMaskNorm grown;
    grown.SetSize(36);
    uint32_t words[3] = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xAAu};
    grown.SetWords(words, 3);
    EXPECT_EQ(grown.GetWord(1), 0xFu) << "SetWords keeps the invariant";
    uint32_t back[3] = {7, 7, 7};
    grown.GetWords(back, 3);
    EXPECT_EQ(back[0], 0xFFFFFFFFu);
    EXPECT_EQ(back[1], 0xFu);
    EXPECT_EQ(back[2], 0u) << "words beyond the count read as 0";
    c.Clear();
    EXPECT_EQ(c.GetSize(), 4);
    EXPECT_EQ(text(&c), u"0000");

    void* out = nullptr;
    EXPECT_EQ(a.QueryInterface(IID_IMaskRO, &out), S_OK);
    EXPECT_EQ(out, static_cast<IMaskRW*>(&a));
    a.Release();
    EXPECT_EQ(a.QueryInterface(IID_IArchiveChannel, &out), E_NOINTERFACE);
}

class ChannelFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(archiveos::createFolder(dir.file("loc")));
        ASSERT_TRUE(archiveos::createFolder(dir.file("p0")));
        sbtest::writeFile(dir.file("loc/archive.vini"), "\"" + dir.file("p0") + "\",10,0\r\n");
        sbtest::writeFile(dir.file("loc/location.ini"),
                          "[CHANNEL003]\r\nNAME=Gate\r\nLINKED_CHANNELS=1001\r\nCOLOR=red\r\n");
    }
    void open()
    {
        ASSERT_EQ(location.Open(dir.file("loc"), false, false, false, &log), 0);
        ASSERT_EQ(location.IndexDb().Open(0, 0), 1);
    }
    void close()
    {
        location.IndexDb().Close();
        location.Close();
    }
    void TearDown() override { close(); }
    std::u16string name(IArchiveChannel& c)
    {
        std::u16string out;
        CWrapStringW w(&out);
        c.GetName(&w);
        return out;
    }
    std::string ini(const char* section, const char* key)
    {
        return archiveos::iniReadString(dir.file("loc/location.ini"), section, key, "");
    }

    TempDir dir;
    FakeSbFrameAllocator allocator;
    FakeSbLog log;
    CArchLocation location{&allocator};
    CArchIoPort port{10};
};

TEST_F(ChannelFixture, NameAndLinksFollowTheLocation)
{
    CImplArchiveChannel before(nullptr, &location, 3, &port);
    EXPECT_EQ(name(before), u"") << "a closed location has nothing to load";
    open();
    EXPECT_EQ(name(before), u"Gate") << "loaded when the location opened";
    EXPECT_EQ(text(before.LinkedChannels()), u"1001");

    CImplArchiveChannel c(nullptr, &location, 3, &port);
    EXPECT_EQ(name(c), u"Gate") << "loaded at once on an open location";
    EXPECT_EQ(c.LinkedChannels()->GetBit(3), 1);
    EXPECT_EQ(c.Number(), 3);
    EXPECT_EQ(c.Location(), static_cast<IArchiveLocation*>(&location));

    c.SetName(u"Tor Süd");
    EXPECT_EQ(name(c), u"Tor Süd");
    EXPECT_EQ(ini("CHANNEL003", "NAME"), "Tor Süd");
    CMaskNorm links;
    links.FromString(u"110");
    c.SetLinkedChannels(&links);
    EXPECT_EQ(ini("CHANNEL003", "LINKED_CHANNELS"), "110");
    EXPECT_EQ(c.LinkedChannels()->IsEqual(&links), 1);

    std::u16string value;
    CWrapStringW w(&value);
    c.GetParam("COLOR", &w);
    EXPECT_EQ(value, u"red");
    c.SetParam("COLOR", u"blue");
    c.GetParam("COLOR", &w);
    EXPECT_EQ(value, u"blue");
    c.GetParam("MISSING", &w);
    EXPECT_EQ(value, u"");

    close();
    EXPECT_EQ(name(c), u"") << "emptied when the location closed";
    EXPECT_EQ(c.LinkedChannels()->GetWord(0), 0u);
    EXPECT_EQ(c.LinkedChannels()->GetSize(), 3);
    open();
    EXPECT_EQ(name(c), u"Tor Süd") << "reloaded when it opened again";
    EXPECT_EQ(text(c.LinkedChannels()), u"110");
}

TEST_F(ChannelFixture, EmptinessWriterAndReaderKinds)
{
    open();
    CImplArchiveChannel c(nullptr, &location, 6, &port);
    EXPECT_EQ(c.IsEmpty(), 1);
    IArchive::FILE_STRUCT free[2] = {{5, 0, ChannelFree, 0, 0}, {6, 0, ChannelFree, 0, 0}};
    ASSERT_EQ(location.IndexDb().AddFiles(free, 2, nullptr), 2);
    EXPECT_EQ(c.IsEmpty(), 1) << "free preallocated files are no recording";
    IArchive::FILE_STRUCT rec{FirstRealTime + 1000, 0, 6, 0, 0};
    ASSERT_EQ(location.IndexDb().AddFiles(&rec, 1, nullptr), 1);
    EXPECT_EQ(c.IsEmpty(), 0);

    ASSERT_NE(c.Writer(), nullptr);
    EXPECT_EQ(c.Writer()->Channel(), static_cast<IArchiveChannel*>(&c));
    EXPECT_EQ(c.MapWriter(), location.Maps()->MapWriter(6));

    auto readerKind = [&](int32_t number, int32_t merging) {
        CImplArchiveChannel ch(nullptr, &location, number, &port);
        IArchiveReader* r = nullptr;
        EXPECT_EQ(ch.CreateReader(&r, merging), 0);
        EXPECT_NE(r, nullptr);
        EXPECT_EQ(r->Channel(), static_cast<IArchiveChannel*>(&ch));
        bool mergingKind = dynamic_cast<CImplArchiveReaderEx*>(r) != nullptr;
        EXPECT_EQ(r->Release(), 0u);
        IArchiveMapReader* m = nullptr;
        EXPECT_EQ(ch.CreateMapReader(&m, merging), 0);
        EXPECT_NE(m, nullptr);
        EXPECT_EQ(m->Channel(), static_cast<IArchiveChannel*>(&ch));
        EXPECT_EQ(dynamic_cast<CImplArchiveMapReaderEx*>(m) != nullptr, mergingKind);
        EXPECT_EQ(m->Release(), 0u);
        return mergingKind;
    };
    EXPECT_TRUE(readerKind(6, 1));
    EXPECT_FALSE(readerKind(6, 0));
    EXPECT_FALSE(readerKind(1030, 1)) << "an alternate recording has no alternate of its own";

    void* out = nullptr;
    EXPECT_EQ(c.QueryInterface(IID_IArchiveChannel, &out), S_OK);
    c.Release();
    EXPECT_EQ(c.QueryInterface(IID_IArchiveWriter, &out), E_NOINTERFACE);
}

// The timeline map objects: scaled reads from the fine and coarse maps, spans across midnight,
// the merging reader's overlay of the alternate channel, writes and clears.
#include <gtest/gtest.h>

#include "filetime.h"
#include "maps/carchactivitymap.h"
#include "maps/cimplarchivemap.h"
#include "testutil.h"

using namespace strongbox;

namespace {

int64_t day(int d) { return archiveos::fileTimeFromFields(2024, 3, d, 0, 0, 0, 0); }

template <class T>
struct Ref {
    explicit Ref(T* p) : p(p)
    {
        p->m_base.m_owned = 1;
        p->AddRef();
    }
    ~Ref() { p->Release(); }
    T* operator->() { return p; }
    T* p;
};

} // namespace

TEST(MapObjects, ReadChoosesTheMapAndScales)
{
    sbtest::TempDir dir;
    Ref<CImplArchiveMapWriter> w(new CImplArchiveMapWriter(nullptr, 5, dir.path()));
    int64_t d = day(10);
    std::vector<uint8_t> fine(FineSlotsPerDay, 0);
    fine[18 * 24] = 0x81;     // coarse slot 18: output bucket 1 of 400 over the day
    fine[17 * 24 + 5] = 0x02; // coarse slot 17: output bucket 0
    ASSERT_EQ(w->Write(d, fine.data(), int32_t(fine.size())), 1);

    Ref<CImplArchiveMapReader> r(new CImplArchiveMapReader(nullptr, 5, dir.path()));
    std::vector<uint8_t> out(400, 0xEE);
    ASSERT_EQ(r->Read(d, d + DayUnits, out.data(), 400), 1);
    EXPECT_EQ(out[0], 0x02) << "18 coarse buckets merge into each of 400";
    EXPECT_EQ(out[1], 0x81);
    EXPECT_EQ(out[2], 0);

    // Ten minutes into 400 buckets: the fine map (1200 buckets, three to each).
    std::vector<uint8_t> f2(1200, 0);
    f2[3] = 0x41;
    f2[1199] = 0x01;
    int64_t t = d + 3600 * 10000000LL;
    ASSERT_EQ(w->Write(t, f2.data(), 1200), 1);
    ASSERT_EQ(r->Read(t, t + 600 * 10000000LL, out.data(), 400), 1);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[1], 0x41) << "fine bucket 3 falls into output 1: the coarse map would have merged it away";
    EXPECT_EQ(out[399], 0x01);

    // More buckets than the span holds repeat the scratch buckets.
    std::vector<uint8_t> wide(8, 0xEE);
    ASSERT_EQ(r->Read(t, t + 4 * FineSlot, wide.data(), 8), 1);
    EXPECT_EQ(wide, (std::vector<uint8_t>{0, 0, 0, 0, 0, 0, 0x41, 0x41}));

    EXPECT_EQ(r->Read(t, t, out.data(), 400), 1);
    EXPECT_EQ(out[1], 0) << "an empty span gives an empty map";
    EXPECT_EQ(r->ReadFine(t, nullptr, 4), 1);
}

TEST(MapObjects, SpansAcrossMidnightAndClear)
{
    sbtest::TempDir dir;
    Ref<CImplArchiveMapWriter> w(new CImplArchiveMapWriter(nullptr, 2, dir.path()));
    int64_t late = day(11) - 20000000; // 23:59:58 of the 10th
    std::vector<uint8_t> b(10);
    for (int i = 0; i < 10; ++i)
        b[i] = uint8_t(i + 1);
    ASSERT_EQ(w->Write(late, b.data(), 10), 1);
    Ref<CImplArchiveMapReader> r(new CImplArchiveMapReader(nullptr, 2, dir.path()));
    std::vector<uint8_t> out(10, 0xEE);
    ASSERT_EQ(r->ReadFine(late, out.data(), 10), 1);
    EXPECT_EQ(out, b) << "two day files joined without a gap";

    std::vector<uint8_t> keep(4, 0xEE);
    ASSERT_EQ(r->ReadFine(day(20), keep.data(), 4), 1);
    EXPECT_EQ(keep, std::vector<uint8_t>(4, 0xEE)) << "a day without a file leaves its buckets";

    ASSERT_EQ(w->Clear(late + FineSlot, late + 3 * FineSlot), 1);
    ASSERT_EQ(r->ReadFine(late, out.data(), 10), 1);
    EXPECT_EQ(out, (std::vector<uint8_t>{1, 0, 0, 0, 5, 6, 7, 8, 9, 10}));
    ASSERT_EQ(w->Clear(late, late + 10 * FineSlot), 1);
    ASSERT_EQ(r->ReadFine(late, out.data(), 10), 1);
    EXPECT_EQ(out, std::vector<uint8_t>(10, 0));
    EXPECT_EQ(w->Owner(), nullptr);
}

TEST(MapObjects, MergingReaderOverlaysTheAlternateChannel)
{
    sbtest::TempDir dir;
    int64_t t = day(12) + 7200 * 10000000LL;
    Ref<CImplArchiveMapWriter> main(new CImplArchiveMapWriter(nullptr, 3, dir.path()));
    Ref<CImplArchiveMapWriter> alt(new CImplArchiveMapWriter(nullptr, 3 + 1024, dir.path()));
    uint8_t m[4] = {0x01, 0, 0, 0x01};
    uint8_t a[4] = {0, 0x81, 0x02, 0x01};
    main->Write(t, m, 4);
    alt->Write(t, a, 4);
    Ref<CImplArchiveMapReader> rm(new CImplArchiveMapReader(nullptr, 3, dir.path()));
    Ref<CImplArchiveMapReader> ra(new CImplArchiveMapReader(nullptr, 3 + 1024, dir.path()));
    Ref<CImplArchiveMapReaderEx> ex(new CImplArchiveMapReaderEx(nullptr, 3, rm.p, ra.p));
    uint8_t out[4];
    ASSERT_EQ(ex->ReadFine(t, out, 4), 1);
    EXPECT_EQ(std::vector<uint8_t>(out, out + 4), (std::vector<uint8_t>{0x01, 0x80, 0x20, 0x21}));
    std::vector<uint8_t> scaled(2);
    ASSERT_EQ(ex->Read(t, t + 4 * FineSlot, scaled.data(), 2), 1);
    EXPECT_EQ(scaled, (std::vector<uint8_t>{0x81, 0x21}));

    // A main channel of 1024 or above has no alternate: its flags come unchanged.
    Ref<CImplArchiveMapReaderEx> high(new CImplArchiveMapReaderEx(nullptr, 1027, ra.p, rm.p));
    ASSERT_EQ(high->ReadFine(t, out, 4), 1);
    EXPECT_EQ(std::vector<uint8_t>(out, out + 4), (std::vector<uint8_t>(a, a + 4)));
    Ref<CImplArchiveMapReaderEx> none(new CImplArchiveMapReaderEx(nullptr, 3, nullptr, nullptr));
    EXPECT_EQ(none->ReadFine(t, out, 4), 0);

    void* q = nullptr;
    EXPECT_EQ(ex->QueryInterface(IID_IArchiveMapReader, &q), S_OK);
    static_cast<IArchiveMapReader*>(q)->Release();
    EXPECT_EQ(main->QueryInterface(IID_IArchiveMapReader, &q), E_NOINTERFACE);
}

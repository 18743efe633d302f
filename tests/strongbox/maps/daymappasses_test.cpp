// The two passes of the local hour repeated when the clock is put back (Europe/Warsaw, 2027-10-31
// 02:00-03:00 twice): the recorder's map update keeps the second pass in the day map's companion,
// the day map itself holds the first, and a day without a change is written as it always was.
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "filetime.h"
#include "fakestrongboxhost.h"
#include "files.h"
#include "location/carchlocation.h"
#include "maps/carchactivitymap.h"
#include "maps/carchdaymap.h"
#include "maps/cimplarchivemap.h"
#include "media/mediatestutil.h"
#include "testutil.h"
#include "writer/cimplarchivewriter.h"

using namespace strongbox;

// Named: the test sources are compiled together, anonymous helpers of another file would clash.
namespace daymappasses {

int64_t fileTime(int y, int mo, int d, int h, int mi, int s, int ms = 0)
{
    return archiveos::fileTimeFromFields(y, mo, d, h, mi, s, ms);
}

// Local wall-clock file times of the change day.
int64_t warsaw(int h, int mi, int s, int ms = 0) { return fileTime(2027, 10, 31, h, mi, s, ms); }

using sbmedia::WarsawZone;

template <class T>
struct PassRef {
    explicit PassRef(T* p) : p(p)
    {
        p->m_base.m_owned = 1;
        p->AddRef();
    }
    ~PassRef() { p->Release(); }
    T* operator->() { return p; }
    T* p;
};

// A writer that is not the library's own: the update buffer writes everything through Write, as
// it did before it knew of a second pass.
class ForwardingMapWriter final : public IArchiveMapWriter {
public:
    explicit ForwardingMapWriter(IArchiveMapWriter* to) : m_to(to) {}
    HRESULT QueryInterface(const GUID&, void** out) noexcept override
    {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    uint32_t AddRef() noexcept override { return 1; }
    uint32_t Release() noexcept override { return 1; }
    void* Owner() noexcept override { return nullptr; }
    int32_t Write(int64_t time, const uint8_t* flags, int32_t count) noexcept override
    {
        return m_to->Write(time, flags, count);
    }
    int32_t Clear(int64_t from, int64_t to) noexcept override { return m_to->Clear(from, to); }
    HRESULT _QueryInterface(const GUID& iid, void** out) noexcept override { return QueryInterface(iid, out); }

private:
    IArchiveMapWriter* m_to;
};

// The marked half seconds of local 02:00-04:00 of one pass.
std::set<int64_t> marked(CImplArchiveMapReader& r, bool later, int64_t from = warsaw(2, 0, 0))
{
    const int32_t n = 4 * 3600;
    std::vector<uint8_t> b(size_t(n), 0);
    const int64_t to = from + int64_t(n) * FineSlot;
    EXPECT_EQ(later ? r.ReadLater(from, to, b.data(), n) : r.Read(from, to, b.data(), n), 1);
    std::set<int64_t> out;
    for (int32_t i = 0; i < n; ++i)
        if (b[size_t(i)])
            out.insert(from + int64_t(i) * FineSlot);
    return out;
}

std::set<int64_t> slotsOf(const std::vector<int64_t>& times)
{
    std::set<int64_t> out;
    for (int64_t t : times)
        out.insert(RoundDown(t, FineSlot));
    return out;
}

struct PassCase {
    const char* name;
    int64_t clockUtc; // the library clock while recording
    std::vector<int64_t> marks;
    std::vector<int64_t> first, later;
};

} // namespace daymappasses

using namespace daymappasses;

TEST(DayMapPasses, EachPassOfTheRepeatedHourHasItsOwnSlots)
{
    WarsawZone zone;
    sbtest::FakeClock clock;
    sbtest::ScopedClock installed(&clock);
    const int64_t notLive = fileTime(2027, 12, 1, 0, 0, 0);
    const std::vector<PassCase> cases = {
        {"recorded across the change", notLive,
         {warsaw(2, 58, 0), warsaw(2, 59, 59, 500), warsaw(2, 0, 0), warsaw(2, 1, 0), warsaw(3, 0, 30)},
         {warsaw(2, 58, 0), warsaw(2, 59, 59, 500), warsaw(3, 0, 30)},
         {warsaw(2, 0, 0), warsaw(2, 1, 0)}},
        // 01:10 UTC is 02:10 of the second pass: a recorder restarted then knows its pass by the clock.
        {"restarted in the second pass", fileTime(2027, 10, 31, 1, 10, 40),
         {warsaw(2, 10, 0), warsaw(2, 10, 30)},
         {},
         {warsaw(2, 10, 0), warsaw(2, 10, 30)}},
        {"live in the first pass", fileTime(2027, 10, 31, 0, 10, 40), {warsaw(2, 10, 0)}, {warsaw(2, 10, 0)}, {}},
        {"the first pass only", notLive, {warsaw(2, 30, 0), warsaw(2, 59, 0)}, {warsaw(2, 30, 0), warsaw(2, 59, 0)}, {}},
        // Back by less than a put-back: no second pass, as before.
        {"back by less than twenty minutes", notLive,
         {warsaw(2, 50, 0), warsaw(2, 40, 0)},
         {warsaw(2, 50, 0), warsaw(2, 40, 0)},
         {}},
    };
    for (const PassCase& c : cases) {
        SCOPED_TRACE(c.name);
        sbtest::TempDir dir;
        clock.utc = c.clockUtc;
        PassRef<CImplArchiveMapWriter> w(new CImplArchiveMapWriter(nullptr, 4, dir.path()));
        {
            CArchMapUpdateBuffer b(4, w.p);
            for (int64_t t : c.marks)
                b.Add(t, FrameKey);
        }
        PassRef<CImplArchiveMapReader> r(new CImplArchiveMapReader(nullptr, 4, dir.path()));
        EXPECT_EQ(marked(*r.p, false), slotsOf(c.first));
        EXPECT_EQ(marked(*r.p, true), slotsOf(c.later));
        EXPECT_EQ(archiveos::exists(CArchDayMapFile::DayFile(dir.path(), warsaw(0, 0, 0), 4, true)), !c.later.empty())
            << "the companion is written only with a second pass";
    }
}

TEST(DayMapPasses, ADayWithoutAChangeIsWrittenAsBefore)
{
    WarsawZone zone;
    sbtest::FakeClock clock;
    sbtest::ScopedClock installed(&clock);
    clock.utc = fileTime(2027, 6, 15, 1, 0, 0);
    // Times that go back an hour on a summer day (a clock set back by hand) stay in the day map.
    const int64_t day = fileTime(2027, 6, 15, 0, 0, 0);
    const std::vector<int64_t> marks = {fileTime(2027, 6, 15, 2, 58, 0), fileTime(2027, 6, 15, 2, 59, 59), fileTime(2027, 6, 15, 2, 0, 0),
                                        fileTime(2027, 6, 15, 2, 1, 0), fileTime(2027, 6, 15, 3, 0, 30)};
    sbtest::TempDir now, before;
    PassRef<CImplArchiveMapWriter> own(new CImplArchiveMapWriter(nullptr, 2, now.path()));
    PassRef<CImplArchiveMapWriter> plain(new CImplArchiveMapWriter(nullptr, 2, before.path()));
    ForwardingMapWriter old(plain.p);
    {
        CArchMapUpdateBuffer a(2, own.p), b(2, &old);
        for (int64_t t : marks) {
            a.Add(t, FrameKey);
            b.Add(t, FrameKey);
            EXPECT_FALSE(a.LaterPass());
        }
    }
    const std::string file = CArchDayMapFile::DayFile(now.path(), day, 2);
    const std::string expected = sbtest::readFile(CArchDayMapFile::DayFile(before.path(), day, 2));
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(sbtest::readFile(file), expected);
    EXPECT_FALSE(archiveos::exists(CArchDayMapFile::DayFile(now.path(), day, 2, true)));
}

TEST(DayMapPasses, ClearTakesBothPassesAndAnOldDayMapReadsAsTheFirstPass)
{
    WarsawZone zone;
    sbtest::TempDir dir;
    PassRef<CImplArchiveMapWriter> w(new CImplArchiveMapWriter(nullptr, 1, dir.path()));
    const uint8_t on[2] = {0x01, 0x81};
    // A day map as an older recorder left it: both passes in its one set of slots, no companion.
    ASSERT_EQ(w->Write(warsaw(2, 58, 0), on, 2), 1);
    ASSERT_EQ(w->Write(warsaw(2, 1, 0), on, 2), 1);
    PassRef<CImplArchiveMapReader> r(new CImplArchiveMapReader(nullptr, 1, dir.path()));
    EXPECT_EQ(marked(*r.p, false),
              (std::set<int64_t>{warsaw(2, 1, 0), warsaw(2, 1, 0, 500), warsaw(2, 58, 0), warsaw(2, 58, 0, 500)}));
    EXPECT_TRUE(marked(*r.p, true).empty());
    EXPECT_FALSE(archiveos::exists(CArchDayMapFile::DayFile(dir.path(), warsaw(0, 0, 0), 1, true)));

    ASSERT_EQ(w->WriteLater(warsaw(2, 1, 0), on, 2), 1);
    EXPECT_EQ(marked(*r.p, true), (std::set<int64_t>{warsaw(2, 1, 0), warsaw(2, 1, 0, 500)}));
    ASSERT_EQ(w->Clear(warsaw(2, 0, 0), warsaw(2, 30, 0)), 1);
    EXPECT_TRUE(marked(*r.p, true).empty());
    EXPECT_EQ(marked(*r.p, false), (std::set<int64_t>{warsaw(2, 58, 0), warsaw(2, 58, 0, 500)}));
}

// Maps rebuilt from the files (repair, files added to the index) split the passes as the recorder's
// map update did while recording them: the file written across the change (its pictures go back
// from 02:59:50 to 02:00:20) and the file after it, begun in the second pass (the index took it
// after the first; its last write on another clock), give the same day map and companion as the
// live writer. A day without a change
// keeps everything in the day map and writes no companion, as before.
TEST(DayMapPasses, MapsRebuiltFromTheFilesKeepThePassesApartAsTheRecorderDid)
{
    WarsawZone zone;
    sbtest::FakeClock clock;
    sbtest::ScopedClock installed(&clock);
    clock.utc = fileTime(2027, 12, 1, 0, 0, 0); // not live: the rebuild is long after
    constexpr int64_t S = 10000000;
    constexpr int64_t M = 60 * S;
    struct Case {
        const char* what;
        int64_t hour; // 02:00 local of the day
        bool change;
        // The key pictures of each file in the order written, from 02:00 local.
        std::vector<std::vector<int64_t>> files;
        size_t first, later; // the half seconds marked in each pass
    };
    const Case cases[] = {
        {"the change day", warsaw(2, 0, 0), true,
         {{50 * M, 55 * M, 59 * M + 50 * S, 20 * S, 2 * M, 5 * M}, {5 * M + S, 10 * M, 15 * M}}, 3, 6},
        {"a day without a change", fileTime(2027, 6, 15, 2, 0, 0), false,
         {{50 * M, 55 * M, 59 * M + 50 * S}, {60 * M + 20 * S, 62 * M, 65 * M}}, 6, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sbtest::TempDir dir, live;
        ASSERT_TRUE(archiveos::createFolder(dir.file("loc")));
        ASSERT_TRUE(archiveos::createFolder(dir.file("p0")));
        sbtest::writeFile(dir.file("loc/archive.vini"), "\"" + dir.file("p0") + "\",10,0\r\n");
        sbtest::writeFile(dir.file("loc/location.ini"), "[LOCATION]\r\nPREALLOCATED=0\r\n");
        FakeSbFrameAllocator allocator;
        FakeSbLog log;
        CArchLocation location(&allocator);
        ASSERT_EQ(location.Open(dir.file("loc"), false, false, false, &log), 0);
        ASSERT_EQ(location.IndexDb().Open(0, 0), 1);
        PassRef<CImplArchiveMapWriter> w(new CImplArchiveMapWriter(nullptr, 0, live.path()));
        {
            CArchMapUpdateBuffer b(0, w.p);
            for (const std::vector<int64_t>& f : c.files) {
                const IArchive::FILE_STRUCT row{c.hour + f.front(), 0, 0, 0, 0};
                std::string frames;
                for (int64_t t : f) {
                    b.Add(c.hour + t, FrameKey);
                    frames += std::string(frames.empty() ? "" : ",") + "{\"kind\": 1, \"time\": " +
                              std::to_string(c.hour + t) + ", \"payload\": \"aabb\"}";
                }
                const std::string written = sbmedia::pyWrite(
                    dir, "{\"channel\": 0, \"begin\": " + std::to_string(row.time) +
                             ", \"segments\": [{\"frames\": [" + frames + "]}]}");
                const std::string name = location.FileName(row);
                ASSERT_EQ(std::rename(written.c_str(), name.c_str()), 0) << name;
                // Last written on a clock a day ahead (copied, restored): that says nothing of its pass.
                ASSERT_TRUE(sbmedia::setLastWrite(name, c.hour + f.back() + 86400 * S));
                ASSERT_EQ(location.IndexDb().AddFiles(&row, 1, nullptr), 1);
                ASSERT_TRUE(location.AddToMaps(row));
            }
        }
        const int64_t day = CArchDayMapFile::DayOf(c.hour);
        PassRef<CImplArchiveMapReader> expected(new CImplArchiveMapReader(nullptr, 0, live.path()));
        PassRef<CImplArchiveMapReader> rebuilt(new CImplArchiveMapReader(nullptr, 0, dir.file("loc")));
        for (bool later : {false, true}) {
            SCOPED_TRACE(later ? "the companion" : "the day map");
            EXPECT_EQ(archiveos::exists(CArchDayMapFile::DayFile(live.path(), day, 0, later)), c.change || !later);
            EXPECT_EQ(archiveos::exists(CArchDayMapFile::DayFile(dir.file("loc"), day, 0, later)), c.change || !later);
            const std::set<int64_t> marks = marked(*expected.p, later, c.hour);
            EXPECT_EQ(marks.size(), later ? c.later : c.first);
            EXPECT_TRUE(marked(*rebuilt.p, later, c.hour) == marks) << "not as the recorder wrote them";
        }
        location.IndexDb().Close();
        location.Close();
    }
}

// Activity bytes, the activity map, resampling and day map files with their folders.
#include <cstdlib>
#include <ctime>
#include <sys/stat.h>
#include <unistd.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

#include "filetime.h"
#include "maps/carchactivitymap.h"
#include "maps/carchdaymap.h"
#include "testutil.h"

using namespace strongbox;
using sbtest::TempDir;

namespace {

int64_t at(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0)
{
    return archiveos::fileTimeFromFields(y, mo, d, h, mi, s, ms);
}

// The python reader's view of a day map: nonzero coarse and fine slots.
struct PyMap {
    std::string magic;
    int length = 0;
    std::map<int, int> coarse, fine;
};

PyMap pyRead(const std::string& path)
{
    PyMap m;
    QJsonObject o = QJsonDocument::fromJson(QByteArray::fromStdString(sbtest::sbfiles("dump-vmap " + sbtest::quote(path)))).object();
    m.magic = o["magic"].toString().toStdString();
    m.length = o["length"].toInt();
    for (auto v : o["coarse"].toArray())
        m.coarse[v.toArray()[0].toInt()] = v.toArray()[1].toInt();
    for (auto v : o["fine"].toArray())
        m.fine[v.toArray()[0].toInt()] = v.toArray()[1].toInt();
    return m;
}

// Day arithmetic takes the time value as it is: the process's zone must change nothing.
class DayMapZones : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override
    {
        const char* old = std::getenv("TZ");
        m_old = old ? old : "";
        m_had = old != nullptr;
        setenv("TZ", GetParam(), 1);
        tzset();
    }
    void TearDown() override
    {
        if (m_had)
            setenv("TZ", m_old.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    std::string m_old;
    bool m_had = false;
};

} // namespace

TEST(ActivityMap, MergeAndMarkRules)
{
    EXPECT_EQ(MergeActivity(0x81, 0x41), 0xC1);
    EXPECT_EQ(MergeActivity(0x03, 0x12), 0x13);
    EXPECT_EQ(MergeActivity(0, 0), 0);

    CArchActivityMap m;
    int64_t t0 = at(2024, 5, 1, 10, 0, 0) + 1234; // inside a slot: the map starts at the slot
    EXPECT_TRUE(m.MarkKind(t0, 1));
    EXPECT_EQ(m.FirstTime(), at(2024, 5, 1, 10, 0, 0));
    EXPECT_TRUE(m.MarkKind(t0 + FineSlot * 2, 3));
    EXPECT_TRUE(m.MarkKind(t0 + FineSlot * 2, 4));
    ASSERT_EQ(m.Length(), 3);
    EXPECT_EQ(m.Bytes()[2], 0xC1);
    EXPECT_EQ(m.Bytes()[1], 0);

    // 3 s before the first slot: six slots at the front, the first one marked.
    EXPECT_TRUE(m.Mark(m.FirstTime() - 30000000, 0x01));
    ASSERT_EQ(m.Length(), 9);
    EXPECT_EQ(m.Bytes()[0], 0x01);
    EXPECT_EQ(m.Bytes()[6], 0x01);
    EXPECT_EQ(m.Bytes()[8], 0xC1);

    // A time between slots before the first slot lands in its own slot, not one later.
    CArchActivityMap f;
    f.Mark(at(2024, 5, 1, 10), 1);
    f.Mark(at(2024, 5, 1, 10) - 23000000, 0x02); // 2.3 s before: slot -5
    EXPECT_EQ(f.FirstTime(), at(2024, 5, 1, 10) - 25000000);
    ASSERT_EQ(f.Length(), 6);
    EXPECT_EQ(f.Bytes()[0], 0x02);
    EXPECT_EQ(f.Bytes()[5], 0x01);
}

TEST(ActivityMap, CapacityMergeAndGrow)
{
    CArchActivityMap m(ActivityMapCapacity);
    int64_t t0 = at(2024, 1, 1);
    m.Mark(t0, 1);
    EXPECT_FALSE(m.Mark(t0 + int64_t(ActivityMapCapacity) * FineSlot, 1)) << "slot 1048576 is past the map";
    EXPECT_EQ(m.Length(), 1);
    EXPECT_TRUE(m.Mark(t0 + int64_t(ActivityMapCapacity - 1) * FineSlot, 1));
    EXPECT_EQ(m.Length(), ActivityMapCapacity);

    CArchActivityMap small(4);
    small.Mark(t0, 1);
    EXPECT_TRUE(small.GrowBy(3));
    EXPECT_FALSE(small.GrowBy(1));
    EXPECT_EQ(small.Length(), 4);
    EXPECT_FALSE(small.Mark(t0 - FineSlot, 1)) << "growing at the front is bounded as well";

    CArchActivityMap a, b;
    a.Mark(t0 + FineSlot, 0x81);
    b.Mark(t0, 0x02);
    b.Mark(t0 + FineSlot, 0x41);
    EXPECT_TRUE(a.MergeFrom(b));
    EXPECT_EQ(a.FirstTime(), t0);
    ASSERT_EQ(a.Length(), 2);
    EXPECT_EQ(a.Bytes()[0], 0x02);
    EXPECT_EQ(a.Bytes()[1], 0xC1);
    a.Clear();
    EXPECT_EQ(a.FirstTime(), 0);
    EXPECT_EQ(a.Length(), 0);
}

TEST(ActivityMap, Resample)
{
    std::vector<uint8_t> src(48, 0);
    src[0] = 0x01;
    src[23] = 0x82;
    src[24] = 0x41;
    uint8_t two[2] = {9, 9};
    ResampleActivity(src.data(), 48, two, 2);
    EXPECT_EQ(two[0], 0x82);
    EXPECT_EQ(two[1], 0x41);

    uint8_t s2[2] = {0x01, 0x82};
    uint8_t four[4];
    ResampleActivity(s2, 2, four, 4);
    EXPECT_EQ(std::vector<uint8_t>(four, four + 4), (std::vector<uint8_t>{1, 1, 0x82, 0x82}));
    uint8_t keep[3] = {7, 7, 7};
    ResampleActivity(s2, 0, keep, 3);
    EXPECT_EQ(std::vector<uint8_t>(keep, keep + 3), (std::vector<uint8_t>{0, 0, 0})) << "cleared, nothing more";
    // A large shrink computes its positions without overflowing 32 bits.
    std::vector<uint8_t> big(1048576, 1), out(100000, 0);
    ResampleActivity(big.data(), int32_t(big.size()), out.data(), int32_t(out.size()));
    EXPECT_EQ(out.back(), 1);
}

TEST_P(DayMapZones, WriteClipsAtMidnightAndMatchesThePythonView)
{
    TempDir dir;
    int64_t d = at(2024, 3, 31); // the day Europe/Warsaw moves its clocks
    int64_t late = d + DayUnits - 20000000; // 23:59:58
    std::vector<uint8_t> ten(10, 0x01);
    ten[9] = 0x81;

    CArchDayMapFile w(dir.path(), 7);
    ASSERT_TRUE(w.SelectDayForWriting(late));
    EXPECT_EQ(w.CurrentPath(), dir.path() + "/map/2024-03-31/map007.vmap");
    ASSERT_TRUE(w.Write(late, ten.data(), 10));
    PyMap p = pyRead(w.CurrentPath());
    EXPECT_EQ(p.magic, "VMAP");
    EXPECT_EQ(p.fine.size(), 4u) << "four slots of the day";
    EXPECT_EQ(p.fine.begin()->first, FineSlotsPerDay - 4);
    ASSERT_EQ(p.coarse.size(), 1u);
    EXPECT_EQ(p.coarse.begin()->first, CoarseSlotsPerDay - 1);

    ASSERT_TRUE(w.SelectDayForWriting(d + DayUnits));
    ASSERT_TRUE(w.Write(late, ten.data(), 10)) << "the next day takes the rest";
    PyMap q = pyRead(w.CurrentPath());
    EXPECT_EQ(w.CurrentPath(), dir.path() + "/map/2024-04-01/map007.vmap");
    ASSERT_EQ(q.fine.size(), 6u) << "the first 6 slots of the next day, 4 bytes skipped";
    EXPECT_EQ(q.fine.begin()->first, 0);
    EXPECT_EQ(q.fine.rbegin()->second, 0x81);
    ASSERT_EQ(q.coarse.size(), 1u);
    EXPECT_EQ(q.coarse[0], 0x81);

    // What we read is what the independent reader sees.
    std::vector<uint8_t> fine(8, 0xEE), coarse(2, 0xEE);
    CArchDayMapFile r(dir.path(), 7);
    r.SelectDayForReading(d + DayUnits);
    ASSERT_TRUE(r.ReadFine(d + DayUnits, fine.data(), 8));
    ASSERT_TRUE(r.ReadCoarse(d + DayUnits, coarse.data(), 2));
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(fine[i], q.fine.count(i) ? q.fine[i] : 0) << i;
    EXPECT_EQ(coarse[0], 0x81);
    EXPECT_EQ(coarse[1], 0);
}

TEST_P(DayMapZones, CoarsePartMergesTwelveSecondsEach)
{
    TempDir dir;
    int64_t t = at(2024, 10, 27, 2, 0, 0); // the autumn change in Warsaw, on a 12 s boundary
    std::vector<uint8_t> b(24, 0);
    b[0] = 0x01;
    b[11] = 0x82;
    b[12] = 0x41;
    b[23] = 0x03;
    CArchDayMapFile w(dir.path(), 0);
    ASSERT_TRUE(w.SelectDayForWriting(t));
    ASSERT_TRUE(w.Write(t, b.data(), 24));
    PyMap p = pyRead(w.CurrentPath());
    int k = int((t - CArchDayMapFile::DayOf(t)) / CoarseSlot);
    ASSERT_EQ(p.coarse.size(), 2u);
    EXPECT_EQ(p.coarse[k], 0x82);
    EXPECT_EQ(p.coarse[k + 1], 0x43);
    EXPECT_EQ(p.fine.size(), 4u);
    EXPECT_EQ(p.length, DayMapFineOffset + (k * 24) + 24);

    // Clearing the range zeroes fine and coarse bytes.
    ASSERT_TRUE(w.ClearRange(t, t + 23 * FineSlot));
    PyMap c = pyRead(w.CurrentPath());
    EXPECT_TRUE(c.fine.empty());
    EXPECT_TRUE(c.coarse.empty());
}

INSTANTIATE_TEST_SUITE_P(Zones, DayMapZones, ::testing::Values("UTC", "Europe/Warsaw"));

TEST(DayMapFile, NewFilesReadsAndFailures)
{
    TempDir dir;
    int64_t d = at(2025, 6, 1);
    CArchDayMapFile w(dir.path(), 12);
    ASSERT_TRUE(w.SelectDayForWriting(d + 1000));
    EXPECT_EQ(sbtest::readFile(w.CurrentPath()), std::string("VMAP") + std::string(12, '\0'));
    EXPECT_TRUE(w.DayFileExists(d + DayUnits - 1));
    EXPECT_FALSE(w.DayFileExists(d + DayUnits));

    std::vector<uint8_t> out(16, 0xEE);
    CArchDayMapFile r(dir.path(), 12);
    r.SelectDayForReading(d);
    EXPECT_TRUE(r.ReadFine(d, out.data(), 16)) << "a short file reads as zeros";
    EXPECT_EQ(out, std::vector<uint8_t>(16, 0));
    r.SelectDayForReading(d + 5 * DayUnits);
    out.assign(16, 0xEE);
    EXPECT_TRUE(r.ReadCoarse(d + 5 * DayUnits, out.data(), 16)) << "a missing file reads as zeros";
    EXPECT_EQ(out, std::vector<uint8_t>(16, 0));
    // A range starting before the day skips output bytes and zeroes only the rest.
    out.assign(16, 0xEE);
    EXPECT_TRUE(r.ReadFine(d + 5 * DayUnits - 4 * FineSlot, out.data(), 16));
    EXPECT_EQ(out[0], 0xEE);
    EXPECT_EQ(out[3], 0xEE);
    EXPECT_EQ(out[4], 0);
    EXPECT_FALSE(r.ReadFine(d + 6 * DayUnits, out.data(), 4)) << "clipped to nothing";
    EXPECT_FALSE(r.ReadFine(d + 5 * DayUnits - 10 * FineSlot, out.data(), 4));

    uint8_t one = 1;
    EXPECT_FALSE(w.Write(d, &one, 0));
    EXPECT_FALSE(w.Write(d - FineSlot, &one, 1)) << "clipped away before the day";
    CArchDayMapFile none(dir.path(), 1);
    EXPECT_FALSE(none.Write(d, &one, 1)) << "no day selected";
    EXPECT_FALSE(none.ClearRange(d, d + 1));

    // A day file that cannot be made fails that day's writes.
    TempDir ro;
    ASSERT_EQ(::mkdir((ro.path() + "/map").c_str(), 0555), 0);
    CArchDayMapFile bad(ro.path(), 1);
    if (::geteuid() != 0) {
        EXPECT_FALSE(bad.SelectDayForWriting(d));
        EXPECT_FALSE(bad.Write(d, &one, 1));
    }
}

// A day map the recorder writes again is a plain file of the location: a symbolic link, a second
// name of another file or a day folder that is a link takes no byte, and reading one gives no activity.
TEST(DayMapFile, PlantedLinksAreNeitherWrittenNorRead)
{
    TempDir dir;
    TempDir outside;
    const std::string target = outside.file("target.bin");
    const std::string original(4096, 'o');
    sbtest::writeFile(target, original);
    const int64_t t = at(2024, 5, 6, 10);
    const std::string day = dir.path() + "/map/2024-05-06";
    const std::string map = day + "/map000.vmap";
    const std::vector<uint8_t> bytes(10, 0x81);
    std::vector<uint8_t> fine(4, 0xEE);
    ASSERT_TRUE(archiveos::createFolder(dir.path() + "/map"));
    ASSERT_TRUE(archiveos::createFolder(day));
    const auto plant = [&](const char* kind) {
        ::unlink(map.c_str());
        if (std::string(kind) == "symlink")
            return ::symlink(target.c_str(), map.c_str()) == 0;
        return ::link(target.c_str(), map.c_str()) == 0;
    };
    for (const char* kind : {"symlink", "hard link"}) {
        SCOPED_TRACE(kind);
        ASSERT_TRUE(plant(kind));
        CArchDayMapFile w(dir.path(), 0);
        EXPECT_FALSE(w.SelectDayForWriting(t));
        EXPECT_FALSE(w.Write(t, bytes.data(), 10));
        EXPECT_FALSE(w.ClearRange(t, t + FineSlot));
        EXPECT_EQ(sbtest::readFile(target), original);
    }
    // Read through the symbolic link: nothing of the target's bytes.
    ASSERT_TRUE(plant("symlink"));
    CArchDayMapFile r(dir.path(), 0);
    r.SelectDayForReading(t);
    ASSERT_TRUE(r.ReadFine(t, fine.data(), 4));
    EXPECT_EQ(fine, std::vector<uint8_t>(4, 0));

    // A day folder planted as a link to a folder outside.
    const std::string other = dir.path() + "/map/2024-05-07";
    ASSERT_EQ(::symlink(outside.path().c_str(), other.c_str()), 0);
    CArchDayMapFile next(dir.path(), 0);
    EXPECT_FALSE(next.SelectDayForWriting(at(2024, 5, 7, 10)));
    EXPECT_FALSE(archiveos::exists(outside.file("map000.vmap")));

    // A plain file there is written as before.
    ASSERT_EQ(::unlink(map.c_str()), 0);
    CArchDayMapFile plain(dir.path(), 0);
    ASSERT_TRUE(plain.SelectDayForWriting(t));
    EXPECT_TRUE(plain.Write(t, bytes.data(), 10));
    EXPECT_EQ(sbtest::readFile(target), original);
}

TEST(DayMapFile, PruneAndDeletes)
{
    TempDir dir;
    std::string maps = dir.path() + "/map";
    for (const char* name : {"2020-01-01", "2020-01-03", "not-a-date", "2020-02-30"}) {
        archiveos::createFolder(maps);
        archiveos::createFolder(maps + "/" + name);
        sbtest::writeFile(maps + "/" + name + "/map001.vmap", "VMAP");
    }
    sbtest::writeFile(maps + "/loose.txt", "x");
    CArchDayMapFile p(dir.path(), 1);
    int64_t oldest = at(2020, 1, 2, 12);
    EXPECT_TRUE(p.Prune(oldest));
    EXPECT_FALSE(archiveos::exists(maps + "/2020-01-01"));
    EXPECT_TRUE(p.Prune(oldest));
    EXPECT_TRUE(archiveos::exists(maps + "/2020-01-03"));
    EXPECT_TRUE(archiveos::exists(maps + "/not-a-date")) << "a name that is no date is skipped";
    EXPECT_TRUE(archiveos::exists(maps + "/2020-02-30"));

    // A day folder that is a link is removed as a link; what it points to stays.
    TempDir outside;
    sbtest::writeFile(outside.file("keep.vmap"), "VMAP");
    ASSERT_EQ(::symlink(outside.path().c_str(), (maps + "/2020-01-05").c_str()), 0);
    EXPECT_TRUE(CArchDayMapFile::DeleteDay(dir.path(), at(2020, 1, 5, 8)));
    EXPECT_TRUE(archiveos::exists(outside.file("keep.vmap")));
    EXPECT_TRUE(CArchDayMapFile::DeleteDay(dir.path(), at(2020, 1, 9))) << "a missing day is no failure";

    ASSERT_EQ(::symlink(outside.path().c_str(), (maps + "/2020-01-06").c_str()), 0);
    EXPECT_TRUE(CArchDayMapFile::DeleteAllDays(dir.path()));
    EXPECT_TRUE(archiveos::exists(outside.file("keep.vmap")));
    EXPECT_FALSE(archiveos::exists(maps + "/2020-01-03"));
    EXPECT_TRUE(archiveos::exists(maps + "/loose.txt")) << "files directly in the maps folder stay";
    TempDir empty;
    EXPECT_TRUE(CArchDayMapFile::DeleteAllDays(empty.path()));
    CArchDayMapFile e(empty.path(), 1);
    EXPECT_TRUE(e.Prune(oldest));
}

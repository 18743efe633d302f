// Backup: copy with progress, the file list, the progress object's one-operation rule, a span
// collected from a source archive, and whole-file copies into a growing destination archive that
// registers them (checked with sqlite3), with cancel and the player folder.
#include <cerrno>
#include <tuple>

#include <QJsonArray>
#include <QJsonObject>

#include <gtest/gtest.h>

#include "backup/cimplarchivebackup.h"
#include "copyprogress.h"
#include "fakestrongboxhost.h"
#include "files.h"
#include "filetime.h"
#include "ini.h"
#include "media/mediatestutil.h"
#include "media/sblayout.h"
#include "storage/cimplarchivestorage.h"
#include "testutil.h"
#include "text.h"

using namespace strongbox;
using sbmedia::T0;
using sbtest::TempDir;

namespace {

constexpr int64_t S = 10000000;

class Notify final : public IBackupNotify {
public:
    void Started(int32_t id) noexcept override
    {
        events.push_back("S" + std::to_string(id));
        if (onStarted)
            onStarted(id);
    }
    void Progress(int32_t id, int64_t position, int64_t, int64_t) noexcept override
    {
        ++progress;
        last = position;
        if (onProgress)
            onProgress(id);
    }
    void Pump() noexcept override { ++pumps; }
    void Finished(int32_t id, int32_t status, int32_t error, int32_t final) noexcept override
    {
        events.push_back("F" + std::to_string(id) + ":" + std::to_string(status) + ":" + std::to_string(error) + ":" +
                         std::to_string(final));
    }
    std::vector<std::string> events;
    int progress = 0, pumps = 0;
    int64_t last = 0;
    std::function<void(int32_t)> onProgress;
    std::function<void(int32_t)> onStarted;
};

std::string sql(const std::string& db, const std::string& query)
{
    return sbtest::run("sqlite3 " + sbtest::quote(db) + " " + sbtest::quote(query)).out;
}

} // namespace

TEST(CopyWithProgress, StepsCancelAndFailures)
{
    TempDir dir;
    std::string data(3 * 1048576 + 524288, '\0');
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = char(i * 31);
    sbtest::writeFile(dir.file("src"), data);
    sbtest::writeFile(dir.file("dst"), "old and longer than nothing");
    std::vector<int64_t> seen;
    int error = -1;
    ASSERT_EQ(archiveos::copyFileWithProgress(dir.file("src"), dir.file("dst"),
                                              [&](int64_t total, int64_t done) {
                                                  EXPECT_EQ(total, int64_t(data.size()));
                                                  seen.push_back(done);
                                                  return true;
                                              },
                                              error),
              0);
    EXPECT_EQ(error, 0);
    EXPECT_EQ(sbtest::readFile(dir.file("dst")), data) << "replaced";
    EXPECT_EQ(seen, (std::vector<int64_t>{0, 1048576, 2097152, 3145728, int64_t(data.size())}));

    int calls = 0;
    EXPECT_EQ(archiveos::copyFileWithProgress(dir.file("src"), dir.file("cut"),
                                              [&](int64_t, int64_t) { return ++calls < 2; }, error),
              -3);
    EXPECT_EQ(error, 0);
    EXPECT_FALSE(archiveos::exists(dir.file("cut"))) << "the partial copy is removed";

    EXPECT_EQ(archiveos::copyFileWithProgress(dir.file("none"), dir.file("x"), nullptr, error), -1);
    EXPECT_EQ(error, ENOENT);
    EXPECT_EQ(archiveos::copyFileWithProgress(dir.file("src"), dir.file("no/such/x"), nullptr, error), -1);
    EXPECT_EQ(error, ENOENT);
}

TEST(BackupFiles, ListCursorAndStableSort)
{
    CImplArchiveBackupFiles list;
    EXPECT_EQ(list.Step(), 0);
    EXPECT_EQ(list.DoneCount(), 0);
    IArchive::FILE_STRUCT a{1, 0, 1, 0, 0}, b{2, 0, 1, 0, 0}, c{3, 0, 2, 0, 0}, out{};
    list.Add(&a, 100, 50);
    list.Add(&b, 200, 10);
    list.Add(&c, 300, 50);
    EXPECT_EQ(list.TotalCount(), 3);
    EXPECT_EQ(list.TotalSize(), 600);
    list.Sort();
    ASSERT_EQ(list.GetCurrent(&out), 1);
    EXPECT_EQ(out.time, 2);
    EXPECT_EQ(list.Step(), 1);
    list.GetCurrent(&out);
    EXPECT_EQ(out.time, 1) << "equal keys keep their order";
    EXPECT_EQ(list.DoneSize(), 200);
    EXPECT_EQ(list.RemainingCount(), 2);
    EXPECT_EQ(list.SetCurrentState(7), 1);
    EXPECT_EQ(list.CurrentState(), 7);
    EXPECT_EQ(list.Step(), 1);
    EXPECT_EQ(list.CurrentSize(), 300);
    EXPECT_EQ(list.RemoveCurrent(), 1) << "the last entry";
    EXPECT_EQ(list.GetCurrent(&out), 0) << "the cursor is at the end";
    EXPECT_EQ(list.TotalSize(), 300);
    EXPECT_EQ(list.TotalCount(), 2);
    EXPECT_EQ(list.RemoveCurrent(), 0);
    EXPECT_EQ(list.CurrentSize(), 0);
    EXPECT_EQ(list.SetAllStates(3), 1);
    EXPECT_EQ(list.CurrentState(), 3);
    EXPECT_EQ(list.DoneCount(), 0);
    list.SetEnd();
    EXPECT_EQ(list.Step(), 0);
    list.Clear();
    EXPECT_EQ(list.TotalCount(), 0);
}

class BackupFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* f : {"src", "sp", "dst", "dp", "prog", "prog/backup", "prog/backup/lib"})
            ASSERT_TRUE(archiveos::createFolder(dir.file(f)));
        sbtest::writeFile(dir.file("src/archive.vini"), "\"" + dir.file("sp") + "\",10,0\r\n");
        sbtest::writeFile(dir.file("dst/archive.vini"), "\"" + dir.file("dp") + "\",10,0\r\n");
        // The source: channel 1 has files at 0 s (80 s long), 100 s and 300 s; channel 2 at 150 s.
        CImplArchiveRepair repair(nullptr, &allocator);
        ASSERT_EQ(repair.Open(dir.file("src").c_str(), 0, &log), 0);
        CArchLocation& loc = repair.Location();
        ASSERT_EQ(loc.IndexDb().Recreate(0), 1);
        CArchIoPort port(10);
        for (auto [channel, start] : std::vector<std::pair<int, int64_t>>{{1, 0}, {1, 100}, {1, 300}, {2, 150}}) {
            IArchive::FILE_STRUCT row{T0 + start * S, 0, channel, 0, 0};
            CArchMediaFileRecorder rec(channel, &port, 0);
            std::string error;
            ASSERT_TRUE(rec.Open(row.time, loc.FileName(row), false, error)) << error;
            for (int i = 0; i <= 80; ++i) {
                sbmedia::Frame f(allocator, i % 10 == 0 ? 1 : 2, row.time + i * S, sbmedia::bytes(5000, uint8_t(i)));
                ASSERT_TRUE(rec.WriteMediaFrame(f.get()));
            }
            rec.Close();
            sbmedia::settle(port, rec);
            ASSERT_EQ(loc.IndexDb().AddFiles(&row, 1, nullptr), 1);
            rows.push_back(row);
        }
        loc.IndexDb().Close();
        repair.Close();
        sbtest::writeFile(dir.file("prog/backup/player.sh"), "#!/bin/sh\n");
        sbtest::writeFile(dir.file("prog/backup/player.bin"), std::string(1000, 'p'));
    }
    std::u16string w(const std::string& s) { return archiveos::utf8ToUtf16(s); }

    TempDir dir;
    sbtest::QuickSleepClock quick;
    sbtest::ScopedClock scoped{&quick};
    FakeSbFrameAllocator allocator;
    FakeSbLog log;
    std::vector<IArchive::FILE_STRUCT> rows;
};

TEST_F(BackupFixture, ProgressAllowsOneOperationAtATime)
{
    CArchBackupProgress p;
    Notify first, second;
    ASSERT_EQ(p.Begin(&first, 1), 1);
    EXPECT_EQ(p.Begin(&second, 2), 0);
    EXPECT_EQ(second.events, (std::vector<std::string>{"S2", "F2:-5:0:1"}));
    EXPECT_EQ(p.Progress(0, 5, 0, 9), 1);
    EXPECT_EQ(first.pumps, 1) << "a pump after every progress";
    p.Cancel();
    EXPECT_EQ(p.Progress(0, 6, 0, 9), 0) << "the operation stops at its next report";
    EXPECT_FALSE(p.CopyStep(10, 5));
    p.End(-3, 0, 1);
    EXPECT_EQ(first.events, (std::vector<std::string>{"S1", "F1:-3:0:1"}));
}

TEST_F(BackupFixture, SourceCollectsASpan)
{
    CImplArchiveBackupSrcLocal src(nullptr, &allocator);
    src.SetFolder(w(dir.file("src")).c_str());
    Notify n;
    EXPECT_EQ(src.CollectFiles(&n, 9), 0);
    EXPECT_EQ(n.events.back(), "F9:-7:0:0") << "not open";
    src.Open(&n, 1, &log);
    EXPECT_EQ(n.events.back(), "F1:0:0:1");
    EXPECT_EQ(src.IsOpen(), 1);
    EXPECT_EQ(src.IsGrowing(), 1);
    EXPECT_EQ(src.HasData(1), 1);
    EXPECT_EQ(src.HasData(3), 0);
    EXPECT_EQ(src.OldestTime(), T0);

    EXPECT_EQ(src.SetFrom(5), 0) << "before 1900";
    EXPECT_EQ(src.GetFrom(), 0);
    ASSERT_EQ(src.SetFrom(T0 + 50 * S), 1);
    ASSERT_EQ(src.SetTo(T0 + 200 * S), 1);
    EXPECT_EQ(src.NoneSelected(), 1);
    src.SelectChannel(1, 1);
    src.SelectChannel(2, 1);
    EXPECT_EQ(src.IsSelected(2), 1);
    EXPECT_EQ(src.IsSelected(99), 0);

    // A second collection while one runs is refused; the first goes on.
    Notify other;
    n.onProgress = [&](int32_t) {
        if (other.events.empty())
            src.CollectFiles(&other, 3);
    };
    src.CollectFiles(&n, 2);
    EXPECT_EQ(n.events.back(), "F2:0:0:0");
    EXPECT_EQ(other.events, (std::vector<std::string>{"S3", "F3:-5:0:1"}));
    IArchiveBackupFiles* list = src.Files();
    EXPECT_EQ(list->TotalCount(), 3) << "the file under way at 50 s, the one at 100 s, channel 2's at 150 s";
    std::vector<int64_t> starts;
    IArchive::FILE_STRUCT f{};
    for (list->Rewind(); list->GetCurrent(&f); list->Step())
        starts.push_back((f.time - T0) / S);
    std::sort(starts.begin(), starts.end());
    EXPECT_EQ(starts, (std::vector<int64_t>{0, 100, 150}));
    EXPECT_GT(list->TotalSize(), 3 * 400000);

    // A span starting before channel 2's first file takes only files within it; cancel gives -3.
    src.SetFrom(T0 + 120 * S);
    EXPECT_EQ(list->TotalCount(), 0) << "a new span empties the list";
    n.onProgress = [&](int32_t) { src.Cancel(); };
    src.CollectFiles(&n, 4);
    EXPECT_EQ(n.events.back(), "F4:-3:0:0");
    n.onProgress = nullptr;
    src.CollectFiles(&n, 5);
    EXPECT_EQ(list->TotalCount(), 2) << "channel 1's file under way at 120 s and channel 2's at 150 s";

    char16_t* path = nullptr;
    ASSERT_EQ(src.GetFilePath(&rows[3], &path), 1);
    EXPECT_EQ(archiveos::utf16ToUtf8(path), dir.file("sp/" + vsd::FileName(2, rows[3].time)));
    sbSysFreeString(path);
    // The source reads its archive: its index refuses the delete, and the log says so.
    src.DeleteFile(&rows[3], &n, 6);
    EXPECT_EQ(n.events.back(), "F6:-4:0:0");
    EXPECT_EQ(log.count("Backup/src local/:: Delete error :" + dir.file("sp/" + vsd::FileName(2, rows[3].time))), 1);
    EXPECT_EQ(src.HasData(2), 1);
    src.Ping(0, &n, 7);
    EXPECT_EQ(n.events.back(), "F7:0:0:1");
    src.Close();
    EXPECT_EQ(src.IsOpen(), 0);
}

TEST_F(BackupFixture, LocalDestinationCopiesAndRegisters)
{
    CImplArchiveBackupSrcLocal src(nullptr, &allocator);
    src.SetFolder(w(dir.file("src")).c_str());
    Notify n;
    src.Open(&n, 1, &log);
    src.SetFrom(T0 + 1 * S);
    src.SetTo(T0 + 400 * S);
    src.SelectChannel(1, 1);
    src.CollectFiles(&n, 2);
    ASSERT_EQ(src.Files()->TotalCount(), 3);

    CImplArchiveBackupDstLocal dst(nullptr, &allocator);
    dst.SetProgramFolder(dir.file("prog"));
    dst.SetFolder(w(dir.file("dst")).c_str());
    int32_t started = 0;
    dst.CopyFile(&rows[0], u"x", &started, &n, 3);
    EXPECT_EQ(started, 1);
    EXPECT_EQ(n.events.back(), "F3:-7:0:0") << "not open";
    dst.Open(&n, 4, &log);
    ASSERT_EQ(n.events.back(), "F4:0:0:1");
    EXPECT_GT(dst.FreeSpace(), 0);
    EXPECT_EQ(dst.SetChannelName(1, u"Gate"), 1);

    IArchiveBackupFiles* list = src.Files();
    IArchive::FILE_STRUCT f{};
    for (list->Rewind(); list->GetCurrent(&f); list->Step()) {
        char16_t* path = nullptr;
        src.GetFilePath(&f, &path);
        dst.CopyFile(&f, path, &started, &n, 5);
        sbSysFreeString(path);
        EXPECT_EQ(n.events.back(), "F5:0:0:0");
    }
    EXPECT_GT(n.progress, 3) << "copy progress in MiB";
    // A cancelled copy is not registered.
    n.onProgress = [&](int32_t) { dst.Cancel(); };
    dst.CopyFile(&rows[3], w(dir.file("sp/" + vsd::FileName(2, rows[3].time))).c_str(), &started, &n, 6);
    EXPECT_EQ(n.events.back(), "F6:-3:0:0");
    n.onProgress = nullptr;
    EXPECT_FALSE(archiveos::exists(dir.file("dp/" + vsd::FileName(2, rows[3].time))));

    EXPECT_EQ(dst.BackupFolderSize(), 0) << "the option is not set";
    dst.CopyBackupFolder(&n, 7);
    EXPECT_FALSE(archiveos::exists(dir.file("dst/player.sh")));
    dst.SetOption(1);
    EXPECT_EQ(dst.BackupFolderSize(), 1010);
    dst.CopyBackupFolder(&n, 8);
    EXPECT_EQ(n.events.back(), "F8:0:0:1");
    EXPECT_EQ(sbtest::readFile(dir.file("dst/player.bin")), std::string(1000, 'p'));
    EXPECT_FALSE(archiveos::exists(dir.file("dst/lib"))) << "files only";
    dst.Close();
    src.Close();

    EXPECT_EQ(sql(dir.file("dst/index.vdb"), "SELECT channel, time, path, file FROM files ORDER BY time"),
              "1|" + std::to_string(rows[0].time) + "|0|0\n1|" + std::to_string(rows[1].time) + "|0|0\n1|" +
                  std::to_string(rows[2].time) + "|0|0\n");
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(sbtest::readFile(dir.file("dp/" + vsd::FileName(1, rows[size_t(i)].time))),
                  sbtest::readFile(dir.file("sp/" + vsd::FileName(1, rows[size_t(i)].time))));
    EXPECT_EQ(archiveos::iniReadString(dir.file("dst/location.ini"), "CHANNEL001", "NAME", ""), "Gate");

    // A preallocated destination is refused at open.
    sbtest::writeFile(dir.file("dst/location.ini"), "[LOCATION]\r\nPREALLOCATED=1\r\n");
    dst.Open(&n, 9, &log);
    EXPECT_EQ(n.events.back(), "F9:-11:0:1");
    EXPECT_EQ(dst.IsOpen(), 0);
}

TEST_F(BackupFixture, SplitDestinationKeepsEachTimelineForward)
{
    // Files of channel 3 with segments at the given seconds after T0 (a file per list).
    auto record = [&](int64_t fileStart, std::vector<int64_t> segments) {
        std::string path = dir.file("split_src_" + std::to_string(fileStart) + ".vsd");
        CArchIoPort port(10);
        CArchMediaFileRecorder rec(3, &port, 0);
        std::string error;
        EXPECT_TRUE(rec.Open(T0 + fileStart * S, path, false, error)) << error;
        for (int64_t seg : segments) {
            for (int i = 0; i < 10; ++i) {
                sbmedia::Frame f(allocator, i == 0 ? 1 : 2, T0 + seg * S + i * 1000000, sbmedia::bytes(800, uint8_t(i)));
                EXPECT_TRUE(rec.WriteMediaFrame(f.get()));
            }
            rec.CloseSegment();
        }
        rec.Close();
        sbmedia::settle(port, rec);
        return path;
    };
    const std::string a = record(0, {0, 20, 5}), b = record(40, {40, 50}), c = record(60, {3});
    CImplArchiveBackupDstSplit split;
    split.SetProgramFolder(dir.file("prog"));
    split.SetFolder(w(dir.file("out")).c_str());
    Notify n;
    int32_t started = 0;
    IArchive::FILE_STRUCT fa{T0, 0, 3, 0, 0}, fb{T0 + 40 * S, 0, 3, 0, 0}, fc{T0 + 60 * S, 0, 3, 0, 0};
    split.CopyFile(&fa, w(a).c_str(), &started, &n, 1);
    EXPECT_EQ(n.events.back(), "F1:-7:0:0") << "not open";
    split.Open(&n, 2, &log);
    ASSERT_EQ(n.events.back(), "F2:0:0:1");
    EXPECT_TRUE(archiveos::isFolder(dir.file("out/1")));
    EXPECT_TRUE(archiveos::isFolder(dir.file("out/2")));
    for (auto [f, src, id] : {std::make_tuple(fa, a, 3), std::make_tuple(fb, b, 4), std::make_tuple(fc, c, 5)}) {
        split.CopyFile(&f, w(src).c_str(), &started, &n, id);
        EXPECT_EQ(n.events.back(), "F" + std::to_string(id) + ":0:0:0");
    }
    EXPECT_EQ(log.count("Split:: Split channel 3 at " + archiveos::timeText(T0 + 5 * S) + " "), 1);
    auto segments = [&](const std::string& part, const IArchive::FILE_STRUCT& f) {
        QJsonObject d = sbmedia::pyDump(dir.file("out/" + part + "/" + vsd::FileName(3, f.time)));
        std::vector<int64_t> starts;
        for (const auto& s : d["segments"].toArray()) {
            starts.push_back((int64_t(s.toObject()["start"].toDouble()) - T0) / S);
            EXPECT_EQ(s.toObject()["records"].toArray().size(), 10) << part;
        }
        return starts;
    };
    EXPECT_EQ(segments("1", fa), (std::vector<int64_t>{0, 20})) << "one file split into both folders";
    EXPECT_EQ(segments("2", fa), (std::vector<int64_t>{5}));
    EXPECT_EQ(segments("2", fb), (std::vector<int64_t>{40, 50})) << "the channel goes on in 2";
    EXPECT_EQ(segments("2", fc), (std::vector<int64_t>{3})) << "a further jump back stays in 2";
    EXPECT_FALSE(archiveos::exists(dir.file("out/1/" + vsd::FileName(3, fb.time))));

    EXPECT_EQ(split.SetChannelName(3, u"Gate"), 1);
    EXPECT_EQ(archiveos::iniReadString(dir.file("out/2/location.ini"), "CHANNEL003", "NAME", ""), "Gate");
    split.CopyBackupFolder(&n, 6);
    EXPECT_EQ(sbtest::readFile(dir.file("out/1/player.sh")), "#!/bin/sh\n") << "always, into 1";
    EXPECT_EQ(split.BackupFolderSize(), 0);
    split.Close();
    EXPECT_EQ(split.IsOpen(), 0);
}

namespace {

// The faces, folder, option and one-operation rule every backup object has, through its interfaces.
template <class Main, class Local>
void checkBackupObject(Main* main, const GUID& mainId, Local* local, const GUID& localId,
                       const std::function<int32_t(Notify*, int32_t)>& emptyOperation)
{
    void* out = nullptr;
    ASSERT_EQ(main->QueryInterface(mainId, &out), S_OK);
    EXPECT_EQ(out, main);
    ASSERT_EQ(main->QueryInterface(localId, &out), S_OK);
    EXPECT_EQ(out, local);
    ASSERT_EQ(local->QueryInterface(IID_IUnknown, &out), S_OK);
    EXPECT_EQ(out, main) << "the main face is the object's identity";
    EXPECT_EQ(local->QueryInterface(IID_IArchiveBackupFiles, &out), E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(main->QueryInterface(localId, nullptr), E_POINTER);
    // One count behind both faces: three references added above.
    EXPECT_EQ(local->AddRef(), 4u);
    for (uint32_t n = 3; n > 0; --n)
        EXPECT_EQ(main->Release(), n);
    EXPECT_EQ(local->Release(), 0u);

    local->SetFolder(u"/archive/one");
    EXPECT_EQ(std::u16string(local->GetFolder()), u"/archive/one");
    local->SetFolder(nullptr);
    EXPECT_EQ(std::u16string(local->GetFolder()), u"");
    main->SetOption(3);
    EXPECT_EQ(main->GetOption(), 3);
    main->SetOption(0);

    Notify n, other;
    std::vector<std::string> inside;
    n.onStarted = [&](int32_t) {
        inside.push_back(main->IsBusy() ? "busy" : "idle");
        emptyOperation(&other, 2);
    };
    EXPECT_EQ(emptyOperation(&n, 1), 0);
    EXPECT_EQ(inside, std::vector<std::string>{"busy"});
    EXPECT_EQ(n.events, (std::vector<std::string>{"S1", "F1:0:0:1"}));
    EXPECT_EQ(other.events, (std::vector<std::string>{"S2", "F2:-5:0:1"})) << "one operation at a time";
    EXPECT_EQ(main->IsBusy(), 0);
}

} // namespace

TEST_F(BackupFixture, EveryBackupObjectHasBothFacesAFolderAndOneOperationAtATime)
{
    {
        SCOPED_TRACE("source");
        CImplArchiveBackupSrcLocal src(nullptr, &allocator);
        checkBackupObject<IArchiveBackupSrc, IArchiveBackupSrcLocal>(
            &src, IID_IArchiveBackupSrc, &src, IID_IArchiveBackupSrcLocal,
            [&](Notify* n, int32_t id) { return src.Ping(0, n, id); });
    }
    for (bool split : {false, true}) {
        SCOPED_TRACE(split ? "split destination" : "local destination");
        std::unique_ptr<CArchBackupDstBase> dst;
        if (split)
            dst = std::make_unique<CImplArchiveBackupDstSplit>();
        else
            dst = std::make_unique<CImplArchiveBackupDstLocal>(nullptr, &allocator);
        dst->SetProgramFolder(dir.file("prog"));
        checkBackupObject<IArchiveBackupDst, IArchiveBackupDstLocal>(
            dst.get(), IID_IArchiveBackupDst, dst.get(), IID_IArchiveBackupDstLocal,
            [&](Notify* n, int32_t id) { return dst->CopyBackupFolder(n, id); });
    }
}

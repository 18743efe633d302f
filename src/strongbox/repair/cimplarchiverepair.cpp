#include "repair/cimplarchiverepair.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <utility>

#include "files.h"
#include "location/carchlocationfiles.h"
#include "filetime.h"
#include "maps/carchdaymap.h"
#include "media/sblayout.h"
#include "prealloc.h"

namespace strongbox {

namespace {
constexpr const char* Prefix = "Repair:: ";
constexpr int64_t DayLength = 864000000000LL;
} // namespace

bool HoldsMediaFile(const std::string& folder)
{
    std::vector<archiveos::FolderEntry> entries;
    if (!archiveos::listFolder(folder, entries))
        return false;
    int32_t channel = 0;
    int64_t time = 0;
    for (const auto& e : entries)
        if (!e.folder && vsd::ParseFileName(e.name, channel, time))
            return true;
    return false;
}

CImplArchiveRepair::CImplArchiveRepair(IArchiveFactory* factory, IFrameAllocator* allocator)
    : m_location(allocator), m_factory(factory)
{
}

CImplArchiveRepair::~CImplArchiveRepair()
{
    // The storage always closes first; a host that did not gets its files closed here.
    Close();
}

HRESULT CImplArchiveRepair::_QueryInterface(const GUID& iid, void** out) noexcept
{
    return answerQuery(static_cast<IArchiveRepair*>(this), iid, out, {IID_IUnknown, IID_IArchiveRepair});
}

// One log line, never an event: repair messages carry no severity.
void CImplArchiveRepair::say(const std::string& text)
{
    std::string line = Prefix + text;
    if (m_location.Reporter().Log())
        m_location.Reporter().Report(line.c_str(), -1, false);
    else if (m_openingLog)
        m_openingLog->Write(1, line.c_str(), nullptr, nullptr);
}

int32_t CImplArchiveRepair::openFailed(int32_t status)
{
    m_location.UnlockAllPaths();
    m_location.Close();
    m_openingLog = nullptr;
    return status;
}

int32_t CImplArchiveRepair::Open(const char* folder, int32_t driveFixup, IAppLog* log) noexcept
{
    try {
        m_openingLog = log;
        if (m_open) {
            say("Archive already open.");
            m_openingLog = nullptr;
            return StatusAlreadyOpen;
        }
        std::string f = folder ? folder : "";
        m_dataOnly = false;
        int32_t status = m_location.Open(f, true, false, driveFixup != 0, log);
        if (status != StatusOk) {
            say("Archive file not exists on the selected path.");
            return openFailed(status);
        }
        say("Opening archive: " + f);
        if (m_location.PathList().Count() == 0) {
            say("Archive is empty");
            return openFailed(StatusEmpty);
        }
        if (!m_location.LockAllPaths()) {
            say("Archive is in use. Only one process can open archive for write.");
            return openFailed(StatusInUse);
        }
        say("Checking archive database.");
        m_open = 1;
        m_openingLog = nullptr;
        return StatusOk;
    } catch (...) {
        return openFailed(StatusSystemError);
    }
}

int32_t CImplArchiveRepair::OpenData(const char* folder, const char* dataFolder, IAppLog* log) noexcept
{
    try {
        m_openingLog = log;
        if (m_open) {
            say("Archive already open.");
            m_openingLog = nullptr;
            return StatusAlreadyOpen;
        }
        std::string f = folder ? folder : "";
        std::string d = dataFolder ? dataFolder : "";
        int32_t status = m_location.OpenWithPath(f, d, log);
        m_dataOnly = true;
        if (status != StatusOk) {
            say("Archive file not exists on the selected path.");
            m_location.Close();
            m_openingLog = nullptr;
            return status;
        }
        say("Opening archive data: " + d);
        if (m_location.PathList().Count() == 0) {
            say("Archive is empty");
            m_location.Close();
            m_openingLog = nullptr;
            return StatusEmpty;
        }
        say("Checking archive database.");
        m_open = 1;
        m_openingLog = nullptr;
        return StatusOk;
    } catch (...) {
        m_location.Close();
        m_openingLog = nullptr;
        return StatusSystemError;
    }
}

int32_t CImplArchiveRepair::Close() noexcept
{
    if (!m_open)
        return 0;
    if (m_location.PathList().Count() > 0 && m_location.AllPathsLocked() && !m_location.UnlockAllPaths())
        say("Can't delete path.vlock !");
    m_location.IndexDb().Close();
    m_location.Close();
    m_open = 0;
    m_dataOnly = false;
    return 1;
}

int32_t CImplArchiveRepair::CheckIndex(int32_t readOnly) noexcept
{
    try {
        say("Checking archive index ...");
        if (!readOnly) {
            if (m_location.UncleanClose().Exists()) {
                say("'check1.vlock' found. Archive was not closed properly.");
                return 1;
            }
            if (m_location.RepairNeeded().Exists()) {
                say("'check2.vlock' found. Rebuilding index is forced by errors.");
                return 1;
            }
        }
        CArchLocationIndex2& index = m_location.IndexDb();
        if (index.Open(1, 0) != 1) {
            say("Can't open index.vdb.");
            return 1;
        }
        if (!readOnly) {
            if (!m_location.PathsMatchIndex()) {
                say("Change detected. Paths in 'index.vdb' doesn't match 'path.vid's.");
                index.Close();
                return 1;
            }
            if (!m_location.IndexUpToDate()) {
                say("Change detected. Modification time of an index file is earlier than a modyfication time of "
                    "archive paths.");
                index.Close();
                return 1;
            }
        }
        index.Close();
        say("Archive database ok.");
        return 0;
    } catch (...) {
        return 1;
    }
}

int32_t CImplArchiveRepair::guards(bool preallocatedOnly)
{
    if (!m_open) {
        say("Archive not open.");
        return StatusNotOpen;
    }
    if (m_busy) {
        say("Recursive calls not allowed.");
        return StatusAlreadyOpen;
    }
    if (preallocatedOnly && !m_location.Preallocated()) {
        say("Only preallocated files can be moved to subfolders.");
        return StatusPreallocatedOnly;
    }
    if (!m_location.UncleanClose().Create())
        say("Can't create check.vlock.");
    return StatusOk;
}

// Counts one item; the report carries the count before it. False when the callback cancels.
bool CImplArchiveRepair::tick(uint32_t& counter, IProgressCallback* progress)
{
    uint32_t before = counter++;
    if (progress && progress->Progress(1, before, 0, 0) == 0) {
        say("Cancelled by user.");
        return false;
    }
    return true;
}

int32_t CImplArchiveRepair::RebuildIndex(IProgressCallback* progress) noexcept
{
    try {
        say("Rebuilding archive index ...");
        m_wantedRoom = false;
        if (int32_t g = guards(false))
            return g;
        CArchLocationIndex2& index = m_location.IndexDb();
        char name[260] = {};
        index.GetFileName(name);
        const std::string live = name;
        // The new index is made beside the old one, which stays as it was until the new one is
        // whole: a disk without room for both keeps the old one, and the archive opens with it
        // (the old one was deleted first, and nothing recorded until there was room again).
        const std::string fresh = live + ".rebuild";
        index.SetFileName(fresh.c_str());
        m_busy = 1;
        int32_t r = rebuildInto(index, live, progress);
        m_busy = 0;
        if (r == StatusOk) {
            index.Close();
            // A journal of the old file would be played back into the new one.
            for (const char* suffix : {"-journal", "-wal", "-shm"})
                archiveos::deleteFile(live + suffix);
            if (std::rename(fresh.c_str(), live.c_str()) != 0) {
                say("Can't create index.vdb on path: " + live);
                r = StatusIndexNotUpdated;
            }
        } else {
            m_wantedRoom = index.RefusedForRoom();
            index.Close();
        }
        for (const char* suffix : {"", "-journal"})
            archiveos::deleteFile(fresh + suffix);
        index.SetFileName(live.c_str());
        if (r != StatusOk) {
            if (m_wantedRoom) {
                // The repair waits for room; the marker asks for it meanwhile, and at the next open.
                say("The index cannot be rebuilt: its disk has no room. The archive opens with the index as it is, "
                    "and the index is repaired once there is room.");
                if (!m_location.RepairNeeded().Create())
                    say("Can't create check2.vlock.");
                if (!m_location.UncleanClose().Delete())
                    say("Can't delete check1.vlock.");
            }
            return r;
        }
        if (!m_location.UncleanClose().Delete())
            say("Can't delete check1.vlock.");
        if (!m_location.RepairNeeded().Delete())
            say("Can't delete check2.vlock.");
        say("Rebuilding index finished successfully.");
        return StatusOk;
    } catch (...) {
        m_busy = 0;
        return StatusSystemError;
    }
}

int32_t CImplArchiveRepair::rebuildInto(CArchLocationIndex2& index, const std::string& live,
                                        IProgressCallback* progress)
{
    if (index.Recreate(1) != 1) {
        say("Can't create index.vdb on path: " + live);
        return StatusIndexNotUpdated;
    }
    m_progress = 0;
    m_rows.clear();
    CArchLocationPaths& paths = m_location.PathList();
    int32_t count = paths.Count();
    for (int32_t p = 0; p < count; ++p) {
        CArchPath* path = paths.At(p);
        if (!path)
            continue;
        int32_t r = scanFolder(p, 0, path->Folder(), progress);
        std::string data = path->Folder() + "/data";
        std::vector<archiveos::FolderEntry> entries;
        if (r == 0 && archiveos::listFolder(data, entries)) {
            for (const auto& e : entries) {
                int32_t n = e.folder ? vsd::ParseFolderName(e.name) : 0;
                if (n <= 0)
                    continue;
                r = scanFolder(p, n, data + "/" + e.name, progress);
                if (r != 0)
                    break;
            }
        }
        if (r != 0)
            return r;
    }
    if (int32_t r = addInRecordingOrder())
        return r;
    std::vector<GUID> guids;
    for (int32_t p = 0; p < count; ++p)
        if (CArchPath* path = paths.At(p))
            guids.push_back(path->Identity(m_dataOnly));
    if (index.SetPathGuids(guids.data(), int32_t(guids.size())) != 1) {
        say("Can't write paths id's to index.");
        return StatusIndexNotUpdated;
    }
    return StatusOk;
}

int32_t CImplArchiveRepair::addInRecordingOrder()
{
    // The index's order of rows is the archive's order of recording, by which the ring reuses its
    // files; a folder lists its files in no order. Free files first, by their numbers; recordings by
    // the instants of their starts, which in an hour repeated when the clock was put back take their
    // pass from the files and the day maps (a clock put back further is not told by the files).
    std::vector<FILE_STRUCT> free;
    std::vector<std::pair<int64_t, size_t>> order;
    order.reserve(m_rows.size());
    for (size_t i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].channel == ChannelFree || m_rows[i].time < FirstRealTime)
            free.push_back(m_rows[i]);
        else
            order.emplace_back(m_location.StartInstant(m_rows[i]), i);
    std::stable_sort(free.begin(), free.end(),
                     [](const FILE_STRUCT& a, const FILE_STRUCT& b) { return a.time < b.time; });
    std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<FILE_STRUCT> batch;
    batch.reserve(BatchSize);
    std::string first;
    auto add = [&](const FILE_STRUCT& row) {
        if (batch.empty())
            first = m_location.FileName(row);
        batch.push_back(row);
        return int32_t(batch.size()) == BatchSize ? addBatch(batch, first) : int32_t(StatusOk);
    };
    for (const FILE_STRUCT& row : free)
        if (int32_t r = add(row))
            return r;
    for (const auto& o : order)
        if (int32_t r = add(m_rows[o.second]))
            return r;
    m_rows.clear();
    return addBatch(batch, first);
}

int32_t CImplArchiveRepair::addBatch(std::vector<FILE_STRUCT>& batch, const std::string& first)
{
    if (batch.empty())
        return StatusOk;
    int32_t added = m_location.IndexDb().AddFiles(batch.data(), int32_t(batch.size()), nullptr);
    if (added < int32_t(batch.size())) {
        say("Can't add files to index : " + first);
        return StatusIndexNotUpdated;
    }
    batch.clear();
    return StatusOk;
}

int32_t CImplArchiveRepair::scanFolder(int32_t path, int32_t folder, const std::string& dir,
                                       IProgressCallback* progress)
{
    say("Adding path: " + dir);
    std::vector<archiveos::FolderEntry> entries;
    std::vector<std::string> skipped;
    archiveos::listFolder(dir, entries, &skipped);
    for (const std::string& other : skipped)
        say("Skipping. Not a regular file: " + other);
    for (const auto& e : entries) {
        std::string full = dir + "/" + e.name;
        int32_t channel = 0;
        int64_t time = 0;
        if (vsd::ParseFileName(e.name, channel, time))
            m_rows.push_back(FILE_STRUCT{time, folder, channel, path, 0});
        else if (!e.folder && !CArchLocationFiles::IsPathEntry(e.name))
            say("Skipping. Can't convert file name to file struct: " + full);
        ++m_progress;
        if (progress && m_progress % ReportEvery == 0 && progress->Progress(1, m_progress, 0, 0) == 0) {
            say("Cancelled by user.");
            return StatusCancelled;
        }
    }
    return StatusOk;
}

int32_t CImplArchiveRepair::RebuildMaps(int64_t first, int64_t last, IProgressCallback* progress) noexcept
{
    try {
        say("Rebuilding archive map ...");
        if (int32_t g = guards(false))
            return g;
        CArchLocationIndex2& index = m_location.IndexDb();
        if (index.Open(1, 0) != 1) {
            CArchPath* p = m_location.PathList().At(0);
            say("Can't open index.vdb: " + (p ? p->Folder() : std::string()));
            return StatusIndexNotUpdated;
        }
        m_busy = 1;
        m_progress = 0;
        int32_t r = mapRebuild(first, last, progress);
        m_busy = 0;
        index.Close();
        if (r != 0)
            return r;
        if (!m_location.UncleanClose().Delete())
            say("Can't delete check.vlock.");
        say("Rebuilding map finished successfully.");
        return StatusOk;
    } catch (...) {
        m_busy = 0;
        return StatusSystemError;
    }
}

int32_t CImplArchiveRepair::mapRebuild(int64_t first, int64_t last, IProgressCallback* progress)
{
    const std::string root = m_location.Folder();
    int64_t from = FirstRealTime, to = INT64_MAX;
    if (first || last) {
        from = archiveos::startOfDay(first);
        to = archiveos::endOfDay(last);
        for (int64_t d = from; d <= to; d += DayLength) {
            if (!CArchDayMapFile::DeleteDay(root, d))
                say("Unknown error. Cant delete map for " + archiveos::dateText(d));
            if (!tick(m_progress, progress))
                return StatusCancelled;
        }
    } else if (!CArchDayMapFile::DeleteAllDays(root)) {
        say("Unknown error. Can't delete map.");
    }
    CArchLocationIndex2& index = m_location.IndexDb();
    std::vector<FILE_STRUCT> rows(static_cast<size_t>(BatchSize));
    int64_t start = from;
    for (;;) {
        int32_t n = index.QueryForward(ChannelAll, start, BatchSize, rows.data(), 0);
        if (n <= 0)
            break;
        for (int32_t i = 0; i < n; ++i) {
            const FILE_STRUCT& r = rows[size_t(i)];
            if (r.time <= to && !m_location.AddToMaps(r))
                say("Unknown error. Can't add file to map :" + m_location.FileName(r));
            if (!tick(m_progress, progress))
                return StatusCancelled;
            start = r.time == INT64_MAX ? INT64_MAX : r.time + 1;
        }
        if (start >= to)
            break;
    }
    return StatusOk;
}

int32_t CImplArchiveRepair::moveFiles(const std::string& from, const std::string& to, int32_t quota,
                                      uint32_t& counter, IProgressCallback* progress, int32_t& moved)
{
    moved = 0;
    std::vector<archiveos::FolderEntry> entries;
    archiveos::listFolder(from, entries);
    for (const auto& e : entries) {
        if (quota == 0)
            break;
        int32_t channel = 0;
        int64_t time = 0;
        if (e.folder || !vsd::ParseFileName(e.name, channel, time))
            continue;
        std::string source = from + "/" + e.name;
        if (!archiveos::moveFile(source, to + "/" + e.name)) {
            say("Skipping. Can't move file : " + source);
            say(archiveos::lastErrorText());
            return StatusSystemError;
        }
        ++moved;
        if (quota > 0)
            --quota;
        if (!tick(counter, progress))
            return StatusCancelled;
    }
    return StatusOk;
}

int32_t CImplArchiveRepair::moveInto(int32_t path, uint32_t& counter, IProgressCallback* progress)
{
    CArchPath* p = m_location.PathList().At(path);
    if (!p || !HoldsMediaFile(p->Folder()))
        return StatusOk;
    const std::string data = p->Folder() + "/data";
    for (int32_t n = 1; n < 100000; ++n) {
        std::string target = data + "/" + vsd::FolderName(n);
        if (archiveos::isFolder(target) && HoldsMediaFile(target))
            continue;
        archiveos::createFolder(data);
        archiveos::createFolder(target);
        int32_t moved = 0;
        if (int32_t r = moveFiles(p->Folder(), target, FolderQuota, counter, progress, moved))
            return r;
        if (moved == 0)
            return StatusOk;
    }
    return StatusOk;
}

int32_t CImplArchiveRepair::moveOut(int32_t path, uint32_t& counter, IProgressCallback* progress)
{
    CArchPath* p = m_location.PathList().At(path);
    if (!p)
        return StatusOk;
    const std::string data = p->Folder() + "/data";
    std::vector<archiveos::FolderEntry> entries;
    archiveos::listFolder(data, entries);
    for (const auto& e : entries) {
        if (!e.folder || vsd::ParseFolderName(e.name) <= 0)
            continue;
        std::string source = data + "/" + e.name;
        if (!HoldsMediaFile(source))
            continue;
        int32_t moved = 0;
        if (int32_t r = moveFiles(source, p->Folder(), -1, counter, progress, moved))
            return r;
    }
    return StatusOk;
}

int32_t CImplArchiveRepair::MoveFilesIntoFolders(IProgressCallback* progress) noexcept
{
    try {
        say("Moving files into folders ...");
        if (int32_t g = guards(true))
            return g;
        m_busy = 1;
        uint32_t counter = 0;
        for (int32_t p = 0, n = m_location.PathList().Count(); p < n; ++p)
            if (int32_t r = moveInto(p, counter, progress)) {
                m_busy = 0;
                return r;
            }
        m_busy = 0;
        return StatusOk;
    } catch (...) {
        m_busy = 0;
        return StatusSystemError;
    }
}

int32_t CImplArchiveRepair::MoveFilesOutOfFolders(IProgressCallback* progress) noexcept
{
    try {
        if (int32_t g = guards(false))
            return g;
        m_busy = 1;
        uint32_t counter = 0;
        for (int32_t p = 0, n = m_location.PathList().Count(); p < n; ++p)
            if (int32_t r = moveOut(p, counter, progress)) {
                m_busy = 0;
                return r;
            }
        m_busy = 0;
        return StatusOk;
    } catch (...) {
        m_busy = 0;
        return StatusSystemError;
    }
}

} // namespace strongbox

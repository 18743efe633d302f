#include "carchmediamanagerthread.h"

#include <cinttypes>
#include <cstdio>

#include "clock.h"
#include "files.h"
#include "location/carchlocation.h"
#include "module/libstate.h"

namespace strongbox {

namespace {

constexpr int64_t Mb = int64_t(1) << 20;

} // namespace

CArchMediaManagerThread::CArchMediaManagerThread(CArchLocation& location, int32_t days)
    : m_location(location), m_ops(location), m_pruner(location.Folder(), 0), m_days(days)
{
}

CArchMediaManagerThread::~CArchMediaManagerThread() = default;

bool CArchMediaManagerThread::InitInstance()
{
    Body();
    return false;
}

int CArchMediaManagerThread::Stop()
{
    {
        std::lock_guard<std::mutex> lock(m_eventLock);
        m_stopping = true;
    }
    m_event.notify_all();
    return CBaseThread1::Stop();
}

void CArchMediaManagerThread::Wake()
{
    {
        std::lock_guard<std::mutex> lock(m_eventLock);
        m_woken = true;
    }
    m_event.notify_all();
}

CArchMediaManagerThread::WaitResult CArchMediaManagerThread::waitEvent()
{
    std::unique_lock<std::mutex> lock(m_eventLock);
    if (!m_stopping && !m_woken)
        archiveos::clock().waitFor(m_event, lock, uint32_t(WaitMs));
    if (m_stopping)
        return Stopped;
    m_woken = false; // auto-reset
    return WokenOrTimedOut;
}

// Ticks are compared as the 32-bit counts they were: the difference without sign.
bool CArchMediaManagerThread::passed(int64_t now, int64_t last, int64_t interval)
{
    return uint32_t(uint32_t(now) - uint32_t(last)) > uint32_t(interval);
}

void CArchMediaManagerThread::MapPruneIfDue()
{
    int64_t now = archiveos::clock().ticksMs();
    if (!passed(now, m_lastPrune, PruneMs))
        return;
    m_lastPrune = now;
    std::vector<FILE_STRUCT> oldest = m_ops.OldestRecordings(1);
    if (!oldest.empty())
        m_pruner.Prune(oldest[0].time);
}

bool CArchMediaManagerThread::RetentionIfDue()
{
    int64_t now = archiveos::clock().ticksMs();
    if (m_days <= 0 || !passed(now, m_lastRetention, m_retentionInterval))
        return false;
    m_lastRetention = now;
    bool did = m_ops.RetentionPass(m_days, false);
    m_retentionInterval = did ? 10000 : 300000;
    return did;
}

void CArchMediaManagerThread::FlushNewFiles()
{
    m_lastFlush = archiveos::clock().ticksMs();
    bool verbose = verboseFlag() != 0;
    if (verbose)
        m_location.Reporter().Report(flushName(), -1, true);
    int64_t start = microsNow();
    size_t rows = 0;
    rows = size_t(m_added.Count());
    size_t dropped = 0;
    int32_t written = m_added.FlushKeeping(
        [this](const std::vector<FILE_STRUCT>& r) { return m_ops.WriteMediaFilesToIndex(r); },
        [this] { return m_ops.IndexRefused(); }, &dropped);
    noteHeld(m_ops.IndexRefused(), dropped);
    noteWaiting();
    if (verbose) {
        int64_t us = microsNow() - start;
        char line[160];
        std::snprintf(line, sizeof line, "\tWriteMediaFilesToIndex() count %d, %d msecs, %d usecs result(%d)",
                      int(rows), int(us / 1000), int(us % 1000), written == int32_t(rows) ? 1 : 0);
        m_location.Reporter().Report(line, -1, true);
    }
}

void CArchMediaManagerThread::RepairInPlaceIfDue()
{
    if (!m_location.IndexAwaitsRepairNow())
        return;
    const int64_t now = archiveos::clock().ticksMs();
    if (m_repairRefused && !passed(now, m_lastRepairTry, FlushMs))
        return;
    if (!m_repair) {
        m_repair.reset(new CArchIndexRepairInPlace(m_location, m_added, heldRows()));
        m_repairMarks = m_location.RepairMarks();
    }
    for (int32_t part = 0; part < RepairPartsPerWake; ++part) {
        const CArchIndexRepairInPlace::Result r = m_repair->Step();
        m_repairRefused = r == CArchIndexRepairInPlace::Refused;
        if (m_repairRefused) {
            m_lastRepairTry = now;
            return;
        }
        if (r != CArchIndexRepairInPlace::Done)
            continue;
        // A repair asked for meanwhile may name files the parts already passed: once more.
        if (m_location.RepairMarks() != m_repairMarks) {
            m_repairMarks = m_location.RepairMarks();
            m_repair->Restart();
            return;
        }
        char line[192];
        std::snprintf(line, sizeof line,
                      "MediaFileManager::The index was repaired in place: %d files listed, %d rows of files that "
                      "are gone removed.",
                      int(m_repair->Listed()), int(m_repair->Dropped()));
        m_repair.reset();
        if (!m_location.RepairNeeded().Delete())
            m_location.Reporter().Report("MediaFileManager::Can't delete check2.vlock.", 2, true);
        m_location.SetIndexAwaitsRepair(false);
        m_location.Reporter().Report(line, 1, true);
        return;
    }
}

void CArchMediaManagerThread::noteHeld(bool refused, size_t dropped)
{
    CArchReporter& reporter = m_location.Reporter();
    if (dropped > 0) {
        m_location.MarkRepairNeeded();
        const std::string line = "MediaFileManager1::" + std::to_string(dropped) +
                                 " file changes past the held limit: the index is repaired at the next open.";
        reporter.Report(line.c_str(), 3, true);
    }
    if (refused && !m_holding)
        reporter.Report("MediaFileManager1::The index cannot be written: file changes are held until it can.", 3, true);
    else if (!refused && m_holding)
        reporter.Report("MediaFileManager1::The index took the held file changes.", 1, true);
    m_holding = refused;
    m_location.SetIndexHeld(refused);
}

CArchMediaManagerThread1::CArchMediaManagerThread1(CArchLocation& location, int32_t days)
    : CArchMediaManagerThread(location, days)
    , m_creator(new CArchMediaManagerFileCreate1(location, m_removed, m_added, m_unindexed))
{
    m_added.SetWakeEvent([this] { Wake(); });
    m_location.Reporter().Line("CArchMediaManagerThread1::Media archive preallocated: 1 \r\n");
}

void CArchMediaManagerThread1::ProcessRemovedFiles()
{
    m_lastRemoved = archiveos::clock().ticksMs();
    // Each reused file left the day maps as it was taken, read from the file: by now it holds
    // the next recording, and a clear up to the channel's next file would take the marks of the
    // files kept in the other pass of a repeated hour.
    std::vector<FILE_STRUCT> rows;
    m_removed.TakeAll(rows);
}

void CArchMediaManagerThread1::FlushUnindexed()
{
    if (m_unindexed.Count() == 0)
        return;
    size_t dropped = 0;
    m_unindexed.FlushKeeping(
        [this](const std::vector<FILE_STRUCT>& rows) {
            std::vector<FILE_STRUCT> out(rows.size());
            return m_location.Index()->DeleteFiles(rows.data(), int32_t(rows.size()), out.data());
        },
        [this] { return m_ops.IndexRefused(); }, &dropped);
    noteHeld(m_ops.IndexRefused(), dropped);
    noteWaiting();
}

void CArchMediaManagerThread1::noteWaiting() { strongbox::noteWaiting(m_location, m_added, m_unindexed); }

void CArchMediaManagerThread1::Periodic()
{
    FlushUnindexed();
    MapPruneIfDue();
    int64_t now = archiveos::clock().ticksMs();
    if (passed(now, m_lastRemoved, FlushMs))
        ProcessRemovedFiles();
    RetentionIfDue();
    now = archiveos::clock().ticksMs();
    if (passed(now, m_lastFlush, FlushMs) && m_added.Count() > 0)
        FlushNewFiles();
    RepairInPlaceIfDue();
}

void CArchMediaManagerThread1::Body()
{
    Periodic();
    // Recordings that expired while the archive was closed go in one go.
    if (m_days > 0 && m_ops.RetentionPass(m_days, false))
        for (int32_t i = 0; i < MaxCatchUpPasses && m_ops.RetentionPass(m_days, false); ++i) {
        }
    while (waitEvent() != Stopped)
        Periodic();
    FlushUnindexed();
    FlushNewFiles();
    ProcessRemovedFiles();
    // Changes the index never took are found again by the repair of the next open.
    if (m_unindexed.Count() > 0 || m_added.Count() > 0) {
        m_location.MarkRepairNeeded();
        m_location.Reporter().Report("MediaFileManager1::The index did not take every file change: it is repaired at the next open.", 3, true);
    }
}

CArchMediaManagerThread2::CArchMediaManagerThread2(CArchLocation& location, int32_t days, FreeSpaceQuery freeSpace)
    : CArchMediaManagerThread(location, days)
    , m_freeSpace(freeSpace ? std::move(freeSpace) : FreeSpaceQuery([](const std::string& f) { return archiveos::freeSpace(f); }))
    , m_creator(new CArchMediaManagerFileCreate2(location, m_added))
{
    m_margin1 = std::max<int32_t>(100, location.Margin1());
    m_margin2 = std::max<int32_t>(m_margin1 + 100, location.Margin2());
    CArchLocationPaths& paths = location.PathList();
    for (int32_t i = 0; CArchPath* p = paths.At(i); ++i)
        m_paths.push_back(p->Folder());
    m_freeMb.assign(m_paths.size(), 0);
    m_added.SetCurrentPath(0);
    m_location.Reporter().Line("CArchMediaManagerThread2::Media archive preallocated: 0, margin1: %d, margin2: %d\r\n",
                               m_margin1, m_margin2);
}

int64_t CArchMediaManagerThread2::measure(int32_t index)
{
    if (index < 0 || size_t(index) >= m_paths.size())
        return 0;
    int64_t bytes = m_freeSpace(m_paths[size_t(index)]);
    m_freeMb[size_t(index)] = bytes > 0 ? bytes >> 20 : 0;
    return m_freeMb[size_t(index)];
}

void CArchMediaManagerThread2::refreshAll()
{
    for (size_t i = 0; i < m_paths.size(); ++i)
        measure(int32_t(i));
}

bool CArchMediaManagerThread2::ShortOfSpace()
{
    refreshAll();
    for (int64_t mb : m_freeMb)
        if (mb > int64_t(m_margin2) + 32)
            return false;
    return true;
}

bool CArchMediaManagerThread2::Cleanup()
{
    std::vector<bool> later;
    std::vector<FILE_STRUCT> rows = m_ops.TakeOldestDeletable(CleanupFiles, &later);
    if (rows.empty())
        return false;
    m_ops.DelFromMapFast(rows, later);
    m_location.NoteFileChange(); // the free room grows
    if (!m_ops.DelFromDisk(rows)) {
        m_location.Reporter().Report("CArchMediaManagerThread2::Cleanup()::DelFromDisk() failed.", 2, true);
        orVerboseFlag(1);
    }
    return true;
}

void CArchMediaManagerThread2::marker(const std::string& text)
{
    if (!verboseFlag())
        return;
    std::string line = "CArchMediaManagerThread2::" + text;
    m_location.Reporter().Report(line.c_str(), -1, true);
    int32_t current = m_added.CurrentPath();
    for (size_t i = 0; i < m_paths.size(); ++i) {
        char row[64];
        std::snprintf(row, sizeof row, "\t%c %4" PRId64 "Mb ", int32_t(i) == current ? '>' : ' ', m_freeMb[i]);
        std::string full = row + m_paths[i];
        m_location.Reporter().Report(full.c_str(), -1, true);
    }
}

bool CArchMediaManagerThread2::FindCurrPath()
{
    m_added.SetCurrentPath(0);
    if (m_paths.empty())
        return false;
    FILE_STRUCT newest{};
    if (m_ops.NewestFile(newest) && newest.path >= 0 && size_t(newest.path) < m_paths.size())
        m_added.SetCurrentPath(newest.path);
    if (measure(m_added.CurrentPath()) < m_margin1)
        return FindNextPath();
    return true;
}

bool CArchMediaManagerThread2::FindNextPath()
{
    marker("FindNextPath()");
    int32_t n = int32_t(m_paths.size());
    if (n == 0)
        return false;
    int32_t current = m_added.CurrentPath();
    for (int32_t i = 0; i < n; ++i) {
        int32_t k = (current + i) % n;
        if (m_freeMb[size_t(k)] >= m_margin2) {
            m_added.SetCurrentPath(k);
            marker("FindNextPath() found ");
            return true;
        }
    }
    m_added.SetCurrentPath((current + 1) % n);
    marker("FindNextPath() failed ! ");
    orVerboseFlag(1);
    return false;
}

void CArchMediaManagerThread2::ManageFreeSpace()
{
    MapPruneIfDue();
    RetentionIfDue();
    int64_t now = archiveos::clock().ticksMs();
    if (passed(now, m_lastFreeCheck, m_freeInterval)) {
        m_lastFreeCheck = now;
        marker("ManageFreeSpace() 0");
        for (int32_t round = 0; round < MaxCleanupRounds && ShortOfSpace(); ++round)
            if (!Cleanup())
                break;
        m_freeInterval = ShortOfSpace() ? 1000 : 10000;
        if (m_freeMb.empty() || m_freeMb[size_t(std::max(0, m_added.CurrentPath()))] < m_margin1)
            FindNextPath();
        marker("ManageFreeSpace() 1");
    }
    now = archiveos::clock().ticksMs();
    if (passed(now, m_lastFlush, FlushMs) || m_added.Count() > FlushRows)
        FlushNewFiles();
    RepairInPlaceIfDue();
}

void CArchMediaManagerThread2::Startup()
{
    while (ShortOfSpace()) {
        if (!Cleanup())
            break;
        m_location.Reporter().Report("CArchMediaManagerThread2::Open() - Deleting old files ...", -1, true);
    }
    if (!FindCurrPath()) {
        m_location.Reporter().Report("CArchMediaManagerThread2::FindCurrPath() failed.", 3, true);
        orVerboseFlag(1);
    }
    marker("Open()");
    ManageFreeSpace();
}

void CArchMediaManagerThread2::Body()
{
    Startup();
    while (waitEvent() != Stopped)
        ManageFreeSpace();
    FlushNewFiles();
}

} // namespace strongbox

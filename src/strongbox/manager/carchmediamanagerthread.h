#pragma once

// The media-manager thread of an open storage: it owns the file creator the media writer thread
// uses, writes new rows to the index in batches, turns expired recordings into free files, prunes
// day-map folders older than the oldest recording and, on a growing location, keeps free space by
// deleting the oldest files and moving recording to another data path. Every wait and interval runs
// on the library clock.

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "base/cbasethread1.h"
#include "manager/carchindexrepairinplace.h"
#include "manager/carchmediafileops.h"
#include "manager/carchmediamanagerfilecreate.h"
#include "maps/carchdaymap.h"

namespace strongbox {

class CArchLocation;

class CArchMediaManagerThread : public CBaseThread1, public IArchive {
public:
    static constexpr int64_t WaitMs = 1000;
    static constexpr int64_t PruneMs = 3600000;
    static constexpr int64_t FlushMs = 10000;

    CArchMediaManagerThread(CArchLocation& location, int32_t days);
    ~CArchMediaManagerThread() override;

    virtual CArchMediaManagerFileCreate* FileCreate() = 0;
    // The whole body runs here; the thread then ends through ExitInstance.
    bool InitInstance() override;
    int Stop() override;
    virtual void Body() = 0;

    // Signalled by the list of new files (preallocated) or never (growing).
    void Wake();
    CArchMediaManagerList& NewFiles() { return m_added; }
    CArchMediaFileOps& Ops() { return m_ops; }

    void MapPruneIfDue();
    bool RetentionIfDue(); // true when a pass ran and did something
    void FlushNewFiles();
    // While the index awaits its repair: a few parts of the repair in place, and once it is done the
    // marker goes; while the index still refuses writes, a try every FlushMs.
    void RepairInPlaceIfDue();
    static constexpr int32_t RepairPartsPerWake = 4;
    int64_t RetentionIntervalMs() const { return m_retentionInterval; }

protected:
    enum WaitResult { WokenOrTimedOut, Stopped };
    WaitResult waitEvent();
    static bool passed(int64_t now, int64_t last, int64_t interval);
    virtual const char* flushName() const = 0;
    // The reused rows waiting for the index to delete them (none for a growing location).
    virtual CArchMediaManagerList* heldRows() { return nullptr; }
    // Tells the location how many rows wait in the lists (a ring's statistics count them).
    virtual void noteWaiting() {}

    CArchLocation& m_location;
    CArchMediaFileOps m_ops;
    CArchDayMapFile m_pruner;
    int32_t m_days;
    int64_t m_lastRetention = 0;
    int64_t m_retentionInterval = 60000;
    int64_t m_lastPrune = 0;
    int64_t m_lastFlush = 0;
    CArchMediaManagerList m_added;
    // Says once when the index starts and stops refusing file changes; a row lost past the held
    // limit asks for a repair.
    void noteHeld(bool refused, size_t dropped);
    bool m_holding = false;

private:
    std::unique_ptr<CArchIndexRepairInPlace> m_repair;
    uint32_t m_repairMarks = 0;
    bool m_repairRefused = false;
    int64_t m_lastRepairTry = 0;
    std::mutex m_eventLock;
    std::condition_variable m_event;
    bool m_woken = false;
    bool m_stopping = false;
};

class CArchMediaManagerThread1 final : public CArchMediaManagerThread {
public:
    static constexpr int32_t MaxCatchUpPasses = 10000;
    CArchMediaManagerThread1(CArchLocation& location, int32_t days);
    CArchMediaManagerFileCreate* FileCreate() override { return m_creator.get(); }
    void Body() override;
    void Periodic();
    void ProcessRemovedFiles();
    // The rows of reused files the index could not delete yet, offered to it again.
    void FlushUnindexed();
    CArchMediaManagerList& RemovedFiles() { return m_removed; }
    CArchMediaManagerList& UnindexedFiles() { return m_unindexed; }

private:
    const char* flushName() const override { return "CArchMediaManagerThread1::FlushMediaFiles"; }
    CArchMediaManagerList* heldRows() override { return &m_unindexed; }
    void noteWaiting() override;
    int64_t m_lastRemoved = 0;
    CArchMediaManagerList m_removed;
    CArchMediaManagerList m_unindexed;
    std::unique_ptr<CArchMediaManagerFileCreate1> m_creator;
};

class CArchMediaManagerThread2 final : public CArchMediaManagerThread {
public:
    static constexpr int32_t CleanupFiles = 16;
    static constexpr int32_t MaxCleanupRounds = 100;
    static constexpr int64_t FlushRows = 8;
    // Bytes available to us on the volume of a folder; 0 or less when the system cannot tell.
    using FreeSpaceQuery = std::function<int64_t(const std::string& folder)>;

    CArchMediaManagerThread2(CArchLocation& location, int32_t days, FreeSpaceQuery freeSpace = FreeSpaceQuery());
    CArchMediaManagerFileCreate* FileCreate() override { return m_creator.get(); }
    void Body() override;

    // The start-up steps of the body, before its loop.
    void Startup();
    bool ShortOfSpace();
    bool Cleanup();
    bool FindCurrPath();
    bool FindNextPath();
    void ManageFreeSpace();

    int32_t Margin1() const { return m_margin1; }
    int32_t Margin2() const { return m_margin2; }
    int32_t CurrentPath() { return m_added.CurrentPath(); }
    int64_t FreeCheckIntervalMs() const { return m_freeInterval; }

private:
    const char* flushName() const override { return "CArchMediaManagerThread2::FlushMediaFiles"; }
    int64_t measure(int32_t index);
    void refreshAll();
    void marker(const std::string& text);

    int32_t m_margin1;
    int32_t m_margin2;
    int64_t m_lastFreeCheck = 0;
    int64_t m_freeInterval = 1000;
    FreeSpaceQuery m_freeSpace;
    std::vector<std::string> m_paths;
    std::vector<int64_t> m_freeMb;
    CArchMediaManagerList m_unused;
    std::unique_ptr<CArchMediaManagerFileCreate2> m_creator;
};

} // namespace strongbox

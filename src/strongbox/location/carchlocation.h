#pragma once

// The in-memory form of one archive location: its master file, index, data paths, day-map
// writers, markers, settings and the reporter that turns errors into log lines and hourly
// summaries. The storage, the builder, the repair and the info objects each embed one.

#include <atomic>
#include <cstdarg>
#include <mutex>
#include <string>

#include <strongbox/sbarchive.h>

#include "base/cobject.h"
#include "carchlocationfiles.h"
#include "carchlocationpaths.h"
#include "carchmasterfile.h"
#include "carchwritingfiles.h"
#include "index/carchlocationindex2.h"
#include "notify/cnotify.h"

namespace strongbox {

class CArchLocation;
class CArchMediaReader;

// check1.vlock or check2.vlock. Deleting also forgets that we made it, so that the next create
// makes the file again.
class CArchMarker {
public:
    void SetName(const std::string& name);
    std::string Name();
    bool Exists();
    bool Create();
    bool Delete();

private:
    std::mutex m_lock;
    std::string m_name;
    bool m_created = false;
};

class CArchReporter {
public:
    static constexpr size_t PendingLimit = 7000;
    static constexpr int64_t SummaryInterval = 36000000000LL; // one hour of file time
    void SetLog(IAppLog* log);
    IAppLog* Log();
    // Logs the text; severities 0..3 wait for the hourly summary event; 3 also raises its own event.
    void Report(const char* text, int32_t severity, bool summarise);
    // The log line only, printf-formatted, at most 1024 characters.
    void Line(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void LineV(const char* format, va_list args);
    // For tests.
    std::string Pending();
    int32_t PendingSeverity();

private:
    std::mutex m_lock;
    IAppLog* m_log = nullptr;
    int32_t m_severity = -1;
    int64_t m_lastSummary = 0;
    std::string m_pending;
};

class CArchLocation : public TObject<IArchiveLocation>, public IArchive {
public:
    explicit CArchLocation(IFrameAllocator* allocator);
    ~CArchLocation() override;
    CArchLocation(const CArchLocation&) = delete;
    CArchLocation& operator=(const CArchLocation&) = delete;

    IArchiveLocationMaps* Maps() noexcept override { return &m_maps; }
    IArchiveLocationPaths* Paths() noexcept override { return &m_paths; }
    IArchiveLocationIndex* Index() noexcept override { return &m_index; }
    HRESULT _QueryInterface(const GUID& iid, void** out) noexcept override;

    // 0; -2 missing master file; -5 held by another opener; -9 unreadable master file (it stays
    // open: the caller closes the location).
    int32_t Open(const std::string& folder, bool readOnly, bool create, bool driveFixup, IAppLog* log);
    // A location without a master file: `folder` holds index, maps and settings, `dataPath` is its
    // only data path (size 0). 0, or -2 when either folder is missing.
    int32_t OpenWithPath(const std::string& folder, const std::string& dataPath, IAppLog* log);
    void Close();
    bool IsOpen() const { return m_open.load() != 0; }
    const std::string& Folder() const { return m_folder; }
    bool ReadOnly() const { return m_readOnly; }

    CArchLocationPaths& PathList() { return m_paths; }
    CArchLocationMaps& MapSet() { return m_maps; }
    CArchLocationIndex2& IndexDb() { return m_index; }
    CArchMasterFile& Master() { return m_master; }
    CArchMarker& UncleanClose() { return m_check1; }
    CArchMarker& RepairNeeded() { return m_check2; }
    CArchReporter& Reporter() { return m_reporter; }
    CNotify& OpenNotifier() { return m_opened; }
    CNotify& CloseNotifier() { return m_closing; }
    IFrameAllocator* Allocator() { return m_allocator; }

    // Identity and freshness checks.
    bool PathsMatchIndex();
    bool IndexUpToDate();
    bool LockAllPaths();
    bool UnlockAllPaths();
    bool AllPathsLocked();

    // [LOCATION] and [CHANNEL%03d] of location.ini.
    int32_t Days();
    int32_t Margin1();
    int32_t Margin2();
    int32_t MaxFileSizeMb();
    int32_t MaxFileLenSec();
    int32_t MaxSegmentLenSec();
    int32_t Type();
    int32_t Preallocated();
    int32_t Verbose();
    bool SetDays(int32_t days);
    bool SetType(int32_t type);
    bool SetPreallocated(int32_t on);
    std::string ChannelName(int32_t channel);
    bool SetChannelName(int32_t channel, const std::string& name);
    std::string ChannelValue(int32_t channel, const char* key);
    bool SetChannelValue(int32_t channel, const char* key, const std::string& value);

    // What the recorders did last: 1 a picture written, 0 none written since the open, or why the last
    // one was not (negative).
    enum WriteStates {
        WriteOk = 1,
        WriteNothingYet = 0,
        WriteIndexFull = -1, // no file to record into: the index cannot take the change, its queue is full
        WriteNoFile = -2, // no file to record into: the data paths hold none that may be reused
        WriteFailed = -3, // a media file could not be written
        // no file to record into: the index cannot take the change, and every file of the ring is
        // held for it or being written (the ring is too small to wait for the index)
        WriteRingHeld = -4,
    };
    int32_t WriteState() const { return m_writeState.load(std::memory_order_relaxed); }
    void SetWriteState(int32_t v) { m_writeState.store(v, std::memory_order_relaxed); }
    bool MarkRepairNeeded()
    {
        m_repairMarks.fetch_add(1);
        return m_check2.Create();
    }
    uint32_t RepairMarks() const { return m_repairMarks.load(); }

    // What the index owes: 0 nothing; 1 file changes are held until it can be written again (its
    // disk full); 2 it missed file changes (the storage opened with it as it was, its disk too full
    // for the repair) and is repaired in place once its disk has room.
    enum IndexStates { IndexOk = 0, IndexHeld = 1, IndexAwaitsRepair = 2 };
    int32_t IndexState() const { return m_awaitsRepair ? IndexAwaitsRepair : m_indexHeld ? IndexHeld : IndexOk; }
    void SetIndexHeld(bool on) { m_indexHeld = on; }
    void SetIndexAwaitsRepair(bool on) { m_awaitsRepair = on; }
    bool IndexAwaitsRepairNow() const { return m_awaitsRepair; }
    // Held by whoever changes which file a name or a row stands for (the creators taking or making a
    // file, the file access) and by the repair in place while it compares the two.
    std::mutex& FileChangeLock() { return m_fileChanges; }
    // Each file taken or made for recording, and each recording made free: the free room changed.
    void NoteFileChange() { m_fileChangeCount.fetch_add(1, std::memory_order_relaxed); }
    uint32_t FileChangeCount() const { return m_fileChangeCount.load(std::memory_order_relaxed); }
    // Rows of a ring waiting for its index: new files' rows not written yet, and rows of files
    // taken while it refused (still in it), of which free files; the statistics count the ring so.
    void SetRowsWaiting(int32_t added, int32_t held, int32_t heldFree)
    {
        m_waitingAdded = added;
        m_waitingHeld = held;
        m_heldFree = heldFree;
    }
    int32_t RowsWaitingAdded() const { return m_waitingAdded; }
    int32_t RowsWaitingHeld() const { return m_waitingHeld; }
    int32_t HeldFreeFiles() const { return m_heldFree; }

    // Location file operations keeping the day maps in step with the index.
    int32_t BestPath();
    bool AddToMaps(const FILE_STRUCT& record, const std::string& fileName);
    bool AddToMaps(const FILE_STRUCT& record);
    // A file leaving the archive (reused or deleted) leaves the day maps by what it marked: each
    // pass's span of its pictures leaves that pass's map (`begunLater` as BegunInLaterPass said
    // before its row left the index). Unread (no name, or not a media file) it leaves its pass's
    // map up to the channel's next row, within the times shown twice when begun in them. The half
    // second a kept file of the channel begins in stays marked. True when its pictures were read.
    bool ClearFromMaps(const FILE_STRUCT& record, const std::string& fileName, bool begunLater);
    bool RemoveFromMaps(const FILE_STRUCT& record, const std::string& fileName, bool begunLater = false);
    int32_t Protect(const FILE_STRUCT& record, bool on);
    std::string FileName(const FILE_STRUCT& record);
    CArchWritingFiles& WritingFiles() { return m_writing; }
    // The newest frame time a recorder wrote since the open (0: none); on disk within a second.
    // Times are local: when the clock is put back (summer time ends) the frames written next carry
    // times up to an hour older, and they are the newest, not the frames before the change.
    void NoteWritten(int64_t time);
    int64_t NewestWritten() const { return m_newestWritten.load(); }
    // The newest written time followed a put-back clock: it is newer than the later local times
    // of files written before the change.
    bool WrittenAfterPutBack() const { return m_putBack.load(); }
    // Zones put their clocks back by half an hour to two hours; frames of one recorder are not
    // this far apart otherwise.
    static constexpr int64_t PutBackLeast = 20LL * 60 * 10000000;
    static constexpr int64_t PutBackMost = 2LL * 3600 * 10000000 + 60LL * 10000000;
    // The pass of a file begun at a local time the zone shows twice (the hour repeated when the
    // clock is put back), told by the order in which the index took the channel's files: a file
    // added after one that begins later in the hour was begun after the clock went back; one
    // followed by a file that begins earlier in it, or by one past the hour without going back
    // first, tells its pass so too. PassUnknown when the start is of no repeated hour or the files
    // around it tell nothing. File system times are not used: those of a share, a copy or a restore
    // may be on another clock.
    enum Pass { PassUnknown, PassFirst, PassLater };
    Pass PassOfFile(const FILE_STRUCT& record);
    // Rows of a channel around a file that PassOfFile reads, in the order the index took them.
    static constexpr int32_t PassRowsMost = 1024;
    // Of a media file open in `reader`: whether it was begun in a repeated local hour's second pass
    // (PassOfFile, or begun in the hour and on past it without going back); `across` tells a file
    // written across the clock put back (begun in the first pass).
    bool BegunInLaterPass(CArchMediaReader& reader, const FILE_STRUCT& record, bool& across);
    // The same of a row's file, read under its name; unread, by PassOfFile alone. False for a start
    // of no repeated hour.
    bool BegunInLaterPass(const FILE_STRUCT& record);
    // The instant (a UTC file time) of the row's local start: in the hour repeated when the clock is
    // put back, that of the pass the file was begun in (BegunInLaterPass). Reads the file only when
    // its start is a repeated local time.
    int64_t StartInstant(const FILE_STRUCT& record);
    // A recording's file was taken for reuse or deleted: the archive's span changed at once.
    void NoteReused();
    uint32_t ReusedCount() const { return m_reused.load(std::memory_order_relaxed); }
    // A row of a channel 0..31 left the index with its file (reused, deleted, removed, or its file
    // found gone), or one came that begins before the channel's first (the clock put back past it):
    // that channel's oldest and newest times are others from now on.
    static constexpr int32_t CountedChannels = 32;
    void NoteRowsChanged(int32_t channel);
    uint32_t RowsChangedCount(int32_t channel) const;
    // A file begun at `start` was being written when the clock was put back: its last key picture
    // in the order written reads as before its start.
    static bool AcrossPutBack(int64_t start, int64_t lastKey)
    {
        return lastKey != 0 && lastKey < start - PutBackLeast && lastKey >= start - PutBackMost;
    }

private:
    // The pass a file's start is marked in, where only one pass's day map marks it.
    Pass passOfMaps(const FILE_STRUCT& record);
    void clearSpan(int32_t channel, int64_t from, int64_t last, bool later);
    std::string iniName();
    int32_t readInt(const char* key, int32_t def);
    bool writeInt(const char* key, int32_t value);

    std::mutex m_lock;
    std::atomic<int32_t> m_open{0};
    IFrameAllocator* m_allocator;
    CArchMasterFile m_master;
    bool m_readOnly = false;
    std::string m_folder;
    CArchLocationIndex2 m_index;
    CArchLocationPaths m_paths;
    std::atomic<int32_t> m_writeState{0};
    CArchMarker m_check1;
    CArchMarker m_check2;
    std::mutex m_lockSetLock;
    CArchReporter m_reporter;
    CArchLocationMaps m_maps;
    std::mutex m_settingsLock;
    std::string m_settings;
    CNotify m_opened;
    CNotify m_closing;
    CArchWritingFiles m_writing;
    std::mutex m_writtenLock;
    std::atomic<int64_t> m_newestWritten{0};
    std::atomic<bool> m_putBack{false};
    std::atomic<uint32_t> m_reused{0};
    std::atomic<uint32_t> m_repairMarks{0};
    std::atomic<bool> m_indexHeld{false};
    std::atomic<bool> m_awaitsRepair{false};
    std::mutex m_fileChanges;
    std::atomic<uint32_t> m_fileChangeCount{0};
    std::atomic<int32_t> m_heldFree{0};
    std::atomic<int32_t> m_waitingAdded{0};
    std::atomic<int32_t> m_waitingHeld{0};
    // The newest time before the clock was put back: another channel's frames up to it are late
    // frames of the hour before the change, not newer ones.
    int64_t m_beforePutBack = 0;
    int64_t m_lastWritten = 0; // the frame time noted last, under m_writtenLock
    std::atomic<uint32_t> m_rowsChanged[CountedChannels] = {};
    // A file taken whose pictures span from..to: the newest written goes with it when it is one of them.
    void forgetWritten(int64_t from, int64_t to);
};

} // namespace strongbox

#pragma once

// Backup: the progress object every backup operation reports through (one operation at a time,
// cancel at the next report), the list of collected files, the source that collects a span of
// chosen channels from an archive folder, and the destination that copies whole files into
// another growing archive and registers them there.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <strongbox/sbarchive.h>

#include "base/cobject.h"

namespace strongbox {

class CImplArchiveStorage;

// Embedded in its owner and never counted.
class CArchBackupProgress final : public IProgressCallback {
public:
    HRESULT QueryInterface(const GUID& iid, void** out) noexcept override;
    uint32_t AddRef() noexcept override { return 1; }
    uint32_t Release() noexcept override { return 1; }
    // 1, or 0 when an operation runs (the new caller hears Started and Finished with -5).
    int32_t Begin(IBackupNotify* notify, int32_t id);
    int32_t End(int32_t status, int32_t error, int32_t final);
    // An operation with nothing left to do: begun and ended at once, status 0 and final.
    int32_t Done(IBackupNotify* notify, int32_t id);
    // One operation from Begin to End: `work(status)` sets the status it ends with; should it
    // throw, the status it had set by then stands (a system error before any).
    template <class Work>
    int32_t Run(IBackupNotify* notify, int32_t id, int32_t final, Work work)
    {
        if (!Begin(notify, id))
            return 0;
        int32_t status = StatusSystemError;
        try {
            work(status);
        } catch (...) {
        }
        return End(status, 0, final);
    }
    void Cancel() { m_running = 0; }
    int32_t Running() const { return m_running.load(); }
    int32_t Progress(int32_t kind, int64_t position, int64_t minimum, int64_t maximum) noexcept override;
    // The copy routine: bytes to whole MiB; false cancels the copy.
    bool CopyStep(int64_t total, int64_t done);

private:
    std::atomic<int32_t> m_running{0};
    int32_t m_id = 0;
    IBackupNotify* m_notify = nullptr;
};

// One line to the host's log, when there is one.
void BackupLogLine(IAppLog* log, const std::string& line);

// The frame of a backup source or destination: counted through its main interface, with the folder
// interface `Local` answered beside it, the folder, the option, the log of the open and the progress
// of its one operation at a time. `folderChanged` runs when SetFolder names another folder.
template <class Main, class Local, const GUID& MainId, const GUID& LocalId>
class TArchBackupObject : public TObject<Main>, public Local, public IArchive {
public:
    HRESULT QueryInterface(const GUID& iid, void** out) noexcept override
    {
        return TObject<Main>::QueryInterface(iid, out);
    }
    uint32_t AddRef() noexcept override { return TObject<Main>::AddRef(); }
    uint32_t Release() noexcept override { return TObject<Main>::Release(); }
    HRESULT _QueryInterface(const GUID& iid, void** out) noexcept override
    {
        if (out && iid == LocalId) {
            *out = static_cast<Local*>(this);
            AddRef();
            return S_OK;
        }
        return answerQuery(static_cast<Main*>(this), iid, out, {IID_IUnknown, MainId});
    }

    int32_t IsBusy() noexcept override { return m_progress.Running(); }
    void Cancel() noexcept override { m_progress.Cancel(); }
    void SetOption(int32_t option) noexcept override { m_option = option; }
    int32_t GetOption() noexcept override { return m_option; }

    void SetFolder(const char16_t* folder) noexcept override
    {
        std::u16string f = folder ? folder : u"";
        if (f == m_folder)
            return;
        m_folder = f;
        folderChanged();
    }
    const char16_t* GetFolder() noexcept override { return m_folder.c_str(); }

protected:
    // logPrefix: what starts each of its log lines.
    explicit TArchBackupObject(const char* logPrefix) : m_logPrefix(logPrefix) {}
    virtual void folderChanged() noexcept = 0;
    void say(const std::string& text) { BackupLogLine(m_log, m_logPrefix + text); }

    std::u16string m_folder;
    IAppLog* m_log = nullptr;
    int32_t m_option = 0;
    CArchBackupProgress m_progress;

private:
    const char* m_logPrefix;
};

class CImplArchiveBackupFiles final : public TObject<IArchiveBackupFiles>, public IArchive {
public:
    void Clear() noexcept override;
    void Sort() noexcept override;
    void Add(const FILE_STRUCT* file, int64_t size, int64_t key) noexcept override;
    int64_t TotalCount() noexcept override { return int64_t(m_entries.size()); }
    int64_t TotalSize() noexcept override { return m_totalSize; }
    int64_t DoneCount() noexcept override { return m_doneCount; }
    int64_t DoneSize() noexcept override { return m_doneSize; }
    int64_t RemainingCount() noexcept override { return TotalCount() - m_doneCount; }
    int64_t RemainingSize() noexcept override { return m_totalSize - m_doneSize; }
    void Rewind() noexcept override;
    int32_t Step() noexcept override;
    void SetEnd() noexcept override { m_cursor = m_entries.size(); }
    int32_t RemoveCurrent() noexcept override;
    int32_t GetCurrent(FILE_STRUCT* out) noexcept override;
    int64_t CurrentSize() noexcept override;
    int32_t SetCurrentState(int32_t state) noexcept override;
    int32_t SetAllStates(int32_t state) noexcept override;
    int32_t CurrentState() noexcept override;
    HRESULT _QueryInterface(const GUID& iid, void** out) noexcept override;

private:
    struct Entry {
        FILE_STRUCT file;
        int64_t size;
        int64_t key;
        int32_t state;
    };
    bool atEntry() const { return m_cursor < m_entries.size(); }
    std::vector<Entry> m_entries;
    size_t m_cursor = 0;
    int64_t m_totalSize = 0;
    int64_t m_doneSize = 0;
    int64_t m_doneCount = 0;
};

class CImplArchiveBackupSrcLocal final
    : public TArchBackupObject<IArchiveBackupSrc, IArchiveBackupSrcLocal, IID_IArchiveBackupSrc,
                               IID_IArchiveBackupSrcLocal> {
public:
    static constexpr int32_t Batch = 100;
    CImplArchiveBackupSrcLocal(IArchiveFactory* factory, IFrameAllocator* allocator);
    ~CImplArchiveBackupSrcLocal() override;

    int32_t SelectChannel(int32_t channel, int32_t value) noexcept override;
    int32_t IsSelected(int32_t channel) noexcept override;
    int32_t NoneSelected() noexcept override;
    int32_t SetFrom(int64_t time) noexcept override { return setBound(m_from, time); }
    int32_t SetTo(int64_t time) noexcept override { return setBound(m_to, time); }
    int64_t GetFrom() noexcept override { return m_from; }
    int64_t GetTo() noexcept override { return m_to; }
    void SetMode(int32_t mode) noexcept override;
    int32_t GetMode() noexcept override { return m_mode; }
    int32_t Open(IBackupNotify* notify, int32_t id, IAppLog* log) noexcept override;
    int32_t IsOpen() noexcept override;
    int32_t IsGrowing() noexcept override;
    int64_t OldestTime() noexcept override;
    int64_t NewestTime() noexcept override;
    int32_t HasData(int32_t channel) noexcept override;
    int32_t GetChannelName(int32_t channel, char16_t** out) noexcept override;
    int32_t GetChannelParam(int32_t channel, const char* key, char16_t** out) noexcept override;
    int32_t CollectFiles(IBackupNotify* notify, int32_t id) noexcept override;
    int32_t DeleteFile(const FILE_STRUCT* file, IBackupNotify* notify, int32_t id) noexcept override;
    int32_t Ping(int32_t ignored, IBackupNotify* notify, int32_t id) noexcept override;
    int32_t GetFilePath(const FILE_STRUCT* file, char16_t** out) noexcept override;
    void Reserved() noexcept override {}
    IArchiveBackupFiles* Files() noexcept override { return m_files.get(); }
    void Close() noexcept override;

    CImplArchiveStorage& Storage() { return *m_storage; }

private:
    void folderChanged() noexcept override;
    // A new bound of the span: the collected files no longer hold when it moves.
    int32_t setBound(int64_t& bound, int64_t time) noexcept;
    int32_t collect();
    int32_t collectChannel(int32_t channel);
    void add(const FILE_STRUCT& row);

    std::vector<int32_t> m_selection;
    int64_t m_from = 0;
    int64_t m_to = 0;
    int32_t m_mode = 0;
    std::unique_ptr<CImplArchiveStorage> m_storage;
    std::unique_ptr<CImplArchiveBackupFiles> m_files;
};

// What both destinations share: the channel names as the channel parameter "NAME", and the files of
// the "backup" folder of the program's folder, counted and copied with the option (the split
// destination copies them always).
class CArchBackupDstBase
    : public TArchBackupObject<IArchiveBackupDst, IArchiveBackupDstLocal, IID_IArchiveBackupDst,
                               IID_IArchiveBackupDstLocal> {
public:
    int64_t BackupFolderSize() noexcept override;
    int32_t SetChannelName(int32_t channel, const char16_t* name) noexcept override;
    int32_t CopyBackupFolder(IBackupNotify* notify, int32_t id) noexcept override;

    // The folder whose "backup" folder is copied (the program's folder by default).
    void SetProgramFolder(const std::string& folder) { m_programFolder = folder; }

protected:
    explicit CArchBackupDstBase(const char* logPrefix);
    // Where the "backup" folder's files go; false: nowhere.
    virtual bool backupTarget(std::string& folder) = 0;

    std::string m_programFolder;
};

class CImplArchiveBackupDstLocal final : public CArchBackupDstBase {
public:
    CImplArchiveBackupDstLocal(IArchiveFactory* factory, IFrameAllocator* allocator);
    ~CImplArchiveBackupDstLocal() override;

    int32_t Open(IBackupNotify* notify, int32_t id, IAppLog* log) noexcept override;
    int32_t IsOpen() noexcept override;
    int64_t FreeSpace() noexcept override;
    int32_t SetChannelParam(int32_t channel, const char* key, const char16_t* value) noexcept override;
    int32_t CopyFile(const FILE_STRUCT* file, const char16_t* source, int32_t* started, IBackupNotify* notify,
                     int32_t id) noexcept override;
    void Close() noexcept override;

    CImplArchiveStorage& Storage() { return *m_storage; }

private:
    void folderChanged() noexcept override;
    bool backupTarget(std::string& folder) override;

    std::unique_ptr<CImplArchiveStorage> m_storage;
};

// Rewrites media files segment by segment into the folders "1" and "2" of the destination; a
// channel whose time runs backwards goes on in "2", so each folder's timeline only goes forward.
class CImplArchiveBackupDstSplit final : public CArchBackupDstBase {
public:
    CImplArchiveBackupDstSplit();

    int32_t Open(IBackupNotify* notify, int32_t id, IAppLog* log) noexcept override;
    int32_t IsOpen() noexcept override { return m_open; }
    int64_t FreeSpace() noexcept override;
    int32_t SetChannelParam(int32_t channel, const char* key, const char16_t* value) noexcept override;
    int32_t CopyFile(const FILE_STRUCT* file, const char16_t* source, int32_t* started, IBackupNotify* notify,
                     int32_t id) noexcept override;
    void Close() noexcept override;

private:
    struct ChannelState {
        int64_t last = 0;
        int32_t part = 0;
    };
    void folderChanged() noexcept override { m_open = 0; }
    bool backupTarget(std::string& folder) override;
    int32_t copySegments(const FILE_STRUCT& file, const std::string& source, int32_t part, int32_t a, int32_t b);

    int32_t m_open = 0;
    std::string m_parts[2];
    std::map<int32_t, ChannelState> m_states;
};

// Sum of the sizes of the files (not folders) directly in `folder`.
int64_t FolderFilesSize(const std::string& folder);

} // namespace strongbox

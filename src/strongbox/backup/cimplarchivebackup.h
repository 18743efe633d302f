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

class CImplArchiveBackupSrcLocal final : public TObject<IArchiveBackupSrc>, public IArchiveBackupSrcLocal,
                                         public IArchive {
public:
    static constexpr int32_t Batch = 100;
    CImplArchiveBackupSrcLocal(IArchiveFactory* factory, IFrameAllocator* allocator);
    ~CImplArchiveBackupSrcLocal() override;

    HRESULT QueryInterface(const GUID& iid, void** out) noexcept override
    {
        return TObject<IArchiveBackupSrc>::QueryInterface(iid, out);
    }
    uint32_t AddRef() noexcept override { return TObject<IArchiveBackupSrc>::AddRef(); }
    uint32_t Release() noexcept override { return TObject<IArchiveBackupSrc>::Release(); }

    int32_t SelectChannel(int32_t channel, int32_t value) noexcept override;
    int32_t IsSelected(int32_t channel) noexcept override;
    int32_t NoneSelected() noexcept override;
    int32_t SetFrom(int64_t time) noexcept override;
    int32_t SetTo(int64_t time) noexcept override;
    int64_t GetFrom() noexcept override { return m_from; }
    int64_t GetTo() noexcept override { return m_to; }
    void SetMode(int32_t mode) noexcept override;
    int32_t GetMode() noexcept override { return m_mode; }
    void SetOption(int32_t option) noexcept override { m_option = option; }
    int32_t GetOption() noexcept override { return m_option; }
    int32_t Open(IBackupNotify* notify, int32_t id, IAppLog* log) noexcept override;
    int32_t IsOpen() noexcept override;
    int32_t IsBusy() noexcept override { return m_progress.Running(); }
    int32_t IsGrowing() noexcept override;
    void Cancel() noexcept override { m_progress.Cancel(); }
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
    HRESULT _QueryInterface(const GUID& iid, void** out) noexcept override;

    void SetFolder(const char16_t* folder) noexcept override;
    const char16_t* GetFolder() noexcept override { return m_folder.c_str(); }

    CImplArchiveStorage& Storage() { return *m_storage; }

private:
    int32_t collect();
    int32_t collectChannel(int32_t channel);
    void add(const FILE_STRUCT& row);
    void say(const std::string& text);

    std::u16string m_folder;
    std::vector<int32_t> m_selection;
    int64_t m_from = 0;
    int64_t m_to = 0;
    int32_t m_mode = 0;
    int32_t m_option = 0;
    IAppLog* m_log = nullptr;
    std::unique_ptr<CImplArchiveStorage> m_storage;
    std::unique_ptr<CImplArchiveBackupFiles> m_files;
    CArchBackupProgress m_progress;
};

class CImplArchiveBackupDstLocal final : public TObject<IArchiveBackupDst>, public IArchiveBackupDstLocal,
                                         public IArchive {
public:
    CImplArchiveBackupDstLocal(IArchiveFactory* factory, IFrameAllocator* allocator);
    ~CImplArchiveBackupDstLocal() override;

    HRESULT QueryInterface(const GUID& iid, void** out) noexcept override
    {
        return TObject<IArchiveBackupDst>::QueryInterface(iid, out);
    }
    uint32_t AddRef() noexcept override { return TObject<IArchiveBackupDst>::AddRef(); }
    uint32_t Release() noexcept override { return TObject<IArchiveBackupDst>::Release(); }

    int32_t Open(IBackupNotify* notify, int32_t id, IAppLog* log) noexcept override;
    int32_t IsOpen() noexcept override;
    int32_t IsBusy() noexcept override { return m_progress.Running(); }
    void SetOption(int32_t option) noexcept override { m_option = option; }
    int32_t GetOption() noexcept override { return m_option; }
    void Cancel() noexcept override { m_progress.Cancel(); }
    int64_t FreeSpace() noexcept override;
    int64_t BackupFolderSize() noexcept override;
    int32_t SetChannelName(int32_t channel, const char16_t* name) noexcept override;
    int32_t SetChannelParam(int32_t channel, const char* key, const char16_t* value) noexcept override;
    int32_t CopyFile(const FILE_STRUCT* file, const char16_t* source, int32_t* started, IBackupNotify* notify,
                     int32_t id) noexcept override;
    int32_t CopyBackupFolder(IBackupNotify* notify, int32_t id) noexcept override;
    void Close() noexcept override;
    HRESULT _QueryInterface(const GUID& iid, void** out) noexcept override;

    void SetFolder(const char16_t* folder) noexcept override;
    const char16_t* GetFolder() noexcept override { return m_folder.c_str(); }

    // The folder whose "backup" folder is copied (the program's folder by default).
    void SetProgramFolder(const std::string& folder) { m_programFolder = folder; }
    CImplArchiveStorage& Storage() { return *m_storage; }

private:
    void say(const std::string& text);

    std::u16string m_folder;
    IAppLog* m_log = nullptr;
    int32_t m_option = 0;
    std::string m_programFolder;
    std::unique_ptr<CImplArchiveStorage> m_storage;
    CArchBackupProgress m_progress;
};

// Rewrites media files segment by segment into the folders "1" and "2" of the destination; a
// channel whose time runs backwards goes on in "2", so each folder's timeline only goes forward.
class CImplArchiveBackupDstSplit final : public TObject<IArchiveBackupDst>, public IArchiveBackupDstLocal,
                                         public IArchive {
public:
    CImplArchiveBackupDstSplit();

    HRESULT QueryInterface(const GUID& iid, void** out) noexcept override
    {
        return TObject<IArchiveBackupDst>::QueryInterface(iid, out);
    }
    uint32_t AddRef() noexcept override { return TObject<IArchiveBackupDst>::AddRef(); }
    uint32_t Release() noexcept override { return TObject<IArchiveBackupDst>::Release(); }

    int32_t Open(IBackupNotify* notify, int32_t id, IAppLog* log) noexcept override;
    int32_t IsOpen() noexcept override { return m_open; }
    int32_t IsBusy() noexcept override { return m_progress.Running(); }
    void SetOption(int32_t option) noexcept override { m_option = option; }
    int32_t GetOption() noexcept override { return m_option; }
    void Cancel() noexcept override { m_progress.Cancel(); }
    int64_t FreeSpace() noexcept override;
    int64_t BackupFolderSize() noexcept override;
    int32_t SetChannelName(int32_t channel, const char16_t* name) noexcept override;
    int32_t SetChannelParam(int32_t channel, const char* key, const char16_t* value) noexcept override;
    int32_t CopyFile(const FILE_STRUCT* file, const char16_t* source, int32_t* started, IBackupNotify* notify,
                     int32_t id) noexcept override;
    int32_t CopyBackupFolder(IBackupNotify* notify, int32_t id) noexcept override;
    void Close() noexcept override;
    HRESULT _QueryInterface(const GUID& iid, void** out) noexcept override;

    void SetFolder(const char16_t* folder) noexcept override;
    const char16_t* GetFolder() noexcept override { return m_folder.c_str(); }
    void SetProgramFolder(const std::string& folder) { m_programFolder = folder; }

private:
    struct ChannelState {
        int64_t last = 0;
        int32_t part = 0;
    };
    void say(const std::string& text);
    int32_t copySegments(const FILE_STRUCT& file, const std::string& source, int32_t part, int32_t a, int32_t b);

    std::u16string m_folder;
    IAppLog* m_log = nullptr;
    int32_t m_option = 0;
    int32_t m_open = 0;
    std::string m_parts[2];
    std::string m_programFolder;
    std::map<int32_t, ChannelState> m_states;
    CArchBackupProgress m_progress;
};

// Sum of the sizes of the files (not folders) directly in `folder`.
int64_t FolderFilesSize(const std::string& folder);

} // namespace strongbox

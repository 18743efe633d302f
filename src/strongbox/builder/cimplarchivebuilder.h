#pragma once

// The administration object of a location: opens it for writing without recording, adds and
// removes data paths, and sets how many megabytes of media files each path holds, preallocating
// free media files or deleting files to get there.

#include <memory>
#include <string>
#include <vector>

#include <strongbox/sbarchive.h>

#include "base/cobject.h"
#include "location/carchlocation.h"

namespace strongbox {

// Files of one data path with the running total of their sizes.
class CArchBuilderFileList {
public:
    struct Entry {
        int64_t size;
        IArchive::FILE_STRUCT file;
    };
    void Add(int64_t size, const IArchive::FILE_STRUCT& file);
    void RemoveAt(size_t i);
    const Entry& At(size_t i) const { return m_entries[i]; }
    size_t Count() const { return m_entries.size(); }
    int64_t TotalBytes() const { return m_total; }
    int64_t TotalMb() const { return (m_total + 0xFFFFF) / 0x100000; }
    int64_t LargestFreeTime() const; // largest time below 1900-01-01, 0 when none
    int32_t LargestFolder() const;
    void SortByTime();

private:
    std::vector<Entry> m_entries;
    int64_t m_total = 0;
};

class CImplArchiveBuilder final : public TObject<IArchiveBuilder> {
public:
    static constexpr int32_t FilesPerFolder = 500;

    CImplArchiveBuilder(IArchiveFactory* factory, IFrameAllocator* allocator);
    ~CImplArchiveBuilder() override;

    int32_t SetProgress(IProgressCallback* progress) noexcept override;
    int32_t Open(const char* folder, int32_t create, IAppLog* log) noexcept override;
    int32_t Close() noexcept override;
    int32_t IsOpen() noexcept override { return m_open; }
    void SetType(int32_t type) noexcept override { m_location.SetType(type); }
    int32_t GetType() noexcept override { return m_location.Type(); }
    void SetDays(int32_t days) noexcept override { m_location.SetDays(days); }
    int32_t GetDays() noexcept override { return m_location.Days(); }
    void SetPreallocated(int32_t on) noexcept override { m_location.SetPreallocated(on); }
    int32_t GetPreallocated() noexcept override { return m_location.Preallocated(); }
    int32_t AddPath(const char* path) noexcept override;
    int32_t DeletePath(const char* path) noexcept override;
    int32_t SetPathSize(const char* path, int64_t sizeMb, int32_t quick) noexcept override;
    int32_t GetPathSizeInfo(const char* path, int64_t sizeMb, int64_t* total, int64_t* toDelete) noexcept override;
    IArchiveLocationPaths* Paths() noexcept override { return m_location.Paths(); }
    IArchiveFactory* Factory() noexcept override { return m_factory; }
    HRESULT _QueryInterface(const GUID& iid, void** out) noexcept override;

    // The folder whose kols.ini gives "archive.file_size_mb" (the program's folder by default).
    void SetSettingsFolder(const std::string& folder) { m_settingsFolder = folder; }
    // "archive.file_size_mb", read afresh; values below 1 count as 32.
    int32_t FileSizeMb();
    CArchLocation& Location() { return m_location; }

private:
    void log(const std::string& text, bool prefix = true);
    // Logs a failure that leaves the index out of step with the files: the marker stays.
    void failed(const std::string& text, bool prefix = true);
    // Notes an operation's result; every nonzero one but a refusal before any change leaves the
    // marker for the next open's rebuild.
    int32_t outcome(int32_t status);
    // A refusal before anything changed: the index stays in step, the marker the open's own.
    int32_t refused(int32_t status);
    int32_t addPath(const char* path) noexcept;
    int32_t deletePath(const char* path) noexcept;
    int32_t setPathSize(const char* path, int64_t sizeMb, int32_t quick) noexcept;
    bool progress(int64_t position, int64_t minimum, int64_t maximum);
    int32_t createFileList(int32_t index, CArchBuilderFileList& list);
    int32_t fileAddPath(const std::string& path);
    int32_t fileSetSize(int32_t index, int64_t sizeMb);
    int32_t delFilePath(int32_t index);
    int32_t indexFiles(const CArchBuilderFileList& list);
    int32_t delFiles(const CArchBuilderFileList& list);
    int32_t deleteInvalidFiles(CArchBuilderFileList& list, int32_t fileSizeMb);
    int32_t deleteFiles(CArchBuilderFileList& list, int64_t sizeMb);
    int32_t createFiles(CArchBuilderFileList& list, int32_t index, int64_t sizeMb, bool quick);
    int32_t preallocate(const std::string& name, int32_t fileSizeMb, bool quick, int64_t i, int64_t count);
    bool indexAdd(const IArchive::FILE_STRUCT& file, const std::string& name);
    bool indexDelete(const IArchive::FILE_STRUCT& file, const std::string& name, bool deleteFile);
    // 0 when the path's lock is ours, -2 for a missing folder (or a name too long for one), -5 when
    // another opener holds it, -1 with the system's error for any other failure.
    int32_t lockPath(CArchPathLock& lock);
    // The common start of the resize operations: the named path, trimmed, locked (the lock stays
    // with the caller for the rest of the operation), found in the path list and its files listed.
    int32_t openPathFiles(const std::string& given, std::unique_ptr<CArchPathLock>& lock, int32_t& index,
                          CArchBuilderFileList& list);

    int32_t m_open = 0;
    // The unclean-close marker was made by this open (none was there) and every operation since
    // kept the index in step: the close removes it, so that the next open sees no unfinished work.
    bool m_ownMarker = false;
    // The last operation refused its input before changing anything: the index owes no rebuild.
    bool m_untouched = false;
    std::string m_folder;
    IArchiveFactory* m_factory;
    IProgressCallback* m_progress = nullptr;
    std::string m_settingsFolder;
    CArchLocation m_location;
};

} // namespace strongbox

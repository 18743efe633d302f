#pragma once

// Outside access to an archive without the recording machinery: the media files of an open,
// growing archive (where a new one goes, its name, adding, deleting and protecting it), and the
// settings, paths and media-file count of an archive folder read without opening it.

#include <mutex>
#include <string>

#include <strongbox/sbarchive.h>

#include "base/cobject.h"
#include "location/carchlocationpaths.h"

namespace strongbox {

class CArchLocation;
class CImplArchiveStatistics;

class CImplArchiveFiles final : public TObject<IArchiveFiles>, public IArchive {
public:
    CImplArchiveFiles(CArchLocation* location, CImplArchiveStatistics* statistics);

    int32_t IsGrowing() noexcept override;
    int64_t FreeSpace() noexcept override;
    int32_t PrepareFile(const FILE_STRUCT* in, FILE_STRUCT* out) noexcept override;
    int32_t FileName(const FILE_STRUCT* file, char* buffer) noexcept override;
    int32_t FilePath(const FILE_STRUCT* file, char* buffer) noexcept override;
    int32_t AddFile(const FILE_STRUCT* file) noexcept override;
    int32_t DeleteFile(const FILE_STRUCT* file) noexcept override;
    int32_t SetFlags(const FILE_STRUCT* file, int32_t flags) noexcept override;
    HRESULT _QueryInterface(const GUID& iid, void** out) noexcept override;

private:
    std::mutex m_lock;
    CArchLocation* m_location;
    CImplArchiveStatistics* m_statistics;
};

class CImplArchiveInfo final : public TObject<IArchiveInfo>, public IArchive {
public:
    explicit CImplArchiveInfo(IArchiveFactory* factory) : m_factory(factory) {}

    int32_t Load(const char* folder) noexcept override;
    int32_t GetType() noexcept override { return m_type; }
    int32_t GetDays() noexcept override { return m_days; }
    int32_t GetPreallocated() noexcept override { return m_preallocated; }
    IArchiveLocationPaths* Paths() noexcept override { return &m_paths; }
    int32_t Scan(const char* folder, uint32_t* count, int64_t* bytes, IProgressCallback* progress) noexcept override;
    IArchiveFactory* Factory() noexcept override { return m_factory; }
    HRESULT _QueryInterface(const GUID& iid, void** out) noexcept override;

private:
    int32_t scan(const std::string& folder, uint32_t& count, int64_t& bytes, IProgressCallback* progress, int depth);

    IArchiveFactory* m_factory;
    int32_t m_type = 0;
    int32_t m_days = 0;
    int32_t m_preallocated = 0;
    std::string m_folder;
    CArchLocationPaths m_paths;
};

} // namespace strongbox

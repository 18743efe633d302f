#include "files/cimplarchivefiles.h"

#include <cstring>
#include <mutex>

#include "files.h"
#include "ini.h"
#include "location/carchlocation.h"
#include "location/carchlocationfiles.h"
#include "location/carchmasterfile.h"
#include "media/sblayout.h"
#include "prealloc.h"
#include "stats/cimplarchivestatistics.h"

namespace strongbox {

namespace {
constexpr size_t NameBuffer = 260;
// Folders nested deeper than this are not followed (a loop through bind mounts would never end).
constexpr int MaxDepth = 64;

int32_t copyOut(const std::string& text, char* buffer)
{
    if (!buffer || text.empty() || text.size() >= NameBuffer)
        return 0;
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return 1;
}
} // namespace

CImplArchiveFiles::CImplArchiveFiles(CArchLocation* location, CImplArchiveStatistics* statistics)
    : m_location(location), m_statistics(statistics)
{
}

HRESULT CImplArchiveFiles::_QueryInterface(const GUID& iid, void** out) noexcept
{
    return answerQuery(static_cast<IArchiveFiles*>(this), iid, out, {IID_IUnknown, IID_IArchiveFiles});
}

int32_t CImplArchiveFiles::IsGrowing() noexcept { return m_location->Preallocated() ? 0 : 1; }

int64_t CImplArchiveFiles::FreeSpace() noexcept
{
    std::lock_guard<std::mutex> g(m_lock);
    if (m_location->Preallocated() || !m_statistics)
        return 0;
    m_statistics->Refresh();
    return m_statistics->FreeBytes();
}

int32_t CImplArchiveFiles::PrepareFile(const FILE_STRUCT* in, FILE_STRUCT* out) noexcept
{
    std::lock_guard<std::mutex> g(m_lock);
    if (!in || !out || m_location->Preallocated())
        return 0;
    *out = *in;
    out->path = m_location->BestPath();
    out->folder = 0;
    return 1;
}

int32_t CImplArchiveFiles::FileName(const FILE_STRUCT* file, char* buffer) noexcept
{
    if (!file)
        return 0;
    try {
        return copyOut(vsd::FileName(file->channel, file->time), buffer);
    } catch (...) {
        return 0;
    }
}

int32_t CImplArchiveFiles::FilePath(const FILE_STRUCT* file, char* buffer) noexcept
{
    if (!file)
        return 0;
    try {
        return copyOut(m_location->FileName(*file), buffer);
    } catch (...) {
        return 0;
    }
}

int32_t CImplArchiveFiles::AddFile(const FILE_STRUCT* file) noexcept
{
    std::lock_guard<std::mutex> g(m_lock);
    if (m_location->Preallocated())
        return StatusPreallocatedOnly;
    if (!file)
        return StatusNotFound;
    try {
        std::string path = m_location->FileName(*file);
        if (path.empty() || !archiveos::exists(path))
            return StatusNotFound;
        if (m_location->Index()->AddFiles(file, 1, nullptr) != 1)
            return StatusIndexNotUpdated;
        m_location->AddToMaps(*file, path);
        return StatusOk;
    } catch (...) {
        return StatusSystemError;
    }
}

int32_t CImplArchiveFiles::DeleteFile(const FILE_STRUCT* file) noexcept
{
    std::lock_guard<std::mutex> g(m_lock);
    if (m_location->Preallocated())
        return StatusPreallocatedOnly;
    if (!file)
        return StatusNotFound;
    try {
        // Its pass is told by its row among the channel's: asked before the row goes.
        const bool later = m_location->BegunInLaterPass(*file);
        // Between the row and the file, the repair in place would list the file again.
        std::lock_guard<std::mutex> changing(m_location->FileChangeLock());
        if (m_location->Index()->DeleteFiles(file, 1, nullptr) != 1)
            return StatusIndexNotUpdated;
        std::string path = m_location->FileName(*file);
        m_location->RemoveFromMaps(*file, path, later);
        archiveos::makePlain(path);
        archiveos::deleteFile(path);
        return StatusOk;
    } catch (...) {
        return StatusSystemError;
    }
}

int32_t CImplArchiveFiles::SetFlags(const FILE_STRUCT* file, int32_t flags) noexcept
{
    std::lock_guard<std::mutex> g(m_lock);
    if (!file)
        return StatusIndexNotUpdated;
    try {
        FILE_STRUCT r = *file;
        r.flags = flags;
        if (m_location->Index()->SetFlags(&r, 1) != 1)
            return StatusIndexNotUpdated;
        archiveos::setReadOnly(m_location->FileName(r), (flags & 1) != 0);
        return StatusOk;
    } catch (...) {
        return StatusSystemError;
    }
}

HRESULT CImplArchiveInfo::_QueryInterface(const GUID& iid, void** out) noexcept
{
    return answerQuery(static_cast<IArchiveInfo*>(this), iid, out, {IID_IUnknown, IID_IArchiveInfo});
}

int32_t CImplArchiveInfo::Load(const char* folder) noexcept
{
    try {
        m_type = m_days = 0;
        m_folder = folder ? folder : "";
        m_paths.Clear();
        CArchMasterFile master;
        if (m_folder.empty() || master.Open(m_folder, false, false) != StatusOk)
            return 0;
        std::string ini = CArchLocationFiles::IniFile(m_folder);
        m_type = archiveos::iniReadInt(ini, "LOCATION", "TYPE", 0);
        m_days = archiveos::iniReadInt(ini, "LOCATION", "DAYS", 0);
        m_preallocated = archiveos::iniReadInt(ini, "LOCATION", "PREALLOCATED", 0);
        m_paths.SetLocationFolder(m_folder);
        m_paths.Load(master);
        master.Close();
        return 1;
    } catch (...) {
        return 0;
    }
}

int32_t CImplArchiveInfo::Scan(const char* folder, uint32_t* count, int64_t* bytes, IProgressCallback* progress) noexcept
{
    if (!folder || !count || !bytes)
        return StatusOk;
    try {
        return scan(folder, *count, *bytes, progress, 0);
    } catch (...) {
        return StatusSystemError;
    }
}

int32_t CImplArchiveInfo::scan(const std::string& folder, uint32_t& count, int64_t& bytes, IProgressCallback* progress,
                               int depth)
{
    std::vector<archiveos::FolderEntry> entries;
    if (!archiveos::listFolder(folder, entries))
        return StatusOk;
    for (const auto& e : entries) {
        if (e.name == "." || e.name == "..")
            continue;
        if (e.folder) {
            if (depth < MaxDepth && scan(folder + "/" + e.name, count, bytes, progress, depth + 1) == StatusCancelled)
                return StatusCancelled;
            continue;
        }
        if (e.name.size() >= 4 && e.name.compare(e.name.size() - 4, 4, ".vsd") == 0) {
            bytes += e.size;
            ++count;
            if (progress && progress->Progress(1, count, 0, 0) == 0)
                return StatusCancelled;
        }
    }
    return StatusOk;
}

} // namespace strongbox

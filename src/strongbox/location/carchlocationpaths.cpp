#include "carchlocationpaths.h"

#include <algorithm>
#include <cstring>

#include "carchlocationfiles.h"
#include "guid.h"
#include "maps/cimplarchivemap.h"
#include "media/sblayout.h"
#include "text.h"

namespace strongbox {

namespace {
constexpr size_t kFolderBuffer = 260;

void copyOut(const std::string& text, char* buffer)
{
    if (!buffer)
        return;
    std::memset(buffer, 0, kFolderBuffer);
    std::memcpy(buffer, text.data(), std::min(text.size(), kFolderBuffer - 1));
}

std::string withoutTrailingSeparators(std::string s)
{
    while (!s.empty() && (s.back() == '/' || s.back() == '\\'))
        s.pop_back();
    return s;
}
} // namespace

std::string trimBlanks(const std::string& s)
{
    const char* blanks = " \t\r\n\v\f";
    size_t b = s.find_first_not_of(blanks);
    if (b == std::string::npos)
        return std::string();
    size_t e = s.find_last_not_of(blanks);
    return s.substr(b, e - b + 1);
}

GUID CArchPathIdentity::Get(bool createOnlyInMemory)
{
    std::lock_guard<std::mutex> lock(m_lock);
    GUID id = CArchLocationFiles::ReadPathId(m_folder);
    if (!archiveos::isNilGuid(id))
        return id;
    if (createOnlyInMemory)
        return archiveos::newGuid();
    return CArchLocationFiles::EnsurePathId(m_folder);
}

bool CArchPathLock::Lock()
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_handle.fd != -1)
        return true;
    return CArchLocationFiles::LockPath(m_folder, m_handle);
}

bool CArchPathLock::Unlock()
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_handle.fd == -1)
        return false;
    CArchLocationFiles::UnlockPath(m_handle);
    return true;
}

bool CArchPathLock::Locked()
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_handle.fd != -1;
}

CArchPath::CArchPath(std::string folder, int64_t sizeMb)
    : m_folder(std::move(folder)), m_size(sizeMb), m_identity(m_folder), m_writeLock(m_folder)
{
}

int64_t CArchPath::Size()
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_size;
}

void CArchPath::SetSize(int64_t sizeMb)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_size = sizeMb;
}

uint64_t CArchPath::VolumeId() const { return archiveos::volumeId(m_folder); }

int64_t CArchPath::FreeSpace()
{
    archiveos::setLastError(0);
    int64_t bytes = archiveos::freeSpace(m_folder);
    if (bytes == 0 && archiveos::lastError() != 0)
        return -1;
    return bytes / 1024;
}

int32_t CArchLocationPaths::LocationFolder(char* buffer) noexcept
{
    std::lock_guard<std::mutex> lock(m_lock);
    copyOut(m_folder, buffer);
    return 1;
}

int32_t CArchLocationPaths::Count() noexcept
{
    std::lock_guard<std::mutex> lock(m_lock);
    return int32_t(m_paths.size());
}

int64_t CArchLocationPaths::Size(int32_t index) noexcept
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (index < 0 || size_t(index) >= m_paths.size())
        return 0;
    return m_paths[size_t(index)]->Size();
}

void CArchLocationPaths::Folder(int32_t index, char* buffer) noexcept
{
    std::lock_guard<std::mutex> lock(m_lock);
    bool inside = index >= 0 && size_t(index) < m_paths.size();
    copyOut(inside ? m_paths[size_t(index)]->Folder() : std::string(), buffer);
}

HRESULT CArchLocationPaths::_QueryInterface(const GUID& iid, void** out) noexcept
{
    return answerQuery(static_cast<IArchiveLocationPaths*>(this), iid, out, {IID_IUnknown, IID_IArchiveLocationPaths});
}

bool CArchLocationPaths::Add(const std::string& folder, int64_t sizeMb)
{
    std::string f = trimBlanks(folder);
    std::lock_guard<std::mutex> lock(m_lock);
    if (f.empty())
        return false;
    for (const auto& p : m_paths)
        if (p->Folder() == f)
            return false;
    m_paths.push_back(std::make_unique<CArchPath>(f, sizeMb));
    return true;
}

bool CArchLocationPaths::Remove(int32_t index)
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (index < 0 || size_t(index) >= m_paths.size())
        return false;
    m_paths.erase(m_paths.begin() + index);
    return true;
}

void CArchLocationPaths::Clear()
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_paths.clear();
}

bool CArchLocationPaths::Contains(const std::string& folder) { return Find(folder) >= 0; }

int32_t CArchLocationPaths::Find(const std::string& folder)
{
    std::string f = trimBlanks(folder);
    std::lock_guard<std::mutex> lock(m_lock);
    for (size_t i = 0; i < m_paths.size(); ++i)
        if (m_paths[i]->Folder() == f)
            return int32_t(i);
    return -1;
}

CArchPath* CArchLocationPaths::At(int32_t index)
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (index < 0 || size_t(index) >= m_paths.size())
        return nullptr;
    return m_paths[size_t(index)].get();
}

void CArchLocationPaths::SetLocationFolder(const std::string& folder)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_folder = folder;
}

std::string CArchLocationPaths::GetLocationFolder()
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_folder;
}

std::vector<ArchPathEntry> CArchLocationPaths::Entries()
{
    std::lock_guard<std::mutex> lock(m_lock);
    std::vector<ArchPathEntry> out;
    for (const auto& p : m_paths) {
        ArchPathEntry e;
        e.folder = p->Folder();
        e.sizeMb = p->Size();
        out.push_back(e);
    }
    return out;
}

bool CArchLocationPaths::Load(CArchMasterFile& master)
{
    std::vector<ArchPathEntry> entries;
    if (master.Read(false, entries) != 0)
        return false;
    Clear();
    for (const auto& e : entries)
        Add(e.folder, e.sizeMb);
    return true;
}

bool CArchLocationPaths::Save(CArchMasterFile& master) { return master.Write(Entries()); }

CArchPathComposer::CArchPathComposer(CArchLocationPaths& paths)
{
    for (const auto& e : paths.Entries())
        m_folders.push_back(withoutTrailingSeparators(e.folder));
}

CArchPathComposer::CArchPathComposer(std::vector<std::string> folders)
{
    for (auto& f : folders)
        m_folders.push_back(withoutTrailingSeparators(std::move(f)));
}

std::string CArchPathComposer::Path(int32_t index) const
{
    if (index < 0 || size_t(index) >= m_folders.size())
        return std::string();
    return m_folders[size_t(index)];
}

std::string CArchPathComposer::DataFolder(int32_t index) const
{
    std::string p = Path(index);
    return p.empty() ? p : p + "/data";
}

std::string CArchPathComposer::MediaFolder(int32_t index, int32_t folder) const
{
    if (folder > 0) {
        std::string data = DataFolder(index);
        if (data.empty() || folder > vsd::MaxFolder)
            return std::string();
        return data + "/" + vsd::FolderName(folder);
    }
    return Path(index);
}

std::string CArchPathComposer::FileName(const IArchive::FILE_STRUCT& record) const
{
    std::string p = Path(record.path);
    if (p.empty())
        return p;
    return vsd::FilePath(p, record.folder, record.channel, record.time);
}

CArchLocationMaps::CArchLocationMaps() : m_writers(100, nullptr) {}

CArchLocationMaps::~CArchLocationMaps() { dropWriters(); }

void CArchLocationMaps::dropWriters()
{
    for (auto*& w : m_writers) {
        if (w)
            w->Release();
        w = nullptr;
    }
    m_writers.assign(100, nullptr);
}

char16_t* CArchLocationMaps::MapsFolder() noexcept
{
    std::lock_guard<std::mutex> lock(m_lock);
    std::u16string w = archiveos::utf8ToUtf16(m_folder);
    return sbSysAllocStringLen(w.data(), uint32_t(w.size()));
}

IArchiveMapWriter* CArchLocationMaps::MapWriter(int32_t channel) noexcept
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (channel < 0 || m_folder.empty())
        return nullptr;
    try {
        if (size_t(channel) >= m_writers.size())
            m_writers.resize(size_t(channel) + 1, nullptr);
        auto*& slot = m_writers[size_t(channel)];
        if (!slot) {
            slot = new CImplArchiveMapWriter(this, channel, m_folder, RefusedReport());
            slot->m_base.m_owned = 1;
            slot->AddRef();
        }
        return slot;
    } catch (...) {
        return nullptr;
    }
}

HRESULT CArchLocationMaps::_QueryInterface(const GUID& iid, void** out) noexcept
{
    return answerQuery(static_cast<IArchiveLocationMaps*>(this), iid, out, {IID_IUnknown, IID_IArchiveLocationMaps});
}

void CArchLocationMaps::SetFolder(const std::string& folder)
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (folder == m_folder)
        return;
    m_folder = folder;
    dropWriters();
}

std::string CArchLocationMaps::GetFolder()
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_folder;
}

void CArchLocationMaps::SetRefusedLog(std::function<void(const std::string& line)> log)
{
    std::lock_guard<std::mutex> lock(m_refusedLock);
    m_refusedLog = std::move(log);
}

std::function<void(const std::string& path)> CArchLocationMaps::RefusedReport()
{
    return [this](const std::string& path) { noteRefused(path); };
}

void CArchLocationMaps::noteRefused(const std::string& path)
{
    // Planted names are outside input: past this many, the rest go unsaid rather than fill memory.
    constexpr size_t MaxSaid = 1024;
    std::function<void(const std::string&)> log;
    {
        std::lock_guard<std::mutex> lock(m_refusedLock);
        if (!m_refusedLog || m_refusedSaid.size() >= MaxSaid || !m_refusedSaid.insert(path).second)
            return;
        log = m_refusedLog;
    }
    log("Skipping day map. A link or a second name: " + path);
}

size_t CArchLocationMaps::SlotCount()
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_writers.size();
}

} // namespace strongbox

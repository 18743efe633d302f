#pragma once

// The data paths of a location (each with its size, identity file path.vid and lock file
// path.vlock), the composer that names a file record's media file, and the per-channel day-map
// writers of the location.

#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include <strongbox/sbarchive.h>

#include "base/cobject.h"
#include "carchmasterfile.h"
#include "files.h"

namespace strongbox {

class CImplArchiveMapWriter;

// path.vid of a folder: the storing form writes a new GUID when the file holds none.
class CArchPathIdentity {
public:
    explicit CArchPathIdentity(std::string folder) : m_folder(std::move(folder)) {}
    GUID Get(bool createOnlyInMemory);

private:
    std::mutex m_lock;
    std::string m_folder;
};

// path.vlock of a folder: the held handle is the lock.
class CArchPathLock {
public:
    explicit CArchPathLock(std::string folder) : m_folder(std::move(folder)) {}
    ~CArchPathLock() { Unlock(); }
    CArchPathLock(const CArchPathLock&) = delete;
    CArchPathLock& operator=(const CArchPathLock&) = delete;
    bool Lock();
    bool Unlock();
    bool Locked();

private:
    std::mutex m_lock;
    std::string m_folder;
    archiveos::Handle m_handle;
};

class CArchPath {
public:
    CArchPath(std::string folder, int64_t sizeMb);
    const std::string& Folder() const { return m_folder; }
    int64_t Size();
    void SetSize(int64_t sizeMb);
    // Free bytes available to us on the folder's volume / 1024; -1 when the system cannot tell.
    int64_t FreeSpace();
    // The device of the folder's volume; 0 when the system cannot tell.
    uint64_t VolumeId() const;
    GUID Identity(bool createOnlyInMemory) { return m_identity.Get(createOnlyInMemory); }
    bool Lock() { return m_writeLock.Lock(); }
    bool Unlock() { return m_writeLock.Unlock(); }
    bool Locked() { return m_writeLock.Locked(); }

private:
    std::mutex m_lock;
    const std::string m_folder;
    int64_t m_size;
    CArchPathIdentity m_identity;
    CArchPathLock m_writeLock;
};

// Trims blanks (space, tab, CR, LF) at both ends.
std::string trimBlanks(const std::string& s);

class CArchLocationPaths : public TObject<IArchiveLocationPaths>, public IArchive {
public:
    CArchLocationPaths() = default;
    int32_t LocationFolder(char* buffer) noexcept override;
    int32_t Count() noexcept override;
    int64_t Size(int32_t index) noexcept override;
    void Folder(int32_t index, char* buffer) noexcept override;
    HRESULT _QueryInterface(const GUID& iid, void** out) noexcept override;

    // Refuses an empty folder (after trimming) and one already listed. Paths are compared as the
    // file system names them: with case.
    bool Add(const std::string& folder, int64_t sizeMb);
    bool Remove(int32_t index);
    void Clear();
    bool Contains(const std::string& folder);
    int32_t Find(const std::string& folder); // -1 when not listed
    CArchPath* At(int32_t index);
    void SetLocationFolder(const std::string& folder);
    std::string GetLocationFolder();
    std::vector<ArchPathEntry> Entries();
    bool Load(CArchMasterFile& master);
    bool Save(CArchMasterFile& master);

private:
    std::mutex m_lock;
    std::string m_folder;
    std::vector<std::unique_ptr<CArchPath>> m_paths;
};

// Names media files from file records over a snapshot of the path list.
class CArchPathComposer {
public:
    explicit CArchPathComposer(CArchLocationPaths& paths);
    explicit CArchPathComposer(std::vector<std::string> folders);
    std::string Path(int32_t index) const;
    std::string DataFolder(int32_t index) const;
    std::string MediaFolder(int32_t index, int32_t folder) const;
    std::string FileName(const IArchive::FILE_STRUCT& record) const;

private:
    std::vector<std::string> m_folders;
};

class CArchLocationMaps : public TObject<IArchiveLocationMaps>, public IArchive {
public:
    CArchLocationMaps();
    ~CArchLocationMaps() override;
    char16_t* MapsFolder() noexcept override;
    IArchiveMapWriter* MapWriter(int32_t channel) noexcept override;
    HRESULT _QueryInterface(const GUID& iid, void** out) noexcept override;

    // A different folder drops every writer of the earlier one.
    void SetFolder(const std::string& folder);
    std::string GetFolder();
    size_t SlotCount();

    // The line for a day map or day folder refused as a link or a second name goes to `log` once
    // a path: writers retry every second and readers read at every timeline scan.
    void SetRefusedLog(std::function<void(const std::string& line)> log);
    // What the location's day map readers and writers are given to tell a refused path.
    std::function<void(const std::string& path)> RefusedReport();

private:
    void dropWriters();
    void noteRefused(const std::string& path);
    std::mutex m_lock;
    std::string m_folder;
    std::vector<CImplArchiveMapWriter*> m_writers;
    std::mutex m_refusedLock;
    std::function<void(const std::string&)> m_refusedLog;
    std::set<std::string> m_refusedSaid;
};

} // namespace strongbox

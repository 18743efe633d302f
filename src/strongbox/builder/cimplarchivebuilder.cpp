#include "cimplarchivebuilder.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "files.h"
#include "guid.h"
#include "location/carchlocationfiles.h"
#include "media/sblayout.h"
#include "prealloc.h"
#include "settings/modulesettings.h"

namespace strongbox {

namespace {
constexpr int64_t Megabyte = 1048576;
constexpr const char* Prefix = "Builder:: ";

struct AlignedBuffer {
    AlignedBuffer(size_t alignment, size_t size) : p(static_cast<uint8_t*>(archiveos::allocAligned(alignment, size))) {}
    ~AlignedBuffer() { archiveos::freeAligned(p); }
    AlignedBuffer(const AlignedBuffer&) = delete;
    AlignedBuffer& operator=(const AlignedBuffer&) = delete;
    uint8_t* p;
};
} // namespace

void CArchBuilderFileList::Add(int64_t size, const IArchive::FILE_STRUCT& file)
{
    m_entries.push_back({size, file});
    m_total += size;
}

void CArchBuilderFileList::RemoveAt(size_t i)
{
    if (i >= m_entries.size())
        return;
    m_total -= m_entries[i].size;
    m_entries.erase(m_entries.begin() + long(i));
}

int64_t CArchBuilderFileList::LargestFreeTime() const
{
    int64_t t = 0;
    for (const auto& e : m_entries)
        if (e.file.time < FirstRealTime)
            t = std::max(t, e.file.time);
    return t;
}

int32_t CArchBuilderFileList::LargestFolder() const
{
    int32_t f = 0;
    for (const auto& e : m_entries)
        f = std::max(f, e.file.folder);
    return f;
}

void CArchBuilderFileList::SortByTime()
{
    std::stable_sort(m_entries.begin(), m_entries.end(),
                     [](const Entry& a, const Entry& b) { return a.file.time < b.file.time; });
}

CImplArchiveBuilder::CImplArchiveBuilder(IArchiveFactory* factory, IFrameAllocator* allocator)
    : m_factory(factory), m_settingsFolder(archiveos::programFolder()), m_location(allocator)
{
}

CImplArchiveBuilder::~CImplArchiveBuilder()
{
    m_location.IndexDb().Close();
    m_location.Close();
}

HRESULT CImplArchiveBuilder::_QueryInterface(const GUID& iid, void** out) noexcept
{
    return answerQuery(static_cast<IArchiveBuilder*>(this), iid, out, {IID_IUnknown, IID_IArchiveBuilder});
}

int32_t CImplArchiveBuilder::FileSizeMb()
{
    int32_t mb = readSettingIn(m_settingsFolder, "archive.file_size_mb", 32);
    // A size below one megabyte would divide by zero when files are counted.
    return mb < 1 ? 32 : mb;
}

void CImplArchiveBuilder::log(const std::string& text, bool prefix)
{
    m_location.Reporter().Line("%s%s", prefix ? Prefix : "", text.c_str());
}

void CImplArchiveBuilder::failed(const std::string& text, bool prefix)
{
    m_ownMarker = false;
    log(text, prefix);
}

int32_t CImplArchiveBuilder::outcome(int32_t status)
{
    if (status != StatusOk && !m_untouched)
        m_ownMarker = false;
    m_untouched = false;
    return status;
}

int32_t CImplArchiveBuilder::AddPath(const char* path) noexcept { return outcome(addPath(path)); }

int32_t CImplArchiveBuilder::DeletePath(const char* path) noexcept { return outcome(deletePath(path)); }

int32_t CImplArchiveBuilder::SetPathSize(const char* path, int64_t sizeMb, int32_t quick) noexcept
{
    return outcome(setPathSize(path, sizeMb, quick));
}

bool CImplArchiveBuilder::progress(int64_t position, int64_t minimum, int64_t maximum)
{
    return !m_progress || m_progress->Progress(1, position, minimum, maximum) != 0;
}

int32_t CImplArchiveBuilder::SetProgress(IProgressCallback* progress) noexcept
{
    m_progress = progress;
    return 0;
}

int32_t CImplArchiveBuilder::Open(const char* folder, int32_t create, IAppLog* sink) noexcept
{
    try {
        if (m_open) {
            log("Archive already open.");
            return StatusAlreadyOpen;
        }
        std::string f = folder ? folder : "";
        int32_t status = m_location.Open(f, false, create != 0, false, sink);
        if (status != StatusOk) {
            if (sink)
                sink->Write(1, "Builder:: Cant open the master file 'archive.vini'.", nullptr, nullptr);
            m_location.IndexDb().Close();
            m_location.Close();
            return status;
        }
        log("Opening archive " + f);
        if (!m_location.IndexDb().Open(0, 0)) {
            log("Can't open index.vdb.");
            m_location.IndexDb().Close();
            m_location.Close();
            return StatusIndexBroken;
        }
        m_open = 1;
        m_folder = f;
        // A marker already there is another run's unfinished work: it stays for the next open.
        m_ownMarker = !m_location.UncleanClose().Exists();
        if (!m_location.UncleanClose().Create()) {
            m_ownMarker = false;
            log("Can't create check.vlock.");
        }
        return StatusOk;
    } catch (...) {
        m_location.IndexDb().Close();
        m_location.Close();
        return StatusSystemError;
    }
}

int32_t CImplArchiveBuilder::Close() noexcept
{
    if (!m_open)
        return 0;
    log("Closing archive. ");
    m_location.IndexDb().Close();
    // The index holds what the builder's finished work did: no rebuild is owed to the next open.
    if (m_ownMarker && !m_location.UncleanClose().Delete())
        log("Can't delete check.vlock.");
    m_ownMarker = false;
    m_location.Close();
    m_open = 0;
    m_folder.clear();
    return 1;
}

int32_t CImplArchiveBuilder::refused(int32_t status)
{
    m_untouched = true;
    return status;
}

int32_t CImplArchiveBuilder::lockPath(CArchPathLock& lock)
{
    if (lock.Lock())
        return StatusOk;
    int e = archiveos::lastError();
    // A name too long for the file system names no folder that could be there.
    if (e == ENOENT || e == ENOTDIR || e == ENAMETOOLONG) {
        log("Path not found. ");
        return StatusNotFound;
    }
    if (e == EWOULDBLOCK || e == EAGAIN) {
        log("Path is locked by another process. ");
        return StatusInUse;
    }
    // Any other failure is the system's own (a folder that cannot be written, a full disk).
    log("Can't lock the path: " + std::string(std::strerror(e)));
    archiveos::setLastError(e);
    return StatusSystemError;
}

int32_t CImplArchiveBuilder::createFileList(int32_t index, CArchBuilderFileList& list)
{
    CArchPathComposer composer(m_location.PathList());
    std::string root = composer.Path(index);
    if (root.empty())
        return StatusNotFound;
    int64_t n = 0;
    auto scan = [&](const std::string& folder, int32_t number) -> int32_t {
        std::vector<archiveos::FolderEntry> entries;
        std::vector<std::string> skipped;
        if (!archiveos::listFolder(folder, entries, &skipped))
            return StatusSystemError;
        for (const std::string& other : skipped)
            log("SetPathSize: Skipping. Not a regular file: " + other);
        for (const auto& e : entries) {
            int32_t channel = 0;
            int64_t time = 0;
            if (!e.folder && vsd::ParseFileName(e.name, channel, time))
                list.Add(e.size, IArchive::FILE_STRUCT{time, number, channel, index, 0});
            else if (!CArchLocationFiles::IsPathEntry(e.name))
                log("SetPathSize: Can't convert file name to file struct : " + folder + "/" + e.name);
            if (!progress(n++, 0, 0))
                return StatusCancelled;
        }
        return StatusOk;
    };
    int32_t status = scan(root, 0);
    if (status != StatusOk)
        return status;
    std::vector<archiveos::FolderEntry> subfolders;
    if (!archiveos::listFolder(composer.DataFolder(index), subfolders))
        return StatusOk; // no data folder yet
    std::sort(subfolders.begin(), subfolders.end(),
              [](const archiveos::FolderEntry& a, const archiveos::FolderEntry& b) { return a.name < b.name; });
    for (const auto& s : subfolders) {
        int32_t number = vsd::ParseFolderName(s.name);
        if (!s.folder || number <= 0)
            continue;
        status = scan(composer.MediaFolder(index, number), number);
        if (status != StatusOk)
            return status;
    }
    return StatusOk;
}

int32_t CImplArchiveBuilder::fileAddPath(const std::string& path)
{
    CArchLocationPaths& paths = m_location.PathList();
    if (!paths.Add(path, 0))
        return StatusRefused;
    if (!paths.Save(m_location.Master())) {
        paths.Remove(paths.Count() - 1);
        return StatusSystemError;
    }
    return StatusOk;
}

int32_t CImplArchiveBuilder::fileSetSize(int32_t index, int64_t sizeMb)
{
    CArchPath* path = m_location.PathList().At(index);
    if (!path)
        return StatusSystemError;
    int64_t old = path->Size();
    path->SetSize(sizeMb);
    if (!m_location.PathList().Save(m_location.Master())) {
        path->SetSize(old);
        return StatusSystemError;
    }
    return StatusOk;
}

int32_t CImplArchiveBuilder::delFilePath(int32_t index)
{
    CArchLocationPaths& paths = m_location.PathList();
    if (!paths.Remove(index) || !paths.Save(m_location.Master()))
        return StatusSystemError;
    return StatusOk;
}

bool CImplArchiveBuilder::indexAdd(const IArchive::FILE_STRUCT& file, const std::string& name)
{
    m_location.AddToMaps(file, name);
    return m_location.IndexDb().AddFiles(&file, 1, nullptr) == 1;
}

bool CImplArchiveBuilder::indexDelete(const IArchive::FILE_STRUCT& file, const std::string& name, bool deleteFile)
{
    // Its pass is told by its row among the channel's: asked before the row goes.
    const bool later = m_location.BegunInLaterPass(file);
    bool indexed = m_location.IndexDb().DeleteFiles(&file, 1, nullptr) == 1;
    m_location.RemoveFromMaps(file, name, later);
    if (!deleteFile)
        return indexed;
    archiveos::deleteFile(name);
    return !archiveos::exists(name);
}

int32_t CImplArchiveBuilder::indexFiles(const CArchBuilderFileList& list)
{
    CArchPathComposer composer(m_location.PathList());
    int64_t count = int64_t(list.Count());
    for (size_t i = 0; i < list.Count(); ++i) {
        const auto& f = list.At(i).file;
        std::string name = composer.FileName(f);
        if (!indexAdd(f, name))
            failed("Can't add file: " + name, false);
        if (!progress(int64_t(i), 0, count - 1))
            return StatusCancelled;
    }
    return StatusOk;
}

int32_t CImplArchiveBuilder::delFiles(const CArchBuilderFileList& list)
{
    CArchPathComposer composer(m_location.PathList());
    int64_t count = int64_t(list.Count());
    for (size_t i = 0; i < list.Count(); ++i) {
        const auto& f = list.At(i).file;
        std::string name = composer.FileName(f);
        if (!indexDelete(f, name, false))
            failed("SetPathSize: Can't remove file: " + name);
        if (!progress(int64_t(i), 0, count - 1))
            return StatusCancelled;
    }
    return StatusOk;
}

int32_t CImplArchiveBuilder::deleteInvalidFiles(CArchBuilderFileList& list, int32_t fileSizeMb)
{
    CArchPathComposer composer(m_location.PathList());
    int64_t n = 0;
    for (size_t i = 0; i < list.Count();) {
        CArchBuilderFileList::Entry e = list.At(i);
        if (e.size / Megabyte != fileSizeMb) {
            list.RemoveAt(i);
            std::string name = composer.FileName(e.file);
            if (!indexDelete(e.file, name, true))
                failed("DeleteInvalidFiles: Can't remove file: " + name);
        } else {
            ++i;
        }
        if (!progress(n++, 0, 0))
            return StatusCancelled;
    }
    return StatusOk;
}

int32_t CImplArchiveBuilder::deleteFiles(CArchBuilderFileList& list, int64_t sizeMb)
{
    CArchPathComposer composer(m_location.PathList());
    list.SortByTime();
    int64_t n = 0;
    while (list.Count() > 0 && list.TotalMb() > std::max<int64_t>(sizeMb, 0)) {
        CArchBuilderFileList::Entry e = list.At(0);
        list.RemoveAt(0);
        std::string name = composer.FileName(e.file);
        if (!indexDelete(e.file, name, true))
            failed("SetPathSize: Can't remove file: " + name);
        if (!progress(n++, 0, 0))
            return StatusCancelled;
    }
    return StatusOk;
}

int32_t CImplArchiveBuilder::preallocate(const std::string& name, int32_t fileSizeMb, bool quick, int64_t i,
                                         int64_t count)
{
    archiveos::DirectFile file;
    if (!archiveos::createSequential(file, name))
        return StatusSystemError;
    struct Closer {
        archiveos::DirectFile& f;
        ~Closer() { archiveos::closeDirect(f); }
    } closer{file};
    const int64_t sector = file.sectorSize > 0 ? file.sectorSize : 4096;
    const size_t align = size_t(std::max<int64_t>(sector, file.memoryAlign));
    const int64_t total = int64_t(fileSizeMb) * Megabyte;

    bool reserved = quick && archiveos::reserveBlocks(file, total);
    // Only a file system without fallocate gets the bytes written instead; a full disk fails here.
    if (quick && !reserved && !archiveos::reserveUnsupported(archiveos::lastError()))
        return StatusSystemError;
    if (!reserved) {
        const int64_t chunk = (131072 / sector + 1) * sector;
        AlignedBuffer buffer(align, size_t(chunk));
        if (!buffer.p)
            return StatusSystemError;
        for (int64_t b = 0; b < chunk; ++b)
            buffer.p[b] = uint8_t(b % 256);
        for (int64_t pos = 0; pos < total;) {
            int64_t n = std::min(chunk, total - pos);
            if (archiveos::writeAllAt(file.fd, buffer.p, size_t(n), pos) != 0)
                return StatusSystemError;
            pos += n;
            if (!quick && !progress(i, 0, count))
                return StatusCancelled;
        }
    }
    const int64_t head = std::min((4096 / sector + 1) * sector, total);
    AlignedBuffer zeros(align, size_t(head));
    if (!zeros.p)
        return StatusSystemError;
    std::memset(zeros.p, 0, size_t(head));
    if (archiveos::writeAllAt(file.fd, zeros.p, size_t(head), 0) != 0 || !archiveos::setFileEnd(file, total))
        return StatusSystemError;
    archiveos::closeDirect(file);
    if (!progress(i, 0, count))
        return StatusCancelled;
    return StatusOk;
}

int32_t CImplArchiveBuilder::createFiles(CArchBuilderFileList& list, int32_t index, int64_t sizeMb, bool quick)
{
    CArchPathComposer composer(m_location.PathList());
    list.SortByTime();
    archiveos::createFolder(composer.DataFolder(index));
    const int32_t fileSizeMb = FileSizeMb();
    const int64_t largestTime = list.LargestFreeTime();
    const int32_t firstFolder = list.LargestFolder() + 1;
    const int64_t count = (sizeMb - list.TotalMb()) / fileSizeMb;
    std::vector<std::pair<IArchive::FILE_STRUCT, std::string>> made;
    std::vector<std::string> folders;
    // A size the volume cannot hold leaves the path as it was: without the files of this call,
    // which would fill the disk for nothing. A cancel keeps what was made.
    auto undo = [&](int32_t status) {
        if (status == StatusCancelled)
            return status;
        for (const auto& m : made) {
            if (!indexDelete(m.first, m.second, true))
                failed("CreateFiles: Can't remove file: " + m.second);
        }
        for (const std::string& folder : folders)
            archiveos::removeFolder(folder); // only when empty
        return status;
    };
    for (int64_t i = 0; i < count; ++i) {
        IArchive::FILE_STRUCT f{largestTime + i + 1, int32_t(firstFolder + i / FilesPerFolder), ChannelFree, index, 0};
        std::string name = composer.FileName(f);
        if (name.empty())
            return undo(StatusSystemError); // past the last folder number
        if (i % FilesPerFolder == 0 && archiveos::createFolder(composer.MediaFolder(index, f.folder)))
            folders.push_back(composer.MediaFolder(index, f.folder));
        int32_t status = preallocate(name, fileSizeMb, quick, i, count);
        if (status != StatusOk) {
            archiveos::deleteFile(name);
            return undo(status);
        }
        if (!indexAdd(f, name)) {
            archiveos::deleteFile(name);
            failed("Can't add file: " + name, false);
            continue;
        }
        made.emplace_back(f, name);
        list.Add(int64_t(fileSizeMb) * Megabyte, f);
    }
    return StatusOk;
}

int32_t CImplArchiveBuilder::addPath(const char* path) noexcept
{
    try {
        std::string given = path ? path : "";
        log("Adding path " + given);
        if (!m_open)
            return StatusNotOpen;
        std::string p = trimBlanks(given);
        // Checked before the lock: an empty folder would put path.vlock at the file system root.
        if (p.empty()) {
            log("Path is empty. ");
            return refused(StatusEmpty);
        }
        CArchPathLock lock(p);
        int32_t status = lockPath(lock);
        if (status != StatusOk)
            return refused(status);
        const int32_t index = m_location.PathList().Count();
        // A path the list refuses leaves it and the master file as they were; a failed rewrite of
        // the master file may not have.
        status = fileAddPath(p);
        if (status != StatusOk) {
            log("FileAddPath failed. ");
            return status == StatusRefused ? refused(status) : status;
        }
        CArchBuilderFileList list;
        status = createFileList(index, list);
        if (status != StatusOk) {
            log("CreateFileList failed. ");
            if (status == StatusCancelled)
                return status;
        }
        if (fileSetSize(index, list.TotalMb()) != StatusOk) {
            log("FileSetSize failed. ");
            return StatusSystemError;
        }
        status = indexFiles(list);
        if (status != StatusOk)
            return status;
        CArchPath* added = m_location.PathList().At(index);
        GUID id = added ? added->Identity(false) : archiveos::nilGuid();
        if (archiveos::isNilGuid(id) || !m_location.IndexDb().AddPathGuid(id)) {
            log("Index()->AddPath() failed. ");
            return StatusIndexNotUpdated;
        }
        return StatusOk;
    } catch (...) {
        return StatusSystemError;
    }
}

int32_t CImplArchiveBuilder::deletePath(const char* path) noexcept
{
    try {
        std::string given = path ? path : "";
        log("Deleting path " + given);
        if (!m_open)
            return StatusNotOpen;
        int32_t index = m_location.PathList().Find(given);
        if (index < 0) {
            log("Path not found. ");
            return refused(StatusNotFound);
        }
        CArchBuilderFileList list;
        int32_t status = createFileList(index, list);
        if (status != StatusOk) {
            // A path whose disk is gone can still be taken out of the location.
            log("CreateFileList failed ");
            if (status == StatusCancelled)
                return status;
        }
        status = delFiles(list);
        if (status != StatusOk) {
            log("DelFiles failed ");
            return status;
        }
        if (delFilePath(index) != StatusOk) {
            log("DelFilePath failed ");
            return StatusSystemError;
        }
        if (!m_location.IndexDb().RemovePath(index)) {
            log("Index()->DelPath() failed ");
            return StatusIndexNotUpdated;
        }
        return StatusOk;
    } catch (...) {
        return StatusSystemError;
    }
}

int32_t CImplArchiveBuilder::openPathFiles(const std::string& given, std::unique_ptr<CArchPathLock>& lock,
                                           int32_t& index, CArchBuilderFileList& list)
{
    if (!m_open)
        return StatusNotOpen;
    std::string p = trimBlanks(given);
    if (p.empty()) {
        log("Path not found. ");
        return StatusNotFound;
    }
    lock = std::make_unique<CArchPathLock>(p);
    int32_t status = lockPath(*lock);
    if (status != StatusOk)
        return status;
    index = m_location.PathList().Find(p);
    if (index < 0) {
        log("Path not found. ");
        return StatusNotFound;
    }
    status = createFileList(index, list);
    if (status != StatusOk)
        log("CreateFileList() failed. ");
    return status;
}

int32_t CImplArchiveBuilder::setPathSize(const char* path, int64_t sizeMb, int32_t quick) noexcept
{
    try {
        std::string given = path ? path : "";
        log("Resize path " + given);
        std::unique_ptr<CArchPathLock> lock;
        int32_t index = -1;
        CArchBuilderFileList list;
        // Finding, locking and listing the path change nothing.
        int32_t status = openPathFiles(given, lock, index, list);
        if (status != StatusOk)
            return refused(status);
        CArchPath* before = m_location.PathList().At(index);
        const int64_t oldSizeMb = before ? before->Size() : 0;
        // A size the disk cannot hold is refused before anything changes: the files of a bad size
        // that would go count as room.
        int64_t kept = 0, freed = 0;
        for (size_t i = 0; i < list.Count(); ++i)
            (list.At(i).size / Megabyte == FileSizeMb() ? kept : freed) += list.At(i).size;
        const int64_t growMb = sizeMb - (kept + 0xFFFFF) / Megabyte;
        const int64_t roomMb = (archiveos::freeSpace(trimBlanks(given)) + freed) / Megabyte;
        if (growMb >= FileSizeMb() && growMb > roomMb) {
            log("SetPathSize: The disk has room for " + std::to_string(roomMb) + " MB, not " + std::to_string(growMb) +
                " MB more.");
            archiveos::setLastError(ENOSPC);
            return refused(StatusSystemError);
        }
        if (fileSetSize(index, sizeMb) != StatusOk) {
            log("FileSetSize() failed. ");
            return StatusSystemError;
        }
        status = deleteInvalidFiles(list, FileSizeMb());
        if (status != StatusOk) {
            log("DeleteInvalidFiles() failed. ");
            return status;
        }
        if (sizeMb < list.TotalMb()) {
            status = deleteFiles(list, sizeMb);
            if (status != StatusOk) {
                log("DeleteFiles() failed. ");
                return status;
            }
        }
        if (list.TotalMb() < sizeMb) {
            status = createFiles(list, index, sizeMb, quick != 0);
            if (status != StatusOk) {
                log("CreateFiles() failed. ");
                // The files made are gone again: the path keeps the size it had.
                if (status != StatusCancelled && fileSetSize(index, oldSizeMb) != StatusOk)
                    log("FileSetSize() failed. ");
                return status;
            }
        }
        return StatusOk;
    } catch (...) {
        return StatusSystemError;
    }
}

int32_t CImplArchiveBuilder::GetPathSizeInfo(const char* path, int64_t sizeMb, int64_t* total,
                                             int64_t* toDelete) noexcept
{
    try {
        if (total)
            *total = 0;
        if (toDelete)
            *toDelete = 0;
        std::string given = path ? path : "";
        log("Resize path " + given);
        std::unique_ptr<CArchPathLock> lock;
        int32_t index = -1;
        CArchBuilderFileList list;
        int32_t status = openPathFiles(given, lock, index, list);
        if (status != StatusOk)
            return status;
        int64_t all = list.TotalBytes(), remove = 0;
        const int64_t exact = int64_t(FileSizeMb()) * Megabyte;
        for (size_t i = 0; i < list.Count();) {
            if (list.At(i).size != exact) {
                remove += list.At(i).size;
                list.RemoveAt(i);
            } else {
                ++i;
            }
        }
        if (sizeMb * Megabyte < list.TotalBytes())
            remove += list.TotalBytes() - sizeMb * Megabyte;
        if (total)
            *total = all;
        if (toDelete)
            *toDelete = remove;
        return StatusOk;
    } catch (...) {
        return StatusSystemError;
    }
}

} // namespace strongbox

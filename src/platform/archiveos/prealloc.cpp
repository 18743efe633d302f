#include "prealloc.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "files.h"

namespace archiveos {

namespace {
std::atomic<int> g_reserveRefused{0};
}

void setReserveRefused(int error) { g_reserveRefused = error; }

bool reserveUnsupported(int error) { return error == EOPNOTSUPP || error == ENOSYS || error == EINVAL; }

bool createSequential(DirectFile& f, const std::string& path)
{
    if (!openDirect(f, path, false))
        return false;
    ::posix_fadvise(f.fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    return true;
}

bool reserveBlocks(const DirectFile& f, int64_t size)
{
    if (int e = g_reserveRefused.load()) {
        setLastError(e);
        return false;
    }
    int r;
    do {
        r = ::fallocate(f.fd, 0, 0, off_t(size));
    } while (r != 0 && errno == EINTR);
    if (r != 0) {
        setLastError(errno);
        return false;
    }
    return true;
}

bool setFileEnd(const DirectFile& f, int64_t size)
{
    if (::ftruncate(f.fd, off_t(size)) != 0) {
        setLastError(errno);
        return false;
    }
    return true;
}

void* allocAligned(size_t alignment, size_t size)
{
    if (alignment < sizeof(void*))
        alignment = sizeof(void*);
    void* p = nullptr;
    if (::posix_memalign(&p, alignment, size) != 0)
        return nullptr;
    return p;
}

void freeAligned(void* p) { std::free(p); }

int64_t allocatedBytes(const std::string& path)
{
    struct stat st{};
    if (::stat(path.c_str(), &st) != 0)
        return -1;
    return int64_t(st.st_blocks) * 512;
}

bool listFolder(const std::string& folder, std::vector<FolderEntry>& entries, std::vector<std::string>* skipped)
{
    entries.clear();
    if (skipped)
        skipped->clear();
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) {
        setLastError(errno);
        return false;
    }
    while (dirent* e = ::readdir(dir)) {
        FolderEntry entry;
        entry.name = e->d_name;
        const std::string full = folder + "/" + entry.name;
        struct stat st{};
        // An entry gone meanwhile is not listed either.
        if (::lstat(full.c_str(), &st) != 0)
            continue;
        if (!S_ISDIR(st.st_mode) && !S_ISREG(st.st_mode)) {
            if (skipped)
                skipped->push_back(full);
            continue;
        }
        entry.folder = S_ISDIR(st.st_mode);
        entry.size = S_ISREG(st.st_mode) ? int64_t(st.st_size) : 0;
        entries.push_back(std::move(entry));
    }
    ::closedir(dir);
    return true;
}

} // namespace archiveos

#include "files.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <linux/fs.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "clock.h"
#include "guid.h"

namespace archiveos {

namespace {
thread_local int t_lastError = 0;

bool fail(int error)
{
    t_lastError = error;
    return false;
}
} // namespace

int lastError() { return t_lastError; }
void setLastError(int error) { t_lastError = error; }
bool isSharingViolation(int error) { return error == EWOULDBLOCK || error == EACCES || error == EPERM; }

void resetHandle(Handle& h)
{
    h.fd = -1;
    h.pos = 0;
}

void closeHandle(Handle& h)
{
    if (h.fd != -1)
        ::close(h.fd);
    resetHandle(h);
}

bool createForWriting(Handle& h, const std::string& path)
{
    return openWithOptions(h, path, AccessReadWrite, Disposition::CreateAlways, Lock::None);
}

bool openForReading(Handle& h, const std::string& path)
{
    return openWithOptions(h, path, AccessRead, Disposition::OpenExisting, Lock::None);
}

int openArchiveFile(const std::string& path, int flags, bool singleName)
{
    const bool truncate = (flags & O_TRUNC) != 0;
    int fd = ::open(path.c_str(), (flags & ~O_TRUNC) | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0644);
    if (fd < 0) {
        t_lastError = errno == ENXIO ? EINVAL : errno;
        return -1;
    }
    struct stat st{};
    int error = 0;
    if (fstat(fd, &st) != 0)
        error = errno;
    else if (!S_ISREG(st.st_mode))
        error = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    else if (singleName && st.st_nlink != 1)
        error = EMLINK;
    else if (truncate && ftruncate(fd, 0) != 0)
        error = errno;
    if (error) {
        ::close(fd);
        t_lastError = error;
        return -1;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

bool openWithOptions(Handle& h, const std::string& path, int access, Disposition disposition, Lock lock)
{
    closeHandle(h);
    int flags = O_CLOEXEC;
    flags |= (access & AccessWrite) ? ((access & AccessRead) ? O_RDWR : O_WRONLY) : O_RDONLY;
    // A create never truncates or makes a file through a symbolic link planted in an archive folder
    // (markers, path identities). The location's master file and locks opened by name may be links
    // an installation set up; what the recorder writes again (day maps) opens with AccessPlain.
    if ((access & AccessWrite) && (disposition == Disposition::CreateAlways || disposition == Disposition::CreateNew))
        flags |= O_NOFOLLOW;
    switch (disposition) {
    case Disposition::CreateAlways:
    case Disposition::OpenAlways: flags |= O_CREAT; break;
    case Disposition::CreateNew: flags |= O_CREAT | O_EXCL; break;
    case Disposition::OpenExisting: break;
    }
    int fd = -1;
    if (access & AccessPlain) {
        if ((fd = openArchiveFile(path, flags, (access & AccessWrite) != 0)) < 0)
            return false;
    } else {
        // A FIFO planted under an archive name would block the open or, once open, every write: it
        // is opened without blocking and refused, as sockets are. Devices are left as they are (an
        // installation may point a location file at one).
        fd = ::open(path.c_str(), flags | O_NONBLOCK, 0644);
        if (fd < 0)
            return fail(errno == ENXIO ? EINVAL : errno);
        struct stat st{};
        if (fstat(fd, &st) == 0 && (S_ISDIR(st.st_mode) || S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode))) {
            ::close(fd);
            return fail(S_ISDIR(st.st_mode) ? EISDIR : EINVAL);
        }
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    }
    if (lock != Lock::None && flock(fd, (lock == Lock::Shared ? LOCK_SH : LOCK_EX) | LOCK_NB) != 0) {
        int e = errno;
        ::close(fd);
        return fail(e);
    }
    // Truncate only once the lock is ours, so that a refused opener leaves the holder's file alone.
    if (disposition == Disposition::CreateAlways && (access & AccessWrite) && ftruncate(fd, 0) != 0) {
        int e = errno;
        ::close(fd);
        return fail(e);
    }
    h.fd = fd;
    h.pos = 0;
    return true;
}

int64_t read(Handle& h, void* buffer, size_t n)
{
    size_t done = 0;
    while (done < n) {
        ssize_t r = pread(h.fd, static_cast<char*>(buffer) + done, n - done, h.pos);
        if (r < 0) {
            if (errno == EINTR)
                continue;
            t_lastError = errno;
            break;
        }
        if (r == 0)
            break;
        done += size_t(r);
        h.pos += r;
    }
    return int64_t(done);
}

bool readExactly(Handle& h, void* buffer, size_t n) { return read(h, buffer, n) == int64_t(n); }

bool writeExactly(Handle& h, const void* data, size_t n)
{
    size_t done = 0;
    while (done < n) {
        ssize_t r = pwrite(h.fd, static_cast<const char*>(data) + done, n - done, h.pos);
        if (r < 0) {
            if (errno == EINTR)
                continue;
            return fail(errno);
        }
        if (r == 0)
            return fail(EIO);
        done += size_t(r);
        h.pos += r;
    }
    return true;
}

bool writeZeros(Handle& h, int64_t n)
{
    static const char zeros[4096] = {};
    while (n > 0) {
        size_t block = n > 4096 ? 4096 : size_t(n);
        if (!writeExactly(h, zeros, block))
            return false;
        n -= int64_t(block);
    }
    return true;
}

int64_t seek(Handle& h, int64_t offset)
{
    if (h.fd == -1 || offset < 0) {
        t_lastError = EINVAL;
        return -1;
    }
    h.pos = offset;
    return offset;
}

int64_t handleSize(Handle& h)
{
    struct stat st{};
    if (h.fd == -1 || fstat(h.fd, &st) != 0)
        return -1;
    return st.st_size;
}

bool truncateAt(Handle& h, int64_t size) { return ftruncate(h.fd, size) == 0 || fail(errno); }
bool dataSync(Handle& h) { return fdatasync(h.fd) == 0 || fail(errno); }

bool exists(const std::string& path)
{
    struct stat st{};
    return ::stat(path.c_str(), &st) == 0;
}

void deleteFile(const std::string& path) { ::unlink(path.c_str()); }

bool moveFile(const std::string& from, const std::string& to)
{
    if (syscall(SYS_renameat2, AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return fail(errno);
    // File systems without RENAME_NOREPLACE: link refuses an existing target just as well.
    if (::link(from.c_str(), to.c_str()) != 0)
        return fail(errno);
    ::unlink(from.c_str());
    return true;
}

bool setReadOnly(const std::string& path, bool on)
{
    struct stat st{};
    if (::stat(path.c_str(), &st) != 0)
        return fail(errno);
    mode_t mode = st.st_mode & 07777;
    mode = on ? (mode & ~mode_t(0222)) : (mode | S_IWUSR);
    return ::chmod(path.c_str(), mode) == 0 || fail(errno);
}

bool makePlain(const std::string& path) { return setReadOnly(path, false); }

bool isReadOnly(const std::string& path)
{
    struct stat st{};
    return ::stat(path.c_str(), &st) == 0 && (st.st_mode & 0222) == 0;
}

int64_t fileSize(const std::string& path)
{
    struct stat st{};
    return ::stat(path.c_str(), &st) == 0 ? int64_t(st.st_size) : 0;
}

int64_t lastWriteTime(const std::string& path)
{
    struct stat st{};
    if (::stat(path.c_str(), &st) != 0)
        return 0;
    return FileTimeUnixEpoch + int64_t(st.st_mtim.tv_sec) * FileTimePerSecond + st.st_mtim.tv_nsec / 100;
}

bool createFolder(const std::string& path) { return ::mkdir(path.c_str(), 0755) == 0 || fail(errno); }
bool removeFolder(const std::string& path) { return ::rmdir(path.c_str()) == 0 || fail(errno); }

bool deleteFolderTree(const std::string& path)
{
    DIR* dir = ::opendir(path.c_str());
    if (dir) {
        while (dirent* e = ::readdir(dir)) {
            if (!std::strcmp(e->d_name, ".") || !std::strcmp(e->d_name, ".."))
                continue;
            std::string child = path + "/" + e->d_name;
            struct stat st{};
            if (::lstat(child.c_str(), &st) != 0)
                continue;
            if (S_ISDIR(st.st_mode))
                deleteFolderTree(child);
            else
                ::unlink(child.c_str()); // a symbolic link goes, never what it points to
        }
        ::closedir(dir);
    }
    return removeFolder(path);
}

bool listFiles(const std::string& pattern, std::vector<std::string>& list)
{
    std::string folder, mask = pattern;
    size_t slash = pattern.rfind('/');
    if (slash != std::string::npos) {
        folder = pattern.substr(0, slash);
        mask = pattern.substr(slash + 1);
    }
    DIR* dir = ::opendir(folder.empty() ? (slash == 0 ? "/" : ".") : folder.c_str());
    if (dir) {
        while (dirent* e = ::readdir(dir)) {
            if (fnmatch(mask.c_str(), e->d_name, FNM_PERIOD) != 0)
                continue;
            std::string full = (slash == std::string::npos ? std::string() : folder + "/") + e->d_name;
            struct stat st{};
            if (::lstat(full.c_str(), &st) == 0 && !S_ISDIR(st.st_mode))
                list.push_back(full);
        }
        ::closedir(dir);
    }
    return !list.empty();
}

bool splitPath(const std::string& path, std::string* drive, std::string* folder, std::string* name,
               std::string* ext)
{
    size_t slash = path.rfind('/');
    std::string dir = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    std::string file = slash == std::string::npos ? path : path.substr(slash + 1);
    size_t dot = file.rfind('.');
    std::string stem = dot == std::string::npos ? file : file.substr(0, dot);
    std::string extension = dot == std::string::npos ? std::string() : file.substr(dot);
    if (dir.size() > 256 || stem.size() > 256 || extension.size() > 256)
        return false;
    if (drive)
        drive->clear(); // no drive letters here
    if (folder)
        *folder = dir;
    if (name)
        *name = stem;
    if (ext)
        *ext = extension;
    return true;
}

int64_t freeSpace(const std::string& path)
{
    struct statvfs vfs{};
    if (::statvfs(path.c_str(), &vfs) != 0)
        return fail(errno), 0;
    return int64_t(vfs.f_bavail) * int64_t(vfs.f_frsize);
}

uint64_t volumeId(const std::string& path)
{
    struct stat st{};
    if (::stat(path.c_str(), &st) != 0)
        return fail(errno), 0;
    return uint64_t(st.st_dev);
}

int64_t volumeSize(const std::string& path)
{
    struct statvfs vfs{};
    if (::statvfs(path.c_str(), &vfs) != 0)
        return fail(errno), 0;
    return int64_t(vfs.f_blocks) * int64_t(vfs.f_frsize);
}

std::string programFolder()
{
    char buffer[4096];
    ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0)
        return std::string();
    std::string exe(buffer, size_t(n));
    size_t slash = exe.rfind('/');
    return slash == std::string::npos ? std::string() : exe.substr(0, slash);
}

std::string tempFolder()
{
    const char* env = ::getenv("TMPDIR");
    std::string dir = env && *env ? env : "/tmp";
    struct stat st{};
    if (::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return std::string();
    if (dir.back() != '/')
        dir += '/';
    return dir;
}

std::string uniqueFolder(const std::string& prefix)
{
    std::string temp = tempFolder();
    if (temp.empty())
        return std::string();
    std::string path = temp + prefix + guidToText(newGuid());
    if (::mkdir(path.c_str(), 0700) != 0) // refused when it exists: never adopt someone else's folder
        return fail(errno), std::string();
    return path;
}

bool readWholeFile(const std::string& path, std::string& content)
{
    content.clear();
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return fail(errno);
    char buffer[65536];
    for (;;) {
        ssize_t r = ::read(fd, buffer, sizeof buffer);
        if (r < 0 && errno == EINTR)
            continue;
        if (r < 0) {
            int e = errno;
            ::close(fd);
            return fail(e);
        }
        if (r == 0)
            break;
        content.append(buffer, size_t(r));
    }
    ::close(fd);
    return true;
}

bool replaceFile(const std::string& path, const std::string& content, unsigned mode)
{
    std::string temp = path + ".XXXXXX";
    std::vector<char> name(temp.begin(), temp.end());
    name.push_back(0);
    int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0)
        return fail(errno);
    ::fchmod(fd, mode);
    Handle h;
    h.fd = fd;
    bool ok = writeExactly(h, content.data(), content.size()) && fdatasync(fd) == 0;
    int e = errno;
    ::close(fd);
    if (!ok || ::rename(name.data(), path.c_str()) != 0) {
        e = ok ? errno : e;
        ::unlink(name.data());
        return fail(e ? e : EIO);
    }
    return true;
}

std::string errorText(int error)
{
    char buffer[256];
    return std::string(strerror_r(error, buffer, sizeof buffer));
}

std::string lastErrorText() { return errorText(t_lastError); }

} // namespace archiveos

namespace archiveos {
bool isFolder(const std::string& path)
{
    struct stat st {};
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}
} // namespace archiveos

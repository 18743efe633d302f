#include "fakefulldiskvfs.h"

#include <sqlite3.h>

#include <cstring>
#include <dirent.h>
#include <new>
#include <sys/stat.h>

namespace {

FakeFullDiskVfs* g_owner = nullptr;
sqlite3_vfs* g_real = nullptr;

struct File
{
    sqlite3_file base;
    sqlite3_file* real; // the system's file, stored right after this struct
    bool held; // under the folder
};

sqlite3_file* real(sqlite3_file* f) { return reinterpret_cast<File*>(f)->real; }

int xClose(sqlite3_file* f)
{
    sqlite3_file* r = real(f);
    return r->pMethods ? r->pMethods->xClose(r) : SQLITE_OK;
}
int xRead(sqlite3_file* f, void* b, int n, sqlite3_int64 o) { return real(f)->pMethods->xRead(real(f), b, n, o); }
int xWrite(sqlite3_file* f, const void* b, int n, sqlite3_int64 o)
{
    File* file = reinterpret_cast<File*>(f);
    if (file->held && g_owner) {
        sqlite3_int64 size = 0;
        if (file->real->pMethods->xFileSize(file->real, &size) != SQLITE_OK)
            size = 0;
        const sqlite3_int64 end = o + n;
        if (end > size && !g_owner->mayGrow(end - size))
            return SQLITE_FULL;
    }
    return file->real->pMethods->xWrite(file->real, b, n, o);
}
int xTruncate(sqlite3_file* f, sqlite3_int64 s) { return real(f)->pMethods->xTruncate(real(f), s); }
int xSync(sqlite3_file* f, int flags) { return real(f)->pMethods->xSync(real(f), flags); }
int xFileSize(sqlite3_file* f, sqlite3_int64* s) { return real(f)->pMethods->xFileSize(real(f), s); }
int xLock(sqlite3_file* f, int l) { return real(f)->pMethods->xLock(real(f), l); }
int xUnlock(sqlite3_file* f, int l) { return real(f)->pMethods->xUnlock(real(f), l); }
int xCheckReservedLock(sqlite3_file* f, int* out) { return real(f)->pMethods->xCheckReservedLock(real(f), out); }
int xFileControl(sqlite3_file* f, int op, void* arg) { return real(f)->pMethods->xFileControl(real(f), op, arg); }
int xSectorSize(sqlite3_file* f) { return real(f)->pMethods->xSectorSize(real(f)); }
int xDeviceCharacteristics(sqlite3_file* f) { return real(f)->pMethods->xDeviceCharacteristics(real(f)); }
int xShmMap(sqlite3_file* f, int i, int n, int e, void volatile** p)
{
    return real(f)->pMethods->xShmMap(real(f), i, n, e, p);
}
int xShmLock(sqlite3_file* f, int o, int n, int flags) { return real(f)->pMethods->xShmLock(real(f), o, n, flags); }
void xShmBarrier(sqlite3_file* f) { real(f)->pMethods->xShmBarrier(real(f)); }
int xShmUnmap(sqlite3_file* f, int d) { return real(f)->pMethods->xShmUnmap(real(f), d); }

// Version 2: no memory-mapped reads, so that every byte goes through xRead and xWrite.
const sqlite3_io_methods kMethods = { 2, xClose, xRead, xWrite, xTruncate, xSync, xFileSize, xLock, xUnlock,
    xCheckReservedLock, xFileControl, xSectorSize, xDeviceCharacteristics, xShmMap, xShmLock, xShmBarrier,
    xShmUnmap, nullptr, nullptr };

int xOpen(sqlite3_vfs*, const char* name, sqlite3_file* f, int flags, int* outFlags)
{
    File* file = reinterpret_cast<File*>(f);
    file->base.pMethods = nullptr;
    file->real = reinterpret_cast<sqlite3_file*>(file + 1);
    file->real->pMethods = nullptr;
    file->held = name && g_owner && g_owner->holds(name);
    const int rc = g_real->xOpen(g_real, name, file->real, flags, outFlags);
    if (rc == SQLITE_OK && file->real->pMethods)
        file->base.pMethods = &kMethods;
    return rc;
}
int xDelete(sqlite3_vfs*, const char* n, int s) { return g_real->xDelete(g_real, n, s); }
int xAccess(sqlite3_vfs*, const char* n, int f, int* o) { return g_real->xAccess(g_real, n, f, o); }
int xFullPathname(sqlite3_vfs*, const char* n, int s, char* o) { return g_real->xFullPathname(g_real, n, s, o); }
void* xDlOpen(sqlite3_vfs*, const char* n) { return g_real->xDlOpen(g_real, n); }
void xDlError(sqlite3_vfs*, int n, char* o) { g_real->xDlError(g_real, n, o); }
void (*xDlSym(sqlite3_vfs*, void* h, const char* s))(void) { return g_real->xDlSym(g_real, h, s); }
void xDlClose(sqlite3_vfs*, void* h) { g_real->xDlClose(g_real, h); }
int xRandomness(sqlite3_vfs*, int n, char* o) { return g_real->xRandomness(g_real, n, o); }
int xSleep(sqlite3_vfs*, int us) { return g_real->xSleep(g_real, us); }
int xCurrentTime(sqlite3_vfs*, double* t) { return g_real->xCurrentTime(g_real, t); }
int xGetLastError(sqlite3_vfs*, int n, char* o) { return g_real->xGetLastError(g_real, n, o); }
int xCurrentTimeInt64(sqlite3_vfs*, sqlite3_int64* t) { return g_real->xCurrentTimeInt64(g_real, t); }

} // namespace

FakeFullDiskVfs::FakeFullDiskVfs(const std::string& folder)
    : m_folder(folder.empty() || folder.back() == '/' ? folder : folder + '/')
{
    sqlite3_initialize();
    g_real = sqlite3_vfs_find(nullptr);
    g_owner = this;
    m_vfs = new sqlite3_vfs();
    m_vfs->iVersion = 2;
    m_vfs->szOsFile = int(sizeof(File)) + g_real->szOsFile;
    m_vfs->mxPathname = g_real->mxPathname;
    m_vfs->zName = "fakefulldisk";
    m_vfs->xOpen = xOpen;
    m_vfs->xDelete = xDelete;
    m_vfs->xAccess = xAccess;
    m_vfs->xFullPathname = xFullPathname;
    m_vfs->xDlOpen = xDlOpen;
    m_vfs->xDlError = xDlError;
    m_vfs->xDlSym = xDlSym;
    m_vfs->xDlClose = xDlClose;
    m_vfs->xRandomness = xRandomness;
    m_vfs->xSleep = xSleep;
    m_vfs->xCurrentTime = xCurrentTime;
    m_vfs->xGetLastError = xGetLastError;
    m_vfs->xCurrentTimeInt64 = xCurrentTimeInt64;
    sqlite3_vfs_register(m_vfs, 1);
}

FakeFullDiskVfs::~FakeFullDiskVfs()
{
    sqlite3_vfs_unregister(m_vfs);
    delete m_vfs;
    g_owner = nullptr;
}

bool FakeFullDiskVfs::holds(const char* path) const { return std::strncmp(path, m_folder.c_str(), m_folder.size()) == 0; }

int64_t FakeFullDiskVfs::used() const
{
    int64_t total = 0;
    DIR* dir = ::opendir(m_folder.c_str());
    if (!dir)
        return 0;
    while (dirent* e = ::readdir(dir)) {
        struct stat st {};
        if (::stat((m_folder + e->d_name).c_str(), &st) == 0 && S_ISREG(st.st_mode))
            total += st.st_size;
    }
    ::closedir(dir);
    return total;
}

bool FakeFullDiskVfs::mayGrow(int64_t by)
{
    const int64_t limit = m_limit;
    if (limit < 0 || used() + by <= limit)
        return true;
    ++m_refused;
    return false;
}

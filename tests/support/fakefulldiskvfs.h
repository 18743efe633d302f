#pragma once

// SQLite's files under one folder on a disk that fills: while a limit is set, a write that would grow
// the folder's files past it fails as a full disk's does (SQLITE_FULL), journals included, so that an
// index there can neither add nor delete a row. Other files and reads pass through to the system's
// file system. Registered as SQLite's default while it lives: make it before the database is opened
// and keep it until the database is closed. One at a time.

#include <atomic>
#include <cstdint>
#include <string>

struct sqlite3_vfs;

class FakeFullDiskVfs
{
public:
    explicit FakeFullDiskVfs(const std::string& folder);
    ~FakeFullDiskVfs();
    FakeFullDiskVfs(const FakeFullDiskVfs&) = delete;
    FakeFullDiskVfs& operator=(const FakeFullDiskVfs&) = delete;

    // Bytes the folder's files may take; -1 for no limit.
    void setLimit(int64_t bytes) { m_limit = bytes; }
    // The limit at what the files take now: the disk is full.
    void fill() { m_limit = used(); }
    int64_t used() const;
    int refusedWrites() const { return m_refused; }

    // For the file methods.
    bool holds(const char* path) const;
    bool mayGrow(int64_t by);

private:
    std::string m_folder;
    std::atomic<int64_t> m_limit { -1 };
    std::atomic<int> m_refused { 0 };
    sqlite3_vfs* m_vfs = nullptr;
};

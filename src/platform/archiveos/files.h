#pragma once

// File handles, files, folders and volumes for the archive library. Paths are UTF-8, "/" joins.
// Sharing is done with flock(2) on the open file description, so two openers in one process
// exclude each other as two processes do (fcntl locks would not).

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace archiveos {

// AccessPlain: the file must be one the data walks would take (see openArchiveFile).
enum Access : int { AccessRead = 1, AccessWrite = 2, AccessReadWrite = 3, AccessPlain = 4 };
enum class Disposition { CreateAlways, CreateNew, OpenExisting, OpenAlways };
enum class Lock { None, Shared, Exclusive };

// An open file (fd -1: none) with its own position; reads and writes go through pread/pwrite.
struct Handle {
    int fd = -1;
    int64_t pos = 0;
};

// errno of the last failure of this layer on this thread.
int lastError();
void setLastError(int error);
bool isSharingViolation(int error);

void resetHandle(Handle& h);
void closeHandle(Handle& h);
bool createForWriting(Handle& h, const std::string& path);
bool openForReading(Handle& h, const std::string& path);
bool openWithOptions(Handle& h, const std::string& path, int access, Disposition disposition, Lock lock);
// The rules for a file of the archive's own that the library writes: never reached through a
// symbolic link (O_NOFOLLOW), a regular file only (a FIFO would block, a device take the bytes),
// and, with `singleName`, no other name (a hard link planted there would take the writes into a
// file outside the archive). O_TRUNC in `flags` is applied only once the checks passed, and the
// descriptor is blocking again. The descriptor, or -1 with lastError set.
int openArchiveFile(const std::string& path, int flags, bool singleName);
bool readExactly(Handle& h, void* buffer, size_t n);
int64_t read(Handle& h, void* buffer, size_t n);
bool writeExactly(Handle& h, const void* data, size_t n);
bool writeZeros(Handle& h, int64_t n);
int64_t seek(Handle& h, int64_t offset);
int64_t handleSize(Handle& h);
bool truncateAt(Handle& h, int64_t size);
bool dataSync(Handle& h);

bool exists(const std::string& path);
void deleteFile(const std::string& path);
bool moveFile(const std::string& from, const std::string& to); // fails when the target exists
bool makePlain(const std::string& path);
bool setReadOnly(const std::string& path, bool on);
bool isReadOnly(const std::string& path);
int64_t fileSize(const std::string& path);
int64_t lastWriteTime(const std::string& path); // UTC file time, 0 when unreadable
bool createFolder(const std::string& path);
bool isFolder(const std::string& path); // a directory (following links)
bool removeFolder(const std::string& path);
bool deleteFolderTree(const std::string& path); // never follows symbolic links
bool listFiles(const std::string& pattern, std::vector<std::string>& list);
bool splitPath(const std::string& path, std::string* drive, std::string* folder, std::string* name,
               std::string* ext);
int64_t freeSpace(const std::string& path);
int64_t volumeSize(const std::string& path);
uint64_t volumeId(const std::string& path); // the device the path lies on; 0 when unreadable
std::string programFolder();
std::string tempFolder(); // with its trailing "/", empty when unavailable
std::string uniqueFolder(const std::string& prefix); // made 0700; empty on failure

bool readWholeFile(const std::string& path, std::string& content);
// Writes to a temporary file beside the target, then renames it over the target.
bool replaceFile(const std::string& path, const std::string& content, unsigned mode = 0644);

std::string errorText(int error);
std::string lastErrorText();

} // namespace archiveos

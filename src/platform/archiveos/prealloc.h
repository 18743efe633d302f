#pragma once

// Preparing media files of a fixed size in advance: the file is opened for unbuffered sequential
// writing, its blocks are reserved (a length alone would make a sparse file that fails with ENOSPC
// once recording reaches the holes), and the folder listing the builder scans.

#include <cstdint>
#include <string>
#include <vector>

#include "directio.h"

namespace archiveos {

// Creates (replacing) `path` for unbuffered writes with the sequential hint; others may open it.
bool createSequential(DirectFile& f, const std::string& path);
// Reserves [0, size) on disk (fallocate mode 0: blocks allocated, length grown to size).
// False with lastError() set on failure.
bool reserveBlocks(const DirectFile& f, int64_t size);
// True for the errors of a file system that has no fallocate (the bytes must be written instead),
// false for real failures such as ENOSPC.
bool reserveUnsupported(int error);
// Tests: every reservation fails with this errno (0: none), as a file system without fallocate
// (EOPNOTSUPP) or a full one (ENOSPC) would answer.
void setReserveRefused(int error);
// Sets the end of file to exactly `size`.
bool setFileEnd(const DirectFile& f, int64_t size);
// A buffer aligned for unbuffered writes; freed with freeAligned.
void* allocAligned(size_t alignment, size_t size);
void freeAligned(void* p);
// Bytes the file occupies on disk (st_blocks * 512), -1 when it cannot be told.
int64_t allocatedBytes(const std::string& path);

struct FolderEntry {
    std::string name; // as read, "." and ".." included
    bool folder = false; // a directory (symbolic links are not followed)
    int64_t size = 0;
};
// The regular files and directories of a folder in the order the file system gives them; false
// when it cannot be read. Anything else (a symbolic link, a FIFO, a device, a socket) is left out,
// so that no walk of an archive writes through it or takes it for a recording; the full paths of
// what was left out go to `skipped` when given.
bool listFolder(const std::string& folder, std::vector<FolderEntry>& entries,
                std::vector<std::string>* skipped = nullptr);

} // namespace archiveos

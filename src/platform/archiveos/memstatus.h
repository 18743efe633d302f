#pragma once

// Memory figures of the machine and of this process, from /proc/meminfo and /proc/self/statm.

#include <cstdint>
#include <string>

namespace archiveos {

struct MemoryStatus {
    int64_t totalPhys = 0; // bytes
    int64_t availPhys = 0;
    int64_t totalPageFile = 0; // swap
    int64_t availPageFile = 0;
    int64_t processVirtual = 0; // bytes of this process's address space in use
};

// False when /proc cannot be read; the figures read so far stay.
bool memoryStatus(MemoryStatus& out);
// The same from given texts (for tests).
bool parseMemoryStatus(const std::string& meminfo, const std::string& statm, int64_t pageSize, MemoryStatus& out);

} // namespace archiveos

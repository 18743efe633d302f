// The counters a library preloaded by huxview_bench adds to: 64-bit counters in the file the
// environment variable names, mapped shared, which the bench reads while the program runs. Null
// when the variable is unset or the file cannot be mapped.
#pragma once

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>

inline volatile uint64_t* mapPreloadedCounts(const char* variable, int counters)
{
    const char* path = getenv(variable);
    if (!path)
        return nullptr;
    const int fd = open(path, O_RDWR);
    if (fd < 0)
        return nullptr;
    void* p = mmap(nullptr, size_t(counters) * sizeof(uint64_t), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    close(fd);
    return p == MAP_FAILED ? nullptr : static_cast<volatile uint64_t*>(p);
}

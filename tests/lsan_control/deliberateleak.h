#pragma once

// The deliberate leak of the leak suppressions' controls. Each control calls it from its own source,
// whose frame the report must then name.

#include <cstdlib>
#include <cstring>

namespace lsan_control {

inline void* volatile sink = nullptr;

// Leaks a block of 64 bytes: the only pointer to it is gone on return.
__attribute__((noinline)) inline void leakBlock()
{
    char* block = static_cast<char*>(std::malloc(64));
    std::memset(block, 1, 64);
    sink = block;
    sink = nullptr;
}

// Overwrites the stack below the caller, where a copy of a pointer may still stand.
__attribute__((noinline)) inline void clobberStack()
{
    volatile char pad[16384];
    for (int i = 0; i < int(sizeof pad); ++i)
        pad[i] = 0;
}

} // namespace lsan_control

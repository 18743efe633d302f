#pragma once

// Basic types of the Strongbox interfaces: identifiers, IUnknown, result and status codes and the
// system strings that carry names to the host. Slot order of every interface is its declaration
// order; no exception crosses an interface.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

struct GUID {
    uint32_t Data1;
    uint16_t Data2;
    uint16_t Data3;
    uint8_t Data4[8];
};
static_assert(sizeof(GUID) == 16, "GUID is 16 bytes in the Windows memory layout");

inline bool operator==(const GUID& a, const GUID& b) { return std::memcmp(&a, &b, sizeof(GUID)) == 0; }
inline bool operator!=(const GUID& a, const GUID& b) { return !(a == b); }

using HRESULT = int32_t;
constexpr HRESULT S_OK = 0;
constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002u);
constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
constexpr HRESULT E_POINTER = static_cast<HRESULT>(0x80004003u);

namespace strongbox {
// Library status codes: 0 success, negative failures; one set for the whole library.
enum Status : int32_t {
    StatusOk = 0,
    StatusSystemError = -1,
    StatusNotFound = -2,
    StatusCancelled = -3,
    StatusIndexNotUpdated = -4,
    StatusInUse = -5,
    StatusIndexBroken = -6,
    StatusNotOpen = -7,
    StatusAlreadyOpen = -8,
    StatusEmpty = -9,
    StatusRefused = -10,
    StatusPreallocatedOnly = -11,
};
} // namespace strongbox

class IUnknown {
public:
    virtual HRESULT QueryInterface(const GUID& iid, void** out) noexcept = 0;
    virtual uint32_t AddRef() noexcept = 0;
    virtual uint32_t Release() noexcept = 0;

protected:
    ~IUnknown() = default;
};

// System strings: malloc'd UTF-16 text behind a 32-bit byte length, the pointer pointing at the
// first character and the text NUL-terminated. The library allocates them; the host frees them with
// sbSysFreeString.
inline void sbSysFreeString(char16_t* s) noexcept
{
    if (s)
        std::free(reinterpret_cast<char*>(s) - sizeof(uint32_t));
}

inline uint32_t sbSysStringLen(const char16_t* s) noexcept
{
    if (!s)
        return 0;
    uint32_t bytes;
    std::memcpy(&bytes, reinterpret_cast<const char*>(s) - sizeof(uint32_t), sizeof bytes);
    return bytes / 2;
}

inline char16_t* sbSysAllocStringLen(const char16_t* text, uint32_t len) noexcept
{
    char* block = static_cast<char*>(std::malloc(sizeof(uint32_t) + (size_t(len) + 1) * 2));
    if (!block)
        return nullptr;
    uint32_t bytes = len * 2;
    std::memcpy(block, &bytes, sizeof bytes);
    char16_t* s = reinterpret_cast<char16_t*>(block + sizeof(uint32_t));
    if (text)
        std::memcpy(s, text, size_t(len) * 2);
    else
        std::memset(s, 0, size_t(len) * 2);
    s[len] = 0;
    return s;
}

// A storage library that fails in one way, for the binding tests: no entry, an initialise that
// answers 0, or no factory. Every de-initialise appends a line to the file named by
// SB_BROKEN_COUNT_FILE.

#include <strongbox/sbarchive.h>

#include <cstdio>
#include <cstdlib>

namespace {

class BrokenModule final : public IDllBase {
public:
    HRESULT QueryInterface(const GUID&, void** out) noexcept override
    {
        if (out)
            *out = nullptr;
        return E_NOINTERFACE;
    }
    uint32_t AddRef() noexcept override { return 1; }
    uint32_t Release() noexcept override { return 1; }
#ifdef SB_BROKEN_initfails
    int32_t Initialize() noexcept override { return 0; }
#else
    int32_t Initialize() noexcept override { return 1; }
#endif
    void Deinitialize() noexcept override
    {
        if (const char* name = std::getenv("SB_BROKEN_COUNT_FILE"))
            if (FILE* f = std::fopen(name, "a")) {
                std::fputs("deinit\n", f);
                std::fclose(f);
            }
    }
    void* GetInterface(const GUID&) noexcept override { return nullptr; }
    const char16_t* Name() noexcept override { return u"broken"; }
    HRESULT _QueryInterface(const GUID& iid, void** out) noexcept override { return QueryInterface(iid, out); }
};

BrokenModule g_module;

} // namespace

#ifndef SB_BROKEN_noentry
extern "C" SB_EXPORT IDllBase* GetDllIfBase() { return &g_module; }
#else
extern "C" SB_EXPORT IDllBase* OtherEntry() { return &g_module; }
#endif

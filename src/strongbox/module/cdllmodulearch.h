#pragma once

#include <strongbox/sbarchive.h>

namespace strongbox {

// The library's static module object: IDllBase first, IDllLogEx second, the object base and the
// embedded factory (owned flag 0, so no release ever destroys it).
class CDllModuleArch : public IDllBase, public IDllLogEx {
public:
    CDllModuleArch() noexcept;
    ~CDllModuleArch() override;

    HRESULT QueryInterface(const GUID& iid, void** out) noexcept override;
    uint32_t AddRef() noexcept override;
    uint32_t Release() noexcept override;
    int32_t Initialize() noexcept override;
    void Deinitialize() noexcept override;
    void* GetInterface(const GUID& iid) noexcept override;
    const char16_t* Name() noexcept override;
    HRESULT _QueryInterface(const GUID& iid, void** out) noexcept override;
    void SetLog(IAppLog* log) noexcept override;

    int32_t initialized() const noexcept { return m_initialized; }
    CImplArchiveFactory& factory() noexcept { return m_factory; }

    CObjectBase m_base;

private:
    int32_t m_initialized = 0;
    CImplArchiveFactory m_factory;
};

CDllModuleArch& dllModule() noexcept;

} // namespace strongbox

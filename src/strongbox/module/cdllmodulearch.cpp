#include "cdllmodulearch.h"

#include "base/cobject.h"
#include "libstate.h"
#include "settings/modulesettings.h"

namespace strongbox {

CDllModuleArch::CDllModuleArch() noexcept = default;
CDllModuleArch::~CDllModuleArch() = default;

HRESULT CDllModuleArch::QueryInterface(const GUID& iid, void** out) noexcept
{
    if (m_base.m_outer && m_base.m_delegate)
        return m_base.m_outer->QueryInterface(iid, out);
    return _QueryInterface(iid, out);
}

uint32_t CDllModuleArch::AddRef() noexcept { return baseAddRef(m_base); }

uint32_t CDllModuleArch::Release() noexcept
{
    bool end = false;
    uint32_t n = baseRelease(m_base, end);
    // The module object is static: its owned flag stays 0 and a release never ends it.
    if (end) {
        if (m_base.m_hook)
            m_base.m_hook->FinalRelease(static_cast<IDllBase*>(this));
        else
            delete this;
    }
    return n;
}

int32_t CDllModuleArch::Initialize() noexcept
{
    m_initialized = 1;
    chooseProcessorType();
    selectRegistryBaseKey();
    return 1;
}

void CDllModuleArch::Deinitialize() noexcept { m_initialized = 0; }

void* CDllModuleArch::GetInterface(const GUID& iid) noexcept
{
    if (iid == IID_IArchiveFactory)
        return static_cast<IArchiveFactory*>(&m_factory);
    return nullptr;
}

const char16_t* CDllModuleArch::Name() noexcept { return u"MEDIA ROZOZA/1.0"; }

HRESULT CDllModuleArch::_QueryInterface(const GUID& iid, void** out) noexcept
{
    if (!out)
        return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IDllBase)
        *out = static_cast<IDllBase*>(this);
    else if (iid == IID_IDllLogEx)
        *out = static_cast<IDllLogEx*>(this);
    else {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
}

void CDllModuleArch::SetLog(IAppLog* log) noexcept
{
    setLibraryLog(log);
    installDatabaseLogHook();
}

CDllModuleArch& dllModule() noexcept
{
    static CDllModuleArch module;
    return module;
}

} // namespace strongbox

extern "C" SB_EXPORT IDllBase* GetDllIfBase() { return &strongbox::dllModule(); }

#include "cprogresscallbackwrapper.h"

#include "interfaces/ifarchivestorage.h"

#include <strongbox/sbguids.h>

using namespace strongbox;

CProgressCallbackWrapper::CProgressCallbackWrapper(IfArchiveStorageObserver* observer, const QString& prefix)
    : m_observer(observer)
    , m_prefix(prefix)
{
}

HRESULT CProgressCallbackWrapper::QueryInterface(const GUID& iid, void** out) noexcept
{
    if (!out)
        return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IProgressCallback) {
        *out = static_cast<IProgressCallback*>(this);
        return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
}

QString CProgressCallbackWrapper::text(const QString& prefix, int64_t current, int64_t minimum, int64_t maximum)
{
    if (maximum > minimum)
        return prefix + QStringLiteral(" %1%").arg((current - minimum) * 100 / (maximum - minimum));
    return prefix + QStringLiteral(" %1 items processed.").arg(current);
}

int32_t CProgressCallbackWrapper::Progress(int32_t, int64_t current, int64_t minimum, int64_t maximum) noexcept
{
    if (!m_observer)
        return 0;
    return m_observer->progress(text(m_prefix, current, minimum, maximum)) ? 1 : 0;
}

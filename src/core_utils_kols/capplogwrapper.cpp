#include "capplogwrapper.h"

#include "ifapplog.h"
#include "qassert.h"

#include <strongbox/sbguids.h>

using namespace strongbox;

CAppLogWrapper::CAppLogWrapper(IfAppLog* log)
    : m_log(log)
{
    Q_ASSERTL(m_log);
}

HRESULT CAppLogWrapper::QueryInterface(const GUID& iid, void** out) noexcept
{
    if (!out)
        return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IAppLog) {
        *out = static_cast<IAppLog*>(this);
        return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
}

int32_t CAppLogWrapper::Write(int32_t, const char* text, const char* source, const char* detail) noexcept
{
    if (!m_log)
        return 0;
    m_log->info(QString::fromLatin1(text ? text : ""), QString::fromLatin1(source ? source : ""),
        QString::fromLatin1(detail ? detail : ""));
    return 1;
}

int32_t CAppLogWrapper::Event(int32_t, const char16_t*, int32_t, const char*, int32_t, int32_t, int32_t, int32_t,
    int32_t, int32_t, int32_t) noexcept
{
    return 0;
}

void CAppLogWrapper::warning(int32_t, const char* text, const char* source, const char* detail)
{
    if (m_log)
        m_log->warning(QString::fromLatin1(text ? text : ""), QString::fromLatin1(source ? source : ""),
            QString::fromLatin1(detail ? detail : ""));
}

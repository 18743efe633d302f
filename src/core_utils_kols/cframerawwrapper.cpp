#include "cframerawwrapper.h"

#include "interfaces/ifframe.h"
#include "qassert.h"

#include <strongbox/sbguids.h>

using namespace strongbox;

CFrameRawWrapper::CFrameRawWrapper(IfFrameRaw* raw)
    : m_raw(raw)
{
    Q_ASSERTL(m_raw);
}

HRESULT CFrameRawWrapper::QueryInterface(const GUID& iid, void** out) noexcept
{
    if (!out)
        return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IFrameRaw) {
        *out = static_cast<IFrameRaw*>(this);
        return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
}

void CFrameRawWrapper::SetPlaneOffset(int32_t plane, int32_t offset) noexcept
{
    if (m_raw && validPlane(plane))
        m_raw->setOffset(plane, offset);
}

int32_t CFrameRawWrapper::PlaneOffset(int32_t plane) noexcept
{
    return m_raw && validPlane(plane) ? m_raw->offset(plane) : 0;
}

void CFrameRawWrapper::SetPlanePitch(int32_t plane, int32_t pitch) noexcept
{
    if (m_raw && validPlane(plane))
        m_raw->setStride(plane, pitch);
}

int32_t CFrameRawWrapper::PlanePitch(int32_t plane) noexcept
{
    return m_raw && validPlane(plane) ? m_raw->stride(plane) : 0;
}

int32_t CFrameRawWrapper::CopyFrom(IFrameRaw* source) noexcept
{
    if (!source)
        return 0;
    for (int32_t plane = 0; plane < 3; ++plane) {
        SetPlaneOffset(plane, source->PlaneOffset(plane));
        SetPlanePitch(plane, source->PlanePitch(plane));
    }
    return 1;
}

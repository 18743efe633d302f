#pragma once

#include <strongbox/sbhost.h>

class IfFrameRaw;

// The library's view of an engine frame's plane table (planes 0 to 2). Not counted: it lives and
// dies with its frame adapter.
class CFrameRawWrapper final : public IFrameRaw
{
public:
    explicit CFrameRawWrapper(IfFrameRaw* raw);

    HRESULT QueryInterface(const GUID& iid, void** out) noexcept override;
    uint32_t AddRef() noexcept override { return 1; }
    uint32_t Release() noexcept override { return 1; }
    void SetPlaneOffset(int32_t plane, int32_t offset) noexcept override;
    int32_t PlaneOffset(int32_t plane) noexcept override;
    void SetPlanePitch(int32_t plane, int32_t pitch) noexcept override;
    int32_t PlanePitch(int32_t plane) noexcept override;
    int32_t CopyFrom(IFrameRaw* source) noexcept override;

private:
    static bool validPlane(int32_t plane) { return plane >= 0 && plane <= 2; }

    IfFrameRaw* const m_raw;
};

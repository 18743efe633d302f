// Library frames read from media files into engine frames: whatever the recording holds (frame
// type, codec, sizes, text bytes without a terminator, a metadata-item block) must convert or be
// refused without reading past the frame.

#include "cframeallocatorwrapper.h"
#include "qassert.h"
#include "qkolsutils.h"
#include "qmediaframeallocator.h"

#include <strongbox/sbguids.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// A library-side frame that is not an adapter: the copy paths of the conversion run.
class PlainMeta final : public IFrameMeta {
public:
    HRESULT QueryInterface(const GUID&, void** out) noexcept override
    {
        if (out)
            *out = nullptr;
        return E_NOINTERFACE;
    }
    uint32_t AddRef() noexcept override { return 1; }
    uint32_t Release() noexcept override { return 1; }
    void SetWidth(int32_t) noexcept override {}
    void SetHeight(int32_t) noexcept override {}
    void SetFieldA(int32_t) noexcept override {}
    void SetTime(int64_t) noexcept override {}
    void SetType(int32_t, int32_t) noexcept override {}
    void SetMarker(int32_t) noexcept override {}
    void SetFlags(int32_t) noexcept override {}
    void SetFieldB(int32_t) noexcept override {}
    void SetFieldC(int32_t) noexcept override {}
    void SetMetaItems(const uint8_t*, int32_t) noexcept override {}
    const uint8_t* MetaItems() noexcept override { return items.empty() ? nullptr : items.data(); }
    int32_t MetaItemsSize() noexcept override { return int32_t(items.size()); }
    int64_t Time() noexcept override { return time; }
    int32_t FieldA() noexcept override { return a; }
    int32_t Codec() noexcept override { return codec; }
    int32_t FrameType() noexcept override { return type; }
    int32_t Width() noexcept override { return a * 3; }
    int32_t Height() noexcept override { return a * 2; }
    int32_t Marker() noexcept override { return a & 1; }
    int32_t Flags() noexcept override { return flags; }
    int32_t FieldB() noexcept override { return a + 1; }
    int32_t FieldC() noexcept override { return a + 2; }
    int32_t CopyFrom(IFrameMeta*) noexcept override { return 0; }

    std::vector<uint8_t> items;
    int64_t time = 0;
    int32_t a = 0, codec = 0, type = 0, flags = 0;
};

class PlainRaw final : public IFrameRaw {
public:
    HRESULT QueryInterface(const GUID&, void** out) noexcept override
    {
        if (out)
            *out = nullptr;
        return E_NOINTERFACE;
    }
    uint32_t AddRef() noexcept override { return 1; }
    uint32_t Release() noexcept override { return 1; }
    void SetPlaneOffset(int32_t, int32_t) noexcept override {}
    int32_t PlaneOffset(int32_t p) noexcept override { return p * 1000 - 7; }
    void SetPlanePitch(int32_t, int32_t) noexcept override {}
    int32_t PlanePitch(int32_t p) noexcept override { return -p; }
    int32_t CopyFrom(IFrameRaw*) noexcept override { return 0; }
};

class PlainFrame final : public IFrame {
public:
    HRESULT QueryInterface(const GUID&, void** out) noexcept override
    {
        if (out)
            *out = nullptr;
        return E_NOINTERFACE;
    }
    uint32_t AddRef() noexcept override { return 1; }
    uint32_t Release() noexcept override { return 1; }
    uint8_t* Data() noexcept override { return data.empty() ? nullptr : data.data(); }
    int32_t Size() noexcept override { return int32_t(data.size()); }
    int32_t Capacity() noexcept override { return int32_t(data.size()); }
    IFrameRaw* Raw() noexcept override { return &raw; }
    IFrameMeta* Meta() noexcept override { return &meta; }

    std::vector<uint8_t> data;
    PlainMeta meta;
    PlainRaw raw;
};

void quiet(const char*, const char*, int) {}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    static QMediaFrameAllocator* engine = [] {
        qSetAssertSink(&quiet);
        return new QMediaFrameAllocator;
    }();
    if (size < 12 || size > (1 << 20))
        return 0;
    static const int32_t types[] = { 0, 1, 2, 3, 4, 5, 16, 33, 49, 65, 7, -1 };
    PlainFrame frame;
    frame.meta.type = types[bytes[0] % 12];
    frame.meta.codec = int8_t(bytes[1]);
    frame.meta.flags = bytes[2];
    frame.meta.a = int8_t(bytes[3]);
    std::memcpy(&frame.meta.time, bytes + 4, 8);
    const size_t split = size > 12 ? 12 + bytes[12 % size] % (size - 12 + 1) : 12;
    frame.meta.items.assign(bytes + 12, bytes + split);
    frame.data.assign(bytes + split, bytes + size);
    IfFrame* out = nullptr;
    if (fromArchiveFrame(engine, &frame, &out) && out) {
        // Round trip through the allocator adapter as a writer would.
        CFrameAllocatorWrapper allocator(engine);
        IFrame* back = nullptr;
        if (toArchiveFrame(&allocator, out, &back) && back)
            back->Release();
        out->release();
    }
    return 0;
}

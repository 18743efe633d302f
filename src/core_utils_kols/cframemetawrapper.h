#pragma once

#include <strongbox/sbhost.h>

#include <QtCore/QByteArray>

#include <mutex>

class IfFrameAllocator;
class IfFrameMeta;

// The library's view of an engine frame's metadata. Times cross as Windows file times of local
// wall-clock time; the library's frame type and codec map onto the engine's codec, picture type and
// flags. Not counted: it lives with its frame adapter. The three meta-item operations may come from
// several library threads and are serialised.
class CFrameMetaWrapper final : public IFrameMeta
{
public:
    CFrameMetaWrapper(IfFrameMeta* meta, IfFrameAllocator* allocator);

    HRESULT QueryInterface(const GUID& iid, void** out) noexcept override;
    uint32_t AddRef() noexcept override { return 1; }
    uint32_t Release() noexcept override { return 1; }
    void SetWidth(int32_t width) noexcept override;
    void SetHeight(int32_t height) noexcept override;
    void SetFieldA(int32_t value) noexcept override;
    void SetTime(int64_t fileTime) noexcept override;
    void SetType(int32_t codec, int32_t frameType) noexcept override;
    void SetMarker(int32_t marker) noexcept override;
    void SetFlags(int32_t flags) noexcept override;
    void SetFieldB(int32_t value) noexcept override;
    void SetFieldC(int32_t value) noexcept override;
    void SetMetaItems(const uint8_t* bytes, int32_t length) noexcept override;
    const uint8_t* MetaItems() noexcept override;
    int32_t MetaItemsSize() noexcept override;
    int64_t Time() noexcept override;
    int32_t FieldA() noexcept override;
    int32_t Codec() noexcept override;
    int32_t FrameType() noexcept override;
    int32_t Width() noexcept override;
    int32_t Height() noexcept override;
    int32_t Marker() noexcept override;
    int32_t Flags() noexcept override;
    int32_t FieldB() noexcept override;
    int32_t FieldC() noexcept override;
    int32_t CopyFrom(IFrameMeta* source) noexcept override;

    IfFrameMeta* engineMeta() const { return m_meta; }

private:
    IfFrameMeta* const m_meta;
    IfFrameAllocator* const m_allocator;
    std::mutex m_mutex;
    QByteArray m_block;
};

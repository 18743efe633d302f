#include "framebuilders.h"

#include <cstring>

namespace strongbox {

IFrame* BuildFrame(IFrameAllocator* allocator, int32_t channel, int64_t time, int32_t codec, int32_t frameType,
                   int32_t width, int32_t height, int32_t dataSize, int32_t marker, int32_t flags, int32_t fieldC,
                   int32_t fieldB, const uint8_t* metaItems, int32_t metaLength)
{
    if (!allocator)
        return nullptr;
    IFrame* frame = allocator->Allocate(dataSize);
    if (!frame)
        return nullptr;
    IFrameMeta* meta = frame->Meta();
    meta->SetWidth(width);
    meta->SetHeight(height);
    meta->SetTime(time);
    meta->SetFieldA(channel);
    meta->SetType(codec, frameType);
    meta->SetMarker(marker);
    meta->SetFlags(flags & 0xFF);
    meta->SetFieldC(fieldC);
    meta->SetFieldB(fieldB);
    meta->SetMetaItems(metaItems, metaLength);
    return frame;
}

IFrame* BuildFrameWithData(IFrameAllocator* allocator, int32_t channel, int64_t time, int32_t codec,
                           int32_t frameType, int32_t width, int32_t height, int32_t dataSize, int32_t marker,
                           int32_t flags, int32_t fieldC, int32_t fieldB, const uint8_t* metaItems,
                           int32_t metaLength, const uint8_t* data)
{
    IFrame* frame = BuildFrame(allocator, channel, time, codec, frameType, width, height, dataSize, marker, flags,
                               fieldC, fieldB, metaItems, metaLength);
    if (frame && data && dataSize > 0)
        std::memcpy(frame->Data(), data, size_t(dataSize));
    return frame;
}

IFrame* BuildTextFrame(IFrameAllocator* allocator, int32_t channel, int64_t time, const char* text, int32_t value,
                       int32_t marker)
{
    uint8_t bytes[TextFrameSize] = {};
    if (text) {
        size_t n = strnlen(text, 99);
        std::memcpy(bytes + 4, text, n);
    }
    std::memcpy(bytes, &value, 4);
    bytes[TextFrameSize - 1] = 0;
    if (!allocator)
        return nullptr;
    IFrame* frame = allocator->Allocate(TextFrameSize);
    if (!frame)
        return nullptr;
    IFrameMeta* meta = frame->Meta();
    meta->SetType(0, value != 0 ? 4 : 3);
    meta->SetFieldA(channel);
    meta->SetTime(time);
    meta->SetMarker(marker);
    std::memcpy(frame->Data(), bytes, TextFrameSize);
    return frame;
}

bool ReadTextFrame(IFrame* frame, char* buffer)
{
    buffer[0] = 0;
    if (!frame || !frame->Data())
        return false;
    int32_t type = frame->Meta()->FrameType();
    if ((type != 3 && type != 4) || frame->Size() != TextFrameSize || frame->Data()[TextFrameSize - 1] != 0)
        return false;
    const char* text = reinterpret_cast<const char*>(frame->Data() + 4);
    size_t n = strnlen(text, 254);
    std::memcpy(buffer, text, n);
    buffer[n] = 0;
    return true;
}

} // namespace strongbox

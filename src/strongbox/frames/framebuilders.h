#pragma once

// Library frames made through the host's allocator, and the 104-byte text frame that also carries
// the writers' control operations ("op:close_segment", "op:close_file", "op:finish").

#include <cstdint>

#include <strongbox/sbhost.h>

namespace strongbox {

constexpr int32_t TextFrameSize = 104;
constexpr int32_t ControlFrameFlags = 255;

IFrame* BuildFrame(IFrameAllocator* allocator, int32_t channel, int64_t time, int32_t codec, int32_t frameType,
                   int32_t width, int32_t height, int32_t dataSize, int32_t marker, int32_t flags, int32_t fieldC,
                   int32_t fieldB, const uint8_t* metaItems, int32_t metaLength);
IFrame* BuildFrameWithData(IFrameAllocator* allocator, int32_t channel, int64_t time, int32_t codec,
                           int32_t frameType, int32_t width, int32_t height, int32_t dataSize, int32_t marker,
                           int32_t flags, int32_t fieldC, int32_t fieldB, const uint8_t* metaItems,
                           int32_t metaLength, const uint8_t* data);
IFrame* BuildTextFrame(IFrameAllocator* allocator, int32_t channel, int64_t time, const char* text, int32_t value,
                       int32_t marker);
// `buffer` holds 255 characters.
bool ReadTextFrame(IFrame* frame, char* buffer);

} // namespace strongbox

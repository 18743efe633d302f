#pragma once

// The packed video format code, the 8-byte frame prefix of media files and the JPEG tests.

#include <cstdint>

#include "base/cbasebuffer.h"

namespace strongbox {

uint32_t EncodeFormatCode(int32_t width, int32_t height, int32_t codec);
void DecodeFormatCode(uint32_t code, int32_t& codec, int32_t& width, int32_t& height);

// Kept from frame to frame by one writer or reader.
struct CFramePrefixDesc {
    int32_t width = 0;
    int32_t height = 0;
    int32_t codec = 0;
    uint32_t formatCode = 0;
    uint32_t flagsWord = 0;
    CBaseBuffer prefix; // 8 bytes, or empty for a frame without prefix
};

int32_t BuildPrefix(CFramePrefixDesc& desc, int32_t codec, int32_t width, int32_t height, uint8_t flags);
int32_t ReadPrefix(CFramePrefixDesc& desc, const uint8_t* data, int32_t length);

bool IsJpegPicture(const uint8_t* data, int32_t length);
bool IsJpegAfterLengthField(const CFramePrefixDesc& desc, const uint8_t* data, int32_t length);
// Size of a baseline JPEG from its start-of-frame segment, rounded up to multiples of 8; 0, 0 when
// there is none.
void JpegSize(const uint8_t* data, int32_t length, int32_t& width, int32_t& height);

} // namespace strongbox

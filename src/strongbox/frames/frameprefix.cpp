#include "frameprefix.h"

#include <cstring>

namespace strongbox {

namespace {
const uint8_t kJfif[10] = {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 0x4A, 0x46, 0x49, 0x46};

uint32_t pack(uint32_t b3, uint32_t b2, uint32_t b1, uint32_t b0)
{
    return ((b3 & 0xFF) << 24) | ((b2 & 0xFF) << 16) | ((b1 & 0xFF) << 8) | (b0 & 0xFF);
}

uint32_t loadLe32(const uint8_t* p)
{
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

void storeLe32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = uint8_t(v >> (8 * i));
}
} // namespace

uint32_t EncodeFormatCode(int32_t width, int32_t height, int32_t codec)
{
    uint32_t w = uint32_t(width), h = uint32_t(height), c = uint32_t(codec);
    if (width > 4080 || height > 4080) {
        uint32_t w8 = w / 8, h8 = h / 8;
        uint32_t b3 = w8 % 256, b2 = h8 % 256, b1 = (((w8 / 256) & 0xF) << 4) | ((h8 / 256) & 0xF);
        uint32_t sum = (b3 + b2 + b1) % 256;
        uint32_t b0 = c & 0x7F;
        if (b0 == sum)
            b0 |= 0x80;
        return pack(b3, b2, b1, b0);
    }
    if ((width % 16 != 0 || height % 16 != 0) && width <= 2040 && height <= 2040) {
        uint32_t b3 = w / 8, b2 = h / 8, b1 = (c & 0x7F) | 0x80;
        return pack(b3, b2, b1, (b3 + b2 + b1) % 256);
    }
    uint32_t b3 = w / 16, b2 = h / 16, b1 = c & 0x7F;
    return pack(b3, b2, b1, (b3 + b2 + b1) % 256);
}

void DecodeFormatCode(uint32_t code, int32_t& codec, int32_t& width, int32_t& height)
{
    uint32_t b3 = code >> 24, b2 = (code >> 16) & 0xFF, b1 = (code >> 8) & 0xFF, b0 = code & 0xFF;
    if (b0 == (b3 + b2 + b1) % 256) {
        uint32_t unit = (b1 & 0x80) ? 8 : 16;
        width = int32_t(b3 * unit);
        height = int32_t(b2 * unit);
        codec = int32_t(b1 & 0x7F);
        return;
    }
    width = int32_t(((b1 >> 4) * 256 + b3) * 8);
    height = int32_t(((b1 & 0x0F) * 256 + b2) * 8);
    codec = int32_t(b0 & 0x7F);
}

int32_t BuildPrefix(CFramePrefixDesc& desc, int32_t codec, int32_t width, int32_t height, uint8_t flags)
{
    desc.width = width;
    desc.height = height;
    desc.codec = codec;
    if (codec != 0 && width > 0 && height > 0) {
        desc.flagsWord = uint32_t(flags) << 24;
        desc.formatCode = EncodeFormatCode(width, height, codec);
        desc.prefix.SetSize(8);
        storeLe32(desc.prefix.data(), desc.formatCode);
        storeLe32(desc.prefix.data() + 4, desc.flagsWord);
    } else {
        desc.formatCode = 0;
        desc.prefix.SetSize(0);
    }
    return 1;
}

int32_t ReadPrefix(CFramePrefixDesc& desc, const uint8_t* data, int32_t length)
{
    if (!data || length <= 7)
        return 1;
    desc.flagsWord = loadLe32(data + 4);
    if (IsJpegPicture(data, length)) {
        desc.codec = 0;
        JpegSize(data, length, desc.width, desc.height);
    } else if (IsJpegAfterLengthField(desc, data, length)) {
        desc.codec = 0;
    } else {
        DecodeFormatCode(loadLe32(data), desc.codec, desc.width, desc.height);
    }
    desc.formatCode = loadLe32(data);
    if (desc.codec != 0)
        desc.prefix.Assign(data, 8);
    else
        desc.prefix.SetSize(0);
    return 1;
}

bool IsJpegPicture(const uint8_t* data, int32_t length)
{
    return data && length > 10 && std::memcmp(data, kJfif, sizeof kJfif) == 0;
}

bool IsJpegAfterLengthField(const CFramePrefixDesc& desc, const uint8_t* data, int32_t length)
{
    if (!data || length <= 2)
        return false;
    int64_t s, p;
    if (int64_t(desc.width) * desc.height / 64 <= 32000) {
        int16_t v;
        std::memcpy(&v, data, 2);
        s = v;
        p = (s >> 3) + 3;
    } else {
        if (length < 4)
            return false;
        int32_t v;
        std::memcpy(&v, data, 4);
        s = v;
        p = (s >> 3) + 5;
    }
    return s > 0 && length > p + 10 && std::memcmp(data + p, kJfif, sizeof kJfif) == 0;
}

void JpegSize(const uint8_t* data, int32_t length, int32_t& width, int32_t& height)
{
    width = 0;
    height = 0;
    if (!data || length < 2 || data[0] != 0xFF || data[1] != 0xD8)
        return;
    const int64_t n = length;
    auto at = [&](int64_t i) -> uint32_t { return i < n ? data[i] : 0xFF; };
    auto be16 = [&](int64_t i) -> uint32_t { return (at(i) << 8) | at(i + 1); };
    int64_t pos = 2;
    while (pos < n) {
        while (pos < n && data[pos] != 0xFF)
            ++pos;
        while (pos < n && data[pos] == 0xFF)
            ++pos;
        if (pos >= n)
            return;
        uint32_t marker = data[pos++];
        if (marker == 0xC0) {
            uint32_t len = be16(pos);
            uint32_t precision = at(pos + 2);
            uint32_t h = be16(pos + 3);
            uint32_t w = be16(pos + 5);
            uint32_t k = at(pos + 7);
            if (precision != 8 || (k != 1 && k != 3) || len != 8 + 3 * k)
                return;
            width = int32_t((w + 7) / 8 * 8);
            height = int32_t((h + 7) / 8 * 8);
            return;
        }
        if (marker == 0xD9)
            return;
        if (marker == 0x00 || marker == 0xFF)
            continue;
        pos += be16(pos);
    }
}

} // namespace strongbox

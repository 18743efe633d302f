// Frame payloads from media files: format-code decode, read prefix, the JPEG tests and size.
#include <cstdint>
#include <cstring>

#include "frames/frameprefix.h"

using namespace strongbox;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1 << 20)
        return 0;
    int32_t n = int32_t(size);
    if (size >= 4) {
        uint32_t code;
        std::memcpy(&code, data, 4);
        int32_t codec, w, h;
        DecodeFormatCode(code, codec, w, h);
        DecodeFormatCode(EncodeFormatCode(w, h, codec), codec, w, h);
    }
    CFramePrefixDesc d;
    if (size >= 1) {
        d.width = data[0] * 64;
        d.height = data[0] * 36;
    }
    ReadPrefix(d, data, n);
    IsJpegPicture(data, n);
    IsJpegAfterLengthField(d, data, n);
    int32_t w, h;
    JpegSize(data, n, w, h);
    return 0;
}

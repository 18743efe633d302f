#include "rawpicture.h"

#include "interfaces/ifframe.h"
#include "interfaces/ifframeallocator.h"

#include <cstring>

IfFrame* rawPicture(IfFrameAllocator* allocator, const QByteArray& packed, int cx, int cy, int border)
{
    if (packed.size() < cx * cy * 3 / 2)
        return nullptr;
    IfFrame* frame = nullptr;
    if (!allocator->allocateVideo(&frame, cx, cy, border) || !frame)
        return nullptr;
    const char* src = packed.constData();
    for (int i = 0; i < 3; ++i) {
        const int w = i ? cx / 2 : cx;
        const int h = i ? cy / 2 : cy;
        unsigned char* plane = frame->data() + frame->raw()->offset(i);
        for (int y = 0; y < h; ++y, src += w)
            std::memcpy(plane + qint64(y) * frame->raw()->stride(i), src, size_t(w));
    }
    return frame;
}

#include "interfaces/ifframe.h"
#include "qmediaframe.h"
#include "video/renderer/qvideorenderergltextureyuv.h"
#include "video/renderer/qvideoutils.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

// The plane table of a decoded picture as a decoder or a peer's stream may leave it: hostile sizes,
// offsets and strides. What the YUV texture accepts must be readable in full, and the layers' target
// size stays even, at least 2 and within the texture whatever the sizes and the rectangle.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    int32_t v[11] = {};
    std::memcpy(v, data, size < sizeof(v) ? size : sizeof(v));
    // Buffer of up to 256 KiB; the texture up to 4096 x 4096.
    const int bufferSize = int(uint32_t(v[0]) % (256 * 1024)) + 512;
    const QSize texture(int(uint32_t(v[1]) % 4097), int(uint32_t(v[2]) % 4097));
    // A layout's rectangle: hostile, but within what QRect itself can hold without overflow.
    const auto coordinate = [](int32_t x) { return int(x % (1 << 24)); };
    const QRect rect(coordinate(v[6]), coordinate(v[7]), coordinate(v[9]), coordinate(v[10]));
    const QSize target = QVideoUtils::targetSize(v[4], v[5], rect, texture);
    const int tw = qMax(texture.width() & ~1, 2), th = qMax(texture.height() & ~1, 2);
    if (target.width() < 2 || target.height() < 2 || target.width() % 2 || target.height() % 2
        || target.width() > tw || target.height() > th)
        std::abort();
    QMediaFrame* frame = new QMediaFrame(nullptr, bufferSize);
    frame->addRef();
    if (frame->data()) {
        std::memset(frame->data(), 0x5a, size_t(frame->capacity()));
        frame->meta()->setCodec(v[3] & 1 ? IfFrame::RawVideo : IfFrame::VideoText);
        frame->meta()->setCx(v[4]);
        frame->meta()->setCy(v[5]);
        for (int p = 0; p < 3; ++p) {
            frame->raw()->setOffset(p, v[6 + p]);
            frame->raw()->setStride(p, p == 0 ? v[9] : v[10]);
        }
        if (QVideoRendererGlTextureYUV::acceptsFrame(frame, texture)) {
            unsigned sum = 0;
            const int cx = frame->meta()->cx(), cy = frame->meta()->cy();
            for (int p = 0; p < 3; ++p) {
                const int w = p ? cx / 2 : cx, h = p ? cy / 2 : cy;
                const uchar* plane = frame->data() + frame->raw()->offset(p);
                for (int y = 0; w > 0 && y < h; ++y) {
                    const uchar* row = plane + qint64(y) * frame->raw()->stride(p);
                    sum += row[0] + row[w - 1];
                }
            }
            if (sum == 1)
                std::abort(); // keeps the reads
        }
    }
    frame->release();
    return 0;
}

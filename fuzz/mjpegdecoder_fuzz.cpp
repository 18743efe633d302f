#include "interfaces/ifframe.h"
#include "qassert.h"
#include "qmediaffmpeglog.h"
#include "qmediaframeallocator.h"
#include "qvideodecodermjpeg.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

void quiet(const char*, const char*, int) { }

// libswscale and libavcodec are not instrumented: what they write past a picture's planes lands in
// the padding the allocator zeroed behind the frame's size, so a byte that is no longer zero there is
// the overflow the sanitizers cannot see.
void check(IfFrame* frame)
{
    const unsigned char* behind = frame->data() + frame->size();
    for (int i = 0; i < IfFrame::Padding; ++i)
        if (behind[i])
            std::abort();
    // Every sample the frame says it holds is read.
    const int cx = frame->meta()->cx();
    const int cy = frame->meta()->cy();
    unsigned sum = 0;
    for (int plane = 0; plane < 3; ++plane) {
        const unsigned char* p = frame->data() + frame->raw()->offset(plane);
        for (int y = 0; y < QMediaFrameAllocator::planeSide(plane, cy); ++y)
            for (int x = 0; x < QMediaFrameAllocator::planeSide(plane, cx); ++x)
                sum += p[qint64(y) * frame->raw()->stride(plane) + x];
    }
    static volatile unsigned sink;
    sink = sum;
}

} // namespace

// Bytes 0-3: the width and height the stream says (16-bit little-endian each, below 4096; 0 for
// none); the rest is one MJPEG picture as a camera sends it, decoded as a key frame, then again on
// the open decoder with the stream saying 16x16.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static QMediaFrameAllocator allocator;
    static const bool once = (qSetAssertSink(&quiet), QMediaFfmpegLog::install(false), true);
    (void)once;
    if (size < 5 || size > 1 << 20)
        return 0;
    const int cx = (data[0] | data[1] << 8) & 0x0FFF;
    const int cy = (data[2] | data[3] << 8) & 0x0FFF;
    const int bytes = int(size - 4);
    IfFrame* input = nullptr;
    if (!allocator.allocate(bytes, &input))
        return 0;
    std::memcpy(input->data(), data + 4, size_t(bytes));
    input->setSize(bytes);
    input->meta()->setCodec(IfFrame::VideoMjpeg);
    input->meta()->setFrameType(IfFrameMeta::KeyFrame);
    input->meta()->setCx(cx);
    input->meta()->setCy(cy);
    QVideoDecoderMjpeg decoder(&allocator);
    for (const int side : { 0, 16 }) {
        if (side) {
            input->meta()->setCx(side);
            input->meta()->setCy(side);
        }
        IfFrame* output = nullptr;
        if (decoder.process(input, &output) && output) {
            check(output);
            output->release();
        }
    }
    input->release();
    return 0;
}

#include "qassert.h"
#include "qaudioparser.h"
#include "qaudioparserobserver.h"
#include "qmediaframeallocator.h"
#include "qvideoparser.h"
#include "qvideoparserobserver.h"

#include "interfaces/ifframe.h"

extern "C" {
#include <libavutil/macros.h>
#include <libavutil/version.h>
}

#include <dlfcn.h>

#include <algorithm>

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

// Touches every delivered byte so that a frame pointing at freed or short memory shows up.
struct Sink : QVideoParserObserver, QAudioParserObserver
{
    void videoFrame(IfFrame* frame) override { touch(frame); }
    void audioFrame(IfFrame* frame) override { touch(frame); }
    void touch(IfFrame* frame)
    {
        const unsigned char* p = frame->data();
        for (int i = 0; i < frame->size(); ++i)
            sum += p[i];
    }
    unsigned sum = 0;
};

void quiet(const char*, const char*, int) { }

void silenceLibav()
{
    // FFmpeg's own diagnostics would drown the fuzzer's output; AV_LOG_QUIET is -8.
    if (void* util = dlopen("libavutil.so." AV_STRINGIFY(LIBAVUTIL_VERSION_MAJOR), RTLD_NOW | RTLD_LOCAL))
        if (auto setLevel = reinterpret_cast<void (*)(int)>(dlsym(util, "av_log_set_level")))
            setLevel(-8);
}

} // namespace

// Byte 0 picks the codec; then chunks, each a 16-bit little-endian length and that many bytes, go to one
// parser in turn, as an RTSP session hands over its payload.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static QMediaFrameAllocator allocator;
    static const bool once = (qSetAssertSink(&quiet), silenceLibav(), true);
    (void)once;
    if (size < 1)
        return 0;
    static const int codecs[] = { IfFrame::VideoMPEG4, IfFrame::VideoMjpeg, IfFrame::VideoH263,
        IfFrame::VideoH264, IfFrame::VideoH265, IfFrame::RawAudio, IfFrame::AudioG711U, 3 };
    const int codec = codecs[data[0] % (sizeof(codecs) / sizeof(codecs[0]))];
    Sink sink;
    QVideoParser video(&sink, &allocator, 1, codec > 0 ? codec : IfFrame::VideoH264);
    QAudioParser audio(&sink, &allocator, 1, codec < 0 ? codec : IfFrame::RawAudio);
    size_t at = 1;
    qint64 time = 0;
    while (at + 2 <= size) {
        const size_t n = std::min<size_t>(size - at - 2, size_t(data[at]) | (size_t(data[at + 1]) << 8));
        const auto* chunk = reinterpret_cast<const unsigned char*>(data + at + 2);
        if (codec < 0)
            audio.parse(chunk, int(n), 8000, time);
        else
            video.parse(chunk, int(n), time);
        time += 40;
        at += 2 + n;
    }
    return 0;
}

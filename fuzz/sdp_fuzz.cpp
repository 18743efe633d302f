#include "sdpdescription.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), int(size));
    rtsp::SdpDescription d;
    if (rtsp::SdpDescription::parse(bytes, &d))
        for (const rtsp::SdpMedia& m : d.media) {
            m.configurationFrames();
            rtsp::resolveControlUrl("rtsp://h/x", m.control);
            rtsp::SdpMedia::g726BitsPerSample(m.codecName);
        }
    return 0;
}

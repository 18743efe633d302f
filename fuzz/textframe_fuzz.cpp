#include "interfaces/ifframe.h"
#include "qmediaframe.h"
#include "video/layers/qvideolayerbackground.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

// A status text frame as a camera's provider or a peer's stream may deliver it: any bytes, with or
// without a terminating zero, any used size.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 64 * 1024)
        return 0;
    QMediaFrame* frame = new QMediaFrame(nullptr, int(size) + 512);
    frame->addRef();
    if (frame->data()) {
        std::memcpy(frame->data(), data, size);
        // The first byte picks a used size below the data, so the reader must stop there.
        const int used = size ? int(data[0]) % int(size + 1) : 0;
        frame->setSize(used);
        frame->meta()->setCodec(IfFrame::VideoText);
        const QString text = QVideoLayerBackground::textOf(frame);
        if (text.size() * 2 > used)
            std::abort();
    }
    frame->release();
    return 0;
}

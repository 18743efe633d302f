// The "Show camera" test over any event notification decoded from bytes: a channel comes out only
// for a camera number of 32 bits and a device id without "..", and it parses back to that camera.

#include "channels/qchannelinfo.h"
#include "dvrevents/qdvreventsmessages.h"
#include "qbolideventslist.h"
#include "qbinio.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QDvrEventNotifyData notify;
    QBinIoReader reader(QByteArray::fromRawData(reinterpret_cast<const char*>(data), int(size)));
    if (!reader.read(notify))
        return 0;
    const QString channel = bolidShowCameraChannel(notify.event);
    if (channel.isEmpty())
        return 0;
    const QChannelInfo parsed(channel);
    if (parsed.number != notify.event.value || parsed.device != notify.event.data || parsed.type != "video"
        || parsed.archive)
        std::abort();
    return 0;
}

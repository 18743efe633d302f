// A server's reply through what Wirebench's reply boxes show of it: parsed as JSON and as XML (the
// depth pass before the document), pretty-printed and cut to the boxes' bounds, with the first
// byte choosing the status, a cut-short length and an ended reading.

#include "qwirebenchreply.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    WirebenchReply::Received reply;
    reply.body = QByteArray(reinterpret_cast<const char*>(data + 1), int(size - 1));
    reply.size = reply.body.size();
    reply.status = (data[0] & 1) ? 500 : 200;
    if (data[0] & 2)
        reply.expected = reply.size + 1;
    reply.stopped = (data[0] & 4) != 0;
    const QString json = WirebenchReply::shown(reply, true);
    const QString xml = WirebenchReply::shown(reply, false);
    // What is shown is never past its bound but for a cut line's count and the count of the rest.
    const int most = WirebenchReply::ShownChars + 256;
    if (json.size() > most || xml.size() > most || json.count(QLatin1Char('\n')) > WirebenchReply::ShownLines
        || xml.count(QLatin1Char('\n')) > WirebenchReply::ShownLines)
        __builtin_trap();
    return 0;
}

#include "rtspauthenticator.h"
#include "rtspmessage.h"
#include "rtspurl.h"

#include <cstddef>
#include <cstdint>

// RTSP stream reading, header helpers, challenges and URLs on hostile bytes.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), int(size));
    rtsp::RtspParser parser;
    // Split the input in two pieces so that resumption across reads is exercised.
    const int half = bytes.size() / 2;
    parser.append(bytes.left(half));
    rtsp::RtspMessage m;
    int channel = 0;
    QByteArray payload;
    for (int round = 0; round < 2; ++round) {
        rtsp::RtspParser::Result r;
        while ((r = parser.next(&m, &channel, &payload)) == rtsp::RtspParser::Message
            || r == rtsp::RtspParser::Interleaved) {
            if (r != rtsp::RtspParser::Message)
                continue;
            m.cseq();
            m.sessionId();
            m.sessionTimeout();
            rtsp::RtspTransport::parse(m.header("Transport"));
            rtsp::RtspAuthenticator auth;
            auth.setCredentials("u", "p");
            if (auth.handleChallenge(m.headerValues("WWW-Authenticate")))
                auth.authorization("DESCRIBE", m.uri);
        }
        parser.append(bytes.mid(half));
    }
    rtsp::RtspUrl url;
    rtsp::RtspUrl::parse(bytes, &url);
    rtsp::RtspUrl::redact(bytes);
    rtsp::RtspAuthenticator::redactHeaders(bytes);
    return 0;
}

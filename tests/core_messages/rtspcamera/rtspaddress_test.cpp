// Which camera addresses the RTSP family takes: a host name or an IP address, nothing else.
#include "rtspcamera/qrtspaddress.h"

#include <gtest/gtest.h>

TEST(RtspAddress, AHostOrAnIpAddressOnly)
{
    using P = QRtspAddressProblem;
    struct Case {
        const char* address;
        P problem;
    };
    const Case cases[] = {
        { "127.0.0.1", P::None },
        { "192.168.0.1", P::None },
        { "cam-01.site.example", P::None },
        { "Gate_Cam", P::None },
        { "::1", P::None },
        { "[fe80::1]", P::None },
        { "2001:db8::8:800:200c:417a", P::None },
        { "", P::Empty },
        { "   ", P::Empty },
        { "user:pw@127.0.0.1", P::UserInformation },
        { "admin@cam.example", P::UserInformation },
        { "rtsp://user:pw@127.0.0.1:554/", P::UserInformation },
        { "127.0.0.1:99999", P::Port },
        { "127.0.0.1:554", P::Port },
        { "cam.example:8554", P::Port },
        { "[::1]:554", P::Port },
        { "not an address", P::NotAHost },
        { " 127.0.0.1", P::NotAHost },
        { "rtsp://127.0.0.1/", P::NotAHost },
        { "127.0.0.1/stream", P::NotAHost },
        { "256.1.1.1", P::NotAHost },
        { "1.2.3", P::NotAHost },
        { "cam..example", P::NotAHost },
        { "-cam.example", P::NotAHost },
        { "[::1", P::NotAHost },
        { "[::1]x", P::NotAHost },
        { "1:::2", P::NotAHost },
        { "fe80::1%eth0", P::NotAHost },
        { "host:", P::Port },
        { ":554", P::NotAHost },
    };
    for (const Case& c : cases)
        EXPECT_EQ(int(rtspAddressProblem(QString::fromUtf8(c.address))), int(c.problem)) << c.address;
    EXPECT_STREQ(rtspAddressProblemText(P::None), "");
    EXPECT_NE(QByteArray(rtspAddressProblemText(P::UserInformation)).indexOf("login"), -1);
}

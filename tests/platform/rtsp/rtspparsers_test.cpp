#include "rtspauthenticator.h"
#include "rtspmessage.h"
#include "rtspurl.h"
#include "sdpdescription.h"

#include <QtCore/QCryptographicHash>

#include <gtest/gtest.h>

using namespace rtsp;

TEST(RtspUrlTest, ParsesPartsAndDefaults)
{
    struct Case
    {
        const char* text;
        bool ok;
        const char* host;
        int port;
        const char* path;
        const char* user;
        const char* password;
    };
    const Case cases[] = {
        { "rtsp://cam/stream", true, "cam", 554, "/stream", "", "" },
        { "rtsp://admin:p%40ss@10.0.0.5:8554/a?b=1", true, "10.0.0.5", 8554, "/a?b=1", "admin", "p@ss" },
        { "RTSP://h", true, "h", 554, "/", "", "" },
        { "http://u@h:8080/x", true, "h", 8080, "/x", "u", "" },
        { "rtsp://[::1]:9000/x", true, "::1", 9000, "/x", "", "" },
        { "rtsp://h:0/x", false, "", 0, "", "", "" },
        { "rtsp://h:70000/x", false, "", 0, "", "", "" },
        { "ftp://h/x", false, "", 0, "", "", "" },
        { "rtsp:///x", false, "", 0, "", "", "" },
        { "rtsp://h/x y", false, "", 0, "", "", "" },
        { "rtsp://h\r\nX: y/", false, "", 0, "", "", "" },
    };
    for (const Case& c : cases) {
        RtspUrl url;
        ASSERT_EQ(RtspUrl::parse(c.text, &url), c.ok) << c.text;
        if (!c.ok)
            continue;
        EXPECT_EQ(url.host, QByteArray(c.host)) << c.text;
        EXPECT_EQ(url.port, c.port) << c.text;
        EXPECT_EQ(url.path, QByteArray(c.path)) << c.text;
        EXPECT_EQ(url.user, QByteArray(c.user)) << c.text;
        EXPECT_EQ(url.password, QByteArray(c.password)) << c.text;
        EXPECT_FALSE(url.toString().contains('@')) << c.text;
    }
    EXPECT_FALSE(RtspUrl::parse("rtsp://h/", nullptr));
}

TEST(RtspUrlTest, RedactsCredentialsInText)
{
    EXPECT_EQ(RtspUrl::redact("DESCRIBE rtsp://admin:secret@cam:554/x RTSP/1.0 and http://u:p@h/"),
        QByteArray("DESCRIBE rtsp://***@cam:554/x RTSP/1.0 and http://***@h/"));
    EXPECT_EQ(RtspUrl::redact("rtsp://cam/x"), QByteArray("rtsp://cam/x"));
    RtspUrl url;
    ASSERT_TRUE(RtspUrl::parse("rtsp://admin:secret@cam:8554/x", &url));
    EXPECT_EQ(url.toString(), QByteArray("rtsp://cam:8554/x"));
}

TEST(RtspParserTest, ReadsResponsesInterleavedFramesAndPieces)
{
    const QByteArray stream = QByteArray("RTSP/1.0 200 OK\r\nCSeq: 2\r\nSession: 1234ABCD;timeout=60\r\n"
                                         "Content-Length: 5\r\n\r\nhello")
        + QByteArray("$\x01\x00\x03xyz", 7)
        + "RTSP/1.0 401 Unauthorized\r\nCSeq: 3\r\nWWW-Authenticate: Basic realm=\"a\"\r\n"
          "WWW-Authenticate: Digest realm=\"a\", nonce=\"n\"\r\n\r\n";
    // The same stream fed whole and byte by byte gives the same items.
    for (int chunk : { int(stream.size()), 1, 7 }) {
        RtspParser parser;
        QList<int> kinds;
        RtspMessage m;
        int channel = -1;
        QByteArray payload;
        QList<RtspMessage> messages;
        for (int i = 0; i < stream.size(); i += chunk) {
            parser.append(stream.mid(i, chunk));
            RtspParser::Result r;
            while ((r = parser.next(&m, &channel, &payload)) != RtspParser::NeedMore) {
                ASSERT_NE(r, RtspParser::Error);
                kinds.append(r);
                if (r == RtspParser::Message)
                    messages.append(m);
                else {
                    EXPECT_EQ(channel, 1);
                    EXPECT_EQ(payload, QByteArray("xyz"));
                }
            }
        }
        ASSERT_EQ(kinds, (QList<int> { RtspParser::Message, RtspParser::Interleaved, RtspParser::Message }));
        EXPECT_EQ(messages[0].statusCode, 200);
        EXPECT_EQ(messages[0].cseq(), 2);
        EXPECT_EQ(messages[0].sessionId(), QByteArray("1234ABCD"));
        EXPECT_EQ(messages[0].sessionTimeout(), 60);
        EXPECT_EQ(messages[0].body, QByteArray("hello"));
        EXPECT_EQ(messages[1].statusCode, 401);
        EXPECT_EQ(messages[1].headerValues("www-authenticate").size(), 2);
    }
}

TEST(RtspParserTest, RejectsMalformedAndHostileInput)
{
    const QByteArray bad[] = {
        "RTSP/1.0 2000 OK\r\n\r\n",
        "RTSP/1.0 20 OK\r\n\r\n",
        "RTSP/1.0 200 OK\r\nContent-Length: -1\r\n\r\n",
        "RTSP/1.0 200 OK\r\nContent-Length: 99999999999\r\n\r\n",
        "RTSP/1.0 200 OK\r\nNoColonHere\r\n\r\n",
        "GARBAGE\r\n\r\n",
    };
    for (const QByteArray& text : bad) {
        QByteArray error;
        EXPECT_FALSE(RtspParser::parseMessage(text, nullptr, &error)) << text.constData();
        EXPECT_FALSE(error.isEmpty());
    }
    RtspParser parser;
    parser.append(QByteArray(RtspParser::MaxHeaderBytes + 10, 'a'));
    EXPECT_EQ(parser.next(nullptr, nullptr, nullptr), RtspParser::Error);
    RtspMessage request;
    ASSERT_TRUE(RtspParser::parseMessage("OPTIONS rtsp://h/ RTSP/1.0\r\nCSeq: 1\r\n\r\n", &request, nullptr));
    EXPECT_FALSE(request.isResponse);
    EXPECT_EQ(request.method, QByteArray("OPTIONS"));
    EXPECT_EQ(request.cseq(), 1);
}

TEST(RtspParserTest, ParsesTransport)
{
    RtspTransport t = RtspTransport::parse("RTP/AVP/TCP;unicast;interleaved=2-3;ssrc=1A2B3C4D");
    EXPECT_TRUE(t.tcp);
    EXPECT_EQ(t.interleaved[0], 2);
    EXPECT_EQ(t.interleaved[1], 3);
    EXPECT_EQ(t.ssrc, 0x1A2B3C4Du);
    t = RtspTransport::parse("RTP/AVP;multicast;destination=224.1.2.3;port=5000-5001;ttl=16");
    EXPECT_FALSE(t.tcp);
    EXPECT_TRUE(t.multicast);
    EXPECT_EQ(t.destination, QByteArray("224.1.2.3"));
    EXPECT_EQ(t.port[0], 5000);
    EXPECT_EQ(t.ttl, 16);
    t = RtspTransport::parse("RTP/AVP;unicast;client_port=4000-4001;server_port=6000-6001");
    EXPECT_EQ(t.serverPort[0], 6000);
    EXPECT_EQ(t.serverPort[1], 6001);
    EXPECT_EQ(RtspTransport::parse("RTP/AVP/TCP;interleaved=300-301").interleaved[0], -1);
}

TEST(RtspAuthenticatorTest, DigestMatchesReferenceAndIsPreferred)
{
    // The RFC 2617 section 3.5 example (method GET, qop auth, nc 1).
    RtspAuthenticator auth;
    auth.setCredentials("Mufasa", "Circle Of Life");
    auth.setClientNonce("0a4f113b");
    ASSERT_TRUE(auth.handleChallenge({ "Basic realm=\"testrealm@host.com\"",
        "Digest realm=\"testrealm@host.com\", qop=\"auth,auth-int\", "
        "nonce=\"dcd98b7102dd2f0e8b11d0f600bfb0c093\", opaque=\"5ccc069c403ebaf9f0171e9517f40e41\"" }));
    EXPECT_EQ(auth.scheme(), RtspAuthenticator::Digest);
    const QByteArray value = auth.authorization("GET", "/dir/index.html");
    EXPECT_TRUE(value.contains("response=\"6629fae49393a05397450978507c4ef1\"")) << value.constData();
    EXPECT_TRUE(value.contains("nc=00000001"));
    EXPECT_TRUE(value.contains("opaque=\"5ccc069c403ebaf9f0171e9517f40e41\""));
    EXPECT_FALSE(value.contains("Circle"));
}

TEST(RtspAuthenticatorTest, Sha256WinsAndBasicOnlyWhenAlone)
{
    RtspAuthenticator auth;
    auth.setCredentials("u", "p");
    ASSERT_TRUE(auth.handleChallenge({ "Digest realm=\"r\", nonce=\"n\", algorithm=MD5",
        "Digest realm=\"r\", nonce=\"n\", algorithm=SHA-256" }));
    const QByteArray ha1 = QCryptographicHash::hash("u:r:p", QCryptographicHash::Sha256).toHex();
    const QByteArray ha2 = QCryptographicHash::hash("DESCRIBE:rtsp://h/", QCryptographicHash::Sha256).toHex();
    const QByteArray expected
        = QCryptographicHash::hash(ha1 + ":n:" + ha2, QCryptographicHash::Sha256).toHex();
    EXPECT_TRUE(auth.authorization("DESCRIBE", "rtsp://h/").contains(expected));

    ASSERT_TRUE(auth.handleChallenge({ "Basic realm=\"cam\"" }));
    EXPECT_EQ(auth.scheme(), RtspAuthenticator::Basic);
    EXPECT_EQ(auth.authorization("OPTIONS", "*"), "Basic " + QByteArray("u:p").toBase64());

    EXPECT_FALSE(auth.handleChallenge({ "Negotiate abc", "Digest realm=\"r\"" }));
    EXPECT_TRUE(auth.authorization("OPTIONS", "*").isEmpty());
    RtspAuthenticator anonymous;
    EXPECT_FALSE(anonymous.handleChallenge({ "Basic realm=\"cam\"" }));
}

TEST(RtspAuthenticatorTest, RedactsAuthorizationHeaders)
{
    const QByteArray text = "DESCRIBE rtsp://h/ RTSP/1.0\r\nAuthorization: Basic dTpw\r\nCSeq: 3\r\n\r\n";
    const QByteArray redacted = RtspAuthenticator::redactHeaders(text);
    EXPECT_FALSE(redacted.contains("dTpw"));
    EXPECT_TRUE(redacted.contains("Authorization: ***\r\nCSeq: 3\r\n"));
}

TEST(SdpDescriptionTest, ParsesMediaCodecsAndConfiguration)
{
    const QByteArray sdp
        = "v=0\r\no=- 1 1 IN IP4 127.0.0.1\r\ns=Session\r\nc=IN IP4 0.0.0.0\r\n"
          "a=control:*\r\nt=0 0\r\n"
          "m=video 0 RTP/AVP 96\r\na=rtpmap:96 H264/90000\r\n"
          "a=fmtp:96 packetization-mode=1;sprop-parameter-sets=Z0IAKeKQFAe2AtwEBAaQeJEV,aM48gA==\r\n"
          "a=control:track1\r\n"
          "m=audio 0 RTP/AVP 0\r\na=control:rtsp://h/x/track2\r\n"
          "m=audio 5004/2 RTP/AVP 97\r\nc=IN IP4 224.1.1.1/32\r\n"
          "a=rtpmap:97 mpeg4-generic/16000/2\r\n"
          "a=fmtp:97 streamtype=5; mode=AAC-hbr; config=1410; sizelength=13\r\n"
          "a=sendonly\r\n";
    SdpDescription d;
    ASSERT_TRUE(SdpDescription::parse(sdp, &d));
    ASSERT_EQ(d.media.size(), 3);
    EXPECT_EQ(d.sessionName, QByteArray("Session"));
    EXPECT_EQ(d.media[0].name(), QByteArray("video/H264"));
    EXPECT_EQ(d.media[0].clockRate, 90000u);
    EXPECT_EQ(d.media[0].configurationFrames().size(), 2);
    EXPECT_EQ(quint8(d.media[0].configurationFrames()[0][0]) & 0x1f, 7);
    EXPECT_EQ(d.media[1].name(), QByteArray("audio/PCMU"));
    EXPECT_EQ(d.media[1].clockRate, 8000u);
    EXPECT_FALSE(d.media[1].backchannel);
    EXPECT_EQ(d.media[2].codecName, QByteArray("MPEG4-GENERIC"));
    EXPECT_EQ(d.media[2].name(), QByteArray("audio/mpeg4-generic")) << "the name keeps the description's spelling";
    EXPECT_EQ(d.media[2].channels, 2u);
    EXPECT_EQ(d.media[2].fmtpValue("SizeLength"), QByteArray("13"));
    EXPECT_EQ(d.media[2].configurationFrames(), QList<QByteArray> { QByteArray::fromHex("1410") });
    EXPECT_EQ(d.media[2].connectionAddress, QByteArray("224.1.1.1"));
    EXPECT_EQ(d.media[2].ttl, 32);
    EXPECT_EQ(d.media[2].port, 5004);
    EXPECT_TRUE(d.media[2].backchannel);
    EXPECT_EQ(resolveControlUrl("rtsp://h/x/", d.media[0].control), QByteArray("rtsp://h/x/track1"));
    EXPECT_EQ(resolveControlUrl("rtsp://h/x", d.media[1].control), QByteArray("rtsp://h/x/track2"));
    EXPECT_EQ(resolveControlUrl("rtsp://h:1/x", "/abs"), QByteArray("rtsp://h:1/abs"));
    EXPECT_EQ(resolveControlUrl("rtsp://h/x", "*"), QByteArray("rtsp://h/x"));
}

// H.265 carries its parameter sets in three attributes: each set becomes a configuration frame,
// VPS, SPS and PPS in that order.
TEST(SdpDescriptionTest, H265ParameterSetsAreConfigurationFrames)
{
    const QByteArray vps = QByteArray::fromHex("40010c01ffff");
    const QByteArray sps = QByteArray::fromHex("420101016000");
    const QByteArray pps = QByteArray::fromHex("4401c172b4");
    const QByteArray sdp = "v=0\r\nm=video 0 RTP/AVP 96\r\na=rtpmap:96 H265/90000\r\na=fmtp:96 sprop-vps="
        + vps.toBase64() + "; sprop-sps=" + sps.toBase64() + "; sprop-pps=" + pps.toBase64() + "\r\n";
    SdpDescription d;
    ASSERT_TRUE(SdpDescription::parse(sdp, &d));
    ASSERT_EQ(d.media.size(), 1);
    EXPECT_EQ(d.media[0].name(), QByteArray("video/H265"));
    EXPECT_EQ(d.media[0].configurationFrames(), (QList<QByteArray> { vps, sps, pps }));
}

TEST(SdpDescriptionTest, BackchannelMarkFollowsTheLastUnconsumedLine)
{
    const struct
    {
        const char* tail;
        bool marked;
    } cases[] = {
        { "a=sendonly\r\n", true },
        { "a=sendonly\r\na=x-unknown:1\r\n", false },
        { "a=recvonly\r\na=sendonly\r\na=control:t\r\n", true },
        { "", false },
    };
    for (const auto& c : cases) {
        SdpDescription d;
        ASSERT_TRUE(SdpDescription::parse(QByteArray("v=0\r\nm=audio 0 RTP/AVP 8\r\n") + c.tail, &d));
        EXPECT_EQ(d.media[0].backchannel, c.marked) << c.tail;
        EXPECT_EQ(d.media[0].name(), QByteArray("audio/PCMA"));
    }
}

TEST(SdpDescriptionTest, RejectsBadInputAndMapsG726Names)
{
    SdpDescription d;
    EXPECT_FALSE(SdpDescription::parse("", &d));
    EXPECT_FALSE(SdpDescription::parse("v=0\r\nm=video\r\n", &d));
    EXPECT_FALSE(SdpDescription::parse("v=0\r\nm=video 99999 RTP/AVP 96\r\n", &d));
    EXPECT_FALSE(SdpDescription::parse("hello world", &d));
    EXPECT_FALSE(SdpDescription::parse("v=0\r\n", nullptr));
    EXPECT_EQ(SdpMedia::g726BitsPerSample("24kadpcm"), 3);
    EXPECT_EQ(SdpMedia::g726BitsPerSample("G726-24"), 3);
    EXPECT_EQ(SdpMedia::g726BitsPerSample("32KADPCM"), 4);
    EXPECT_EQ(SdpMedia::g726BitsPerSample("G726-40"), 5);
    EXPECT_EQ(SdpMedia::g726BitsPerSample("PCMU"), 0);
}

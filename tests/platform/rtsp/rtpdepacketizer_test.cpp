#include "h264depacketizer.h"
#include "h265depacketizer.h"
#include "jpegdepacketizer.h"
#include "mpeg4depacketizer.h"
#include "rtcppacket.h"
#include "rtpdepacketizer.h"
#include "sdpdescription.h"

#include <gtest/gtest.h>

using namespace rtsp;

namespace {

// Feeds payloads as consecutive packets (sequence numbers may skip to simulate loss).
struct Feeder
{
    explicit Feeder(RtpDepacketizer& depacketizer)
        : d(depacketizer)
    {
    }
    RtpDepacketizer& d;
    quint16 seq = 100;
    QList<RtpDepacketizer::Frame> frames;

    void push(const QByteArray& payload, bool marker = false, quint32 ts = 9000, int skip = 0)
    {
        seq = quint16(seq + skip);
        const QByteArray bytes = RtpPacket::build(96, marker, seq++, ts, 1, payload);
        RtpPacket p;
        ASSERT_TRUE(RtpPacket::parse(reinterpret_cast<const quint8*>(bytes.constData()), bytes.size(), &p));
        d.push(p, &frames);
    }
    QList<QByteArray> data() const
    {
        QList<QByteArray> list;
        for (const auto& f : frames)
            list.append(f.data);
        return list;
    }
};

QByteArray hex(const char* text) { return QByteArray::fromHex(text); }

} // namespace

TEST(RtpPacketTest, ParsesHeaderExtensionPaddingAndRejectsBadSizes)
{
    // Version 2, padding, extension, one CSRC; payload "ab" followed by 2 bytes of padding.
    const QByteArray bytes = hex("B1E0 0102 00000064 0000000A 11111111 BEDE0001 01020304 6162 0002");
    RtpPacket p;
    ASSERT_TRUE(RtpPacket::parse(reinterpret_cast<const quint8*>(bytes.constData()), bytes.size(), &p));
    EXPECT_TRUE(p.marker);
    EXPECT_EQ(p.payloadType, 96);
    EXPECT_EQ(p.sequence, 0x0102);
    EXPECT_EQ(p.timestamp, 100u);
    EXPECT_EQ(p.ssrc, 10u);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(p.payload), p.payloadSize), QByteArray("ab"));
    for (const char* bad :
        { "80", "40E0010200000064000000", "B1E0010200000064", "A0E00102000000640000000AFF" }) {
        const QByteArray b = hex(bad);
        EXPECT_FALSE(RtpPacket::parse(reinterpret_cast<const quint8*>(b.constData()), b.size(), &p)) << bad;
    }
    EXPECT_FALSE(RtpPacket::parse(nullptr, 12, &p));
}

TEST(H264DepacketizerTest, SingleStapAndFragmentedUnits)
{
    H264Depacketizer d;
    Feeder f { d };
    f.push(hex("6742001F")); // SPS as a single NAL unit
    f.push(hex("18 0002 6801 0003 65AABB")); // STAP-A: PPS and an IDR slice
    f.push(hex("7C85 0102")); // FU-A start of an IDR slice (NRI 3)
    f.push(hex("7C05 0304"));
    f.push(hex("7C45 05"), true);
    EXPECT_EQ(
        f.data(), (QList<QByteArray> { hex("6742001F"), hex("6801"), hex("65AABB"), hex("6501020304 05") }));

    // A lost middle fragment drops the unit; the next unit after it is delivered.
    f.frames.clear();
    f.push(hex("7C85 01"));
    f.push(hex("7C45 03"), true, 9000, 1);
    f.push(hex("4101"));
    EXPECT_EQ(f.data(), QList<QByteArray> { hex("4101") });

    // A fragment without its start, and a STAP-A whose length runs past the end, are not trusted.
    f.frames.clear();
    f.push(hex("7C05 01"));
    f.push(hex("7C45 02"), true);
    f.push(hex("18 0002 6801 00FF 65"));
    EXPECT_EQ(f.data(), QList<QByteArray> { hex("6801") });
}

TEST(H265DepacketizerTest, SingleAggregationAndFragmentationUnits)
{
    H265Depacketizer d;
    Feeder f { d };
    f.push(hex("4001 0C01")); // VPS
    f.push(hex("6001 0003 420101 0002 4401")); // AP: SPS, PPS
    f.push(hex("6201 93 AABB")); // FU start, type 19 (IDR_W_RADL)
    f.push(hex("6201 53 CC"), true);
    EXPECT_EQ(
        f.data(), (QList<QByteArray> { hex("40010C01"), hex("420101"), hex("4401"), hex("2601AABBCC") }));

    H265Depacketizer withDon(true);
    Feeder g { withDon };
    g.push(hex("6001 0000 0002 4401 00 0002 4402"));
    g.push(hex("6201 93 0000 AA"));
    g.push(hex("6201 53 0001 BB"), true);
    EXPECT_EQ(g.data(), (QList<QByteArray> { hex("4401"), hex("4402"), hex("2601AABB") }));
}

TEST(JpegDepacketizerTest, RebuildsPictureWithDerivedAndInbandTables)
{
    JpegDepacketizer d;
    Feeder f { d };
    // Type 1 (4:2:0), Q 50, 64x48, two fragments.
    f.push(hex("00000000 01 32 08 06") + "scan1", false, 1000);
    f.push(hex("00000005 01 32 08 06") + "scan2", true, 1000);
    ASSERT_EQ(f.frames.size(), 1);
    const QByteArray jpeg = f.frames[0].data;
    const QByteArray headers = JpegDepacketizer::makeHeaders(1, 64, 48, JpegDepacketizer::makeTables(50), 0);
    EXPECT_EQ(jpeg, headers + "scan1scan2" + hex("FFD9"));
    EXPECT_TRUE(jpeg.startsWith(hex("FFD8FFDB0043 00 100B0C")));
    const int sof = jpeg.indexOf(hex("FFC00011"));
    ASSERT_GT(sof, 0);
    EXPECT_EQ(jpeg.mid(sof + 5, 4), hex("0030 0040")); // height, width
    EXPECT_EQ(jpeg.mid(sof + 11, 1), hex("22")); // 4:2:0 luma sampling
    EXPECT_EQ(jpeg.count(hex("FFC4")), 4);

    // In-band tables (Q 255) and a restart marker header (type 65).
    f.frames.clear();
    const QByteArray tables(128, char(7));
    f.push(hex("00000000 41 FF 02 02 0010 FFFF 00 00 0080") + tables + "x", true, 2000);
    ASSERT_EQ(f.frames.size(), 1);
    EXPECT_TRUE(f.frames[0].data.contains(hex("FFDD 0004 0010")));
    EXPECT_TRUE(f.frames[0].data.contains(hex("FFDB0043 01") + QByteArray(64, char(7))));

    // A frame whose middle fragment is missing, or that does not begin at offset 0, is dropped.
    f.frames.clear();
    f.push(hex("00000000 01 32 08 06") + "aaaa", false, 3000);
    f.push(hex("00000008 01 32 08 06") + "cc", true, 3000, 1);
    f.push(hex("00000004 01 32 08 06") + "bb", true, 4000);
    f.push(hex("00000000 01 32 00 06") + "zero width", true, 5000);
    EXPECT_TRUE(f.frames.isEmpty());
}

TEST(JpegDepacketizerTest, QuantisationTablesFollowTheQFactor)
{
    EXPECT_EQ(quint8(JpegDepacketizer::makeTables(50)[0]), 16);
    EXPECT_EQ(quint8(JpegDepacketizer::makeTables(50)[64]), 17);
    EXPECT_EQ(quint8(JpegDepacketizer::makeTables(99)[0]), 1);
    EXPECT_EQ(quint8(JpegDepacketizer::makeTables(1)[63]), 255);
    EXPECT_EQ(quint8(JpegDepacketizer::makeTables(75)[0]), 8);
}

TEST(Mpeg4GenericDepacketizerTest, SplitsAndJoinsAccessUnits)
{
    Mpeg4GenericDepacketizer d(13, 3, 3);
    Feeder f { d };
    // Two AU headers (16 bits each): sizes 2 and 3.
    f.push(hex("0020 0010 0018 AAAA BBBBBB"), true, 0);
    ASSERT_EQ(f.frames.size(), 2);
    EXPECT_EQ(f.frames[0].data, hex("AAAA"));
    EXPECT_EQ(f.frames[1].data, hex("BBBBBB"));
    EXPECT_EQ(f.frames[1].timestamp, 1024u);
    // One AU of 5 bytes in two fragments.
    f.frames.clear();
    f.push(hex("0010 0028 010203"), false, 2048);
    f.push(hex("0010 0028 0405"), true, 2048);
    EXPECT_EQ(f.data(), QList<QByteArray> { hex("0102030405") });
    // An AU header that claims more than the packet holds, with the marker set, is incomplete.
    f.frames.clear();
    f.push(hex("0010 0028 0102"), true, 4096);
    EXPECT_TRUE(f.frames.isEmpty());
}

TEST(RtpDepacketizerTest, FactoryPicksByCodecAndAudioIsOnePacketPerFrame)
{
    SdpDescription d;
    ASSERT_TRUE(SdpDescription::parse("v=0\r\nm=audio 0 RTP/AVP 0\r\nm=video 0 RTP/AVP 96\r\n"
                                      "a=rtpmap:96 MP4V-ES/90000\r\n",
        &d));
    auto pcmu = RtpDepacketizer::create(d.media[0]);
    Feeder f { *pcmu };
    f.push("abc");
    f.push("def", false, 9160, 3); // loss between audio packets loses nothing else
    EXPECT_EQ(f.data(), (QList<QByteArray> { "abc", "def" }));

    auto mp4v = RtpDepacketizer::create(d.media[1]);
    Feeder g { *mp4v };
    g.push("ab", false, 1);
    g.push("cd", true, 1);
    g.push("ef", false, 2);
    g.push("gh", true, 2, 1);
    g.push("ij", true, 3);
    EXPECT_EQ(g.data(), (QList<QByteArray> { "abcd", "ij" }));
    // A late duplicate is ignored.
    g.frames.clear();
    g.seq = quint16(g.seq - 2);
    g.push("zz", true, 3);
    EXPECT_TRUE(g.frames.isEmpty());
}

TEST(RtcpTest, SenderReportsSynchronisePresentationTimes)
{
    const quint64 ntp = RtcpPacket::unixUsToNtp(1700000000000000ll);
    EXPECT_NEAR(RtcpPacket::ntpToUnixUs(ntp), 1700000000000000ll, 1);
    const QByteArray compound = RtcpPacket::buildSenderReport(42, ntp, 90000, 10, 1000)
        + RtcpPacket::buildReceiverReport(7, "client");
    QList<RtcpPacket::SenderReport> reports;
    bool bye = false;
    ASSERT_TRUE(RtcpPacket::parse(
        reinterpret_cast<const quint8*>(compound.constData()), compound.size(), &reports, &bye));
    ASSERT_EQ(reports.size(), 1);
    EXPECT_EQ(reports[0].ssrc, 42u);
    EXPECT_EQ(reports[0].rtpTimestamp, 90000u);
    EXPECT_FALSE(bye);
    const QByteArray truncated = compound.left(compound.size() - 4);
    EXPECT_FALSE(RtcpPacket::parse(
        reinterpret_cast<const quint8*>(truncated.constData()), truncated.size(), &reports, &bye));

    RtpTimeline timeline(90000);
    // Before a report: relative to the arrival of the first packet.
    EXPECT_EQ(timeline.presentationUs(1000, 5000000), 5000000);
    EXPECT_EQ(timeline.presentationUs(1000 + 9000, 99999999), 5100000);
    EXPECT_FALSE(timeline.isSynchronized());
    timeline.onSenderReport(reports[0].ntp, reports[0].rtpTimestamp);
    EXPECT_TRUE(timeline.isSynchronized());
    EXPECT_NEAR(timeline.presentationUs(90000 + 45000, 0), 1700000000500000ll, 1);
    // Wrap-around of the 32-bit time stamp and a time stamp before the report.
    timeline.onSenderReport(ntp, 0xFFFFFFF0u);
    EXPECT_NEAR(timeline.presentationUs(0x10u + 0xFFFFFFF0u + 0x10u - 0x10u, 0), 1700000000000000ll + 177, 1);
    EXPECT_NEAR(timeline.presentationUs(0xFFFFFFF0u - 90, 0), 1700000000000000ll - 1000, 1);
}

// The marker bit ends an access unit: of the NAL units a marked packet completes, the last one is
// marked as the picture's end; the units before it and the fragments of a unit are not.
TEST(H264DepacketizerTest, TheLastUnitOfAMarkedPacketEndsThePicture)
{
    H264Depacketizer d;
    Feeder f { d };
    f.push(hex("6742")); // SPS, no marker
    f.push(hex("18 0002 6801 0003 650102"), true); // STAP-A: PPS and an IDR slice, marker
    f.push(hex("7C81 AA"), false); // FU-A start of a P slice
    f.push(hex("7C41 BB"), true); // FU-A end, marker
    ASSERT_EQ(f.frames.size(), 4);
    const QList<bool> ends { false, false, true, true };
    for (int i = 0; i < ends.size(); ++i)
        EXPECT_EQ(f.frames[i].endsUnit, ends[i]) << i;
}

#include "onvifcamerafixture.h"
#include "qonvifcamerastate.h"

#include <gtest/gtest.h>

#include <limits>

TEST(OnvifCameraStateTest, StreamModesFollowTheProfileCount)
{
    const std::pair<int, int> cases[] = { { 0, 2 }, { 1, 1 }, { 2, 2 }, { 3, 3 }, { 10000, 3 } };
    for (const auto& c : cases) {
        QOnvifGetVideoChannelDataRes answer;
        for (int i = 0; i < c.first; ++i)
            answer.videoSource.profiles << QString::number(i);
        QOnvifCameraState state;
        state.load(answer);
        EXPECT_EQ(state.offeredModes(), c.second) << c.first << " profiles";
    }
}

TEST(OnvifCameraStateTest, TransportsByStreamingOptionsAndAnUnknownOneShowsUdp)
{
    struct Case
    {
        QOnvifStreamingOptions options;
        QStringList expected;
    };
    const Case cases[] = {
        { { false, false, false }, { "UDP", "HTTP" } },
        { { true, true, true }, { "UDP", "TCP", "RTSP", "HTTP", "Multicast" } },
        { { false, false, true }, { "UDP", "RTSP", "HTTP" } },
    };
    for (const Case& c : cases) {
        QOnvifGetVideoChannelDataRes answer;
        answer.deviceData.streamingOptions = c.options;
        QOnvifCameraState state;
        state.load(answer);
        EXPECT_EQ(state.transports(), c.expected);
    }
    const QStringList offered { "UDP", "TCP", "HTTP" };
    EXPECT_EQ(QOnvifCameraState::transportIndex(offered, "HTTP"), 2);
    EXPECT_EQ(QOnvifCameraState::transportIndex(offered, "Multicast"), 0);
    EXPECT_EQ(QOnvifCameraState::transportIndex(offered, "tcp"), 0);
}

TEST(OnvifCameraStateTest, SliderStepsAreAFraction256OfTheRangeAndEqualBoundsHide)
{
    struct Case
    {
        QOnvifIntRange range;
        bool hidden;
        int single;
        int page;
        int maximum;
    };
    const int lo = std::numeric_limits<qint32>::min();
    const int hi = std::numeric_limits<qint32>::max();
    const Case cases[] = {
        { { 0, 100000 }, false, 390, 1950, 100000 },
        { { 0, 255 }, false, 1, 5, 255 },
        { { 0, 511 }, false, 1, 5, 511 },
        { { 0, 512 }, false, 2, 10, 512 },
        { { 5, 5 }, true, 1, 5, 5 },
        { { 10, -10 }, false, 1, 5, 10 }, // upside down: an empty range at its minimum
        { { lo, hi }, false, 16777215, 83886075, hi },
    };
    for (const Case& c : cases) {
        const QOnvifSliderSetup s = QOnvifCameraState::slider(c.range);
        EXPECT_EQ(s.hidden, c.hidden) << c.range.min << ".." << c.range.max;
        EXPECT_EQ(s.singleStep, c.single) << c.range.min << ".." << c.range.max;
        EXPECT_EQ(s.pageStep, c.page) << c.range.min << ".." << c.range.max;
        EXPECT_EQ(s.maximum, c.maximum);
    }
}

TEST(OnvifCameraStateTest, EncoderWritesOncePerEncoderOnlyForChangedMulticastValues)
{
    QOnvifCameraState state;
    state.load(threeProfileCamera());
    const auto form = [](const QString& profile, const QOnvifMulticastSettings& m) {
        QOnvifStreamFormValues v;
        v.profileToken = profile;
        v.transport = QStringLiteral("UDP");
        v.multicastAddress = m.address;
        v.multicastPort = m.port;
        v.multicastTtl = m.ttl;
        return v;
    };
    const QOnvifMulticastSettings e1 { "239.1.1.1", 5000, 5 };
    const QOnvifMulticastSettings e2 { "0.0.0.0", 0, 1 };

    QOnvifStreamFormValues unchanged[3] = { form("P1", e1), form("P2", e2), form(QString(), {}) };
    EXPECT_TRUE(state.encoderWrites(unchanged).isEmpty());

    // P1 and P3 share E1: one write, with stream 1's values, also when stream 3's differ.
    QOnvifStreamFormValues shared[3]
        = { form("P1", { "239.9.9.9", 6000, 9 }), form("P2", e2), form("P3", { "239.3.3.3", 7000, 3 }) };
    const QList<QOnvifVideoEncoder> writes = state.encoderWrites(shared);
    ASSERT_EQ(writes.size(), 1);
    EXPECT_EQ(writes[0].token, "E1");
    EXPECT_EQ(writes[0].multicastSettings.address, "239.9.9.9");
    EXPECT_EQ(writes[0].multicastSettings.port, 6000);
    EXPECT_EQ(writes[0].codec, "H264");
    EXPECT_EQ(writes[0].cx, 1920);

    // Stream 1 unchanged, stream 3 on the shared encoder changed: still nothing from stream 3.
    QOnvifStreamFormValues third[3]
        = { form("P1", e1), form("P2", { "239.2.2.2", 5002, 2 }), form("P3", { "239.3.3.3", 7000, 3 }) };
    const QList<QOnvifVideoEncoder> second = state.encoderWrites(third);
    ASSERT_EQ(second.size(), 1);
    EXPECT_EQ(second[0].token, "E2");
}

TEST(OnvifCameraStateTest, StreamSelectionLeavesTheUnusedStreamsEmpty)
{
    QOnvifStreamFormValues forms[3];
    forms[0] = { "P1", "TCP", {}, 0, 0 };
    forms[1] = { "P2", "UDP", {}, 0, 0 };
    forms[2] = { "P3", "HTTP", {}, 0, 0 };
    const std::pair<int, QStringList> cases[] = {
        { 0, { "P1", "TCP", "", "", "", "" } },
        { 1, { "P1", "TCP", "P2", "UDP", "", "" } },
        { 2, { "P1", "TCP", "P2", "UDP", "P3", "HTTP" } },
    };
    for (const auto& c : cases) {
        QOnvifSetStreamProfilesReq req;
        ASSERT_TRUE(QOnvifCameraState::streamProfiles(forms, c.first, &req));
        EXPECT_EQ(QStringList({ req.stream1.profile, req.stream1.transport, req.stream2.profile,
                      req.stream2.transport, req.stream3.profile, req.stream3.transport }),
            c.second)
            << "mode " << c.first;
    }
    forms[0].profileToken.clear();
    QOnvifSetStreamProfilesReq req;
    EXPECT_FALSE(QOnvifCameraState::streamProfiles(forms, 1, &req));
}

// A peer's answer whose lists hold nothing or one entry, the profile and encoder tables out of step
// with the video source's list: modes, items and an untouched apply stay sound.
TEST(OnvifCameraStateTest, ShortListsInTheAnswerGiveASoundState)
{
    struct Case
    {
        const char* what;
        QStringList sourceProfiles;
        int profiles; // the first n of P1 (E1) and P2 (E2)
        int encoders; // the first n of E1 and E2
        QString stream1;
        int modes;
        int initial;
        QStringList names;
        QString encoder1; // the codec stream 1's encoder shows
        bool selects; // an untouched apply sends a stream selection
    };
    const Case cases[] = {
        { "all empty", {}, 0, 0, "", 2, 0, {}, "", false },
        { "one of each", { "P1" }, 1, 1, "P1", 1, 0, { "Main" }, "H264", true },
        { "listed, not described", { "P1" }, 0, 0, "P1", 1, 0, { "" }, "", true },
        { "described, not listed", {}, 2, 2, "P1", 2, 0, {}, "H264", true },
        { "one profile, no encoder", { "P1" }, 1, 0, "P1", 1, 0, { "Main" }, "", true },
    };
    for (const Case& c : cases) {
        const QOnvifGetVideoChannelDataRes full = threeProfileCamera();
        QOnvifGetVideoChannelDataRes answer = full;
        answer.videoSource.profiles = c.sourceProfiles;
        answer.profiles = full.profiles.mid(0, c.profiles);
        answer.encoders = full.encoders.mid(0, c.encoders);
        for (QOnvifStreamProfile& stream : answer.videoSource.streams)
            stream = {};
        answer.videoSource.streams[0] = { c.stream1, c.stream1.isEmpty() ? QString() : QStringLiteral("TCP") };
        QOnvifCameraState state;
        state.load(answer);
        EXPECT_EQ(state.offeredModes(), c.modes) << c.what;
        EXPECT_EQ(state.initialMode(), c.initial) << c.what;
        QStringList names;
        for (const auto& item : state.profileItems())
            names << item.first;
        EXPECT_EQ(names, c.names) << c.what;
        EXPECT_EQ(state.encoder(state.profile(c.stream1).videoEncoder).codec, c.encoder1) << c.what;

        // The form as the view fills it from this answer: nothing to write, and a selection only for
        // a stream 1 with a profile.
        QOnvifStreamFormValues forms[QOnvifCameraState::StreamCount];
        forms[0].profileToken = c.stream1;
        forms[0].transport = state.transports().value(QOnvifCameraState::transportIndex(state.transports(), "TCP"));
        const QOnvifMulticastSettings m = state.encoder(state.profile(c.stream1).videoEncoder).multicastSettings;
        forms[0].multicastAddress = m.address;
        forms[0].multicastPort = m.port;
        forms[0].multicastTtl = m.ttl;
        EXPECT_TRUE(state.encoderWrites(forms).isEmpty()) << c.what;
        QOnvifSetStreamProfilesReq req;
        EXPECT_EQ(QOnvifCameraState::streamProfiles(forms, c.initial, &req), c.selects) << c.what;
        EXPECT_TRUE(req.stream2.profile.isEmpty() && req.stream3.profile.isEmpty()) << c.what;
    }
}

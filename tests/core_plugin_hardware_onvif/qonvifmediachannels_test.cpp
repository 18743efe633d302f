// The media channels of one camera against the fake camera: discovery, stream selection, live
// pictures through GStreamer's RTSP server, and the configuration commands.

#include "assertcapture.h"
#include "fakesettings.h"
#include "fakeuser.h"
#include "onvifengine.h"
#include "qhardwareaudiobackchannelhelper.h"
#include "qhardwarevideochannelhelper.h"
#include "qonvifmediachannels.h"
#include "qonvifrtspstreammanager.h"

using namespace onviftest;

namespace {

const QString kHardwareId = QStringLiteral("onvif.1");

QJsonObject profile(const char* token, const char* source, const char* encoder, const char* uri)
{
    return { { "token", token }, { "video_source", source }, { "encoder", encoder }, { "uri", uri } };
}

// The profile token a GetStreamUri body asks for.
QString profileOf(const QString& body)
{
    const int at = body.indexOf(QLatin1String("ProfileToken>"));
    return at < 0 ? QString() : body.mid(at + 13).section(QLatin1Char('<'), 0, 0);
}

QString bodyOf(const QStringList& bodies, const QString& profile)
{
    for (const QString& b : bodies)
        if (profileOf(b) == profile)
            return b;
    return QString();
}

class MediaChannelsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!haveTools())
            HUX_SKIP_WITHOUT_TOOL() << "python3-gi with GStreamer's RTSP server, or curl, is missing";
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_TRUE(m_camera.start(true, heardPath()));
        ASSERT_TRUE(m_engine.start());
        ASSERT_TRUE(m_engine.addDevice(kHardwareId));
    }
    void TearDown() override
    {
        if (m_media)
            m_engine.run([this] { delete m_media; });
        m_media = nullptr;
        m_engine.stop();
    }
    // The camera's model: one video source, two profiles P1 (with the audio source) and P2.
    void defaultModel(const QJsonObject& extra = {})
    {
        QJsonObject p1 = profile("P1", "VS1", "E1", "/h264");
        p1.insert("audio_source", "AS1");
        p1.insert("audio_encoder", "AE1");
        QJsonObject model { { "action", "device" }, { "video_sources", QJsonArray { "VS1" } },
            { "audio_sources", QJsonArray { QJsonObject { { "token", "AS1" }, { "channels", 1 } } } },
            { "profiles", QJsonArray { p1, profile("P2", "VS1", "E2", "/second") } },
            { "encoders",
                QJsonObject { { "E1", QJsonObject { { "quality", "4.5" }, { "multicast", "239.1.2.3" }, { "port", 5000 } } },
                    { "E2", QJsonObject { { "quality", "0.0005" } } } } },
            { "audio_encoders", QJsonObject { { "AE1", QJsonObject { { "bitrate", 64 } } } } },
            { "system_log", "boot ok" } };
        for (auto it = extra.begin(); it != extra.end(); ++it)
            model.insert(it.key(), it.value());
        m_camera.control(model);
    }
    void start()
    {
        m_engine.run([this] {
            m_media = new QOnvifMediaChannels(m_engine.app(), m_engine.manager(), m_settings.get(),
                m_engine.scheduler(), m_engine.context());
            QOnvifCameraData data;
            data.hardwareId = kHardwareId;
            data.address = QStringLiteral("127.0.0.1");
            data.login = QStringLiteral("admin");
            data.password = QStringLiteral("secret");
            data.rtspPort = m_camera.rtspPort();
            QStringList services;
            for (int i = 0; i < 10; ++i)
                services << QString();
            services[0] = m_camera.url();
            services[2] = m_camera.url(QStringLiteral("/onvif/media_service"));
            services[3] = m_camera.url(QStringLiteral("/onvif/imaging_service"));
            services[4] = m_camera.url(QStringLiteral("/onvif/ptz_service"));
            m_media->setDevice(data, services);
            m_media->startDiscovery();
        });
    }
    int sessions(int channel, int stream)
    {
        return m_engine.get<int>([&] {
            QOnvifRtspStreamManager* s = m_media->streamManager(channel);
            return s && s->isStreamStarted(stream) ? s->sessionId(stream) : -1;
        });
    }
    QString videoObject(int channel)
    {
        return m_engine.get<QString>([&] {
            QHardwareVideoChannelHelper* h = m_media->videoHelper(channel);
            return h ? h->channelObject() : QString();
        });
    }
    int streamCount(int channel)
    {
        return m_engine.get<int>([&] {
            QHardwareVideoChannelHelper* h = m_media->videoHelper(channel);
            return h ? h->streamCount() : -1;
        });
    }
    QOnvifVideoEncoder encoder(const QString& token)
    {
        return m_engine.get<QOnvifVideoEncoder>([&] { return m_media->videoEncoders().value(token); });
    }
    // Waits until the fake has answered that many requests of the operation.
    bool requested(const QString& operation, int count)
    {
        return waitUntil([&] { return m_camera.bodies(operation).size() >= count; });
    }
    // Waits until the object has handled every reply it asked for: nothing new arrives in 300 ms.
    void settle()
    {
        int last = -1;
        for (int i = 0; i < 100; ++i) {
            const int n = m_camera.requests().size();
            if (n == last)
                return;
            last = n;
            QThread::msleep(300);
        }
    }

    QString heardPath() const { return m_dir.filePath(QStringLiteral("heard.ulaw")); }

    QTemporaryDir m_dir;
    FakeOnvifCamera m_camera;
    Engine m_engine;
    QIfPtr<FakeSettings> m_settings { new FakeSettings(QStringLiteral("onvif.1")) };
    QOnvifMediaChannels* m_media = nullptr;
};

} // namespace

TEST_F(MediaChannelsTest, TwoProfilesGiveTwoStreamsWhosePicturesArrive)
{
    defaultModel();
    start();
    ASSERT_TRUE(waitUntil([&] { return sessions(0, 0) >= 0 && sessions(0, 1) >= 0; }));
    const QStringList uris = m_camera.bodies(QStringLiteral("GetStreamUri"));
    ASSERT_EQ(uris.size(), 2);
    for (const char* p : { "P1", "P2" }) {
        const QString b = bodyOf(uris, p);
        EXPECT_TRUE(b.contains("<tt:Stream>RTP-Unicast</tt:Stream>") && b.contains("<tt:Protocol>UDP</tt:Protocol>"))
            << p << b.toStdString();
    }
    EXPECT_EQ(streamCount(0), 2);
    EXPECT_EQ(m_engine.get<int>([&] { return m_media->audioChannelCount(); }), 1);

    const QString object = videoObject(0);
    EXPECT_TRUE(m_engine.picturesArrive(object, 0));
    EXPECT_TRUE(m_engine.picturesArrive(object, 1));

    // Stream 1 carries the audio channel of the profile's audio source; encoders read in thousandths.
    const QRtspSessionOptions o = m_engine.get<QRtspSessionOptions>([&] { return m_media->streamManager(0)->options(0); });
    EXPECT_EQ(o.media, 2);
    EXPECT_FALSE(o.dstAudioChannel.isEmpty());
    EXPECT_EQ(o.transport, 0);
    EXPECT_EQ(o.uri, QStringLiteral("rtsp://127.0.0.1:%1/h264").arg(m_camera.rtspPort()));
    const auto encoders = m_engine.get<QHash<QString, QOnvifVideoEncoder>>([&] { return m_media->videoEncoders(); });
    EXPECT_EQ(encoders.value("E1").quality, 4500);
    EXPECT_EQ(encoders.value("E2").quality, 1);
    EXPECT_EQ(encoders.value("E1").multicastSettings.port, 5000);
    settle();
    const auto profiles = m_engine.get<QHash<QString, QOnvifProfile>>([&] { return m_media->profiles(); });
    EXPECT_EQ(profiles.value("P2").snapshotUri, QStringLiteral("http://127.0.0.1:%1/snapshot/P2").arg(m_camera.port()));
    const auto sources = m_engine.get<QList<QOnvifVideoSource>>([&] { return m_media->videoSources(); });
    ASSERT_EQ(sources.size(), 1);
    EXPECT_EQ(sources[0].profiles, (QStringList { "P1", "P2" }));
    EXPECT_EQ(sources[0].configToken, "VSC_VS1");
    EXPECT_FALSE(sources[0].name.isEmpty());
    EXPECT_TRUE(m_engine.get<QStringList>([&] { return m_media->backChannelList(); }).isEmpty());
}

TEST_F(MediaChannelsTest, StoredSelectionsAndTheirFallbacks)
{
    struct Case
    {
        const char* stream1;
        const char* stream2;
        const char* stream3;
        const char* transport1;
        QStringList want; // profiles requested, in order
        const char* wantTransport;
    };
    // Three profiles P1..P3 of one source.
    const Case cases[] = {
        { "P2", "", "", "TCP", { "P2" }, "TCP" },
        { "gone", "P3", "", nullptr, { "P1", "P3" }, "UDP" },
        { "P3", "gone", "gone", "Multicast", { "P3", "P2", "P3" }, "UDP" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stream1);
        m_camera.control({ { "action", "reset" } });
        defaultModel({ { "profiles",
            QJsonArray { profile("P1", "VS1", "E1", "/h264"), profile("P2", "VS1", "E1", "/second"),
                profile("P3", "VS1", "E2", "/second") } } });
        m_settings->setValue("VS1/stream1Profile", c.stream1);
        m_settings->setValue("VS1/stream2Profile", c.stream2);
        m_settings->setValue("VS1/stream3Profile", c.stream3);
        if (c.transport1)
            m_settings->setValue("VS1/stream1Transport", c.transport1);
        else
            m_settings->remove("VS1/stream1Transport");
        start();
        ASSERT_TRUE(requested("GetStreamUri", c.want.size()));
        settle();
        // The requests travel on parallel connections: compared without their order.
        const QStringList bodies = m_camera.bodies("GetStreamUri");
        ASSERT_EQ(bodies.size(), c.want.size());
        QStringList seen;
        for (const QString& b : bodies)
            seen << profileOf(b);
        QStringList want = c.want;
        seen.sort();
        want.sort();
        EXPECT_EQ(seen, want);
        const QString first = bodyOf(bodies, c.want[0]);
        if (QString(c.wantTransport) == "TCP") {
            EXPECT_TRUE(first.contains("<tt:Protocol>TCP</tt:Protocol>")) << first.toStdString();
        }
        if (QString(c.transport1) == "Multicast") {
            // Stream 1 asks for multicast, stream 3 of the same profile for unicast UDP.
            const int multicast = bodies.filter("RTP-Multicast").size();
            EXPECT_EQ(multicast, 1);
            EXPECT_EQ(bodies.filter("<tt:Protocol>UDP</tt:Protocol>").size(), 3);
        }
        EXPECT_EQ(streamCount(0), c.want.size());
        m_engine.run([this] { delete m_media; });
        m_media = nullptr;
    }
}

namespace {

QOnvifStreamProfile stream(const char* profile, const char* transport = "UDP")
{
    QOnvifStreamProfile s;
    s.profile = QString::fromLatin1(profile);
    s.transport = QString::fromLatin1(transport);
    return s;
}

} // namespace

TEST_F(MediaChannelsTest, StreamSelectionsAreCheckedStoredAndRequested)
{
    QJsonObject p3 = profile("P3", "VS1", "E3", "/second");
    defaultModel({ { "profiles", QJsonArray { profile("P1", "VS1", "E1", "/h264"), profile("P2", "VS1", "E2", "/second"), p3 } },
        { "encoders",
            QJsonObject { { "E1", QJsonObject { { "multicast", "239.1.2.3" }, { "port", 5000 } } },
                { "E2", QJsonObject { { "multicast", "0.0.0.0" }, { "port", 5000 } } },
                { "E3", QJsonObject { { "multicast", "239.1.2.4" }, { "port", 0 } } } } } });
    start();
    ASSERT_TRUE(requested("GetStreamUri", 3));
    settle();
    const QString object = videoObject(0);
    struct Case
    {
        QOnvifStreamProfile s1, s2, s3;
        int state;
    };
    const Case refused[] = {
        { stream(""), stream("P2"), stream(""), IfCmdBase::InvalidArgument },
        { stream("P2", "Multicast"), stream(""), stream(""), IfCmdBase::InvalidArgument }, // 0.0.0.0
        { stream("P3", "Multicast"), stream(""), stream(""), IfCmdBase::InvalidArgument }, // port 0
        { stream("P1"), stream("nope"), stream(""), IfCmdBase::InvalidArgument },
    };
    for (const Case& c : refused) {
        auto cmd = m_engine.make<IfOnvifSetStreamProfiles>();
        cmd->req().stream1 = c.s1;
        cmd->req().stream2 = c.s2;
        cmd->req().stream3 = c.s3;
        EXPECT_EQ(m_engine.send(object, cmd.get()), c.state) << c.s1.profile.toStdString();
    }
    EXPECT_EQ(m_settings->value("VS1/stream1Profile").toString(), QString());
    EXPECT_EQ(m_camera.bodies("GetStreamUri").size(), 3);

    // Stream 3 without stream 2: kept, never requested; stream 2 and 3 stop at once.
    auto cmd = m_engine.make<IfOnvifSetStreamProfiles>();
    cmd->req().stream1 = stream("P1", "Multicast");
    cmd->req().stream3 = stream("P2", "TCP");
    ASSERT_EQ(m_engine.send(object, cmd.get()), IfCmdBase::Success);
    EXPECT_EQ(m_settings->value("VS1/stream1Profile").toString(), "P1");
    EXPECT_EQ(m_settings->value("VS1/stream1Transport").toString(), "Multicast");
    EXPECT_EQ(m_settings->value("VS1/stream3Profile").toString(), "P2");
    EXPECT_EQ(m_settings->value("VS1/stream3Transport").toString(), "TCP");
    EXPECT_GE(m_settings->store()->syncs, 1);
    EXPECT_EQ(streamCount(0), 1);
    EXPECT_EQ(sessions(0, 1), -1);
    EXPECT_EQ(sessions(0, 2), -1);
    ASSERT_TRUE(requested("GetStreamUri", 4));
    settle();
    const QStringList uris = m_camera.bodies("GetStreamUri");
    ASSERT_EQ(uris.size(), 4);
    EXPECT_EQ(profileOf(uris[3]), "P1");
    EXPECT_TRUE(uris[3].contains("RTP-Multicast")) << uris[3].toStdString();
}

// A stream choice its file cannot take (a full disk) would be otherwise at the next start: refused
// with why before the streams change, the stored choice and the streams as they were.
TEST_F(MediaChannelsTest, AStreamChoiceTheFileCannotTakeIsRefusedAndTheStreamsStay)
{
    defaultModel();
    start();
    ASSERT_TRUE(requested("GetStreamUri", 2));
    settle();
    const QString object = videoObject(0);
    const QVariantHash before = m_settings->values();
    const int count = streamCount(0);
    const int asked = m_camera.bodies("GetStreamUri").size();
    m_settings->store()->unwritable = true;
    auto cmd = m_engine.make<IfOnvifSetStreamProfiles>();
    cmd->req().stream1 = stream("P2", "TCP");
    EXPECT_EQ(m_engine.send(object, cmd.get()), IfCmdBase::Failed);
    EXPECT_TRUE(cmd->errorText().startsWith("The stream profiles cannot be saved: \""))
        << cmd->errorText().toStdString();
    EXPECT_EQ(m_settings->values(), before);
    EXPECT_EQ(streamCount(0), count);
    settle();
    EXPECT_EQ(m_camera.bodies("GetStreamUri").size(), asked) << "no stream asked again";
    m_settings->store()->unwritable = false;
}

TEST_F(MediaChannelsTest, EncoderChangesReRequestTheStreamsThatUseThem)
{
    // P1 and P2 share E1; P3 has its own.
    defaultModel({ { "profiles",
                       QJsonArray { profile("P1", "VS1", "E1", "/h264"), profile("P2", "VS1", "E1", "/second"),
                           profile("P3", "VS1", "E2", "/second") } },
        { "encoders", QJsonObject { { "E1", QJsonObject { { "quality", "5" } } }, { "E2", QJsonObject {} } } } });
    start();
    ASSERT_TRUE(requested("GetStreamUri", 3));
    settle();
    const QString object = videoObject(0);

    auto data = m_engine.make<IfOnvifGetVideoChannelData>();
    ASSERT_EQ(m_engine.send(object, data.get()), IfCmdBase::Success);
    ASSERT_EQ(data->res().profiles.size(), 3);
    ASSERT_EQ(data->res().encoders.size(), 3);
    EXPECT_EQ(data->res().encoders[0].token, "E1");
    EXPECT_EQ(data->res().encoders[1].token, "E1");
    EXPECT_EQ(data->res().encoders[2].token, "E2");
    EXPECT_EQ(data->res().deviceData.hardwareId, kHardwareId);
    EXPECT_EQ(data->res().videoSource.token, "VS1");

    auto set = m_engine.make<IfOnvifSetVideoEncoder>();
    set->req().encoder = data->res().encoders[0];
    set->req().encoder.quality = 3000;
    ASSERT_EQ(m_engine.send(object, set.get()), IfCmdBase::Success);
    ASSERT_TRUE(requested("GetVideoEncoderConfiguration", 1));
    ASSERT_TRUE(requested("GetStreamUri", 5));
    settle();
    QStringList uris = m_camera.bodies("GetStreamUri");
    ASSERT_EQ(uris.size(), 5);
    QStringList again { profileOf(uris[3]), profileOf(uris[4]) };
    again.sort();
    EXPECT_EQ(again, (QStringList { "P1", "P2" }));
    EXPECT_TRUE(m_camera.bodies("SetVideoEncoderConfiguration").value(0).contains("<tt:Quality>3</tt:Quality>"));
    EXPECT_EQ(encoder("E1").quality, 3000);

    // Refused: only re-read, and the camera's value replaces the requested one.
    m_camera.control({ { "action", "device" }, { "refuse_encoder", true } });
    set->req().encoder.quality = 1000;
    auto refused = m_engine.make<IfOnvifSetVideoEncoder>();
    refused->req().encoder = set->req().encoder;
    ASSERT_EQ(m_engine.send(object, refused.get()), IfCmdBase::Success);
    ASSERT_TRUE(requested("GetVideoEncoderConfiguration", 2));
    settle();
    EXPECT_EQ(m_camera.bodies("GetStreamUri").size(), 5);
    EXPECT_EQ(encoder("E1").quality, 3000);

    // The audio channel's data names the encoder of its first profile.
    auto audio = m_engine.make<IfOnvifGetAudioChannelData>();
    const QString audioObject = m_engine.get<QString>([&] { return m_media->audioHelper(0)->channelObject(); });
    ASSERT_EQ(m_engine.send(audioObject, audio.get()), IfCmdBase::Success);
    EXPECT_EQ(audio->res().audioSource.token, "AS1");
    EXPECT_EQ(audio->res().camera.address, "127.0.0.1");
}

TEST_F(MediaChannelsTest, TheSystemLogOneAtATime)
{
    defaultModel();
    start();
    ASSERT_TRUE(requested("GetStreamUri", 2));
    settle();
    const QString object = videoObject(0);
    auto make = [&](const char* type) {
        auto cmd = m_engine.make<IfOnvifGetSystemLog>();
        cmd->req().logType = QString::fromLatin1(type);
        return cmd;
    };
    for (const char* bad : { "system", "", "Debug" })
        EXPECT_EQ(m_engine.send(object, make(bad).get()), IfCmdBase::InvalidArgument) << bad;

    auto log = make("System");
    ASSERT_EQ(m_engine.send(object, log.get()), IfCmdBase::Success);
    EXPECT_EQ(log->res().log, "boot ok");

    m_camera.script({ QJsonObject { { "kind", "model" }, { "hold", true } } });
    auto held = make("Access");
    m_engine.send(object, held.get(), nullptr, false);
    ASSERT_TRUE(requested("GetSystemLog", 2));
    EXPECT_EQ(m_engine.send(object, make("System").get()), IfCmdBase::Cancelled);
    m_camera.control({ { "action", "release" } });
    QCmdWait::execute(held.get(), nullptr, 20000, true);
    EXPECT_EQ(held->state(), IfCmdBase::Success);
    EXPECT_EQ(held->res().log, "boot ok");

    m_camera.script({ QJsonObject { { "kind", "status" }, { "status", 500 }, { "body", "broken" } } });
    auto failed = make("System");
    ASSERT_EQ(m_engine.send(object, failed.get()), IfCmdBase::Success);
    EXPECT_TRUE(failed->res().log.isEmpty());
}

TEST_F(MediaChannelsTest, AnAudioOutputPublishesTheBackChannelWhoseSoundReachesTheCamera)
{
    QJsonObject p1 = profile("P1", "VS1", "E1", "/backchannel");
    p1.insert("audio_output", "AO1");
    p1.insert("audio_decoder", "AD1");
    defaultModel({ { "profiles", QJsonArray { p1, profile("P2", "VS1", "E2", "/second") } } });
    start();
    ASSERT_TRUE(waitUntil([&] { return sessions(0, 0) >= 0 && sessions(0, 1) >= 0; }));
    const QStringList backChannels = m_engine.get<QStringList>([&] { return m_media->backChannelList(); });
    ASSERT_EQ(backChannels.size(), 1);
    const QString talk = m_engine.get<QString>([&] { return m_media->backChannelHelper(0)->channelObject(); });
    ASSERT_FALSE(talk.isEmpty());
    // The back-channel slot waits for a talker.
    EXPECT_EQ(sessions(0, 4), -1);
    const QRtspSessionOptions slot = m_engine.get<QRtspSessionOptions>([&] { return m_media->streamManager(0)->options(4); });
    EXPECT_EQ(slot.media, 1);
    EXPECT_EQ(slot.uri, QStringLiteral("rtsp://127.0.0.1:%1/backchannel").arg(m_camera.rtspPort()));

    // Two seconds of a square tone, 16-bit PCM at 8 kHz, as a talker sends it.
    QByteArray pcm(2 * 8000 * 2, '\0');
    for (int i = 0; i < pcm.size() / 2; ++i) {
        const qint16 v = (i / 10) % 2 ? 8000 : -8000;
        pcm[2 * i] = char(v & 0xff);
        pcm[2 * i + 1] = char((v >> 8) & 0xff);
    }
    auto data = m_engine.make<IfAudioBackDataCmd>();
    data->req().frequency = 8000;
    data->req().maxBufferSize = pcm.size();
    data->req().sessionId = QStringLiteral("talker");
    data->req().data = pcm;
    EXPECT_EQ(m_engine.send(talk, data.get()), IfCmdBase::Success);
    ASSERT_TRUE(waitUntil([&] { return sessions(0, 4) >= 0; }));
    EXPECT_EQ(m_engine.get<QString>([&] { return m_media->streamManager(0)->options(4).audioBackChannel; }), talk);
    // The camera's back channel writes what it hears, one byte a sample.
    EXPECT_TRUE(waitUntil([&] { return QFileInfo(heardPath()).size() >= 8000; }, 30000)) << QFileInfo(heardPath()).size();

    // A profile without an audio output withdraws the back channel.
    auto select = m_engine.make<IfOnvifSetStreamProfiles>();
    select->req().stream1 = stream("P2");
    ASSERT_EQ(m_engine.send(videoObject(0), select.get()), IfCmdBase::Success);
    EXPECT_TRUE(m_engine.get<QStringList>([&] { return m_media->backChannelList(); }).isEmpty());
    EXPECT_EQ(sessions(0, 4), -1);
}

TEST_F(MediaChannelsTest, ANewUriRestartsItsSessionAndAnEmptyOneStopsIt)
{
    defaultModel();
    start();
    ASSERT_TRUE(waitUntil([&] { return sessions(0, 0) >= 0 && sessions(0, 1) >= 0; }));
    settle();
    const int first = sessions(0, 1);
    m_camera.control({ { "action", "device" },
        { "profiles", QJsonArray { profile("P1", "VS1", "E1", "/h264"), profile("P2", "VS1", "E2", "/h264") } } });
    auto select = m_engine.make<IfOnvifSetStreamProfiles>();
    select->req().stream1 = stream("P1");
    select->req().stream2 = stream("P2");
    ASSERT_EQ(m_engine.send(videoObject(0), select.get()), IfCmdBase::Success);
    ASSERT_TRUE(waitUntil([&] { return sessions(0, 1) >= 0 && sessions(0, 1) != first; }));
    EXPECT_TRUE(m_engine.get<QString>([&] { return m_media->streamManager(0)->options(1).uri; }).endsWith("/h264"));
    EXPECT_TRUE(m_engine.picturesArrive(videoObject(0), 1));

    // A reply with an empty URI stops its stream; one without a stream number changes nothing.
    const QByteArray empty = "<?xml version=\"1.0\"?><e:Envelope xmlns:e=\"http://www.w3.org/2003/05/soap-envelope\">"
                             "<e:Body><m:GetStreamUriResponse xmlns:m=\"urn:x\"><m:MediaUri><m:Uri/></m:MediaUri>"
                             "</m:GetStreamUriResponse></e:Body></e:Envelope>";
    m_engine.run([&] { m_media->handleBody(0, QVariantList { "VS1" }, empty, false); });
    EXPECT_GE(sessions(0, 1), 0);
    m_engine.run([&] { m_media->handleBody(0, QVariantList { "VS1", 1 }, empty, false); });
    EXPECT_EQ(sessions(0, 1), -1);
    EXPECT_GE(sessions(0, 0), 0);
}

namespace {

// A PTZ camera: imaging with brightness 0..100 and continuous focus only, a node with limits -1..1.
QJsonObject ptzModel(const QJsonObject& node)
{
    QJsonObject p1 = profile("P1", "VS1", "E1", "/h264");
    p1.insert("ptz", "N1");
    return { { "profiles", QJsonArray { p1 } },
        { "imaging",
            QJsonObject { { "VS1",
                QJsonObject { { "options", QJsonObject { { "Brightness", QJsonArray { 0, 100 } }, { "ColorSaturation", QJsonArray { 0, 100 } } } },
                    { "settings", QJsonObject { { "Brightness", 40 }, { "ColorSaturation", 30 } } },
                    { "continuous", QJsonArray { -1, 1 } } } } } },
        { "ptz_nodes", QJsonObject { { "N1", node } } },
        { "presets", QJsonObject { { "P1", QJsonArray { QJsonArray { "A", "a" }, QJsonArray { "B", "b" } } } } },
        { "tours", QJsonObject { { "P1", QJsonArray { QJsonValue(QJsonArray { "TA", "ta" }) } } } } };
}

template <class If> QIfPtr<If> ptzCommand(Engine& e) { return e.make<If>(); }

} // namespace

TEST_F(MediaChannelsTest, ReportedCapabilitiesDecideTheRegisteredCommands)
{
    const QJsonObject full { { "pan", QJsonArray { -1, 1 } }, { "tilt", QJsonArray { -1, 1 } }, { "zoom", QJsonArray { 0, 1 } },
        { "relative", true }, { "absolute", true }, { "absolute_zoom", false }, { "home", true }, { "fixed_home", true },
        { "max_presets", 5 }, { "max_tours", 2 }, { "tour_ops", QJsonArray { "Start", "Stop" } }, { "aux", QJsonArray { "wiper" } } };
    QJsonObject flat = full;
    flat.insert("zoom", QJsonArray { 0, 0 });
    QJsonObject movable = full;
    movable.insert("fixed_home", false);
    movable.insert("fov", true);
    movable.insert("aux", QJsonArray {});
    movable.insert("max_tours", 0);
    struct Case
    {
        const char* name;
        QJsonObject node;
        // Registered or not, in this order: picture, absolute focus, focus, move, zoom, relative, absolute
        // move, absolute zoom, preset recall, set preset, del preset, centre, set home, goto home, start
        // tour, stop tour, aux.
        QString want;
    };
    const Case cases[] = {
        { "full", full, "10111110111001111" },
        { "flat zoom", flat, "10100000000000000" },
        { "movable home", movable, "10111110111111000" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_camera.control({ { "action", "reset" } });
        defaultModel(ptzModel(c.node));
        start();
        ASSERT_TRUE(requested("GetStreamUri", 1));
        settle();
        const QString object = videoObject(0);
        QString got;
        const auto probe = [&](IfCmdBase* cmd) {
            const int state = m_engine.send(object, cmd);
            got += state == IfCmdBase::Success || state == IfCmdBase::Failed ? '1' : '0';
        };
        probe(ptzCommand<IfOnvifSetPictureSettings>(m_engine).get());
        probe(ptzCommand<IfPtzAbsoluteFocusCmd>(m_engine).get());
        probe(ptzCommand<IfPtzFocusCmd>(m_engine).get());
        probe(ptzCommand<IfPtzMoveCmd>(m_engine).get());
        probe(ptzCommand<IfPtzZoomCmd>(m_engine).get());
        probe(ptzCommand<IfPtzRelativeMoveCmd>(m_engine).get());
        probe(ptzCommand<IfPtzAbsoluteMoveCmd>(m_engine).get());
        probe(ptzCommand<IfPtzAbsoluteZoomCmd>(m_engine).get());
        probe(ptzCommand<IfPtzPresetRecallCmd>(m_engine).get());
        probe(ptzCommand<IfPtzSetPresetNameCmd>(m_engine).get());
        probe(ptzCommand<IfPtzDelPresetNameCmd>(m_engine).get());
        probe(ptzCommand<IfPtzCenterOnPosCmd>(m_engine).get());
        probe(ptzCommand<IfPtzSetHomePositionCmd>(m_engine).get());
        probe(ptzCommand<IfPtzGotoHomePositionCmd>(m_engine).get());
        probe(ptzCommand<IfPtzStartPresetTourCmd>(m_engine).get());
        probe(ptzCommand<IfPtzStopPresetTourCmd>(m_engine).get());
        probe(ptzCommand<IfPtzSendAuxCommandCmd>(m_engine).get());
        EXPECT_EQ(got, c.want);
        if (QString(c.name) == "flat zoom") {
            EXPECT_TRUE(m_camera.bodies("GetNode").isEmpty());
        }
        m_engine.run([this] { delete m_media; });
        m_media = nullptr;
    }
}

TEST_F(MediaChannelsTest, PictureFocusAndPtzCommandsBecomeRequests)
{
    defaultModel(ptzModel({ { "pan", QJsonArray { -1, 1 } }, { "tilt", QJsonArray { -1, 1 } }, { "zoom", QJsonArray { 0, 1 } },
        { "relative", true }, { "absolute", true }, { "max_presets", 5 } }));
    start();
    ASSERT_TRUE(requested("GetPresets", 1));
    ASSERT_TRUE(requested("GetNode", 1));
    settle();
    const QString object = videoObject(0);
    const auto sources = m_engine.get<QList<QOnvifVideoSource>>([&] { return m_media->videoSources(); });
    ASSERT_EQ(sources.size(), 1);
    EXPECT_EQ(sources[0].imagingConfig.brightnessRange.max, 100000);
    EXPECT_EQ(sources[0].imagingConfig.brightness, 40000);
    EXPECT_EQ(sources[0].focusConfig.focusSpeedRange.min, -1000);
    EXPECT_TRUE(m_camera.bodies("GetStatus").isEmpty()) << "no absolute focus, no status";
    const QOnvifPtzNode node = m_engine.get<QOnvifPtzNode>([&] { return m_media->ptzNodes().value("N1"); });
    EXPECT_EQ(node.panRange.min, -1000);
    EXPECT_EQ(node.defaultPanSpeed, 500);
    EXPECT_EQ(node.defaultTiltSpeed, 250);
    EXPECT_EQ(node.maxPresets, 5);
    EXPECT_EQ(node.profiles, QStringList { "P1" });

    // Only the changed value is sent; equal values send nothing and still succeed.
    auto picture = m_engine.make<IfOnvifSetPictureSettings>();
    picture->req().brightness = 50000;
    picture->req().saturation = 30000;
    ASSERT_EQ(m_engine.send(object, picture.get()), IfCmdBase::Success);
    ASSERT_TRUE(requested("SetImagingSettings", 1));
    const QString set = m_camera.bodies("SetImagingSettings").value(0);
    EXPECT_TRUE(set.contains("<tt:Brightness>50</tt:Brightness>")) << set.toStdString();
    EXPECT_FALSE(set.contains("ColorSaturation")) << set.toStdString();
    ASSERT_TRUE(requested("GetImagingSettings", 2));
    settle();
    EXPECT_EQ(m_engine.get<int>([&] { return m_media->videoSources().value(0).imagingConfig.brightness; }), 50000);
    auto same = m_engine.make<IfOnvifSetPictureSettings>();
    same->req().brightness = 50000;
    same->req().saturation = 30000;
    EXPECT_EQ(m_engine.send(object, same.get()), IfCmdBase::Success);

    // Positions and steps are held to the limits; speeds are not.
    auto absolute = m_engine.make<IfPtzAbsoluteMoveCmd>();
    absolute->req().panPos = 2500;
    absolute->req().tiltPos = -200;
    ASSERT_EQ(m_engine.send(object, absolute.get()), IfCmdBase::Success);
    auto relative = m_engine.make<IfPtzRelativeMoveCmd>();
    relative->req().panStep = -3000;
    relative->req().tiltStep = 500;
    ASSERT_EQ(m_engine.send(object, relative.get()), IfCmdBase::Success);
    auto focus = m_engine.make<IfPtzFocusCmd>();
    focus->req().speed = 0;
    ASSERT_EQ(m_engine.send(object, focus.get()), IfCmdBase::Success);
    auto recall = m_engine.make<IfPtzPresetRecallCmd>();
    recall->req().position = 0;
    ASSERT_EQ(m_engine.send(object, recall.get()), IfCmdBase::Success);
    auto missing = m_engine.make<IfPtzPresetRecallCmd>();
    missing->req().position = 2;
    EXPECT_EQ(m_engine.send(object, missing.get()), IfCmdBase::Failed);
    ASSERT_TRUE(requested("AbsoluteMove", 1));
    ASSERT_TRUE(requested("RelativeMove", 1));
    ASSERT_TRUE(requested("Stop", 1));
    ASSERT_TRUE(requested("GotoPreset", 1));
    settle();
    const QString abs = m_camera.bodies("AbsoluteMove").value(0);
    EXPECT_TRUE(abs.contains("x=\"1\"") && abs.contains("y=\"-0.2\"")) << abs.toStdString();
    const QString rel = m_camera.bodies("RelativeMove").value(0);
    EXPECT_TRUE(rel.contains("x=\"-1\"") && rel.contains("y=\"0.5\"")) << rel.toStdString();
    EXPECT_FALSE(rel.contains("TranslationSpaceFov"));
    EXPECT_TRUE(m_camera.bodies("GotoPreset").value(0).contains(">A<"));
    EXPECT_EQ(m_camera.bodies("GotoPreset").size(), 1);

    // A user without the right "ptz" on the channel is refused before the handler.
    QIfPtr<FakeUser> user(new FakeUser);
    user->allowAccess(QStringLiteral("hux"));
    auto move = m_engine.make<IfPtzMoveCmd>();
    move->req().panSpeed = 100;
    EXPECT_EQ(m_engine.send(object, move.get(), user.get()), IfCmdBase::PermissionDenied);
    user->grant(QStringLiteral("hux"), QStringLiteral("ptz"));
    auto allowed = m_engine.make<IfPtzMoveCmd>();
    allowed->req().panSpeed = 100;
    EXPECT_EQ(m_engine.send(object, allowed.get(), user.get()), IfCmdBase::Success);
    ASSERT_TRUE(requested("ContinuousMove", 1));
}

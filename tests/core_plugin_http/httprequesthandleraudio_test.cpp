#include "httprequesthandlertestfixture.h"

#include "fakeaudiochannel.h"
#include "httprequesthandleraudio.h"
#include "channels/qaudiochannel.h"
#include "requiretool.h"

#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>

namespace {

class HttpAudio : public HttpApiTest
{
protected:
    void SetUp() override
    {
        HttpApiTest::SetUp();
        app.setFrameAllocator(&allocator);
        addUserManager();
        const QIfPtr<FakeAccountUser> op(new FakeAccountUser(QStringLiteral("op")));
        op->allowDevice(QStringLiteral("hux"));
        op->allowDevice(QStringLiteral("localAudio"));
        op->grant(QStringLiteral("hux"), QStringLiteral("audio"));
        op->grant(QStringLiteral("localAudio"), QStringLiteral("audio"));
        users->addAccount(QStringLiteral("op"), QStringLiteral("pw"), op);
        const QIfPtr<FakeAccountUser> admin(new FakeAccountUser(QStringLiteral("admin")));
        admin->allowDevice(QStringLiteral("localAudio"));
        admin->grant(QStringLiteral("localAudio"), QStringLiteral("audio"));
        admin->setAdmin(QStringLiteral("localAudio"));
        users->addAccount(QStringLiteral("admin"), QStringLiteral("pw"), admin);
        camera = addChannel(QStringLiteral("audio..live..0..hux..0"));
        microphone = addChannel(QStringLiteral("audio..live..0..localAudio..0"));
        startServer();
    }
    void TearDown() override
    {
        stopServer();
        providers.clear();
        camera.reset();
        microphone.reset();
        HttpApiTest::TearDown();
    }
    QIfPtr<QAudioChannel> addChannel(const QString& name)
    {
        const QIfPtr<QAudioChannel> created(new QAudioChannel(&app, name));
        EXPECT_TRUE(objects.registerObject(name, static_cast<IfAudioChannel*>(created.get())));
        providers.push_back(std::make_unique<QObjectProxyObserver>(mainThread.get(), QString()));
        EXPECT_TRUE(providers.back()->connectEx(&objects, name));
        return created;
    }
    QIfPtr<IfFrame> sound(int codec, int samples, int rate, qint64 time, qint16 start)
    {
        IfFrame* raw = nullptr;
        EXPECT_TRUE(allocator.allocateAudio(&raw, samples, rate) && raw);
        QIfPtr<IfFrame> made = QIfPtr<IfFrame>::adopt(raw);
        auto* pcm = reinterpret_cast<qint16*>(made->data());
        for (int i = 0; i < samples; ++i)
            pcm[i] = qint16(start + i);
        made->meta()->setCodec(codec);
        made->meta()->setTime(time);
        return made;
    }
    std::unique_ptr<QTcpSocket> open(const QByteArray& query, const QByteArray& login, QByteArray* received)
    {
        auto socket = openStream("GET /api/audio?" + query
            + " HTTP/1.1\r\nHost: x\r\nAuthorization: " + basicAuth(login, "pw") + "\r\n\r\n");
        if (socket)
            readUntil(socket.get(), received, [](const QByteArray& r) { return r.contains("\r\n\r\n"); });
        return socket;
    }

    QIfPtr<QAudioChannel> camera;
    QIfPtr<QAudioChannel> microphone;
    std::vector<std::unique_ptr<QObjectProxyObserver>> providers;
};

TEST_F(HttpAudio, FramesBecomeL16PartsThatSoxReads)
{
    QByteArray received;
    auto socket = open("channel=0", "op", &received);
    ASSERT_TRUE(socket);
    ASSERT_TRUE(received.startsWith("HTTP/1.1 200 OK\r\n")) << received.constData();
    EXPECT_TRUE(received.contains("Content-Type: multipart/x-mixed-replace; boundary=audioBoundary\r\n"));
    ASSERT_TRUE(waitFor([&] { return camera->isEncActive(); }));
    camera->sendFrame(sound(IfFrame::RawAudio, 160, 8000, 1700000000000, 0).get());
    // Compressed audio keeps the one label of the stream.
    camera->sendFrame(sound(IfFrame::AudioG711A, 80, 8000, 1700000000020, 1000).get());
    camera->sendFrame(sound(IfFrame::RawAudio, 160, 8000, 1700000000030, 2000).get());
    QList<HttpPart> parts;
    QByteArray head;
    readUntil(socket.get(), &received, [&](const QByteArray& r) {
        return !splitMultipart(r, "audioBoundary", &head, &parts) || parts.size() >= 3;
    });
    ASSERT_TRUE(splitMultipart(received, "audioBoundary", &head, &parts));
    ASSERT_EQ(parts.size(), 3);
    QByteArray pcm;
    for (const HttpPart& part : parts) {
        EXPECT_EQ(part.headers.value("content-type"), QByteArray("audio/L16"));
        EXPECT_EQ(part.headers.value("x-frequency"), QByteArray("8000"));
        pcm += part.body;
    }
    EXPECT_EQ(parts[0].headers.value("x-samples"), QByteArray("160"));
    EXPECT_EQ(parts[1].headers.value("x-samples"), QByteArray("80"));
    EXPECT_EQ(parts[2].headers.value("x-timestamp"), QByteArray("1700000000030"));

    if (QStandardPaths::findExecutable(QStringLiteral("sox")).isEmpty())
        HUX_SKIP_WITHOUT_TOOL() << "sox";
    const QString rawPath = dir.filePath(QStringLiteral("audio.raw"));
    const QString wavPath = dir.filePath(QStringLiteral("audio.wav"));
    {
        QFile file(rawPath);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(pcm);
    }
    QProcess sox;
    sox.start(QStringLiteral("sox"),
        { QStringLiteral("-t"), QStringLiteral("raw"), QStringLiteral("-e"), QStringLiteral("signed"),
            QStringLiteral("-b"), QStringLiteral("16"), QStringLiteral("-L"), QStringLiteral("-c"),
            QStringLiteral("1"), QStringLiteral("-r"),
            QString::fromLatin1(parts[0].headers.value("x-frequency")), rawPath, wavPath });
    ASSERT_TRUE(waitFor([&] { return sox.state() == QProcess::NotRunning; }));
    EXPECT_EQ(sox.exitCode(), 0) << sox.readAllStandardError().constData();
    QFile wav(wavPath);
    ASSERT_TRUE(wav.open(QIODevice::ReadOnly));
    const QByteArray data = wav.readAll();
    // The samples come out as they went in, little-endian, after sox's header.
    ASSERT_GE(data.size(), pcm.size());
    EXPECT_EQ(data.right(pcm.size()), pcm);
    const auto* first = reinterpret_cast<const qint16*>(data.constData() + data.size() - pcm.size());
    EXPECT_EQ(first[1], 1);
    EXPECT_EQ(first[160 + 5], 1005);

    socket->abort();
    EXPECT_TRUE(waitFor([&] { return !camera->isEncActive(); }));
}

TEST_F(HttpAudio, TheWorkstationMicrophoneIsServedToAdministratorsOnly)
{
    const struct
    {
        const char* query;
        const char* login;
        int status;
    } cases[] = {
        { "device=localAudio", "op", 404 },
        { "device=localAudio", "admin", 200 },
        { "channel=0", "admin", 404 },
        { "channel=3", "op", 404 },
    };
    for (const auto& c : cases) {
        QByteArray received;
        auto socket = open(c.query, c.login, &received);
        ASSERT_TRUE(socket);
        EXPECT_TRUE(received.startsWith("HTTP/1.1 " + QByteArray::number(c.status)))
            << c.query << " " << c.login;
        socket->abort();
    }
    EXPECT_TRUE(waitFor([&] { return !microphone->isEncActive(); }));
}

TEST_F(HttpAudio, AChannelWithoutAFrameSourceIsRefusedAndNotCounted)
{
    // An audio channel object that offers no frame notifier.
    const QString name = QStringLiteral("audio..live..0..hux..1");
    const QIfPtr<FakeAudioChannel> silent = FakeAudioChannel::create();
    ASSERT_TRUE(objects.registerObject(name, static_cast<IfAudioChannel*>(silent.get())));
    providers.push_back(std::make_unique<QObjectProxyObserver>(mainThread.get(), QString()));
    ASSERT_TRUE(providers.back()->connectEx(&objects, name));
    QByteArray received;
    auto socket = open("channel=1", "op", &received);
    ASSERT_TRUE(socket);
    EXPECT_TRUE(received.startsWith("HTTP/1.1 501 ")) << received.constData();
    EXPECT_EQ(silent->encCount(), 0);
}

} // namespace

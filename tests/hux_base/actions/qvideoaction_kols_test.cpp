// The camera action's icon through the recording-server plugin: the channel states the fake Kols
// server sends as a recorder does (the signal of each camera it serves, motion where the test asks)
// reach the camera channels over real sockets, and the icon takes their state and overlay.
#include "actions/qdisplayactions.h"

#include "noplugins.h"

#include "fakeapp.h"
#include "fakecmdline.h"
#include "fakeconnectionmanager.h"
#include "fakehux.h"
#include "fakekolsserver.h"
#include "fakelog.h"
#include "fakeobjectmanager.h"
#include "fakesettings.h"
#include "fakevideochannel.h"
#include "devices/qdevicemanager.h"
#include "general/qcmdservermessages.h"
#include "general/qgeneralmessages.h"
#include "interfaces/iconmanagerinterface.h"
#include "interfaces/ifdeviceinfo.h"
#include "kols/qkolsmessages.h"
#include "nettesting.h"
#include "objects/qiomanager.h"
#include "qkolsconnection.h"
#include "qmediaframeallocator.h"
#include "qnetworksocketfactory.h"

#include <gtest/gtest.h>

#include <memory>

using namespace kols;

namespace {

const QString kDevice = QStringLiteral("kols.1");
QString video(int n) { return QStringLiteral("video..live..0..kols.1..%1").arg(n); }

// The camera channels are fake channels the connection binds; every other name a plain fake proxy.
class Objects : public IfObjectManager
{
public:
    bool queryInterface(const QGuid& iid, void** out) override
    {
        return qLookupInterface<IfObjectManager, IfUnknownInterface>(this, iid, out);
    }
    bool object(const QString& name, const QGuid& iid, void** out) override
    {
        if (const QIfPtr<FakeVideoChannel> channel = channels.value(name))
            return channel->queryInterface(iid, out);
        return fallback.object(name, iid, out);
    }
    QHash<QString, QIfPtr<FakeVideoChannel>> channels;
    FakeObjectManager fallback;
};

// The icon asked for last, by name: its state and overlay as "state/overlay".
class RecordingIcons : public IconManagerInterface
{
public:
    QStringList iconNames() override { return {}; }
    void addImage(const QString&, const QImage&) override { }
    void setIconAlias(const QString&, const QString&) override { }
    void removeIconAlias(const QString&) override { }
    QString iconAlias(const QString&) override { return QString(); }
    QIcon icon(const QString& name, int overlay) override { return icon(name, 0, overlay); }
    QIcon icon(const QString& name, int state, int overlay) override
    {
        asked[name] = QStringLiteral("%1/%2").arg(state).arg(overlay);
        return QIcon();
    }
    QPixmap pixmap(const QString&, int, int) override { return QPixmap(); }
    QHash<QString, QString> asked;
};

class VideoActionThroughKols : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(fake.start()) << "python3 or the fake server is missing";
        fake.setSpin([this] { loop.io.run_for(std::chrono::milliseconds(2)); });
        registerGeneralMessages(&io);
        registerCmdServerMessages(&io);
        registerKolsMessages(&io);
        app.setCmdLine(&options);
        app.setLog(&log);
        app.setFrameAllocator(&allocator);
        app.setIoManager(&io);
        app.setObjects(&objects);
        app.setDevices(&devices);
        app.setPlugins(&plugins);
        app.setConnectionManager(&connections);
        io.init(&app);
        objects.fallback.setCreateOnLookup(true);
        for (int n = 0; n < QKolsConnection::Channels; ++n)
            objects.channels.insert(video(n), FakeVideoChannel::create());
        IfDeviceInfo* created = nullptr;
        ASSERT_TRUE(devices.device(kDevice, &created));
        device = QIfPtr<IfDeviceInfo>::adopt(created);
        // Cameras 0 and 1 are the server's.
        fake.configure(QStringLiteral("operator"), QStringLiteral("secret"), 0,
            { { "protocolVersion", 5 }, { "subProtocol", 30 }, { "cameraMask", 3 }, { "archiveMask", 0 },
                { "serverName", "North DVR" } });
        connection = std::make_unique<QKolsConnection>(
            device.get(), &app, fake.address(), &loop.scheduler, &factory, settings.get(), timing);
        ASSERT_TRUE(fake.waitFor([&] { return connection->statusText() == QLatin1String("Connected"); }));
        hux.coreApp = &app;
        hux.iconManager = &icons;
    }
    void TearDown() override
    {
        connection.reset();
        loop.spin(20);
        io.exit();
    }
    // The fake's channel states on its event socket, then the icons once both actions show them.
    bool statesShown(const QJsonObject& states, const QString& first, const QString& second)
    {
        QJsonObject cmd = states;
        cmd.insert("cmd", "states");
        cmd.insert("sock", fake.lastSocket(QStringLiteral("event")));
        fake.command(cmd);
        return fake.waitFor([&] { return icons.asked.value(video(0)) == first && icons.asked.value(video(1)) == second; });
    }

    FakeKolsServer fake;
    QNetTestLoop loop;
    FakeApp app;
    FakeCmdLine options;
    FakeLog log;
    QMediaFrameAllocator allocator;
    QIoManager io;
    Objects objects;
    NoPlugins plugins;
    FakeConnectionManager connections;
    QDeviceManager devices { &loop.scheduler, &objects, nullptr };
    QIfPtr<IfDeviceInfo> device;
    QIfPtr<FakeSettings> settings { new FakeSettings(QStringLiteral("kols.1")) };
    QNetworkSocketFactory factory { &log, &io, &loop.scheduler, loop.io };
    QKolsTiming timing;
    std::unique_ptr<QKolsConnection> connection;
    RecordingIcons icons;
    FakeHux hux;
};

} // namespace

// The icon's state and overlay: "2/0" a camera with its signal and no motion, "0/8" motion, "0/3" a
// camera without signal (the warning).
TEST_F(VideoActionThroughKols, TheCameraIconsFollowTheRecordersChannelStates)
{
    QVideoAction gate(&hux, video(0), {}, nullptr);
    QVideoAction yard(&hux, video(1), {}, nullptr);
    ASSERT_TRUE(gate.isEnabled() && yard.isEnabled()) << "the server's cameras are connected";
    // As the recorder tells them: both cameras have their signal.
    EXPECT_TRUE(statesShown({}, "2/0", "2/0")) << icons.asked.value(video(0)).toStdString() << " "
                                               << icons.asked.value(video(1)).toStdString();
    // Motion on the yard camera.
    EXPECT_TRUE(statesShown({ { "motion", 2 } }, "2/0", "0/8")) << icons.asked.value(video(1)).toStdString();
    // The gate camera loses its signal.
    EXPECT_TRUE(statesShown({ { "signal", 2 } }, "0/3", "2/0")) << icons.asked.value(video(0)).toStdString();
}

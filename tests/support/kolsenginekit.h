#pragma once

// The workstation's engine wired to the fake Kols recorder, written once for the recorder's peer and
// GUI tests: the app's parts (command line, log, frame allocator, the message registry with the
// general, command-server and recorder families, the object registry, the device manager with
// device "kols.1") and the real server connection to the fake over real sockets on the test's
// network loop. A fixture derives from it and keeps only what is its own.

#include "devices/qdevicemanager.h"
#include "fakeapp.h"
#include "fakearchivewindow.h"
#include "fakeaudiochannel.h"
#include "fakecmdline.h"
#include "fakeconnectionmanager.h"
#include "fakekolsserver.h"
#include "fakelog.h"
#include "fakeobjectmanager.h"
#include "fakesettings.h"
#include "fakevideochannel.h"
#include "general/qcmdservermessages.h"
#include "general/qgeneralmessages.h"
#include "interfaces/ifdeviceinfo.h"
#include "kols/qkolsmessages.h"
#include "nettesting.h"
#include "noplugins.h"
#include "objects/qcoreobjectmanager.h"
#include "objects/qiomanager.h"
#include "qcmdserializer.h"
#include "qkolsconnection.h"
#include "qmediaframeallocator.h"
#include "qnetworksocketfactory.h"
#include "requiretool.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QHash>
#include <QtCore/QJsonObject>
#include <QtCore/QStringList>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <mutex>
#include <thread>

// The kit's registry: the camera and audio channels are fakes the test holds, then the engine's own
// registry answers what the test registered there (maps, real channels), and every other name is a
// plain fake proxy made on lookup. Every name asked for is noted.
class KolsKitRegistry : public IfObjectManager
{
public:
    bool queryInterface(const QGuid& iid, void** out) override
    {
        return qLookupInterface<IfObjectManager, IfUnknownInterface>(this, iid, out);
    }
    bool object(const QString& name, const QGuid& iid, void** out) override
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_lookups << name;
        }
        if (const QIfPtr<FakeVideoChannel> channel = channels.value(name))
            return channel->queryInterface(iid, out);
        if (const QIfPtr<FakeAudioChannel> channel = audio.value(name))
            return channel->queryInterface(iid, out);
        if (core.object(name, iid, out))
            return true;
        return fallback.object(name, iid, out);
    }
    using IfObjectManager::object;

    // The names asked for since the last clear, in order.
    QStringList lookups() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_lookups;
    }
    void clearLookups()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_lookups.clear();
    }

    // Filled by the test before the engine runs, read only after.
    QHash<QString, QIfPtr<FakeVideoChannel>> channels;
    QHash<QString, QIfPtr<FakeAudioChannel>> audio;
    QCoreObjectManager core;
    FakeObjectManager fallback;

private:
    mutable std::mutex m_mutex;
    QStringList m_lookups;
};

class KolsEngineKit : public ::testing::Test
{
public:
    // The app's parts a fixture's code reaches besides the registry and the devices.
    enum Part { WithArchive = 0x1, WithNoPlugins = 0x2, WithConnectionManager = 0x4 };
    // What runs between the fake's reads: the network loop, and Qt's posted events where widgets or
    // Qt timers take part.
    enum class Spin { Network, NetworkAndPostedEvents };
    // Where python3 or the fake is missing: the test fails, or it is skipped (failed under CI, as
    // HUX_SKIP_WITHOUT_TOOL does).
    enum class NoFake { Fails, Skips };

    // The live camera channel n of the kit's device, as the connection names it.
    static QString liveVideo(int n) { return QStringLiteral("video..live..0..kols.1..%1").arg(n); }
    // The fake's login reply: the recorder's cameras and recordings as bit masks, its name and the
    // sub-protocol it speaks (protocol version 5).
    static QJsonObject loginReply(qint64 cameraMask, qint64 archiveMask = 0,
        const QString& serverName = QStringLiteral("North DVR"), int subProtocol = 30)
    {
        return { { "protocolVersion", 5 }, { "subProtocol", subProtocol }, { "cameraMask", cameraMask },
            { "archiveMask", archiveMask }, { "serverName", serverName } };
    }

protected:
    // Starts the fake and points the kit's server address at it. Call under ASSERT_NO_FATAL_FAILURE,
    // and with NoFake::Skips return when IsSkipped().
    void startFake(Spin spin = Spin::Network, NoFake noFake = NoFake::Fails)
    {
        if (noFake == NoFake::Skips && !fake.start())
            HUX_SKIP_WITHOUT_TOOL() << "python3 or the fake Kols server is missing";
        if (noFake == NoFake::Fails)
            ASSERT_TRUE(fake.start()) << "python3 or the fake server is missing";
        if (spin == Spin::Network)
            fake.setSpin([this] { loop.io.run_for(std::chrono::milliseconds(2)); });
        else
            fake.setSpin([this] {
                loop.io.run_for(std::chrono::milliseconds(2));
                QCoreApplication::sendPostedEvents();
            });
        server = fake.address();
    }
    // Registers the general, command-server and recorder families and then the test's own, gives
    // the app its parts (and those of `parts` the fixture asks for), makes the registry create
    // proxies on lookup and device "kols.1". Call under ASSERT_NO_FATAL_FAILURE.
    void wireEngine(const std::function<void(IfIoManager*)>& families = {}, int parts = 0)
    {
        registerGeneralMessages(&io);
        registerCmdServerMessages(&io);
        registerKolsMessages(&io);
        if (families)
            families(&io);
        app.setCmdLine(&options);
        app.setLog(&log);
        app.setFrameAllocator(&allocator);
        app.setIoManager(&io);
        app.setObjects(&objects);
        app.setDevices(&devices);
        if (parts & WithArchive)
            app.setArchive(&archive);
        if (parts & WithNoPlugins)
            app.setPlugins(&noPlugins);
        if (parts & WithConnectionManager)
            app.setConnectionManager(&connections);
        io.init(&app);
        objects.fallback.setCreateOnLookup(true);
        IfDeviceInfo* created = nullptr;
        ASSERT_TRUE(devices.device(QStringLiteral("kols.1"), &created));
        device = QIfPtr<IfDeviceInfo>::adopt(created);
    }
    // The fake started and the engine wired, as the two above. Call under ASSERT_NO_FATAL_FAILURE,
    // and with NoFake::Skips return when IsSkipped().
    void startEngine(const std::function<void(IfIoManager*)>& families = {}, int parts = 0,
        Spin spin = Spin::Network, NoFake noFake = NoFake::Fails)
    {
        ASSERT_NO_FATAL_FAILURE(startFake(spin, noFake));
        if (IsSkipped())
            return;
        ASSERT_NO_FATAL_FAILURE(wireEngine(families, parts));
    }
    // The engine started with `parts`, fake channels for every live camera, and logged in with the
    // reply. Call under ASSERT_NO_FATAL_FAILURE.
    void startLoggedIn(const QJsonObject& reply, int parts)
    {
        ASSERT_NO_FATAL_FAILURE(startEngine({}, parts));
        addLiveCameras();
        ASSERT_NO_FATAL_FAILURE(login(reply));
    }
    // Fake channels for the first `count` live cameras, which the connection binds.
    void addLiveCameras(int count = QKolsConnection::Channels)
    {
        for (int n = 0; n < count; ++n)
            objects.channels.insert(liveVideo(n), FakeVideoChannel::create());
    }
    // The fake's login for the kit's user: its result code and reply.
    void configure(int result, const QJsonObject& reply)
    {
        fake.configure(QStringLiteral("operator"), QStringLiteral("secret"), result, reply);
    }
    // The connection to `server`, made anew (an earlier one is closed first).
    void open()
    {
        connection.reset();
        connection = std::make_unique<QKolsConnection>(
            device.get(), &app, server, &loop.scheduler, &factory, settings.get(), timing);
    }
    bool isConnected() const { return connection && connection->statusText() == QLatin1String("Connected"); }
    // Waits until the connection is connected; false after the fake's deadline.
    bool connected()
    {
        return fake.waitFor([&] { return isConnected(); });
    }
    // Opens the connection to the fake, whose login is configured, and waits until it is connected.
    // Fails the test at once when the fake is not running or refuses the login (with the recorder's
    // reason), and after the fake's deadline when no answer comes. Call under ASSERT_NO_FATAL_FAILURE.
    void openLoggedIn()
    {
        ASSERT_NE(fake.port(), 0) << "the fake recorder is not running";
        open();
        fake.waitFor([&] { return isConnected() || !connection->lastError().isEmpty(); });
        ASSERT_TRUE(isConnected()) << (connection->lastError().isEmpty() ? "no login within the wait: "
                                                                           : "the fake recorder refused the login: ")
                                   << connection->statusText().toStdString();
    }
    // The fake answers the kit's login with the reply, and the connection logs in as openLoggedIn.
    void login(const QJsonObject& reply)
    {
        ASSERT_NE(fake.port(), 0) << "the fake recorder is not running";
        configure(0, reply);
        ASSERT_NO_FATAL_FAILURE(openLoggedIn());
    }
    // The fake's event socket accepted last: the one of the connection's command protocol.
    int eventSocket() const { return fake.lastSocket(QStringLiteral("event")); }
    // The schema, as the recorder sends it on the event socket.
    void sendSchema(const QString& text)
    {
        IfNetSchemaMsg* schemaMsg = nullptr;
        ASSERT_TRUE(io.create(&schemaMsg));
        const QIfPtr<IfNetSchemaMsg> schema = QIfPtr<IfNetSchemaMsg>::adopt(schemaMsg);
        schema->data().schema = text;
        QByteArray payload;
        ASSERT_TRUE(QCmdSerializer(&io).writeMessage(QString(), schema.get(), &payload));
        fake.send(eventSocket(), 1501, payload);
    }
    // The device client's mirror of the schema's object, once it has its observer; null if none came
    // within the fake's deadline.
    QIfPtr<FakeObjectProxy> waitForMirror(const QString& object)
    {
        const QString name = device->configItemObject(object);
        QIfPtr<FakeObjectProxy> found;
        const bool came = fake.waitFor([&] {
            found = objects.fallback.proxy(name);
            return found && found->observer();
        });
        EXPECT_TRUE(came) << "no mirror of " << name.toStdString();
        return came ? found : QIfPtr<FakeObjectProxy>();
    }
    // From now on the connection runs on a network thread of its own, as in the program: a GUI's
    // commands block the test thread until their answers come, and the fake's reads run Qt's events.
    // TearDown stops the thread.
    void runNetworkOnThread()
    {
        fake.setSpin([] { QCoreApplication::processEvents(); });
        network = std::thread([this] { loop.io.run(); });
    }
    void TearDown() override
    {
        if (network.joinable()) {
            loop.io.stop();
            network.join();
            loop.io.restart();
        }
        connection.reset();
        loop.spin(20);
        io.exit();
        app.setArchive(nullptr);
    }

    FakeKolsServer fake;
    QNetTestLoop loop;
    FakeApp app;
    FakeCmdLine options;
    FakeLog log;
    QMediaFrameAllocator allocator;
    QIoManager io;
    KolsKitRegistry objects;
    FakeArchiveWindow archive;
    NoPlugins noPlugins;
    FakeConnectionManager connections;
    QDeviceManager devices { &loop.scheduler, &objects, nullptr };
    QIfPtr<IfDeviceInfo> device;
    QIfPtr<FakeSettings> settings { new FakeSettings(QStringLiteral("kols.1")) };
    QNetworkSocketFactory factory { &log, &io, &loop.scheduler, loop.io };
    QKolsServerAddress server;
    QKolsTiming timing;
    std::unique_ptr<QKolsConnection> connection;
    std::thread network;
};

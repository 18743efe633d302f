#pragma once

// A recorder's service object reached the way the workstation reaches it: an engine of fakes with one
// device "kols.1", the real server connection to the fake Kols server, a schema sent on the
// connection's event socket, and the device client's mirror of the object the schema names. Peer
// tests of the recorder's families derive from it.

#include "devices/qdevicemanager.h"
#include "fakeapp.h"
#include "fakearchivewindow.h"
#include "fakecmdline.h"
#include "fakekolsserver.h"
#include "fakelog.h"
#include "fakeobjectmanager.h"
#include "fakesettings.h"
#include "general/qcmdservermessages.h"
#include "general/qgeneralmessages.h"
#include "interfaces/ifdeviceinfo.h"
#include "kols/qkolsmessages.h"
#include "nettesting.h"
#include "objects/qiomanager.h"
#include "qcmdserializer.h"
#include "qkolsconnection.h"
#include "qmediaframeallocator.h"
#include "qnetworksocketfactory.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

class KolsMirrorPeer : public ::testing::Test
{
protected:
    // Starts the fake, registers the general, command-server and recorder families and then the
    // test's own, and connects as "operator" to a recorder of that name. Call under
    // ASSERT_NO_FATAL_FAILURE.
    void connect(const std::function<void(IfIoManager*)>& registerFamily, const QString& serverName)
    {
        ASSERT_TRUE(fake.start()) << "python3 or the fake server is missing";
        fake.setSpin([this] { loop.io.run_for(std::chrono::milliseconds(2)); });
        registerGeneralMessages(&io);
        registerCmdServerMessages(&io);
        registerKolsMessages(&io);
        registerFamily(&io);
        app.setCmdLine(&options);
        app.setLog(&log);
        app.setFrameAllocator(&allocator);
        app.setIoManager(&io);
        app.setObjects(&objects);
        app.setDevices(&devices);
        app.setArchive(&archive);
        io.init(&app);
        objects.setCreateOnLookup(true);
        IfDeviceInfo* created = nullptr;
        ASSERT_TRUE(devices.device(QStringLiteral("kols.1"), &created));
        device = QIfPtr<IfDeviceInfo>::adopt(created);
        fake.configure(QStringLiteral("operator"), QStringLiteral("secret"), 0,
            { { "protocolVersion", 5 }, { "subProtocol", 30 }, { "cameraMask", 0x3 }, { "serverName", serverName } });
        connection = std::make_unique<QKolsConnection>(
            device.get(), &app, fake.address(), &loop.scheduler, &factory, settings.get(), timing);
        ASSERT_TRUE(fake.waitFor([&] { return connection->statusText() == QLatin1String("Connected"); }));
    }
    // The schema, as the recorder sends it on the event socket.
    void sendSchema(const QString& text)
    {
        IfNetSchemaMsg* schemaMsg = nullptr;
        ASSERT_TRUE(io.create(&schemaMsg));
        const QIfPtr<IfNetSchemaMsg> schema = QIfPtr<IfNetSchemaMsg>::adopt(schemaMsg);
        schema->data().schema = text;
        QByteArray payload;
        ASSERT_TRUE(QCmdSerializer(&io).writeMessage(QString(), schema.get(), &payload));
        fake.send(fake.lastSocket(QStringLiteral("event")), 1501, payload);
    }
    // The device client's mirror of the schema's object, once it has its observer; null if none came.
    QIfPtr<FakeObjectProxy> waitForMirror(const QString& object)
    {
        const QString name = device->configItemObject(object);
        QIfPtr<FakeObjectProxy> found;
        EXPECT_TRUE(fake.waitFor([&] {
            found = objects.proxy(name);
            return found && found->observer();
        })) << name.toStdString();
        return found;
    }
    // The test's object: its mirror's name and the mirror.
    void mirrorObject(const QString& object)
    {
        mirrorName = device->configItemObject(object);
        mirror = waitForMirror(object);
        ASSERT_TRUE(mirror);
    }
    void TearDown() override
    {
        connection.reset();
        loop.spin(20);
        io.exit();
        app.setArchive(nullptr);
    }
    // Sends the command through the mirror (or another) and waits for its end; its status.
    int run(IfCmd* cmd, FakeObjectProxy* to = nullptr)
    {
        (to ? to : mirror.get())->consumer()->send(cmd);
        EXPECT_TRUE(fake.waitFor([&] { return cmd->state() != 0; }));
        return cmd->state();
    }
    template <class T> QIfPtr<T> make()
    {
        T* created = nullptr;
        EXPECT_TRUE(io.create(&created));
        return QIfPtr<T>::adopt(created);
    }

    FakeKolsServer fake;
    QNetTestLoop loop;
    FakeApp app;
    FakeCmdLine options;
    FakeLog log;
    QMediaFrameAllocator allocator;
    QIoManager io;
    FakeObjectManager objects;
    FakeArchiveWindow archive;
    QDeviceManager devices { &loop.scheduler, &objects, nullptr };
    QIfPtr<IfDeviceInfo> device;
    QIfPtr<FakeSettings> settings { new FakeSettings(QStringLiteral("kols.1")) };
    QNetworkSocketFactory factory { &log, &io, &loop.scheduler, loop.io };
    QKolsTiming timing;
    std::unique_ptr<QKolsConnection> connection;
    QString mirrorName;
    QIfPtr<FakeObjectProxy> mirror;
};

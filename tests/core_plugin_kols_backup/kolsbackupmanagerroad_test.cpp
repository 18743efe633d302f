// The road through the backup manager: commands on its object queue real backup tasks, which download
// from the fake recorder's backup service on 127.0.0.1 over the real message sockets, with the player
// bundle copied and location.ini written from the device model.

#include "backupmanagertestkit.h"

#include "fakekolsserver.h"
#include "interfaces/ifdeviceinfo.h"
#include "nettesting.h"
#include "qnetworksocketfactory.h"
#include "requiretool.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QJsonArray>

namespace {

class KolsBackupManagerRoad : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!server.start())
            HUX_SKIP_WITHOUT_TOOL() << "/usr/bin/python3 or the fake server is missing";
        server.setSpin([this] { loop.io.run_for(std::chrono::milliseconds(2)); });
        ASSERT_TRUE(source.isValid() && dest.isValid() && bundle.isValid());
        io.init(&app);
        registerKolsBackupMessages(&io);
        app.setName("hux");
        app.setObjects(&objects);
        app.setIoManager(&io);
        app.setDevices(&devices);
        app.setLog(&log);
        app.setCmdLine(&cmdLine);
        registerObjectFactories(&app);
        cmdLine.set("kolsBackup.startDelayMin", 0);
        admin->setAdmin("hux");
        // The recording server in the device model, with two named video items.
        IfDeviceInfo* raw = nullptr;
        ASSERT_TRUE(devices.device("srv1", &raw));
        const QIfPtr<IfDeviceInfo> device = QIfPtr<IfDeviceInfo>::adopt(raw);
        device->setName("Server 1");
        device->setItemName("video", 0, "Gate");
        device->setItemName("video", 3, "Yard");

        manager = std::make_unique<QKolsBackupManager>(&app, "hux", &master);
        manager->setMinimumDelay(0);
        manager->setRetryDelay(0);
        manager->init(&loop.scheduler, &factory, nullptr);
        manager->connect();
        ASSERT_TRUE(manager->isServing());
        subscriber->states = &notified;
        proxy = object<IfObjectProxy>("object.KolsBackupManager..hux");
        ASSERT_TRUE(proxy->messageNotify()->connect(subscriber.get(), nullptr));
    }
    void TearDown() override
    {
        if (proxy)
            proxy->messageNotify()->disconnect(subscriber.get(), nullptr);
        proxy.reset();
        if (manager) {
            manager->disconnect();
            manager->exit();
        }
        manager.reset();
        server.stop();
    }
    template <class I> QIfPtr<I> object(const QString& name)
    {
        I* raw = nullptr;
        EXPECT_TRUE(objects.object(name, &raw)) << qPrintable(name);
        return QIfPtr<I>::adopt(raw);
    }
    void writeFile(const QString& name, int size, int seed)
    {
        QByteArray bytes;
        for (int k = 0; k < size; ++k)
            bytes.append(char((k * 13 + seed) & 0xff));
        QFile f(source.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        expected.insert(name, bytes);
    }
    quint16 serve(QJsonObject cmd = QJsonObject())
    {
        cmd.insert("cmd", "backup");
        cmd.insert("folder", source.path());
        const int before = server.events("backup_port").size();
        server.command(cmd);
        if (!server.waitFor([&] { return server.events("backup_port").size() > before; }))
            return 0;
        return quint16(server.events("backup_port").last().value("port").toInt());
    }
    QKolsBackupTaskData task(const QString& id, quint16 port)
    {
        QKolsBackupTaskData data;
        data.taskId = id;
        data.taskName = id;
        data.serverId = "srv1";
        data.connection.address = "127.0.0.1";
        data.connection.port = port;
        data.connection.login = "operator";
        data.connection.password = "secret";
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        data.time1 = now - 7200000;
        data.time2 = now - 3600000;
        data.channels = { 0, 3, 5000 };
        data.destinationPath = dest.filePath(id);
        return data;
    }
    int send(IfCmdBase* cmd, IfUnknownObject* user)
    {
        QPeerUser peer;
        EXPECT_TRUE(QPeerUser::make(user, &peer));
        EXPECT_TRUE(qStampFromPeer(cmd, peer, "10.0.0.5:4500"));
        proxy->send(cmd);
        EXPECT_TRUE(server.waitFor([&] { return cmd->isFinished(); }));
        return cmd->state();
    }
    int add(int queue, const QKolsBackupTaskData& data)
    {
        IfKolsBackupTaskAdd* raw = nullptr;
        EXPECT_TRUE(io.create(&raw));
        const QIfPtr<IfKolsBackupTaskAdd> cmd = QIfPtr<IfKolsBackupTaskAdd>::adopt(raw);
        cmd->req().queue = queue;
        cmd->req().data = data;
        return send(cmd.get(), admin.get());
    }
    int del(int queue, const QString& id)
    {
        IfKolsBackupTaskDel* raw = nullptr;
        EXPECT_TRUE(io.create(&raw));
        const QIfPtr<IfKolsBackupTaskDel> cmd = QIfPtr<IfKolsBackupTaskDel>::adopt(raw);
        cmd->req().queue = queue;
        cmd->req().taskId = id;
        return send(cmd.get(), admin.get());
    }
    int stateOf(int queue, int index) const
    {
        const auto s = manager->states(queue);
        return index < s.size() ? s[index].state : -1;
    }
    void expectFiles(const QString& dataPath)
    {
        for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
            QFile f(QDir(dataPath).filePath(it.key()));
            ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << qPrintable(it.key());
            EXPECT_EQ(f.readAll(), it.value()) << qPrintable(it.key());
        }
    }

    QNetTestLoop loop;
    FakeApp app;
    FakeLog log;
    FakeCmdLine cmdLine;
    QCoreObjectManager objects;
    QIoManager io;
    QDeviceManager devices { &loop.scheduler, &objects, nullptr };
    QNetworkSocketFactory factory { &log, nullptr, &loop.scheduler, loop.io };
    QKolsBackupMasterDeviceConnection master;
    FakeKolsServer server;
    QTemporaryDir source;
    QTemporaryDir dest;
    QTemporaryDir bundle;
    QMap<QString, QByteArray> expected;
    QIfPtr<FakeUser> admin { new FakeUser("admin") };
    QIfPtr<BackupStateSubscriber> subscriber { new BackupStateSubscriber };
    QVector<QKolsBackupTaskStateData> notified;
    QIfPtr<IfObjectProxy> proxy;
    std::unique_ptr<QKolsBackupManager> manager;
};

} // namespace

TEST_F(KolsBackupManagerRoad, APeerQueuesABackupWithThePlayerAndGetsTheFilesAndLocationIni)
{
    writeFile("rec0.vdb", 70000, 1);
    writeFile("rec1.vdb", 1, 2);
    writeFile("rec2.vdb", 130001, 3);
    ASSERT_TRUE(QDir(bundle.path()).mkpath("plugins/platforms"));
    {
        QFile start(bundle.filePath("START.sh"));
        ASSERT_TRUE(start.open(QIODevice::WriteOnly));
        start.write("#!/bin/sh\n");
        start.close();
        start.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QFile lib(bundle.filePath("plugins/platforms/libq.so"));
        ASSERT_TRUE(lib.open(QIODevice::WriteOnly));
        lib.write("lib");
    }
    manager->setPlayerSource(bundle.path());
    const quint16 port = serve(QJsonObject { { "chunk", 16384 } });
    ASSERT_NE(port, 0);
    QKolsBackupTaskData data = task("night", port);
    data.player = true;
    ASSERT_EQ(add(0, data), IfCmdBase::Success);
    ASSERT_TRUE(server.waitFor([&] { return stateOf(0, 0) == 2; }, 20000)) << qPrintable(manager->states(0)[0].message);

    const QKolsBackupTaskStateData done = manager->states(0)[0];
    EXPECT_EQ(done.message, "Backup finished");
    EXPECT_EQ(done.progress, 100);
    EXPECT_EQ(done.files, 3);
    EXPECT_EQ(done.size, 70000 + 1 + 130001);
    const QString root = dest.filePath("night");
    expectFiles(root + "/data");
    QFile ini(root + "/data/location.ini");
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    EXPECT_EQ(ini.readAll(), QByteArray("[CHANNEL000]\r\nNAME=Gate\r\n[CHANNEL003]\r\nNAME=Yard\r\n[CHANNEL5000]\r\nNAME=\r\n"));
    EXPECT_TRUE(QFileInfo(root + "/START.sh").isExecutable());
    EXPECT_TRUE(QFileInfo::exists(root + "/player/plugins/platforms/libq.so"));
    EXPECT_TRUE(server.events("backup_bad_count").isEmpty());
    // The recorder saw the channels; every published state went out without the password.
    ASSERT_FALSE(server.events("backup_channels").isEmpty());
    ASSERT_FALSE(notified.isEmpty());
    EXPECT_EQ(notified.last().state, 2);
    for (const QKolsBackupTaskStateData& s : notified)
        EXPECT_TRUE(s.data.connection.password.isEmpty());
}

TEST_F(KolsBackupManagerRoad, ADropMovesTheTaskBehindTheNextWhichRunsFirstThenTheFirstResumes)
{
    for (int i = 0; i < 5; ++i)
        writeFile(QStringLiteral("f%1").arg(i), 40000 + i, i);
    const quint16 first = serve(QJsonObject { { "chunk", 8192 }, { "drop_file", 2 }, { "drop_bytes", 10000 } });
    ASSERT_NE(first, 0);
    ASSERT_EQ(add(1, task("a", first)), IfCmdBase::Success);
    ASSERT_EQ(add(1, task("b", first)), IfCmdBase::Success);
    // a loses its connection in its third file and goes behind b; b runs, then a resumes.
    ASSERT_TRUE(server.waitFor([&] { return manager->states(1).size() == 2 && manager->states(1)[0].data.taskId == "b"; }, 20000));
    ASSERT_TRUE(server.waitFor([&] { return stateOf(1, 0) == 2 && stateOf(1, 1) == 2; }, 30000))
        << qPrintable(manager->states(1)[0].message) << " / " << qPrintable(manager->states(1)[1].message);
    expectFiles(dest.filePath("a"));
    expectFiles(dest.filePath("b"));
    EXPECT_EQ(manager->states(1)[1].files, 5);
    EXPECT_TRUE(server.events("backup_bad_count").isEmpty());
}

TEST_F(KolsBackupManagerRoad, DeletingARunningTaskClosesItsConnectionAtTheRecorder)
{
    writeFile("big", 4 << 20, 9);
    const quint16 port = serve(QJsonObject { { "chunk", 1024 } });
    ASSERT_NE(port, 0);
    ASSERT_EQ(add(2, task("long", port)), IfCmdBase::Success);
    ASSERT_TRUE(server.waitFor([&] { return !manager->states(2).isEmpty() && manager->states(2)[0].message.startsWith("Downloading"); }, 20000));
    const int closedBefore = server.events("backup_closed").size();
    ASSERT_EQ(del(2, "long"), IfCmdBase::Success);
    EXPECT_TRUE(manager->states(2).isEmpty());
    EXPECT_TRUE(server.waitFor([&] { return server.events("backup_closed").size() > closedBefore; }));
    EXPECT_FALSE(QFileInfo::exists(dest.filePath("long/big.partial")));
}

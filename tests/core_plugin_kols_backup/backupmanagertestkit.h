#pragma once

// The backup manager among the engine parts it meets, for real: the object registry, the message
// registry and the device model; a fake server controller, command line and log; the network thread
// as a scheduler on a clock the test moves, and fake message sockets (or real ones, given).

#include "fakecmdline.h"
#include "fakeapp.h"
#include "fakeclockscheduler.h"
#include "fakedvrcontroller.h"
#include "fakelog.h"
#include "fakesocketfactory.h"
#include "fakeuser.h"
#include "ifnotify.h"
#include "interfaces/ifobjectproxy.h"
#include "kolsbackup/qkolsbackupmessages.h"
#include "objects/qcoreobjectmanager.h"
#include "devices/qdevicemanager.h"
#include "objects/qiomanager.h"
#include "qkolsbackupmanager.h"
#include "qkolsbackupmasterdeviceconnection.h"
#include "qmsgorigin.h"
#include "objects/qobjectfactories.h"

#include <gtest/gtest.h>

#include <QtCore/QTemporaryDir>

#include <memory>

// Keeps the state of every "KolsBackupTaskStateNotifyMsg" posted on the manager's object.
class BackupStateSubscriber : public QRefCounted<IfCallback>
{
public:
    bool queryInterface(const QGuid& iid, void** out) override
    {
        if (!qLookupInterface<IfCallback, IfUnknownObject>(this, iid, out))
            return false;
        addRef();
        return true;
    }
    bool call(void*, IfUnknownObject* sender, int) override
    {
        IfKolsBackupTaskStateNotifyMsg* msg = nullptr;
        if (sender && sender->queryInterface(IfKolsBackupTaskStateNotifyMsg::IID, reinterpret_cast<void**>(&msg))
            && msg) {
            states->append(msg->data().state);
            msg->release();
        }
        return true;
    }
    QVector<QKolsBackupTaskStateData>* states = nullptr;
};

class BackupManagerTestBase : public ::testing::Test
{
protected:
    static constexpr qint64 Base = 1800000000000; // the task clock at the start

    void SetUp() override
    {
        ASSERT_TRUE(dest.isValid());
        io.init(&app);
        registerKolsBackupMessages(&io);
        app.setName(QStringLiteral("hux"));
        app.setObjects(&objects);
        app.setIoManager(&io);
        app.setDevices(&devices);
        app.setLog(&log);
        app.setCmdLine(&cmdLine);
        app.setPlugins(&controller);
        app.setMainThread(&net);
        registerObjectFactories(&app);
        cmdLine.set(QStringLiteral("kolsBackup.startDelayMin"), 0);
        admin->setAdmin(QStringLiteral("hux"));
        makeManager(&sockets);
        subscriber->states = &notified;
        auto proxy = object<IfObjectProxy>(QStringLiteral("object.KolsBackupManager..hux"));
        ASSERT_TRUE(proxy->messageNotify()->connect(subscriber.get(), nullptr));
        held = proxy;
    }
    void TearDown() override
    {
        if (held)
            held->messageNotify()->disconnect(subscriber.get(), nullptr);
        held.reset();
        if (manager) {
            manager->disconnect();
            manager->exit();
        }
        manager.reset();
        net.runPending();
        net.clear();
    }
    void makeManager(IfNetworkSocketFactory* factory)
    {
        manager = std::make_unique<QKolsBackupManager>(&app, QStringLiteral("hux"), &master);
        manager->setClock([this] { return Base + net.now(); });
        manager->setPlayerSource(QString());
        manager->init(&net, factory, nullptr);
        manager->connect();
        ASSERT_TRUE(manager->isServing());
    }

    // A task of a past hour, reached at 127.0.0.1 unless changed.
    QKolsBackupTaskData task(const QString& id)
    {
        QKolsBackupTaskData data;
        data.taskId = id;
        data.taskName = id;
        data.serverId = QStringLiteral("srv1");
        data.connection.address = QStringLiteral("127.0.0.1");
        data.connection.login = QStringLiteral("operator");
        data.connection.password = QStringLiteral("pw");
        data.time1 = Base - 7200000;
        data.time2 = Base - 3600000;
        data.channels = { 0 };
        data.destinationPath = dest.filePath(id.isEmpty() ? QStringLiteral("_") : QString(id).replace('@', '_'));
        return data;
    }

    template <class I> QIfPtr<I> make()
    {
        I* raw = nullptr;
        EXPECT_TRUE(io.create(&raw));
        return QIfPtr<I>::adopt(raw);
    }
    template <class I> QIfPtr<I> object(const QString& name)
    {
        I* raw = nullptr;
        EXPECT_TRUE(objects.object(name, &raw)) << qPrintable(name);
        return QIfPtr<I>::adopt(raw);
    }
    // Sends to the manager's object (from a peer with that user when given) and runs the network
    // thread until nothing is left to do now.
    int sendTo(IfCmdBase* cmd, IfUnknownObject* user = nullptr)
    {
        if (user) {
            QPeerUser peer;
            EXPECT_TRUE(QPeerUser::make(user, &peer));
            EXPECT_TRUE(qStampFromPeer(cmd, peer, QStringLiteral("10.0.0.5:4500")));
        }
        object<IfObjectProxy>(QStringLiteral("object.KolsBackupManager..hux"))->send(cmd);
        net.runPending();
        return cmd->state();
    }
    int add(int queue, const QKolsBackupTaskData& data, IfUnknownObject* user = nullptr)
    {
        auto cmd = make<IfKolsBackupTaskAdd>();
        cmd->req().queue = queue;
        cmd->req().data = data;
        return sendTo(cmd.get(), user);
    }
    int del(int queue, const QString& id, IfUnknownObject* user = nullptr)
    {
        auto cmd = make<IfKolsBackupTaskDel>();
        cmd->req().queue = queue;
        cmd->req().taskId = id;
        return sendTo(cmd.get(), user);
    }
    int move(const QString& id, int queue, int position, IfUnknownObject* user = nullptr)
    {
        auto cmd = make<IfKolsBackupTaskSetQueuePosition>();
        cmd->req().taskId = id;
        cmd->req().queue = queue;
        cmd->req().queuePosition = position;
        return sendTo(cmd.get(), user);
    }
    QPair<int, QList<QKolsBackupTaskStateData>> status(int queue, IfUnknownObject* user = nullptr)
    {
        auto cmd = make<IfKolsBackupTaskState>();
        cmd->req().queue = queue;
        const int state = sendTo(cmd.get(), user);
        return { state, cmd->res().status };
    }
    // "<taskId> <state>" for each task of the queue, front to back.
    QStringList stateList(int queue) const
    {
        QStringList out;
        for (const QKolsBackupTaskStateData& s : manager->states(queue))
            out << s.data.taskId + QLatin1Char(' ') + QString::number(s.state);
        return out;
    }

    QFakeClockScheduler net;
    FakeApp app;
    FakeLog log;
    FakeCmdLine cmdLine;
    FakeDvrControllerPlugins controller;
    QCoreObjectManager objects;
    QIoManager io;
    QDeviceManager devices { &net, &objects, nullptr };
    FakeSocketFactory sockets;
    QKolsBackupMasterDeviceConnection master;
    QTemporaryDir dest;
    QIfPtr<FakeUser> admin { new FakeUser(QStringLiteral("admin")) };
    QIfPtr<FakeUser> op { new FakeUser(QStringLiteral("operator")) };
    QIfPtr<BackupStateSubscriber> subscriber { new BackupStateSubscriber };
    QVector<QKolsBackupTaskStateData> notified;
    QIfPtr<IfObjectProxy> held;
    std::unique_ptr<QKolsBackupManager> manager;
};

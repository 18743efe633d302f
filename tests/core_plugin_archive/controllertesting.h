#pragma once

// What the storage controller's tests share: the engine of archivetesting.h with the connection's
// settings, log and archive service, the factory of the storages and builders a test hands in, and
// commands sent to the controller's objects as a peer or the program sends them.

#include "archive/qcorearchive.h"
#include "archivetesting.h"
#include "fakeconnectionmanager.h"
#include "fakesettingsmanager.h"
#include "interfaces/ifarchivestorage.h"
#include "interfaces/ifobjectproxy.h"
#include "objects/qobjectproxy.h"

#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

// The local settings group of the connection is an ordinary group of the fake.
class ArchiveConnectionSettings : public FakeSettingsManager
{
public:
    QString corePath() const override { return root; }
    bool localGroupForConnection(const QString& name, IfSettings** out) override { return group(name, out); }
    QString root;
};

// Hands out the storage and the builder the test made (either may be null).
class ArchiveTestFactory : public IfArchiveStorageFactory
{
public:
    bool queryInterface(const QGuid& iid, void** out) override
    {
        return qLookupInterface<IfArchiveStorageFactory, IfUnknownInterface>(this, iid, out);
    }
    IfArchiveStorage* createStorage() override { return storage; }
    IfArchiveStorageBuilder* createBuilder() override { return builder; }
    IfArchiveStorage* storage = nullptr;
    IfArchiveStorageBuilder* builder = nullptr;
};

// The engine a controller runs on: settings under a temporary folder, the "local" connection, the
// archive service and the registry's proxy objects.
class ArchiveControllerEngine
{
public:
    static constexpr const char* StorageObject = "object.archive.local.storage..hux";
    static constexpr const char* StatusObject = "object.archive.local.status..hux";

    // Call inside ASSERT_NO_FATAL_FAILURE.
    void setUp(IfAppLog* log, IfFrameAllocator* allocator)
    {
        ASSERT_TRUE(temp.isValid());
        settings.root = temp.path() + QStringLiteral("/core");
        connections.connect(QStringLiteral("local"), QString(), QString());
        engine.app.setSettings(&settings);
        engine.app.setConnectionManager(&connections);
        engine.app.setLog(log);
        engine.app.setMainThread(&engine.scheduler);
        engine.app.setFrameAllocator(allocator);
        archive = std::make_unique<QCoreArchive>(&engine.app, QCoreArchive::ReaderCount);
        engine.app.setArchive(archive.get());
        engine.registry.registerObject(
            "object", QIfPtr<IfObjectFactory>(new QObjectFactory<QObjectProxy>(&engine.app)).get());
    }
    template <class I> QIfPtr<I> command()
    {
        I* cmd = nullptr;
        EXPECT_TRUE(engine.messages.create(&cmd));
        return QIfPtr<I>::adopt(cmd);
    }
    // Sends to a named object as a peer would (with the user) or in-process (without).
    int send(const QString& object, IfCmd* cmd, IfUnknownObject* user = nullptr)
    {
        if (user)
            cmd->setUser(user);
        IfObjectProxy* proxy = nullptr;
        EXPECT_TRUE(engine.registry.object(object, IfObjectProxy::IID, reinterpret_cast<void**>(&proxy)));
        const QIfPtr<IfObjectProxy> held = QIfPtr<IfObjectProxy>::adopt(proxy);
        proxy->send(cmd);
        engine.scheduler.runPending();
        return cmd->state();
    }

    ArchiveTestEngine engine;
    QTemporaryDir temp;
    ArchiveConnectionSettings settings;
    FakeConnectionManager connections { &settings };
    std::unique_ptr<QCoreArchive> archive;
};

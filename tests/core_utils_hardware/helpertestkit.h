#pragma once

// The engine parts the channel helpers meet, for real: the hardware manager, the object registry with
// the built-in channel objects, the device model, settings files and the message registry, all on
// "mainThread" as a scheduler on a clock the test moves.

#include "assertcapture.h"
#include "fakeaudiobackmixer.h"
#include "fakeclockscheduler.h"
#include "fakelog.h"
#include "fakeuser.h"
#include "general/qgeneralmessages.h"
#include "interfaces/ifdeviceinfo.h"
#include "interfaces/ifobjectproxy.h"
#include "objects/qcoreobjectmanager.h"
#include "qcorepluginhardwaremanager.h"
#include "app/qcoresettingsmanager.h"
#include "devices/qdevicemanager.h"
#include "objects/qiomanager.h"
#include "qmsgorigin.h"
#include "objects/qobjectfactories.h"

#include <gtest/gtest.h>

#include <QtCore/QSettings>
#include <QtCore/QTemporaryDir>

#include <memory>

class HelperTestBase : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_settings.setRoot(m_dir.path());
        m_settings.connect(QStringLiteral("conn1"));
        m_io.init(&m_app);
        registerGeneralMessages(&m_io);
        m_app.setName(QStringLiteral("hux"));
        m_app.setMainThread(&m_main);
        m_app.setObjects(&m_objects);
        m_app.setSettings(&m_settings);
        m_app.setIoManager(&m_io);
        m_app.setDevices(&m_devices);
        m_app.setLog(&m_log);
        registerObjectFactories(&m_app);
        m_admin->setAdmin(QStringLiteral("hux"));
        startManager();
    }
    void TearDown() override
    {
        stopManager();
        m_main.runPending();
        m_main.clear();
    }
    void startManager(qint32 maxCamCount = 4)
    {
        m_manager.reset(new QCorePluginHardwareManager(QStringLiteral("hux"), maxCamCount, false));
        ASSERT_TRUE(m_manager->init(&m_app, QString()));
        m_manager->start();
        m_manager->load();
    }
    void stopManager()
    {
        if (!m_manager)
            return;
        m_manager->save();
        m_manager->stop();
        m_manager->exit();
        m_manager.reset();
    }

    IfDeviceInfo* device() { return m_manager->device(); }
    template <class I> QIfPtr<I> make()
    {
        I* raw = nullptr;
        EXPECT_TRUE(m_io.create(&raw));
        return QIfPtr<I>::adopt(raw);
    }
    template <class I> QIfPtr<I> object(const QString& name)
    {
        I* raw = nullptr;
        EXPECT_TRUE(m_objects.object(name, &raw)) << qPrintable(name);
        return QIfPtr<I>::adopt(raw);
    }
    // Sends a command to an engine object and runs "mainThread" until nothing is left to do now.
    int send(const QString& objectName, IfCmdBase* cmd, IfUnknownObject* user = nullptr)
    {
        if (user) {
            QPeerUser peer;
            EXPECT_TRUE(QPeerUser::make(user, &peer));
            EXPECT_TRUE(qStampFromPeer(cmd, peer, QStringLiteral("10.0.0.5:4500")));
        }
        object<IfObjectProxy>(objectName)->send(cmd);
        m_main.runPending();
        return cmd->state();
    }
    QHardwareDeviceData addDevice(const QString& manufacturer = QStringLiteral("Maker"),
        const QString& model = QStringLiteral("IO-4"), const QString& address = QStringLiteral("10.0.0.9"))
    {
        addType();
        QHardwareDeviceData d;
        d.hardwareId = m_manager->newHardwareId(QStringLiteral("maker"));
        d.manufacturer = manufacturer;
        d.model = model;
        d.address = address;
        EXPECT_TRUE(m_manager->addHardwareDevice(d));
        return d;
    }
    void addType()
    {
        if (m_manager->hardwareTypeIds().contains(QStringLiteral("maker")))
            return;
        QHardwareType type;
        type.id = QStringLiteral("maker");
        type.categoryId = QStringLiteral("IoBoard");
        type.object = QStringLiteral("object.maker");
        EXPECT_TRUE(m_manager->addHardwareType(type));
    }
    // The channel settings file as stored.
    QVariant stored(const QString& type, int deviceChannel, const QString& key)
    {
        QSettings file(m_dir.path() + "/core/local/conn1/hardwareManager.ini", QSettings::IniFormat);
        return file.value(QStringLiteral("hardwareManager.%1.channel%2/%3").arg(type).arg(deviceChannel).arg(key));
    }

    QFakeClockScheduler m_main;
    FakeAudioBackMixerFactory m_mixers { [this] { return m_main.now(); } };
    FakeMixingApp m_app { &m_mixers };
    FakeLog m_log;
    QTemporaryDir m_dir;
    QCoreSettingsManager m_settings;
    QCoreObjectManager m_objects;
    QIoManager m_io;
    QDeviceManager m_devices { &m_main, &m_objects, nullptr };
    QIfPtr<FakeUser> m_admin { new FakeUser(QStringLiteral("admin")) };
    QIfPtr<FakeUser> m_operator { new FakeUser(QStringLiteral("operator")) };
    std::unique_ptr<QCorePluginHardwareManager> m_manager;
};

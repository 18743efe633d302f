// The plugin "HardwareOnvif" in real engines: the message family always, the registry only with
// "NetworkHttp" and "HardwareManager", and its commands reaching the registry on the network thread,
// directly and through the hardware manager.

#include "fakeuser.h"
#include "onvifengine.h"
#include "qcorepluginhardwareonvif.h"
#include "qonvifdevicemanager.h"
#include "qonvifedgerecordingmanager.h"

#include <gtest/gtest.h>

using namespace onviftest;

namespace {

struct PluginSet
{
    bool hardwareManager;
    bool network;
};

std::unique_ptr<QApp> makeApp(const QTemporaryDir& dir)
{
    return std::unique_ptr<QApp>(new QApp(dir.path(),
        { QStringLiteral("hux"), QStringLiteral("-settings_path"), dir.path() + "/settings",
            QStringLiteral("-log_path"), dir.path() + "/logs" },
        QStringLiteral("hux"), false, false, makers()));
}

TEST(OnvifPlugin, InitNeedsTheNetworkAndMakesTheRegistryOnlyWithTheHardwareManager)
{
    const QList<PluginSet> setups { { true, false }, { false, true }, { true, true } };
    for (const PluginSet& setup : setups) {
        SCOPED_TRACE(QStringLiteral("hardware %1 network %2").arg(setup.hardwareManager).arg(setup.network).toStdString());
        QTemporaryDir dir;
        std::unique_ptr<QApp> app = makeApp(dir);
        if (setup.hardwareManager)
            app->pluginManager()->addObject(new QCorePluginHardwareManager(QStringLiteral("hux"), 0, false));
        if (setup.network)
            app->pluginManager()->addObject(new QCorePluginNetworkHttp());
        auto* plugin = new QCorePluginHardwareOnvif(QStringLiteral("hux"));
        ASSERT_TRUE(app->pluginManager()->addObject(plugin));
        app->init();
        // The family is registered in every case, before anything else can fail.
        IfMsgBase* raw = nullptr;
        EXPECT_TRUE(app->ioManager()->create(IfOnvifGetScheduledPlaybacks::IID, &raw));
        if (raw)
            raw->release();
        EXPECT_EQ(plugin->deviceManager() != nullptr, setup.hardwareManager && setup.network);
        // Without the hardware manager only the edge recordings run.
        EXPECT_EQ(plugin->edgeRecordingManager() != nullptr, setup.network);
        app->exit();
    }
}

TEST(OnvifPlugin, RegistryServesItsObjectInTheEngine)
{
    if (!haveTools())
        HUX_SKIP_WITHOUT_TOOL() << "python3 with GStreamer and curl are needed";
    QTemporaryDir dir;
    std::unique_ptr<QApp> app = makeApp(dir);
    app->pluginManager()->addObject(new QCorePluginHardwareManager(QStringLiteral("hux"), 4, true));
    app->pluginManager()->addObject(new QCorePluginNetworkHttp());
    app->pluginManager()->addObject(new QCorePluginNetworkRtsp());
    auto* plugin = new QCorePluginHardwareOnvif(QStringLiteral("hux"));
    app->pluginManager()->addObject(plugin);
    app->init();
    ASSERT_TRUE(app->coreConnectionManager()->connect(QStringLiteral("server1"), QString(), QString()));
    QIfPtr<FakeUser> admin(new FakeUser);
    admin->allowAccess(QStringLiteral("hux"));
    admin->setAdmin(QStringLiteral("hux"));
    // The hardware manager passes the type's commands on from its own object.
    for (const QString& object : { QStringLiteral("object.onvif.cameras"), QStringLiteral("object.hardware..hux") }) {
        IfMsgBase* raw = nullptr;
        ASSERT_TRUE(app->ioManager()->create(IfOnvifGetDebugTrace::IID, &raw));
        IfOnvifGetDebugTrace* cmd = nullptr;
        raw->queryInterface(IfOnvifGetDebugTrace::IID, reinterpret_cast<void**>(&cmd));
        const QIfPtr<IfMsgBase> held = QIfPtr<IfMsgBase>::adopt(raw);
        const QIfPtr<IfOnvifGetDebugTrace> typed = QIfPtr<IfOnvifGetDebugTrace>::adopt(cmd);
        cmd->setUser(admin.get());
        IfObjectProxy* proxy = nullptr;
        ASSERT_TRUE(app->objects()->object(object, &proxy) && proxy);
        const QIfPtr<IfObjectProxy> p = QIfPtr<IfObjectProxy>::adopt(proxy);
        p->send(cmd);
        QCmdWait::execute(cmd, nullptr, 20000, true);
        EXPECT_EQ(cmd->state(), IfCmdBase::Success) << object.toStdString();
    }
    app->coreConnectionManager()->disconnect();
    app->exit();
}

} // namespace

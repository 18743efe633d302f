#include "qhuxpluginvideowall.h"

#include "ifapp.h"
#include "ifnetworkplugin.h"
#include "interfaces/cmdlineinterface.h"
#include "interfaces/huxinterface.h"
#include "interfaces/viewmanagerinterface.h"
#include "qgenericviewfactory1.h"
#include "qvideowallcmdserver.h"
#include "qvideowallconfigurationview.h"
#include "qvideowallsettingsmanager.h"

QHuxPluginVideoWall::QHuxPluginVideoWall(const QString& deviceId, QObject* parent)
    : QObject(parent)
    , m_deviceId(deviceId)
{
    setObjectName(QStringLiteral("VideoWall"));
}

QHuxPluginVideoWall::~QHuxPluginVideoWall() = default;

bool QHuxPluginVideoWall::initialize(const QString&, HuxInterface* app)
{
    m_app = app;
    IfApp* core = app ? app->core() : nullptr;
    m_server = std::make_unique<QVideoWallCmdServer>(core, m_deviceId);
    if (IfNetworkManager* network = core ? core->network() : nullptr)
        network->addPlugin(m_server.get());
    m_settings = std::make_unique<QVideoWallSettingsManager>(app, m_deviceId);
    if (CmdLineInterface* options = app ? app->cmdLine() : nullptr) {
        if (options->value(QStringLiteral("debug.Hux.testConfig"), false).toBool()) {
            m_settings->setPollInterval(options->value(QStringLiteral("debug.videoWall.pollIntervalMs"), 0).toInt());
            // A test of the real program lowers the server's client limits.
            const int clients = options->value(QStringLiteral("debug.videoWall.maxClients"), 0).toInt();
            const int idle = options->value(QStringLiteral("debug.videoWall.idleMs"), 0).toInt();
            if (clients > 0 || idle > 0)
                m_server->setClientLimits(clients > 0 ? clients : QVideoWallCmdServer::MaxClients,
                    QVideoWallCmdServer::FirstFrameMs, idle > 0 ? idle : QVideoWallCmdServer::IdleMs);
        }
    }
    m_factory = std::make_unique<QGenericViewFactory1<QVideoWallConfigurationView, QVideoWallSettingsManager*>>(
        app, 0, m_settings.get());
    m_factoryAdded = app && app->views()
        && app->views()->addFactory(
            QStringLiteral("VideoWallConfigView"), QString(), QString(), QString(), m_factory.get(), QString());
    return true;
}

void QHuxPluginVideoWall::exit()
{
    // The view manager hands the factory back; the plugin keeps owning it either way.
    if (m_factoryAdded && m_app && m_app->views())
        m_app->views()->removeFactory(QStringLiteral("VideoWallConfigView"));
    m_factoryAdded = false;
    m_factory.reset();
    m_settings.reset();
    if (m_server) {
        IfApp* core = m_app ? m_app->core() : nullptr;
        if (IfNetworkManager* network = core ? core->network() : nullptr)
            network->removePlugin(m_server.get());
    }
    m_server.reset();
}

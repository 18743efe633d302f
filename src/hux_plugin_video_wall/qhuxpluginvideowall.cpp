#include "qhuxpluginvideowall.h"

#include "ifapp.h"
#include "ifnetworkplugin.h"
#include "interfaces/cmdlineinterface.h"
#include "interfaces/huxinterface.h"
#include "qvideowallcmdserver.h"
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
        if (options->value(QStringLiteral("debug.Hux.testConfig"), false).toBool())
            m_settings->setPollInterval(options->value(QStringLiteral("debug.videoWall.pollIntervalMs"), 0).toInt());
    }
    return true;
}

void QHuxPluginVideoWall::exit()
{
    m_settings.reset();
    if (m_server) {
        IfApp* core = m_app ? m_app->core() : nullptr;
        if (IfNetworkManager* network = core ? core->network() : nullptr)
            network->removePlugin(m_server.get());
    }
    m_server.reset();
}

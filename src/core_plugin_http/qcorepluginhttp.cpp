#include "qcorepluginhttp.h"

#include "app/qsettingswrites.h"
#include "ifapp.h"
#include "ifapplog.h"
#include "interfaces/ifdeviceinfo.h"
#include "interfaces/ifdevicemanager.h"
#include "interfaces/ifpluginmanager.h"
#include "interfaces/ifsettings.h"
#include "interfaces/ifsettingsmanager.h"
#include "qassert.h"
#include "httprequesthandlerbase.h"
#include "interfaces/ifusermanager.h"
#include "qhttpserver.h"
#include "callbacks/qobjectproxyobserver.h"
#include "tasks/qthreadjoin.h"
#include "texts/qportnumber.h"

#include <QtCore/QCoreApplication>

namespace {

const char* const ConfigObject = "object.network.server.http";

QIfPtr<IfSettings> configGroup(IfApp* app)
{
    IfSettingsManagerEx* settings = app ? app->settings() : nullptr;
    IfSettings* group = nullptr;
    if (!settings || !settings->group("HttpConfig", &group) || !group)
        return QIfPtr<IfSettings>();
    return QIfPtr<IfSettings>::adopt(group);
}

} // namespace

QCorePluginHttp::QCorePluginHttp(const QString& deviceId, HttpHandlerFactory factory)
    : m_deviceId(deviceId)
    , m_factory(std::move(factory))
{
}

QCorePluginHttp::~QCorePluginHttp()
{
    stopServer();
    // The state and the handler factory go with this object: a server still left on them ends the
    // program first; one that has ended since goes.
    for (QHttpServer* server : qAsConst(m_leftServers))
        if (server->isRunning())
            qthreadjoin::endIfLeft(QStringLiteral("the destruction of the Http plugin"));
    qDeleteAll(m_leftServers);
}

bool QCorePluginHttp::queryInterface(const QGuid& iid, void** out)
{
    if (!out)
        return false;
    if (iid == IfUnknownInterface::IID || iid == IfPlugin::IID)
        *out = static_cast<IfPlugin*>(this);
    else if (iid == IfHttpServer::IID)
        *out = static_cast<IfHttpServer*>(this);
    else
        *out = nullptr;
    return *out != nullptr;
}

bool QCorePluginHttp::init(IfApp* app, const QString& pluginPath)
{
    Q_UNUSED(pluginPath)
    IfApp* found = nullptr;
    if (!app || !app->queryInterface(IfApp::IID, reinterpret_cast<void**>(&found)) || !found)
        return false;
    m_app = found;

    if (m_app->ioManager())
        registerHttpMessages(m_app->ioManager());

    QIfPtr<IfDeviceInfo> device;
    IfDeviceInfo* rawDevice = nullptr;
    if (m_app->devices() && m_app->devices()->device(m_deviceId, &rawDevice) && rawDevice) {
        device = QIfPtr<IfDeviceInfo>::adopt(rawDevice);
        device->addConfigItem("HttpConfigView", ConfigObject,
            QCoreApplication::translate("QCorePluginHttp", "Http server"), "web",
            m_deviceId == "hux" ? "other" : "network");
    }

    if (!Q_ASSERTL(m_app->mainThread()))
        return true;
    m_proxy.reset(new QObjectProxyObserver(m_app->mainThread(), m_deviceId));
    Q_VERIFY(
        m_proxy->registerHandlerForAdmin<IfHttpGetConfiguration>(this, &QCorePluginHttp::getConfiguration));
    Q_VERIFY(
        m_proxy->registerHandlerForAdmin<IfHttpSetConfiguration>(this, &QCorePluginHttp::setConfiguration));

    if (device)
        Q_VERIFY(m_proxy->connectEx(m_app->objects(), device->configItemObject(ConfigObject)));
    return true;
}

void QCorePluginHttp::load()
{
    const QHttpConfigData config = loadConfiguration();
    if (config.isEnabled)
        startServer(config);
}

void QCorePluginHttp::save() { stopServer(); }

void QCorePluginHttp::exit() { m_proxy.reset(); }

QHttpConfigData QCorePluginHttp::loadConfiguration() const
{
    QHttpConfigData config;
    const QIfPtr<IfSettings> group = configGroup(m_app);
    if (!group) {
        config.www = true;
        return config;
    }
    config.isEnabled = group->value("httpEnabled", "0").toBool();
    config.interfaceAddr = group->value("httpInterface", "").toString();
    config.port = group->value("httpPort", "8080").toInt();
    config.www = group->value("httpWWW", true).toBool();
    config.api = group->value("httpAPI", false).toBool();
    config.https = group->value("httpHTTPS", false).toBool();
    return config;
}

bool QCorePluginHttp::saveConfiguration(const QHttpConfigData& config, QString* refusal)
{
    const QIfPtr<IfSettings> group = configGroup(m_app);
    if (!Q_ASSERTL(group))
        return false;
    group->setValue("httpEnabled", config.isEnabled);
    group->setValue("httpInterface", config.interfaceAddr);
    group->setValue("httpPort", config.port);
    group->setValue("httpWWW", config.www);
    group->setValue("httpAPI", config.api);
    group->setValue("httpHTTPS", config.https);
    if (group->sync())
        return true;
    if (refusal)
        *refusal = QSettingsWrites::refusal(QStringLiteral("The HTTP configuration"), group.get());
    return false;
}

bool QCorePluginHttp::isPort(int port) { return QPortNumber::fits(port); }

bool QCorePluginHttp::startServer(const QHttpConfigData& config)
{
    stopServer();
    // A stored port out of range would be cut to 16 bits, or 0 would let the kernel pick one.
    if (!isPort(config.port)) {
        const QString text = QStringLiteral("Listener: Cannot bind on port %1").arg(config.port);
        m_state.set(text, QStringLiteral("The port must be a number from 1 to 65535"));
        if (m_app->log())
            m_app->log()->warning(text, QStringLiteral("Http server"), QStringLiteral("Core"));
        return false;
    }
    // An installation that opened the API to anonymous clients hears about it when the server starts.
    IfUserManager* users = nullptr;
    const bool haveUsers = m_app->plugins() && m_app->plugins()->object(QStringLiteral("UserManager"), &users) && users;
    if (!haveUsers && HttpRequestHandlerBase::allowsAnonymous(m_app) && m_app->log())
        m_app->log()->warning(HttpRequestHandlerBase::anonymousWarning(config.interfaceAddr),
            QStringLiteral("HttpServer"), QStringLiteral("Core"));
    m_server.reset(new QHttpServer(m_app, config, m_deviceId, m_state, m_factory));
    m_server->start(QThread::InheritPriority);
    return m_server->waitUntilListening();
}

void QCorePluginHttp::stopServer()
{
    if (!m_server)
        return;
    // A server held past the stop's wait is kept running with what it uses, never deleted.
    if (!m_server->stop())
        m_leftServers.append(m_server.release());
    m_server.reset();
}

void QCorePluginHttp::getConfiguration(int key, IfHttpGetConfiguration* command)
{
    Q_UNUSED(key)
    if (!command)
        return;
    command->res().configuration = loadConfiguration();
    m_state.get(&command->res().state1, &command->res().state2);
    command->setResult(true);
}

void QCorePluginHttp::setConfiguration(int key, IfHttpSetConfiguration* command)
{
    Q_UNUSED(key)
    if (!command)
        return;
    const QHttpConfigData config = command->req().configuration;
    if (!isPort(config.port)) {
        if (m_app->log())
            m_app->log()->warning(
                QStringLiteral("HTTP configuration refused: the port %1 is not a number from 1 to 65535")
                    .arg(config.port),
                QStringLiteral("Http server"), QStringLiteral("Core"));
        command->setError(IfCmdBase::InvalidArgument);
        return;
    }
    // What is stored is what runs: a configuration the listener refuses is not kept, and the server
    // that ran before runs again, its port given back by the stop.
    const bool wasRunning = m_server != nullptr;
    const QHttpConfigData previous = loadConfiguration();
    stopServer();
    if (config.isEnabled && !startServer(config)) {
        QString refused1;
        QString refused2;
        m_state.get(&refused1, &refused2);
        stopServer();
        if (wasRunning)
            startServer(previous);
        // The refusal's reason stays readable beside the state of the server that runs.
        m_state.setState2(refused2.isEmpty() ? refused1 : refused1 + QStringLiteral(": ") + refused2);
        command->setResult(false);
        return;
    }
    // One the file cannot keep would not run after the next start: the server of the kept one runs
    // again, and the group holds that one again.
    QString refusal;
    if (!saveConfiguration(config, &refusal)) {
        saveConfiguration(previous);
        stopServer();
        if (wasRunning)
            startServer(previous);
        command->setError(IfCmdBase::Failed, refusal);
        return;
    }
    command->setResult(true);
}

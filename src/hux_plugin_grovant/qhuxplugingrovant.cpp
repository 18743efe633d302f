#include "qhuxplugingrovant.h"

#include "ifapp.h"
#include "ifapplog.h"
#include "interfaces/cmdlineinterface.h"
#include "interfaces/connectionmanagerinterface.h"
#include "interfaces/huxinterface.h"
#include "interfaces/ifdeviceinfo.h"
#include "interfaces/ifdevicemanager.h"
#include "interfaces/settingsinterface.h"
#include "interfaces/viewmanagerinterface.h"
#include "qassert.h"
#include "qgenericviewfactory.h"
#include "qgrovantconfigview.h"
#include "qgrovanthttpserver.h"
#include "tasks/qcoretaskscheduler3.h"
#include "texts/qportnumber.h"

#include <QtCore/QCoreApplication>
#include <QtNetwork/QHostAddress>

namespace {

const char Source[] = "HuxPluginGrovant";

} // namespace

QHuxPluginGrovant::QHuxPluginGrovant(QObject* parent, const QString& deviceId)
    : QObject(parent)
    , m_deviceId(deviceId)
{
    setObjectName(QStringLiteral("HuxPluginGrovant"));
}

QHuxPluginGrovant::~QHuxPluginGrovant()
{
    if (m_thread)
        exit();
}

bool QHuxPluginGrovant::initialize(const QString&, HuxInterface* app)
{
    m_app = app;
    IfApp* core = app ? app->core() : nullptr;
    IfDeviceManager* devices = core ? core->devices() : nullptr;
    IfDeviceInfo* device = nullptr;
    if (Q_VERIFYL(devices && devices->device(m_deviceId, &device) && device)) {
        device->addConfigItem(QStringLiteral("GrovantConfigView"), QString(),
            QCoreApplication::translate("QObject", "Grovant integration"), QStringLiteral("config"),
            QStringLiteral("other"));
        device->release();
    }
    m_factory = std::make_unique<QGenericViewFactory<QGrovantConfigView>>(app, 0);
    m_factoryAdded = app && app->views()
        && app->views()->addFactory(
            QStringLiteral("GrovantConfigView"), QString(), QString(), QString(), m_factory.get(), QString());
    if (QObject* connection = app ? dynamic_cast<QObject*>(app->connection()) : nullptr)
        Q_VERIFY(connect(
            connection, SIGNAL(connectionStateChanged(bool)), this, SLOT(onConnectionStateChanged(bool))));
    // A test of the real program lowers the share of one client's requests and serves a page of
    // its own.
    if (CmdLineInterface* options = app ? app->cmdLine() : nullptr) {
        if (options->value(QStringLiteral("debug.Hux.testConfig"), false).toBool()) {
            m_requestsPerRead = options->value(QStringLiteral("debug.grovant.requestsPerRead"), 0).toInt();
            const QString page = options->value(QStringLiteral("debug.grovant.pageFile")).toString();
            if (!page.isEmpty())
                m_pageFile = page;
        }
    }
    m_gui = std::make_unique<QGrovantGuiCaller>(app ? app->guiThread() : nullptr);
    m_thread = std::make_unique<QCoreTaskScheduler3>(this, nullptr);
    m_thread->setObjectName(QStringLiteral("grovantHttpServerThread"));
    return true;
}

void QHuxPluginGrovant::exit()
{
    if (m_thread) {
        onConnectionStateChanged(false);
        m_thread.reset();
    }
    if (m_factoryAdded && m_app && m_app->views())
        m_app->views()->removeFactory(QStringLiteral("GrovantConfigView"));
    m_factoryAdded = false;
    m_factory.reset();
    m_gui.reset();
}

void QHuxPluginGrovant::onConnectionStateChanged(bool connected)
{
    if (!m_thread)
        return;
    if (connected) {
        m_gui->open();
        m_thread->start();
    } else {
        // A request waiting for the GUI thread would keep the server's thread from ending.
        m_gui->abandon();
        m_thread->stop();
    }
}

bool QHuxPluginGrovant::isServing() const { return m_thread && m_thread->isRunning(); }

bool QHuxPluginGrovant::isListening() const { return isServing() && m_listening; }

void QHuxPluginGrovant::started()
{
    SettingsManagerInterface* manager = m_app ? m_app->settings() : nullptr;
    m_settings.reset(manager ? manager->localSettings(QStringLiteral("grovant")) : nullptr);
    Q_ASSERTL(m_settings);
    const bool enabled = m_settings && m_settings->value(QStringLiteral("enabled"), false).toBool();
    if (!enabled) {
        logInfo(QStringLiteral("HTTP server - disabled"));
        return;
    }
    bool ok = false;
    const int port = m_settings->value(QStringLiteral("httpPort"), 8080).toInt(&ok);
    m_server = new QGrovantHttpServer(m_app, m_settings.get(), m_gui.get());
    if (!m_pageFile.isEmpty())
        m_server->setPageFile(m_pageFile);
    if (m_drainMs > 0)
        m_server->setDrainTime(m_drainMs);
    if (m_keepAliveMs > 0)
        m_server->setKeepAliveTime(m_keepAliveMs);
    if (m_firstLineMs > 0)
        m_server->setFirstLineTime(m_firstLineMs);
    if (m_maxClients > 0)
        m_server->setMaxClients(m_maxClients);
    if (m_requestsPerRead > 0)
        m_server->setRequestsPerRead(m_requestsPerRead);
    if (!ok || !QPortNumber::fits(port)) {
        logWarning(QStringLiteral("HTTP server - cannot listen on port %1: %2")
                       .arg(m_settings->value(QStringLiteral("httpPort")).toString(),
                           QStringLiteral("no such port")));
        return;
    }
    m_listening = m_server->listen(QHostAddress::Any, QPortNumber::socketPort(port));
    if (!m_listening) {
        logWarning(QStringLiteral("HTTP server - cannot listen on port %1: %2")
                       .arg(port)
                       .arg(m_server->errorString()));
        return;
    }
    logInfo(QStringLiteral("HTTP server - listening on port %1...").arg(port));
    logWarning(QStringLiteral("Warning: the layout HTTP server accepts requests without a login on port %1")
                   .arg(port));
}

void QHuxPluginGrovant::stopped()
{
    if (m_server) {
        logInfo(QStringLiteral("Stopping HTTP server..."));
        m_server->close();
        // The thread's loop has ended: nothing of the server is pending any more.
        delete m_server;
        m_server = nullptr;
    }
    m_listening = false;
    m_settings.reset();
}

void QHuxPluginGrovant::logInfo(const QString& text)
{
    IfApp* core = m_app ? m_app->core() : nullptr;
    if (IfAppLog* log = core ? core->log() : nullptr)
        log->info(text, QLatin1String(Source), QString());
}

void QHuxPluginGrovant::logWarning(const QString& text)
{
    IfApp* core = m_app ? m_app->core() : nullptr;
    if (IfAppLog* log = core ? core->log() : nullptr)
        log->warning(text, QLatin1String(Source), QString());
}

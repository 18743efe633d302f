#include "qcorepluginnetworkhttp.h"

#include "ifapp.h"
#include "interfaces/ifsettings.h"
#include "interfaces/ifsettingsmanager.h"
#include "qnetworkmanagerqt.h"

const char* const QCorePluginNetworkHttp::SettingsGroup = "NetworkHttp";

QCorePluginNetworkHttp::QCorePluginNetworkHttp() = default;

QCorePluginNetworkHttp::~QCorePluginNetworkHttp()
{
    // Destroyed without stop: the thread still ends before the manager goes.
    if (m_manager)
        m_manager->stop();
    exit();
}

bool QCorePluginNetworkHttp::queryInterface(const QGuid& iid, void** out)
{
    if (!out)
        return false;
    *out = nullptr;
    if (iid == IfUnknownInterface::IID || iid == IfUnknownDeleteable::IID || iid == IfPlugin::IID)
        *out = static_cast<IfPlugin*>(this);
    else if (iid == IfNetworkManager::IID)
        *out = static_cast<IfNetworkManager*>(this);
    return *out != nullptr;
}

bool QCorePluginNetworkHttp::init(IfApp* app, const QString& pluginPath)
{
    Q_UNUSED(pluginPath);
    if (!app)
        return false;
    m_app = app;
    m_manager.reset(new QNetworkManagerQt(app));
    QIfPtr<IfSettings> settings;
    if (IfSettingsManager* manager = app->settings())
        manager->group(QLatin1String(SettingsGroup), settings.out());
    m_manager->setTls(QNetworkTlsQt::fromSettings(settings.get(), app->log()));
    return true;
}

void QCorePluginNetworkHttp::start()
{
    if (m_manager)
        m_manager->start();
}

void QCorePluginNetworkHttp::load() { m_loaded = m_manager && m_manager->connectPlugins(); }

void QCorePluginNetworkHttp::save() { m_saved = m_manager && m_manager->disconnectPlugins(); }

void QCorePluginNetworkHttp::stop()
{
    if (m_manager)
        m_manager->stop();
}

void QCorePluginNetworkHttp::exit()
{
    // A thread its stop left running (named in the log) keeps its manager: deleting a running
    // thread would end the process.
    if (m_manager && m_manager->isLeft() && m_manager->isRunning())
        (void)m_manager.release();
    m_manager.reset();
}

void QCorePluginNetworkHttp::addPlugin(IfNetworkPlugin* plugin)
{
    if (m_manager)
        m_manager->addPlugin(plugin);
}

void QCorePluginNetworkHttp::removePlugin(IfNetworkPlugin* plugin)
{
    if (m_manager)
        m_manager->removePlugin(plugin);
}

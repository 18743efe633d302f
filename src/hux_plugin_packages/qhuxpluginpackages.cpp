#include "qhuxpluginpackages.h"

#include "ifapp.h"
#include "interfaces/huxinterface.h"
#include "interfaces/iftask.h"
#include "interfaces/ifdeviceinfo.h"
#include "interfaces/ifdevicemanager.h"
#include "qpackagesbrowser.h"
#include "qposcammap.h"

QPackagesBrowserFactory::QPackagesBrowserFactory(
    HuxInterface* app, int flags, const QString& eventsObject, QPosCamMap* map)
    : m_app(app)
    , m_flags(flags)
    , m_eventsObject(eventsObject)
    , m_map(map)
{
}

QWidget* QPackagesBrowserFactory::create(QWidget* parent, const QString& name,
    LocalSettingsInterface* localSettings, GlobalSettingsInterface* globalSettings, const QContextData& context)
{
    auto* browser = new QPackagesBrowser(m_eventsObject, m_app, name, localSettings, globalSettings, context, parent);
    browser->setPosCamMap(m_map);
    return browser;
}

QHuxPluginPackages::QHuxPluginPackages(const QString& deviceId, QObject* parent)
    : QObject(parent)
    , m_deviceId(deviceId)
{
    setObjectName(QStringLiteral("HuxPluginPackages"));
}

QHuxPluginPackages::~QHuxPluginPackages()
{
    // Without exit a registered factory stays the view manager's.
    if (!m_registered)
        delete m_factory;
    delete m_posCamMap;
}

bool QHuxPluginPackages::initialize(const QString&, HuxInterface* app)
{
    m_app = app;
    IfApp* core = app ? app->core() : nullptr;
    if (!core)
        return true;
    m_posCamMap = new QPosCamMap(core, app->guiThread());
    QString eventsObject;
    IfDeviceInfo* device = nullptr;
    if (core->devices() && core->devices()->device(m_deviceId, &device) && device) {
        eventsObject = device->configItemObject(QStringLiteral("object.events"));
        device->release();
    }
    m_factory = new QPackagesBrowserFactory(app, 11, eventsObject, m_posCamMap);
    if (ViewManagerInterface* views = app->views())
        m_registered = views->addFactory(QStringLiteral("PackagesBrowser"), QStringLiteral("Server"),
            tr("Browse packages"), QStringLiteral("packages"), m_factory, QString());
    return true;
}

void QHuxPluginPackages::exit()
{
    // removeFactory hands the factory back; one the manager still holds is the manager's.
    if (m_registered && m_app && m_app->views() && m_app->views()->removeFactory(QStringLiteral("PackagesBrowser")))
        m_registered = false;
    if (!m_registered)
        delete m_factory;
    m_factory = nullptr;
    delete m_posCamMap;
    m_posCamMap = nullptr;
}

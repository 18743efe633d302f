#include "qcoreplugindevicesettings.h"

#include "devicesettings/qdevicesettingsmessages.h"
#include "ifapp.h"
#include "interfaces/ifdeviceinfo.h"
#include "interfaces/ifdevicemanager.h"
#include "interfaces/ifobjectmanager.h"
#include "interfaces/ifsettings.h"
#include "interfaces/ifsettingsmanager.h"
#include "qassert.h"
#include "callbacks/qcorecallbackqueued.h"
#include "qdevicesettings.h"
#include "qdevicesettingsobject.h"
#include "objects/qobjectfactory.h"

#include <QtCore/QCoreApplication>

namespace {

QString tr(const char* text) { return QCoreApplication::translate("QCorePluginDeviceSettings", text); }

// Device ids name settings subgroups with "_" for ".", which the settings tree uses as its separator.
QString settingsId(const QString& deviceId)
{
    QString id = deviceId;
    return id.replace(QLatin1Char('.'), QLatin1Char('_'));
}

// The registry keeps the first registration of the name and of each message, so both plugins may do it.
void registerServices(IfApp* app)
{
    if (!app)
        return;
    if (IfObjectManager* objects = app->objects()) {
        const QIfPtr<QObjectFactory<QDeviceSettings>> factory(new QObjectFactory<QDeviceSettings>(app));
        objects->registerObject(QStringLiteral("settings"), factory.get());
    }
    if (app->ioManager())
        registerDeviceSettingsMessages(app->ioManager());
}

} // namespace

QCorePluginDeviceSettings::QCorePluginDeviceSettings(const QString& deviceId, IfApp* app)
    : m_deviceId(deviceId)
    , m_ownGroup(app == nullptr)
{
    registerServices(app);
}

QCorePluginDeviceSettings::~QCorePluginDeviceSettings() { save(); }

bool QCorePluginDeviceSettings::queryInterface(const QGuid& iid, void** out)
{
    return qLookupInterface<IfPlugin, IfUnknownDeleteable, IfUnknownInterface>(this, iid, out);
}

void QCorePluginDeviceSettings::destroy() { delete this; }

QString QCorePluginDeviceSettings::name() const { return QStringLiteral("PluginDeviceSettings"); }

bool QCorePluginDeviceSettings::init(IfApp* app, const QString&)
{
    // clang-format off
    Q_VERIFY(app->query(&m_app));
    // clang-format on
    return true;
}

QDeviceSettingsObject* QCorePluginDeviceSettings::childObject(const QString& childId) const
{
    return m_objects.value(childId);
}

void QCorePluginDeviceSettings::load()
{
    if (!m_app || m_deviceObject)
        return;
    // clang-format off
    Q_VERIFY(m_app->devices()->device(m_deviceId, &m_device));
    // clang-format on
    if (m_device) {
        m_device->addConfigItem(QStringLiteral("DeviceSettingsGeneralConfigView"), QStringLiteral("settings"),
            tr("Additional information"), QStringLiteral("info"), QString());
        m_callback.reset(new QCoreCallback(m_app->mainThread()));
        m_callback->connect(m_device->notifier(), this, &QCorePluginDeviceSettings::deviceChanged);
    }
    IfSettings* group = nullptr;
    // clang-format off
    Q_VERIFY(m_app->settings()->group("DeviceSettings", &m_settings));
    // clang-format on
    if (m_settings && m_ownGroup) {
        // clang-format off
        Q_VERIFY(m_settings->subgroup(settingsId(m_deviceId), &group));
        // clang-format on
        m_settings->release();
        m_settings = group;
    }
    m_deviceObject.reset(new QDeviceSettingsObject(m_app, m_settings, m_deviceId));
    createObjects();
}

void QCorePluginDeviceSettings::createObjects()
{
    if (!m_device)
        return;
    const QStringList children = m_device->children();
    for (const QString& id : children) {
        IfSettings* settings = nullptr;
        if (m_settings) {
            // clang-format off
            Q_VERIFYL(m_settings->subgroup(settingsId(id), &settings));
            // clang-format on
        }
        const QIfPtr<IfSettings> held = QIfPtr<IfSettings>::adopt(settings);
        delete m_objects.take(id);
        m_objects.insert(id, new QDeviceSettingsObject(m_app, settings, id));
    }
}

void QCorePluginDeviceSettings::deleteObjects()
{
    const QHash<QString, QDeviceSettingsObject*> objects = std::exchange(m_objects, {});
    for (QDeviceSettingsObject* object : objects)
        delete object;
}

void QCorePluginDeviceSettings::deviceChanged(IfDeviceInfo*, int flags)
{
    if (!(flags & 0x40) || !m_deviceObject)
        return;
    deleteObjects();
    createObjects();
}

void QCorePluginDeviceSettings::save()
{
    deleteObjects();
    if (m_settings) {
        m_settings->release();
        m_settings = nullptr;
    }
    m_deviceObject.reset();
    m_callback.reset();
    if (m_device) {
        m_device->release();
        m_device = nullptr;
    }
}

QCorePluginDeviceSettingsFactory::QCorePluginDeviceSettingsFactory(IfApp* app) { registerServices(app); }

QCorePluginDeviceSettingsFactory::~QCorePluginDeviceSettingsFactory() = default;

bool QCorePluginDeviceSettingsFactory::queryInterface(const QGuid& iid, void** out)
{
    if (!out)
        return false;
    *out = nullptr;
    if (iid == IfUnknownInterface::IID || iid == IfUnknownDeleteable::IID || iid == IfPlugin::IID)
        *out = static_cast<IfPlugin*>(this);
    else if (iid == IfDeviceSettingsPluginFactory::IID)
        *out = static_cast<IfDeviceSettingsPluginFactory*>(this);
    return *out != nullptr;
}

void QCorePluginDeviceSettingsFactory::destroy() { delete this; }

QString QCorePluginDeviceSettingsFactory::name() const { return QStringLiteral("PluginDeviceSettingsFactory"); }

bool QCorePluginDeviceSettingsFactory::init(IfApp* app, const QString&)
{
    // clang-format off
    Q_VERIFYL(app->query(&m_app));
    // clang-format on
    return true;
}

IfPlugin* QCorePluginDeviceSettingsFactory::create(const QString& deviceId)
{
    return new QCorePluginDeviceSettings(deviceId);
}

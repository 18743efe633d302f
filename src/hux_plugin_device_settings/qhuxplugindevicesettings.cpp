#include "qhuxplugindevicesettings.h"

#include "devicesettings/qdevicesettingsmessages.h"
#include "ifapp.h"
#include "interfaces/actionmanagerinterface.h"
#include "interfaces/huxinterface.h"
#include "interfaces/viewmanagerinterface.h"
#include "qdevicechannelconfigview.h"
#include "qdevicechannelinfoview.h"
#include "qdevicesettingsgeneralconfigview.h"
#include "qgenericviewfactory.h"
#include "qshowchannelinfoaction.h"

QHuxPluginDeviceSettings::QHuxPluginDeviceSettings(QObject* parent)
    : QObject(parent)
{
    setObjectName(QStringLiteral("HuxPluginDeviceSettings"));
}

bool QHuxPluginDeviceSettings::initialize(const QString&, HuxInterface* app)
{
    m_app = app;
    IfApp* core = app ? app->core() : nullptr;
    if (core && core->ioManager())
        registerDeviceSettingsMessages(core->ioManager());
    ViewManagerInterface* views = app ? app->views() : nullptr;
    // A refused factory (the name is taken) stays ours.
    const auto add = [views](const QString& name, const QString& text, ViewFactoryInterface* factory) {
        if (!views || !views->addFactory(name, QString(), text, QStringLiteral("info"), factory, QString()))
            delete factory;
    };
    if (app) {
        add(QStringLiteral("DeviceChannelConfigView"), tr("Additional information"),
            new QGenericViewFactory<QDeviceChannelConfigView>(app, 0));
        add(QStringLiteral("DeviceChannelInfoView"), tr("Channel information"),
            new QGenericViewFactory<QDeviceChannelInfoView>(app, 0));
        add(QStringLiteral("DeviceSettingsGeneralConfigView"), tr("Additional information"),
            new QGenericViewFactory<QDeviceSettingsGeneralConfigView>(app, 0));
    }
    if (ActionManagerInterface* actions = app ? app->actions() : nullptr) {
        auto* factory = new QShowChannelInfoActionFactory(app, 0);
        if (!actions->addFactory(QStringLiteral("ShowChannelInfo"), QStringLiteral("Server"), tr("Show information"),
                QStringLiteral("info"), factory))
            delete factory;
    }
    return true;
}

void QHuxPluginDeviceSettings::exit() { }

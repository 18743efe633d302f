#include "qhuxpluginhardwaremanager.h"

#include "channels/qhardwarebackchannelconfigview.h"
#include "channels/qhardwarechannelnameconfigview.h"
#include "channels/qhardwareinputconfigview.h"
#include "channels/qhardwareoutputconfigview.h"
#include "channels/qhardwaresensorconfigview.h"
#include "manager/qhardwaremanagerconfigview.h"
#include "web/qhardwarewebview.h"

#include "hardware/qhardwaremessages.h"
#include "ifapp.h"
#include "interfaces/huxinterface.h"
#include "interfaces/viewmanagerinterface.h"
#include "qgenericviewfactory.h"

QHuxPluginHardwareManager::QHuxPluginHardwareManager(QObject* parent)
    : QObject(parent)
{
    setObjectName(QStringLiteral("HardwareManager"));
}

namespace {

template <class T>
void addView(HuxInterface* app, const QString& name, const QString& text, const QString& icon)
{
    auto* factory = new QGenericViewFactory<T>(app, 0);
    // The manager takes the factory only when it accepts the name.
    if (!app->views()->addFactory(name, QString(), text, icon, factory, QString()))
        delete factory;
}

} // namespace

bool QHuxPluginHardwareManager::initialize(const QString&, HuxInterface* app)
{
    m_app = app;
    if (!app)
        return true;
    if (app->core() && app->core()->ioManager())
        registerHardwareManagerMessages(app->core()->ioManager());
    if (!app->views())
        return true;
    addView<QHardwareManagerConfigView>(app, QStringLiteral("HardwareManagerConfigView"), QString(), QString());
    addView<QHardwareChannelNameConfigView>(app, QStringLiteral("HardwareChannelNameConfigView"),
        tr("Channel name"), QString());
    addView<QHardwareOutputConfigView>(app, QStringLiteral("HardwareOutputConfigView"), tr("Output configuration"),
        QStringLiteral("output"));
    addView<QHardwareInputConfigView>(app, QStringLiteral("HardwareInputConfigView"), tr("Input configuration"),
        QStringLiteral("input"));
    addView<QHardwareBackChannelConfigView>(app, QStringLiteral("HardwareBackChannelConfigView"),
        tr("Backchannel configuration"), QStringLiteral("audioback"));
    addView<QHardwareSensorConfigView>(app, QStringLiteral("HardwareSensorConfigView"), tr("Sensor configuration"),
        QStringLiteral("sensor"));
    addView<QHardwareWebView>(app, QStringLiteral("HardwareWebView"), tr("Web view"), QStringLiteral("web"));
    return true;
}

void QHuxPluginHardwareManager::exit() { }

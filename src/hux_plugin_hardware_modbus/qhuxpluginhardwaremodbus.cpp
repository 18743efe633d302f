#include "qhuxpluginhardwaremodbus.h"

#include "qmodbusdeviceaddview.h"
#include "qmodbusdeviceconfigview.h"

#include "ifapp.h"
#include "interfaces/huxinterface.h"
#include "interfaces/viewmanagerinterface.h"
#include "modbus/qmodbusmessages.h"
#include "qgenericviewfactory.h"

namespace {

template <class View> void addView(HuxInterface* app, const QString& name)
{
    auto* factory = new QGenericViewFactory<View>(app, 0);
    if (!app->views()->addFactory(name, QString(""), QString(""), QString(""), factory, QString()))
        delete factory;
}

} // namespace

QHuxPluginHardwareModbus::QHuxPluginHardwareModbus(QObject* parent)
    : QObject(parent)
{
    setObjectName(QStringLiteral("HuxPluginHardwareModbus"));
}

bool QHuxPluginHardwareModbus::initialize(const QString&, HuxInterface* app)
{
    m_app = app;
    if (!app)
        return true;
    if (app->core())
        registerModbusMessages(app->core()->ioManager());
    if (!app->views())
        return true;
    addView<QModbusDeviceAddView>(app, QStringLiteral("ModbusDeviceAddView"));
    addView<QModbusDeviceConfigView>(app, QStringLiteral("ModbusDeviceConfigView"));
    return true;
}

void QHuxPluginHardwareModbus::exit() { }

#include "qhuxpluginhardwareonvif.h"

#include "qonvifcameraconfigview.h"
#include "qonvifcamerasaddview.h"
#include "qonvifchannelconfigviews.h"
#include "qonvifdeviceconfigview.h"
#include "qonvifedgerecordingview.h"

#include "ifapp.h"
#include "interfaces/huxinterface.h"
#include "interfaces/viewmanagerinterface.h"
#include "onvif/qonvifmessages.h"
#include "qgenericviewfactory.h"

QHuxPluginHardwareOnvif::QHuxPluginHardwareOnvif(QObject* parent)
    : QObject(parent)
{
    setObjectName(QStringLiteral("HuxHardwareOnvif"));
}

namespace {

template <class T> void addView(HuxInterface* app, const QString& name, const QString& text)
{
    auto* factory = new QGenericViewFactory<T>(app, 0);
    // The manager owns the factory only when it takes the name.
    if (!app->views()->addFactory(name, QString(), text, QString(), factory, QString()))
        delete factory;
}

} // namespace

bool QHuxPluginHardwareOnvif::initialize(const QString&, HuxInterface* app)
{
    m_app = app;
    if (!app)
        return true;
    if (app->core() && app->core()->ioManager())
        registerOnvifMessages(app->core()->ioManager());
    if (!app->views())
        return true;
    addView<QOnvifCamerasAddView>(app, QStringLiteral("OnvifCamerasAddView"), QString());
    addView<QOnvifDeviceConfigView>(app, QStringLiteral("OnvifDeviceConfigView"), QString());
    addView<QOnvifEdgeRecordingView>(app, QStringLiteral("EdgeRecordingView"), QString());
    addView<QOnvifCameraConfigView>(app, QStringLiteral("OnvifCameraConfigView"), tr("Camera configuration"));
    addView<QOnvifAudioConfigView>(app, QStringLiteral("OnvifAudioConfigView"), tr("Addio configuration"));
    addView<QOnvifOutputConfigView>(app, QStringLiteral("OnvifOutputConfigView"), tr("Output configuration"));
    addView<QOnvifSerialConfigView>(
        app, QStringLiteral("OnvifSerialConfigView"), tr("Serial port configuration"));
    return true;
}

void QHuxPluginHardwareOnvif::exit() { }

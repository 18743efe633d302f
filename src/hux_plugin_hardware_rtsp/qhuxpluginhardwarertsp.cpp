#include "qhuxpluginhardwarertsp.h"

#include "qrtspcameraconfigview.h"

#include "ifapp.h"
#include "interfaces/huxinterface.h"
#include "interfaces/viewmanagerinterface.h"
#include "qassert.h"
#include "qgenericviewfactory.h"
#include "rtspcamera/qrtspcameramessages.h"

QHuxPluginHardwareRtsp::QHuxPluginHardwareRtsp(QObject* parent)
    : QObject(parent)
{
    setObjectName(QStringLiteral("HardwareRtsp"));
}

bool QHuxPluginHardwareRtsp::initialize(const QString&, HuxInterface* app)
{
    m_app = app;
    if (!app)
        return true;
    if (app->core() && app->core()->ioManager())
        registerRtspCameraMessages(app->core()->ioManager());
    if (!app->views())
        return true;
    auto* factory = new QGenericViewFactory<QRtspCameraConfigView>(app, 0);
    if (!Q_VERIFY(app->views()->addFactory(QStringLiteral("RtspCameraConfigView"), QString(),
            tr("RTSP configuration"), QString(), factory, QString())))
        delete factory;
    return true;
}

void QHuxPluginHardwareRtsp::exit() { }

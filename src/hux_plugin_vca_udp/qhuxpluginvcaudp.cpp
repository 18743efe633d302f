#include "qhuxpluginvcaudp.h"

#include "interfaces/huxinterface.h"
#include "interfaces/videodisplayinterface.h"
#include "interfaces/viewmanagerinterface.h"
#include "layers/qvideolayervcacalibration.h"
#include "layers/qvideolayervcaudp.h"
#include "qgenericviewfactory1.h"
#include "qvcaudpchannelcontroller.h"
#include "qvcaudpconfigview.h"

namespace {
const char* const ViewName = "VcaUdpConfigView";
}

QHuxPluginVcaUdp::QHuxPluginVcaUdp(QObject* parent)
    : QObject(parent)
{
    setObjectName(QStringLiteral("PluginVcaUdp"));
}

QHuxPluginVcaUdp::~QHuxPluginVcaUdp()
{
    // exit() normally has deleted it; a plugin destroyed without exit() does not leak it.
    delete m_controller;
}

bool QHuxPluginVcaUdp::initialize(const QString&, HuxInterface* app)
{
    m_app = app;
    delete m_controller;
    m_controller = new QVcaUdpChannelController(app);
    ViewManagerInterface* views = app ? app->views() : nullptr;
    if (views) {
        // No category: known by name only, not listed in the view catalogue.
        auto* factory
            = new QGenericViewFactory1<QVcaUdpConfigView, QVcaUdpChannelController*>(app, 0, m_controller);
        if (views->addFactory(QLatin1String(ViewName), QString(), QString(), QString(), factory, QString()))
            m_viewFactory = factory;
        else
            delete factory;
    }
    // The display factory owns layer factories and keeps them after exit; theirs is a guarded
    // pointer, so a display made after exit gets layers without a controller.
    if (VideoDisplayFactoryInterface* video = app ? app->video() : nullptr) {
        video->registerLayerFactory(
            QVideoLayerVcaUdpFactory::LayerPriority, new QVideoLayerVcaUdpFactory(m_controller));
        video->registerLayerFactory(QVideoLayerVcaCalibrationFactory::LayerPriority,
            new QVideoLayerVcaCalibrationFactory(m_controller));
    }
    return true;
}

void QHuxPluginVcaUdp::exit()
{
    if (ViewManagerInterface* views = m_app ? m_app->views() : nullptr) {
        // The view manager hands a removed factory back; it holds the controller deleted below.
        if (m_viewFactory && views->removeFactory(QLatin1String(ViewName)))
            delete m_viewFactory;
    }
    m_viewFactory = nullptr;
    delete m_controller;
    m_controller = nullptr;
}

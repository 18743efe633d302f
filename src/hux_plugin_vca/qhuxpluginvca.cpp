#include "qhuxpluginvca.h"

#include "ifapp.h"
#include "ifiomanager.h"
#include "interfaces/huxinterface.h"
#include "interfaces/ifdeviceinfo.h"
#include "interfaces/ifdevicemanager.h"
#include "interfaces/ifframe.h"
#include "interfaces/ifframeallocator.h"
#include "interfaces/viewmanagerinterface.h"
#include "qassert.h"
#include "qgenericviewfactory.h"
#include "qgenericviewfactory1.h"
#include "qvcacountersview.h"
#include "qvcadataview.h"
#include "qvcaliveview.h"
#include "qvcaschedulercounterconfigview.h"
#include "qvcaschedulereventconfigview.h"
#include "qvideolayervca.h"
#include "qvideolayervcasettings.h"
#include "vca/qvcamessages.h"

QHuxPluginVca::QHuxPluginVca(QObject* parent)
    : QObject(parent)
{
    setObjectName(QStringLiteral("Vca"));
}

bool QHuxPluginVca::initialize(const QString& pluginFolder, HuxInterface* app)
{
    Q_UNUSED(pluginFolder)
    m_app = app;
    IfApp* core = app ? app->core() : nullptr;
    if (core && core->ioManager())
        registerVcaMessages(core->ioManager());
    m_settings = new QVideoLayerVcaSettings(app);
    if (ViewManagerInterface* views = app ? app->views() : nullptr) {
        // An existing category keeps its text and icon.
        views->addCategory(QStringLiteral("Vca"), tr("VCA"), QString());
        auto add = [views](const QString& name, ViewFactoryInterface* factory) {
            if (!views->addFactory(name, QString(), QString(), QString(), factory, QString()))
                delete factory;
        };
        auto* data = new QGenericViewFactory<QVcaDataView>(app, 3);
        if (!views->addFactory(QStringLiteral("VcaDataView"), QStringLiteral("Vca"), tr("VCA Browser"),
                QStringLiteral("vca"), data, QString()))
            delete data;
        add(QStringLiteral("VcaSchedulerEventConfig"), new QGenericViewFactory<QVcaSchedulerEventConfigView>(app, 0));
        add(QStringLiteral("VcaSchedulerCounterConfig"),
            new QGenericViewFactory<QVcaSchedulerCounterConfigView>(app, 0));
        add(QStringLiteral("VcaSchedulerCounterActionConfig"),
            new QGenericViewFactory<QVcaSchedulerCounterActionConfigView>(app, 0));
        auto* live = new QGenericViewFactory<QVcaLiveView>(app, 3);
        if (!views->addFactory(QStringLiteral("VcaLiveView"), QStringLiteral("Vca"), tr("VCA Live Events"),
                QStringLiteral("vca"), live, QString()))
            delete live;
        add(QStringLiteral("VideoLayerVcaConfigView"),
            new QGenericViewFactory1<QVideoLayerVcaConfigView, QVideoLayerVcaSettings*>(app, 0, m_settings));
        add(QStringLiteral("VcaCountersView"), new QGenericViewFactory<QVcaCountersView>(app, 0));
    }
    IfDeviceInfo* raw = nullptr;
    if (core && core->devices() && core->devices()->device(QStringLiteral("hux"), &raw) && raw) {
        const QIfPtr<IfDeviceInfo> device = QIfPtr<IfDeviceInfo>::adopt(raw);
        device->addConfigItem(QStringLiteral("VideoLayerVcaConfigView"), QString(), tr("VCA overlay"),
            QStringLiteral("vca"), QString());
    }
    if (IfFrameAllocator* frames = core ? core->frameAllocator() : nullptr) {
        registerVcaMetaAllocator(frames, IfFrameMeta::VCA);
        registerVcaMetaAllocator(frames, IfFrameMeta::OBJECTS);
    }
    if (VideoDisplayFactoryInterface* video = app ? app->video() : nullptr)
        video->registerLayerFactory(LayerPriority, new QVideoLayerVcaFactory(m_settings));
    return true;
}

void QHuxPluginVca::exit()
{
    delete m_settings;
    m_settings = nullptr;
}

QVideoLayerVcaFactory::QVideoLayerVcaFactory(QVideoLayerVcaSettings* settings)
    : m_settings(settings)
{
}

VideoLayerInterface* QVideoLayerVcaFactory::create(HuxInterface* app, QWidget* widget, VideoDisplayInterfaceEx* display)
{
    if (!widget)
        return nullptr;
    return new QVideoLayerVca(app, widget, display, m_settings);
}

void registerVcaMetaAllocator(IfFrameAllocator* allocator, int slot)
{
    if (!allocator)
        return;
    IfIoAllocator* made = newVcaMetaMsgAllocator();
    if (!allocator->setMetaAllocator(slot, made)) {
        qAssertL(false,
            slot == IfFrameMeta::VCA
                ? "Q_VERIFY(m_app->core()->frameAllocator()->setMetaAllocator(IfFrameMeta::VCA, new "
                  "QIoAllocator<QVcaMetaMsg>())) failed at " __FILE__ ":" Q_ASSERTL_STR(__LINE__)
                : "Q_VERIFY(m_app->core()->frameAllocator()->setMetaAllocator(IfFrameMeta::OBJECTS, new "
                  "QIoAllocator<QVcaMetaMsg>())) failed at " __FILE__ ":" Q_ASSERTL_STR(__LINE__),
            __FILE__, __LINE__);
        // The allocator refused it without taking ownership.
        delete made;
    }
}

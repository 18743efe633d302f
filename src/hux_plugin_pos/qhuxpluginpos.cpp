#include "qhuxpluginpos.h"

#include "ifapp.h"
#include "ifiomanager.h"
#include "interfaces/huxinterface.h"
#include "interfaces/ifframe.h"
#include "interfaces/ifframeallocator.h"
#include "interfaces/viewmanagerinterface.h"
#include "pos/qposmessages.h"
#include "qassert.h"
#include "qgenericviewfactory.h"
#include "qgenericviewfactory1.h"
#include "qposarchiveview.h"
#include "qposbrowserview.h"
#include "qposliveview.h"
#include "qposschedulereventconfigview.h"
#include "qposoverlaysettingsdialog.h"
#include "config/qposmanagerview.h"
#include "serial/qserialmessages.h"
#include "qvideolayerpos.h"

QHuxPluginPos::QHuxPluginPos(const QString& serverObjectName, QObject* parent)
    : QObject(parent)
    , m_serverObjectName(serverObjectName)
{
    setObjectName(QStringLiteral("Pos"));
}

bool QHuxPluginPos::initialize(const QString& pluginFolder, HuxInterface* hux)
{
    Q_UNUSED(pluginFolder)
    m_app = hux;
    IfApp* core = hux ? hux->core() : nullptr;
    if (core && core->ioManager())
        registerPosMessages(core->ioManager());
    // The protocol test pane asks the POS manager object for its serial capture buffer.
    if (core && core->ioManager())
        registerSerialMessages(core->ioManager());
    if (ViewManagerInterface* views = hux ? hux->views() : nullptr) {
        // An existing category keeps its text and icon.
        views->addCategory(QStringLiteral("Pos"), tr("POS"), QStringLiteral("pos"));
        auto* dialog = new QGenericViewFactory<QPosOverlaySettingsDialog>(hux, 0);
        if (!views->addFactory(QStringLiteral("PosOverlaySettingsDialog"), QStringLiteral("Pos"), QString(),
                QString(), dialog))
            delete dialog;
        auto* manager = new QGenericViewFactory<QPosManagerView>(hux, 0);
        if (!views->addFactory(QStringLiteral("PosManagerView"), QStringLiteral("Pos"), QString(), QString(), manager))
            delete manager;
        auto* browser = new QGenericViewFactory1<QPosBrowserView, QString>(hux, 11, m_serverObjectName);
        if (!views->addFactory(QStringLiteral("PosBrowserView"), QStringLiteral("Pos"), tr("POS browser"),
                QStringLiteral("toolbar"), browser))
            delete browser;
        auto* live = new QGenericViewFactory1<QPosLiveView, QString>(hux, 11, m_serverObjectName);
        if (!views->addFactory(QStringLiteral("PosLiveView"), QStringLiteral("Pos"), tr("POS live events"),
                QStringLiteral("pos"), live))
            delete live;
        auto* archive = new QGenericViewFactory1<QPosArchiveView, QString>(hux, 11, m_serverObjectName);
        if (!views->addFactory(QStringLiteral("PosArchiveView"), QStringLiteral("Pos"), tr("POS archive events"),
                QStringLiteral("pos"), archive))
            delete archive;
        auto* schedulerEvent = new QGenericViewFactory<QPosSchedulerEventConfigView>(hux, 0);
        if (!views->addFactory(QStringLiteral("PosSchedulerEventConfig"), QString(), QString(), QString(),
                schedulerEvent))
            delete schedulerEvent;
    }
    if (VideoDisplayFactoryInterface* video = hux ? hux->video() : nullptr) {
        for (int index = 0; index < 4; ++index)
            video->registerLayerFactory(layerPriority(index), new QVideoLayerPosFactory(index));
    }
    if (IfFrameAllocator* frames = core ? core->frameAllocator() : nullptr) {
        for (int metaId = IfFrameMeta::POS1; metaId <= IfFrameMeta::POS4; ++metaId)
            registerPosMetaAllocator(frames, metaId);
    }
    return true;
}

void QHuxPluginPos::exit() { }

VideoLayerInterface* QVideoLayerPosFactory::create(HuxInterface* app, QWidget* widget, VideoDisplayInterfaceEx* display)
{
    if (!widget)
        return nullptr;
    return new QVideoLayerPos(app, widget, display, m_overlayIndex);
}

void registerPosMetaAllocator(IfFrameAllocator* allocator, int metaId)
{
    if (!allocator || allocator->metaAllocator(metaId))
        return;
    IfIoAllocator* made = newPosMetaAllocator();
    if (!allocator->setMetaAllocator(metaId, made)) {
        qAssertL(false,
            "Q_VERIFY(alloator->setMetaAllocator(metaId, new QIoAllocator<QPosMetaMsg>())) failed at " __FILE__
            ":" Q_ASSERTL_STR(__LINE__),
            __FILE__, __LINE__);
        delete made;
    }
}

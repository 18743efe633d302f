#include "qhuxplugindoorcontrol.h"

#include "door/qdoormessages.h"
#include "events/qaccesscontrolliveview.h"
#include "events/qdooreventbrowser.h"
#include "events/qdooreventliveview.h"
#include "ifapp.h"
#include "interfaces/actionmanagerinterface.h"
#include "interfaces/huxinterface.h"
#include "interfaces/viewmanagerinterface.h"
#include "qdooraction.h"
#include "qdoorconfigview.h"
#include "qdoorcontrolview.h"
#include "qdoorlistview.h"
#include "qgenericactionfactory.h"
#include "qgenericviewfactory.h"
#include "qvideolayerdoors.h"
#include "scheduler/qdoorschedulereventconfigview.h"
#include "scheduler/qschedulerdooractionconfigview.h"

VideoLayerInterface* QVideoLayerDoorsFactory::create(HuxInterface* app, QWidget* widget, VideoDisplayInterfaceEx* display)
{
    return widget ? new QVideoLayerDoors(app, widget, display) : nullptr;
}

QHuxPluginDoorControl::QHuxPluginDoorControl(QObject* parent)
    : QObject(parent)
{
    setObjectName(QStringLiteral("DoorControl"));
}

QHuxPluginDoorControl::~QHuxPluginDoorControl() = default;

bool QHuxPluginDoorControl::initialize(const QString&, HuxInterface* app)
{
    m_app = app;
    IfApp* core = app ? app->core() : nullptr;
    if (core && core->ioManager())
        registerDoorMessages(core->ioManager());
    if (ViewManagerInterface* views = app ? app->views() : nullptr) {
        const QString door = QStringLiteral("Door");
        // Normally already there: the view manager makes the category itself at start-up.
        views->addCategory(door, tr("Access Control"), QString());
        // A refused factory (a name already taken) stays the caller's.
        const auto add = [views](const QString& name, const QString& category, const QString& text,
                             const QString& icon, ViewFactoryInterface* factory) {
            if (!views->addFactory(name, category, text, icon, factory, QString()))
                delete factory;
        };
        add(QStringLiteral("OnvifDoorControlView"), QString(), QString(), QString(),
            new QGenericViewFactory<QDoorControlView>(app, 0));
        add(QStringLiteral("DoorLiveView"), door, tr("Live Door Control Events"), QStringLiteral("door"),
            new QGenericViewFactory<QDoorEventLiveView>(app, 3));
        add(QStringLiteral("AccessControlLiveView"), door, tr("Live Access Control Events"), QStringLiteral("key"),
            new QGenericViewFactory<QAccessControlLiveView>(app, 3));
        add(QStringLiteral("DoorBrowserView"), door, tr("Browse Door Control Events"), QStringLiteral("door"),
            new QGenericViewFactory<QDoorEventBrowser>(app, 3));
        add(QStringLiteral("DoorListView"), door, tr("Door list"), QStringLiteral("door"),
            new QGenericViewFactory<QDoorListView>(app, 3));
        add(QStringLiteral("DoorSchedulerEventConfig"), QString(), QString(), QString(),
            new QGenericViewFactory<QDoorSchedulerEventConfigView>(app, 0));
        add(QStringLiteral("SchedulerDoorActionConfig"), QString(), QString(), QString(),
            new QGenericViewFactory<QSchedulerDoorActionConfigView>(app, 0));
        add(QStringLiteral("DoorConfigView"), QString(), tr("Door configuration"), QString(),
            new QGenericViewFactory<QDoorConfigView>(app, 0));
    }
    if (ActionManagerInterface* actions = app ? app->actions() : nullptr) {
        auto* factory = new QGenericActionFactory<QDoorAction>(app, 0);
        if (!actions->addFactory(QStringLiteral("door"), QString(), QString(), QString(), factory))
            delete factory;
    }
    if (VideoDisplayFactoryInterface* video = app ? app->video() : nullptr)
        video->registerLayerFactory(LayerPriority, new QVideoLayerDoorsFactory);
    return true;
}

void QHuxPluginDoorControl::exit() { }

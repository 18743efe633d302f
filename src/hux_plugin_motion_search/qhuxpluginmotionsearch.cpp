#include "qhuxpluginmotionsearch.h"

#include "ifapp.h"
#include "interfaces/actionmanagerinterface.h"
#include "interfaces/apploginterface.h"
#include "interfaces/ifframe.h"
#include "interfaces/ifframeallocator.h"
#include "interfaces/huxinterface.h"
#include "interfaces/viewmanagerinterface.h"
#include "ifiomanager.h"
#include "motionsearch/qmotionsearchmessages.h"
#include "qgenericactionfactory.h"
#include "qgenericviewfactory.h"
#include "qmotionfastsearchconfigurationaction.h"
#include "qmotionsearchview.h"

QHuxPluginMotionSearch::QHuxPluginMotionSearch(QObject* parent)
    : QObject(parent)
{
    setObjectName(QStringLiteral("HuxPluginMotionSearch"));
}

bool QHuxPluginMotionSearch::initialize(const QString&, HuxInterface* app)
{
    m_app = app;
    if (!app)
        return true;
    IfApp* core = app->core();
    if (core) {
        registerMotionSearchMessages(core->ioManager());
        // The frame allocator owns an allocator it takes (and frees the one before); a refused one
        // stays ours.
        IfFrameAllocator* frames = core->frameAllocator();
        IfIoAllocator* allocator = frames ? newMotionSearchMetaAllocator() : nullptr;
        if (!frames || !frames->setMetaAllocator(IfFrameMeta::MOTION, allocator)) {
            delete allocator;
            const QString text = QStringLiteral(
                "Q_VERIFY(m_app->core()->frameAllocator()->setMetaAllocator( IfFrameMeta::MOTION, new "
                "QIoAllocator<QMotionSearchMetaMsg>())) failed at %1:%2")
                                     .arg(QLatin1String(__FILE__))
                                     .arg(__LINE__);
            if (app->log())
                app->log()->write(text);
            else
                qWarning("%s", qPrintable(text));
        }
    }
    if (ViewManagerInterface* views = app->views()) {
        // Flags 11: listed in the toolbox's views, not offered as a main-view tab.
        auto* factory = new QGenericViewFactory<QMotionSearchView>(app, 11);
        if (!views->addFactory(QStringLiteral("MotionSearchView"), QStringLiteral("Other"), tr("Motion search"),
                QStringLiteral("motion"), factory, QString()))
            delete factory;
    }
    if (ActionManagerInterface* actions = app->actions()) {
        auto* factory = new QGenericActionFactory<QMotionFastSearchConfigurationAction>(app, 0);
        if (!actions->addFactory(QStringLiteral("FastSearchConfigAction"), QStringLiteral("Server"),
                tr("Fast motion search"), QStringLiteral("motion"), factory))
            delete factory;
    }
    return true;
}

void QHuxPluginMotionSearch::exit() { }

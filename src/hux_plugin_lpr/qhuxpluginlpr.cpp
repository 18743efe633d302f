#include "qhuxpluginlpr.h"

#include "config/qlprconfigurationview.h"
#include "config/qlprscheduleractionconfigview.h"
#include "config/qlprschedulereventconfigview.h"
#include "config/qnumberokconfigview.h"
#include "ifapp.h"
#include "interfaces/cmdlineinterface.h"
#include "interfaces/connectionmanagerinterface.h"
#include "interfaces/huxinterface.h"
#include "interfaces/viewmanagerinterface.h"
#include "lpr/qlprmessages.h"
#include "qgenericviewfactory.h"
#include "qgenericviewfactory1.h"
#include "qlprbrowserview.h"
#include "qlpreventsgenerator.h"
#include "qlprimagecache.h"
#include "qlprliveview.h"
#include "qparkedcarsview.h"

QHuxPluginLpr::QHuxPluginLpr(QObject* parent)
    : QObject(parent)
{
    setObjectName(QStringLiteral("Lpr"));
}

QHuxPluginLpr::~QHuxPluginLpr() = default;

bool QHuxPluginLpr::initialize(const QString&, HuxInterface* app)
{
    m_app = app;
    IfApp* core = app ? app->core() : nullptr;
    if (core && core->ioManager())
        registerLprMessages(core->ioManager());
    if (QObject* connection = app ? dynamic_cast<QObject*>(app->connection()) : nullptr)
        connect(connection, SIGNAL(connectionStateChanged(bool)), this, SLOT(connectionStateChanged(bool)));
    m_imageCache = new QLprImageCache(core);
    if (ViewManagerInterface* views = app ? app->views() : nullptr) {
        views->addCategory(QStringLiteral("Lpr"), tr("LPR"), QString());
        const auto add = [views](const QString& name, const QString& text, ViewFactoryInterface* factory) {
            // A refused factory (a name already taken) stays the caller's.
            if (!views->addFactory(name, QStringLiteral("Lpr"), text, QStringLiteral("lpr"), factory, QString()))
                delete factory;
        };
        // Configuration pages and scheduler dialogs are made by name only.
        const auto addByName = [views](const QString& name, ViewFactoryInterface* factory) {
            if (!views->addFactory(name, QString(), QString(), QString(), factory, QString()))
                delete factory;
        };
        addByName(QStringLiteral("LprConfigView"), new QGenericViewFactory<QLprConfigurationView>(app, 0));
        addByName(QStringLiteral("NumberOkConfigView"), new QGenericViewFactory<QNumberOkConfigView>(app, 0));
        addByName(QStringLiteral("LprSchedulerEventConfig"),
            new QGenericViewFactory<QLprSchedulerEventConfigView>(app, 0));
        addByName(QStringLiteral("LprSchedulerActionConfig"),
            new QGenericViewFactory<QLprSchedulerActionConfigView>(app, 0));
        add(QStringLiteral("LprLiveView"), tr("Live LPR Events"), new QGenericViewFactory<QLprLiveView>(app, 3));
        add(QStringLiteral("ParkedCarsView"), tr("Parked cars"), new QGenericViewFactory<QParkedCarsView>(app, 3));
        add(QStringLiteral("LprBrowserView"), tr("Browse LPR Events"),
            new QGenericViewFactory1<QLprBrowserView, QLprImageCache*>(app, 3, m_imageCache));
    }
    return true;
}

void QHuxPluginLpr::exit()
{
    m_generator.reset();
    delete m_imageCache;
    m_imageCache = nullptr;
}

void QHuxPluginLpr::connectionStateChanged(bool connected)
{
    if (!connected) {
        m_generator.reset();
        return;
    }
    CmdLineInterface* cmdLine = m_app ? m_app->cmdLine() : nullptr;
    const int value = cmdLine ? cmdLine->value(QStringLiteral("lpr.generateRandomEvents"), QVariant()).toInt() : 0;
    if (value == 1 && !m_generator)
        m_generator = std::make_unique<QLprEventsGenerator>(m_app->core(), QStringLiteral("hux"));
}

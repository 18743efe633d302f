#include "qhuxplugintronvel.h"

#include "qtronveleventbrowser.h"

#include "ifapp.h"
#include "interfaces/huxinterface.h"
#include "interfaces/viewmanagerinterface.h"
#include "qgenericviewfactory1.h"
#include "tronvel/qtronvelmessages.h"

QHuxPluginTronvel::QHuxPluginTronvel(const QString& device, QObject* parent)
    : QObject(parent)
    , m_device(device)
{
    setObjectName(QStringLiteral("HuxPluginTronvel"));
}

bool QHuxPluginTronvel::initialize(const QString&, HuxInterface* app)
{
    m_app = app;
    if (!app)
        return true;
    if (app->core())
        registerTronvelMessages(app->core()->ioManager());
    ViewManagerInterface* views = app->views();
    if (!views)
        return true;
    // Flag 11: listed in the toolbox and the view chooser.
    auto* factory = new QGenericViewFactory1<QTronvelEventBrowser, QString>(app, 11, m_device);
    if (!views->addFactory(QStringLiteral("TronvelEventBrowser"), QStringLiteral("Other"), tr("Tronvel events"),
            QStringLiteral("database_events"), factory, QString()))
        delete factory;
    return true;
}

void QHuxPluginTronvel::exit() { }

#include "qhuxpluginroger.h"

#include "ifapp.h"
#include "interfaces/huxinterface.h"
#include "interfaces/viewmanagerinterface.h"
#include "qgenericviewfactory.h"
#include "qrogerconfigview.h"
#include "roger/qrogermessages.h"

QHuxPluginRoger::QHuxPluginRoger(QObject* parent)
    : QObject(parent)
{
    setObjectName(QStringLiteral("HuxPluginRoger"));
}

bool QHuxPluginRoger::initialize(const QString&, HuxInterface* app)
{
    m_app = app;
    if (IfApp* core = app ? app->core() : nullptr)
        registerRogerMessages(core->ioManager());
    if (ViewManagerInterface* views = app ? app->views() : nullptr) {
        auto* factory = new QGenericViewFactory<QRogerConfigView>(app, 0);
        // A refused factory (the name is taken) stays ours.
        if (!views->addFactory(QStringLiteral("RogerConfigView"), QString(), QString(), QString(), factory, QString()))
            delete factory;
    }
    return true;
}

void QHuxPluginRoger::exit() { }

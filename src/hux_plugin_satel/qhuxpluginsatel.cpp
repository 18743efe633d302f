#include "qhuxpluginsatel.h"

#include "ifapp.h"
#include "interfaces/huxinterface.h"
#include "interfaces/viewmanagerinterface.h"
#include "qgenericviewfactory.h"
#include "qsatelconfigview.h"
#include "qsatelmoduleconfigview.h"
#include "satel/qsatelmessages.h"

QHuxPluginSatel::QHuxPluginSatel(QObject* parent)
    : QObject(parent)
{
    setObjectName(QStringLiteral("HuxPluginSatel"));
}

bool QHuxPluginSatel::initialize(const QString&, HuxInterface* app)
{
    m_app = app;
    if (IfApp* core = app ? app->core() : nullptr)
        registerSatelMessages(core->ioManager());
    if (ViewManagerInterface* views = app ? app->views() : nullptr) {
        // A refused factory (the name is taken) stays ours.
        auto* config = new QGenericViewFactory<QSatelConfigView>(app, 0);
        if (!views->addFactory(QStringLiteral("SatelConfigView"), QString(), QString(), QString(), config, QString()))
            delete config;
        auto* module = new QGenericViewFactory<QSatelModuleConfigView>(app, 0);
        if (!views->addFactory(
                QStringLiteral("SatelModuleConfigView"), QString(), QString(), QString(), module, QString()))
            delete module;
    }
    return true;
}

void QHuxPluginSatel::exit() { }

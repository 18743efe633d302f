#include "qhuxpluginpolon.h"

#include "ifapp.h"
#include "interfaces/huxinterface.h"
#include "interfaces/viewmanagerinterface.h"
#include "qgenericviewfactory.h"
#include "qpolonconfigview.h"
#include "qpolonmoduleconfigview.h"
#include "polon/qpolonmessages.h"

QHuxPluginPolon::QHuxPluginPolon(QObject* parent)
    : QObject(parent)
{
    setObjectName(QStringLiteral("HuxPluginPolon"));
}

bool QHuxPluginPolon::initialize(const QString&, HuxInterface* app)
{
    m_app = app;
    if (IfApp* core = app ? app->core() : nullptr)
        registerPolonMessages(core->ioManager());
    if (ViewManagerInterface* views = app ? app->views() : nullptr) {
        // A refused factory (the name is taken) stays ours.
        auto* config = new QGenericViewFactory<QPolonConfigView>(app, 0);
        if (!views->addFactory(QStringLiteral("PolonConfigView"), QString(), QString(), QString(), config, QString()))
            delete config;
        auto* module = new QGenericViewFactory<QPolonModuleConfigView>(app, 0);
        if (!views->addFactory(
                QStringLiteral("PolonModuleConfigView"), QString(), QString(), QString(), module, QString()))
            delete module;
    }
    return true;
}

void QHuxPluginPolon::exit() { }

#include "qhuxpluginhardwarevirtualoutputs.h"

#include "qviruloutputsconfigview.h"

#include "interfaces/huxinterface.h"
#include "interfaces/viewmanagerinterface.h"
#include "qgenericviewfactory.h"

QHuxPluginHardwareVirtualOutputs::QHuxPluginHardwareVirtualOutputs(QObject* parent)
    : QObject(parent)
{
    setObjectName(QStringLiteral("HuxPluginVirtualOutputs"));
}

bool QHuxPluginHardwareVirtualOutputs::initialize(const QString&, HuxInterface* app)
{
    m_app = app;
    if (!app || !app->views())
        return true;
    auto* factory = new QGenericViewFactory<QVirualOutputsConfigView>(app, 0);
    if (!app->views()->addFactory(QStringLiteral("VirualOutputsConfigView"), QString(), QString(), QString(), factory,
            QString()))
        delete factory;
    return true;
}

void QHuxPluginHardwareVirtualOutputs::exit() { }

#include "qhuxpluginhttp.h"

#include "http/qhttpmessages.h"
#include "ifapp.h"
#include "interfaces/huxinterface.h"
#include "interfaces/viewmanagerinterface.h"
#include "qgenericviewfactory.h"
#include "qhttpconfigview.h"

QHuxPluginHttp::QHuxPluginHttp(QObject* parent)
    : QObject(parent)
{
    setObjectName(QStringLiteral("Http"));
}

bool QHuxPluginHttp::initialize(const QString&, HuxInterface* app)
{
    m_app = app;
    if (IfApp* core = app ? app->core() : nullptr)
        registerHttpMessages(core->ioManager());
    if (ViewManagerInterface* views = app ? app->views() : nullptr) {
        auto* factory = new QGenericViewFactory<QHttpConfigView>(app, 0);
        // A refused factory (the name is taken) stays ours.
        if (!views->addFactory(QStringLiteral("HttpConfigView"), QString(), QString(), QString(), factory, QString()))
            delete factory;
    }
    return true;
}

void QHuxPluginHttp::exit() { }

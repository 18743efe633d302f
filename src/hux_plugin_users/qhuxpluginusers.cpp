#include "qhuxpluginusers.h"

#include "qusermanagerview.h"
#include "quserrescuepasswordview.h"

#include "ifapp.h"
#include "interfaces/huxinterface.h"
#include "interfaces/viewmanagerinterface.h"
#include "qgenericviewfactory.h"
#include "users/qusermessages.h"

QHuxPluginUsers::QHuxPluginUsers(QObject* parent)
    : QObject(parent)
{
    setObjectName(QStringLiteral("Users"));
}

bool QHuxPluginUsers::initialize(const QString& pluginFolder, HuxInterface* app)
{
    Q_UNUSED(pluginFolder)
    m_app = app;
    if (!app)
        return true;
    if (IfApp* core = app->core())
        registerUserMessages(core->ioManager());
    if (ViewManagerInterface* views = app->views()) {
        addView(views, QStringLiteral("UserManagerView"), new QGenericViewFactory<QUserManagerView>(app, 0));
        addView(views, QStringLiteral("UserRescuePasswordView"),
            new QGenericViewFactory<QUserRescuePasswordView>(app, 0));
    }
    return true;
}

void QHuxPluginUsers::addView(ViewManagerInterface* views, const QString& name, ViewFactoryInterface* factory)
{
    // The manager takes the factory only when it accepts it.
    if (!views->addFactory(name, QString(), QString(), QString(), factory, QString()))
        delete factory;
}

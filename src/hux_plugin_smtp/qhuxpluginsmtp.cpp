#include "qhuxpluginsmtp.h"

#include "ifapp.h"
#include "interfaces/huxinterface.h"
#include "interfaces/viewmanagerinterface.h"
#include "qgenericviewfactory.h"
#include "qsmtpconfigview.h"
#include "qsmtpschedulerconfigview.h"
#include "smtp/qsmtpmessages.h"

QHuxPluginSmtp::QHuxPluginSmtp(QObject* parent)
    : QObject(parent)
{
    setObjectName(QStringLiteral("Smtp"));
}

bool QHuxPluginSmtp::initialize(const QString&, HuxInterface* app)
{
    m_app = app;
    if (IfApp* core = app ? app->core() : nullptr)
        registerSmtpMessages(core->ioManager());
    if (ViewManagerInterface* views = app ? app->views() : nullptr) {
        // A refused factory (the name is taken) stays ours.
        const auto add = [views](const QString& name, ViewFactoryInterface* factory) {
            if (!views->addFactory(name, QString(), QString(), QString(), factory, QString()))
                delete factory;
        };
        add(QStringLiteral("SmtpConfigView"), new QGenericViewFactory<QSmtpConfigView>(app, 0));
        add(QStringLiteral("SmtpSchedulerConfig"), new QGenericViewFactory<QSmtpSchedulerConfigView>(app, 0));
    }
    return true;
}

void QHuxPluginSmtp::exit() { }

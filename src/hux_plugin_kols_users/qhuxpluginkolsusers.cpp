#include "qhuxpluginkolsusers.h"

#include "ifapp.h"
#include "interfaces/huxinterface.h"
#include "interfaces/viewmanagerinterface.h"
#include "kolsusers/qkolsusersmessages.h"
#include "qgenericviewfactory.h"
#include "qkolsrecordschedulerconfigview.h"
#include "qkolsusersview.h"

QHuxPluginKolsUsers::QHuxPluginKolsUsers(QObject* parent)
    : QObject(parent)
{
    setObjectName(QStringLiteral("HuxPluginKolsUsers"));
}

bool QHuxPluginKolsUsers::initialize(const QString&, HuxInterface* app)
{
    m_app = app;
    if (IfApp* core = app ? app->core() : nullptr)
        registerKolsUsersMessages(core->ioManager());
    if (ViewManagerInterface* views = app ? app->views() : nullptr) {
        // A refused factory (a name already taken) stays the caller's.
        const auto add = [views](const QString& name, const QString& category, const QString& text,
                             const QString& icon, ViewFactoryInterface* factory) {
            if (!views->addFactory(name, category, text, icon, factory))
                delete factory;
        };
        add(QStringLiteral("KolsUsersView"), QStringLiteral("Server"), tr("User accounts settings"),
            QStringLiteral("user"), new QGenericViewFactory<QKolsUsersView>(app, 0));
        add(QStringLiteral("KolsRecordSchedulerConfig"), QString(), QString(), QString(),
            new QGenericViewFactory<QKolsRecordSchedulerConfigView>(app, 0));
    }
    return true;
}

void QHuxPluginKolsUsers::exit() { }

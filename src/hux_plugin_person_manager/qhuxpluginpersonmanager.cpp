#include "qhuxpluginpersonmanager.h"

#include "interfaces/huxinterface.h"
#include "interfaces/viewmanagerinterface.h"
#include "qgenericviewfactory.h"
#include "qnotacceptedpersonsview.h"
#include "qpersonmanagerview.h"
#include "qpersonsyncconfigview.h"

QHuxPluginPersonManager::QHuxPluginPersonManager(const QString& connection, QObject* parent)
    : QObject(parent)
    , m_connection(connection)
{
    setObjectName(QStringLiteral("PersonsSynchronization"));
}

QHuxPluginPersonManager::~QHuxPluginPersonManager() = default;

bool QHuxPluginPersonManager::initialize(const QString&, HuxInterface* app)
{
    m_app = app;
    ViewManagerInterface* views = app ? app->views() : nullptr;
    if (!views)
        return true;
    // A refused factory (its name already taken) stays ours to delete.
    const auto add = [views](const QString& name, ViewFactoryInterface* factory) {
        if (!views->addFactory(name, QString(), QString(), QString(), factory, QString()))
            delete factory;
    };
    add(QStringLiteral("PersonSyncConfigView"), new QGenericViewFactory<QPersonSyncConfigView>(app, 0));
    add(QStringLiteral("NotAcceptedPersonsView"), new QGenericViewFactory<QNotAcceptedPersonsView>(app, 0));
    add(QStringLiteral("PersonManagerView"), new QGenericViewFactory<QPersonManagerView>(app, 0));
    return true;
}

void QHuxPluginPersonManager::exit() { }

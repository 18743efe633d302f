#include "qhuxplugindatabasemanager.h"

#include "database/qdatabasemessages.h"
#include "ifapp.h"
#include "interfaces/huxinterface.h"
#include "interfaces/viewmanagerinterface.h"
#include "qdatabasebackupconfigview.h"
#include "qdatabasemanagerconfigview.h"
#include "qgenericviewfactory.h"
#include "qgenericviewfactory1.h"

QHuxPluginDatabaseManager::QHuxPluginDatabaseManager(
    QObject* parent, bool reconnectPrompt, const QString& convertFolder)
    : QObject(parent)
    , m_convertFolder(convertFolder)
    , m_reconnectPrompt(reconnectPrompt)
{
    setObjectName(QStringLiteral("DatabaseManager"));
}

bool QHuxPluginDatabaseManager::initialize(const QString&, HuxInterface* app)
{
    m_app = app;
    if (IfApp* core = app ? app->core() : nullptr)
        registerDatabaseMessages(core->ioManager());
    if (ViewManagerInterface* views = app ? app->views() : nullptr) {
        // A refused factory (the name is taken) stays ours.
        const auto add = [views](const QString& name, ViewFactoryInterface* factory) {
            if (!views->addFactory(name, QString(), QString(), QString(), factory, QString()))
                delete factory;
        };
        using ConfigFactory = QGenericViewFactory1<QDatabaseManagerConfigView, QHuxPluginDatabaseManager*>;
        add(QStringLiteral("DatabaseManagerConfigView"), new ConfigFactory(app, 0, this));
        add(QStringLiteral("DatabaseManagerConfigViewWizard"), new ConfigFactory(app, 0, this));
        add(QStringLiteral("DatabaseBackupConfigView"),
            new QGenericViewFactory<QDatabaseBackupConfigView>(app, 0));
    }
    return true;
}

void QHuxPluginDatabaseManager::exit() { }

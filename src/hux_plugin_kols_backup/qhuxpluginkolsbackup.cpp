#include "qhuxpluginkolsbackup.h"

#include "interfaces/huxinterface.h"
#include "interfaces/viewmanagerinterface.h"
#include "qgenericviewfactory.h"
#include "qkolsbackupconfigurationview.h"
#include "qkolsbackupscheduleractionconfigview.h"

QHuxPluginKolsBackup::QHuxPluginKolsBackup(QObject* parent)
    : QObject(parent)
{
    setObjectName(QStringLiteral("KolsBackup"));
}

bool QHuxPluginKolsBackup::initialize(const QString&, HuxInterface* app)
{
    m_app = app;
    if (ViewManagerInterface* views = app ? app->views() : nullptr) {
        // A refused factory (a name already taken) stays the caller's.
        const auto add = [views](const QString& name, const QString& category, const QString& text,
                             const QString& icon, ViewFactoryInterface* factory, const QString& description) {
            if (!views->addFactory(name, category, text, icon, factory, description))
                delete factory;
        };
        add(QStringLiteral("KolsBackupConfig"), QStringLiteral("Other"), tr("Backup"),
            QStringLiteral("config"), new QGenericViewFactory<QKolsBackupConfigurationView>(app, 7),
            tr("Preview of video data backup state."));
        add(QStringLiteral("KolsBackupSchedulerActionConfigView"), QString(), QString(), QString(),
            new QGenericViewFactory<QKolsBackupSchedulerActionConfigView>(app, 0), QString());
    }
    return true;
}

void QHuxPluginKolsBackup::exit() { }

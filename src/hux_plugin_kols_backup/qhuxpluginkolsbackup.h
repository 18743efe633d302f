#pragma once

#include "interfaces/huxplugininterface.h"

#include <QtCore/QObject>

// The built-in GUI plugin "KolsBackup": the backup queue view ("KolsBackupConfig", "Backup" under
// "Other") and the scheduler backup action's view ("KolsBackupSchedulerActionConfigView", by name).
class QHuxPluginKolsBackup : public QObject, public HuxPluginInterface
{
    Q_OBJECT
    Q_INTERFACES(HuxPluginInterface)

public:
    explicit QHuxPluginKolsBackup(QObject* parent = nullptr);

    bool initialize(const QString& pluginFolder, HuxInterface* app) override;
    void exit() override;

private:
    HuxInterface* m_app = nullptr;
};

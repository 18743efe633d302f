#pragma once

#include "interfaces/huxplugininterface.h"

#include <QtCore/QObject>

class IfIoManager;

// The database manager plugin ("DatabaseManager"): registers the database family and the views
// "DatabaseManagerConfigView", "DatabaseManagerConfigViewWizard" and "DatabaseBackupConfigView".
// The views reach the server's database service as a named engine object through its proxy.
class QHuxPluginDatabaseManager : public QObject, public HuxPluginInterface
{
    Q_OBJECT
    Q_INTERFACES(HuxPluginInterface)

public:
    // reconnectPrompt: the normal configuration view offers to disconnect after a change;
    // convertFolder: the folder first offered when old-format data is loaded.
    QHuxPluginDatabaseManager(QObject* parent, bool reconnectPrompt, const QString& convertFolder);

    bool initialize(const QString& pluginFolder, HuxInterface* app) override;
    void exit() override;

    bool reconnectPrompt() const { return m_reconnectPrompt; }
    QString convertFolder() const { return m_convertFolder; }

private:
    HuxInterface* m_app = nullptr;
    QString m_convertFolder;
    bool m_reconnectPrompt = false;
};

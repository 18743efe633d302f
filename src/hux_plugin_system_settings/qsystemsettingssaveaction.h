#pragma once

#include "qcontextdata.h"

#include <QtWidgets/QAction>

class HuxInterface;
class SystemSettingsInterface;

// "Save configuration on the Vantor": uploads the connection's settings through the connection
// manager. Usable only at a synchronised connection, in administrator mode, for a central-server
// administrator; its icon carries the "not available" badge while the settings were not loaded.
class QSystemSettingsSaveAction : public QAction
{
    Q_OBJECT

public:
    QSystemSettingsSaveAction(HuxInterface* app, const QString& name, const QContextData& context, QObject* parent);

public slots:
    void saveSettings();
    void checkEnableState();

private:
    HuxInterface* m_app = nullptr;
    SystemSettingsInterface* m_plugin = nullptr;
};

#pragma once

#include "settingsinterface.h"

#include <QtCore/QObject>

class AppLogInterface;

// The settings manager as far as the frame needs it: it hands out groups of the local settings
// file and records which connection profile is connected. The server-synchronised settings come
// with the GUI services.
class QSettingsManager : public QObject, public SettingsManagerInterface, public SettingsManagerInterfaceEx
{
    Q_OBJECT
    Q_INTERFACES(SettingsManagerInterface)

public:
    explicit QSettingsManager(QObject* parent = nullptr);

    // Deletes the lock files QSettings may have left in the folder and below.
    void setPath(const QString& folder);
    QString path() const { return m_path; }
    void setLog(AppLogInterface* log) { m_log = log; }

    static bool isNameValid(const QString& name);

    LocalSettingsInterface* localSettings(const QString& rootGroup) override;
    void connect(const QString& id) override;
    void disconnect() override;
    bool isConnected() const override { return m_connected; }
    QString connectedId() const { return m_id; }

private:
    AppLogInterface* m_log = nullptr;
    QString m_path;
    QString m_id;
    bool m_connected = false;
};

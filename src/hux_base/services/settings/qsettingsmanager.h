#pragma once

#include "interfaces/settingsinterface.h"

#include <QtCore/QHash>
#include <QtCore/QObject>

#include <memory>

class AppLogInterface;
class QSettingsGroupList;

// Hands out the GUI's settings: groups of the workstation's local file, and groups of the current
// connection's settings, one INI file per root group in the folder named after the connection
// profile. It keeps the tree of open global groups with their write locks, switches the folder on
// connect and disconnect, and packs and unpacks the folder for the central server's copy.
class QSettingsManager : public QObject, public SettingsManagerInterface, public SettingsManagerInterfaceEx
{
    Q_OBJECT
    Q_INTERFACES(SettingsManagerInterface SettingsManagerInterfaceEx)

public:
    // The largest file importAll unpacks.
    static constexpr qint64 MaxImportedFileSize = 64 * 1024 * 1024;

    explicit QSettingsManager(QObject* parent = nullptr);
    ~QSettingsManager() override;

    // Stores the folder and deletes the lock files an ended run left in it and below.
    void init(const QString& path);
    QString path() const { return m_path; }
    void setLog(AppLogInterface* log) { m_log = log; }

    static bool isNameValid(const QString& name);

    LocalSettingsInterface* localSettings(const QString& rootGroup) override;
    GlobalSettingsInterface* globalSettings(const QString& rootGroup) override;
    void connect(const QString& id) override;
    void disconnect() override;
    bool isConnected() const override { return !m_connection.isEmpty(); }
    bool importAll(const QList<SettingsFileItem>& items) override;
    bool exportAll(QList<SettingsFileItem>& items) override;

    QString connectedId() const { return m_connection; }
    virtual QString connectionPath() const;
    // The file of a root group of the current connection.
    QString filePath(const QString& rootGroup) const;

private:
    QSettingsGroupList& rootGroups(const QString& connection);
    void debug(const QString& text) const;

    AppLogInterface* m_log = nullptr;
    QString m_path;
    QString m_connection;
    QHash<QString, std::shared_ptr<QSettingsGroupList>> m_rootGroupList;
};

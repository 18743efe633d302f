#pragma once

// The central server's settings store, "object.systemSettings" of "centralServer": keeps the last
// saved settings files in memory and the global data files in a temporary folder, listing them
// with size, time and qChecksum. Reads are served to every user, writes to administrators of its
// device only (others get status 4). Data-file names outside [A-Za-z0-9._] or holding ".." are
// refused with status 2, so a client's name never leaves the folder. It needs a registry with the
// settings family registered in the engine it is bound in.

#include "callbacks/qobjectproxyobserver.h"
#include "systemsettings/qsystemsettingsmessages.h"

#include <QtCore/QMap>
#include <QtCore/QTemporaryDir>

#include <mutex>

class IfObjectManager;
class IfTaskQueue;

class FakeSystemSettingsObject
{
public:
    explicit FakeSystemSettingsObject(IfTaskQueue* queue, const QString& device = QStringLiteral("centralServer"));
    ~FakeSystemSettingsObject();

    bool bind(IfObjectManager* objects, const QString& name = QStringLiteral("object.systemSettings..centralServer"));
    void unbind();

    void setSettings(const QSystemSettingsData& settings);
    QSystemSettingsData settings() const;
    // The data files, by name; a file written here is listed from then on.
    void setDataFile(const QString& name, const QByteArray& data);
    QMap<QString, QByteArray> dataFiles() const;
    QString folder() const { return m_dir.path(); }
    // Every further command of that registry name fails with the status; a name of a data file
    // fails only the commands about that file.
    void failCommand(const QString& name, int status);
    void failFile(const QString& fileName, int status);
    // "<command> <file>" (or only the command), in order.
    QStringList received() const;

private:
    bool begin(IfCmd* cmd, const QString& file = QString());
    void onLoad(int, IfSystemSettingsLoad* cmd);
    void onSave(int, IfSystemSettingsSave* cmd);
    void onGetDataFileList(int, IfSystemSettingsGetDataFileList* cmd);
    void onLoadDataFile(int, IfSystemSettingsLoadDataFile* cmd);
    void onSaveDataFile(int, IfSystemSettingsSaveDataFile* cmd);
    void onDeleteDataFile(int, IfSystemSettingsDeleteDataFile* cmd);

    mutable std::mutex m_mutex;
    QTemporaryDir m_dir;
    QSystemSettingsData m_settings;
    QMap<QString, int> m_failures;
    QMap<QString, int> m_fileFailures;
    QStringList m_received;
    QObjectProxyObserver m_observer;
};

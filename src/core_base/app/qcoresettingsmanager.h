#pragma once

#include "interfaces/ifsettingsmanager.h"

#include <QtCore/QString>

#include <mutex>

class IfCmdLine;

// The engine's tree of settings files under one root:
//   core/core.ini                          the core group "core"
//   core/<FILE>.ini                        group(), not bound to a connection
//   core/global/<connection>/<FILE>.ini    globalGroupForConnection()
//   core/local/<connection>/<FILE>.ini     localGroupForConnection()
//   core/local/<connection>/checksums.ini  the checksums of the global data files
//   globalData/<connection>/<NAME>         global data files
// FILE is the first dotted section of the group's name. One recursive lock serialises everything.
class QCoreSettingsManager : public IfSettingsManagerEx
{
public:
    // The largest uncompressed file that import accepts: settings files are small, and the length
    // comes from outside.
    static constexpr qint64 MaxImportFileSize = 32 * 1024 * 1024;

    QCoreSettingsManager() = default;
    ~QCoreSettingsManager() override;
    QCoreSettingsManager(const QCoreSettingsManager&) = delete;
    QCoreSettingsManager& operator=(const QCoreSettingsManager&) = delete;

    // The root from the option "settings_path", or defaultRoot() when it is absent or empty.
    static QString rootFromOptions(const IfCmdLine* cmdLine);
    // The user's configuration folder followed by the application's name ("hux" when it has none):
    // $XDG_CONFIG_HOME/hux, or ~/.config/hux.
    static QString defaultRoot();
    // Letters, digits, "." and "_", not "." itself and never "..": safe as one file name in a folder.
    static bool isPlainName(const QString& name);
    // The 16-bit CRC of ISO 3309 of the bytes, as qChecksum gives it; 0 for none.
    static qint64 dataChecksum(const QByteArray& data);
    // A plain name whose dotted sections are all non-empty.
    static bool isGroupName(const QString& name);

    // Called once by the engine root: removes stale lock files below the root, then opens the core
    // group. An empty path is refused.
    void setRoot(const QString& path);
    QString root() const;
    // True when name is not empty and is the current connection's.
    bool isCurrentConnection(const QString& name) const;
    // Takes and releases the lock, to wait for operations running on other threads.
    void barrier() const;

    // IfUnknownInterface, IfSettingsManager and IfSettingsManagerEx; adds no reference.
    bool queryInterface(const QGuid& iid, void** out) override;

    QString corePath() const override;
    IfSettings* coreSettings() const override;
    bool group(const QString& name, IfSettings** out) override;
    bool localGroupForConnection(const QString& name, IfSettings** out) override;
    bool globalGroupForConnection(const QString& name, IfSettings** out) override;
    bool saveGlobalDataFile(const QString& fileName, const QByteArray& data) override;
    bool loadGlobalDataFile(const QString& fileName, QByteArray* data) override;
    bool deleteGlobalDataFile(const QString& fileName) override;

    // A name that is not plain is refused: the manager stays disconnected.
    void connect(const QString& connectionName) override;
    bool isConnected() const override;
    void disconnect() override;
    bool importGlobalGroups(const QList<QGlobalGroupFile>& files) override;
    bool exportGlobalGroups(QList<QGlobalGroupFile>* files) override;
    QList<QGlobalDataFileInfo> globalDataFiles() override;

private:
    enum class Kind { Plain, Local, Global };

    bool makeGroup(Kind kind, const QString& name, IfSettings** out);
    void removeStaleLocks(const QString& root) const;
    // Reports a per-connection operation made while not connected.
    void checkConnected() const;
    QString globalGroupsPath() const;
    QString globalDataPath() const;
    // The stored checksum of a data file, -1 when none is stored.
    qint64 storedChecksum(const QString& fileName) const;
    // Replaces the folder target with the complete folder staged beside it.
    static bool swapFolders(const QString& staged, const QString& target);

    mutable std::recursive_mutex m_lock;
    QString m_root;
    QString m_connection;
    IfSettings* m_core = nullptr;
    class QCoreSettings* m_checksums = nullptr;
};

#pragma once

#include "qdvrstorage.h"

#include <QtCore/QMap>

class IfSettings;

// The server list in the settings of the current connection (local group "DvrStorage": "dvrList",
// one byte array per server, and "dvrTree"). Read when a connection is made, served while it
// lasts, dropped when it ends. Keeps no last alarms and tracks no online state.
class QDvrStorageSettings final : public QDvrStorage
{
public:
    QDvrStorageSettings(IfApp* app, const QString& name);
    ~QDvrStorageSettings() override;

    int resetLastAlarm(const QString& dvrId) override;
    bool saveTree(const QString& xml) override;
    QList<QDvrInfo> loadList() override;
    QDvrInfo loadDvr(const QString& dvrId) override;
    int insertDvr(const QDvrInfo& info) override;
    bool applyEvent(const QDvrEvent& event) override;
    int updateDvr(const QDvrEditData& data) override;
    bool removeDvr(const QString& dvrId) override;
    QString loadTree() override;

    QString notStoredReason() const override { return m_notStored; }

    // The connection manager's notifications, received directly on "mainThread".
    void connected();
    void disconnecting();

private:
    void load();
    // Writes the map; false, with a warning, when the file could not take it.
    bool save();
    // save, or the map as it was before when that failed.
    bool commit(const QMap<QString, QDvrInfo>& before);
    // One key set and synced; on failure the key is set back and a warning logged.
    bool write(const QString& key, const QVariant& value);
    bool synced() const;
    void restrictFile();

    QMap<QString, QDvrInfo> m_servers;
    QDvrInfo m_empty;
    IfSettings* m_settings = nullptr; // one reference held while connected
    QString m_notStored; // the refusal of the change being stored, when its file could not take it
    std::unique_ptr<QCoreCallback> m_connection;
};

#pragma once

#include "qremoteapplicationwindow.h"

#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QVariantMap>

#include <memory>

class GlobalSettingsInterface;
class HuxInterface;

// The controller side of the video wall: the remote monitors, stored in the global settings group
// "VideoWall" ("monitorCount", "monitor%1" maps), each shown as a remote application window
// registered as "window.n<n>" after the workstation's own windows. The list exists only while the
// GUI is connected to a central server: loaded on loadSettings, dropped on saveSettings.
class QVideoWallSettingsManager : public QObject
{
    Q_OBJECT

public:
    QVideoWallSettingsManager(HuxInterface* app, const QString& deviceId, QObject* parent = nullptr);
    ~QVideoWallSettingsManager() override;

    int monitorCount() const { return m_entries.size(); }
    QVideoWallMonitor monitor(int index) const;
    QString windowId(int index) const;
    QRemoteApplicationWindow* window(int index) const;
    // Each change is saved at once.
    void addMonitor(const QVideoWallMonitor& monitor);
    void editMonitor(int index, const QVideoWallMonitor& monitor);
    void removeMonitor(int index);
    // One stored "monitor%1" value and back; missing or mistyped keys read as empty or 0.
    static QVideoWallMonitor monitorFromStored(const QVariant& stored);
    static QVariantMap storedForm(const QVideoWallMonitor& monitor);
    // The poll interval given to every window made from now on (the test configuration's option).
    void setPollInterval(int ms) { m_pollIntervalMs = ms; }

public slots:
    void onConnectionLoadSettings();
    void clearRemoteMonitorList();

private:
    struct Entry
    {
        QRemoteApplicationWindow* window = nullptr;
        QVideoWallMonitor monitor;
        QString windowId;
    };
    void createEntry(const QVideoWallMonitor& monitor);
    void dropEntry(Entry& entry);
    void save();

    HuxInterface* m_app;
    QString m_deviceId;
    std::unique_ptr<GlobalSettingsInterface> m_group;
    QList<Entry> m_entries;
    int m_baseWindowCount = 0;
    int m_pollIntervalMs = 0;
};

#pragma once

#include "ifnetworkplugin.h"
#include "interfaces/iftask.h"
#include "onvif/qonvifmessages.h"

#include <QtCore/QHash>
#include <QtCore/QObject>

#include <atomic>
#include <functional>
#include <memory>

class IfApp;
class IfArchiveStorage;
class IfDeviceInfo;
class IfSettings;
class QCoreTaskScheduler;
class QObjectProxyObserver;
class QOnvifRecordingControl;
class QVideoPlaybackWriter;

// The edge recordings of the workstation: ONVIF cameras assigned to playback channels of the local
// device, one recording control per channel, served on "object.onvif.edgeRecording..<device>". The
// cameras and the ranges still to fetch are kept in the local group "OnvifEdgeRecordingManager"
// (owner-only: it holds the logins). Given an archive, a thread "edgeRecordingArchiveThread" copies
// every frame of a served playback channel into the local archive. A network plugin: everything but
// the writers runs on the Qt network thread of "NetworkHttp".
class QOnvifEdgeRecordingManager : public QObject, public IfNetworkPlugin, public IfTaskSchedulerObserver
{
    Q_OBJECT

public:
    QOnvifEdgeRecordingManager(
        IfApp* app, const QString& deviceId, IfArchiveStorage* archive, QObject* parent = nullptr);
    ~QOnvifEdgeRecordingManager() override;

    // IfNetworkPlugin
    const char* name() const override;
    void init(IfTaskScheduler* scheduler, IfNetworkSocketFactory* sockets,
        IfNetworkServerFactory* servers) override;
    void connect() override;
    void disconnect() override;
    void exit() override;

    // IfTaskSchedulerObserver (the archive thread)
    void started() override { }
    void stopped() override;

    void setDebugTrace(int, IfOnvifSetDebugTrace* cmd);
    void addEdgeRecordingCamera(int, IfOnvifAddEdgeRecordingCamera* cmd);
    void delEdgeRecordingCamera(int, IfOnvifDelEdgeRecordingCamera* cmd);
    void startPlayback(int, IfOnvifStartPlayback* cmd);
    void stopPlayback(int, IfOnvifStopPlayback* cmd);
    void getScheduledPlaybacks(int, IfOnvifGetScheduledPlaybacks* cmd);
    void getRecordings(int, IfOnvifGetRecordings* cmd);

    // For tests, on the network thread.
    QOnvifRecordingControl* control(int playbackChannel) const
    {
        return m_recordingControls.value(playbackChannel);
    }
    QList<int> playbackChannels() const { return m_recordingControls.keys(); }
    bool hasArchiveThread() const { return m_archWriterThread != nullptr; }
    // Writers on the archive thread; only while it runs.
    int writerCount() const { return m_writerCount.load(); }

private:
    void addCamera(const QOnvifEdgeRecordingChannel& info);
    void removeCamera(int playbackChannel, bool removeWriter);
    void createWriter(int playbackChannel);
    void deleteWriter(int playbackChannel);
    void loadSettings();
    // The cameras' records, the one on playback channel replaced by with (traced as trace), or left
    // out without it; and the ranges asked, all but those of without.
    QVariantList cameraList(int replaced = -1, const QOnvifEdgeRecordingChannel* with = nullptr,
        bool trace = false) const;
    QVariantMap playbackMap(int without = -1) const;
    // Writes the records (and the ranges, when given) before a command changes anything: what the
    // file cannot take is put back as the file keeps it, and the command refused with why.
    bool storeCameras(IfCmdBase* cmd, const QVariantList& cameras, const QVariantMap* playbacks = nullptr);
    void saveScheduledPlaybacks();
    void createArchiveThread();
    // Runs f on the archive thread, without waiting.
    void postToArchive(std::function<void()> f);
    void warning(const QString& text) const;

    IfApp* const m_app;
    const QString m_deviceId;
    IfArchiveStorage* const m_archive;
    IfTaskScheduler* m_queue = nullptr;
    IfSettings* m_settings = nullptr; // a reference is held
    IfDeviceInfo* m_device = nullptr; // a reference is held
    std::unique_ptr<QObjectProxyObserver> m_proxy;
    QCoreTaskScheduler* m_archWriterThread = nullptr;
    QHash<int, QOnvifRecordingControl*> m_recordingControls;
    // Touched on the archive thread only.
    QHash<int, QVideoPlaybackWriter*> m_writers;
    std::atomic<int> m_writerCount { 0 };
};

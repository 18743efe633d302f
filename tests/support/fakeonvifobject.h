#pragma once

// The engine objects an ONVIF camera's views talk to, in one fake: the hardware manager's discovery
// as it passes it to the ONVIF plugin, the ONVIF camera manager ("object.onvif.cameras": camera
// data, device changes, debug traces, added cameras), a camera's channel objects (channel name,
// video, audio, output and serial settings, PTZ presets, the Kols edge-recording switch that the
// channel's owner answers, a manual playback) and the edge-recording object (scheduled playbacks,
// recordings, cancel). Bound at as many names as a test needs; every command is kept, referenced.
//
// It keeps the real objects' contracts: a stream set to "Multicast" whose encoder has no multicast
// address (empty or "0.0.0.0") or no port fails with status 5 and changes nothing; an empty
// password in OnvifChangeDeviceConfiguration keeps the stored one; with peerAnswers set, camera
// data goes out without its password, as the camera manager answers a remote peer; a preset added
// with preset 0 is appended, one removed is named by its position; unknown commands get status 9.
// It runs on its queue's thread, which the tests' GUI thread is.

#include "callbacks/qobjectproxyobserver.h"
#include "hardware/qhardwaremessages.h"
#include "onvif/qonvifmessages.h"

#include <QtCore/QMap>

#include <memory>
#include <vector>

class IfObjectManager;
class IfTaskQueue;

class FakeOnvifObject
{
public:
    explicit FakeOnvifObject(IfTaskQueue* queue, const QString& device = QStringLiteral("hux"));
    ~FakeOnvifObject();
    FakeOnvifObject(const FakeOnvifObject&) = delete;
    FakeOnvifObject& operator=(const FakeOnvifObject&) = delete;

    bool bind(IfObjectManager* objects, const QString& name);
    void unbind();

    // Every further command of that registry name fails with the status; 0 lifts it.
    void fail(const QString& name, int status);
    // Every further command of that registry name stays pending until answerPending.
    void hold(const QString& name);
    void answerPending();
    QStringList received() const;
    void clearReceived();
    template <class I> QList<QIfPtr<I>> commands() const
    {
        QList<QIfPtr<I>> typed;
        for (const QIfPtr<IfCmdBase>& cmd : m_commands)
            if (QIfPtr<I> t = cmd.query<I>())
                typed << t;
        return typed;
    }

    // Channel.
    QString channelName = QStringLiteral("Camera 1");
    QOnvifGetVideoChannelDataRes video;
    QOnvifGetAudioChannelDataRes audio;
    QOnvifGetOutputSettingsRes output;
    QOnvifGetSerialPortConfigRes serial;
    QList<QString> systemLogs;
    // Camera manager.
    QOnvifCameraData camera;
    bool peerAnswers = false;
    QMap<QString, bool> traces;
    QList<QOnvifCameraData> added;
    // Discovery.
    QList<QHardwareDeviceData> discovered;
    bool discoveryRunning = false;
    int discoveryStarts = 0;
    int discoveryCancels = 0;
    // Edge recordings: the channel owner's switch, and the edge-recording object's lists.
    bool edgeAvailable = true;
    bool edgeEnabled = false;
    QMap<int, QList<QOnvifScheduledPlayback>> scheduled;
    QMap<int, QList<QOnvifRecording>> recordings;

private:
    void onCommand(int, IfCmdBase* cmd);
    int answer(IfCmdBase* cmd);
    static void complete(IfCmdBase* cmd, int status);

    std::vector<std::unique_ptr<QObjectProxyObserver>> m_observers;
    IfTaskQueue* m_queue = nullptr;
    QString m_device;
    QMap<QString, int> m_failures;
    QStringList m_held;
    QList<QIfPtr<IfCmdBase>> m_pending;
    QStringList m_received;
    QList<QIfPtr<IfCmdBase>> m_commands;
};

#pragma once

#include "onvif/qonvifrecords.h"
#include "qrtspsessionoptions.h"

class IfApp;
class IfNetworkRtsp;
class IfTaskScheduler;

// The RTSP sessions of one ONVIF video channel: live streams 1 to 3 in slots 0 to 2, the replay of
// an edge recording in slot 3 and the audio back channel in slot 4. It only fills the session options
// and asks "NetworkRtsp" to open or close each session. Used on its owner's thread only.
class QOnvifRtspStreamManager
{
public:
    enum { StreamCount = 5, ReplayStream = 3, BackChannelStream = 4 };

    // Live streams of a camera.
    QOnvifRtspStreamManager(IfApp* app, IfTaskScheduler* queue, const QOnvifCameraData& camera);
    // Replay of an edge recording: only slot 3 is filled.
    QOnvifRtspStreamManager(IfApp* app, IfTaskScheduler* queue, const QOnvifEdgeRecordingChannel& channel);
    ~QOnvifRtspStreamManager();
    QOnvifRtspStreamManager(const QOnvifRtspStreamManager&) = delete;
    QOnvifRtspStreamManager& operator=(const QOnvifRtspStreamManager&) = delete;

    static bool isStreamValid(int stream) { return stream >= 0 && stream < StreamCount; }
    // "TCP"/"RTSP" 1, "HTTP" 3, "Multicast" 2, anything else 0.
    static int transportFromString(const QString& name);

    void setStreamUri(int stream, const QString& uri, const QString& transport);
    void setVideoChannel(int stream, const QString& object, int channel);
    void setAudioChannel(int stream, const QString& object, int channel);
    void setBackChannelSource(const QString& object);
    void setPlaybackChannel(const QString& object);

    bool startStream(int stream);
    void stopStream(int stream);
    void stopAll();
    bool startPlayback(const QOnvifPlaybackOptions& options);
    void stopPlayback();
    bool isStreamStarted(int stream) const;

    // The options of a slot (an empty record for an invalid index) and its session, -1 for none.
    QRtspSessionOptions options(int stream) const;
    int sessionId(int stream) const;
    bool hasRtspManager() const { return m_rtspManager != nullptr; }
    IfTaskScheduler* queue() const { return m_queue; }

    bool m_debugTrace = false;

private:
    struct StreamSlot
    {
        QRtspSessionOptions options;
        int sessionId = -1;
    };

    void findRtspManager();
    void fill(int stream, const QString& host, const QString& login, const QString& password, int media);

    IfApp* const m_app;
    IfTaskScheduler* const m_queue;
    IfNetworkRtsp* m_rtspManager = nullptr;
    StreamSlot m_slots[StreamCount];
    int m_httpPort = 80;
    int m_rtspPort = 554;
};

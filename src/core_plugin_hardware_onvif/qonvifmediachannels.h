#pragma once

#include "general/qptzmessages.h"
#include "onvif/qonvifmessages.h"
#include "onvif/qonvifrecords.h"
#include "callbacks/qcorecallback.h"
#include "qonvifservice.h"

#include <QtCore/QHash>
#include <QtCore/QList>

#include <memory>

class IfApp;
class IfCmd;
class IfHardwareManager;
class IfSettings;
class IfTaskScheduler;
class QHardwareAudioBackChannelHelper;
class QHardwareAudioChannelHelper;
class QHardwareVideoChannelHelper;
class QOnvifRtspStreamManager;
class QXmlItem;

// The media side of one ONVIF camera: reads its video and audio sources, profiles and encoders,
// publishes one video channel per video source and one audio channel per audio source (and a back
// channel where the stream-1 profile has an audio output), chooses up to three streams per video
// channel and hands their URIs to the channel's stream manager. Also answers the configuration
// commands of those channels. Runs on the camera's thread (the Qt network thread); nothing is locked.
class QOnvifMediaChannels : public QOnvifService
{
    Q_OBJECT

public:
    // Reply kinds ("cmdType").
    enum Kind {
        Dispatched = 0,
        VideoSources = 1,
        AudioSources = 2,
        RemovePreset = 3,
        SetVideoEncoder = 4,
        SetAudioEncoder = 5,
        SystemLog = 6,
    };

    QOnvifMediaChannels(IfApp* app, IfHardwareManager* hardwareManager, IfSettings* settings,
        IfTaskScheduler* queue, QObject* parent = nullptr);
    ~QOnvifMediaChannels() override;

    void setDevice(const QOnvifCameraData& camera, const QStringList& services);
    void startDiscovery();
    void setDebugTrace(bool on);
    void clearChannels();

    QList<QOnvifVideoSource> videoSources() const;
    QList<QOnvifAudioSource> audioSources() const;
    QStringList backChannelList() const;

    // The reply dispatch over a body as it arrived; the fuzz target and tests feed it directly.
    void handleBody(int kind, const QVariant& extra, const QByteArray& body, bool failed);

    // What the tests look at.
    int videoChannelCount() const { return m_videoChannels.size(); }
    int audioChannelCount() const { return m_audioChannels.size(); }
    QHardwareVideoChannelHelper* videoHelper(int index) const;
    QHardwareAudioChannelHelper* audioHelper(int index) const;
    QHardwareAudioBackChannelHelper* backChannelHelper(int index) const;
    QOnvifRtspStreamManager* streamManager(int index) const;
    QHash<QString, QOnvifProfile> profiles() const { return m_profiles; }
    QHash<QString, QOnvifVideoEncoder> videoEncoders() const { return m_videoEncoders; }
    QHash<QString, QOnvifAudioEncoder> audioEncoders() const { return m_audioEncoders; }

    // The configuration commands (administrators only), by the helper's hardware channel number.
    void getVideoChannelData(int index, IfOnvifGetVideoChannelData* cmd);
    void setVideoEncoder(int index, IfOnvifSetVideoEncoder* cmd);
    void setStreamProfiles(int index, IfOnvifSetStreamProfiles* cmd);
    void getSystemLog(int index, IfOnvifGetSystemLog* cmd);
    void getAudioChannelData(int index, IfOnvifGetAudioChannelData* cmd);
    void setAudioEncoder(int index, IfOnvifSetAudioEncoder* cmd);

    // Picture, focus and PTZ commands (qonvifmediachannelsptz.cpp); registered only for what the
    // camera reported it can do.
    void setPictureSettings(int index, IfOnvifSetPictureSettings* cmd);
    void ptzAbsoluteFocus(int index, IfPtzAbsoluteFocusCmd* cmd);
    void ptzFocus(int index, IfPtzFocusCmd* cmd);
    void ptzMove(int index, IfPtzMoveCmd* cmd);
    void ptzZoom(int index, IfPtzZoomCmd* cmd);
    void ptzRelativeMove(int index, IfPtzRelativeMoveCmd* cmd);
    void ptzAbsoluteMove(int index, IfPtzAbsoluteMoveCmd* cmd);
    void ptzAbsoluteZoom(int index, IfPtzAbsoluteZoomCmd* cmd);
    void ptzPresetRecall(int index, IfPtzPresetRecallCmd* cmd);
    void setPresetName(int index, IfPtzSetPresetNameCmd* cmd);
    void delPresetName(int index, IfPtzDelPresetNameCmd* cmd);
    void ptzCenterOnPos(int index, IfPtzCenterOnPosCmd* cmd);
    void setHomePosMsg(int index, IfPtzSetHomePositionCmd* cmd);
    void gotoHomePosMsg(int index, IfPtzGotoHomePositionCmd* cmd);
    void ptzStartPresetTour(int index, IfPtzStartPresetTourCmd* cmd);
    void ptzStopPresetTour(int index, IfPtzStopPresetTourCmd* cmd);
    void ptzSendAuxiliaryCommand(int index, IfPtzSendAuxCommandCmd* cmd);

    QHash<QString, QOnvifPtzNode> ptzNodes() const { return m_ptzConfigs; }

signals:
    void videoSourcesChanged();
    void audioSourcesChanged();
    void backChannelListChanged();

protected:
    void handleReply(int kind, const QVariant& extra, QOnvifMessageParser& parser, QNetworkReply* reply,
        bool failed, QStringList& errors) override;

private:
    struct VideoChannel
    {
        std::unique_ptr<QHardwareVideoChannelHelper> helper;
        std::unique_ptr<QOnvifRtspStreamManager> streamManager;
        std::unique_ptr<QHardwareAudioBackChannelHelper> backChannel;
        QOnvifVideoSource videoSource;
    };
    struct AudioChannel
    {
        std::unique_ptr<QHardwareAudioChannelHelper> helper;
        QOnvifAudioSource audioSource;
    };

    enum Service { DeviceService = 0, MediaService = 2, ImagingService = 3, PtzService = 4 };

    void dispatch(int kind, const QVariant& extra, QOnvifMessageParser& parser, bool failed);
    void post(const QByteArray& body, Service service, int kind = 0, const QVariant& extra = {});
    void sendMediaRequest(const QString& action, int kind);
    void reportError(const QString& text);

    void parseVideoSources(QOnvifMessageParser& parser);
    void parseAudioSources(QOnvifMessageParser& parser);
    void parseProfiles(QOnvifMessageParser& parser);
    void parseProfile(QOnvifMessageParser& parser);
    void parseVideoEncoder(QOnvifMessageParser& parser, const QString& base);
    void parseAudioEncoder(QOnvifMessageParser& parser, const QString& base);
    bool addVideoChannel(const QString& token);
    bool addAudioChannel(const QString& token);
    void deleteVideoChannel(int index);
    void deleteAudioChannel(int index);

    void loadStreamProfiles(QOnvifVideoSource& source) const;
    // Whether the file took them; what it could not take is set back as the file keeps it.
    bool saveStreamProfiles(const QOnvifVideoSource& source);
    void startStreams(int index);
    void requestStreamUri(const QString& videoSource, int streamNum, const QOnvifStreamProfile& stream);
    void onStreamUri(const QString& uri, const QString& token, int streamNum);
    void attachAudioChannel(int index, const QString& profile);
    void updateStream(int index, int streamNum, bool hasUri);
    void addBackChannel(int index);
    void removeBackChannel(int index);
    void onBackChannelStateChanged(int index);

    // Imaging and PTZ replies; true when the reply was one of theirs.
    bool dispatchPicture(const QVariant& extra, QOnvifMessageParser& parser);
    void sendImagingRequest(const QString& action, const QString& token);
    int channelOf(const QVariant& extra) const;
    void parseImagingOptions(QOnvifMessageParser& parser, int index);
    void parseImagingSettings(QOnvifMessageParser& parser, int index);
    void parseMoveOptions(QOnvifMessageParser& parser, int index);
    void parseFocusStatus(QOnvifMessageParser& parser, int index);
    void parsePtzConfiguration(QOnvifMessageParser& parser, int index);
    void parsePtzNode(QOnvifMessageParser& parser, const QString& token);
    void parsePresets(QOnvifMessageParser& parser, const QString& profile, bool tours);
    // The profile's preset names as the "PtzPresetListState" of each started channel whose stream 1
    // it is: numbered by position, as the preset commands count them.
    void publishPresets(const QString& profile);
    bool isVideoChannel(int index) const;
    // The channel's PTZ profile (stream 1) and its node; false when the channel has none.
    bool ptzProfile(int index, QString* profile, QOnvifPtzNode* node = nullptr) const;
    // The token of that profile's preset (or, with tours, preset tour) number; false when there is none.
    bool ptzListed(int index, int number, bool tours, QString* profile, QString* token) const;

    bool isStreamProfileValid(const QOnvifStreamProfile& stream, bool allowEmpty) const;
    void onVideoEncoderChanged(const QString& token);
    void onAudioEncoderChanged(const QString& token);
    void requestEncoder(const QString& operation, const QString& token);
    void onSystemLog(QOnvifMessageParser& parser, bool failed);

    IfApp* const m_app;
    IfHardwareManager* const m_hardwareManager;
    QIfPtr<IfSettings> m_settings;
    IfTaskScheduler* const m_queue;
    QStringList m_services;
    QOnvifCameraData m_cameraData;
    QIfPtr<IfOnvifGetSystemLog> m_pendingSystemLog;
    QList<VideoChannel*> m_videoChannels;
    QHash<QString, int> m_videoIndex;
    QList<AudioChannel*> m_audioChannels;
    QHash<QString, int> m_audioIndex;
    QHash<QString, QOnvifProfile> m_profiles;
    QHash<QString, QOnvifVideoEncoder> m_videoEncoders;
    QHash<QString, QOnvifAudioEncoder> m_audioEncoders;
    QHash<QString, QOnvifPtzNode> m_ptzConfigs;
    QCoreCallback m_callbacks;
};

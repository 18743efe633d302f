#pragma once

#include "interfaces/ifaudiochannelservice.h"
#include "interfaces/ifvideochannelservice.h"
#include "qhardwarechannelhelper.h"

// A plugin's video channel ("video"): binds the channel object's service side and keeps the number
// of streams the channel offers (0 to 4). The frames go to the channel object by the plugin's media
// pipeline, addressed by channelObject and deviceChannel.
class QHardwareVideoChannelHelper : public QHardwareChannelHelper
{
public:
    QHardwareVideoChannelHelper(const QString& hardwareId, int hardwareChannel, IfApp* app, IfTaskQueue* queue,
        IfHardwareManager* hardwareManager);
    ~QHardwareVideoChannelHelper() override;

    void registerHandlers() override;
    void releaseServices() override;

    // The channel object takes a stream count only while no observer is bound, so a started helper
    // unbinds, sets it and binds again.
    void setStreamCount(int count);
    int streamCount() const { return m_streamCount; }
    // Passed on to the channel object's service side, when there is one.
    void setServiceMode(int mode);
    // Kept by the channel object as its state of the message's type and published to its consumers.
    void setState(IfMsg* message, const QString& accessRight);

    static constexpr int MaxStreamCount = 4;

private:
    int m_streamCount = 0;
    QIfPtr<IfVideoChannelService> m_videoService;
};

// A plugin's audio channel ("audio"): binds the channel object's service side.
class QHardwareAudioChannelHelper : public QHardwareChannelHelper
{
public:
    QHardwareAudioChannelHelper(const QString& hardwareId, int hardwareChannel, IfApp* app, IfTaskQueue* queue,
        IfHardwareManager* hardwareManager);
    ~QHardwareAudioChannelHelper() override;

    void registerHandlers() override;
    void releaseServices() override;
    IfAudioChannelService* service() const { return m_audioService.get(); }

private:
    QIfPtr<IfAudioChannelService> m_audioService;
};

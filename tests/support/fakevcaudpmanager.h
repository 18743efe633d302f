#pragma once

#include "callbacks/qobjectproxyobserver.h"
#include "vca/qvcachannelmessages.h"

#include <QtCore/QMap>

#include <mutex>

class IfApp;

// A server's UDP analytics manager "object.vca.udpManager..<device>" (any name the test gives),
// in-process and handled on the given queue, answering the four UDP analytics commands:
//   VcaUdpGetConfiguration: the analysed channels' records in the order last set, and the cameras
//     that can be analysed, in the order the test gave them;
//   VcaUdpSetChannels: the list becomes the whole analysed set; each record becomes its channel's
//     record (the channel's zones and rules stay);
//   VcaUdpGetChannelConfig: the channel's configuration exactly as last kept;
//   VcaUdpUpdateChannelConfig: record, zones and rules become the channel's configuration as sent.
// Where it must choose (the real manager's inner working is not given): a read of a channel that has
// no configuration and is not analysed fails with status 2; every request is kept for the test.
// setFailure makes one command fail with a status (1 = answer again); a failed command changes nothing.
class FakeVcaUdpManager
{
public:
    enum Command { GetConfiguration, SetChannels, GetChannelConfig, UpdateChannelConfig, CommandCount };

    FakeVcaUdpManager(IfApp* app, IfTaskQueue* queue, const QString& objectName, const QString& device);
    ~FakeVcaUdpManager();
    FakeVcaUdpManager(const FakeVcaUdpManager&) = delete;
    FakeVcaUdpManager& operator=(const FakeVcaUdpManager&) = delete;

    bool bind();
    void unbind();

    void setAvailable(const QList<QVcaUdpVideoChannel>& cameras);
    // As if set by VcaUdpSetChannels.
    void setChannels(const QList<QVcaUdpChannelInfo>& channels);
    QList<QVcaUdpChannelInfo> channels() const;
    void setChannelConfig(int videoChannel, const QVcaUdpGetChannelConfigRes& config);
    bool hasChannelConfig(int videoChannel) const;
    QVcaUdpGetChannelConfigRes channelConfig(int videoChannel) const;
    void setFailure(Command command, int status);

    int configurationReads() const;
    QList<int> channelReads() const; // the videoChannel of every VcaUdpGetChannelConfig
    QList<QVcaUdpSetChannelsReq> sets() const;
    QList<QVcaUdpUpdateChannelConfigReq> updates() const;
    // Every command received, in order, by registry name.
    QStringList log() const;

private:
    void onGetConfiguration(int, IfVcaUdpGetConfiguration* cmd);
    void onSetChannels(int, IfVcaUdpSetChannels* cmd);
    void onGetChannelConfig(int, IfVcaUdpGetChannelConfig* cmd);
    void onUpdateChannelConfig(int, IfVcaUdpUpdateChannelConfig* cmd);

    IfApp* m_app;
    QString m_name;
    mutable std::mutex m_mutex;
    QList<QVcaUdpVideoChannel> m_available;
    QList<int> m_analysed;
    QMap<int, QVcaUdpGetChannelConfigRes> m_configs;
    int m_failure[CommandCount] = { 1, 1, 1, 1 };
    int m_configurationReads = 0;
    QList<int> m_channelReads;
    QList<QVcaUdpSetChannelsReq> m_sets;
    QList<QVcaUdpUpdateChannelConfigReq> m_updates;
    QStringList m_log;

public:
    QObjectProxyObserver observer;
};

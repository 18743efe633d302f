#pragma once

#include "hardware/qhardwaremessages.h"
#include "ifunknown.h"
#include "callbacks/qobjectproxyobserver.h"

#include <QtCore/QString>
#include <QtCore/QStringList>

class IfApp;
class IfDeviceInfo;
class IfHardwareManager;
class IfSettings;
class IfTaskQueue;

// Publishes one channel of a device plugin (known by hardware id, channel type and the plugin's own
// channel number) as a channel of the hardware manager's device: it maps the channel to a device
// channel, binds an observer to that channel's engine object so that commands reach the plugin's
// handlers on the plugin's queue, publishes the channel's name, views and mask bit, and keeps the
// channel's settings group ("hardwareManager" / <type> / "channel<device channel>").
//
// Everything runs on the plugin's queue: the helper has no lock of its own. The plugin creates the
// helper, registers its handlers on proxy(), calls start, and calls stop before it deletes it.
class QHardwareChannelHelper : public QObjectProxyObserverFilter
{
public:
    QHardwareChannelHelper(const QString& hardwareId, const QString& channelType, int hardwareChannel, IfApp* app,
        IfTaskQueue* queue, IfHardwareManager* hardwareManager);
    QHardwareChannelHelper(const QHardwareChannelHelper&) = delete;
    QHardwareChannelHelper& operator=(const QHardwareChannelHelper&) = delete;

    // Consulted for every command a handler of proxy() accepts; the base blocks nothing.
    bool filter(IfCmdBase* cmd) override;
    ~QHardwareChannelHelper() override;
    // Maps, registers, connects and publishes the channel; true when it has a device channel. When
    // none can be had, every handler registered on proxy() so far is deleted.
    virtual bool start();
    // Withdraws the channel and deletes every handler of proxy(); the mapping stays.
    virtual void stop();
    virtual void loadSettings();
    virtual void registerHandlers();
    virtual void releaseServices();

    QObjectProxyObserver* proxy() { return &m_proxy; }
    // The engine name of the channel object; meaningful while started.
    QString channelObject() const;
    int deviceChannel() const { return m_deviceChannel; }
    bool isStarted() const { return m_deviceChannel != -1; }
    QString channelType() const { return m_channelType; }
    const QHardwareChannel& hardwareChannel() const { return m_channel; }
    // The channel's name in the device model.
    QString channelName() const;
    void setChannelName(const QString& name);

    // The views take effect at the next start.
    void setConfigView(const QString& name) { m_configView = name; }
    void setChannelConfigViewEnabled(bool on);
    void setLogViewEnabled(bool on);
    void setWebViewEnabled(bool on);
    void setPreferredDeviceChannel(int number) { m_preferredDeviceChannel = number; }
    void setNameEditable(bool on) { m_nameEditable = on; }

    // "channelName" of the settings, else the default name; empty unless editable and started.
    QString storedChannelName() const;
    // "<type letter><device channel + 1> <manufacturer> <model> <address>".
    QString defaultChannelName() const;
    // The name the device record's schema gives the hardware channel.
    QString schemaChannelName() const;
    // The own configuration view first, then the others once each.
    QStringList configViews() const;

    // Names longer than this are refused by HardwareSetChannelName.
    static constexpr int MaxNameLength = 256;

    void hardwareGetDevice(int, IfHardwareGetDevice* cmd);
    void hardwareGetChannelName(int, IfHardwareGetChannelName* cmd);
    void hardwareSetChannelName(int, IfHardwareSetChannelName* cmd);

protected:
    void setView(const QString& view, bool on);
    // Looks up an interface on the channel object; null when it has none.
    template <class I> QIfPtr<I> lookup() const
    {
        I* raw = nullptr;
        if (!objects() || !objects()->object(channelObject(), &raw) || !raw)
            return {};
        return QIfPtr<I>::adopt(raw);
    }
    IfObjectManager* objects() const;
    // Posts the system event of a state change of this channel: "on" starts it now, off ends it now.
    void postStateEvent(int severity, int type, bool on);
    // Binds the observer to the channel object; the result is not checked (a missing or taken object
    // leaves the channel's commands without a provider).
    void connectObserver();

    IfApp* const m_app;
    IfTaskQueue* const m_queue;
    IfHardwareManager* const m_hardwareManager;
    QIfPtr<IfSettings> m_settings;
    QObjectProxyObserver m_proxy;
    QIfPtr<IfDeviceInfo> m_device;
    int m_deviceChannel = -1;
    const QString m_channelType;
    QHardwareChannel m_channel;
    int m_preferredDeviceChannel = -1;
    bool m_nameEditable = false;
    QString m_configView;
    // In the order they were switched on: the channel's pages come in that order on every run.
    QStringList m_views;
};

#pragma once

#include "ifhardwaremanager.h"
#include "interfaces/ifplugin.h"
#include "callbacks/qcorecallback.h"
#include "tasks/qcoretask.h"
#include "qhardwarechannelmap.h"
#include "qhardwarecmdwait.h"

#include <QtCore/QHash>
#include <QtCore/QMap>

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class IfApp;
class IfDeviceInfo;
class IfMsg;
class IfMsgFilter;
class IfObjectProxy;
class IfObjectProxyService;
class QObjectProxyObserver;

// The plugin "HardwareManager": the registry of hardware categories, types, devices and channel
// states with which device plugins make their hardware known, and the persistent assignment of
// hardware channels to the channels of the local device. It serves the hardware-manager commands on
// the local device's "object.hardware" object, on "mainThread".
class QCorePluginHardwareManager : public IfPlugin, public IfHardwareManager
{
public:
    // maxCamCount: video device channels 0 to maxCamCount - 1 are usable. testConfig adds the
    // manager's configuration item to the device.
    QCorePluginHardwareManager(const QString& deviceId, qint32 maxCamCount, bool testConfig);
    ~QCorePluginHardwareManager() override;
    QCorePluginHardwareManager(const QCorePluginHardwareManager&) = delete;
    QCorePluginHardwareManager& operator=(const QCorePluginHardwareManager&) = delete;

    // How long a device plugin may take for a connect or disconnect, and for a discovery command.
    static constexpr qint64 ConnectTimeoutMsec = 10000;
    static constexpr qint64 DiscoveryTimeoutMsec = 60000;

    // The map is saved this long after the last automatic assignment, so that a burst is saved once.
    static constexpr qint64 SaveDelayMsec = 1000;

    bool queryInterface(const QGuid& iid, void** out) override;
    void destroy() override;

    // IfPlugin
    QString name() const override;
    bool init(IfApp* app, const QString& pluginPath) override;
    void start() override;
    void load() override;
    void save() override;
    void stop() override;
    void exit() override;

    // IfHardwareManager
    IfDeviceInfo* device() override;
    bool addHardwareCategory(const QHardwareCategoryInfo& category) override;
    QHardwareCategoryInfo hardwareCategory(const QString& id) const override;
    QList<QHardwareCategoryInfo> hardwareCategories() const override;
    QStringList hardwareTypeIds() const override;
    bool addHardwareType(const QHardwareType& type) override;
    bool delHardwareType(const QString& typeId) override;
    QHardwareType hardwareType(const QString& typeId) const override;
    QStringList hardwareDeviceIds() const override;
    bool addHardwareDevice(const QHardwareDeviceData& device) override;
    bool setHardwareDevice(const QHardwareDeviceData& device) override;
    bool delHardwareDevice(const QString& hardwareId) override;
    QHardwareDeviceData hardwareDevice(const QString& hardwareId) const override;
    QString newHardwareId(const QString& typeId) override;
    bool storeAdded(QString* refusal) override;
    void dropAdded(const QString& hardwareId) override;
    void setHardwareState(const QHardwareChannel& channel, const QHardwareState& state) override;
    void setHardwareState(const QString& hardwareId, const QHardwareState& state) override;
    QHardwareState hardwareState(const QString& hardwareId) const override;
    QHardwareState hardwareState(const QHardwareChannel& channel) const override;
    qint32 deviceChannel(const QString& channelType, const QString& hardwareId, qint32 hardwareChannel,
        qint32 preferred) override;
    qint32 deviceChannel(const QHardwareChannel& channel, qint32 preferred) override;
    QHardwareChannel hardwareChannel(const QString& channelType, qint32 deviceChannel) const override;
    QString noFreeChannelText(const QHardwareChannel& channel) const override;
    // The device channels an archive of this device keeps recordings under.
    QSet<qint32> archivedChannels(const QString& channelType) const;

    // The command handlers, on "mainThread".
    void hardwareCategoryList(int, IfHardwareCategoryList* cmd);
    void hardwareTypeList(int, IfHardwareTypeList* cmd);
    void hardwareDeviceList(int, IfHardwareDeviceList* cmd);
    void hardwareStateList(int, IfHardwareStateList* cmd);
    void hardwareRemove(int, IfHardwareRemove* cmd);
    void hardwareDiscoveryStart(int, IfHardwareDiscoveryStart* cmd);
    void hardwareDiscoveryCancel(int, IfHardwareDiscoveryCancel* cmd);
    void hardwareDiscoveryData(int, IfHardwareDiscoveryData* cmd);
    void hardwareChannelList(int, IfHardwareChannelList* cmd);
    void hardwareConnectChannel(int, IfHardwareConnectChannel* cmd);
    void hardwareDisconnectChannel(int, IfHardwareDisconnectChannel* cmd);
    void hardwareGetConnectedChannel(int, IfHardwareGetConnectedChannel* cmd);
    void unknownCmd(int, IfCmdBase* cmd);

private:
    // The part of init that runs under the lock: everything but binding to the object.
    bool initLocked(IfApp* app);
    struct Type
    {
        QHardwareType record;
        QIfPtr<IfObjectProxy> proxy; // null when the object lookup failed
    };

    // How the usable device channels of a type are held: by a device's channel, or (not by one) by
    // the recordings an archive keeps under the number.
    struct ChannelUse
    {
        qint32 usable = 0;
        int byDevices = 0;
        QList<qint32> byRecordings;
    };
    ChannelUse channelUse(const QString& channelType) const;
    // The warning when a hardware channel gets no device channel: which of the two holds them all.
    QString noChannelCause(const QString& channelType, const QString& hardwareId) const;
    // "C1, C3" of device channel numbers (the first 20).
    static QString channelNames(const QList<qint32>& numbers);
    // Logs the video numbers held by recordings when they changed since last said.
    void noteHeldChannels();
    // "<type>.<n>" -> "<type>"
    static QString typeOf(const QString& hardwareId);
    // n of "<prefix><n>"; -1 for another prefix, no number, or one that could not be followed.
    static qint32 numberOf(const QString& hardwareId, const QString& prefix);
    // Raises the last number handed out to the id's, of any type.
    void noteNumber(const QString& hardwareId);
    void saveLastNumber();
    bool isRegisteredTypeOf(const QString& hardwareId) const;
    QIfPtr<IfObjectProxy> typeProxy(const QString& hardwareId) const;
    void saveMap();
    // Writes the map and the last number; false with the refusal text when the file cannot take
    // them (no settings group: nothing to write, true).
    bool store(QString* refusal = nullptr);
    // Applies change to the map and stores it; a map the file cannot take is set back, in memory
    // and in the group, as the file keeps it, and false is answered with the refusal text.
    bool changeMap(const std::function<bool()>& change, QString* refusal);
    void deviceChanged(IfDeviceInfo* device, int flags);
    void postListNotify(const QString& hardwareId, const QString& operation);
    void postStateNotify(const QHardwareChannelState& state);
    bool post(IfMsg* message);
    void addBuiltInCategories();
    // The proxies of the types of a category (all types for an empty one), in type id order.
    QList<QIfPtr<IfObjectProxy>> categoryProxies(const QString& categoryId, bool all) const;
    // Sends a copy of a discovery command to each proxy; the original completes after the last answer.
    template <class Cmd> void fanOut(const QList<QIfPtr<IfObjectProxy>>& proxies, Cmd* cmd);
    // One step of a chain: sends HardwareConnect or HardwareDisconnect and calls next with its success.
    void sendConnect(const QIfPtr<IfObjectProxy>& proxy, const QString& hardwareId, bool connect,
        IfCmdBase* original, std::function<void(bool)> next);
    // Sends cmd and calls done when it completed or timed out, without blocking "mainThread".
    void forward(const QIfPtr<IfObjectProxy>& proxy, IfCmdBase* cmd, qint64 timeoutMsec, IfCmdBase* original,
        std::function<void(IfCmdBase*)> done);
    // Creates a fresh command of type I; null when the registry cannot.
    template <class I> QIfPtr<I> create() const;

    mutable std::recursive_mutex m_mutex;
    IfApp* m_app = nullptr;
    qint32 m_lastHardwareNumber = -1;
    QList<qint32> m_heldNoted;
    const QString m_deviceId;
    const qint32 m_maxCamCount;
    std::unique_ptr<QObjectProxyObserver> m_proxy;
    QIfPtr<IfObjectProxyService> m_service; // where the notifications go, while m_proxy is connected
    IfDeviceInfo* m_device = nullptr;
    QIfPtr<IfMsgFilter> m_filter;
    QMap<QString, QHardwareCategoryInfo> m_categories;
    QMap<QString, Type> m_types;
    QMap<QString, QHardwareDeviceData> m_devices;
    QHash<QString, QHardwareChannelState> m_states;
    QHash<QGuid, QString> m_hardwareCmd; // command interface -> type id
    QHardwareChannelMap m_map;
    std::unique_ptr<QCoreCallback> m_deviceCallback;
    std::unique_ptr<QCoreTask> m_saveTask;
    std::vector<QIfPtr<QHardwareCmdWait>> m_waits; // forwarded commands not finished yet
    const bool m_testConfig;
};

#pragma once

#include "interfaces/ifplugin.h"
#include "motionsearch/qmotionsearchmessages.h"

#include <QtCore/QHash>
#include <QtCore/QString>

class IfApp;
class IfArchiveStorage;
class IfDeviceInfo;
class IfFrameMetadataDevice;
class IfSettings;
class QMotionFastSearchChannel;
class QMotionSearchState;
class QObjectProxyObserver;
class QThreadPoolQueue;

// The engine plugin that searches recorded video for motion: "object.motionSearch" of the local
// device starts a search of one camera's recording over a time range (one at a time, on the task
// pool), answers its progress and results and cancels it; administrators keep the cameras whose
// live motion is stored with the recording for fast searches ("motionDataChannels"), which needs
// the frame metadata plugin "CorePluginMetadata".
class QCorePluginMotionSearch final : public IfPlugin
{
public:
    static constexpr const char* ObjectName = "object.motionSearch";
    static constexpr const char* Right = "motionSearch";
    static constexpr const char* SettingsGroup = "MotionSearch";
    static constexpr const char* ChannelsKey = "motionDataChannels";
    static constexpr const char* MetadataPlugin = "CorePluginMetadata";

    // A null storage is looked up at each start (the "Archive" plugin, then "ArchiveFile").
    QCorePluginMotionSearch(const QString& deviceId, IfArchiveStorage* storage);
    ~QCorePluginMotionSearch() override;
    QCorePluginMotionSearch(const QCorePluginMotionSearch&) = delete;
    QCorePluginMotionSearch& operator=(const QCorePluginMotionSearch&) = delete;

    bool queryInterface(const QGuid& iid, void** out) override;
    void destroy() override { delete this; }
    QString name() const override { return QStringLiteral("CorePluginMotionSearch"); }
    bool init(IfApp* app, const QString& pluginPath) override;
    void start() override;
    void load() override;
    void save() override;
    void stop() override;
    void exit() override { }

    QMotionSearchState* state() const { return m_state; }

private:
    void startSearch(int, IfMotionSearchStart* cmd);
    void cancelSearch(int, IfMotionSearchCancel* cmd);
    void getSearchState(int, IfMotionSearchGetState* cmd);
    void addFastSearchChannel(int, IfMotionSearchAddMetaChannel* cmd);
    void delFastSearchChannel(int, IfMotionSearchDelMetaChannel* cmd);
    void getFastSearchChannels(int, IfMotionSearchGetMetaChannels* cmd);

    bool mayAccessSearch(const QString& id, IfMsgBase* cmd) const;
    void addMetaChannel(int camera);
    void removeMetaChannel(int camera);
    void loadMetaChannels();
    // Stores the fast search channels as cameras before they change; a list the file cannot take
    // refuses cmd with why.
    bool storeMetaChannels(QList<int> cameras, IfCmdBase* cmd);
    IfArchiveStorage* findStorage() const;

    IfApp* m_app = nullptr;
    IfArchiveStorage* m_storage;
    QMotionSearchState* m_state = nullptr;
    const QString m_deviceId;
    IfDeviceInfo* m_device = nullptr;
    QObjectProxyObserver* m_proxy = nullptr;
    QThreadPoolQueue* m_queue = nullptr;
    IfSettings* m_settings = nullptr;
    IfFrameMetadataDevice* m_metaDevice = nullptr;
    QHash<int, QMotionFastSearchChannel*> m_metaChannels;
};

#include "qgeneralmessages.h"

#include "qcmd.h"
#include "qint32mapcodec.h"
#include "qioallocator.h"
#include "qmsg.h"
#include "qrecordcodec.h"

#include <memory>
#include <vector>

Q_RECORD_FAMILY("general_messages")

Q_DEFINE_RECORD(QPtzRequest)
Q_DEFINE_RECORD(QPtzMove)
Q_DEFINE_RECORD(QPtzZoom)
Q_DEFINE_RECORD(QPtzMoveZoom)
Q_DEFINE_RECORD(QPtzFocus)
Q_DEFINE_RECORD(QPtzIris)
Q_DEFINE_RECORD(QPtzAbsoluteMove)
Q_DEFINE_RECORD(QPtzAbsoluteZoom)
Q_DEFINE_RECORD(QPtzAbsoluteFocus)
Q_DEFINE_RECORD(QPtzRelativeMove)
Q_DEFINE_RECORD(QPtzCenterOnPos)
Q_DEFINE_RECORD(QPtzAutopanReq)
Q_DEFINE_RECORD(QPtzSendAuxCommand)
Q_DEFINE_RECORD(QPtzResponse)
Q_DEFINE_RECORD(QPtzPresetSave)
Q_DEFINE_RECORD(QPtzPresetRecall)
Q_DEFINE_RECORD(QPtzSetPresetName)
Q_DEFINE_RECORD(QPtzDelPresetName)
Q_DEFINE_RECORD(QPtzSetHomePos)
Q_DEFINE_RECORD(QPtzGotoHomePos)
Q_DEFINE_RECORD(QPtzStartPresetTour)
Q_DEFINE_RECORD(QPtzStopPresetTour)
Q_DEFINE_RECORD(QPtzCmdListItem)
Q_DEFINE_RECORD(QPtzPresetListData)
Q_DEFINE_RECORD(QPtzCmdListData)
Q_DEFINE_RECORD(QPtzAutopanData)

Q_DEFINE_RECORD(QOutputNotifyData)
Q_DEFINE_RECORD(QInputNotifyData)
Q_DEFINE_RECORD(QUserPresenceData)
Q_DEFINE_RECORD(QOutputSetReq)
Q_DEFINE_RECORD(QOutputSetRes)
Q_DEFINE_RECORD(QSnapshotGetRequest)
Q_DEFINE_RECORD(QSnapshotGetResponse)
Q_DEFINE_RECORD(QInputGetStateReq)
Q_DEFINE_RECORD(QOutputGetStateReq)
Q_DEFINE_RECORD(QInputGetStateRes)
Q_DEFINE_RECORD(QOutputGetStateRes)
Q_DEFINE_RECORD(QOutputConfigGetReq)
Q_DEFINE_RECORD(QOutputConfigGetRes)
Q_DEFINE_RECORD(QOutputConfigSetReq)
Q_DEFINE_RECORD(QOutputConfigSetRes)
Q_DEFINE_RECORD(QOutputActivateReq)
Q_DEFINE_RECORD(QOutputActivateRes)
Q_DEFINE_RECORD(QInputConfigSetReq)
Q_DEFINE_RECORD(QInputConfigSetRes)
Q_DEFINE_RECORD(QInputConfigGetReq)
Q_DEFINE_RECORD(QInputConfigGetRes)

Q_DEFINE_RECORD(QAudioBackData)
Q_DEFINE_RECORD(QAudioBackSessionData)
Q_DEFINE_RECORD(QAudioBackAddSoundReq)
Q_DEFINE_RECORD(QAudioBackGetSoundReq)
Q_DEFINE_RECORD(QAudioBackGetSoundRes)
Q_DEFINE_RECORD(QAudioBackRemoveSoundReq)
Q_DEFINE_RECORD(QAudioBackPlaySoundReq)
Q_DEFINE_RECORD(QAudioBackGetSoundsRes)
Q_DEFINE_RECORD(QAudioBackDataRes)
Q_DEFINE_RECORD(QAudioBackAddSoundRes)
Q_DEFINE_RECORD(QAudioBackRemoveSoundRes)
Q_DEFINE_RECORD(QAudioBackPlaySoundRes)
Q_DEFINE_RECORD(QAudioBackPlayBeepRes)
Q_DEFINE_RECORD(QAudioBackGetSoundsReq)
Q_DEFINE_RECORD(QAudioBackPlayBeepReq)
Q_DEFINE_RECORD(QAudioGetDevicesReq)
Q_DEFINE_RECORD(QAudioSetDeviceRes)
Q_DEFINE_RECORD(QAudioGetDeviceReq)
Q_DEFINE_RECORD(QAudioGetVolumeReq)
Q_DEFINE_RECORD(QAudioSetVolumeRes)
Q_DEFINE_RECORD(QAudioGetAudioChannelReq)
Q_DEFINE_RECORD(QAudioSetAudioChannelRes)
Q_DEFINE_RECORD(QAudioSetPlayedChannelsRes)
Q_DEFINE_RECORD(QAudioEnablePlayedChannelsRes)
Q_DEFINE_RECORD(QAudioGetPlayedChannelsReq)
Q_DEFINE_RECORD(QAudioSetMutedRes)
Q_DEFINE_RECORD(QAudioGetMutedReq)
Q_DEFINE_RECORD(QAudioMicrophoneGetLocalPlayConfigReq)
Q_DEFINE_RECORD(QAudioMicrophoneSetLocalPlayEnabledRes)
Q_DEFINE_RECORD(QAudioGetDevicesRes)
Q_DEFINE_RECORD(QAudioSetDeviceReq)
Q_DEFINE_RECORD(QAudioGetDeviceRes)
Q_DEFINE_RECORD(QAudioSetVolumeReq)
Q_DEFINE_RECORD(QAudioGetVolumeRes)
Q_DEFINE_RECORD(QAudioSetAudioChannelReq)
Q_DEFINE_RECORD(QAudioGetAudioChannelRes)
Q_DEFINE_RECORD(QAudioSetPlayedChannelsReq)
Q_DEFINE_RECORD(QAudioEnablePlayedChannelsReq)
Q_DEFINE_RECORD(QAudioGetPlayedChannelsRes)
Q_DEFINE_RECORD(QAudioPlayedChannelsData)
Q_DEFINE_RECORD(QAudioSetMutedReq)
Q_DEFINE_RECORD(QAudioGetMutedRes)
Q_DEFINE_RECORD(QAudioMicrophoneSetLocalPlayEnabledReq)
Q_DEFINE_RECORD(QAudioMicrophoneGetLocalPlayConfigRes)
Q_DEFINE_RECORD(QAudioPlaybackSettingsData)

Q_DEFINE_MSG(PtzPresetListState)
Q_DEFINE_MSG(PtzCmdListState)
Q_DEFINE_MSG(PtzAutopanState)
Q_DEFINE_MSG(OutputNotify)
Q_DEFINE_MSG(InputNotify)
Q_DEFINE_MSG(AudioBackDataMsg)
Q_DEFINE_MSG(AudioBackSessionStateNotify)
Q_DEFINE_MSG(AudioPlayedChannelsNotify)
Q_DEFINE_MSG(AudioPlaybackSettings)
Q_DEFINE_MSG(UserPresenceMsg)
// The second query of "SetOutput" tells switching on from switching off.
Q_DEFINE_CMD_AUDIT(SetOutput, 2, request.on ? 1 : 0)
Q_DEFINE_CMD(PtzCmd, 0)
Q_DEFINE_CMD(PtzMoveCmd, 0)
Q_DEFINE_CMD(PtzZoomCmd, 0)
Q_DEFINE_CMD(PtzMoveZoomCmd, 0)
Q_DEFINE_CMD(PtzFocusCmd, 0)
Q_DEFINE_CMD(PtzIrisCmd, 0)
Q_DEFINE_CMD(PtzPresetSaveCmd, 1)
Q_DEFINE_CMD(PtzPresetRecallCmd, 0)
Q_DEFINE_CMD(PtzSetPresetNameCmd, 1)
Q_DEFINE_CMD(PtzDelPresetNameCmd, 1)
Q_DEFINE_CMD(PtzAbsoluteMoveCmd, 0)
Q_DEFINE_CMD(PtzCenterOnPosCmd, 0)
Q_DEFINE_CMD(PtzRelativeMoveCmd, 0)
Q_DEFINE_CMD(PtzAbsoluteZoomCmd, 0)
Q_DEFINE_CMD(PtzAbsoluteFocusCmd, 0)
Q_DEFINE_CMD(PtzSetHomePositionCmd, 1)
Q_DEFINE_CMD(PtzGotoHomePositionCmd, 0)
Q_DEFINE_CMD(PtzStartPresetTourCmd, 0)
Q_DEFINE_CMD(PtzStopPresetTourCmd, 0)
Q_DEFINE_CMD(PtzSendAuxCommandCmd, 0)
Q_DEFINE_CMD(PtzAutopanCmd, 0)
Q_DEFINE_CMD(SnapshotGet, 0)
Q_DEFINE_CMD(InputGetState, 0)
Q_DEFINE_CMD(OutputGetState, 0)
Q_DEFINE_CMD(OutputConfigGet, 0)
Q_DEFINE_CMD(OutputConfigSet, 1)
Q_DEFINE_CMD(OutputActivate, 0)
Q_DEFINE_CMD(InputConfigSet, 0)
Q_DEFINE_CMD(InputConfigGet, 0)
Q_DEFINE_CMD(AudioBackDataCmd, 0)
Q_DEFINE_CMD(AudioBackGetSounds, 0)
Q_DEFINE_CMD(AudioBackAddSound, 1)
Q_DEFINE_CMD(AudioBackGetSound, 0)
Q_DEFINE_CMD(AudioBackRemoveSound, 1)
Q_DEFINE_CMD(AudioBackPlaySound, 0)
Q_DEFINE_CMD(AudioGetDevices, 0)
Q_DEFINE_CMD(AudioSetDevice, 1)
Q_DEFINE_CMD(AudioGetDevice, 0)
Q_DEFINE_CMD(AudioGetVolume, 0)
Q_DEFINE_CMD(AudioSetVolume, 0)
Q_DEFINE_CMD(AudioGetAudioChannel, 0)
Q_DEFINE_CMD(AudioSetAudioChannel, 0)
Q_DEFINE_CMD(AudioSetPlayedChannels, 0)
Q_DEFINE_CMD(AudioEnablePlayedChannels, 0)
Q_DEFINE_CMD(AudioGetPlayedChannels, 0)
Q_DEFINE_CMD(AudioSetMuted, 0)
Q_DEFINE_CMD(AudioGetMuted, 0)
Q_DEFINE_CMD(AudioBackPlayBeep, 0)
Q_DEFINE_CMD(AudioMicrophoneGetLocalPlayConfig, 0)
Q_DEFINE_CMD(AudioMicrophoneSetLocalPlayEnabled, 1)

namespace {

// Takes the registrations of the channel-state pair so that they can be passed on at their own
// places in the family's order.
class QHeldRegistrations final : public IfIoManager
{
public:
    struct Entry
    {
        QGuid iid;
        QByteArray name;
        std::unique_ptr<IfIoAllocator> allocator;
    };

    bool queryInterface(const QGuid&, void** out) override
    {
        if (out)
            *out = nullptr;
        return false;
    }
    QByteArrayList names() const override
    {
        QByteArrayList list;
        for (const Entry& e : m_entries)
            list << e.name;
        return list;
    }
    void add(const QGuid& iid, const char* name, IfIoAllocator* allocator) override
    {
        m_entries.push_back({ iid, QByteArray(name), std::unique_ptr<IfIoAllocator>(allocator) });
    }
    bool create(const char*, IfMsgBase** out) override
    {
        if (out)
            *out = nullptr;
        return false;
    }
    bool create(const QGuid&, IfMsgBase** out) override
    {
        if (out)
            *out = nullptr;
        return false;
    }

    // Hands the allocator registered under name on to manager (which then owns it).
    void passOn(IfIoManager* manager, const char* name)
    {
        for (Entry& e : m_entries)
            if (e.name == name && e.allocator) {
                manager->add(e.iid, e.name.constData(), e.allocator.release());
                return;
            }
    }

private:
    std::vector<Entry> m_entries;
};

} // namespace

void registerGeneralMessages(IfIoManager* manager)
{
    if (!manager)
        return;
    QHeldRegistrations channelState;
    registerChannelStateMessages(&channelState);
    channelState.passOn(manager, "InitObjectStateMsg");
    qRegisterMessages<QPtzPresetListState, QPtzCmdListState, QPtzAutopanState>(manager);
    channelState.passOn(manager, "ChannelStateNotify");
    qRegisterMessages<QOutputNotify, QInputNotify, QAudioBackDataMsg, QAudioBackSessionStateNotify,
        QAudioPlayedChannelsNotify, QAudioPlaybackSettings, QUserPresenceMsg, QSetOutput, QPtzCmd,
        QPtzMoveCmd, QPtzZoomCmd, QPtzMoveZoomCmd, QPtzFocusCmd, QPtzIrisCmd, QPtzPresetSaveCmd,
        QPtzPresetRecallCmd, QPtzSetPresetNameCmd, QPtzDelPresetNameCmd, QPtzAbsoluteMoveCmd,
        QPtzCenterOnPosCmd, QPtzRelativeMoveCmd, QPtzAbsoluteZoomCmd, QPtzAbsoluteFocusCmd,
        QPtzSetHomePositionCmd, QPtzGotoHomePositionCmd, QPtzStartPresetTourCmd, QPtzStopPresetTourCmd,
        QPtzSendAuxCommandCmd, QPtzAutopanCmd, QSnapshotGet, QInputGetState, QOutputGetState,
        QOutputConfigGet, QOutputConfigSet, QOutputActivate, QInputConfigSet, QInputConfigGet,
        QAudioBackDataCmd, QAudioBackGetSounds, QAudioBackAddSound, QAudioBackGetSound, QAudioBackRemoveSound,
        QAudioBackPlaySound, QAudioGetDevices, QAudioSetDevice, QAudioGetDevice, QAudioGetVolume,
        QAudioSetVolume, QAudioGetAudioChannel, QAudioSetAudioChannel, QAudioSetPlayedChannels,
        QAudioEnablePlayedChannels, QAudioGetPlayedChannels, QAudioSetMuted, QAudioGetMuted,
        QAudioBackPlayBeep, QAudioMicrophoneGetLocalPlayConfig, QAudioMicrophoneSetLocalPlayEnabled>(manager);
}

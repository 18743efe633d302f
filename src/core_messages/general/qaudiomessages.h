#pragma once

// The audio back channel (talking to a loudspeaker at a camera: audio data, its sessions, the
// channel's sound clips, a test beep) and the workstation's local audio player and microphone. XML
// prefix "general_messages".

#include "qmessageclass.h"
#include "qrecord.h"

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

// Data of "AudioBackDataMsg" and request of "AudioBackDataCmd": both carry the same body.
struct QAudioBackData
{
    qint32 maxBufferSize = 0; // what the receiver should allow for the stream
    qint32 frequency = 0; // Hz
    qint32 codec = 0; // media frame codec; 0 for stored clips
    QString sessionId;
    QByteArray data;

    Q_DECLARE_RECORD(QAudioBackData)
    template <class V> void fields(V& v)
    {
        v("maxBufferSize", maxBufferSize), v("frequency", frequency), v("codec", codec),
            v("sessionId", sessionId), v("data", data);
    }
};

struct QAudioBackSessionData
{
    QStringList sessions;
    QStringList users;
    qint32 state = 0; // as the channel's provider reports it

    Q_DECLARE_RECORD(QAudioBackSessionData)
    template <class V> void fields(V& v) { v("sessions", sessions), v("users", users), v("state", state); }
};

struct QAudioBackAddSoundReq
{
    QString name; // unique within the channel
    QByteArray data;
    qint32 frequency = 0;

    Q_DECLARE_RECORD(QAudioBackAddSoundReq)
    template <class V> void fields(V& v) { v("name", name), v("data", data), v("frequency", frequency); }
};

struct QAudioBackGetSoundReq
{
    QString name;

    Q_DECLARE_RECORD(QAudioBackGetSoundReq)
    template <class V> void fields(V& v) { v("name", name); }
};

struct QAudioBackGetSoundRes
{
    QString name;
    QByteArray data;
    qint32 frequency = 0;

    Q_DECLARE_RECORD(QAudioBackGetSoundRes)
    template <class V> void fields(V& v) { v("name", name), v("data", data), v("frequency", frequency); }
};

struct QAudioBackRemoveSoundReq
{
    QString name;

    Q_DECLARE_RECORD(QAudioBackRemoveSoundReq)
    template <class V> void fields(V& v) { v("name", name); }
};

struct QAudioBackPlaySoundReq
{
    QString name;

    Q_DECLARE_RECORD(QAudioBackPlaySoundReq)
    template <class V> void fields(V& v) { v("name", name); }
};

struct QAudioBackGetSoundsRes
{
    QStringList sounds;

    Q_DECLARE_RECORD(QAudioBackGetSoundsRes)
    template <class V> void fields(V& v) { v("sounds", sounds); }
};

struct QAudioBackDataRes
{
    Q_DECLARE_RECORD(QAudioBackDataRes)
    template <class V> void fields(V&) { }
};

struct QAudioBackAddSoundRes
{
    Q_DECLARE_RECORD(QAudioBackAddSoundRes)
    template <class V> void fields(V&) { }
};

struct QAudioBackRemoveSoundRes
{
    Q_DECLARE_RECORD(QAudioBackRemoveSoundRes)
    template <class V> void fields(V&) { }
};

struct QAudioBackPlaySoundRes
{
    Q_DECLARE_RECORD(QAudioBackPlaySoundRes)
    template <class V> void fields(V&) { }
};

struct QAudioBackPlayBeepRes
{
    Q_DECLARE_RECORD(QAudioBackPlayBeepRes)
    template <class V> void fields(V&) { }
};

struct QAudioBackGetSoundsReq
{
    Q_DECLARE_RECORD(QAudioBackGetSoundsReq)
    template <class V> void fields(V&) { }
};

struct QAudioBackPlayBeepReq
{
    Q_DECLARE_RECORD(QAudioBackPlayBeepReq)
    template <class V> void fields(V&) { }
};

struct QAudioGetDevicesReq
{
    Q_DECLARE_RECORD(QAudioGetDevicesReq)
    template <class V> void fields(V&) { }
};

struct QAudioSetDeviceRes
{
    Q_DECLARE_RECORD(QAudioSetDeviceRes)
    template <class V> void fields(V&) { }
};

struct QAudioGetDeviceReq
{
    Q_DECLARE_RECORD(QAudioGetDeviceReq)
    template <class V> void fields(V&) { }
};

struct QAudioGetVolumeReq
{
    Q_DECLARE_RECORD(QAudioGetVolumeReq)
    template <class V> void fields(V&) { }
};

struct QAudioSetVolumeRes
{
    Q_DECLARE_RECORD(QAudioSetVolumeRes)
    template <class V> void fields(V&) { }
};

struct QAudioGetAudioChannelReq
{
    Q_DECLARE_RECORD(QAudioGetAudioChannelReq)
    template <class V> void fields(V&) { }
};

struct QAudioSetAudioChannelRes
{
    Q_DECLARE_RECORD(QAudioSetAudioChannelRes)
    template <class V> void fields(V&) { }
};

struct QAudioSetPlayedChannelsRes
{
    Q_DECLARE_RECORD(QAudioSetPlayedChannelsRes)
    template <class V> void fields(V&) { }
};

struct QAudioEnablePlayedChannelsRes
{
    Q_DECLARE_RECORD(QAudioEnablePlayedChannelsRes)
    template <class V> void fields(V&) { }
};

struct QAudioGetPlayedChannelsReq
{
    Q_DECLARE_RECORD(QAudioGetPlayedChannelsReq)
    template <class V> void fields(V&) { }
};

struct QAudioSetMutedRes
{
    Q_DECLARE_RECORD(QAudioSetMutedRes)
    template <class V> void fields(V&) { }
};

struct QAudioGetMutedReq
{
    Q_DECLARE_RECORD(QAudioGetMutedReq)
    template <class V> void fields(V&) { }
};

struct QAudioMicrophoneGetLocalPlayConfigReq
{
    Q_DECLARE_RECORD(QAudioMicrophoneGetLocalPlayConfigReq)
    template <class V> void fields(V&) { }
};

struct QAudioMicrophoneSetLocalPlayEnabledRes
{
    Q_DECLARE_RECORD(QAudioMicrophoneSetLocalPlayEnabledRes)
    template <class V> void fields(V&) { }
};

struct QAudioGetDevicesRes
{
    QStringList devices;

    Q_DECLARE_RECORD(QAudioGetDevicesRes)
    template <class V> void fields(V& v) { v("devices", devices); }
};

struct QAudioSetDeviceReq
{
    QString device;

    Q_DECLARE_RECORD(QAudioSetDeviceReq)
    template <class V> void fields(V& v) { v("device", device); }
};

struct QAudioGetDeviceRes
{
    QString device;

    Q_DECLARE_RECORD(QAudioGetDeviceRes)
    template <class V> void fields(V& v) { v("device", device); }
};

struct QAudioSetVolumeReq
{
    qint32 volume = 0; // percent

    Q_DECLARE_RECORD(QAudioSetVolumeReq)
    template <class V> void fields(V& v) { v("volume", volume); }
};

struct QAudioGetVolumeRes
{
    qint32 volume = 0;

    Q_DECLARE_RECORD(QAudioGetVolumeRes)
    template <class V> void fields(V& v) { v("volume", volume); }
};

struct QAudioSetAudioChannelReq
{
    QString channelId; // empty: not routed
    QString sessionId;
    qint32 mode = 0; // 0 live talk, 1 follows the back channel's sessions

    Q_DECLARE_RECORD(QAudioSetAudioChannelReq)
    template <class V> void fields(V& v)
    {
        v("channelId", channelId), v("sessionId", sessionId), v("mode", mode);
    }
};

struct QAudioGetAudioChannelRes
{
    QString channelId; // empty: not routed
    QString sessionId;
    qint32 mode = 0; // 0 live talk, 1 follows the back channel's sessions

    Q_DECLARE_RECORD(QAudioGetAudioChannelRes)
    template <class V> void fields(V& v)
    {
        v("channelId", channelId), v("sessionId", sessionId), v("mode", mode);
    }
};

struct QAudioSetPlayedChannelsReq
{
    QStringList channelIds;

    Q_DECLARE_RECORD(QAudioSetPlayedChannelsReq)
    template <class V> void fields(V& v) { v("channelIds", channelIds); }
};

struct QAudioEnablePlayedChannelsReq
{
    QStringList channelIds;
    bool enabled = false; // false removes them

    Q_DECLARE_RECORD(QAudioEnablePlayedChannelsReq)
    template <class V> void fields(V& v) { v("channelIds", channelIds), v("enabled", enabled); }
};

struct QAudioGetPlayedChannelsRes
{
    QStringList channelIds;
    bool muted = false;

    Q_DECLARE_RECORD(QAudioGetPlayedChannelsRes)
    template <class V> void fields(V& v) { v("channelIds", channelIds), v("muted", muted); }
};

struct QAudioPlayedChannelsData
{
    QStringList channelIds;
    bool muted = false;

    Q_DECLARE_RECORD(QAudioPlayedChannelsData)
    template <class V> void fields(V& v) { v("channelIds", channelIds), v("muted", muted); }
};

struct QAudioSetMutedReq
{
    bool muted = false;

    Q_DECLARE_RECORD(QAudioSetMutedReq)
    template <class V> void fields(V& v) { v("muted", muted); }
};

struct QAudioGetMutedRes
{
    bool muted = false;

    Q_DECLARE_RECORD(QAudioGetMutedRes)
    template <class V> void fields(V& v) { v("muted", muted); }
};

struct QAudioMicrophoneSetLocalPlayEnabledReq
{
    bool enabled = false;

    Q_DECLARE_RECORD(QAudioMicrophoneSetLocalPlayEnabledReq)
    template <class V> void fields(V& v) { v("enabled", enabled); }
};

struct QAudioMicrophoneGetLocalPlayConfigRes
{
    bool enabled = false;

    Q_DECLARE_RECORD(QAudioMicrophoneGetLocalPlayConfigRes)
    template <class V> void fields(V& v) { v("enabled", enabled); }
};

// A video channel's automatic audio playback.
struct QAudioPlaybackSettingsData
{
    QList<qint32> audioChannels; // numbers on the video channel's device
    bool enabled = true; // with no numbers: play the video channel's own number

    Q_DECLARE_RECORD(QAudioPlaybackSettingsData)
    template <class V> void fields(V& v) { v("audioChannels", audioChannels), v("enabled", enabled); }
};

Q_DECLARE_MSG(AudioBackDataMsg, "{CBBC0671-EE68-4F69-A690-819C31FF7C45}", QAudioBackData)
Q_DECLARE_MSG(AudioBackSessionStateNotify, "{F4C560BB-83ED-40E5-B8AA-9C2E157BADCD}", QAudioBackSessionData)
Q_DECLARE_CMD(AudioBackDataCmd, "{026D5BEF-6CC8-494F-A452-F23C0664CFBC}", QAudioBackData, QAudioBackDataRes)
Q_DECLARE_CMD(AudioBackGetSounds, "{4CBA1E65-3896-4D3D-AEE5-487794F16071}", QAudioBackGetSoundsReq,
    QAudioBackGetSoundsRes)
Q_DECLARE_CMD(
    AudioBackAddSound, "{071BBC17-9442-4843-BBBC-6CC23CF7E2EE}", QAudioBackAddSoundReq, QAudioBackAddSoundRes)
Q_DECLARE_CMD(
    AudioBackGetSound, "{9CA7DCA2-EBE6-490A-BFF4-43547CFD41F2}", QAudioBackGetSoundReq, QAudioBackGetSoundRes)
Q_DECLARE_CMD(AudioBackRemoveSound, "{311DFE80-E772-42A3-B5D6-96243F447099}", QAudioBackRemoveSoundReq,
    QAudioBackRemoveSoundRes)
Q_DECLARE_CMD(AudioBackPlaySound, "{4E947D27-B2A2-44E3-8593-0AC4CBD26D8A}", QAudioBackPlaySoundReq,
    QAudioBackPlaySoundRes)
Q_DECLARE_CMD(
    AudioBackPlayBeep, "{C5C2308D-4A69-448E-8CDF-3D9930CF4958}", QAudioBackPlayBeepReq, QAudioBackPlayBeepRes)
Q_DECLARE_MSG(AudioPlayedChannelsNotify, "{BCB0DB45-786E-481B-9340-62F9924D244D}", QAudioPlayedChannelsData)
Q_DECLARE_MSG(AudioPlaybackSettings, "{DB4B03B0-D11B-4D1B-A70C-59AA1C907F17}", QAudioPlaybackSettingsData)
Q_DECLARE_CMD(
    AudioGetDevices, "{F7215E9E-FB90-4801-9A71-4122637BF271}", QAudioGetDevicesReq, QAudioGetDevicesRes)
Q_DECLARE_CMD(
    AudioSetDevice, "{01F020A8-33B1-46F7-8C19-2FF280E0E776}", QAudioSetDeviceReq, QAudioSetDeviceRes)
Q_DECLARE_CMD(
    AudioGetDevice, "{34599CEA-E73D-45EA-A9B9-8E3271C69EAD}", QAudioGetDeviceReq, QAudioGetDeviceRes)
Q_DECLARE_CMD(
    AudioGetVolume, "{4FF8E951-57EB-4B64-AD67-1568D24F886D}", QAudioGetVolumeReq, QAudioGetVolumeRes)
Q_DECLARE_CMD(
    AudioSetVolume, "{2DEB0175-1D10-4D91-92CA-F3E34EF1C956}", QAudioSetVolumeReq, QAudioSetVolumeRes)
Q_DECLARE_CMD(AudioGetAudioChannel, "{7D3467A6-8E27-4C43-9229-044DDDB22632}", QAudioGetAudioChannelReq,
    QAudioGetAudioChannelRes)
Q_DECLARE_CMD(AudioSetAudioChannel, "{CBFA0560-F93D-4CE0-A846-6C0066F6AD1E}", QAudioSetAudioChannelReq,
    QAudioSetAudioChannelRes)
Q_DECLARE_CMD(AudioSetPlayedChannels, "{208B6909-F0DA-4D14-8ED4-4665EBF294D2}", QAudioSetPlayedChannelsReq,
    QAudioSetPlayedChannelsRes)
Q_DECLARE_CMD(AudioEnablePlayedChannels, "{83DA6B51-540E-4A9B-B46D-98BC2220CE9C}",
    QAudioEnablePlayedChannelsReq, QAudioEnablePlayedChannelsRes)
Q_DECLARE_CMD(AudioGetPlayedChannels, "{D6DADCDB-58AB-4C03-88A1-094A817FC5F6}", QAudioGetPlayedChannelsReq,
    QAudioGetPlayedChannelsRes)
Q_DECLARE_CMD(AudioSetMuted, "{73B41E10-4A3F-44FD-BEA4-8168A58FD078}", QAudioSetMutedReq, QAudioSetMutedRes)
Q_DECLARE_CMD(AudioGetMuted, "{0396DE0B-B967-46AB-8383-10B20B470B9E}", QAudioGetMutedReq, QAudioGetMutedRes)
Q_DECLARE_CMD(AudioMicrophoneGetLocalPlayConfig, "{02F36D86-689E-44D6-800D-567982B3680E}",
    QAudioMicrophoneGetLocalPlayConfigReq, QAudioMicrophoneGetLocalPlayConfigRes)
Q_DECLARE_CMD(AudioMicrophoneSetLocalPlayEnabled, "{08322A0E-2CA7-4DD2-BE76-7B42F1AC8ACD}",
    QAudioMicrophoneSetLocalPlayEnabledReq, QAudioMicrophoneSetLocalPlayEnabledRes)

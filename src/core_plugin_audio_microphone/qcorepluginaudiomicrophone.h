#pragma once

#include "core_plugin_audio_player/qaudiothreadplugin.h"
#include "qaudiomicrophoneobject.h"

// The engine plugin "AudioMicrophone": the microphone object on "audioThread".
class QCorePluginAudioMicrophone : public QAudioThreadPlugin<QAudioMicrophoneObject>
{
public:
    QCorePluginAudioMicrophone(const QString& deviceId, int channelNumber, bool publishToDevice = false)
        : QAudioThreadPlugin(deviceId, channelNumber, publishToDevice)
    {
    }

    QString name() const override { return QStringLiteral("AudioMicrophone"); }
};

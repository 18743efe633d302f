#pragma once

#include "qaudioplayerobject.h"
#include "qaudiothreadplugin.h"

// The engine plugin "AudioPlayer": the local audio player object on "audioThread".
class QCorePluginAudioPlayer : public QAudioThreadPlugin<QAudioPlayerObject>
{
public:
    QCorePluginAudioPlayer(const QString& deviceId, int channelNumber, bool publishToDevice = false)
        : QAudioThreadPlugin(deviceId, channelNumber, publishToDevice)
    {
    }

    QString name() const override { return QStringLiteral("AudioPlayer"); }
};

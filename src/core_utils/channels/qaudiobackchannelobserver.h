#pragma once

#include "interfaces/ifaudiobackchannel.h"
#include "callbacks/qobjectproxyobserver.h"

#include <mutex>

class IfMsg;

// Attaches the provider of a device's loudspeaker to an audio back channel object; the provider
// works with both faces of the channel.
class QAudioBackChannelObserver : public QObjectProxyObserver
{
public:
    explicit QAudioBackChannelObserver(IfTaskQueue* queue, const QString& device = QString(), int key = 0);
    ~QAudioBackChannelObserver() override;

    bool disconnect() override;
    // Binds even when a face is missing, and then answers false.
    bool connect(IfObjectProxyService* service) override;

    // Valid while connected; no reference is added; null while not connected.
    IfAudioBackChannel* audioBackChannel() const;
    IfAudioBackChannelService* audioBackChannelService() const;
    // Publishes a notification to the channel's subscribers; false while not connected.
    bool post(IfMsg* message);

private:
    void releaseInterfaces();

    mutable std::mutex m_mutex;
    IfAudioBackChannelService* m_service = nullptr;
    IfAudioBackChannel* m_channel = nullptr;
};
